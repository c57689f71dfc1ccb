// The workspace walk: split boxes nest with their ratios, named panels go into the parts in order
// and show only when the file says so, unknown names are read through, bounds stay inside the main
// window, files with too many split boxes are refused; loading is undone and redone; a saved layout
// comes back as it was.
#include "productaudio/ProductTestFixture.h"

#include "app/OZApplicationAsset.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZDockable.h"
#include "gui/OZFrame.h"
#include "gui/OZSplitBoxGL.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZScrollBox.h"
#include "rack/OZBattery.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZLayoutCheck.h"

namespace {

OZDockable* NewPanel(OZForm* arg_pParent, const char* arg_pszName)
{
    auto* pForm = new OZDockable(arg_pParent, arg_pszName);
    pForm->Release();   // the parent's list holds it
    return pForm;
}

OZStrW WriteWorkspace(const OZStrW& arg_sName, const std::string& arg_sBody)
{
    const OZStrW sPath = OZFileSystem::GetUserDataFolder(L"NorvaneTest-productaudio", L"ProductAudio") + arg_sName;
    OZTestFolder::WriteBytes(sPath, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<workspace app=\"518046\"" +
                                        arg_sBody + "</workspace>");
    return sPath;
}

TEST_F(ProductAudio, WorkspaceWalkBuildsSplitBoxesAndPlacesPanels)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZDockable* pA = NewPanel(&rProduct, "wsA");
    OZDockable* pB = NewPanel(&rProduct, "wsB");
    const OZStrW sPath = WriteWorkspace(L"walk.nxw", R"( background="bg.png" lampPosY="0.25">
        <form id="">
            <splitform horz="true" split="0.3" bounds="0 0 400 300">
                <form id="wsA" visible="true" bounds="0 0 100 100"/>
                <group id="nosuchform"><form id="wsB" bounds="-50 -50 99999 99999"/></group>
            </splitform>
        </form>)");
    rProduct._WorkSpaceLoad(sPath);
    EXPECT_EQ(rProduct.GetWorkspacePath(), sPath);
    EXPECT_EQ(rProduct.GetBackground(), L"bg.png");
    EXPECT_FLOAT_EQ(rProduct.GetLampPosX(), 0.5f);   // absent: the default
    EXPECT_FLOAT_EQ(rProduct.GetLampPosY(), 0.25f);
    auto* pBox = dynamic_cast<OZSplitBoxGL*>(pA->GetParentForm() ? pA->GetParentForm()->GetParentForm() : nullptr);
    ASSERT_NE(pBox, nullptr);
    EXPECT_TRUE(pBox->IsHorizontal());
    EXPECT_FLOAT_EQ(pBox->GetSplit(), 0.3f);
    EXPECT_EQ(pA->GetParentForm(), pBox->GetPart(0));
    EXPECT_EQ(pB->GetParentForm(), pBox->GetPart(1));   // the unknown name was read through
    EXPECT_EQ(pA->IsVisible(), 1u);
    EXPECT_EQ(pB->IsVisible(), 0u);   // no "visible": hidden
    // Panels the file does not name are closed, the rack list's and the MIDI monitor's too.
    for (const char* pszPanel : {"plugins", "browser", "mixer", "battery", "midimon"})
    {
        OZForm* pPanel = OZForm::Find(pszPanel);
        ASSERT_NE(pPanel, nullptr) << pszPanel;
        EXPECT_EQ(pPanel->IsVisible(), 0u) << pszPanel;
    }

    // More than 16 split boxes: refused, nothing changes.
    std::string sBoxes;
    for (int i = 0; i < 17; ++i)
        sBoxes += "<splitform/>";
    const OZStrW sMany = WriteWorkspace(L"many.nxw", " background=\"other.png\">" + sBoxes);
    rProduct._WorkSpaceLoad(sMany);
    EXPECT_EQ(rProduct.GetWorkspacePath(), sPath);
    EXPECT_EQ(rProduct.GetBackground(), L"bg.png");

    // Undo goes back to the file before (none: the error is logged, nothing changes); redo loads again.
    const OZStrW sSecond = WriteWorkspace(L"second.nxw", R"( background="second.png">)");
    rProduct._WorkSpaceLoad(sSecond);
    EXPECT_EQ(rProduct.GetBackground(), L"second.png");
    Actions::Undo();
    EXPECT_EQ(rProduct.GetBackground(), L"bg.png");
    EXPECT_EQ(rProduct.GetWorkspacePath(), sPath);
    Actions::Redo();
    EXPECT_EQ(rProduct.GetBackground(), L"second.png");
    EXPECT_EQ(rProduct.GetWorkspacePath(), sSecond);
}

