// Docking: the dock layer's zones, which forms show it, docking into each edge zone and undocking
// again (by closing or restoring) with the other form taking the box's place, docking a closed form
// again where it sat (also in the default workspace's layout, whatever the order forms leave and come
// back in), and nothing freed while it changes parents.
#include "forms/FormTestSupport.h"

#include "core/xml/OZXmlDocument.h"
#include "gui/OZDockable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>

using namespace FormTest;

namespace {

// A dockable that counts the deaths of its kind.
class OZCountedDockable : public OZDockable
{
public:
    OZCountedDockable(OZForm* arg_pParent, const std::string& arg_sName) : OZDockable(arg_pParent, arg_sName) {}
    ~OZCountedDockable() override { ++snDead; }
    static int snDead;
};
int OZCountedDockable::snDead = 0;

// The top form also records the drags that start below it.
class OZDragTop : public OZTopForm
{
public:
    explicit OZDragTop(std::vector<std::string>* arg_pvsLog) : OZTopForm(arg_pvsLog) {}
    void DragStart(IDragDropData* arg_pData, IDrawable* arg_pImage) override
    {
        piData = OZAutoInterface<IDragDropData>(arg_pData);
        pImage = arg_pImage;
    }
    OZAutoInterface<IDragDropData> piData;
    IDrawable* pImage = nullptr;
};

OZAutoInterface<IDragDropData> DragOf(OZDockable* arg_pForm)
{
    auto* pData = new OZDragDropData<OZDockable*>(arg_pForm);
    OZAutoInterface<IDragDropData> piData(pData);
    pData->Release();
    return piData;
}

// A drop on each edge zone of the target: the box it builds and the part the dragged form takes.
struct EDGEDROP
{
    const char* pszName;
    OZPoint ptDrop;   // in the target's layer, which covers the top's 420 x 320
    uint32_t bHorizontal;
    uint32_t nDraggedPart;
};
const EDGEDROP kEdgeDrops[] = {
    {"left", OZPoint(5, 150), 0, 0},
    {"top", OZPoint(200, 5), 1, 0},
    {"right", OZPoint(415, 150), 0, 1},
    {"bottom", OZPoint(200, 315), 1, 1},
};

// A top form of that size with the docking style loaded.
struct DOCKTOP
{
    DOCKTOP(int32_t arg_nWidth, int32_t arg_nHeight)
    {
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        EXPECT_TRUE(styles.Parse(R"(<styles>
            <docking name="global" dock_l="zl" dock_t="zt" dock_r="zr" dock_b="zb" dock_c="zc" edge="20"/>
            <splitters name="global" backDef="split" thickness="4"/></styles>)"));
        OZSkin::LoadStyles(styles.GetRoot());
        OZCountedDockable::snDead = 0;
        auto* pTop = new OZDragTop(&vsLog);
        piTop = OZAutoInterface<OZDragTop>(pTop);
        pTop->Release();
        pTop->SetBounds(0, 0, arg_nWidth, arg_nHeight);
    }
    ~DOCKTOP() { OZSkin::Clear(); }
    // A dockable in the top's client list, which holds its only reference.
    OZCountedDockable* New(const char* arg_pszName)
    {
        auto* p = new OZCountedDockable(piTop.PObject(), arg_pszName);
        p->Release();
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Parse("<form/>"));
        p->ReadSkin(doc.GetRoot(), nullptr);
        return p;
    }
    CLEAN clean;
    std::vector<std::string> vsLog;
    OZAutoInterface<OZDragTop> piTop;
};

// A top form 420 x 320: T docked (maximised) in it, D floating.
struct DOCK : DOCKTOP
{
    DOCK() : DOCKTOP(420, 320)
    {
        pT = New("target");
        pT->SetBounds(0, 0, 200, 100);
        pT->Maximize();
        pD = New("dragged");
        pD->SetBounds(30, 40, 150, 90);
    }
    // Drags D over T at the point of T's layer and drops it there.
    void DragAndDrop(OZDockable* arg_pTarget, OZDockable* arg_pDragged, const OZPoint& arg_rPoint)
    {
        const OZAutoInterface<IDragDropData> piData = DragOf(arg_pDragged);
        arg_pTarget->DragOver(piData.PObject(), arg_rPoint);
        arg_pTarget->Drop(piData.PObject(), arg_rPoint);
    }
    OZSplitBoxGL* Box() const
    {
        return piTop->GetClientFormCount() ? dynamic_cast<OZDockable::OZSplitBoxGLEx*>(piTop->GetClientForm(0))
                                           : nullptr;
    }
    OZCountedDockable* pT;
    OZCountedDockable* pD;
};

// The default workspace's layout, built as a workspace load builds it, in a window of 1280 x 740
// whose top 62 pixels the tool bars keep: the plug-in list above the browser on the left, and right
// of them the rack list beside the MIDI monitor above the mixer.
struct WORKSPACE : DOCKTOP
{
    enum : size_t
    {
        kPlugins,
        kBrowser,
        kMixer,
        kRacks,
        kMonitor,
        kPanels
    };
    WORKSPACE() : DOCKTOP(1280, 740)
    {
        const char* const apszNames[kPanels] = {"plugins", "browser", "mixer", "battery", "midimon"};
        for (size_t i = 0; i < kPanels; ++i)
            apPanels[i] = New(apszNames[i]);
        OZSplitBoxGL* pOuter = Box(0, nullptr, 0);
        pOuter->Restore();
        pOuter->Place(0, 62, 1280, 648);
        pOuter->SetAnchors(OZWinUIObject::kAnchorLeft | OZWinUIObject::kAnchorTop | OZWinUIObject::kAnchorRight |
                           OZWinUIObject::kAnchorBottom);
        pOuter->SetSplit(0.22f);
        OZSplitBoxGL* pLeft = Box(1, pOuter, 0);
        pLeft->SetSplit(0.5f);
        pLeft->PartAdd(apPanels[kPlugins], 0);
        pLeft->PartAdd(apPanels[kBrowser], 1);
        OZSplitBoxGL* pRight = Box(1, pOuter, 1);
        pRight->SetSplit(0.6f);
        OZSplitBoxGL* pTopRight = Box(0, pRight, 0);
        pTopRight->SetSplit(0.8f);
        pTopRight->PartAdd(apPanels[kRacks], 0);
        pTopRight->PartAdd(apPanels[kMonitor], 1);
        pRight->PartAdd(apPanels[kMixer], 1);
    }
    // A docking box in the part of its parent box, or in the top's client list.
    OZSplitBoxGL* Box(uint32_t arg_bHorizontal, OZSplitBoxGL* arg_pParent, uint32_t arg_nPart)
    {
        auto* pBox = new OZDockable::OZSplitBoxGLEx(arg_bHorizontal, nullptr);
        if (arg_pParent)
            arg_pParent->PartAdd(pBox, arg_nPart);
        else
            piTop->ChildAdd(pBox, 0);
        pBox->StyleSplitter("global");
        pBox->Release();   // the parent's list holds it
        return pBox;
    }
    // The form's rectangle in the top's client area.
    static OZRect RectOf(OZForm* arg_pForm)
    {
        OZRect rc;
        arg_pForm->GetParentForm()->MapToForm(rc, *arg_pForm->GetBounds(), 1);
        return rc;
    }
    std::array<OZCountedDockable*, kPanels> apPanels = {};
};

TEST(Docking, ZonesOfTheLayer)
{
    const struct
    {
        int32_t x, y, nEdge;
        uint32_t nZone;
    } aCases[] = {
        {5, 50, 20, OZDockable::kZoneLeft},     {3, 7, 20, OZDockable::kZoneLeft},
        {7, 3, 20, OZDockable::kZoneTop},       {3, 3, 20, OZDockable::kZoneTop},
        {197, 3, 20, OZDockable::kZoneRight},   {100, 95, 20, OZDockable::kZoneBottom},
        {100, 50, 20, OZDockable::kZoneCentre}, {190, 50, 20, OZDockable::kZoneRight},
        {197, 97, 20, OZDockable::kZoneRight},  {190, 97, 20, OZDockable::kZoneBottom},
        {3, 82, 20, OZDockable::kZoneLeft},     {3, 97, 20, OZDockable::kZoneBottom},
        {195, 3, 20, OZDockable::kZoneTop},     {0, 0, 0, OZDockable::kZoneCentre},
        {199, 99, 0, OZDockable::kZoneCentre},  {20, 50, 20, OZDockable::kZoneCentre},
    };
    for (const auto& rCase : aCases)
    {
        EXPECT_EQ(OZDockable::OZDockLayer::ZoneAt(rCase.x, rCase.y, 200, 100, rCase.nEdge), rCase.nZone)
            << rCase.x << "," << rCase.y << " edge " << rCase.nEdge;
    }
}

TEST(Docking, OnlyADockedFormShowsItsLayerForAnotherDockable)
{
    DOCK dock;
    OZDockable::OZDockLayer* pLayer = dock.pT->GetDockLayer();
    EXPECT_EQ(pLayer->IsVisible(), 0u);
    EXPECT_EQ(pLayer->GetEdge(), 20);
    EXPECT_EQ(pLayer->GetAlign(), static_cast<uint32_t>(OZWinUIObject::kAlignFill));
    EXPECT_EQ(pLayer->IsEnabled(), 1u);

    // Itself, something that is no dockable, and a floating target: no layer.
    EXPECT_EQ(dock.pT->DragOver(DragOf(dock.pT).PObject(), OZPoint(5, 50)), 0u);
    auto* pOther = new OZDragDropData<OZForm*>(dock.pD);
    OZAutoInterface<IDragDropData> piOther(pOther);
    pOther->Release();
    EXPECT_EQ(dock.pT->DragOver(piOther.PObject(), OZPoint(5, 50)), 0u);
    EXPECT_EQ(dock.pD->DragOver(DragOf(dock.pT).PObject(), OZPoint(5, 50)), 0u);
    EXPECT_EQ(pLayer->IsVisible(), 0u);
    EXPECT_EQ(dock.pD->GetDockLayer()->IsVisible(), 0u);

    // Docked, under another dockable: the layer comes to the front with the zone's picture.
    const OZRect& rcLayer = *pLayer->GetBounds();
    EXPECT_EQ(dock.pT->DragOver(DragOf(dock.pD).PObject(), OZPoint(rcLayer.width - 3, 50)), 1u);
    EXPECT_EQ(pLayer->IsVisible(), 1u);
    EXPECT_EQ(pLayer->GetZone(), static_cast<uint32_t>(OZDockable::kZoneRight));
    EXPECT_EQ(pLayer->GetLook().asNames[OZAnimStyle::kDiffuse], L"zr");
    EXPECT_EQ(dock.pT->GetFrame().GetChild(dock.pT->GetFrame().GetChildCount() - 1), pLayer);
    pLayer->DragLeave(nullptr);
    EXPECT_EQ(pLayer->IsVisible(), 0u);
}

TEST(Docking, EachEdgeZoneBuildsItsBoxAndUndockingGivesThePlaceBack)
{
    for (const EDGEDROP& rCase : kEdgeDrops)
    {
        DOCK dock;
        dock.DragAndDrop(dock.pT, dock.pD, rCase.ptDrop);
        EXPECT_EQ(dock.pT->GetDockLayer()->IsVisible(), 0u) << rCase.pszName;
        OZSplitBoxGL* pBox = dock.Box();
        ASSERT_NE(pBox, nullptr) << rCase.pszName;
        EXPECT_EQ(pBox->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
        EXPECT_EQ(pBox->IsHorizontal(), rCase.bHorizontal) << rCase.pszName;
        EXPECT_EQ(pBox->GetSplit(), 0.5f);
        const OZRect& rcHandle = *pBox->GetSplitter()->GetBounds();
        EXPECT_EQ(rCase.bHorizontal ? rcHandle.height : rcHandle.width, 4) << rCase.pszName;
        EXPECT_EQ(dock.pD->GetParentForm(), pBox->GetPart(rCase.nDraggedPart)) << rCase.pszName;
        EXPECT_EQ(dock.pT->GetParentForm(), pBox->GetPart(1 - rCase.nDraggedPart)) << rCase.pszName;
        for (OZForm* pForm : {static_cast<OZForm*>(dock.pT), static_cast<OZForm*>(dock.pD)})
        {
            EXPECT_EQ(pForm->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
            EXPECT_EQ(pForm->GetBounds()->width, pForm->GetParentForm()->GetBounds()->width);
        }

        // Closing the dragged form collapses the box: the target takes its place again.
        EXPECT_EQ(dock.pD->Close(), 1u);
        EXPECT_EQ(OZCountedDockable::snDead, 0) << rCase.pszName;
        EXPECT_EQ(dock.Box(), nullptr) << rCase.pszName;
        ASSERT_EQ(dock.pT->GetParentForm(), dock.piTop.PObject()) << rCase.pszName;
        EXPECT_EQ(dock.pT->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
        EXPECT_EQ(dock.pT->GetBounds()->width, dock.piTop->GetFrame().GetClient()->GetBounds()->width);
        EXPECT_EQ(dock.pD->GetParentForm(), dock.piTop.PObject());
        EXPECT_EQ(dock.pD->IsChildForm(), 1u);
        EXPECT_EQ(dock.pD->GetState(), static_cast<uint32_t>(OZForm::kNormal));
        EXPECT_EQ(*dock.pD->GetBounds(), OZRect(30, 40, 150, 90));
    }
}

TEST(Docking, RedockingPutsAClosedFormBackWhereItSat)
{
    for (const EDGEDROP& rCase : kEdgeDrops)
    {
        DOCK dock;
        EXPECT_FALSE(dock.pD->Redock()) << "never docked";
        dock.DragAndDrop(dock.pT, dock.pD, rCase.ptDrop);
        ASSERT_NE(dock.Box(), nullptr) << rCase.pszName;
        dock.Box()->SetSplit(0.3f);
        EXPECT_EQ(dock.pD->Close(), 1u);
        ASSERT_EQ(dock.Box(), nullptr) << rCase.pszName;

        ASSERT_TRUE(dock.pD->Redock()) << rCase.pszName;
        OZSplitBoxGL* pBox = dock.Box();
        ASSERT_NE(pBox, nullptr) << rCase.pszName;
        EXPECT_EQ(pBox->IsHorizontal(), rCase.bHorizontal) << rCase.pszName;
        EXPECT_EQ(pBox->GetSplit(), 0.3f) << rCase.pszName;
        EXPECT_EQ(dock.pD->GetParentForm(), pBox->GetPart(rCase.nDraggedPart)) << rCase.pszName;
        EXPECT_EQ(dock.pT->GetParentForm(), pBox->GetPart(1 - rCase.nDraggedPart)) << rCase.pszName;
        EXPECT_EQ(dock.pD->GetState(), static_cast<uint32_t>(OZForm::kMaximized)) << rCase.pszName;
        EXPECT_FALSE(dock.pD->Redock()) << "docked already";
        EXPECT_EQ(OZCountedDockable::snDead, 0) << rCase.pszName;
    }
}

TEST(Docking, RedockingBesideANestedBoxAndBesideTheNextFormOutWhenItsNeighbourLeft)
{
    DOCK dock;
    OZCountedDockable* pThird = dock.New("third");
    dock.DragAndDrop(dock.pT, dock.pD, OZPoint(5, 150));    // D left of T
    dock.DragAndDrop(dock.pT, pThird, OZPoint(100, 315));   // third below T, inside T's part
    OZSplitBoxGL* pOuter = dock.Box();
    ASSERT_NE(pOuter, nullptr);
    OZForm* pInner = pOuter->GetPart(1)->GetClientForm(0);

    // D leaves: the box of T and third takes the whole top; D comes back on its left.
    dock.pD->Close();
    EXPECT_EQ(dock.Box(), pInner);
    ASSERT_TRUE(dock.pD->Redock());
    pOuter = dock.Box();
    ASSERT_NE(pOuter, nullptr);
    EXPECT_EQ(dock.pD->GetParentForm(), pOuter->GetPart(0));
    EXPECT_EQ(pInner->GetParentForm(), pOuter->GetPart(1));
    EXPECT_EQ(pThird->GetParentForm()->GetParentForm(), pInner);

    // Third leaves, then T floats too: third comes back on the right of D, where T and third stood
    // together, and T, docked again, above third.
    dock.Box()->SetSplit(0.4f);
    pThird->Close();
    dock.pT->Restore();
    EXPECT_EQ(dock.Box(), nullptr);
    ASSERT_TRUE(pThird->Redock());
    pOuter = dock.Box();
    ASSERT_NE(pOuter, nullptr);
    EXPECT_EQ(pOuter->IsHorizontal(), 0u);
    EXPECT_EQ(pOuter->GetSplit(), 0.4f);
    EXPECT_EQ(dock.pD->GetParentForm(), pOuter->GetPart(0));
    EXPECT_EQ(pThird->GetParentForm(), pOuter->GetPart(1));
    dock.pT->Close();
    ASSERT_TRUE(dock.pT->Redock());
    EXPECT_EQ(dock.pT->GetParentForm()->GetParentForm()->GetParentForm(), pOuter->GetPart(1));
    EXPECT_EQ(pThird->GetParentForm()->GetParentForm(), dock.pT->GetParentForm()->GetParentForm());
    EXPECT_EQ(OZCountedDockable::snDead, 0);
}

TEST(Docking, CentreDropAndFloatingTargetsChangeNothing)
{
    DOCK dock;
    dock.DragAndDrop(dock.pT, dock.pD, OZPoint(200, 150));
    EXPECT_EQ(dock.Box(), nullptr);
    EXPECT_EQ(dock.pD->GetParentForm(), dock.piTop.PObject());
    EXPECT_EQ(dock.pD->GetState(), static_cast<uint32_t>(OZForm::kNormal));
    EXPECT_EQ(dock.pT->GetDockLayer()->IsVisible(), 0u);
    dock.DragAndDrop(dock.pD, dock.pT, OZPoint(3, 40));   // D floats: it takes no drop
    EXPECT_EQ(dock.Box(), nullptr);
    EXPECT_EQ(dock.pT->GetParentForm(), dock.piTop.PObject());
}

TEST(Docking, RestoringTheRemainingFormOfANestedLayoutFloatsItAndKeepsEveryForm)
{
    DOCK dock;
    OZCountedDockable* pThird = dock.New("third");
    dock.DragAndDrop(dock.pT, dock.pD, OZPoint(5, 150));    // D left of T
    dock.DragAndDrop(dock.pT, pThird, OZPoint(100, 315));   // third below T, inside T's part
    OZSplitBoxGL* pOuter = dock.Box();
    ASSERT_NE(pOuter, nullptr);
    ASSERT_EQ(pOuter->GetPart(1)->GetClientFormCount(), 1u);
    auto* pInner = dynamic_cast<OZDockable::OZSplitBoxGLEx*>(pOuter->GetPart(1)->GetClientForm(0));
    ASSERT_NE(pInner, nullptr);
    EXPECT_EQ(dock.pT->GetParentForm(), pInner->GetPart(0));
    EXPECT_EQ(pThird->GetParentForm(), pInner->GetPart(1));

    // Restoring T: the inner box goes, third takes its place in the outer box's part.
    dock.pT->Restore();
    EXPECT_EQ(pThird->GetParentForm(), pOuter->GetPart(1));
    EXPECT_EQ(pThird->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
    EXPECT_EQ(dock.pT->GetParentForm(), dock.piTop.PObject());
    EXPECT_EQ(dock.pT->IsChildForm(), 1u);
    EXPECT_EQ(OZCountedDockable::snDead, 0);

    // Dragging D out and onto the floating T changes nothing; onto third (docked) it docks again.
    dock.DragAndDrop(pThird, dock.pD, OZPoint(5, 10));
    EXPECT_EQ(OZCountedDockable::snDead, 0);
    EXPECT_EQ(dock.pD->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
    EXPECT_NE(dynamic_cast<OZDockable::OZSplitBoxGLEx*>(pThird->GetParentForm()->GetParentForm()), nullptr);
}

TEST(Docking, MovingTheCaptionDragsTheFormWithItselfAsImageOnlyWhileDocked)
{
    DOCK dock;
    dock.pD->MoveStart(OZSize(5, 6), 1);
    ASSERT_TRUE(dock.piTop->piData);
    auto* pData = dynamic_cast<OZDragDropData<OZDockable*>*>(dock.piTop->piData.PObject());
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->GetData(), dock.pD);
    EXPECT_EQ(dock.piTop->pImage, nullptr);
    EXPECT_EQ(*dock.pD->GetBounds(), OZRect(35, 46, 150, 90));   // the floating form moved too

    dock.piTop->piData = nullptr;
    dock.pT->MoveStart(OZSize(5, 6), 1);
    EXPECT_EQ(dock.piTop->pImage, static_cast<IDrawable*>(dock.pT));
    EXPECT_EQ(dock.pT->GetState(), static_cast<uint32_t>(OZForm::kMaximized));
}

// The four panels the View menu shows and hides leave the default layout and come back in every
// order: whatever is shown never gets smaller than it stood in the whole layout (a panel beside a
// hidden one takes its place too), and once all are back each stands where it stood.
TEST(Docking, PanelsComeBackWhereTheyStoodInEveryOrderOfLeavingAndComingBack)
{
    std::array<size_t, 4> anHide = {WORKSPACE::kPlugins, WORKSPACE::kBrowser, WORKSPACE::kMixer, WORKSPACE::kRacks};
    int nCases = 0, nFailed = 0;
    do
    {
        std::array<size_t, 4> anShow = {WORKSPACE::kPlugins, WORKSPACE::kBrowser, WORKSPACE::kMixer, WORKSPACE::kRacks};
        do
        {
            ++nCases;
            WORKSPACE ws;
            std::array<OZRect, WORKSPACE::kPanels> arcBefore;
            for (size_t i = 0; i < WORKSPACE::kPanels; ++i)
                arcBefore[i] = WORKSPACE::RectOf(ws.apPanels[i]);
            std::ostringstream sWhere;
            sWhere << "hidden";
            for (size_t n : anHide)
                sWhere << " " << ws.apPanels[n]->GetName();
            sWhere << ", shown";
            for (size_t n : anShow)
                sWhere << " " << ws.apPanels[n]->GetName();
            // What is shown and docked is at least as large as it stood.
            const auto Shrunk = [&](const char* arg_pszStep) -> std::string {
                for (size_t i = 0; i < WORKSPACE::kPanels; ++i)
                {
                    OZForm* pPanel = ws.apPanels[i];
                    if (!pPanel->IsVisible())
                        continue;
                    const OZRect rc = WORKSPACE::RectOf(pPanel);
                    // Docked: in a box's part, or alone in the outermost place at its bounds.
                    const bool bDocked = pPanel->GetState() == OZForm::kMaximized ||
                                         (pPanel->GetParentForm() == ws.piTop.PObject() && !pPanel->IsChildForm());
                    if (!bDocked || rc.width < arcBefore[i].width - 2 || rc.height < arcBefore[i].height - 2)
                    {
                        std::ostringstream s;
                        s << arg_pszStep << ": " << pPanel->GetName() << " state " << pPanel->GetState() << ", "
                          << rc.width << " x " << rc.height << " where it stood " << arcBefore[i].width << " x "
                          << arcBefore[i].height;
                        return s.str();
                    }
                }
                return std::string();
            };
            std::string sFault;
            for (size_t n : anHide)
            {
                ws.apPanels[n]->Close();
                if (sFault.empty())
                    sFault = Shrunk(("after hiding " + ws.apPanels[n]->GetName()).c_str());
            }
            for (size_t n : anShow)
            {
                if (!ws.apPanels[n]->Redock() && sFault.empty())
                    sFault = ws.apPanels[n]->GetName() + " did not dock again";
                ws.apPanels[n]->Show(1, 0);
                if (sFault.empty())
                    sFault = Shrunk(("after showing " + ws.apPanels[n]->GetName()).c_str());
            }
            for (size_t i = 0; i < WORKSPACE::kPanels && sFault.empty(); ++i)
            {
                const OZRect rc = WORKSPACE::RectOf(ws.apPanels[i]);
                const OZRect& rcBefore = arcBefore[i];
                if (std::abs(rc.left - rcBefore.left) > 2 || std::abs(rc.top - rcBefore.top) > 2 ||
                    std::abs(rc.width - rcBefore.width) > 2 || std::abs(rc.height - rcBefore.height) > 2)
                {
                    std::ostringstream s;
                    s << ws.apPanels[i]->GetName() << " back at " << rc.left << "," << rc.top << " " << rc.width
                      << " x " << rc.height << ", stood at " << rcBefore.left << "," << rcBefore.top << " "
                      << rcBefore.width << " x " << rcBefore.height;
                    sFault = s.str();
                }
            }
            if (!sFault.empty() && ++nFailed <= 5)
                ADD_FAILURE() << sWhere.str() << ": " << sFault;
            EXPECT_EQ(OZCountedDockable::snDead, 0) << sWhere.str();
        } while (std::next_permutation(anShow.begin(), anShow.end()));
    } while (std::next_permutation(anHide.begin(), anHide.end()));
    EXPECT_EQ(nCases, 24 * 24);
    EXPECT_EQ(nFailed, 0) << "orders that left a panel out of place";
}

}   // namespace
