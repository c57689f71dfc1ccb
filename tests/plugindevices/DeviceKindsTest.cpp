// The DirectX and ReWire devices with the project's test filter and test ReWire library, and the VST 3
// device with the first test module and the mapping module (saved while audio runs, and inside a
// host that suspended): what each builds, how each processes, and how each fails (an unregistered
// filter class gives no device and one "error_cantloadplugin" box; a ReWire device without a mixer
// to open is refused in a box that says why; a ReWire device another application holds gives the
// "rewire_alreadyopened" box and keeps its name).
#include "app/OZApplication.h"
#include "audio/OZAudioBlock.h"
#include "gui/OZFormOS.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZModalPhase.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZWheel.h"
#include "plugins/rewire/OZReWireMixer.h"
#include "rewire/ReWireAbi.h"

#include "../directx/filter/TestFilterControl.h"
#include "../rewire/library/TestReWireControl.h"
#include "../vst3/Vst3HostTestSupport.h"
#include "PluginDeviceTestSupport.h"
#include "support/OZAllocationCounter.h"
#include "support/OZTestLog.h"
#include "support/OZTestModal.h"
#include "support/OZTestModule.h"

#include <dshow.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using PluginDeviceTest::AllNear;
using PFNGETCLASSOBJECT = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, void**);

// The test filter's class registered with COM for this process while the object lives (when asked).
class OZFilterClass
{
public:
    OZFilterClass()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CLSIDFromString(TESTFILTER_CLSID_TEXT, &_sClass);
        pfnObjects = module.Proc<PFNTESTFILTEROBJECTS>("TestFilterObjects");
    }
    ~OZFilterClass() { Unregister(); }
    bool Register()
    {
        auto pfnGetClassObject = module.Proc<PFNGETCLASSOBJECT>("DllGetClassObject");
        IUnknown* piFactory = nullptr;
        if (!pfnGetClassObject ||
            FAILED(pfnGetClassObject(_sClass, IID_IUnknown, reinterpret_cast<void**>(&piFactory))))
            return false;
        const HRESULT hr =
            CoRegisterClassObject(_sClass, piFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &_nRegistration);
        piFactory->Release();
        return SUCCEEDED(hr);
    }
    void Unregister()
    {
        if (_nRegistration)
            CoRevokeClassObject(_nRegistration);
        _nRegistration = 0;
    }

    OZTestModule module{L"NorvaneTestFilter.dll"};
    PFNTESTFILTEROBJECTS pfnObjects = nullptr;

private:
    CLSID _sClass = {};
    DWORD _nRegistration = 0;
};

// The test ReWire library as the machine's ReWire library while the object lives (or, not installed,
// a machine without one); the machine key is redirected to a key of this program's own.
class OZReWireLibrary
{
public:
    explicit OZReWireLibrary(bool arg_bInstalled = true)
    {
        const wchar_t* pszRoot = L"Software\\NorvaneTest-plugindevices\\Machine";
        RegDeleteTreeW(HKEY_CURRENT_USER, pszRoot);
        RegCreateKeyExW(HKEY_CURRENT_USER, pszRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &_hMachine, nullptr);
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, _hMachine);
        if (!arg_bInstalled)
            return;
        HKEY hKey = nullptr;
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, ReWire::kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                        nullptr);
        const OZStrW& sPath = module.Path();
        RegSetValueExW(hKey, ReWire::kRegistryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(sPath.c_str()),
                       static_cast<DWORD>((sPath.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(hKey);
        if (auto pfnConfigure = module.Proc<PFNTESTREWIRECONFIGURE>("TestReWireConfigure"))
        {
            const TESTREWIRECONFIG sConfig;
            pfnConfigure(&sConfig);
        }
    }
    ~OZReWireLibrary()
    {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        if (_hMachine)
            RegCloseKey(_hMachine);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-plugindevices");
    }

    OZTestModule module{L"NorvaneTestReWire.dll"};

private:
    HKEY _hMachine = nullptr;
};

// The program's name as the start-up stores it, while the object lives: refusal boxes carry it.
class OZProductName
{
public:
    OZProductName() : _sSaved(OZApplication::_sProductName) { OZApplication::_sProductName = L"Norvane"; }
    ~OZProductName() { OZApplication::_sProductName = _sSaved; }
    OZProductName(const OZProductName&) = delete;
    OZProductName& operator=(const OZProductName&) = delete;

private:
    OZStrW _sSaved;
};

// What a save writes of the plug-in's own state: sub-plugin name, preset number, chunk.
std::string SubPluginPart(IDevice::IState& arg_riState)
{
    const OZXmlElement written = PluginDeviceTest::Written(arg_riState);
    const OZXmlElement chunk = written.FirstChild("preset");
    return written.GetAttrStr("subpluginname") + "|" + written.GetAttrStr("preset") + "|" +
           (chunk.IsValid() ? chunk.GetText() : std::string("-"));
}

std::wstring Widen(const char* arg_psz)
{
    return std::wstring(arg_psz, arg_psz + strlen(arg_psz));
}

}   // namespace

