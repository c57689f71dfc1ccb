// What the product gives every value control and its main window: the hint laws, the control menu
// with the value clipboard and MIDI learn, documents dropped on the window (also from another
// program), and the feedback tool's commands.
#include "support/ProductTestFixture.h"

#include "core/files/OZFS.h"
#include "core/localisation/OZLoc.h"
#include "core/system/OZClipboard.h"
#include "core/text/OZString.h"
#include "gui/OZDragImage.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/clipboard/OZDeviceClipboard.h"
#include "rack/midi/OZMIDI.h"
#include "support/OZTestChild.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class ProductShell : public ProductFixture
{
protected:
    ProductShell() : ProductFixture(L"NorvaneTest-productshell", L"ProductShell") {}
    ~ProductShell() override { Clipboard::Set(nullptr); }
};

// A control of the given kind, owned by the test.
template <class C> OZAutoInterface<C> NewControl()
{
    C* pControl = new C();
    OZAutoInterface<C> piControl(pControl);
    pControl->Release();
    return piControl;
}

// The menu the product gives a control, with its one reference taken over; empty for none.
OZAutoInterface<OZMenu> MenuOf(OZProduct& arg_rProduct, OZControl* arg_pControl)
{
    OZMenu* pMenu = nullptr;
    arg_rProduct._OnControlMenu(&pMenu, arg_pControl);
    OZAutoInterface<OZMenu> piMenu(pMenu);
    if (pMenu)
        pMenu->Release();
    return piMenu;
}

OZMenu::OZMenuList::IItem* Entry(OZMenu& arg_rMenu, size_t arg_nIndex)
{
    const OZVector<OZListView::IItem*> vpItems = arg_rMenu.GetList().GetItems();
    return arg_nIndex < vpItems.size() ? dynamic_cast<OZMenu::OZMenuList::IItem*>(vpItems[arg_nIndex]) : nullptr;
}

// Enabled states of the seven entries as a string of 0 and 1 ("-" for the two separators).
std::string Enabled(OZMenu& arg_rMenu)
{
    std::string sStates;
    for (OZListView::IItem* pItem : arg_rMenu.GetList().GetItems())
    {
        auto* pEntry = dynamic_cast<OZMenu::OZMenuList::IItem*>(pItem);
        sStates += pEntry->GetText() == L"-" ? '-' : (pEntry->IsEnabled() ? '1' : '0');
    }
    return sStates;
}

// Chooses an entry as the menu does: its command with its id.
void Choose(OZMenu& arg_rMenu, size_t arg_nIndex)
{
    OZMenu::OZMenuList::IItem* pEntry = Entry(arg_rMenu, arg_nIndex);
    ASSERT_NE(pEntry, nullptr);
    ASSERT_TRUE(pEntry->GetCommand().IsValid()) << arg_nIndex;
    pEntry->GetCommand()->Fire(pEntry->GetId());
}

enum : size_t
{
    kCopy = 0,
    kPaste = 1,
    kReset = 3,
    kLearn = 5,
    kForget = 6,
};

TEST_F(ProductShell, HintLawsWriteTheValueAsTheUserReadsIt)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZAutoInterface<OZWheel> piWheel = NewControl<OZWheel>();
    piWheel->SetHint(L"Volume", 0);
    const struct
    {
        const char* pszLaw;
        float fValue;
        const wchar_t* pszText;
    } aCases[] = {
        {"vol", 0.0f, L"Volume: 0% (-\u221E dB)"},
        {"vol", 0.5f, L"Volume: 50% (-6.0 dB)"},
        {"vol", 1.0f, L"Volume: 100% (0.0 dB)"},
        {"pan", 0.0f, L"Volume: 100% (0.0 dB) left"},
        {"pan", 0.25f, L"Volume: 50% (-6.0 dB) left"},
        {"pan", 0.5f, L"Volume: Center"},
        {"pan", 0.75f, L"Volume: 50% (-6.0 dB) right"},
        {"per", 0.999f, L"Volume: 99%"},
        {"per", 0.0f, L"Volume: 0%"},
    };
    for (const auto& rCase : aCases)
    {
        OZAutoInterface<OZHint::OZLaw> piLaw = OZHint::LawFind(rCase.pszLaw);
        ASSERT_TRUE(piLaw.IsValid()) << rCase.pszLaw;
        EXPECT_EQ(piLaw->ToText(piWheel.PObject(), rCase.fValue), OZStrW(rCase.pszText))
            << rCase.pszLaw << " " << rCase.fValue;
    }
    // The master gain wheel of the main window reads its hint through the volume law.
    if (OZWheel* pGain = Control<OZWheel>("wheel_master_gain"))
    {
        EXPECT_EQ(pGain->GetHintLaw().PObject(), OZHint::LawFind("vol").PObject());
    }
    // What is dragged fades in over half a second on the sine curve.
    EXPECT_EQ(OZDragImage::_sShowStyle.animAlpha.GetDuration(), 500u);
    EXPECT_EQ(OZDragImage::_sShowStyle.animAlpha.GetMode(), static_cast<uint32_t>(OZAnimator::kSine));
    EXPECT_FLOAT_EQ(OZDragImage::_sShowStyle.animAlpha.GetK(), 1.0f);
}

