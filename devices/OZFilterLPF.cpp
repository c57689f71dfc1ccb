/*
 * Adds the low-pass device to the rack through a static factory row and lets two panel switches
 * alter its kernel. Filtering, cutoff handling and display stay in OZFirFilterDevice; a switch
 * handler changes a kernel setting and then asks the base for a new design.
 */
#include "devices/OZFilterLPF.h"

#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZButtonSwitch.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

OZ_DEVICE_FAMILY(FilterLPF)

namespace {

const char kType[] = "filterLPF";

const OZDeviceFactory::OZRow<OZFilterLPF, OZFilterLPF::OZState>
    g_rowFilterLPF OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderFilterLPF, kType);

}   // namespace

OZFilterLPF::OZState::OZState() : OZFcState(kType)
{
}

OZFilterLPF::OZState::OZState(const OZXmlElement& arg_rElement) : OZFcState(kType, arg_rElement)
{
}

OZFilterLPF::OZState::OZState(const OZState& arg_rOther) : OZFcState(arg_rOther)
{
}

OZStrW OZFilterLPF::GetDisplayName()
{
    return L"OZ Slim LPF";
}

OZFilterLPF::OZFilterLPF(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                         const IDevice::EVENTS* arg_pEvents)
    : OZFirFilterDevice(0, arg_pEngine, arg_pParent, new OZState(arg_rState), arg_pEvents, GetDisplayName(), kSkinId)
{
    // Subscribed without being called: the switches do not change a new device's kernel.
    _subscriptions.Value(GetControl<OZButtonSwitch>("dbgBtnPhase"), this, &OZFilterLPF::_OnPhase);
    _subscriptions.Value(GetControl<OZButtonSwitch>("dbgBtnWindow"), this, &OZFilterLPF::_OnWindow);
}

// SetForm leaves the taps alone, so _UpdateCutoff must follow or the switch would have no effect.
// In the symmetric form the peak sits on tap 31 of 63, which delays the sound by 31 samples.
void OZFilterLPF::_OnPhase(int arg_nValue)
{
    _kernel.SetForm(arg_nValue ? OZFirKernel::kFormSymmetric : OZFirKernel::kFormCentred);
    _UpdateCutoff();
}

void OZFilterLPF::_OnWindow(int arg_nValue)
{
    _kernel.SetWindowType(arg_nValue > 0 ? OZFirKernel::kWindowBlackman : OZFirKernel::kWindowNone);
    _UpdateCutoff();
}
