#include "gui/OZDockable.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"

#include <algorithm>
#include <memory>
#include <vector>

// ------------------------------------------------------------------ dock layer

OZDockable::OZDockLayer::OZDockLayer(OZControl* arg_pParent) : OZImage(arg_pParent)
{
    SetAlign(kAlignFill);
    if (OZControl* pParent = _ParentControl())
    {
        const OZRect& rc = *pParent->GetBounds();
        SetBounds(0, 0, rc.width, rc.height);
    }
    SetVisible(0);
    SetEnabled(1);
}

uint32_t OZDockable::OZDockLayer::ZoneAt(int32_t x, int32_t y, int32_t w, int32_t h, int32_t e)
{
    const bool bLeft = x >= 0 && x <= e - 1;
    const bool bRight = x >= w - e && x <= w - 1;
    const bool bTop = y >= 0 && y <= e - 1;
    const bool bBottom = y >= h - e && y <= h - 1;
    const bool bMiddleX = x >= e && x <= w - e - 1;
    const bool bMiddleY = y >= e && y <= h - e - 1;
    if (bLeft && bMiddleY)
        return kZoneLeft;
    if (bLeft && bTop)
        return x >= y ? kZoneTop : kZoneLeft;
    if (bMiddleX && bTop)
        return kZoneTop;
    if (bRight && bTop)
        return w - 1 - x <= y ? kZoneRight : kZoneTop;
    if (bRight && bMiddleY)
        return kZoneRight;
    if (bMiddleX && bBottom)
        return kZoneBottom;
    if (bRight && bBottom)
        return x - (w - e) >= y - (h - e) ? kZoneRight : kZoneBottom;
    if (bLeft && bBottom)
        return e - 1 - x >= y - (h - e) ? kZoneLeft : kZoneBottom;
    return kZoneCentre;
}

uint32_t OZDockable::OZDockLayer::DragOver(IDragDropData* arg_pData, const OZPoint& arg_rPoint)
{
    if (!_Dragged(arg_pData))
        return 0;
    _nZone = ZoneAt(arg_rPoint.x, arg_rPoint.y, _rcBounds.width, _rcBounds.height, _nEdge);
    // Over the middle a drop docks nothing: the layer, still showing from an edge band, shows
    // nothing there and takes no drop.
    if (_nZone == kZoneCentre)
    {
        SetVisible(0);
        return 0;
    }
    SetImage(_asZones[_nZone], kStretch, OZAnimStyle::kDiffuse);
    return 1;
}

void OZDockable::OZDockLayer::DragLeave(IDragDropData*)
{
    SetVisible(0);
}

void OZDockable::OZDockLayer::ReadSkin(const OZXmlElement&, OZWinUIContext*)
{
    OZXmlElement style;
    OZSkin::FindStyle(style, "docking", "global", OZXmlElement());
    if (!style.IsValid())
        return;
    const char* const apszZones[5] = {"dock_l", "dock_t", "dock_r", "dock_b", "dock_c"};
    for (int i = 0; i < 5; ++i)
        _asZones[i] = style.GetAttrStrW(apszZones[i]);
    const std::string sAnim = style.GetAttrStr("anim");
    if (!sAnim.empty())
        SetAnimShow(OZSkin::FindAnim(sAnim));
    _nEdge = OZSkin::ReadInt(style, "edge", nullptr, 0);
}

// ------------------------------------------------------------------ split box of docking

OZDockable::OZSplitBoxGLEx::OZSplitBoxGLEx(uint32_t arg_bHorizontal, OZForm* arg_pParent)
    : OZSplitBoxGL(arg_bHorizontal, arg_pParent)
{
    Maximize();
}

// ------------------------------------------------------------------ remembered layouts

