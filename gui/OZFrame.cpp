/*
 * Turns a form's raw input into calls on the controls inside it and divides the form's area among
 * them. Layout stacks the caption, bars and client from given heights, and the bar setters create
 * a missing bar before laying out again. A mouse move without a press records the border zone
 * under the pointer, a press there stores the starting cursor and corner, and later moves derive
 * the form's new rectangle from those two. _pCaptured decides who gets moves and releases,
 * _pFocused who gets keys. The destructor clears _pForm, which silences requests the children
 * still make while they die.
 */
#include "gui/OZFrame.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZDamage.h"
#include "gui/OZEventFire.h"
#include "gui/OZForm.h"
#include "gui/OZPointer.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

#include <functional>

using OZEventFire::Args;
using OZEventFire::First;

namespace {

// Both far edges count as inside, matching the resize arithmetic in MouseMove, where a width is
// right - left + 1. A rectangle from 10 to 14 thus holds x = 14 and is 5 wide.
bool Holds(const OZRect& arg_rc, const OZPoint& arg_pt)
{
    return arg_pt.x >= arg_rc.left && arg_pt.x <= arg_rc.right && arg_pt.y >= arg_rc.top && arg_pt.y <= arg_rc.bottom;
}

OZPoint ScreenCursor()
{
    const POINT pt = OZPointer::GetPos();
    return OZPoint(pt.x, pt.y);
}

}   // namespace

// ------------------------------------------------------------------ client

OZFrame::OZClient::OZClient(OZControl* arg_pParent) : OZControl(arg_pParent)
{
    SetAnchors(kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);
}

void OZFrame::OZClient::Render(uint32_t arg_nTime)
{
    WINGL::IWinGL* piWinGL = _piRenderer ? _piRenderer->GetWinGL() : nullptr;
    if (!piWinGL)
        return;
    // SetClip2 and PopClip work as a pair around the children; the null test returns before the
    // first, so neither runs without the other.
    piWinGL->SetClip2(OZPaintLimit::Cut(_rcBounds), 1);
    _DrawChildren(arg_nTime);
    piWinGL->PopClip();
}

OZRect OZFrame::OZClient::GetAbsoluteRect()
{
    return _rcBounds;
}

// ------------------------------------------------------------------ frame

OZFrame::OZFrame(OZForm* arg_pForm)
    : OZImage(nullptr), _pForm(arg_pForm), _pCaption(new OZCaption(this, arg_pForm)), _pClient(new OZClient(this))
{
    _pCaption->Release();   // the child list holds them
    _pClient->Release();
    SetEnabled(1);
    SetAlign(kAlignFill);
    // The children take their anchor distances here; from then on they follow the frame's size.
    Layout(0, 0, 0, 0);
}

OZFrame::~OZFrame()
{
    // The children die after this body; their last requests must not reach the dying form.
    _pForm = nullptr;
    // With no focused control, a KillFocus from a dying child returns at its first test and calls
    // no control.
    _pFocused = nullptr;
    // ReadSkin may have registered the tool bar under its id, so the entry is withdrawn here while
    // _piToolBar still holds the bar.
    if (_piToolBar)
        OZWinUIContext::_sDefault.UnregisterControl(_piToolBar.PObject());
}

OZRect OZFrame::GetAbsoluteRect()
{
    return _rcBounds;
}

OZForm* OZFrame::GetForm(uint32_t arg_bTopmost)
{
    OZForm* pForm = _pForm;
    if (arg_bTopmost && pForm)
    {
        // The climb ends at the form that has no parent form.
        while (pForm->GetParentForm())
            pForm = pForm->GetParentForm();
    }
    return pForm;
}

// ------------------------------------------------------------------ layout

