// Rack files: the "rack" element, saving and loading with identical bytes, the files that load
// nothing, and what a rack does with things dragged and dropped on it (the insertion index and its
// marker, device, media and rack files) and with its context menu.
#include "support/BatteryTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "core/localisation/OZLoc.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZImage.h"
#include "rack/clipboard/OZDeviceClipboard.h"
#include "rack/device/OZDeviceFactory.h"

#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace BatteryTest;

// Stands on the rack and the devices of files meant to load. The other.nxr case below carries a
// different app number and must be refused.
const char* const kApp = "app=\"518046\" ver=\"1.0.0.0\"";

// A rack file as a user's program wrote it: module values and links, coloured and expanded test
// devices with links.
std::string RichRack()
{
    // Four devices: input, two test devices with gains 0.5 and 0.25, output. Tests recognise this
    // rack by those two gains, and the fx test swaps the single fx="true" in it, so a second one
    // placed earlier would break that test.
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<rack ") + kApp + ">\n" + "<device " + kApp +
           " type=\"input\" vol=\"0.800000\" volmidi=\"0 1 7 0\" pan=\"0.250000\" send=\"0.100000\" inl=\"true\" "
           "inr=\"false\" inpair=\"1\"/>\n" +
           "<device " + kApp +
           " type=\"testdevice\" power=\"true\" gain=\"0.500000\" gainmidi=\"1 2 20 0\" expanded=\"true\" "
           "color=\"ff336699\"/>\n" +
           "<device " + kApp + " type=\"testdevice\" power=\"false\" gain=\"0.250000\" expanded=\"false\"/>\n" +
           "<device " + kApp +
           " type=\"output\" vol=\"0.700000\" pan=\"0.600000\" mute=\"true\" solo=\"false\" fx=\"true\" "
           "outpair=\"0\"/>\n</rack>\n";
}

// A plain char pointer, so whatever is joined to it with + has to be a std::string already.
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";

// Puts the given device elements between the two modules. An empty string gives the smallest rack
// that loads.
std::string ModulesOnly(const std::string& arg_sMiddle)
{
    return std::string(kDeclaration) + "<rack " + kApp + "><device " + kApp + " type=\"input\"/>" + arg_sMiddle +
           "<device " + kApp + " type=\"output\"/></rack>";
}

// The index counts the modules: 0 is the input module and the first user device is 1. There is no
// range check, so the caller keeps the index below the device count.
IDevice* DeviceAt(OZRack* arg_pRack, size_t arg_nIndex)
{
    return arg_pRack->GetDevices()[arg_nIndex];
}

// Adds up the heights of the devices before the index, taking them as stacked from 0 without gaps.
// An index equal to the device count is allowed and gives the bottom edge of the last one.
int32_t TopOf(OZRack* arg_pRack, size_t arg_nIndex)
{
    int32_t nY = 0;
    for (size_t i = 0; i < arg_nIndex; ++i)
        nY += DeviceAt(arg_pRack, i)->GetHeight();
    return nY;
}

// A point at half the device's height, well inside its band, so that neither edge decides the hit.
OZPoint Over(OZRack* arg_pRack, size_t arg_nIndex)
{
    return OZPoint(10, TopOf(arg_pRack, arg_nIndex) + DeviceAt(arg_pRack, arg_nIndex)->GetHeight() / 2);
}

// The Release gives up the reference from creation and leaves the returned holder as owner. Used
// as a temporary, as in Files(...).PObject(), the data lives until the end of the full statement,
// which covers the call it is passed to.
OZAutoInterface<IDragDropData> Files(const FS::FILES& arg_vsFiles)
{
    OZAutoInterface<IDragDropData> piData(new OZDragDropData<const FS::FILES>(arg_vsFiles), 1);
    piData->Release();
    return piData;
}