TEST(DXDevice, AnUnregisteredFilterClassGivesNoDeviceAndOneBox)
{
    OZTestLog log{L"NorvaneTest-plugindevices", L"dx"};
    OZFilterClass filter;
    ASSERT_TRUE(filter.module.IsLoaded());
    PluginDeviceTest::OZPluginHarness harness;
    ModalTest::OZAnsweringPhase phase(harness.harness.Renderer());
    const OZPlugin::OZState* pState = OZPlugin::OZState::OZStateFromPath(L"C:\\Plugins\\Some Filter.dll");
    const std::unique_ptr<const OZPlugin::OZState> holder(pState);
    auto piDevice = harness.Make<OZDX>(*pState);
    EXPECT_FALSE(piDevice);
    EXPECT_EQ(phase.nBegins, 1);
    EXPECT_NE(phase.sText.find(L"C:\\Plugins\\Some Filter.dll"), OZStrW::npos);
    EXPECT_EQ(log.Count(OZLog::kError, L"piDevice -> Can't create Device \"C:\\Plugins\\Some Filter.dll\"",
                        L"IDevice::Create"),
              1u);
    EXPECT_EQ(filter.pfnObjects(), 0);
}

TEST(DXDevice, TheFilterWorksOnTheRackPairWithTheDevicesVolumeAndMeters)
{
    OZFilterClass filter;
    ASSERT_TRUE(filter.module.IsLoaded());
    ASSERT_TRUE(filter.Register());
    PluginDeviceTest::OZPluginHarness harness;
    std::unique_ptr<OZPlugin::OZState> piState(OZPlugin::OZState::OZStateFromPath(L"C:\\Plugins\\Any.dll"));
    auto piDevice = harness.Make<OZDX>(*piState);
    ASSERT_TRUE(piDevice);
    EXPECT_EQ(piDevice->GetPluginState().sType, "dx");
    EXPECT_EQ(PluginDeviceTest::Written(*piDevice->GetState()).GetAttrStr("type"), "dx");
    // No channel selectors: no blocks of its own.
    EXPECT_EQ(piDevice->GetInputCount(), 0u);
    EXPECT_TRUE(piDevice->GetOutputBlocks().empty());

    // The test filter passes nothing back: the pair stays as it came, at the device's volume.
    piDevice->GetPluginState().wheelVol.GetControl()->SetValue(0.5f, 0);
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
    piDevice->Process(vBlocks, DeviceTest::Time(256));
    EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.1f));
    EXPECT_TRUE(AllNear(vBlocks[1], 256, 0.2f));
    ASSERT_NE(piDevice->GetMeterR(), nullptr);
    EXPECT_GT(piDevice->GetMeterR()->GetPosition(), 0.0f);

    WINAL::OZAudioBlocks vLong = DeviceTest::Pair(20000, 0.2f, 0.4f);
    const OZAudioEngine::TIMEINFO sTime = DeviceTest::Time(20000);
    piDevice->Process(vLong, sTime);
    EXPECT_NO_ALLOCATION(piDevice->Process(vLong, sTime));
}

