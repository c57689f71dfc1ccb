// The device factory: states by type key and from files, devices by the state's class in the table's
// order, the log lines of a new device, the plug-in failure (one error line, one message box), and
// clones of states.
#include "app/OZApplicationAsset.h"
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZFormOS.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZModalPhase.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestDevices.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"
#include "support/OZTestModal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace {

using DeviceTest::StateOf;
using DeviceTest::StatePtr;

// A device of a type beyond the known ones (12).
class OZOddDevice : public OZTestDevice
{
public:
    // Adds no members. Being a class of its own is what lets a factory row tell it from the test
    // device's state, which is its base.
    class OZState : public OZTestDevice::OZState
    {
    public:
        using OZTestDevice::OZState::OZState;
    };
    OZOddDevice(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                const IDevice::EVENTS* arg_pEvents)
        : OZTestDevice(arg_pEngine, arg_pParent, arg_rState, arg_pEvents)
    {
        // Runs after the base constructor, so these two values replace the test device's. Whatever
        // else it filled in stays, and the test below still finds the interface and 64-bit lines
        // for this device.
        _info.nType = 12;
        _info.sName = L"Odd Device";
    }
};

// A plug-in whose library never loads: its device never becomes valid.
class OZMissingPlugin : public OZDevice
{
public:
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState() = default;
        explicit OZState(const OZXmlElement& arg_rElement) : OZDeviceState(arg_rElement) {}
        // Writes just the type key and leaves the base's attributes out. The key is the one the
        // row in the plug-in test is registered under.
        void Save(OZXmlElement& arg_rElement) override { arg_rElement.SetAttrStr("type", "missingplugin"); }
    };
    // The parent goes unused because no panel is built. The base gets a heap copy of the state, so
    // the caller's state stays the caller's.
    OZMissingPlugin(OZAudioEngine* arg_pEngine, OZControl*, const OZState& arg_rState,
                    const IDevice::EVENTS* arg_pEvents)
        : OZDevice(kInterfaceVST2, arg_pEngine, new OZState(arg_rState), arg_pEvents)
    {
        ++s_nMade;
    }
    ~OZMissingPlugin() override { ++s_nGone; }
    void Process(WINAL::OZAudioBlocks&, const OZAudioEngine::TIMEINFO&) override {}
    const IDevice::INFO* GetInfo() override { return &_info; }

    // Ignores the state and gives a fixed path. The row carries this function to the factory, and
    // the path comes back quoted in the error line of the failed creation.
    static OZStrW PathOf(const IDevice::IState*) { return L"C:\\Plugins\\Missing.dll"; }
    // Static, because the device is already destroyed when the test reads the counts.
    static int s_nMade;
    static int s_nGone;

private:
    IDevice::INFO _info;
};
int OZMissingPlugin::s_nMade = 0;
int OZMissingPlugin::s_nGone = 0;

// Members are built in this order and destroyed in reverse, so the log is there before the harness
// starts and is still there while the harness shuts down.
struct DeviceFactory : public ::testing::Test
{
    OZTestLog log{L"NorvaneTest-rack", L"factory"};
    DeviceTest::OZDeviceHarness harness;
    OZTestFolder folder{L"factory"};
};

}   // namespace

TEST_F(DeviceFactory, TypeKeysAreComparedExactly)
{
    // The key must match in case as well: "input" gives a state, "Input" does not. An empty,
    // absent or unknown type gives null. Comparing typeid demands the exact class, so a state
    // derived from the expected one would fail too.
    const struct
    {
        const char* pszXml;
        const std::type_info* pType;   // null: no state
    } aCases[] = {
        {"<device type=\"testdevice\"/>", &typeid(OZTestDevice::OZState)},
        {"<device type=\"input\"/>", &typeid(OZInput::OZState)},
        {"<device type=\"output\"/>", &typeid(OZOutput::OZState)},
        {"<device type=\"TestDevice\"/>", nullptr},
        {"<device type=\"Input\"/>", nullptr},
        {"<device type=\"\"/>", nullptr},
        {"<device/>", nullptr},
        {"<device type=\"nosuchdevice\"/>", nullptr},
    };
    for (const auto& rCase : aCases)
    {
        const StatePtr piState = StateOf(rCase.pszXml);
        if (!rCase.pType)
            EXPECT_EQ(piState, nullptr) << rCase.pszXml;
        else
            EXPECT_TRUE(piState && typeid(*piState) == *rCase.pType) << rCase.pszXml;
    }
    // Has to come before the next call, which passes an invalid element and does log an error.
    EXPECT_EQ(log.Entries(), 0u);   // unknown types are no error
    EXPECT_EQ(IDevice::CreateState(OZXmlElement()), nullptr);
    EXPECT_EQ(log.Count(OZLog::kError, L"arg_riXmlState -> Invalid Device XML", L"IDevice::CreateState"), 1u);
}