// Loads the hand-written rack, saves it, loads that copy into another channel and saves again. The
// two saved files are compared, not the hand-written one, whose spacing and attribute order need
// not be the writer's.
TEST(RackFile, SaveLoadSaveGivesTheSameBytes)
{
    OZBatteryFixture f;
    const OZTestFolder& rFolder = f.Harness().TempFolder();
    OZTestFolder::WriteBytes(rFolder.Path(L"rich.nxr"), RichRack());
    f.AddRack(0);
    ASSERT_EQ(f.Channel(0).RackLoad(rFolder.Path(L"rich.nxr"), 0), 1);
    // Fetched after the load, because loading a file puts a new rack in the channel and a pointer
    // from AddRack would be stale.
    OZRack* pFirst = f.Channel(0).GetRack();
    EXPECT_EQ(OZBatteryFixture::Gains(pFirst), (std::vector<float>{0.5f, 0.25f}));
    ASSERT_TRUE(pFirst->_WriteFile(rFolder.Path(L"first.nxr")));
    // Channel 2 got no rack beforehand, so this also covers loading into an empty strip.
    ASSERT_EQ(f.Channel(2).RackLoad(rFolder.Path(L"first.nxr"), 0), 1);
    ASSERT_TRUE(f.Channel(2).GetRack()->_WriteFile(rFolder.Path(L"second.nxr")));
    const std::string sFirst = OZTestFolder::ReadBytes(rFolder.Path(L"first.nxr"));
    EXPECT_EQ(sFirst, OZTestFolder::ReadBytes(rFolder.Path(L"second.nxr")));
    // Equal files alone would not notice an attribute that both saves drop, so a sample of the
    // values is looked up in the first one.
    for (const char* pszPart : {"volmidi=\"0 1 7 0\"", "gainmidi=\"1 2 20 0\"", "color=\"ff336699\"",
                                "expanded=\"true\"", "mute=\"true\"", "inpair=\"1\""})
        EXPECT_NE(sFirst.find(pszPart), std::string::npos) << pszPart;
}

// The output module's saved fx switch is the rack's: its devices run only when it is on, and the
// strip that takes the rack shows the same.
TEST(RackFile, TheRacksFxStartsFromTheOutputModulesSavedSwitch)
{
    // Besides the plain words, "FALSE" must read as off whatever its case, and "1" must read as
    // on.
    const struct
    {
        const char* pszFx;
        uint32_t bFx;
    } aCases[] = {{"false", 0}, {"true", 1}, {"FALSE", 0}, {"1", 1}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszFx);
        OZBatteryFixture f;
        const OZTestFolder& rFolder = f.Harness().TempFolder();
        std::string sRack = RichRack();
        const size_t nAt = sRack.find("fx=\"true\"");
        ASSERT_NE(nAt, std::string::npos);
        // 9 is the length of fx="true" with its quotes; the replacement may be shorter or longer.
        sRack.replace(nAt, 9, std::string("fx=\"") + rCase.pszFx + "\"");
        OZTestFolder::WriteBytes(rFolder.Path(L"fx.nxr"), sRack);
        f.AddRack(0);
        ASSERT_EQ(f.Channel(0).RackLoad(rFolder.Path(L"fx.nxr"), 0), 1);
        OZRack* pRack = f.Channel(0).GetRack();
        ASSERT_NE(pRack, nullptr);
        // The same switch is checked in three places: the rack, its output module and the channel
        // strip.
        EXPECT_EQ(pRack->GetFx(), rCase.bFx);
        EXPECT_EQ(pRack->GetOutput()->GetOutputState().switchFx.GetValue() > 0 ? 1u : 0u, rCase.bFx);
        EXPECT_EQ(f.Channel(0).GetState().switchFx.GetValue() > 0 ? 1u : 0u, rCase.bFx);
    }
}

TEST(RackFile, ModulesOnlyRackWritesTwoDevices)
{
    OZBatteryFixture f;
    OZRack* pRack = f.AddRack(0);
    // SaveXml adds its element under the root it is given, so an empty project asset is enough to
    // look at the result without a file.
    OZApplication::ASSET project = OZApplication::ASSET::New("project", OZStrW());
    pRack->SaveXml(project.Root());
    OZXmlElement rack = project.Root().FirstChild("rack");
    ASSERT_TRUE(rack.IsValid());
    EXPECT_EQ(rack.GetAttrStr("app"), "518046");
    std::vector<std::string> vsTypes;
    // Walks the children whatever their name and records name and type together, so a stray
    // element of another kind would fail the comparison too.
    for (OZXmlElement device = rack.FirstChild(); device.IsValid(); device = device.NextSibling())
        vsTypes.push_back(device.GetName() + ":" + device.GetAttrStr("type"));
    EXPECT_EQ(vsTypes, (std::vector<std::string>{"device:input", "device:output"}));
}

