/*
 * Registers the meter with the device factory and feeds block peaks to the panel's two level
 * meters. A static row object hands the factory three functions: one recognises the state class,
 * one copies such a state and one builds the device from it. Clone and Create cast without
 * checking, so they rely on IsState having accepted the state first.
 */
#include "devices/OZVintageMeter.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZPeakMeter.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <algorithm>

OZ_DEVICE_FAMILY(VintageMeter)

namespace {

// The factory's row: no "type" and no file makes its state, so the row has no reader.
class OZVintageMeterRow
{
public:
    OZVintageMeterRow()
    {
        OZDeviceFactory::ROW row;
        row.nOrder = OZDeviceFactory::kOrderVintageMeter;
        row.pfnIsState = &IsState;
        row.pfnClone = &Clone;
        row.pfnCreate = &Create;
        OZDeviceFactory::Add(row);
    }
    // Removal names both the order and the Create function that the constructor registered, so the
    // two must stay in step.
    ~OZVintageMeterRow() { OZDeviceFactory::Remove(OZDeviceFactory::kOrderVintageMeter, &Create); }
    OZVintageMeterRow(const OZVintageMeterRow&) = delete;
    OZVintageMeterRow& operator=(const OZVintageMeterRow&) = delete;

private:
    // The dynamic cast makes a null pointer or a state of another class answer false.
    static bool IsState(const IDevice::IState* arg_piState)
    {
        return dynamic_cast<const OZVintageMeter::OZState*>(arg_piState) != nullptr;
    }
    static IDevice::IState* Clone(const IDevice::IState* arg_piState)
    {
        return new OZVintageMeter::OZState(*static_cast<const OZVintageMeter::OZState*>(arg_piState));
    }
    static IDevice* Create(OZAudioEngine* arg_pEngine, const IDevice::IState* arg_piState, OZControl* arg_pParent,
                           const IDevice::EVENTS* arg_pEvents)
    {
        return new OZVintageMeter(arg_pEngine, arg_pParent, *static_cast<const OZVintageMeter::OZState*>(arg_piState),
                                  arg_pEvents);
    }
};

// Constructing this static object performs the registration, and its destruction at program end
// withdraws it.
const OZVintageMeterRow g_rowVintageMeter OZ_STARTUP(OZ_STARTUP_DEVICES);

}   // namespace

// The cast to the base class picks the constructor that copies the common part; the device works
// on this new state, not on the caller's.
OZVintageMeter::OZVintageMeter(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                               const IDevice::EVENTS* arg_pEvents)
    : OZDevice(kInterfaceOZ, arg_pEngine, new OZState(static_cast<const OZDevice::OZDeviceState&>(arg_rState)),
               arg_pEvents)
{
    _BuildPanel(kSkinId, arg_pParent, kPanelClipLeds | kPanelPowerLed);
    _bValid = 1;
}

void OZVintageMeter::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!IsPowerOn())
        return;
    OZPeakMeter* apMeters[2] = {GetMeterL(), GetMeterR()};
    // An empty block list runs no pass, and blocks after the second are ignored.
    for (size_t i = 0; i < std::min<size_t>(2, arg_rvBlocks.size()); ++i)
    {
        const float* pfSamples = arg_rvBlocks[i].Samples();
        if (!apMeters[i])
            continue;
        // The meter receives one peak per piece, so a long buffer sets the level several times, in
        // sample order.
        OZDeviceFrame::ForEachPiece(OZDeviceFrame::Frames(arg_rTime, arg_rvBlocks[i]),
                                    [&](uint32_t arg_nOffset, uint32_t arg_nCount) {
                                        apMeters[i]->SetLevel(OZDeviceFrame::Peak(pfSamples + arg_nOffset, arg_nCount));
                                    });
    }
}
