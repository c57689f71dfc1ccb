// The control's input: routing to children, the hover, press and drag-target trackers, drag
// detection, key shortcuts, drag and drop, the context-menu request and the common skin keys.
#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZControl.h"
#include "gui/OZEventFire.h"
#include "gui/OZFormOS.h"
#include "gui/OZMenu.h"
#include "gui/OZPointer.h"
#include "gui/OZSkin.h"

#include <cstdlib>

using OZEventFire::Args;
using OZEventFire::First;

namespace {

bool Holds(const OZRect& arg_rc, const OZPoint& arg_pt)
{
    return arg_pt.x >= arg_rc.left && arg_pt.x <= arg_rc.right && arg_pt.y >= arg_rc.top && arg_pt.y <= arg_rc.bottom;
}

OZPoint Within(const OZPoint& arg_pt, const OZRect& arg_rc)
{
    return OZPoint(arg_pt.x - arg_rc.left, arg_pt.y - arg_rc.top);
}

}   // namespace

// ------------------------------------------------------------------ trackers

void OZControl::_HoverEnter(const OZModifiers& arg_rModifiers)
{
    if (_pHovered == this)
        return;
    if (OZControl* pPrevious = _pHovered)
    {
        pPrevious->HideHint();
        pPrevious->OnMouseLeave(arg_rModifiers);
        First(pPrevious->_evMouseLeave, Args<OZControl*, const OZModifiers&>(pPrevious, arg_rModifiers),
              Args<OZControl*>(pPrevious), Args<const OZModifiers&>(arg_rModifiers));
    }
    _pHovered = this;
    // A hint tells about a control the pointer comes to rest on: none is asked while a press holds
    // the pointer (the pressed control coming back under it is no such rest).
    if (!_pCaptured)
        ShowHint(_sHint, _bHintFlag, 0, nullptr);
    OnMouseEnter(arg_rModifiers);
    First(_evMouseEnter, Args<OZControl*, const OZModifiers&>(this, arg_rModifiers), Args<OZControl*>(this),
          Args<const OZModifiers&>(arg_rModifiers));
    // The OS window's current cursor, which its mouse moves apply, is the entered control's.
    OZFormOS::_shCursor = _hCursor;
    ::SetCursor(_hCursor);
}

void OZControl::_HoverLeave(const OZModifiers& arg_rModifiers)
{
    if (_pHovered != this)
        return;
    OnMouseLeave(arg_rModifiers);
    First(_evMouseLeave, Args<const OZModifiers&>(arg_rModifiers));
    _pHovered = nullptr;
}

void OZControl::_Detach()
{
    _LeaveTrackers();
    Invalidate();
    KillFocus(this);
}

void OZControl::_LeaveTrackers()
{
    _HoverLeave(OZModifiers());
    if (_pCaptured == this)
        _pCaptured = nullptr;
    if (_pDragTarget == this)
    {
        DragLeave(nullptr);
        _pDragTarget = nullptr;
    }
}

OZControl* OZControl::_ChildAt(const OZPoint& arg_rPoint) const
{
    for (size_t i = _vpChildren.size(); i-- > 0;)
    {
        auto* pChild = dynamic_cast<OZControl*>(_vpChildren[i]);
        if (pChild && pChild->_bVisible && pChild->_bEnabled && Holds(pChild->_rcBounds, arg_rPoint))
            return pChild;
    }
    return nullptr;
}

// ------------------------------------------------------------------ mouse