TEST(RackFile, FilesThatDoNotLoadLeaveTheRackAsItWas)
{
    OZBatteryFixture f;
    const OZTestFolder& rFolder = f.Harness().TempFolder();
    // 5000 elements opened inside each other and never closed: the reader has to refuse both the
    // depth and the missing ends without running out of stack.
    std::string sDeep = kDeclaration + std::string("<rack ") + kApp + ">";
    for (int i = 0; i < 5000; ++i)
        sDeep += "<a>";
    // One device more than a project's rack may hold, the modules counted.
    std::string sCrowd;
    // 255 devices and the two modules make 257, one above the 256 that the next test loads.
    for (int i = 0; i < 255; ++i)
        sCrowd += "<device " + std::string(kApp) + " type=\"testdevice\" gain=\"0.25\"/>";
    const std::string sRich = RichRack();
    const struct
    {
        const wchar_t* pszName;
        // A std::string because one case holds zero bytes. That case gives its length, 29: 20
        // characters of text, 8 escaped bytes and the literal's closing zero. Without the length
        // the string would end at the first zero.
        std::string sBytes;
        // False means nothing is put at the path, so the load meets a file that does not exist.
        bool bWrite;
    } aFiles[] = {
        {L"missing.nxr", "", false},
        {L"empty.nxr", "", true},
        {L"text.nxr", "a rack, honestly", true},
        {L"broken.nxr", kDeclaration + std::string("<rack ") + kApp + "><device", true},
        {L"deep.nxr", sDeep, true},
        {L"truncated.nxr", std::string("OZApplication::ASSET\0\2\0\0\0\0\0\0", 29), true},
        {L"other.nxr",
         kDeclaration + std::string("<rack app=\"4711\"><device type=\"input\"/><device type=\"output\"/></rack>"),
         true},
        {L"project.nxr", kDeclaration + std::string("<project ") + kApp + "/>", true},
        {L"noinput.nxr",
         ModulesOnly("").substr(0, 0) + "<rack " + kApp + "><device " + kApp + " type=\"output\"/></rack>", true},
        {L"nooutput.nxr", kDeclaration + std::string("<rack ") + kApp + "><device " + kApp + " type=\"input\"/></rack>",
         true},
        {L"middle.nxr", ModulesOnly("<device " + std::string(kApp) + " type=\"output\"/>"), true},
        {L"empty_rack.nxr", kDeclaration + std::string("<rack ") + kApp + "/>", true},
        {L"crowded.nxr", ModulesOnly(sCrowd), true},
    };
    // The rack holds a device on purpose: a load that got as far as replacing it would have to ask
    // first.
    OZRack* pRack = f.AddRack(1, {0.5f});
    for (const auto& rFile : aFiles)
    {
        const OZStrW sPath = rFolder.Path(rFile.pszName);
        if (rFile.bWrite)
            OZTestFolder::WriteBytes(sPath, rFile.sBytes);
        // No answers are prepared and none may be used, which shows that a bad file is refused
        // before the question about replacing devices, and silently when the second argument is 0.
        OZAnswers answers({});
        EXPECT_EQ(f.Channel(1).RackLoad(sPath, 0), 0) << rFile.sBytes.substr(0, 40);
        EXPECT_EQ(answers.Shown(), 0u);
        // The same pointer, not just equal contents: the rack was never taken out and rebuilt.
        EXPECT_EQ(f.Channel(1).GetRack(), pRack);
        EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.5f}));
    }
    // None of the failed loads left a half-built rack in the list.
    EXPECT_EQ(f.Battery().GetRacks().size(), 1u);
    // A load the user started also says so.
    OZAnswers answers({"dlgOk"});
    EXPECT_EQ(f.Channel(1).RackLoad(rFolder.Path(L"other.nxr")), 0);
    EXPECT_EQ(answers.Shown(), 1u);
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0], OZLoc::Text(L"error_cantloadfile", rFolder.Path(L"other.nxr")));
}