TEST(ReWireDevice, TheFreeDeviceOpensAndPlaysAtFullLevel)
{
    OZReWireLibrary library;
    ASSERT_TRUE(library.module.IsLoaded());
    PluginDeviceTest::OZPluginHarness harness;
    {
        auto piDevice = harness.Make<OZReWire>(OZReWire::OZStateEx());
        ASSERT_TRUE(piDevice);
        EXPECT_EQ(piDevice->IsInstrument(), 1u);
        OZComboBox* pSubPlugin = piDevice->GetControl<OZComboBox>("subplugin");
        ASSERT_NE(pSubPlugin, nullptr);
        EXPECT_TRUE(pSubPlugin->IsVisible());
        EXPECT_EQ(piDevice->SubPluginSet(Widen(kTestReWireFree)), 1u);
        EXPECT_EQ(piDevice->GetPluginState().sSubPluginName, Widen(kTestReWireFree));
        // Channels 1 and 2 of the application carry 1.0 and 2.0.
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
        piDevice->Process(vBlocks, DeviceTest::Time(256));
        EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.2f + TestReWireChannelValue(0)));
        EXPECT_TRUE(AllNear(vBlocks[1], 256, 0.4f + TestReWireChannelValue(1)));
        EXPECT_EQ(PluginDeviceTest::Written(*piDevice->GetState()).GetAttrStr("type"), "rewire");
    }
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_EQ(OZReWireMixer::OpenCount(), 0u);
}

TEST(ReWireDevice, ABusyDeviceIsReportedAndKeepsItsName)
{
    OZReWireLibrary library;
    ASSERT_TRUE(library.module.IsLoaded());
    PluginDeviceTest::OZPluginHarness harness;
    {
        auto piDevice = harness.Make<OZReWire>(OZReWire::OZStateEx());
        ASSERT_TRUE(piDevice);
        ModalTest::OZAnsweringPhase phase(harness.harness.Renderer());
        EXPECT_EQ(piDevice->SubPluginSet(Widen(kTestReWireBusy)), 0u);
        EXPECT_EQ(phase.nBegins, 1);
        EXPECT_NE(phase.sText.find(L"The ReWire device " + Widen(kTestReWireBusy) + L" is in use"), OZStrW::npos);
        EXPECT_EQ(piDevice->GetPluginState().sSubPluginName, Widen(kTestReWireBusy));
        // Written and read back, the name is still there.
        std::unique_ptr<IDevice::IState> piBack(PluginDeviceTest::RoundTrip(*piDevice->GetState()));
        auto* pBack = dynamic_cast<OZReWire::OZStateEx*>(piBack.get());
        ASSERT_NE(pBack, nullptr);
        EXPECT_EQ(pBack->sSubPluginName, Widen(kTestReWireBusy));
    }
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_EQ(OZReWireMixer::OpenCount(), 0u);
}

// A ReWire device that cannot come up ("OZ ReWire" chosen on a machine without a ReWire application,
// or a library that will not open) is refused in one box titled with the program's name, which says
// why.
TEST(ReWireDevice, ARefusalIsTitledWithTheProgramsNameAndSaysWhy)
{
    const OZProductName name;
    const struct
    {
        const char* pszCase;
        bool bInstalled;
        const wchar_t* pszWhy;
    } aCases[] = {
        {"no ReWire application", false, L"No ReWire application is installed: there is no ReWire library to load."},
        {"the library does not open", true, L"The ReWire library did not open (it answered error 2)."},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        OZReWireLibrary library(rCase.bInstalled);
        ASSERT_TRUE(library.module.IsLoaded());
        TESTREWIRECONFIG sConfig;
        sConfig.bFailOpen = 1;
        library.module.Proc<PFNTESTREWIRECONFIGURE>("TestReWireConfigure")(&sConfig);
        PluginDeviceTest::OZPluginHarness harness;
        ModalTest::OZAnsweringPhase phase(harness.harness.Renderer());
        EXPECT_FALSE(harness.Make<OZReWire>(OZReWire::OZStateEx()));
        EXPECT_EQ(phase.nBegins, 1);
        EXPECT_EQ(phase.sTitle, L"Norvane");
        EXPECT_EQ(phase.sText, OZStrW(L"The plug-in can't be loaded: ReWire. ") + rCase.pszWhy);
        EXPECT_EQ(OZReWireMixer::OpenCount(), 0u);
    }
}