void OZFrame::Layout(int32_t arg_nCaption, int32_t arg_nMenu, int32_t arg_nTool, int32_t arg_nStatus)
{
    // Example with border 4, a frame of 400 by 300 and heights 24, 20, 30 and 18: the width is
    // 392, the caption starts at 4, the menu at 28, the tool bar at 48 and the status bar at 278.
    // The client starts at 78 with a height of 200, so it ends where the status bar begins. A
    // height is subtracted even when its bar does not exist, so callers pass 0 for a missing one.
    const int32_t b = _nBorder;
    const int32_t nWidth = _rcBounds.width - 2 * b;
    _pCaption->Place(b, b, nWidth, arg_nCaption);
    if (_piMainMenu)
        _piMainMenu->Place(b, b + arg_nCaption, nWidth, arg_nMenu);
    if (_piToolBar)
        _piToolBar->Place(b, b + arg_nCaption + arg_nMenu, nWidth, arg_nTool);
    if (_piStatusBar)
        _piStatusBar->Place(b, _rcBounds.height - b - arg_nStatus, nWidth, arg_nStatus);
    const int32_t nTop = b + arg_nCaption + arg_nMenu + arg_nTool;
    // The client is placed in form coordinates, hence the added left and top; the caption and bars
    // are placed relative to the frame.
    _pClient->Place(_rcBounds.left + b, _rcBounds.top + nTop, nWidth,
                    _rcBounds.height - 2 * b - arg_nCaption - arg_nMenu - arg_nTool - arg_nStatus);
}

// SetBorder changes the number alone, so a new border reaches the children's places through this
// or another Layout call.
void OZFrame::LayoutAgain()
{
    Layout(_pCaption->GetBounds()->height, _piMainMenu ? _piMainMenu->GetBounds()->height : 0,
           _piToolBar ? _piToolBar->GetBounds()->height : 0, _piStatusBar ? _piStatusBar->GetBounds()->height : 0);
}

// This method does not call Layout, so a new bar gets its place from a later one. The reference
// that came with new is released after the member holds the bar.
OZMainMenu* OZFrame::MakeMainMenu()
{
    if (!_piMainMenu)
    {
        OZMainMenu* pBar = new OZMainMenu(_pForm, this);
        _piMainMenu = OZAutoInterface<OZMainMenu>(pBar);
        pBar->Release();
    }
    return _piMainMenu.PObject();
}

void OZFrame::SetMainMenuHeight(int32_t arg_nHeight)
{
    if (arg_nHeight == 0)
        return;
    MakeMainMenu()->SetItemsHeight(arg_nHeight);
    Layout(_pCaption->GetBounds()->height, arg_nHeight, _piToolBar ? _piToolBar->GetBounds()->height : 0,
           _piStatusBar ? _piStatusBar->GetBounds()->height : 0);
}

OZToolBar* OZFrame::_MakeToolBar()
{
    if (!_piToolBar)
    {
        OZToolBar* pBar = new OZToolBar(this);
        _piToolBar = OZAutoInterface<OZToolBar>(pBar);
        pBar->Release();
    }
    return _piToolBar.PObject();
}

OZStatusBar* OZFrame::_MakeStatusBar()
{
    if (!_piStatusBar)
    {
        OZStatusBar* pBar = new OZStatusBar(this);
        _piStatusBar = OZAutoInterface<OZStatusBar>(pBar);
        pBar->Release();
    }
    return _piStatusBar.PObject();
}

void OZFrame::SetToolBarHeight(int32_t arg_nHeight)
{
    // A height of 0 also leaves an existing bar as it is, so this call cannot collapse one.
    if (arg_nHeight == 0)
        return;
    _MakeToolBar();
    // The new height is passed directly because LayoutAgain would read the height the bar has had
    // until now.
    Layout(_pCaption->GetBounds()->height, _piMainMenu ? _piMainMenu->GetBounds()->height : 0, arg_nHeight,
           _piStatusBar ? _piStatusBar->GetBounds()->height : 0);
}

void OZFrame::SetStatusBarHeight(int32_t arg_nHeight)
{
    if (arg_nHeight == 0)
        return;
    _MakeStatusBar();
    Layout(_pCaption->GetBounds()->height, _piMainMenu ? _piMainMenu->GetBounds()->height : 0,
           _piToolBar ? _piToolBar->GetBounds()->height : 0, arg_nHeight);
}

void OZFrame::SetToolBarBackground(const OZStrW& arg_sName, const OZSkinColors& arg_rColors)
{
    OZToolBar* pBar = _MakeToolBar();
    pBar->SetImage(arg_sName, kStretch, OZAnimStyle::kDiffuse);
    // The colours are written into the look the bar hands out, so the redraw is requested
    // explicitly afterwards.
    arg_rColors.CopyTo(pBar->GetLook().material);
    pBar->Invalidate();
}