TEST_F(ProductShell, ControlMenuCopiesPastesAndResetsThroughTheValueClipboard)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    Clipboard::Set(nullptr);
    OZAutoInterface<OZWheel> piWheel = NewControl<OZWheel>();
    OZAutoInterface<OZWheel> piOtherWheel = NewControl<OZWheel>();
    OZAutoInterface<OZTrackBar> piTrack = NewControl<OZTrackBar>();
    OZAutoInterface<OZButtonSwitch> piSwitch = NewControl<OZButtonSwitch>();
    OZAutoInterface<OZButtonSwitch> piOtherSwitch = NewControl<OZButtonSwitch>();

    // Nothing on the clipboard: paste is off for every kind; the learned link is missing.
    for (OZControl* pControl : {static_cast<OZControl*>(piWheel.PObject()), static_cast<OZControl*>(piTrack.PObject()),
                                static_cast<OZControl*>(piSwitch.PObject())})
    {
        OZAutoInterface<OZMenu> piMenu = MenuOf(rProduct, pControl);
        ASSERT_TRUE(piMenu.IsValid());
        EXPECT_EQ(Enabled(*piMenu), "10-1-10");
        EXPECT_EQ(Entry(*piMenu, kCopy)->GetText(), OZLoc::Text(L"value_copy"));
        EXPECT_EQ(Entry(*piMenu, kCopy)->GetAccelText(), L"Ctrl+C");
        EXPECT_EQ(Entry(*piMenu, kPaste)->GetAccelText(), L"Ctrl+V");
        EXPECT_EQ(Entry(*piMenu, kForget)->GetText(), OZLoc::Text(L"midi_reset"));
    }

    // A copied wheel value pastes on a wheel and a track bar, not on a switch.
    piWheel->SetValue(0.3f, 1);
    Choose(*MenuOf(rProduct, piWheel.PObject()), kCopy);
    ASSERT_NE(Clipboard::GetFloat(), nullptr);
    EXPECT_EQ(Enabled(*MenuOf(rProduct, piSwitch.PObject())), "10-1-10");
    EXPECT_EQ(Enabled(*MenuOf(rProduct, piTrack.PObject())), "11-1-10");
    float fHeard = -1.0f;
    struct OZHeard : public IEventValue1<float>
    {
        explicit OZHeard(float* arg_pf) : pf(arg_pf) {}
        using IEventValue1<float>::Fire;
        void Fire(float arg_f, uint64_t) override { *pf = arg_f; }
        float* pf;
    };
    OZHeard* pHeard = new OZHeard(&fHeard);
    piOtherWheel->Listen(OZAutoInterface<IEvent>(pHeard), 0, 0);
    pHeard->Release();
    Choose(*MenuOf(rProduct, piOtherWheel.PObject()), kPaste);
    EXPECT_FLOAT_EQ(piOtherWheel->GetValue(), 0.3f);
    EXPECT_FLOAT_EQ(fHeard, 0.3f) << "the listeners (a bound parameter) follow";
    Choose(*MenuOf(rProduct, piTrack.PObject()), kPaste);
    EXPECT_FLOAT_EQ(piTrack->GetValue(), 0.3f);
    // Pasting again still works: the value stays on the clipboard.
    piOtherWheel->SetValue(0.9f, 1);
    Choose(*MenuOf(rProduct, piOtherWheel.PObject()), kPaste);
    EXPECT_FLOAT_EQ(piOtherWheel->GetValue(), 0.3f);

    // A copied switch pastes on a second switch only.
    piSwitch->SetValue(1);
    Choose(*MenuOf(rProduct, piSwitch.PObject()), kCopy);
    ASSERT_NE(Clipboard::GetInt(), nullptr);
    EXPECT_EQ(Clipboard::GetFloat(), nullptr);
    EXPECT_EQ(Enabled(*MenuOf(rProduct, piWheel.PObject())), "10-1-10");
    Choose(*MenuOf(rProduct, piOtherSwitch.PObject()), kPaste);
    EXPECT_EQ(piOtherSwitch->GetValue(), 1);

    // Reset gives each control its own default.
    piWheel->SetDefault(0.7f);
    Choose(*MenuOf(rProduct, piWheel.PObject()), kReset);
    EXPECT_FLOAT_EQ(piWheel->GetValue(), 0.7f);
    piTrack->SetDefault(0.25f);
    Choose(*MenuOf(rProduct, piTrack.PObject()), kReset);
    EXPECT_FLOAT_EQ(piTrack->GetValue(), 0.25f);
    Choose(*MenuOf(rProduct, piOtherSwitch.PObject()), kReset);
    EXPECT_EQ(piOtherSwitch->GetValue(), 0);
    piOtherSwitch->SetDefault(1);
    Choose(*MenuOf(rProduct, piOtherSwitch.PObject()), kReset);
    EXPECT_EQ(piOtherSwitch->GetValue(), 1);

    // A device copy takes the clipboard's place: no value to paste any more.
    Clipboard::SetFloat(0.5f);
    Clipboard::Set(new Clipboard::OZContainer<OZVector<const IDevice::IState*>>({}));
    EXPECT_EQ(Enabled(*MenuOf(rProduct, piWheel.PObject())), "10-1-10");
    EXPECT_EQ(Enabled(*MenuOf(rProduct, piSwitch.PObject())), "10-1-10");
}