TEST(ReWireDevice, TheNoneEntryClosesWithoutABoxAndASavedDeviceReopensAtLoad)
{
    OZReWireLibrary library;
    ASSERT_TRUE(library.module.IsLoaded());
    auto pfnState = library.module.Proc<PFNTESTREWIRESTATE>("TestReWireState");
    ASSERT_NE(pfnState, nullptr);
    TESTREWIRESTATE sState;
    PluginDeviceTest::OZPluginHarness harness;
    ModalTest::OZAnsweringPhase phase(harness.harness.Renderer());
    {
        OZReWire::OZStateEx state;
        state.sSubPluginName = Widen(kTestReWireFree);
        auto piDevice = harness.Make<OZReWire>(state);
        ASSERT_TRUE(piDevice);
        pfnState(&sState);
        EXPECT_EQ(sState.bDeviceOpen, 1u);
        EXPECT_EQ(piDevice->GetPlugin()->NameGet(), Widen(kTestReWireFree));
        // The list's "None" entry closes the device: a success, no box.
        EXPECT_EQ(piDevice->SubPluginSet(L"None"), 1u);
        pfnState(&sState);
        EXPECT_EQ(sState.bDeviceOpen, 0u);
    }
    {
        // A saved busy device is given straight to the host at load: no box either.
        OZReWire::OZStateEx state;
        state.sSubPluginName = Widen(kTestReWireBusy);
        auto piDevice = harness.Make<OZReWire>(state);
        ASSERT_TRUE(piDevice);
        EXPECT_EQ(piDevice->GetPluginState().sSubPluginName, Widen(kTestReWireBusy));
    }
    EXPECT_EQ(phase.nBegins, 0);
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_EQ(OZReWireMixer::OpenCount(), 0u);
}

TEST(VST3Device, TheFirstTestModuleComesUpAndProcesses)
{
    PluginDeviceTest::OZPluginHarness harness;
    const OZVST3::OZStateEx state(PluginDeviceTest::TestModulePath(L"Vst3TestOne.vst3"));
    auto piDevice = harness.Make<OZVST3>(state);
    ASSERT_TRUE(piDevice);
    EXPECT_EQ(piDevice->GetPluginState().sType, "vst3");
    EXPECT_EQ(piDevice->GetOutputCount(), 2u);
    // The module's gain starts at 0.5; the device mixes the plug-in fully wet at unity volume.
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
    piDevice->Process(vBlocks, DeviceTest::Time(256));
    EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.1f));
    EXPECT_TRUE(AllNear(vBlocks[1], 256, 0.2f));
    std::unique_ptr<IDevice::IState> piBack(PluginDeviceTest::RoundTrip(*piDevice->GetState()));
    EXPECT_NE(dynamic_cast<OZVST3::OZStateEx*>(piBack.get()), nullptr);
}

// A project saved while audio runs keeps a VST 3 plug-in's last edit, also when the block that took
// the edit is still inside the plug-in as the device saves; the device made again from what was
// written plays at that gain.
TEST(VST3Device, AStateSavedWhileAudioRunsKeepsTheLastEditAndReopensWithIt)
{
    Vst3Test::Module mapping(L"Vst3TestMapping.vst3");
    ASSERT_TRUE(mapping.Ready());
    mapping.Reset(nullptr);
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST3>(OZVST3::OZStateEx(PluginDeviceTest::TestModulePath(L"Vst3TestMapping.vst3")));
    ASSERT_TRUE(piDevice);
    ASSERT_TRUE(piDevice->GetPlugin().IsValid());
    VST3TESTRECORD& r = *mapping.Record();
    __atomic_store_n(&r.nProcessPauseMs, 30u, __ATOMIC_SEQ_CST);
    std::atomic<bool> bStop{false};
    std::thread audio([&] {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(64, 0.2f, 0.4f);
        while (!bStop.load())
            piDevice->Process(vBlocks, DeviceTest::Time(64));
    });
    piDevice->GetPlugin()->ParamSet(0, 0.25f);
    // The edit came while a block paused in the plug-in: the next block takes it as it begins and
    // pauses in the plug-in before it applies it. The save comes then.
    const uint32_t nEntries = __atomic_load_n(&r.nProcessEntries, __ATOMIC_SEQ_CST);
    while (__atomic_load_n(&r.nProcessEntries, __ATOMIC_SEQ_CST) < nEntries + 1)
        Sleep(1);
    piDevice->StateUpdate();
    std::unique_ptr<IDevice::IState> piWritten(PluginDeviceTest::RoundTrip(*piDevice->GetState()));
    bStop.store(true);
    audio.join();
    __atomic_store_n(&r.nProcessPauseMs, 0u, __ATOMIC_SEQ_CST);
    ASSERT_TRUE(piWritten);

    piDevice = nullptr;
    auto piReopened = harness.Make<OZVST3>(*piWritten);
    ASSERT_TRUE(piReopened);
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
    piReopened->Process(vBlocks, DeviceTest::Time(256));
    EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.05f));
    EXPECT_TRUE(AllNear(vBlocks[1], 256, 0.1f));
}