void OZFrame::SetStatusBarBackground(const OZStrW& arg_sName, const OZSkinColors& arg_rColors)
{
    OZStatusBar* pBar = _MakeStatusBar();
    pBar->SetImage(arg_sName, kStretch, OZAnimStyle::kDiffuse);
    arg_rColors.CopyTo(pBar->GetLook().material);
    pBar->Invalidate();
}

void OZFrame::AddCaptionDragListener(const OZAutoInterface<IEvent>& arg_piListener)
{
    _pCaption->_evDragMove.Add(arg_piListener, 0);
}

// ------------------------------------------------------------------ requests of the controls

void OZFrame::Invalidate()
{
    if (_pForm)
        _pForm->Invalidate();
}

void OZFrame::_LookInside()
{
    // The bit is set before the form is told, so code that acts on the form's mark finds the
    // frame's already there. Release order lets a thread that reads the bit with acquire order see
    // what this thread wrote before it.
    _nLook.fetch_or(kLookInside, std::memory_order_release);
    if (_pForm)
        _pForm->_LookChanged(OZForm::kLookFrame);
}

void OZFrame::SetFocus(OZControl* arg_pControl)
{
    // A null pointer does not clear the focus; that takes KillFocus. Asking again for the control
    // that has the focus is ignored, so it gets no second OnFocus(1).
    if (!arg_pControl || !arg_pControl->CanCapture() || arg_pControl == _pFocused)
        return;
    // A control inside a hidden or disabled container can be neither seen nor used.
    for (const OZWinUIObject* pUp = arg_pControl; pUp && pUp != this; pUp = pUp->GetParent())
    {
        if (!pUp->IsVisible() || !pUp->IsEnabled())
            return;
    }
    // While the old control hears OnFocus(0), _pFocused still names it; the new control is entered
    // afterwards.
    if (OZControl* pPrevious = _pFocused)
    {
        pPrevious->SetFocused(0);
        pPrevious->OnFocus(0);
    }
    _pFocused = arg_pControl;
    arg_pControl->SetFocused(1);
    arg_pControl->OnFocus(1);
    Invalidate();
}

void OZFrame::KillFocus(OZControl* arg_pControl)
{
    // A container that is hidden, disabled or taken out of the tree takes the focus of everything
    // inside it along: the focused control may die with it, and must not keep the keys meanwhile.
    OZControl* pFocused = _pFocused;
    if (!arg_pControl || !pFocused)
        return;
    // The climb starts at the focused control itself. With an edit field focused inside a group, a
    // call for the field or the group clears the focus, while a call for a sibling of the field
    // runs off the top of the tree and changes nothing.
    const OZWinUIObject* pUp = pFocused;
    while (pUp && pUp != arg_pControl)
        pUp = pUp->GetParent();
    if (!pUp)
        return;
    // Cleared before the callbacks, so a KillFocus made from inside OnFocus(0) returns at once and
    // the control is not told twice.
    _pFocused = nullptr;
    pFocused->SetFocused(0);
    pFocused->OnFocus(0);
    Invalidate();
}

void OZFrame::ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate, const OZPoint* arg_pPoint)
{
    // Empty text is dropped here and does not reach the form; HideHint is the way to take a hint
    // down.
    if (_pForm && !arg_sText.empty())
        _pForm->ShowHint(arg_sText, arg_bFlag, arg_bImmediate, arg_pPoint);
}

void OZFrame::HideHint()
{
    if (_pForm)
        _pForm->HideHint();
}

uint32_t OZFrame::GetCursorPos(OZPoint& arg_rPoint, uint32_t arg_bFlag)
{
    return _pForm ? _pForm->GetCursorPos(arg_rPoint, arg_bFlag) : 0;
}

// ------------------------------------------------------------------ drawing

void OZFrame::Render(uint32_t arg_nTime)
{
    if (!_piRenderer)
        return;
    // Pending changes are validated before anything is painted. The optional effect then encloses
    // both the frame's own picture and its children, which are drawn after it.
    if (_nDirty != 0)
        Validate();
    if (_piFx)
        _piFx->Begin();
    Paint(arg_nTime);
    _DrawChildren(arg_nTime);
    if (_piFx)
        _piFx->End();
}

// ------------------------------------------------------------------ keys and wheel

void OZFrame::KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    // Tab is consumed even when there is nothing to move to, so the focused control does not get
    // its KeyDown. KeyUp has no such test: the release of Tab goes to whichever control has the
    // focus by then.
    if (arg_rKey.nCode == VK_TAB)
    {
        if (!_vpChildren.empty())
            _TabNext();
        return;
    }
    if (_pFocused)
        _pFocused->KeyDown(arg_rKey, arg_rModifiers);
}