namespace {

// A node of the layout a window's docked forms would have with every form that left it back where
// it stood: a dockable, or a split of two nodes with the ratio it had (part 0 on the left or on top).
// A ratio holds however many forms of either side are out: the side a form comes back on takes the
// same share of the place the nodes it comes back beside hold now, and once every form is back the
// layout is the one it was. Dockables are not counted: a dying one takes its node out itself.
struct PLACE
{
    OZDockable* pForm = nullptr;
    uint32_t bHorizontal = 0;
    float fSplit = 0.5f;
    std::unique_ptr<PLACE> apPart[2];
    PLACE* pUp = nullptr;
};

// The remembered layout of each window (its top-most form) that has had docked forms.
struct LAYOUT
{
    const OZForm* pTop;
    std::unique_ptr<PLACE> pRoot;
};

std::vector<LAYOUT>& Layouts()
{
    static std::vector<LAYOUT> s_vLayouts;
    return s_vLayouts;
}

std::unique_ptr<PLACE> Leaf(OZDockable* arg_pForm)
{
    auto pPlace = std::make_unique<PLACE>();
    pPlace->pForm = arg_pForm;
    return pPlace;
}

std::unique_ptr<PLACE> Split(uint32_t arg_bHorizontal, float arg_fSplit, std::unique_ptr<PLACE> arg_p0,
                             std::unique_ptr<PLACE> arg_p1)
{
    auto pPlace = std::make_unique<PLACE>();
    pPlace->bHorizontal = arg_bHorizontal;
    pPlace->fSplit = arg_fSplit;
    arg_p0->pUp = arg_p1->pUp = pPlace.get();
    pPlace->apPart[0] = std::move(arg_p0);
    pPlace->apPart[1] = std::move(arg_p1);
    return pPlace;
}

PLACE* FindLeaf(PLACE* arg_pPlace, const OZDockable* arg_pForm)
{
    if (!arg_pPlace)
        return nullptr;
    if (arg_pPlace->pForm)
        return arg_pPlace->pForm == arg_pForm ? arg_pPlace : nullptr;
    PLACE* pFound = FindLeaf(arg_pPlace->apPart[0].get(), arg_pForm);
    return pFound ? pFound : FindLeaf(arg_pPlace->apPart[1].get(), arg_pForm);
}

void Leaves(const PLACE* arg_pPlace, std::vector<OZDockable*>& arg_rvpOut)
{
    if (!arg_pPlace)
        return;
    if (arg_pPlace->pForm)
        arg_rvpOut.push_back(arg_pPlace->pForm);
    for (const std::unique_ptr<PLACE>& rpPart : arg_pPlace->apPart)
        Leaves(rpPart.get(), arg_rvpOut);
}

bool Contains(const std::vector<OZDockable*>& arg_rvp, const OZDockable* arg_pForm)
{
    return std::find(arg_rvp.begin(), arg_rvp.end(), arg_pForm) != arg_rvp.end();
}

// Whether every dockable of the node is one of the set.
bool Within(const PLACE* arg_pPlace, const std::vector<OZDockable*>& arg_rvpSet)
{
    std::vector<OZDockable*> vpLeaves;
    Leaves(arg_pPlace, vpLeaves);
    return std::all_of(vpLeaves.begin(), vpLeaves.end(), [&](OZDockable* p) { return Contains(arg_rvpSet, p); });
}

// The pointer that owns the node: the root's, or its split's.
std::unique_ptr<PLACE>& Owner(std::unique_ptr<PLACE>& arg_rpRoot, PLACE* arg_pPlace)
{
    PLACE* pUp = arg_pPlace->pUp;
    if (!pUp)
        return arg_rpRoot;
    return pUp->apPart[pUp->apPart[0].get() == arg_pPlace ? 0 : 1];
}

// Takes the node out; its split's other part takes the split's place.
void RemovePlace(std::unique_ptr<PLACE>& arg_rpRoot, PLACE* arg_pPlace)
{
    PLACE* pUp = arg_pPlace->pUp;
    if (!pUp)
    {
        arg_rpRoot.reset();
        return;
    }
    std::unique_ptr<PLACE> pOther = std::move(pUp->apPart[pUp->apPart[0].get() == arg_pPlace ? 1 : 0]);
    pOther->pUp = pUp->pUp;
    Owner(arg_rpRoot, pUp) = std::move(pOther);   // the split and the node go
}

// The form a top-most form draws its docked layout in: a split box, else a docked form alone. A form
// that stands alone in the window's outermost place is in its normal state, as floating forms are:
// it counts only where the layout had it.
OZForm* LiveRoot(OZForm* arg_pTop, PLACE* arg_pRemembered)
{
    OZForm* pAlone = nullptr;
    OZForm* pKnown = nullptr;
    for (size_t i = 0; i < arg_pTop->GetClientFormCount(); ++i)
    {
        OZForm* pForm = arg_pTop->GetClientForm(i);
        if (dynamic_cast<OZSplitBoxGL*>(pForm))
            return pForm;
        auto* pDockable = dynamic_cast<OZDockable*>(pForm);
        if (!pDockable)
            continue;
        if (!pAlone && pDockable->GetState() == OZForm::kMaximized)
            pAlone = pForm;
        // A hidden one there is the last form that left: it holds the place for the next one shown.
        else if (!pKnown && pDockable->IsVisible() && FindLeaf(arg_pRemembered, pDockable))
            pKnown = pForm;
    }
    return pAlone ? pAlone : pKnown;
}

// The first form a part of the box holds, or null.
OZForm* PartForm(OZSplitBoxGL* arg_pBox, uint32_t arg_nPart)
{
    OZForm* pPart = arg_pBox->GetPart(arg_nPart);
    return pPart->GetClientFormCount() > 0 ? pPart->GetClientForm(0) : nullptr;
}

// The layout of the forms docked in the form, as it stands.
std::unique_ptr<PLACE> LiveLayout(OZForm* arg_pForm)
{
    if (!arg_pForm)
        return nullptr;
    if (auto* pBox = dynamic_cast<OZSplitBoxGL*>(arg_pForm))
    {
        std::unique_ptr<PLACE> p0 = LiveLayout(PartForm(pBox, 0));
        std::unique_ptr<PLACE> p1 = LiveLayout(PartForm(pBox, 1));
        if (p0 && p1)
            return Split(pBox->IsHorizontal(), pBox->GetSplit(), std::move(p0), std::move(p1));
        return p0 ? std::move(p0) : std::move(p1);
    }
    // A form docked again is shown just after (by whoever asked for it): docked, it counts.
    auto* pDockable = dynamic_cast<OZDockable*>(arg_pForm);
    return pDockable ? Leaf(pDockable) : nullptr;
}

OZForm* TopOf(OZForm* arg_pForm)
{
    OZForm* pTop = arg_pForm;
    while (OZForm* pUp = pTop->GetParentForm())
        pTop = pUp;
    return pTop;
}

// Where the form stood in the remembered layout: the nearest split up from it whose other side
// holds forms of the set, the side it stood on, and those forms; null where none holds any.
PLACE* StoodBeside(PLACE* arg_pLeaf, const std::vector<OZDockable*>& arg_rvpSet, uint32_t& arg_rnSide,
                   std::vector<OZDockable*>& arg_rvpBeside)
{
    for (PLACE* pPlace = arg_pLeaf; pPlace->pUp; pPlace = pPlace->pUp)
    {
        PLACE* pUp = pPlace->pUp;
        arg_rnSide = pUp->apPart[0].get() == pPlace ? 0 : 1;
        std::vector<OZDockable*> vpOther;
        Leaves(pUp->apPart[1 - arg_rnSide].get(), vpOther);
        arg_rvpBeside.clear();
        for (OZDockable* pForm : vpOther)
        {
            if (Contains(arg_rvpSet, pForm))
                arg_rvpBeside.push_back(pForm);
        }
        if (!arg_rvpBeside.empty())
            return pUp;
    }
    return nullptr;
}

// Puts the form that left back into a layout of forms that stand: beside the smallest node that
// holds the ones it stood beside, as the remembered layout had it.
void PutBack(std::unique_ptr<PLACE>& arg_rpRoot, PLACE* arg_pRemembered, OZDockable* arg_pForm)
{
    std::vector<OZDockable*> vpStanding;
    Leaves(arg_rpRoot.get(), vpStanding);
    uint32_t nSide = 0;
    std::vector<OZDockable*> vpBeside;
    const PLACE* pSplit = StoodBeside(FindLeaf(arg_pRemembered, arg_pForm), vpStanding, nSide, vpBeside);
    if (!pSplit)
    {
        if (!arg_rpRoot)
            arg_rpRoot = Leaf(arg_pForm);
        return;
    }
    PLACE* pTarget = FindLeaf(arg_rpRoot.get(), vpBeside[0]);
    while (pTarget->pUp && Within(pTarget->pUp, vpBeside))
        pTarget = pTarget->pUp;
    PLACE* pUp = pTarget->pUp;
    std::unique_ptr<PLACE>& rpOwner = Owner(arg_rpRoot, pTarget);
    std::unique_ptr<PLACE> pTaken = std::move(rpOwner);
    rpOwner = nSide == 0 ? Split(pSplit->bHorizontal, pSplit->fSplit, Leaf(arg_pForm), std::move(pTaken))
                         : Split(pSplit->bHorizontal, pSplit->fSplit, std::move(pTaken), Leaf(arg_pForm));
    rpOwner->pUp = pUp;
}

// The window's remembered layout brought up to date: the docked layout as it stands (moved handles,
// forms docked by hand), with every form of the window that left it put back where it stood.
PLACE* Remember(OZForm* arg_pTop)
{
    std::vector<LAYOUT>& rvLayouts = Layouts();
    auto it = std::find_if(rvLayouts.begin(), rvLayouts.end(), [&](const LAYOUT& r) { return r.pTop == arg_pTop; });
    if (it == rvLayouts.end())
        it = rvLayouts.insert(rvLayouts.end(), LAYOUT{arg_pTop, nullptr});
    std::unique_ptr<PLACE> pOld = std::move(it->pRoot);
    std::unique_ptr<PLACE> pNew = LiveLayout(LiveRoot(arg_pTop, pOld.get()));
    std::vector<OZDockable*> vpOld;
    Leaves(pOld.get(), vpOld);
    for (OZDockable* pForm : vpOld)
    {
        if (!FindLeaf(pNew.get(), pForm) && TopOf(pForm) == arg_pTop)
            PutBack(pNew, pOld.get(), pForm);
    }
    it->pRoot = std::move(pNew);
    return it->pRoot.get();
}

}   // namespace