// With its engine's driver open and buffers of 2,048 frames (46 ms) paced as a driver paces them, a
// VST 3 device saved right after an edit waits for the next block, which carries the edit: the
// plug-in is never called from the UI thread meanwhile, so no silence enters its stream and no real
// block is silenced.
TEST(VST3Device, WithItsEngineRunningASaveWaitsForTheNextLongBlockToCarryTheEdit)
{
    Vst3Test::Module mapping(L"Vst3TestMapping.vst3");
    ASSERT_TRUE(mapping.Ready());
    mapping.Reset(nullptr);
    PluginDeviceTest::OZPluginHarness harness;
    harness.harness.SwitchDriver(L"Test Long", 2, 2);
    auto piDevice = harness.Make<OZVST3>(OZVST3::OZStateEx(PluginDeviceTest::TestModulePath(L"Vst3TestMapping.vst3")));
    ASSERT_TRUE(piDevice);
    ASSERT_TRUE(piDevice->GetPlugin().IsValid());
    VST3TESTRECORD& r = *mapping.Record();
    const uint32_t nBefore = __atomic_load_n(&r.nBlocks, __ATOMIC_SEQ_CST);
    std::atomic<bool> bStop{false};
    std::atomic<uint32_t> nRun{0};
    std::thread audio([&] {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(2048, 0.2f, 0.4f);
        while (!bStop.load())
        {
            piDevice->Process(vBlocks, DeviceTest::Time(2048));
            nRun.fetch_add(1);
            Sleep(46);
        }
    });
    // Blocks come once the stream has delivered one: the save waits only for a stream that runs.
    while (nRun.load() == 0)
        Sleep(1);
    for (int i = 0; i < 5; ++i)
    {
        const float fGain = 0.1f * static_cast<float>(i + 1);
        piDevice->GetPlugin()->ParamSet(0, fGain);
        piDevice->StateUpdate();
        EXPECT_FLOAT_EQ(fGain, static_cast<float>(Vst3Test::SavedGain(piDevice->GetPluginState().sChunk))) << i;
    }
    bStop.store(true);
    audio.join();
    EXPECT_EQ(nRun.load(), __atomic_load_n(&r.nBlocks, __ATOMIC_SEQ_CST) - nBefore)
        << "every real block reached the plug-in, and only they did";
    EXPECT_EQ(0u, r.nOverlaps);
}

// Inside a VST 2 host that plays buffers of 8,192 frames (171 ms at 48 kHz) and then suspends
// processing, an edit of a VST 3 device waits for no block. One made before the suspend reaches the
// plug-in as the suspend is taken over, in the short silent block that carries edits when no audio
// runs, and the save then calls the plug-in no more; one made while suspended goes with the save's own
// short block. Either way the saved state holds it. A wait for a block would take over a second at
// this length: the bound is far below that and loose enough for a busy machine.
TEST(VST3Device, InsideAHostThatSuspendedAnEditWaitsForNoBlockAndTheSaveHoldsIt)
{
    Vst3Test::Module mapping(L"Vst3TestMapping.vst3");
    ASSERT_TRUE(mapping.Ready());
    mapping.Reset(nullptr);
    PluginDeviceTest::OZHostSide host;
    PluginDeviceTest::OZPluginHarness harness;
    OZWinALVST2::HostLinkSet(nullptr);
    ASSERT_TRUE(harness.harness.Engine().IsHosted());
    auto piDevice = harness.Make<OZVST3>(OZVST3::OZStateEx(PluginDeviceTest::TestModulePath(L"Vst3TestMapping.vst3")));
    ASSERT_TRUE(piDevice);
    ASSERT_TRUE(piDevice->GetPlugin().IsValid());
    const VST3TESTRECORD& r = *mapping.Record();
    constexpr int32_t kShortBlock = 32;   // the host's block of silence that carries edits
    const struct
    {
        const char* pszCase;
        bool bEditFirst;   // the edit comes before the suspend, else while suspended
    } aCases[] = {{"edit, then suspend", true}, {"suspend, then edit", false}};
    float fGain = 0.1f;
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszCase);
        OZWinALVST2::SuspendSet(host.sLink, false);
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(8192, 0.2f, 0.4f);
        for (int i = 0; i < 3; ++i)
            piDevice->Process(vBlocks, DeviceTest::Time(8192));
        fGain += 0.2f;
        if (c.bEditFirst)
            piDevice->GetPlugin()->ParamSet(0, fGain);
        const uint32_t nBlocks = r.nBlocks;
        // The host's thread posts the suspend; this thread, the application's, takes it over.
        OZWinALVST2::SuspendSet(host.sLink, true);
        OZTestPump::PumpPending(OZTestPump::HANDLING::Dispatch);
        if (c.bEditFirst)
        {
            EXPECT_EQ(nBlocks + 1, r.nBlocks) << "the suspend handed the edit over";
            EXPECT_EQ(kShortBlock, r.nSamples);
        }
        else
        {
            EXPECT_EQ(nBlocks, r.nBlocks) << "nothing waited, nothing was called";
            piDevice->GetPlugin()->ParamSet(0, fGain);
        }
        const ULONGLONG nStart = GetTickCount64();
        piDevice->StateUpdate();
        const ULONGLONG nTook = GetTickCount64() - nStart;
        EXPECT_FLOAT_EQ(fGain, static_cast<float>(Vst3Test::SavedGain(piDevice->GetPluginState().sChunk)));
        EXPECT_EQ(nBlocks + 1, r.nBlocks) << "one short block carried the edit";
        EXPECT_EQ(kShortBlock, r.nSamples);
        EXPECT_LT(nTook, 500u) << "the save waited for a block";
    }
    EXPECT_EQ(0u, r.nOverlaps);
}