// A rack as full as a project's may be loads; the crowded one above differs by one device.
TEST(RackFile, ARackFileAtTheDeviceCapLoads)
{
    OZBatteryFixture f;
    std::string sFull;
    // 254 devices and the two modules give exactly the 256 checked below.
    for (int i = 0; i < 254; ++i)
        sFull += "<device " + std::string(kApp) + " type=\"testdevice\" gain=\"0.25\"/>";
    const OZStrW sPath = f.Harness().TempFolder().Path(L"full.nxr");
    OZTestFolder::WriteBytes(sPath, ModulesOnly(sFull));
    ASSERT_EQ(f.Channel(0).RackLoad(sPath, 0), 1);
    ASSERT_NE(f.Channel(0).GetRack(), nullptr);
    EXPECT_EQ(f.Channel(0).GetRack()->GetDevices().Size(), 256u);
}

TEST(RackFile, UnknownDeviceTypesAreSkipped)
{
    OZBatteryFixture f;
    const OZStrW sPath = f.Harness().TempFolder().Path(L"unknown.nxr");
    // The unknown device stands before the known one, so the test fails if the reader stops at it
    // instead of going on.
    OZTestFolder::WriteBytes(sPath, ModulesOnly("<device " + std::string(kApp) + " type=\"nosuchdevice\"/><device " +
                                                kApp + " type=\"testdevice\" power=\"true\" gain=\"0.5\"/>"));
    ASSERT_EQ(f.Channel(0).RackLoad(sPath, 0), 1);
    EXPECT_EQ(OZBatteryFixture::Gains(f.Channel(0).GetRack()), (std::vector<float>{0.5f}));
}

TEST(RackFile, LoadingOverDevicesAsksFirstAndNoKeepsTheRack)
{
    OZBatteryFixture f;
    const OZStrW sPath = f.Harness().TempFolder().Path(L"rich.nxr");
    OZTestFolder::WriteBytes(sPath, RichRack());
    // The device of gain 0.9 is what makes the load ask; a rack with just its modules is replaced
    // without a question.
    OZRack* pRack = f.AddRack(0, {0.9f});
    {
        OZAnswers answers({"dlgNo"});
        EXPECT_EQ(f.Channel(0).RackLoad(sPath, 0), 0);
        EXPECT_EQ(answers.Shown(), 1u);
    }
    EXPECT_EQ(f.Channel(0).GetRack(), pRack);
    // Through the open dialog, answered Yes.
    OZDialogs dialogs;
    // The path is queued before the load because the dialog takes its answer while RackLoad runs.
    dialogs.qAnswers.push_back(sPath);
    OZAnswers answers({"dlgYes"});
    OZWinUIContext::Lookup("rack_del");   // the rack list's handlers are there
    // An empty path makes RackLoad ask for the file with the open dialog. The question about the
    // devices in the rack follows and gets the Yes prepared above.
    f.Channel(0).RackLoad(OZStrW(), 0);
    EXPECT_EQ(OZBatteryFixture::Gains(f.Channel(0).GetRack()), (std::vector<float>{0.5f, 0.25f}));
    ASSERT_EQ(dialogs.vsFilters.size(), 1u);
    // Loading offers both extensions, while saving, in the menu test at the end, offers .nxr
    // alone.
    EXPECT_EQ(dialogs.vsFilters[0], L"Norvane Rack (*.nxr;*.nsr)|*.nxr;*.nsr|");
}