void OZFrame::KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    if (_pFocused)
        _pFocused->KeyUp(arg_rKey, arg_rModifiers);
}

void OZFrame::MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers)
{
    // The wheel acts on the control under the pointer, wherever the keyboard is.
    OZControl* pHovered = OZControl::_pHovered;
    if (!pHovered || pHovered == this)
        return;
    // The wheel is passed on when the parent chain of the hovered control reaches this frame; for
    // a control of another tree it is dropped.
    for (OZWinUIObject* p = pHovered->GetParent(); p; p = p->GetParent())
    {
        if (p == this)
        {
            pHovered->MouseWheel(arg_nDelta, arg_rModifiers);
            return;
        }
    }
}

void OZFrame::_TabNext()
{
    // Depth first, each control before its children. A hidden or disabled control's subtree is not
    // entered: nothing in it can be seen or used.
    OZControl* pFocused = _pFocused;
    // With nothing focused, the first suitable control is taken. With A, B and C in order and B
    // focused, A is kept as pFirst, B sets bPassed and C is found; with C focused nothing follows,
    // so A is used. If the focused control is the sole candidate, pFirst stays null and the focus
    // does not move.
    bool bPassed = pFocused == nullptr;
    OZControl* pFound = nullptr;
    OZControl* pFirst = nullptr;
    // The lambda calls itself, hence the std::function. The pFound test in the loop also stops the
    // outer levels once an inner one has succeeded.
    std::function<void(OZControl*)> Walk = [&](OZControl* arg_pControl) {
        for (size_t i = 0; i < arg_pControl->GetChildCount() && !pFound; ++i)
        {
            auto* pChild = dynamic_cast<OZControl*>(arg_pControl->GetChild(i));
            if (!pChild || !pChild->IsVisible() || !pChild->IsEnabled())
                continue;
            if (pChild == pFocused)
                bPassed = true;
            else if (pChild->CanCapture())
            {
                if (!pFirst)
                    pFirst = pChild;
                if (bPassed)
                {
                    pFound = pChild;
                    return;
                }
            }
            Walk(pChild);
        }
    };
    Walk(this);
    if (!pFound)
        pFound = pFirst;   // wraps around to the first control that may take the focus
    if (pFound)
        SetFocus(pFound);
}

// ------------------------------------------------------------------ mouse

uint32_t OZFrame::ZoneAt(const OZPoint& arg_rPoint) const
{
    // With border 4 and a frame of 200 by 100, x from 0 to 3 is left, 4 to 195 middle and 196 to
    // 199 right, so (198, 50) gives 8. A border of 0 makes the edge ranges empty and the result 0.
    // The right and bottom tests use width and height alone, which relies on the frame lying at
    // (0, 0).
    const int32_t b = _nBorder;
    const int32_t x = arg_rPoint.x, y = arg_rPoint.y;
    const int32_t nLeft = _rcBounds.left, nTop = _rcBounds.top, W = _rcBounds.width, H = _rcBounds.height;
    const bool bLeft = x >= nLeft && x <= nLeft + b - 1;
    const bool bRight = x >= W - b && x <= W - 1;
    const bool bTop = y >= nTop && y <= nTop + b - 1;
    const bool bBottom = y >= H - b && y <= H - 1;
    const bool bMiddleY = y >= b && y <= H - b - 1;
    const bool bMiddleX = x >= b && x <= W - b - 1;
    if (bLeft && bTop)
        return 1;
    if (bRight && bTop)
        return 7;
    if (bLeft && bBottom)
        return 3;
    if (bRight && bBottom)
        return 9;
    if (bLeft && bMiddleY)
        return 2;
    if (bRight && bMiddleY)
        return 8;
    if (bMiddleX && bTop)
        return 4;
    if (bMiddleX && bBottom)
        return 6;
    return 0;
}

// Zones that face each other share a cursor because both resize along the same line; 0 and 5 get
// the arrow.
uint32_t OZFrame::CursorOfZone(uint32_t arg_nZone)
{
    switch (arg_nZone)
    {
    case 1:
    case 9: return 32642;   // north-west / south-east
    case 3:
    case 7: return 32643;   // north-east / south-west
    case 2:
    case 8: return 32644;   // west / east
    case 4:
    case 6: return 32645;    // north / south
    default: return 32512;   // arrow
    }
}

