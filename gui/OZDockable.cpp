#include "gui/OZDockable.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"

#include <algorithm>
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

// ------------------------------------------------------------------ dockable

int OZDockable::_snRelayouts = 0;

namespace {

// The living dockables, for the places they remember (UI thread only).
std::vector<OZDockable*>& Dockables()
{
    static std::vector<OZDockable*> s_vpAll;
    return s_vpAll;
}

}   // namespace

OZDockable::OZDockable(OZForm* arg_pParent, const std::string& arg_sName) : OZFormGL(arg_pParent, arg_sName, 0)
{
    _pLayer = new OZDockLayer(&_frame);
    _pLayer->Release();   // the frame's list holds it
    Dockables().push_back(this);
}

OZDockable::~OZDockable()
{
    std::vector<OZDockable*>& rvpAll = Dockables();
    rvpAll.erase(std::remove(rvpAll.begin(), rvpAll.end(), this), rvpAll.end());
    _MovePlaces(this, nullptr);
}

void OZDockable::_MovePlaces(const OZForm* arg_pFrom, OZForm* arg_pTo)
{
    for (OZDockable* pDockable : Dockables())
    {
        if (pDockable->_pPlaceNeighbour == arg_pFrom)
            pDockable->_pPlaceNeighbour = pDockable != arg_pTo ? arg_pTo : nullptr;
    }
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
    _frame.ChildToFront(_pLayer);
    _pLayer->SetVisible(1);
    const OZRect& rcLayer = *_pLayer->GetBounds();
    return _pLayer->DragOver(arg_pData, OZPoint(arg_rPoint.x - rcLayer.left, arg_rPoint.y - rcLayer.top));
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

namespace {

// Whether the form or one of the forms it holds, at any depth, is the one looked for.
bool Holds(OZForm* arg_pForm, const OZForm* arg_pWanted)
{
    if (arg_pForm == arg_pWanted)
        return true;
    for (size_t i = 0; i < arg_pForm->GetClientFormCount(); ++i)
    {
        if (Holds(arg_pForm->GetClientForm(i), arg_pWanted))
            return true;
    }
    for (size_t i = 0; i < arg_pForm->GetChildFormCount(); ++i)
    {
        if (Holds(arg_pForm->GetChildForm(i), arg_pWanted))
            return true;
    }
    return false;
}

}   // namespace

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
    // Panels that remember the target as the place to come back to come back beside the box now.
    _MovePlaces(arg_pTarget, pBox);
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
    OZForm* pNeighbour = _pPlaceNeighbour;
    _pPlaceNeighbour = nullptr;
    if (_nState == kMaximized || !pNeighbour)
        return false;
    OZForm* pTop = this;
    while (OZForm* pUp = pTop->GetParentForm())
        pTop = pUp;
    if (pTop == this)
        return false;
    // A neighbour that was hidden since stands for the place it would come back to itself.
    for (size_t nStep = 0; nStep < Dockables().size() && Holds(pTop, pNeighbour); ++nStep)
    {
        auto* pHidden = dynamic_cast<OZDockable*>(pNeighbour);
        if (!pHidden || pHidden->IsVisible() || pHidden->_nState == kMaximized || !pHidden->_pPlaceNeighbour)
            break;
        pNeighbour = pHidden->_pPlaceNeighbour;
    }
    // A neighbour that left the window or died gives no place to come back to.
    if (pNeighbour == this || !Holds(pTop, pNeighbour))
        return false;
    OZAutoInterface<OZDockable> piSelf(this);
    // The outermost form of the window stands at bounds of its own, below the window's tool bars.
    const bool bOutermost = pNeighbour->GetParentForm() == pTop && !pNeighbour->IsChildForm();
    if (bOutermost && !pNeighbour->IsVisible())
    {
        // The last panel shown was hidden in that place: this one takes the place, and the hidden
        // one comes back beside it.
        OZAutoInterface<OZForm> piHidden(pNeighbour);
        const OZRect rc = *pNeighbour->GetBounds();
        const uint32_t nAnchors = pNeighbour->GetAnchors();
        pTop->ChildAdd(pNeighbour, 1);
        pTop->ChildAdd(this, 0);
        _TakePlace(this, rc, nAnchors);
        _MovePlaces(pNeighbour, this);
        if (auto* pHidden = dynamic_cast<OZDockable*>(pNeighbour))
        {
            static const uint32_t kOpposite[] = {kZoneRight, kZoneBottom, kZoneLeft, kZoneTop, kZoneCentre};
            pHidden->_pPlaceNeighbour = this;
            pHidden->_nPlaceZone = kOpposite[_nPlaceZone < 5 ? _nPlaceZone : 4];
            pHidden->_fPlaceSplit = 1.0f - _fPlaceSplit;
        }
        return true;
    }
    // A floating neighbour gives no place either.
    if (pNeighbour->GetState() != kMaximized && !bOutermost)
        return false;
    OZSplitBoxGLEx* pBox = _DockBeside(pNeighbour, this, _nPlaceZone);
    if (!pBox)
        return false;
    pBox->SetSplit(_fPlaceSplit);
    return true;
}

void OZDockable::Undock()
{
    if (_nState != kMaximized)
        return;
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
            _pPlaceNeighbour = nullptr;
            if (pOtherPart->GetClientFormCount() > 0)
            {
                OZAutoInterface<OZForm> piOther(pOtherPart->GetClientForm(0));
                pBoxParent->ChildAdd(piOther.PObject(), pBox->IsChildForm());
                // The outermost box stands at its own bounds (below the window's tool bars): the form
                // left takes them over instead of filling the window.
                if (pBox->GetState() != kMaximized && _snRelayouts == 0)
                    _TakePlace(piOther.PObject(), *pBox->GetBounds(), pBox->GetAnchors());
                // Panels that would come back beside the box come back beside the form that takes
                // its place.
                _MovePlaces(pBox, piOther.PObject());
                // Part 0 lies on the left or on top.
                _pPlaceNeighbour = piOther.PObject();
                _nPlaceZone = pBox->IsHorizontal() ? (nPart == 0 ? kZoneTop : kZoneBottom)
                                                   : (nPart == 0 ? kZoneLeft : kZoneRight);
                _fPlaceSplit = pBox->GetSplit();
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