// ------------------------------------------------------------------ dockable

int OZDockable::_snRelayouts = 0;

OZDockable::OZDockable(OZForm* arg_pParent, const std::string& arg_sName) : OZFormGL(arg_pParent, arg_sName, 0)
{
    _pLayer = new OZDockLayer(&_frame);
    _pLayer->Release();   // the frame's list holds it
    // Made before any dockable is complete, the list outlives every dockable: each one's end uses it.
    Layouts();
}

OZDockable::~OZDockable()
{
    std::vector<LAYOUT>& rvLayouts = Layouts();
    for (LAYOUT& rLayout : rvLayouts)
    {
        if (PLACE* pLeaf = FindLeaf(rLayout.pRoot.get(), this))
            RemovePlace(rLayout.pRoot, pLeaf);
    }
    rvLayouts.erase(std::remove_if(rvLayouts.begin(), rvLayouts.end(), [](const LAYOUT& r) { return !r.pRoot; }),
                    rvLayouts.end());
}

void OZDockable::_TakePlace(OZForm* arg_pForm, const OZRect& arg_rc, uint32_t arg_nAnchors)
{
    // A dockable's own Restore would undock it.
    if (auto* pDockable = dynamic_cast<OZDockable*>(arg_pForm))
        pDockable->OZFormGL::Restore();
    else
        arg_pForm->Restore();
    arg_pForm->Place(arg_rc.left, arg_rc.top, arg_rc.width, arg_rc.height);
    arg_pForm->SetAnchors(arg_nAnchors);
}