void OZFrame::_SetCursor(uint32_t arg_nZone)
{
    _hCursor = OZWinUI::SystemCursor(CursorOfZone(arg_nZone));
    ::SetCursor(_hCursor);
}

void OZFrame::MouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // _nZone keeps its last value while the pointer is over a child, so the capture test is what
    // stops a child's drag from resizing the form.
    if (!_bNoSize && arg_rModifiers.nButtons == 1 && _nZone != 0 && _pCaptured == this)
    {
        if (!_pForm)
            return;
        // The corner follows the cursor by its total travel since the press, not step by step, so
        // rounding or skipped moves cannot add up. Screen coordinates are needed because dragging
        // a left or top edge moves the form, and the frame's coordinates with it.
        const OZPoint ptCursor = ScreenCursor();
        const int32_t nx = _ptPressCorner.x + ptCursor.x - _ptPressCursor.x;
        const int32_t ny = _ptPressCorner.y + ptCursor.y - _ptPressCursor.y;
        const OZRect rc = *_pForm->GetBounds();
        // The edges opposite the dragged ones stay put. For a form from x = 100 to 399, dragging
        // the left edge 20 to the left gives nx = 80 and a width of 399 - 80 + 1 = 320; dragging
        // the right edge 10 to the right gives nx = 409 and a width of 310.
        switch (_nZone)
        {
        case 1: _pForm->Place(nx, ny, rc.right - nx + 1, rc.bottom - ny + 1); break;
        case 2: _pForm->Place(nx, rc.top, rc.right - nx + 1, rc.height); break;
        case 3: _pForm->Place(nx, rc.top, rc.right - nx + 1, ny - rc.top + 1); break;
        case 4: _pForm->Place(rc.left, ny, rc.width, rc.bottom - ny + 1); break;
        case 6: _pForm->Place(rc.left, rc.top, rc.width, ny - rc.top + 1); break;
        case 7: _pForm->Place(rc.left, ny, nx - rc.left + 1, rc.bottom - ny + 1); break;
        case 8: _pForm->Place(rc.left, rc.top, nx - rc.left + 1, rc.height); break;
        case 9: _pForm->Place(rc.left, rc.top, nx - rc.left + 1, ny - rc.top + 1); break;
        default: _SetCursor(0); break;
        }
        return;
    }
    if (!_pCaptured)
    {
        if (OZControl* pChild = _ChildAt(arg_rPoint))
        {
            const OZRect& rc = *pChild->GetBounds();
            pChild->MouseMove(OZPoint(arg_rPoint.x - rc.left, arg_rPoint.y - rc.top), arg_rModifiers);
            return;
        }
        // Without sizing the border is plain background: no zone, the arrow.
        _nZone = _bNoSize ? 0 : ZoneAt(arg_rPoint);
        _hCursor = OZWinUI::SystemCursor(CursorOfZone(_nZone));
        _HoverEnter(arg_rModifiers);
        ::SetCursor(_hCursor);
        return;
    }
    if (_pCaptured != this)
    {
        // The captured control may lie deep in the tree, so its absolute rectangle is subtracted,
        // where a direct child needs just its bounds. Outside the control the result can be
        // negative: with its left at 50, x = 40 becomes -10.
        const OZRect rc = _pCaptured->GetAbsoluteRect();
        _pCaptured->MouseMove(OZPoint(arg_rPoint.x - rc.left, arg_rPoint.y - rc.top), arg_rModifiers);
    }
}

void OZFrame::MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    OZControl::MouseDown(arg_rPoint, arg_rModifiers);
    if (arg_rModifiers.nButtons != 1 || _nZone < 1 || _nZone > 9 || !_pForm)
        return;
    if (_nZone == 5)
    {
        _SetCursor(0);
        return;
    }
    _ptPressCursor = ScreenCursor();
    const OZRect& rc = *_pForm->GetBounds();
    // The stored corner lies on the edges being dragged, so adding the cursor's travel gives their
    // new position. For the four side zones one coordinate goes unused, such as x in zone 4.
    switch (_nZone)
    {
    case 1:
    case 2:
    case 4: _ptPressCorner = OZPoint(rc.left, rc.top); break;
    case 3:
    case 6: _ptPressCorner = OZPoint(rc.left, rc.bottom); break;
    case 7:
    case 8: _ptPressCorner = OZPoint(rc.right, rc.top); break;
    default: _ptPressCorner = OZPoint(rc.right, rc.bottom); break;
    }
}