void OZControl::MouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    const bool bInside =
        arg_rPoint.x >= 0 && arg_rPoint.x < _rcBounds.width && arg_rPoint.y >= 0 && arg_rPoint.y < _rcBounds.height;
    const bool bCaptured = _pCaptured == this;
    if (!bCaptured && (!_bVisible || !_bEnabled || !bInside))
        return;
    if (!bCaptured)
    {
        if (OZControl* pChild = _ChildAt(arg_rPoint))
        {
            pChild->MouseMove(Within(arg_rPoint, pChild->_rcBounds), arg_rModifiers);
            return;
        }
    }
    if (bInside)
        _HoverEnter(arg_rModifiers);
    else
        _HoverLeave(arg_rModifiers);
    OnMouseMove(arg_rPoint, arg_rModifiers);
    First(_evMouseMove, Args<const OZPoint&, const OZModifiers&>(arg_rPoint, arg_rModifiers),
          Args<const OZPoint&>(arg_rPoint), Args<const OZModifiers&>(arg_rModifiers));

    if (arg_rModifiers.nButtons != 1 || _pCaptured != this)
        return;
    const POINT ptScreen = OZPointer::GetPos();
    const OZSize szOffset(ptScreen.x - _ptPress.x, ptScreen.y - _ptPress.y);
    if (!_bDragging && std::abs(szOffset.width) <= _szDragThreshold.width &&
        std::abs(szOffset.height) <= _szDragThreshold.height)
        return;
    const uint32_t bFirst = _bDragging ? 0 : 1;
    // A press that becomes a drag is no rest over the control: its hint goes (a drag may show one
    // of its own, such as a value).
    if (bFirst)
        HideHint();
    OnDrag(szOffset, bFirst, arg_rModifiers);
    First(_evDragMove, Args<const OZSize&, uint32_t>(szOffset, bFirst), Args<const OZSize&>(szOffset),
          Args<uint32_t>(bFirst));
    _bDragging = 1;
}

void OZControl::MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    if (OZControl* pChild = _ChildAt(arg_rPoint))
    {
        pChild->MouseDown(Within(arg_rPoint, pChild->_rcBounds), arg_rModifiers);
        return;
    }
    _pCaptured = this;
    Capture(1);
    OnMouseDown(arg_rPoint, arg_rModifiers);
    const POINT ptScreen = OZPointer::GetPos();
    _ptPress = OZPoint(ptScreen.x, ptScreen.y);
    First(_evMouseDown, Args<const OZPoint&, const OZModifiers&>(arg_rPoint, arg_rModifiers),
          Args<const OZPoint&>(arg_rPoint), Args<const OZModifiers&>(arg_rModifiers));
}

void OZControl::MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // A release belongs to the control its press began on: another control passes it on towards the
    // pressed one below the point, and takes none itself (a release is no press of its own).
    if (_pCaptured != this)
    {
        if (OZControl* pChild = _ChildAt(arg_rPoint))
            pChild->MouseUp(Within(arg_rPoint, pChild->_rcBounds), arg_rModifiers);
        return;
    }
    // The press ends wherever the pointer is let go; it acts (a click, a switch, a pick, a menu) only
    // when let go over the control. A press that became a drag tells its listeners of its end
    // wherever that is.
    const bool bOver = _IsOver(arg_rPoint);
    const bool bDragged = _bDragging != 0;
    _bDragging = 0;
    _pCaptured = nullptr;
    OZControl* const pActingBefore = _pActing;
    _pActing = bOver ? this : nullptr;
    if (bOver && arg_rModifiers.nButtons == 4)
    {
        OZPoint ptMenu;
        GetCursorPos(ptMenu, 0);
        _ContextMenu(OZPoint(ptMenu.x + 16, ptMenu.y + 16));
    }
    OnMouseUp(arg_rPoint, arg_rModifiers);
    if (bOver || bDragged)
        First(_evMouseUp, Args<const OZPoint&, const OZModifiers&>(arg_rPoint, arg_rModifiers),
              Args<const OZPoint&>(arg_rPoint), Args<const OZModifiers&>(arg_rModifiers));
    _pActing = pActingBefore;
}

bool OZControl::_IsOver(const OZPoint& arg_rPoint) const
{
    return _bVisible && _bEnabled && arg_rPoint.x >= 0 && arg_rPoint.x < _rcBounds.width && arg_rPoint.y >= 0 &&
           arg_rPoint.y < _rcBounds.height;
}