OZDockable* OZDockable::_Dragged(IDragDropData* arg_pData)
{
    auto* pData = dynamic_cast<OZDragDropData<OZDockable*>*>(arg_pData);
    return pData ? pData->GetData() : nullptr;
}

uint32_t OZDockable::DragOver(IDragDropData* arg_pData, const OZPoint& arg_rPoint)
{
    if (_nState != kMaximized)
        return 0;
    OZDockable* pDragged = _Dragged(arg_pData);
    if (!pDragged || pDragged == this)
        return 0;
    // Only the edge bands dock: over the middle a drop would do nothing, so nothing shows there and
    // the drag is refused (the layer, when it showed for a band, is left and hides).
    const OZRect& rcLayer = *_pLayer->GetBounds();
    const OZPoint ptLayer(arg_rPoint.x - rcLayer.left, arg_rPoint.y - rcLayer.top);
    if (OZDockLayer::ZoneAt(ptLayer.x, ptLayer.y, rcLayer.width, rcLayer.height, _pLayer->GetEdge()) == kZoneCentre)
        return 0;
    _frame.ChildToFront(_pLayer);
    _pLayer->SetVisible(1);
    // Asked as the drag's target, the layer is told when the drag leaves it or ends, however that
    // happens, and hides: a form inside this one that is asked next cannot leave it showing.
    return _pLayer->DragFind(arg_pData, ptLayer);
}