void OZFrame::MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // A release belongs to the control its press began on: with no press under way (one given up,
    // or begun elsewhere) it reaches no control under the pointer.
    if (!_pCaptured)
        return;
    if (_pCaptured != this)
    {
        const OZRect rc = _pCaptured->GetAbsoluteRect();
        _pCaptured->MouseUp(OZPoint(arg_rPoint.x - rc.left, arg_rPoint.y - rc.top), arg_rModifiers);
        return;
    }
    _OwnMouseUp(arg_rPoint, arg_rModifiers);
}

void OZFrame::_OwnMouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // The frame's own press ends here even when the release lands over a child (a resize that
    // ends over the client): routing it to the child would leave the frame pressed.
    _bDragging = 0;
    // Cleared before the hook and listeners run, so code they call already finds no press under
    // way.
    _pCaptured = nullptr;
    OnMouseUp(arg_rPoint, arg_rModifiers);
    First(_evMouseUp, Args<const OZPoint&, const OZModifiers&>(arg_rPoint, arg_rModifiers),
          Args<const OZPoint&>(arg_rPoint), Args<const OZModifiers&>(arg_rModifiers));
}

// ------------------------------------------------------------------ drag and drop

uint32_t OZFrame::_DragFind(IDragDropData* arg_pData, const OZPoint& arg_rPoint)
{
    if (!Holds(_rcBounds, arg_rPoint))
        return 0;
    // Children are asked from last to first. One that refuses the data does not end the search, so
    // an earlier child under the same point can still take it.
    for (size_t i = _vpChildren.size(); i-- > 0;)
    {
        auto* pChild = dynamic_cast<OZControl*>(_vpChildren[i]);
        if (!pChild || !pChild->IsVisible() || !pChild->IsEnabled())
            continue;
        const OZRect& rc = *pChild->GetBounds();
        if (Holds(rc, arg_rPoint) &&
            pChild->DragFind(arg_pData, OZPoint(arg_rPoint.x - rc.left, arg_rPoint.y - rc.top)))
            return 1;
    }
    return 0;
}

// ------------------------------------------------------------------ skin

void OZFrame::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    const OZXmlElement nonclient = arg_rElement.FirstChild("nonclient");
    if (nonclient.IsValid())
    {
        const OZXmlElement tool = nonclient.FirstChild("toolbar");
        if (tool.IsValid())
        {
            SetToolBarHeight(tool.GetAttrInt("height"));
            OZSkinColors colors;
            OZSkin::ReadColors(tool, colors, "bkgnd", nullptr);
            OZStrW asNames[6];
            OZSkin::ReadMaterial(tool, asNames, "bkgnd", nullptr);
            // This call makes the bar even if the height was 0 and SetToolBarHeight returned
            // early, so _piToolBar can be used below. It must stay ahead of those lines.
            SetToolBarBackground(asNames[OZAnimStyle::kDiffuse], colors);
            const std::string sId = tool.GetAttrStr("id");
            // Registration goes to the shared default context, not to arg_pContext, and the
            // destructor withdraws it from the same one.
            if (!sId.empty())
                OZWinUIContext::_sDefault.RegisterControl(sId, _piToolBar.PObject());
            _piToolBar->ReadSkin(tool, arg_pContext);
        }
        const OZXmlElement status = nonclient.FirstChild("statusbar");
        if (status.IsValid())
        {
            SetStatusBarHeight(status.GetAttrInt("height"));
            OZSkinColors colors;
            OZSkin::ReadColors(status, colors, "bkgnd", nullptr);
            OZStrW asNames[6];
            OZSkin::ReadMaterial(status, asNames, "bkgnd", nullptr);
            // As with the tool bar, this guarantees that _piStatusBar exists for the ReadSkin call
            // that follows.
            SetStatusBarBackground(asNames[OZAnimStyle::kDiffuse], colors);
            _piStatusBar->ReadSkin(status, arg_pContext);
        }
    }
    // The client is read whether or not a nonclient element was present.
    const OZXmlElement client = arg_rElement.FirstChild("client");
    if (client.IsValid())
        _pClient->ReadSkin(client, arg_pContext);
}