TEST_F(ProductShell, ControlMenuForOtherControlsAndMidiLinks)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    Clipboard::SetFloat(0.5f);

    // A label gives no menu and leaves the out-pointer as it was.
    OZAutoInterface<OZLabel> piLabel = NewControl<OZLabel>();
    OZMenu* pUntouched = reinterpret_cast<OZMenu*>(0x10);
    rProduct._OnControlMenu(&pUntouched, piLabel.PObject());
    EXPECT_EQ(pUntouched, reinterpret_cast<OZMenu*>(0x10));

    // A plain button: copy and paste off; reset does nothing.
    OZAutoInterface<OZButton> piButton = NewControl<OZButton>();
    OZAutoInterface<OZMenu> piMenu = MenuOf(rProduct, piButton.PObject());
    ASSERT_TRUE(piMenu.IsValid());
    EXPECT_EQ(Enabled(*piMenu), "00-1-10");
    EXPECT_FALSE(Entry(*piMenu, kReset)->GetCommand().IsValid());

    // "midi_reset" is on only for a learned control, and choosing it forgets every link.
    OZAutoInterface<OZWheel> piWheel = NewControl<OZWheel>();
    EXPECT_EQ(Enabled(*MenuOf(rProduct, piWheel.PObject())), "11-1-10");
    OZMIDI::LINK link;
    link.nDevice = 0, link.nChannel = 2, link.nController = 7;
    OZMIDI::SetLink(piWheel.PObject(), link, 0);
    link.nController = 8;
    OZMIDI::SetLink(piWheel.PObject(), link, 1);
    piMenu = MenuOf(rProduct, piWheel.PObject());
    EXPECT_EQ(Enabled(*piMenu), "11-1-11");
    EXPECT_EQ(Entry(*piMenu, kLearn)->GetId(), reinterpret_cast<uintptr_t>(piWheel.PObject()));
    Choose(*piMenu, kForget);
    EXPECT_FALSE(OZMIDI::GetLink(piWheel.PObject()).IsLinked());
    EXPECT_EQ(Enabled(*MenuOf(rProduct, piWheel.PObject())), "11-1-10");
}

// ------------------------------------------------------------------ drops

// The save dialog answered with a path of the test's choosing.
class OZSaveAnswer : public OZFileSystem::IDialogs
{
public:
    OZSaveAnswer() { OZFileSystem::SetDialogs(this); }
    ~OZSaveAnswer() { OZFileSystem::SetDialogs(nullptr); }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    bool ShowOpen(OPENFILENAMEW&) override { return false; }
    bool ShowSave(OPENFILENAMEW& arg_rofn) override
    {
        if (sPath.empty() || sPath.size() >= arg_rofn.nMaxFile)
            return false;
        std::memcpy(arg_rofn.lpstrFile, sPath.c_str(), (sPath.size() + 1) * sizeof(wchar_t));
        return true;
    }
    OZStrW ShowBrowse(BROWSEINFOW&) override { return OZStrW(); }
    OZStrW sPath;
};