TEST(VST3Device, AFailedClassSwitchPlaysSilence)
{
    Vst3Test::Module three(L"Vst3TestThree.vst3");
    ASSERT_TRUE(three.Ready());
    three.Reset(nullptr);
    PluginDeviceTest::OZPluginHarness harness;
    OZVST3::OZStateEx state(PluginDeviceTest::TestModulePath(L"Vst3TestThree.vst3"));
    state.sSubPluginName = L"Alpha";
    auto piDevice = harness.Make<OZVST3>(state);
    ASSERT_TRUE(piDevice);
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
    piDevice->Process(vBlocks, DeviceTest::Time(256));
    ASSERT_TRUE(AllNear(vBlocks[0], 256, 0.1f));
    // Beta cannot be made: no class runs, and what Alpha left in the blocks does not play again.
    three.Reset("createInstance(Beta)");
    EXPECT_EQ(piDevice->SubPluginSet(L"Beta"), 0u);
    for (int nBlock = 0; nBlock < 2; ++nBlock)
    {
        vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
        piDevice->Process(vBlocks, DeviceTest::Time(256));
        EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.0f)) << nBlock;
        EXPECT_TRUE(AllNear(vBlocks[1], 256, 0.0f)) << nBlock;
    }
}

TEST(PluginDevice, ASavedSubPluginNoLongerOfferedKeepsItsStateAndIsToldOnce)
{
    OZTestLog log{L"NorvaneTest-plugindevices", L"subplugin-gone"};
    const OZProductName name;
    Vst2Test::OZTestModule shell(L"Shell");
    Vst3Test::Module three(L"Vst3TestThree.vst3");
    ASSERT_TRUE(three.Ready());
    three.Reset(nullptr);
    const uint8_t abChunk[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    struct CASE
    {
        const char* pszName;
        OZPlugin::OZState* pState;
        const wchar_t* pszOffered;   // a sub-plugin the user can choose afterwards
    };
    const CASE aCases[] = {
        {"VST 3 class", new OZVST3::OZStateEx(PluginDeviceTest::TestModulePath(L"Vst3TestThree.vst3")), L"Beta"},
        {"VST 2 shell entry", new OZVST2::OZStateEx(Vst2Test::PluginPath(L"Shell")), L"Sub Two"},
    };
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        const std::unique_ptr<OZPlugin::OZState> holder(rCase.pState);
        rCase.pState->sSubPluginName = L"Gone Away";
        rCase.pState->nPreset = 1;
        rCase.pState->sChunk = OZSharedBuffer::Copy(abChunk, sizeof(abChunk));
        const std::string sWritten = SubPluginPart(*rCase.pState);
        PluginDeviceTest::OZPluginHarness harness;
        ModalTest::OZAnsweringPhase phase(harness.harness.Renderer());
        const size_t nLogged = log.CountText(L"Can't load SubPlugin \"Gone Away\"");
        auto piDevice = harness.Make<OZPlugin>(*rCase.pState);
        ASSERT_TRUE(piDevice);
        EXPECT_EQ(phase.nBegins, 1);
        EXPECT_NE(phase.sText.find(L"Gone Away"), OZStrW::npos);
        EXPECT_NE(phase.sText.find(L"Its file no longer offers it; its settings are kept."), OZStrW::npos);
        EXPECT_EQ(phase.sTitle, L"Norvane");
        EXPECT_EQ(log.CountText(L"Can't load SubPlugin \"Gone Away\""), nLogged + 1);
        // Saved as it was read, as often as it is saved.
        for (int nSave = 0; nSave < 2; ++nSave)
        {
            piDevice->StateUpdate();
            EXPECT_EQ(SubPluginPart(*piDevice->GetState()), sWritten) << nSave;
        }
        // A choice that loads nothing keeps it too (a shell answers it by loading itself again); one
        // that loads takes over.
        piDevice->SubPluginSet(L"Not There Either");
        EXPECT_EQ(SubPluginPart(*piDevice->GetState()), sWritten);
        EXPECT_EQ(piDevice->SubPluginSet(rCase.pszOffered), 1u);
        piDevice->StateUpdate();
        EXPECT_EQ(piDevice->GetPluginState().sSubPluginName, rCase.pszOffered);
        EXPECT_NE(SubPluginPart(*piDevice->GetState()), sWritten);
        EXPECT_EQ(phase.nBegins, 1);
    }
}