void OZDockable::Drop(IDragDropData* arg_pData, const OZPoint&)
{
    OZDockable* pDragged = _Dragged(arg_pData);
    if (!pDragged || pDragged == this)
        return;
    _pLayer->SetVisible(0);
    if (_pLayer->GetZone() != kZoneCentre)
        Dock(pDragged);
}

uint32_t OZDockable::CanClose()
{
    Undock();
    return 1;
}

void OZDockable::MoveStart(const OZSize& arg_rOffset, uint32_t arg_bBegin)
{
    OZFormGL::MoveStart(arg_rOffset, arg_bBegin);
    if (IsDragging())
        return;
    auto* pData = new OZDragDropData<OZDockable*>(this);
    DragStart(pData, _nState == kMaximized ? this : nullptr);
    pData->Release();
}

void OZDockable::Restore()
{
    Undock();
}

void OZDockable::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    OZFormGL::ReadSkin(arg_rElement, arg_pContext);
    _pLayer->ReadSkin(arg_rElement, arg_pContext);
}

// ------------------------------------------------------------------ dock and undock

OZDockable::OZSplitBoxGLEx* OZDockable::_DockBeside(OZForm* arg_pTarget, OZDockable* arg_pDragged, uint32_t arg_nZone)
{
    OZForm* pParent = arg_pTarget->GetParentForm();
    // The box takes the target's place: without a place there is nothing to dock into.
    if (arg_nZone == kZoneCentre || !pParent)
        return nullptr;
    const uint32_t bHorizontal = arg_nZone == kZoneTop || arg_nZone == kZoneBottom ? 1 : 0;
    // A target that stands at bounds of its own (the outermost form of a window, below its tool bars)
    // hands them to the box: maximised, the box would cover the window's whole client area.
    const bool bPlaced = arg_pTarget->GetState() != kMaximized;
    const OZRect rcTarget = *arg_pTarget->GetBounds();
    const uint32_t nAnchors = arg_pTarget->GetAnchors();
    OZSplitBoxGLEx* pBox = new OZSplitBoxGLEx(bHorizontal, nullptr);
    OZAutoInterface<OZSplitBoxGLEx> piBox(pBox);
    pBox->Release();   // the parent's list holds it; piBox for this call
    pParent->ChildAdd(pBox, arg_pTarget->IsChildForm());
    if (bPlaced)
        _TakePlace(pBox, rcTarget, nAnchors);
    else
        pBox->Maximize();
    pBox->StyleSplitter("global");
    if (arg_nZone == kZoneLeft || arg_nZone == kZoneTop)
    {
        pBox->PartAdd(arg_pTarget, 1);
        pBox->PartAdd(arg_pDragged, 0);
    }
    else
    {
        pBox->PartAdd(arg_pTarget, 0);
        pBox->PartAdd(arg_pDragged, 1);
    }
    return pBox;
}

void OZDockable::Dock(OZDockable* arg_pDragged)
{
    if (!arg_pDragged || arg_pDragged == this)
        return;
    // Both forms change parents below: neither may die on the way.
    OZAutoInterface<OZDockable> piTarget(this), piDragged(arg_pDragged);
    arg_pDragged->Undock();
    if (OZSplitBoxGLEx* pBox = _DockBeside(this, arg_pDragged, _pLayer->GetZone()))
        pBox->SetSplit(0.5f);
}