TEST_F(ProductShell, WorkspaceLoadSaveAndResetAreLogged)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZSaveAnswer dialogs;
    dialogs.sPath = DataFolder() + L"Saved.nxw";
    rProduct._WorkSpaceSave();
    rProduct._WorkSpaceLoad(dialogs.sPath);
    rProduct._WorkSpaceReset();
    const struct
    {
        OZStrW sText;
        const wchar_t* pszSource;
    } aLines[] = {
        {L"Save Workspace: \"" + dialogs.sPath + L"\"", L"OZProduct::_WorkSpaceSave"},
        {L"Load Workspace: \"" + dialogs.sPath + L"\"", L"OZActWorkSpaceSet::_Execute"},
        {L"Reset Workspace", L"OZProduct::_WorkSpaceReset"},
    };
    for (const auto& rLine : aLines)
        EXPECT_TRUE(log.Has(OZLog::kAction, rLine.sText, rLine.pszSource))
            << OZString::WideToMultiByte(rLine.sText, CP_UTF8);
    DeleteFileW(dialogs.sPath.c_str());
}

OZAutoInterface<IDragDropData> Files(const FS::FILES& arg_rvsFiles)
{
    auto* pData = new OZDragDropData<const FS::FILES>(arg_rvsFiles);
    OZAutoInterface<IDragDropData> piData(pData);
    pData->Release();
    return piData;
}

TEST_F(ProductShell, DragOverTakesFileListsWithAProjectOrWorkspace)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    const OZPoint pt(10, 10);
    const struct
    {
        FS::FILES vsFiles;
        int32_t nAccept;
    } aCases[] = {
        {{L"C:\\a\\Gain.nxd"}, 0},
        {{L"C:\\a\\Layout.nsw"}, 1},
        {{L"C:\\a\\Layout.nxw"}, 1},
        {{L"C:\\a\\Song.nsp"}, 1},
        {{L"C:\\a\\Gain.nxd", L"C:\\a\\song.wav", L"C:\\b\\Song.NXP"}, 1},
        {{L"C:\\a\\song.wav", L"C:\\a\\Rack.nxr"}, 0},
        {{}, 0},
    };
    for (const auto& rCase : aCases)
    {
        OZAutoInterface<IDragDropData> piData = Files(rCase.vsFiles);
        int32_t nAccept = 0;
        rProduct._OnDragOver(DRAGDROPSTRUCT{piData.PObject(), &pt}, nAccept);
        EXPECT_EQ(nAccept, rCase.nAccept)
            << (rCase.vsFiles.empty() ? "" : std::string(rCase.vsFiles.back().begin(), rCase.vsFiles.back().end()));
    }
    // Another kind of payload leaves the answer as it was, and dropping it does nothing.
    auto* pOther = new OZDragDropData<int>(3);
    int32_t nAccept = 7;
    rProduct._OnDragOver(DRAGDROPSTRUCT{pOther, &pt}, nAccept);
    EXPECT_EQ(nAccept, 7);
    rProduct._OnDrop(pOther);
    pOther->Release();
    // The window's own drag search asks the product.
    OZAutoInterface<IDragDropData> piWorkspace = Files({L"C:\\a\\Layout.nsw"});
    EXPECT_NE(rProduct.DragFind(piWorkspace.PObject(), pt), nullptr);
    OZAutoInterface<IDragDropData> piDevice = Files({L"C:\\a\\Gain.nxd"});
    EXPECT_NE(rProduct.DragFind(piDevice.PObject(), pt), &rProduct);
}

TEST_F(ProductShell, DropOpensOneDocumentAndAProjectWins)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZSaveAnswer dialogs;
    const OZStrW sFirst = DataFolder() + L"First.nxp", sSecond = DataFolder() + L"Second.nxp";
    for (const OZStrW& rsPath : {sFirst, sSecond})
    {
        dialogs.sPath = rsPath;
        ASSERT_TRUE(rProduct.AppProjSave(1));
    }
    ASSERT_EQ(rProduct.GetProjectPath(), sSecond);
    const OZStrW sWorkspace = DataFolder() + L"Dropped.nxw";
    OZTestFolder::WriteBytes(sWorkspace, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                                         "<workspace app=\"518046\" background=\"dropped.png\"/>");
    const OZStrW sWorkspaceBefore = rProduct.GetWorkspacePath();

    // A workspace before a project: the project opens, the workspace does not.
    rProduct._OnDrop(Files({sWorkspace, L"C:\\nothere\\Gain.nxd", sFirst}).PObject());
    EXPECT_EQ(rProduct.GetProjectPath(), sFirst);
    EXPECT_EQ(rProduct.GetWorkspacePath(), sWorkspaceBefore);
    // Two projects: the first of the list.
    rProduct._OnDrop(Files({sSecond, sFirst}).PObject());
    EXPECT_EQ(rProduct.GetProjectPath(), sSecond);
    // A workspace alone is applied.
    rProduct._OnDrop(Files({L"C:\\nothere\\song.wav", sWorkspace}).PObject());
    EXPECT_EQ(rProduct.GetWorkspacePath(), sWorkspace);
    EXPECT_EQ(rProduct.GetBackground(), L"dropped.png");
    EXPECT_EQ(rProduct.GetProjectPath(), sSecond);
    DeleteFileW(sFirst.c_str());
    DeleteFileW(sSecond.c_str());
    DeleteFileW(sWorkspace.c_str());
}