// The mixer's strips, faders included, stand above its horizontal scroll bar; no vertical one.
void ExpectMixerStripsWhole()
{
    OZControl* pMixerClient = OZForm::Find("mixer")->GetFrame().GetClient();
    OZScrollBox* pStrips = nullptr;
    for (size_t i = 0; i < pMixerClient->GetChildCount() && !pStrips; ++i)
        pStrips = dynamic_cast<OZScrollBox*>(pMixerClient->GetChild(i));
    ASSERT_NE(pStrips, nullptr);
    const int32_t nBar =
        pStrips->GetHorzBar() && pStrips->GetHorzBar()->IsVisible() ? pStrips->GetHorzBar()->GetBounds()->height : 0;
    EXPECT_LE(pStrips->GetExtent().height, pStrips->GetBounds()->height - nBar);
    EXPECT_FALSE(pStrips->GetVertBar() && pStrips->GetVertBar()->IsVisible());
}

// The default workspace in the window a first start gives on a screen of 1280 x 1024 (90 % of it):
// five panels, the mixer's faders whole.
TEST_F(ProductAudio, TheDefaultWorkspaceShowsTheFivePanels)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    rProduct._WorkSpaceLoad(RootFolder() + L"Default.nxw");
    EXPECT_EQ(rProduct.GetWorkspacePath(), RootFolder() + L"Default.nxw");
    for (const char* pszPanel : {"plugins", "browser", "mixer", "battery", "midimon"})
    {
        OZForm* pPanel = OZForm::Find(pszPanel);
        ASSERT_NE(pPanel, nullptr) << pszPanel;
        EXPECT_EQ(pPanel->IsVisible(), 1u) << pszPanel;
        EXPECT_NE(
            dynamic_cast<OZSplitBoxGL*>(pPanel->GetParentForm() ? pPanel->GetParentForm()->GetParentForm() : nullptr),
            nullptr)
            << pszPanel;
    }
    const HWND hwnd = rProduct.GetHwnd();
    MoveWindow(hwnd, 0, 0, 1152, 921, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    KeepOnTop(hwnd);
    PumpFor(400, kRunLoop);
    const OZScreenshot shot = SaveScreenshot(hwnd, L"product-default-workspace.png");
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(shot));
    EXPECT_EQ(shot.nWidth, 1152);
    ExpectMixerStripsWhole();
}

// The default workspace in a window of 1280 x 1024 and in one of a first start on such a screen (90 %
// of it), loaded into it or into the larger window before it shrank: the layout check walks the whole window (every
// panel inside its slot and the window, no control out of its parent or over a sibling, no text cut without an
// ellipsis; each panel's skin file gives its elements' overlap permissions), the mixer's strips stand whole in their
// panel, faders included, with no scroll bar over them, and each picture is saved as
// layout-main-<width>x<height>[-resized].png.
TEST_F(ProductAudio, TheDefaultWorkspaceLaysOutEveryPanelWholeAtBothStartSizes)
{
    const char* const apszPanels[] = {"plugins", "browser", "mixer", "battery", "midimon"};
    OZXmlDocument skin = OZXmlDocument::New();
    ASSERT_TRUE(skin.Load(RootFolder() + L"skins\\default\\forms\\main.xml"));
    const OZXmlElement root = skin.GetRoot();
    std::vector<OZXmlDocument> vPanelSkins;
    for (const char* pszPanel : apszPanels)
    {
        vPanelSkins.push_back(OZXmlDocument::New());
        const std::string sFile = std::string("skins\\default\\forms\\") + pszPanel + ".xml";
        ASSERT_TRUE(vPanelSkins.back().Load(RootFolder() + OZStrW(sFile.begin(), sFile.end()))) << pszPanel;
    }
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    const HWND hwnd = rProduct.GetHwnd();
    ShowWindow(hwnd, SW_SHOW);
    KeepOnTop(hwnd);
    // Loaded into the window, and (as at a first start) loaded first and the window sized after.
    struct STEP
    {
        OZSize size;
        bool bLoad;
    };
    for (const STEP& rStep : {STEP{{1280, 1024}, true}, STEP{{1152, 921}, false}, STEP{{1152, 921}, true}})
    {
        const OZSize& rSize = rStep.size;
        const std::string sSize =
            std::to_string(rSize.width) + "x" + std::to_string(rSize.height) + (rStep.bLoad ? "" : "-resized");
        SCOPED_TRACE(sSize);
        MoveWindow(hwnd, 0, 0, rSize.width, rSize.height, FALSE);
        PumpFor(100, kRunLoop);
        if (rStep.bLoad)
            rProduct._WorkSpaceLoad(RootFolder() + L"Default.nxw");
        PumpFor(600, kRunLoop);
        OZLayoutCheck check;
        for (size_t i = 0; i < vPanelSkins.size(); ++i)
            check.FormElement(apszPanels[i], vPanelSkins[i].GetRoot());
        check.Form(rProduct, "main " + sSize, &root);
        EXPECT_TRUE(check.Faults().empty()) << check.Report();
        for (const char* pszPanel : apszPanels)
        {
            OZForm* pPanel = OZForm::Find(pszPanel);
            ASSERT_NE(pPanel, nullptr) << pszPanel;
            EXPECT_EQ(pPanel->IsVisible(), 1u) << pszPanel;
        }
        ExpectMixerStripsWhole();
        const std::wstring sName = L"layout-main-" + std::wstring(sSize.begin(), sSize.end()) + L".png";
        const OZScreenshot shot = SaveScreenshot(hwnd, sName.c_str());
        EXPECT_TRUE(ScreenshotCheck::NotBlank(shot));
        EXPECT_TRUE(ScreenshotCheck::MainWindowShown(shot));
        EXPECT_EQ(shot.nWidth, rSize.width);
    }
}