TEST_F(DeviceFactory, DeviceFilesOfEitherExtensionGiveTheirStateOthersNone)
{
    auto piDevice = harness.NewTestDevice(OZTestDevice::OZState());
    // Set through the control and read back from a file's state, so the test covers the binding as
    // well. 0.25 has an exact float and decimal form and loses nothing as text.
    piDevice->GetTestState().GetGain().GetControl()->SetValue(0.25f, 0);
    // The upper-case name shows that the extension is matched without regard to case, unlike the
    // type key.
    const OZStrW asPaths[] = {folder.Path(L"a.nxd"), folder.Path(L"b.nsd"), folder.Path(L"C.NSD")};
    for (const OZStrW& rsPath : asPaths)
    {
        piDevice->SaveToFile(rsPath);
        // The caller owns the state that comes back, so the smart pointer takes it over at once.
        const StatePtr piState(IDevice::CreateStateFromFile(rsPath));
        auto* pState = dynamic_cast<OZTestDevice::OZState*>(piState.get());
        ASSERT_NE(pState, nullptr) << std::string(rsPath.begin(), rsPath.end());
        EXPECT_FLOAT_EQ(pState->GetGain().GetValue(), 0.25f);
    }
    // The same device is written under another extension. The content would do, so it is the
    // extension that turns the file away.
    piDevice->SaveToFile(folder.Path(L"d.xml"));
    EXPECT_EQ(IDevice::CreateStateFromFile(folder.Path(L"d.xml")), nullptr);
    EXPECT_EQ(IDevice::CreateStateFromFile(folder.Path(L"absent.nxd")), nullptr);

    // A family that plays media files makes the state of a dropped one (the tape deck's row does;
    // extensions of its own here, which no real family claims).
    OZDeviceFactory::ROW row;
    // The order number also identifies the row: Remove below is given the same one.
    row.nOrder = OZDeviceFactory::kOrderOthers + 1;
    // All extensions stand in one string, each with its own leading dot.
    row.pfnExtensions = [] { return OZStrW(L".xwav.xmp3"); };
    // Never looks at the path, so the songs named below need not exist on disk.
    row.pfnFromFile = [](const OZStrW&) -> IDevice::IState* { return new OZTestDevice::OZState(); };
    OZDeviceFactory::Add(row);
    const StatePtr piSong(IDevice::CreateStateFromFile(L"C:\\Music\\song.XWAV"));
    EXPECT_NE(dynamic_cast<OZTestDevice::OZState*>(piSong.get()), nullptr);
    EXPECT_EQ(IDevice::CreateStateFromFile(L"C:\\Music\\song.xogg"), nullptr);
    // The row was added through a static call and belongs to no local object, so it has to be
    // taken out by hand or later tests would meet it.
    OZDeviceFactory::Remove(OZDeviceFactory::kOrderOthers + 1, nullptr);
    // A path that differs from the accepted one in case alone now gives nothing, which shows that
    // the row is gone.
    EXPECT_EQ(IDevice::CreateStateFromFile(L"C:\\Music\\song.xwav"), nullptr);
}

TEST_F(DeviceFactory, ABuiltInDeviceIsLoggedAndATypeBeyondTheKnownOnesHasNoTypeLine)
{
    auto piDevice = harness.NewTestDevice(OZTestDevice::OZState());
    ASSERT_TRUE(piDevice);
    const wchar_t* const apszLines[] = {
        L"Device added: Test Device", L"Device Type: FX",  L"Device Interface: OZ",
        L"Device Vendor: Ozmira",     L"Device Inputs: 2", L"Device Outputs: 2",
        L"Device MIDI-In: No",        L"Device Panel: No", L"Device Can 64-bit: No",
    };
    // A count of exactly one per line also catches a device that is logged twice.
    for (const wchar_t* pszLine : apszLines)
        EXPECT_EQ(log.Count(OZLog::kPlain, pszLine, L"IDevice::Create"), 1u) << pszLine;
    EXPECT_EQ(log.CountText(L"Device URL: https://norvane.example"), 1u);

    // Constructing this object is what enters the class pair in the factory; nothing else here
    // names it. Its null key means the row is reached by the state's class and not by a type
    // attribute.
    const OZDeviceFactory::OZRow<OZOddDevice, OZOddDevice::OZState> row(OZDeviceFactory::kOrderOthers - 1, nullptr);
    const OZOddDevice::OZState state;
    // Create hands back a raw pointer with a reference the caller must give up, hence the Release
    // below.
    IDevice* piOdd = IDevice::Create(&harness.Engine(), &state, harness.Parent(), nullptr);
    ASSERT_NE(dynamic_cast<OZOddDevice*>(piOdd), nullptr);
    piOdd->Release();
    // The log runs on over both devices. Lines that both of them write are therefore counted as 2
    // below, while a line with one writer stays at 1.
    EXPECT_EQ(log.Count(OZLog::kPlain, L"Device added: Odd Device", L"IDevice::Create"), 1u);
    EXPECT_EQ(log.CountText(L"Device Type: "), 1u);   // the first device's only
    EXPECT_EQ(log.CountText(L"Device Interface: OZ"), 2u);
    EXPECT_EQ(log.CountText(L"Device Can 64-bit: No"), 2u);
}

