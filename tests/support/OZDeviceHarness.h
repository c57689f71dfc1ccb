#pragma once
// The headless device harness of the device, rack and mixer tests: no window and no graphics
// device, only the UI root on the recording graphics fake; the default skin's styles and the
// English texts loaded; skin files registered by id; an audio engine on a test layer whose audio
// thread the test can start; a parent control that receives device panels.
//
//     DeviceTest::OZDeviceHarness h(4, 4);             // 4 named inputs and outputs
//     OZAutoInterface<OZTestDevice> dev = h.NewTestDevice(OZTestDevice::OZState());
//     dev->Process(blocks, DeviceTest::Time(64));
//
// UI thread: the harness is made and used on the test's own thread, which plays the UI thread.
// Made while a VST 2 host link is set on the thread (OZWinALVST2::HostLinkSet), its engine is a hosted
// one: it stays on the built-in layer, at the link's rate, and Layer() must not be asked for.
#include "audio/IOnProcess.h"
#include "audio/OZAudioEngine.h"
#include "core/text/OZStrW.h"
#include "gui/IRenderer.h"
#include "gui/OZControl.h"
#include "gui/OZWinUI.h"
#include "support/OZFakeWinGL.h"
#include "rack/OZRack.h"
#include "support/OZTestDevice.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLayer.h"

#include <cstdint>
#include <functional>

namespace DeviceTest {

// The repository's root folder, ending with a backslash (tests run in tests\<folder>\).
OZStrW RootFolder();
// A file of the test data: tests\data\<relative>.
OZStrW DataPath(const OZStrW& arg_sRelative);

// The audio callback of the harness's engine: whatever the test sets (nothing by default).
class OZHarnessHook : public WINAL::IOnProcess
{
public:
    void OnProcess(const DATA& arg_rsData) override
    {
        if (fnProcess)
            fnProcess(arg_rsData);
    }
    // Set before the layer's thread starts; called on the audio thread.
    std::function<void(const DATA&)> fnProcess;
};

class OZDeviceHarness
{
public:
    // The skin id under which the test device's skin is registered, and the rack list's (its
    // "rackstyle" is a fixture of the tests).
    static constexpr uint32_t kTestDeviceSkin = OZTestDevice::kSkinId;
    static constexpr uint32_t kRackListSkin = 0;

    // An engine switched to a test layer ("Test One", 48 kHz) with that many named input and output
    // channels; skins registered; the default styles and English texts loaded.
    explicit OZDeviceHarness(uint32_t arg_nInputs = 2, uint32_t arg_nOutputs = 2);
    ~OZDeviceHarness();
    OZDeviceHarness(const OZDeviceHarness&) = delete;
    OZDeviceHarness& operator=(const OZDeviceHarness&) = delete;

    OZAudioEngine& Engine() { return _engine; }
    OZTestLayer& Layer() { return dynamic_cast<OZTestLayer&>(_engine.AL()); }
    OZHarnessHook& Hook() { return _hook; }
    // A 400 x 4000 control on the fake renderer: the container device panels go into.
    OZControl* Parent() { return _piParent.PObject(); }
    GuiTest::OZFakeWinGL& WinGL() { return *_piWinGL.PObject(); }
    const OZAutoInterface<IRenderer>& Renderer() const { return _piRenderer; }
    // The UI root: a test that draws for real gives it a graphics back end of its own.
    OZWinUI& Root() { return *_piRoot.PObject(); }
    // The control "battery" of the program-wide registry, in Parent(): racks build their panels in it.
    OZControl* Battery() { return _pBattery; }

    // Switches the engine to another test driver with that many channels (the devices hear it).
    void SwitchDriver(const OZStrW& arg_sName, uint32_t arg_nInputs, uint32_t arg_nOutputs);

    // A test device made by the device factory from the state, its panel in Parent() (or the given
    // parent).
    OZAutoInterface<OZTestDevice> NewTestDevice(const OZTestDevice::OZState& arg_rState,
                                                const IDevice::EVENTS* arg_pEvents = nullptr,
                                                OZControl* arg_pParent = nullptr);

    // A rack of the engine built from the states (null: the two modules alone) under the identifier,
    // its panel in Battery(); held by the returned pointer only.
    OZAutoInterface<OZRack> NewRack(const OZVector<const IDevice::IState*>* arg_pvpiStates = nullptr,
                                    const OZStrW& arg_sId = L"{rack}",
                                    const OZRack::HOOKS& arg_rHooks = OZRack::HOOKS());
    // The application's temporary folder during the harness's life (undo history files go there).
    const OZTestFolder& TempFolder() const { return _tempFolder; }

    // One UI message's end: the objects queued for release are released (and posted work runs).
    static void ReleasePass();

private:
    OZTestFolder _tempFolder{L"harness"};
    OZStrW _sOldTemp;
    OZTestLayer::OZRegistration _registration;
    OZHarnessHook _hook;
    OZAutoInterface<OZWinUI> _piRoot;
    OZAutoInterface<GuiTest::OZFakeWinGL> _piWinGL;
    OZAutoInterface<IRenderer> _piRenderer;
    OZAutoInterface<OZControl> _piParent;
    OZControl* _pBattery = nullptr;
    OZAudioEngine _engine;
};

// A block vector of two blocks (left, right) of that many frames, every sample of a block at its
// value.
WINAL::OZAudioBlocks Pair(uint32_t arg_nFrames, float arg_fLeft, float arg_fRight);
// A block vector of that many blocks of that many frames, block i at arg_fFirst + i.
WINAL::OZAudioBlocks Blocks(uint32_t arg_nCount, uint32_t arg_nFrames, float arg_fFirst);
// A block vector of that many silent blocks of that many frames.
WINAL::OZAudioBlocks Silence(uint32_t arg_nCount, uint32_t arg_nFrames);
// The transport record of a buffer of that many frames at 48 kHz.
OZAudioEngine::TIMEINFO Time(uint32_t arg_nFrames);

}   // namespace DeviceTest