// Results count the input module as 0. With two devices they run from 1 to 3, where 3 is the
// output module's own index and means just before it. A point over a device gives that device's
// index, and -1 means the pointer is over the dragged device itself.
TEST(RackFile, InsertIndexStaysBetweenTheModules)
{
    OZBatteryFixture f;
    OZRack* pRack = f.AddRack(0, {0.1f, 0.2f});
    // Four entries, modules included, so index 4 gives the bottom of the whole rack.
    const int32_t nBottom = TopOf(pRack, 4);
    const struct
    {
        int32_t nY;
        const IDevice* piDragged;
        int32_t nExpected;
    } aCases[] = {
        {0, nullptr, 1},                              // over the input module
        {Over(pRack, 1).y, nullptr, 1},               // the first device
        {Over(pRack, 2).y, nullptr, 2},               // the second
        {Over(pRack, 3).y, nullptr, 3},               // the output module: before it
        {nBottom + 50, nullptr, 3},                   // below everything
        {Over(pRack, 2).y, DeviceAt(pRack, 2), -1},   // over the dragged device
        {TopOf(pRack, 2), DeviceAt(pRack, 1), 2},     // the band's first line belongs to it
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(pRack->_InsertIndex(OZPoint(5, rCase.nY), rCase.piDragged), rCase.nExpected) << rCase.nY;
}

TEST(RackFile, MarkerOpensAGapWhereTheDropWouldInsert)
{
    OZBatteryFixture f;
    OZRack* pRack = f.AddRack(0, {0.1f});
    // Both heights are taken before the drag, so the checks below can tell that the marker did not
    // resize the device.
    const int32_t nInput = DeviceAt(pRack, 0)->GetHeight();
    const int32_t nDevice = DeviceAt(pRack, 1)->GetHeight();
    // The drag data holds a bare pointer to this state. It is declared first so that it is
    // destroyed after the data.
    OZTestDevice::OZState state;
    OZAutoInterface<IDragDropData> piStates(
        new OZDragDropData<OZVector<const IDevice::IState*>>(OZVector<const IDevice::IState*>{&state}), 1);
    piStates->Release();
    const OZPoint pt(5, 2);   // over the input module: the gap opens after it
    int32_t nAccept = 0;
    pRack->_OnDragOver({piStates.PObject(), &pt}, nAccept);
    EXPECT_EQ(nAccept, 1);
    ASSERT_NE(pRack->GetGhost(), nullptr);
    // The pointer at y 2 is over the input module, so the insertion index is 1 and the gap starts
    // where that module ends.
    EXPECT_EQ(pRack->GetGhost()->GetBounds()->top, nInput);
    EXPECT_EQ(pRack->GetGhost()->GetBounds()->height, nDevice);
    EXPECT_EQ(pRack->GetPanel()->GetChild(0), pRack->GetGhost());   // behind the panels
    EXPECT_EQ(DeviceAt(pRack, 1)->GetHeight(), nDevice);
    EXPECT_EQ(TopOf(pRack, 1) + 0, nInput);
    pRack->_OnDragLeave();
    EXPECT_EQ(pRack->GetGhost(), nullptr);

    // A rack file is taken but marks no place; other files are refused.
    const OZPoint ptFile(5, 2);
    // Reset before each call, so that a 1 left from the call before cannot pass for an acceptance.
    nAccept = 0;
    // One rack file among other files is enough, and its extension matches in capitals. Neither
    // file is created here: the names decide.
    pRack->_OnDragOver({Files({L"c:\\a.txt", L"c:\\r.NXR"}).PObject(), &ptFile}, nAccept);
    EXPECT_EQ(nAccept, 1);
    EXPECT_EQ(pRack->GetGhost(), nullptr);
    nAccept = 0;
    pRack->_OnDragOver({Files({L"c:\\a.txt"}).PObject(), &ptFile}, nAccept);
    EXPECT_EQ(nAccept, 0);
}

TEST(RackFile, ThreeDeviceFilesLandAtOneIndex)
{
    OZBatteryFixture f;
    // The source rack stands in another channel, so its devices do not mix with those of the rack
    // that takes the drop.
    OZRack* pSource = f.AddRack(1, {0.1f, 0.2f, 0.3f});
    FS::FILES vsFiles;
    for (size_t i = 1; i <= 3; ++i)
    {
        vsFiles.push_back(f.Harness().TempFolder().Path(L"dev" + std::to_wstring(i) + L".nxd"));
        DeviceAt(pSource, i)->SaveToFile(vsFiles.back());
    }
    OZRack* pRack = f.AddRack(0, {0.9f});
    // Each file is inserted at index 1, ahead of the one before it: 0.1 gives 0.1 0.9, then 0.2
    // gives 0.2 0.1 0.9, then 0.3 goes in front. The dropped files therefore end up in reverse
    // order.
    pRack->_OnDrop(Files(vsFiles).PObject(), Over(pRack, 1));
    EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.3f, 0.2f, 0.1f, 0.9f}));
    // Files dropped together are one undo step.
    Actions::Undo();
    f.Pass();
    EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.9f}));
}