bool OZDockable::Redock()
{
    if (_nState == kMaximized)
        return false;
    OZForm* pTop = TopOf(this);
    if (pTop == this)
        return false;
    PLACE* pRemembered = Remember(pTop);
    PLACE* pLeaf = FindLeaf(pRemembered, this);
    if (!pLeaf)
        return false;   // never docked in this window
    OZAutoInterface<OZDockable> piSelf(this);
    std::vector<OZDockable*> vpDocked;
    Leaves(LiveLayout(LiveRoot(pTop, pRemembered)).get(), vpDocked);
    uint32_t nSide = 0;
    std::vector<OZDockable*> vpBeside;
    if (const PLACE* pSplit = StoodBeside(pLeaf, vpDocked, nSide, vpBeside))
    {
        // Beside the smallest part of the layout as it stands that holds those forms and no other.
        OZForm* pTarget = vpBeside[0];
        for (;;)
        {
            OZForm* pPart = pTarget->GetParentForm();
            auto* pBox = pPart ? dynamic_cast<OZSplitBoxGL*>(pPart->GetParentForm()) : nullptr;
            if (!pBox || !Within(LiveLayout(pBox).get(), vpBeside))
                break;
            pTarget = pBox;
        }
        const uint32_t nZone =
            pSplit->bHorizontal ? (nSide == 0 ? kZoneTop : kZoneBottom) : (nSide == 0 ? kZoneLeft : kZoneRight);
        OZSplitBoxGLEx* pBox = _DockBeside(pTarget, this, nZone);
        if (!pBox)
            return false;
        pBox->SetSplit(pSplit->fSplit);
        return true;
    }
    if (!vpDocked.empty())
        return false;
    // Nothing is docked: the last form hidden stands hidden in the window's outermost place (below
    // its tool bars). This one takes the place, and the hidden one comes back beside it later.
    for (size_t i = 0; i < pTop->GetClientFormCount(); ++i)
    {
        auto* pHidden = dynamic_cast<OZDockable*>(pTop->GetClientForm(i));
        if (!pHidden || pHidden == this || pHidden->IsVisible() || !FindLeaf(pRemembered, pHidden))
            continue;
        OZAutoInterface<OZForm> piHidden(pHidden);
        const OZRect rc = *pHidden->GetBounds();
        const uint32_t nAnchors = pHidden->GetAnchors();
        pTop->ChildAdd(pHidden, 1);
        pTop->ChildAdd(this, 0);
        _TakePlace(this, rc, nAnchors);
        return true;
    }
    return false;
}

void OZDockable::Undock()
{
    if (_nState != kMaximized)
        return;
    // The window remembers where the form stood, with the ratios as they are now.
    if (OZForm* pTop = TopOf(this); pTop != this)
        Remember(pTop);
    // Every form moved below keeps a counted reference until it has its new place: leaving a part
    // drops the part's reference, which may be the last one.
    OZAutoInterface<OZDockable> piSelf(this);
    OZFormGL::Restore();
    const bool bWasVisible = _bVisible != 0;
    if (bWasVisible)
    {
        const OZShowStyle saved = _show;
        OZShowStyle still = saved;
        still.animAlpha = still.animScale = still.animAngle = still.animTrans =
            OZAnimator(0, nullptr, 1.0f, OZAnimator::kSine);
        SetShow(still);
        Show(0, 0);
        SetShow(saved);
    }
    OZForm* pPart = GetParentForm();
    auto* pBox = pPart ? dynamic_cast<OZSplitBoxGLEx*>(pPart->GetParentForm()) : nullptr;
    if (pBox && pBox->GetParentForm())
    {
        OZForm* pTop = this;
        while (OZForm* pUp = pTop->GetParentForm())
            pTop = pUp;
        OZAutoInterface<OZSplitBoxGLEx> piBox(pBox);
        OZForm* pBoxParent = pBox->GetParentForm();
        uint32_t nPart = 2;
        for (uint32_t i = 0; i < 2; ++i)
        {
            OZForm* pContainer = pBox->GetPart(i);
            if (pContainer->GetClientFormCount() > 0 && pContainer->GetClientForm(0) == this)
                nPart = i;
        }
        // Only a form that really leaves its part collapses the box.
        if (nPart < 2)
        {
            pBox->PartRemove(this, nPart);
            OZForm* pOtherPart = pBox->GetPart(1 - nPart);
            if (pOtherPart->GetClientFormCount() > 0)
            {
                OZAutoInterface<OZForm> piOther(pOtherPart->GetClientForm(0));
                pBoxParent->ChildAdd(piOther.PObject(), pBox->IsChildForm());
                // The outermost box stands at its own bounds (below the window's tool bars): the form
                // left takes them over instead of filling the window.
                if (pBox->GetState() != kMaximized && _snRelayouts == 0)
                    _TakePlace(piOther.PObject(), *pBox->GetBounds(), pBox->GetAnchors());
            }
            pBoxParent->ChildRemove(pBox);   // the box dies when piBox lets go
            pTop->ChildAdd(this, 1);
        }
    }
    if (bWasVisible)
    {
        const OZShowStyle saved = _show;
        OZShowStyle still = saved;
        still.animAlpha = still.animScale = still.animAngle = still.animTrans =
            OZAnimator(0, nullptr, 1.0f, OZAnimator::kSine);
        SetShow(still);
        Show(1, 0);
        SetShow(saved);
    }
}
