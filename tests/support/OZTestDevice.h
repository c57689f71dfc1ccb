#pragma once
// The device of the device and rack tests: a built-in device with a gain knob that scales the pair
// while its power switch is on, built from the skin tests\data\rack\testdevice.xml (screws, clip and
// power lamps, meters, the knob "gain" and a hidden "expansion" group). Its state writes the type
// "testdevice", under which the device factory knows it.
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"
#include "rack/device/OZSaveAsset.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class OZTestDevice : public OZDeviceOZ
{
public:
    // The settings-store id of its skin (the harness registers it).
    static constexpr uint32_t kSkinId = 90;

    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        // "type", "power" (and its link), "gain" (and its link), then "expanded" and "color".
        void Save(OZXmlElement& arg_rElement) override;
        OZVCWheel& GetGain() { return _gain; }

        // The asset of the save in progress that the last Save saw (OZSaveAsset::Current).
        static OZApplication::ASSET* s_pLastAsset;

    private:
        OZVCWheel _gain;   // default 1.0: the device passes the pair unchanged
    };

    OZTestDevice(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                 const IDevice::EVENTS* arg_pEvents);
    ~OZTestDevice() override
    {
        nMark.store(0);
        --s_nLiving;
    }

    // Scales the first two blocks by the knob over the buffer's frames, and feeds the meters; nothing
    // while the power switch is off.
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;
    // Expands or collapses the panel through the undoable action.
    void Expand() override;
    void OnEngineSwitch(const OZAudioEngine&) override { ++nEngineSwitches; }
    void SampleRateSet(uint32_t arg_nRate) override { vnRates.push_back(arg_nRate); }

    OZState& GetTestState() { return *static_cast<OZState*>(_piState); }
    using OZDevice::_OnPopupMenu;
    // kAlive from construction to destruction: the live rack test's audio thread looks at it.
    static constexpr uint32_t kAlive = 0x0A11FE;
    std::atomic<uint32_t> nMark{kAlive};
    // The test devices made and not yet destroyed: whether anything keeps a device nobody needs.
    static inline int32_t s_nLiving = 0;
    // A device whose state this answers true for does not come up (as a plug-in whose file went
    // away): the factory builds nothing from the state.
    static inline std::function<bool(OZState&)> s_fnRefuse;
    uint32_t nExpands = 0;
    uint32_t nEngineSwitches = 0;
    std::vector<uint32_t> vnRates;
};