// A media file family for the drop test: ".tst" files give a test device of gain 0.75.
IDevice::IState* StubFromFile(const OZStrW&)
{
    OZXmlDocument doc = OZXmlDocument::New();
    doc.Parse("<device type=\"testdevice\" power=\"true\" gain=\"0.75\"/>");
    return new OZTestDevice::OZState(doc.GetRoot());
}

OZStrW StubExtensions()
{
    return L".tst";
}

TEST(RackFile, MediaFileThenRackFileAddsADeviceThenReplacesTheRack)
{
    OZBatteryFixture f;
    // A copy of the test device's row, so the create function stays the same and the state from
    // the stub fits the device it makes.
    OZDeviceFactory::ROW row = *OZDeviceFactory::FindByType("testdevice");
    row.nOrder = OZDeviceFactory::kOrderOthers + 7;
    row.pszType = nullptr;
    row.pfnExtensions = &StubExtensions;
    row.pfnFromFile = &StubFromFile;
    // The factory's table outlives this test. The row is taken out again at the end, found by its
    // order and create function, so that later tests do not meet ".tst" files.
    OZDeviceFactory::Add(row);

    const OZStrW sRack = f.Harness().TempFolder().Path(L"rich.nsr");
    OZTestFolder::WriteBytes(sRack, RichRack());
    OZRack* pRack = f.AddRack(0);
    // Kept as an id because the rack is destroyed by the load, after which the pointer must not be
    // used.
    const OZStrW sId = pRack->GetUniqueId();
    pRack->_OnDrop(Files({L"c:\\take.tst", sRack, L"c:\\more.tst"}).PObject(), OZPoint(5, 2));
    // One device, not two: more.tst stands after the rack file in the list and adds nothing.
    EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.75f}));   // the rack file waits
    {
        // Prepared around the pass, not the drop, since the question comes up when the waiting
        // load runs.
        OZAnswers answers({"dlgYes"});
        f.Pass();   // after the drop: the rack holds a device, so the user is asked
        EXPECT_EQ(answers.Shown(), 1u);
    }
    EXPECT_EQ(OZRack::Find(sId), nullptr);
    EXPECT_EQ(OZBatteryFixture::Gains(f.Channel(0).GetRack()), (std::vector<float>{0.5f, 0.25f}));
    OZDeviceFactory::Remove(row.nOrder, row.pfnCreate);
}

TEST(RackFile, RackFileDroppedOnTheStripReplacesTheRack)
{
    OZBatteryFixture f;
    const OZStrW sRack = f.Harness().TempFolder().Path(L"rich.nxr");
    OZTestFolder::WriteBytes(sRack, RichRack());
    int32_t nAccept = 0;
    const OZPoint pt(1, 1);
    f.Channel(2)._OnDragOver({Files({L"c:\\a.txt", sRack}).PObject(), &pt}, nAccept);
    EXPECT_EQ(nAccept, 1);
    // Fired through the panel's event, so the strip's own connection to it is tested as well.
    // Channel 2 has no rack, so no answer needs to be prepared.
    f.Channel(2).GetPanel()->_evDrop.Fire<IDragDropData*, const OZPoint&>(Files({L"c:\\a.txt", sRack}).PObject(), pt);
    EXPECT_EQ(f.Channel(2).GetRack(), nullptr);   // not while the drop runs
    f.Pass();
    EXPECT_EQ(OZBatteryFixture::Gains(f.Channel(2).GetRack()), (std::vector<float>{0.5f, 0.25f}));
}