TEST(ReWireDevice, ASingleApplicationOpensAndNoneOrAGoneOnePlaysSilence)
{
    OZReWireLibrary library;
    ASSERT_TRUE(library.module.IsLoaded());
    auto pfnConfigure = library.module.Proc<PFNTESTREWIRECONFIGURE>("TestReWireConfigure");
    auto pfnState = library.module.Proc<PFNTESTREWIRESTATE>("TestReWireState");
    ASSERT_TRUE(pfnConfigure && pfnState);
    TESTREWIRECONFIG sConfig;
    sConfig.nDeviceCount = 1;
    pfnConfigure(&sConfig);
    TESTREWIRESTATE sState;
    PluginDeviceTest::OZPluginHarness harness;
    ModalTest::OZAnsweringPhase phase(harness.harness.Renderer());
    {
        // Nothing to choose: the one application opens and plays into the rack.
        auto piDevice = harness.Make<OZReWire>(OZReWire::OZStateEx());
        ASSERT_TRUE(piDevice);
        pfnState(&sState);
        EXPECT_EQ(sState.bDeviceOpen, 1u);
        EXPECT_EQ(piDevice->GetOutputCount(), 16u);
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
        piDevice->Process(vBlocks, DeviceTest::Time(256));
        EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.2f + TestReWireChannelValue(0)));
        EXPECT_TRUE(AllNear(vBlocks[1], 256, 0.4f + TestReWireChannelValue(1)));
        // Closed by the user's "-": the rack's pair passes as it came.
        EXPECT_EQ(piDevice->SubPluginSet(L"-"), 1u);
        for (int nBlock = 0; nBlock < 2; ++nBlock)
        {
            vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
            piDevice->Process(vBlocks, DeviceTest::Time(256));
            EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.2f)) << nBlock;
            EXPECT_TRUE(AllNear(vBlocks[1], 256, 0.4f)) << nBlock;
        }
    }
    EXPECT_EQ(phase.nBegins, 0);
    {
        // Saved with an application that is gone: told once, the name kept, nothing opened.
        OZReWire::OZStateEx state;
        state.sSubPluginName = L"Gone App";
        auto piDevice = harness.Make<OZReWire>(state);
        ASSERT_TRUE(piDevice);
        EXPECT_EQ(phase.nBegins, 1);
        EXPECT_NE(phase.sText.find(L"Gone App"), OZStrW::npos);
        pfnState(&sState);
        EXPECT_EQ(sState.bDeviceOpen, 0u);
        EXPECT_EQ(PluginDeviceTest::Written(*piDevice->GetState()).GetAttrStrW("subpluginname"), L"Gone App");
        // No application, no outputs: the device's pair is silent, as with no output chosen.
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, 0.2f, 0.4f);
        piDevice->Process(vBlocks, DeviceTest::Time(256));
        EXPECT_TRUE(AllNear(vBlocks[0], 256, 0.0f));
        EXPECT_TRUE(AllNear(vBlocks[1], 256, 0.0f));
    }
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_EQ(OZReWireMixer::OpenCount(), 0u);
}