void OZControl::MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    if (OZControl* pChild = _ChildAt(arg_rPoint))
    {
        pChild->MouseDouble(Within(arg_rPoint, pChild->_rcBounds), arg_rModifiers);
        return;
    }
    // The second press of the pair stays the press under way: its release ends it, and acts on the
    // control as any release does (two quick clicks on a switch turn it on and off again).
    OnMouseDouble(arg_rPoint, arg_rModifiers);
    First(_evMouseDouble, Args<const OZModifiers&>(arg_rModifiers),
          Args<const OZPoint&, const OZModifiers&>(arg_rPoint, arg_rModifiers), Args<const OZPoint&>(arg_rPoint));
}

void OZControl::OnMouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers)
{
    if (_evMouseWheel.GetCount() != 0)
        return;
    // The parent's own wheel step, not a routing override of it (a frame routes to the pointer).
    if (OZControl* pParent = _ParentControl())
        pParent->OZControl::MouseWheel(arg_nDelta, arg_rModifiers);
}

void OZControl::MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers)
{
    OnMouseWheel(arg_nDelta, arg_rModifiers);
    First(_evMouseWheel, Args<int32_t, const OZModifiers&>(arg_nDelta, arg_rModifiers), Args<int32_t>(arg_nDelta),
          Args<const OZModifiers&>(arg_rModifiers));
}

// ------------------------------------------------------------------ keys

void OZControl::KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    const OZVector<OZShortcut> vShortcuts = _vShortcuts;   // a handler may add shortcuts
    for (const OZShortcut& rShortcut : vShortcuts)
    {
        if (rShortcut.piHandler && rShortcut.oKey == arg_rKey && rShortcut.oModifiers == arg_rModifiers)
            rShortcut.piHandler->Fire(0);
    }
    OnKeyDown(arg_rKey, arg_rModifiers);
    First(_evKeyDown, Args<const OZKey&, const OZModifiers&>(arg_rKey, arg_rModifiers), Args<const OZKey&>(arg_rKey),
          Args<const OZModifiers&>(arg_rModifiers));
}

void OZControl::KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    if (arg_rKey.nCode == VK_APPS)
    {
        OZPoint ptMenu;
        GetCursorPos(ptMenu, 0);
        _ContextMenu(OZPoint(ptMenu.x + 16, ptMenu.y + 16));
    }
    OnKeyUp(arg_rKey, arg_rModifiers);
    First(_evKeyUp, Args<const OZKey&, const OZModifiers&>(arg_rKey, arg_rModifiers), Args<const OZKey&>(arg_rKey),
          Args<const OZModifiers&>(arg_rModifiers));
}

// ------------------------------------------------------------------ drag and drop

void OZControl::_MakeDragTarget(IDragDropData* arg_pData)
{
    if (_pDragTarget == this)
        return;
    LeaveDragTarget(arg_pData);
    _pDragTarget = this;
}

void OZControl::LeaveDragTarget(IDragDropData* arg_pData)
{
    OZControl* pPrevious = _pDragTarget;
    if (!pPrevious)
        return;
    // Forgotten first: a target that hides itself on leaving must not be left twice.
    _pDragTarget = nullptr;
    pPrevious->DragLeave(arg_pData);
    if (arg_pData)
        First(pPrevious->_evDragLeave, Args<IDragDropData*>(arg_pData));
}

void OZControl::CancelPress()
{
    OZControl* pPressed = _pCaptured;
    _pCaptured = nullptr;
    if (!pPressed)
        return;
    pPressed->_bDragging = 0;
    pPressed->OnPressGivenUp();
}

void OZControl::LeaveHover()
{
    OZControl* pHovered = _pHovered;
    if (!pHovered)
        return;
    pHovered->HideHint();
    pHovered->_HoverLeave(OZModifiers());
}