// The default workspace in a main window of 1152 x 921.
void LoadDefaultWorkspace(OZProduct& arg_rProduct)
{
    MoveWindow(arg_rProduct.GetHwnd(), 0, 0, 1152, 921, FALSE);
    PumpFor(100, kRunLoop);
    arg_rProduct._WorkSpaceLoad(RootFolder() + L"Default.nxw");
}

// A project keeps the layout it was saved with: loaded into a window of the same size and saved again,
// every panel and split box stands where it stood (the outer box's margins are measured in the main
// window's client area, not in the whole window with its frame).
TEST_F(ProductAudio, ALayoutSavedAndLoadedAgainIsSavedTheSame)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    LoadDefaultWorkspace(rProduct);
    const auto Saved = [&] {
        OZApplication::ASSET project = OZApplication::ASSET::New("project", OZStrW());
        rProduct._WorkSpaceSave(&project.Root());
        OZXmlDocument document = OZXmlDocument::New();
        document.AppendRoot(project.Root());
        return document.ToString();
    };
    const std::string sFirst = Saved();
    OZXmlDocument first = OZXmlDocument::New();
    ASSERT_TRUE(first.Parse(sFirst));
    const OZXmlElement workspace = first.GetRoot().FirstChild();
    ASSERT_TRUE(workspace.IsValid());
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        rProduct._WorkSpaceLoad(OZStrW(), &workspace);
        EXPECT_EQ(Saved(), sFirst) << nRound;
    }
}

// A lamp's place outside the rack list's view, as an older or edited workspace may hold it, is brought
// inside when the workspace is loaded: the lamp stands where the pointer reaches it, and a save writes
// the place it has.
TEST_F(ProductAudio, AWorkspacesLampPlaceOutsideTheViewIsBroughtInside)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    LoadDefaultWorkspace(rProduct);
    OZApplication::ASSET project = OZApplication::ASSET::New("project", OZStrW());
    rProduct._WorkSpaceSave(&project.Root());
    OZXmlElement workspace = project.Root().FirstChild();
    ASSERT_TRUE(workspace.IsValid());
    OZBattery* pBattery = rProduct.GetMixer()->GetBattery();
    OZControl* pView = pBattery->GetForm()->GetFrame().GetClient();
    const struct
    {
        const char* pszX;
        const char* pszY;
        float fX, fY;
    } aCases[] = {{"-3", "7.5", 0.0f, 1.0f}, {"12", "-0.25", 1.0f, 0.0f}, {"1e39", "-1e39", 0.5f, 0.0f}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(std::string(rCase.pszX) + ", " + rCase.pszY);
        workspace.SetAttrStr("lampPosX", rCase.pszX);
        workspace.SetAttrStr("lampPosY", rCase.pszY);
        rProduct._WorkSpaceLoad(OZStrW(), &workspace);
        EXPECT_FLOAT_EQ(rProduct.GetLampPosX(), rCase.fX);
        EXPECT_FLOAT_EQ(rProduct.GetLampPosY(), rCase.fY);
        const OZRect& rcLamp = *pBattery->GetLampControl()->GetBounds();
        const OZRect& rcView = *pView->GetBounds();
        const int32_t nX = rcLamp.left + rcLamp.width / 2, nY = rcLamp.top + rcLamp.height / 2;
        EXPECT_TRUE(nX >= 0 && nX < rcView.width && nY >= 0 && nY < rcView.height)
            << "the lamp's centre " << nX << "," << nY << " in a view of " << rcView.width << " x " << rcView.height;
        OZApplication::ASSET saved = OZApplication::ASSET::New("project", OZStrW());
        rProduct._WorkSpaceSave(&saved.Root());
        EXPECT_FLOAT_EQ(saved.Root().FirstChild().GetAttrFloat("lampPosX", nullptr, -1.0f), rCase.fX);
        EXPECT_FLOAT_EQ(saved.Root().FirstChild().GetAttrFloat("lampPosY", nullptr, -1.0f), rCase.fY);
    }
}

}   // namespace