// The program opened again on another UI thread, as a host closes and reopens it: a rack file dropped
// on a strip there is loaded on that thread after the drop returns, as on the first thread.
TEST(RackFile, ARackFileDroppedOnAStripOfALaterUiThreadReplacesTheRackThere)
{
    struct RESULT
    {
        // Starts as true, the failing value, so a run that never stores its result cannot pass.
        bool bDuringDrop = true;
        std::vector<float> vfGains;
    };
    // Builds and destroys the whole fixture on the calling thread. It only records what it saw;
    // the checks are made by the test's own thread after the run has ended.
    const auto DropAndPass = [](RESULT& arg_rResult) {
        OZBatteryFixture f;
        const OZStrW sRack = f.Harness().TempFolder().Path(L"rich.nxr");
        OZTestFolder::WriteBytes(sRack, RichRack());
        f.Channel(2).GetPanel()->_evDrop.Fire<IDragDropData*, const OZPoint&>(Files({sRack}).PObject(), OZPoint(1, 1));
        arg_rResult.bDuringDrop = f.Channel(2).GetRack() != nullptr;
        f.Pass();
        arg_rResult.vfGains = OZBatteryFixture::Gains(f.Channel(2).GetRack());
    };
    const std::vector<float> vfRich = {0.5f, 0.25f};
    RESULT first;
    DropAndPass(first);
    EXPECT_FALSE(first.bDuringDrop);
    EXPECT_EQ(first.vfGains, vfRich);
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        RESULT later;
        // Joined at once, so the rounds never overlap and the result is complete before it is
        // read. Each round is a fresh thread, as anything kept from an earlier, finished UI thread
        // would show up here.
        std::thread([&] { DropAndPass(later); }).join();
        EXPECT_FALSE(later.bDuringDrop) << nRound;
        EXPECT_EQ(later.vfGains, vfRich) << nRound;
    }
}

TEST(RackFile, MenuOffersClearOnlyWithDevices)
{
    OZBatteryFixture f;
    OZRack* pBare = f.AddRack(0);
    OZRack* pFull = f.AddRack(1, {0.5f});
    for (OZRack* pRack : {pBare, pFull})
    {
        // The handler creates the menu and hands it over through this pointer; the test owns it
        // and releases it at the end of the round.
        OZMenu* pMenu = nullptr;
        pRack->_OnPopupMenu(&pMenu);
        ASSERT_NE(pMenu, nullptr);
        // Both racks get the same five entries in the same order. Clearing is greyed on the bare
        // rack, not left out, so item 0 is the clear entry for both.
        EXPECT_EQ(pMenu->GetList().GetItemTexts(),
                  (OZVector<OZStrW>{OZLoc::Text(L"rack_clr"), OZLoc::Text(L"rack_del"), L"-", OZLoc::Text(L"rack_load"),
                                    OZLoc::Text(L"rack_save")}));
        auto* piClear = dynamic_cast<OZMenu::OZMenuList::IItem*>(pMenu->GetList().GetItems()[0]);
        ASSERT_NE(piClear, nullptr);
        EXPECT_EQ(piClear->IsEnabled(), pRack == pFull ? 1u : 0u);
        pMenu->Release();
    }
    // "rack_save" asks for a file and writes it.
    OZDialogs dialogs;
    const OZStrW sPath = f.Harness().TempFolder().Path(L"saved.nxr");
    dialogs.qAnswers.push_back(sPath);
    // A null path makes SaveToFile ask for one, which takes the answer queued just above.
    pFull->SaveToFile(nullptr);
    EXPECT_TRUE(OZTestFolder::Exists(sPath));
    ASSERT_EQ(dialogs.vsFilters.size(), 1u);
    EXPECT_EQ(dialogs.vsFilters[0], L"Norvane Rack (*.nxr)|*.nxr|");
}

}   // namespace