uint32_t OZControl::DragFind(IDragDropData* arg_pData, const OZPoint& arg_rPoint)
{
    if (!_bVisible || !_bEnabled || arg_rPoint.x < 0 || arg_rPoint.x >= _rcBounds.width || arg_rPoint.y < 0 ||
        arg_rPoint.y >= _rcBounds.height)
        return 0;
    if (const uint32_t nAccept = DragOver(arg_pData, arg_rPoint))
    {
        _MakeDragTarget(arg_pData);
        return nAccept;
    }
    const DRAGDROPSTRUCT record = {arg_pData, &arg_rPoint};
    for (size_t i = 0; i < _evDragOver.GetCount(); ++i)
    {
        const OZEventList::ENTRY entry = _evDragOver.GetEntry(i);   // held during the call
        int32_t nAccept = 0;
        if (auto* pPlain = dynamic_cast<IEventDragOver*>(entry.piListener.PObject()))
            pPlain->Fire(record, nAccept, entry.nUserValue);
        else if (auto* pMove = dynamic_cast<IEventDDMove*>(entry.piListener.PObject()))
            nAccept = static_cast<int32_t>(pMove->DragMove(arg_pData, arg_rPoint, entry.nUserValue));
        if (nAccept != 0)
        {
            _MakeDragTarget(arg_pData);
            return static_cast<uint32_t>(nAccept);
        }
    }
    for (size_t i = _vpChildren.size(); i-- > 0;)
    {
        auto* pChild = dynamic_cast<OZControl*>(_vpChildren[i]);
        if (pChild && pChild->_bVisible && pChild->_bEnabled && Holds(pChild->_rcBounds, arg_rPoint) &&
            pChild->DragFind(arg_pData, Within(arg_rPoint, pChild->_rcBounds)) != 0)
            return 1;
    }
    _MakeDragTarget(arg_pData);
    return 0;
}

void OZControl::DragDrop(IDragDropData* arg_pData, const OZPoint& arg_rPoint)
{
    if (_pDragTarget == this)
    {
        DragLeave(arg_pData);
        if (arg_pData)
            First(_evDragLeave, Args<IDragDropData*>(arg_pData));
        _pDragTarget = nullptr;
    }
    Drop(arg_pData, arg_rPoint);
    First(_evDrop, Args<IDragDropData*, const OZPoint&>(arg_pData, arg_rPoint), Args<IDragDropData*>(arg_pData),
          Args<const OZPoint&>(arg_rPoint));
    if (OZControl* pChild = _ChildAt(arg_rPoint))
        pChild->DragDrop(arg_pData, Within(arg_rPoint, pChild->_rcBounds));
}

// ------------------------------------------------------------------ hint places

OZPoint OZControl::_InOutermostForm(const OZPoint& arg_rPoint)
{
    // Each form adds its place in its parent: in the parent's client area for a client form, over
    // the parent's whole frame for a child form.
    OZPoint pt = arg_rPoint;
    for (OZForm* pForm = GetForm(0); pForm && pForm->GetParentForm(); pForm = pForm->GetParentForm())
    {
        const OZRect& rcForm = *pForm->GetBounds();
        pt = OZPoint(pt.x + rcForm.left, pt.y + rcForm.top);
        if (!pForm->IsChildForm())
        {
            const OZRect& rcClient = *pForm->GetParentForm()->GetFrame().GetClient()->GetBounds();
            pt = OZPoint(pt.x + rcClient.left, pt.y + rcClient.top);
        }
    }
    return pt;
}

// ------------------------------------------------------------------ context menu

void OZControl::_ContextMenu(const OZPoint& arg_rPoint)
{
    OZMenu* pMenu = nullptr;
    _evMenu.FireEach([&pMenu](IEvent* arg_pListener, uint64_t arg_nUserValue) {
        auto* piMenuListener = dynamic_cast<IEventValue1<OZMenu**>*>(arg_pListener);
        if (!piMenuListener)
        {
            arg_pListener->Fire(arg_nUserValue);
            return;
        }
        OZMenu* pBefore = pMenu;
        piMenuListener->Fire(&pMenu, arg_nUserValue);
        // The last menu stored wins; one it replaced gives back the reference handed over with it.
        if (pBefore && pMenu != pBefore)
            pBefore->Release();
    });
    if (!pMenu)
    {
        if (OZControl* pParent = _ParentControl())
            pParent->_ContextMenu(arg_rPoint);
        return;
    }
    OZForm* pForm = GetForm(1);
    if (!pForm)
    {
        // Nowhere to open it: it leaves its old parent and the handed-over reference goes.
        if (OZForm* pOld = pMenu->GetParentForm())
            pOld->ChildRemove(pMenu);
        pMenu->Release();
        return;
    }
    pForm->ChildAdd(pMenu, 1);
    pMenu->Release();   // the form holds it now
    pMenu->SetRenderer(_piRenderer);
    pMenu->SetReleaseHidden(1);
    pMenu->PopupAt(arg_rPoint.x, arg_rPoint.y);
}