TEST_F(ProductShell, ProjectDraggedFromAnotherProgramOpens)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZSaveAnswer dialogs;
    const OZStrW sDragged = DataFolder() + L"Dragged Song.nxp", sOpen = DataFolder() + L"Open.nxp";
    for (const OZStrW& rsPath : {sDragged, sOpen})
    {
        dialogs.sPath = rsPath;
        ASSERT_TRUE(rProduct.AppProjSave(1));
    }
    ASSERT_EQ(rProduct.GetProjectPath(), sOpen);
    KeepOnTop(rProduct.GetHwnd());
    PumpFor(200, kRunLoop);
    RECT rc = {};
    GetWindowRect(rProduct.GetHwnd(), &rc);
    const int nX = (rc.left + rc.right) / 2, nY = (rc.top + rc.bottom) / 2;

    OZTestChild child(L"drop-source\\drop_source.exe");
    ASSERT_TRUE(child.Start(std::to_wstring(nX) + L" " + std::to_wstring(nY) + L" \"" + sDragged + L"\""));
    EXPECT_TRUE(PumpUntil([&] { return child.Wait(0); }, 30000, kRunLoop)) << "the drag ends";
    PumpFor(100, kRunLoop);
    EXPECT_EQ(child.ExitCode(), 0u) << "the main window took the drop";
    EXPECT_EQ(rProduct.GetProjectPath(), sDragged);
    DeleteFileW(sDragged.c_str());
    DeleteFileW(sOpen.c_str());
}

// ------------------------------------------------------------------ the feedback tool

// The lines the stand-in tool wrote, once it has written that many (or what is there after 20 s).
std::string WaitForLines(const OZStrW& arg_sRecord, size_t arg_nLines)
{
    std::string sText;
    PumpUntil(
        [&] {
            std::ifstream file(std::string(arg_sRecord.begin(), arg_sRecord.end()).c_str(), std::ios::binary);
            std::stringstream ss;
            ss << file.rdbuf();
            sText = ss.str();
            return static_cast<size_t>(std::count(sText.begin(), sText.end(), '\n')) >= arg_nLines;
        },
        20000, kRunLoop);
    return sText;
}

TEST_F(ProductShell, FeedbackToolStartsBesideTheProgramsModule)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    const OZStrW sTool = OZProduct::_FeedbackToolPath();
    // The module holding the program's code is this test program.
    EXPECT_EQ(sTool, OZFileSystem::GetModuleFolder(OZStrW()) + L"Tellbox.exe");
    const OZStrW sRecord = DataFolder() + L"tellbox.txt";
    DeleteFileW(sRecord.c_str());
    SetEnvironmentVariableW(L"NORVANE_TELLBOX_RECORD", sRecord.c_str());

    // Missing: nothing starts and nothing is said.
    DeleteFileW(sTool.c_str());
    rProduct._BugReport();
    rProduct._FeatureRequest();
    PumpFor(300, kRunLoop);
    EXPECT_EQ(GetFileAttributesW(sRecord.c_str()), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(CopyFileW(OZTestChild::BuiltPath(L"tellbox\\Tellbox.exe").c_str(), sTool.c_str(), FALSE));
    rProduct._BugReport();
    EXPECT_EQ(WaitForLines(sRecord, 1), "[]\n");
    rProduct._FeatureRequest();
    EXPECT_EQ(WaitForLines(sRecord, 2), "[]\n[rf]\n");

    SetEnvironmentVariableW(L"NORVANE_TELLBOX_RECORD", nullptr);
    PumpUntil([&] { return DeleteFileW(sTool.c_str()) != FALSE; }, 10000, kRunLoop);
    DeleteFileW(sRecord.c_str());
}

}   // namespace