TEST_F(DeviceFactory, APlugInThatNeverComesUpIsReportedOnceAndGivesNothing)
{
    // Has to be set before the device is created, because the message box is built from this file
    // inside that call.
    OZSettingsStore::SetFilePath(OZModalPhase::kFileMessageBox,
                                 DeviceTest::RootFolder() + L"skins\\default\\forms\\messagebox.xml");
    const OZDeviceFactory::OZRow<OZMissingPlugin, OZMissingPlugin::OZState> row(
        OZDeviceFactory::kOrderVST2, "missingplugin", 1, &OZMissingPlugin::PathOf);
    // Declared before the phase, which keeps a bare pointer to the window, so the window is
    // destroyed after it.
    const OZAutoInterface<OZFormOS> piWindow = ModalTest::NewOwnerWindow(harness.Renderer());
    ModalTest::OZTestPhase phase;
    phase.pWindow = piWindow.PObject();
    OZModalPhase::SetHost(&phase);
    // The window posts the key that answers the box once it is there; whatever goes wrong, the loop ends.
    ModalTest::After(100, [&] { ModalTest::PostKey(piWindow->GetHwnd(), VK_RETURN); });
    // The fallback if Return does not close the box: the quit message ends its loop after five
    // seconds, and the test fails on its checks instead of hanging.
    ModalTest::After(5000, [] { PostQuitMessage(1); });

    const StatePtr piState = StateOf("<device type=\"missingplugin\"/>");
    ASSERT_NE(piState, nullptr);
    // Does not return until the message box is answered, so the host and both timers must be in
    // place before this call.
    IDevice* piDevice = IDevice::Create(&harness.Engine(), piState.get(), harness.Parent(), nullptr);
    // The five-second timer is still pending when Return has worked. Stopped here, it cannot post
    // a quit message into a later test.
    ModalTest::StopTimers();
    // The host is a local of this test, so the pointer must not stay set after it.
    OZModalPhase::SetHost(nullptr);

    EXPECT_EQ(piDevice, nullptr);
    // Nothing resets the two counters, so the expected 1 relies on no other test making this
    // device.
    EXPECT_EQ(OZMissingPlugin::s_nMade, 1);
    EXPECT_EQ(OZMissingPlugin::s_nGone, 1);   // destroyed at once
    EXPECT_EQ(phase.nBegins, 1);
    EXPECT_EQ(
        log.Count(OZLog::kError, L"piDevice -> Can't create Device \"C:\\Plugins\\Missing.dll\"", L"IDevice::Create"),
        1u);
    EXPECT_EQ(log.CountText(L"Device added: "), 0u);
    // Empties the thread's message queue for the tests that follow. A quit message left behind
    // would end the next message loop at once, so it is dropped; the others are handled as usual.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message != WM_QUIT)
            OZWinUI::HandleMessage(msg, nullptr);
    }
}

TEST_F(DeviceFactory, AnyStateIsClonedThroughItsRow)
{
    OZInput::OZState input;
    input.nInPair = 3;
    // The argument is a plain base pointer; the clone must still come out as the input's own state
    // class with its pair number.
    const StatePtr piInput(OZDeviceFactory::CloneState(&input));
    auto* pInput = dynamic_cast<OZInput::OZState*>(piInput.get());
    ASSERT_NE(pInput, nullptr);
    EXPECT_EQ(pInput->nInPair.load(), 3u);
    EXPECT_EQ(pInput->GetBindings().size(), 6u);   // power and its own five
    // Compares addresses: entry 1, right after power, must be the clone's own wheel. A list copied
    // pointer by pointer would still name the wheel of the source.
    EXPECT_EQ(pInput->GetBindings()[1], static_cast<OZVProtoControl*>(&pInput->wheelVol));

    const StatePtr piTest = StateOf("<device type=\"testdevice\" gain=\"0.75\" power=\"false\"/>");
    const StatePtr piClone(OZDeviceFactory::CloneState(piTest.get()));
    auto* pClone = dynamic_cast<OZTestDevice::OZState*>(piClone.get());
    ASSERT_NE(pClone, nullptr);
    EXPECT_FLOAT_EQ(pClone->GetGain().GetValue(), 0.75f);
    EXPECT_EQ(pClone->GetPower().GetValue(), 0);
    EXPECT_EQ(OZDeviceFactory::CloneState(nullptr), nullptr);
}