// ------------------------------------------------------------------ common skin keys

void OZControl::ReadAttributes(const OZXmlElement& arg_rStyle, const OZXmlElement& arg_rElement,
                               OZWinUIContext* arg_pContext)
{
    const OZXmlElement* pStyle = &arg_rStyle;
    const bool bHintRight = arg_rStyle.GetAttrBool("hintrt");
    const OZStrW sHintKey = arg_rElement.GetAttrStrW("hint");
    SetHint(sHintKey.empty() ? OZStrW() : OZLoc::Text(sHintKey, OZStrW(), OZStrW()), bHintRight ? 0 : 1);

    const uint32_t nAnchors = OZSkin::ReadAnchors(arg_rElement, pStyle);
    if (nAnchors != _nAnchors)
    {
        _nAnchors = nAnchors;
        if (nAnchors != 0 && _pParent)
        {
            _TakeAnchors();
            Layout();
        }
    }
    const uint32_t nAlign = OZSkin::ReadAlign(arg_rElement, pStyle);
    if (nAlign != _nAlign)
    {
        _nAlign = nAlign;
        Layout();
    }
    SetEnabled(arg_rElement.GetAttrBool("enabled", pStyle, _bEnabled != 0) ? 1 : 0);
    SetVisible(arg_rElement.GetAttrBool("visible", pStyle, _bVisible != 0) ? 1 : 0);
    _piFx = OZSkin::FindFx(arg_rElement.GetAttrStr("fx"));

    const struct
    {
        const char* pszKey;
        OZEventList& rList;
    } aHandlers[] = {{"onDragMove", _evDragMove},
                     {"onMouseDown", _evMouseDown},
                     {"onMouseUp", _evMouseUp},
                     {"onMouseDouble", _evMouseDouble}};
    for (const auto& rHandler : aHandlers)
    {
        const std::string sName = arg_rElement.GetAttrStr(rHandler.pszKey, pStyle);
        if (sName.empty())
            continue;
        if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(sName, arg_pContext))
            rHandler.rList.Add(piHandler, 0);
    }
    _szDragThreshold = arg_rElement.GetAttrSize("dragThreshold", pStyle, OZSize(0, 0));
    const std::string sMenu = arg_rElement.GetAttrStr("onMenu", pStyle);
    if (!sMenu.empty())
    {
        if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(sMenu, arg_pContext))
            _evMenu.Add(piHandler, reinterpret_cast<uintptr_t>(this));
    }

    const OZRect rcParent = _pParent ? *_pParent->GetBounds() : OZRect();
    const OZRect rc = OZSkin::ReadRect(arg_rElement, _rcBounds, _pParent ? &rcParent : nullptr);
    Place(rc.left, rc.top, rc.width, rc.height);

    const struct
    {
        const char* pszKey;
        void (OZControl::*pfnSet)(const OZAnimator&, OZAnimator*);
    } aAnims[] = {{"animShow", &OZControl::SetAnimShow},
                  {"animmove", &OZControl::SetAnimMove},
                  {"animsize", &OZControl::SetAnimSize}};
    for (const auto& rAnim : aAnims)
    {
        for (const OZXmlElement* pSource : {&arg_rElement, pStyle})
        {
            const std::string sName = pSource->GetAttrStr(rAnim.pszKey);
            if (sName.empty())
                continue;
            uint32_t bNull = 1;
            const OZAnimator& rFound = OZSkin::FindAnim(sName, &bNull);
            if (!bNull)
            {
                (this->*rAnim.pfnSet)(rFound, nullptr);
                break;
            }
        }
    }
    SetAlpha(arg_rElement.GetAttrFloat("alpha", pStyle, _fAlpha));
}
