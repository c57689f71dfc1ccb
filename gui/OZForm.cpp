/*
 * Forms make a tree: each has a frame with a client area, client forms placed inside that area
 * (_vpChildren) and child forms placed over the whole form (_vpChildForms). Layout, painting,
 * mouse input and drag searches go down the tree, while focus, hints, cursor queries and redraw
 * marks go up through the parent. The hovered form, the origin of a caption drag and the drop
 * point are static, so the forms share them, and DragDrop relies on the point left by the DragFind
 * before it. ShowModal runs a message loop that Close ends, and a Close from another thread first
 * travels to the form's own thread.
 */
#include "gui/OZForm.h"

#include "core/objects/OZMethod.h"
#include "gui/OZDamage.h"
#include "gui/OZDockable.h"
#include "gui/OZPlaceCache.h"
#include "gui/OZEventFire.h"
#include "gui/OZWinUI.h"

#include <algorithm>

using OZEventFire::Args;
using OZEventFire::First;

// Holds plain pointers without a reference, read and written under OZLock. A later form with the
// same name takes over the entry.
std::unordered_map<std::string, OZForm*> OZForm::_Registry;
// The form that last got a mouse enter. No reference is held, so the destructor clears it when
// that form dies.
OZForm* OZForm::_spHover = nullptr;
// Top left corner of the form when the current caption drag began; MoveStart adds the drag's
// offset to it.
OZPoint OZForm::_sptMoveOrigin;
// Last accepted drag point, in the coordinates of the form that DragFind returned.
OZPoint OZForm::_sptDrop;

namespace {

// Posted to the form thread's sink window: lParam is a form with a reference taken for the trip.
const UINT kMsgClose = WM_APP + 0x4F5;

// Finishes a Close asked for on another thread. The message is dispatched on the form's own
// thread, so the Close called here takes the direct path instead of posting again.
LRESULT CALLBACK SinkProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nMessage != kMsgClose)
        return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
    OZForm* pForm = reinterpret_cast<OZForm*>(arg_lParam);
    pForm->Close();
    // Gives back the reference Close took before posting. The form may be destroyed here, so it
    // must stay the last use of pForm.
    pForm->Release();
    return 0;
}

// One message-only window per thread that makes forms: closes asked for on other threads are
// dispatched there by whichever loop the thread runs (the main loop or a modal one).
HWND ThreadSink()
{
    // Kept per thread, because a window's messages are dispatched only on the thread that created
    // it. The IsWindow test makes a new sink if the old window has been destroyed.
    static thread_local HWND s_hwnd = nullptr;
    if (s_hwnd && IsWindow(s_hwnd))
        return s_hwnd;
    // The module that holds this code (the program, or the plug-in DLL inside a host).
    HMODULE hInstance = nullptr;
    // The address of SinkProc identifies the module, and the unchanged reference count means there
    // is no handle to free afterwards.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&SinkProc), &hInstance);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &SinkProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = L"OZFormSink";
    RegisterClassExW(&wc);   // fails harmlessly when the class exists
    // May give null on failure. Forms then still work, but a Close from another thread returns 0.
    s_hwnd = CreateWindowExW(0, L"OZFormSink", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, hInstance, nullptr);
    return s_hwnd;
}

// Both edges count as inside, because right and bottom name the last pixel: a rectangle with left
// 5 and width 10 has right 14 and holds x from 5 to 14.
bool Holds(const OZRect& arg_rc, const OZPoint& arg_pt)
{
    return arg_pt.x >= arg_rc.left && arg_pt.x <= arg_rc.right && arg_pt.y >= arg_rc.top && arg_pt.y <= arg_rc.bottom;
}

// Clamp(250, 0, 200) gives 200 and Clamp(-5, 0, 200) gives 0. The minimum is tested first, so the
// caller has to keep it no higher than the maximum for the result to meet both limits.
int32_t Clamp(int32_t arg_nValue, int32_t arg_nMin, int32_t arg_nMax)
{
    return arg_nValue < arg_nMin ? arg_nMin : std::min(arg_nValue, arg_nMax);
}

// A drag of a form itself (a dockable panel dragged by its caption moves under the pointer): that
// form is never its own target and never hides the targets beneath it.
OZForm* DraggedForm(IDragDropData* arg_pData)
{
    // The two payload types are unrelated template instances, so one cast cannot find both. Other
    // payloads, and a null one, give null, and then no form is skipped.
    if (auto* pDockable = dynamic_cast<OZDragDropData<OZDockable*>*>(arg_pData))
        return pDockable->GetData();
    auto* pDragged = dynamic_cast<OZDragDropData<OZForm*>*>(arg_pData);
    return pDragged ? pDragged->GetData() : nullptr;
}

}   // namespace

// The thread id and the sink window are taken together on the creating thread; Close relies on
// them belonging to the same thread. The optional parent takes its own reference through ChildAdd.
OZForm::OZForm(OZForm* arg_pParent, const std::string& arg_sName, uint32_t arg_bAsChild)
    : _frame(this), _sName(arg_sName), _nThreadId(GetCurrentThreadId()), _hwndSink(ThreadSink())
{
    _rcMaximized = OZRect(0, 0, 0, 0);
    _rcMaximized.right = _rcMaximized.bottom = -1;
    if (!_sName.empty())
    {
        OZWinUI::OZLock lock;
        _Registry[_sName] = this;
    }
    _frame.AddCaptionDragListener(OZMethodValue2<OZForm, const OZSize&, uint32_t>::Create(this, &OZForm::MoveStart));
    if (arg_pParent)
        arg_pParent->ChildAdd(this, arg_bAsChild);
}

OZForm::~OZForm()
{
    // Without this the next _HoverEnter would send a mouse leave to a dead form.
    if (_spHover == this)
        _spHover = nullptr;
    // The redraw mark, the destroy event and the focus release come before the unlinking because
    // they need the parent link to reach the forms above.
    OZForm::Invalidate();
    _evDestroy.Fire<OZForm*>(this);
    OZForm::KillFocus(this);
    // _Unlink rather than ChildRemove: the latter would call Release on an object that is already
    // being destroyed.
    if (OZForm* pParent = GetParentForm())
        pParent->_Unlink(this);
    _pParent = nullptr;
    // Walks a copy, since ChildRemove erases from the list itself. It also drops this form's
    // reference to the child, which may destroy it.
    const OZVector<OZForm*> vpChildForms = _vpChildForms;
    for (OZForm* pForm : vpChildForms)
        ChildRemove(pForm);
    const OZVector<OZWinUIObject*> vpClientForms = _vpChildren;
    for (OZWinUIObject* pForm : vpClientForms)
        ChildRemove(static_cast<OZForm*>(pForm));
    _UnregisterDialogHandlers();
    if (!_sName.empty())
    {
        OZWinUI::OZLock lock;
        auto it = _Registry.find(_sName);
        // A newer form may have taken the name; its entry must survive the death of this one.
        if (it != _Registry.end() && it->second == this)
            _Registry.erase(it);
    }
}

// Gives null for an unknown name. No reference is added for the caller and the lock ends on
// return, so the caller must know that the form stays alive.
OZForm* OZForm::Find(const std::string& arg_sName)
{
    OZWinUI::OZLock lock;
    auto it = _Registry.find(arg_sName);
    return it == _Registry.end() ? nullptr : it->second;
}

// ------------------------------------------------------------------ form lists

bool OZForm::Encloses(const OZForm* arg_pForm) const
{
    // Starts at the form itself, so a form encloses itself. ChildAdd uses this to refuse loops in
    // the tree.
    for (const OZForm* pForm = arg_pForm; pForm; pForm = pForm->GetParentForm())
    {
        if (pForm == this)
            return true;
    }
    return false;
}

// Takes a reference to the form and moves it here from its old parent. A null form, this form
// itself or one of its ancestors is ignored, and so is a form already in the requested list.
void OZForm::ChildAdd(OZForm* arg_pForm, uint32_t arg_bAsChild)
{
    if (!arg_pForm || arg_pForm->Encloses(this))
        return;
    // Only the requested list is searched, so a form can pass from one list to the other under the
    // same parent: ChildRemove below takes it out of the first.
    if (arg_bAsChild ? std::find(_vpChildForms.begin(), _vpChildForms.end(), arg_pForm) != _vpChildForms.end()
                     : std::find(_vpChildren.begin(), _vpChildren.end(), arg_pForm) != _vpChildren.end())
        return;
    // Must come before the old parent's ChildRemove, whose Release could otherwise destroy the
    // form halfway through the move. The reference becomes the one this parent holds.
    arg_pForm->AddRef();
    if (OZForm* pOldParent = arg_pForm->GetParentForm())
        pOldParent->ChildRemove(arg_pForm);
    arg_pForm->_pParent = this;
    arg_pForm->_bAsChild = arg_bAsChild ? 1 : 0;
    arg_pForm->SetRenderer(_piRenderer);
    {
        OZWinUI::OZLock lock;
        if (arg_bAsChild)
            _vpChildForms.push_back(arg_pForm);
        else
            _vpChildren.push_back(arg_pForm);
    }
    // The form was sized for its old parent. A maximized form is maximized again in the new one,
    // and an aligned or anchored form measures its anchors against the new area before being laid
    // out there.
    if (arg_pForm->_nState == kMaximized)
        arg_pForm->Maximize();
    else if (arg_pForm->_nAlign != kAlignNone || arg_pForm->_nAnchors != 0)
    {
        arg_pForm->_TakeAnchorsIn(arg_pForm->_ReferenceArea());
        arg_pForm->Layout();
    }
}

// Drops the form and the reference held by the list; a form in neither list is left alone.
void OZForm::ChildRemove(OZForm* arg_pForm)
{
    if (!arg_pForm)
        return;
    auto itClient = std::find(_vpChildren.begin(), _vpChildren.end(), arg_pForm);
    auto itChild = std::find(_vpChildForms.begin(), _vpChildForms.end(), arg_pForm);
    if (itClient == _vpChildren.end() && itChild == _vpChildForms.end())
        return;
    {
        OZWinUI::OZLock lock;
        if (itClient != _vpChildren.end())
            _vpChildren.erase(itClient);
        else
            _vpChildForms.erase(itChild);
    }
    // Done while the parent link still stands, so that the forms above are marked for redraw as
    // well.
    arg_pForm->Invalidate();
    // Once unlinked it can no longer reach the window to give the focus up as it dies.
    ForgetForm(arg_pForm);
    arg_pForm->_pParent = nullptr;
    // May destroy the form, so nothing may use it afterwards.
    arg_pForm->Release();
}

// Used by a dying child: it erases the entry without Release, as the reference count has already
// run out.
void OZForm::_Unlink(OZForm* arg_pForm)
{
    OZWinUI::OZLock lock;
    auto itClient = std::find(_vpChildren.begin(), _vpChildren.end(), arg_pForm);
    if (itClient != _vpChildren.end())
        _vpChildren.erase(itClient);
    auto itChild = std::find(_vpChildForms.begin(), _vpChildForms.end(), arg_pForm);
    if (itChild != _vpChildForms.end())
        _vpChildForms.erase(itChild);
}

void OZForm::ClientAdd(OZControl* arg_pControl)
{
    _frame.GetClient()->ChildAdd(arg_pControl);
}

// The end of a list is the front: Paint draws in list order and _HitForm searches backwards. The
// form moves only within its own list, so a client form still stays beneath the child forms.
void OZForm::ChildToFront(OZForm* arg_pForm)
{
    OZWinUI::OZLock lock;
    auto itClient = std::find(_vpChildren.begin(), _vpChildren.end(), arg_pForm);
    if (itClient != _vpChildren.end())
    {
        _vpChildren.erase(itClient);
        _vpChildren.push_back(arg_pForm);
        return;
    }
    auto itChild = std::find(_vpChildForms.begin(), _vpChildForms.end(), arg_pForm);
    if (itChild != _vpChildForms.end())
    {
        _vpChildForms.erase(itChild);
        _vpChildForms.push_back(arg_pForm);
    }
}

void OZForm::SetRenderer(const OZAutoInterface<IRenderer>& arg_piRenderer)
{
    // The base call comes with separate steps for the frame and the child forms, which hold
    // renderers of their own.
    OZWinUIObject::SetRenderer(arg_piRenderer);
    _frame.SetRenderer(arg_piRenderer);
    for (OZForm* pForm : _vpChildForms)
        pForm->SetRenderer(arg_piRenderer);
}

// ------------------------------------------------------------------ layout

OZRect OZForm::_ReferenceArea()
{
    // The area that alignment and anchors are measured in: the parent's whole bounds for a child
    // form, its client area for a client form, and an empty rectangle without a parent.
    OZForm* pParent = GetParentForm();
    if (!pParent)
        return OZRect();
    return _bAsChild ? *pParent->GetBounds() : *pParent->_frame.GetClient()->GetBounds();
}

// Limits, docks and stores the bounds without firing events, and answers which of kMoved and
// kSized apply. The position is limited first and docked afterwards; the result of docking is not
// limited again.
uint32_t OZForm::_WriteBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                              uint32_t arg_bOriginWhenMaximized)
{
    // With the flag set, a maximized form asks for position 0, 0 whatever the caller passed.
    const bool bOrigin = arg_bOriginWhenMaximized && _nState == kMaximized;
    int32_t nX = Clamp(bOrigin ? 0 : arg_nX, _nMinX, _nMaxX);
    int32_t nY = Clamp(bOrigin ? 0 : arg_nY, _nMinY, _nMaxY);
    int32_t nWidth = Clamp(arg_nWidth, _nMinW, _nMaxW);
    int32_t nHeight = Clamp(arg_nHeight, _nMinH, _nMaxH);
    if (OZForm* pParent = GetParentForm())
        _ApplyDock(*pParent->_frame.GetClient()->GetBounds(), nX, nY, nWidth, nHeight);
    const OZRect& rcNow = *GetBounds();
    // Compared before the store, since rcNow may refer to the very rectangle that is overwritten
    // next.
    const uint32_t nChanged = (nX != rcNow.left || nY != rcNow.top ? uint32_t(kMoved) : 0u) |
                              (nWidth != rcNow.width || nHeight != rcNow.height ? uint32_t(kSized) : 0u);
    (_nState == kMaximized ? _rcMaximized : _rcBounds) = OZRect(nX, nY, nWidth, nHeight);
    if (nChanged)
        OZPlaceCache::Moved();
    return nChanged;
}

// Events fire only for what really changed, after the new bounds are stored. Children are laid out
// before the size event, so its listeners find them in their new places.
void OZForm::SetBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
{
    const uint32_t nChanged = _WriteBounds(arg_nX, arg_nY, arg_nWidth, arg_nHeight, 1);
    const OZRect& rc = *GetBounds();
    if (nChanged & kMoved)
        _evMove.Fire<const OZPoint&>(OZPoint(rc.left, rc.top));
    if (nChanged & kSized)
    {
        _nDirty |= kDirtySize;
        OnSize(rc.width, rc.height);
        LayoutChildren();
        _evSize.Fire<const OZSize&>(OZSize(rc.width, rc.height));
    }
}

// Unlike SetBounds this also records the anchors anew, so the next Layout keeps the new place
// instead of going back to the old one. A form that fills its parent cannot be placed.
void OZForm::Place(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (_nAlign == kAlignFill)
        return;
    SetBounds(arg_nX, arg_nY, arg_nWidth, arg_nHeight);
    _TakeAnchorsIn(_ReferenceArea());
}

void OZForm::Layout()
{
    if (GetParentForm())
    {
        const OZRect rcArea = _ReferenceArea();
        const OZRect& rc = *GetBounds();
        // Anchors win over the maximized state, and that wins over alignment. A form with none of
        // them keeps its bounds.
        if (_nAnchors != 0)
        {
            const OZRect rcNew = _AnchoredIn(rcArea);
            SetBounds(rcNew.left, rcNew.top, rcNew.width, rcNew.height);
        }
        else if (_nState == kMaximized)
            SetBounds(-_nBorder, -_nBorder, rcArea.width + 2 * _nBorder, rcArea.height + 2 * _nBorder);
        else
        {
            switch (_nAlign)
            {
            case kAlignLeft: SetBounds(0, 0, rc.width, rcArea.height); break;
            case kAlignTop: SetBounds(0, 0, rcArea.width, rc.height); break;
            // In an area 800 wide a form 200 wide goes to x = 600 and takes the full height.
            case kAlignRight: SetBounds(rcArea.width - rc.width, 0, rc.width, rcArea.height); break;
            case kAlignBottom: SetBounds(0, rcArea.height - rc.height, rcArea.width, rc.height); break;
            case kAlignFill: SetBounds(0, 0, rcArea.width, rcArea.height); break;
            default: break;
            }
        }
    }
    // Runs even when the bounds stayed the same, so the layout still reaches the forms further
    // down.
    LayoutChildren();
}

void OZForm::LayoutChildren()
{
    const OZRect& rc = *GetBounds();
    _frame.Place(0, 0, rc.width, rc.height);
    // Copies are walked because a size or move handler may add or remove forms during the loop.
    const OZVector<OZForm*> vpChildForms = _vpChildForms;
    for (OZForm* pForm : vpChildForms)
        pForm->Layout();
    const OZVector<OZWinUIObject*> vpClientForms = _vpChildren;
    for (OZWinUIObject* pForm : vpClientForms)
        pForm->Layout();
}

// The offset counts from the start of the drag, not from the previous call. A form that began at
// (100, 50) with offset (30, -10) goes to (130, 40), however many calls came between. Only a form
// in the normal state moves.
void OZForm::MoveStart(const OZSize& arg_rOffset, uint32_t arg_bBegin)
{
    if (_nState != kNormal)
        return;
    if (arg_bBegin)
        _sptMoveOrigin = OZPoint(_rcBounds.left, _rcBounds.top);
    MoveTo(_sptMoveOrigin.x + arg_rOffset.width, _sptMoveOrigin.y + arg_rOffset.height);
}

void OZForm::MoveTo(int32_t arg_nX, int32_t arg_nY)
{
    const OZRect& rc = *GetBounds();
    Place(arg_nX, arg_nY, rc.width, rc.height);
}

void OZForm::MapToForm(OZRect& arg_rOut, const OZRect& arg_rRect, uint32_t arg_bClient)
{
    // With the client area at (4, 24), a client rectangle at (10, 10) becomes (14, 34) in the
    // form; the size stays the same.
    const OZRect& rcOrigin = arg_bClient ? *_frame.GetClient()->GetBounds() : *_frame.GetBounds();
    arg_rOut = OZRect(arg_rRect.left + rcOrigin.left, arg_rRect.top + rcOrigin.top, arg_rRect.width, arg_rRect.height);
}

// ------------------------------------------------------------------ requests passed up

void OZForm::SetFocus(OZForm* arg_pForm)
{
    // This and the requests below climb one parent at a time. Here, a form without a parent drops
    // the request or answers 0.
    if (OZForm* pParent = GetParentForm())
        pParent->SetFocus(arg_pForm);
}

void OZForm::KillFocus(OZForm* arg_pForm)
{
    if (OZForm* pParent = GetParentForm())
        pParent->KillFocus(arg_pForm);
}

void OZForm::ForgetForm(const OZForm* arg_pForm)
{
    if (OZForm* pParent = GetParentForm())
        pParent->ForgetForm(arg_pForm);
}

uint32_t OZForm::PassOn(uint32_t arg_nCode, uintptr_t arg_nValue)
{
    OZForm* pParent = GetParentForm();
    return pParent ? pParent->PassOn(arg_nCode, arg_nValue) : 0;
}

uint32_t OZForm::IsDragging()
{
    OZForm* pParent = GetParentForm();
    return pParent ? pParent->IsDragging() : 0;
}

void OZForm::ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate, const OZPoint* arg_pPoint)
{
    if (OZForm* pParent = GetParentForm())
        pParent->ShowHint(arg_sText, arg_bFlag, arg_bImmediate, arg_pPoint);
}

void OZForm::HideHint()
{
    if (OZForm* pParent = GetParentForm())
        pParent->HideHint();
}

uint32_t OZForm::GetCursorPos(OZPoint& arg_rPoint, uint32_t arg_bFlag)
{
    OZForm* pParent = GetParentForm();
    return pParent ? pParent->GetCursorPos(arg_rPoint, arg_bFlag) : 0;
}

void OZForm::DragStart(IDragDropData* arg_pData, IDrawable* arg_pImage)
{
    if (OZForm* pParent = GetParentForm())
        pParent->DragStart(arg_pData, arg_pImage);
}

void OZForm::Invalidate()
{
    // Marks this form and its ancestors. Relaxed order is enough for the flag itself, but it does
    // not publish other data to the painting thread.
    _bRedraw.store(1, std::memory_order_relaxed);
    if (OZForm* pParent = GetParentForm())
        pParent->Invalidate();
}

void OZForm::_LookChanged(uint32_t arg_nWhere)
{
    // The ancestors get kLookForms, which leads _CollectLook down to this form. Release order
    // pairs with the exchange there, so changes made before the mark are visible to the collector.
    _nLook.fetch_or(arg_nWhere, std::memory_order_release);
    if (OZForm* pParent = GetParentForm())
        pParent->_LookChanged(kLookForms);
}

void OZForm::_CollectLook(OZDamage& arg_rDamage)
{
    // Taken and cleared in one step before the walk: a mark set during the walk stays for the next
    // collection instead of being lost.
    const uint32_t nLook = _nLook.exchange(0, std::memory_order_acq_rel);
    // The frame's controls and a plain form inside draw onto the same surface as this form.
    if (nLook & kLookFrame)
        _frame._CollectLook(arg_rDamage);
    if (nLook & kLookForms)
    {
        for (OZWinUIObject* pForm : _vpChildren)
            static_cast<OZForm*>(pForm)->_CollectLook(arg_rDamage);
        for (OZForm* pForm : _vpChildForms)
            pForm->_CollectLook(arg_rDamage);
    }
}

bool OZForm::_AnyRedraw() const
{
    // A form that is not drawn (hidden popups, hints) repaints when it shows, with a whole frame.
    if (_fAlpha == 0.0f)
        return false;
    // Only a form with a surface of its own repaints on its flag; a plain form draws with its parent.
    if (_bRedraw.load(std::memory_order_relaxed) && dynamic_cast<const OZFormGL*>(this))
        return true;
    // Only the forms that Paint draws (at least 2 x 2 pixels inside) clear their flags.
    for (OZWinUIObject* pForm : _vpChildren)
    {
        // _Shows applies the same test as Paint. Without it a form outside the visible part would
        // keep its flag set and ask for repaints without end.
        if (const_cast<OZForm*>(this)->_Shows(*pForm->GetBounds()) && static_cast<OZForm*>(pForm)->_AnyRedraw())
            return true;
    }
    for (OZForm* pForm : _vpChildForms)
    {
        if (const_cast<OZForm*>(this)->_Shows(*pForm->GetBounds()) && pForm->_AnyRedraw())
            return true;
    }
    return false;
}

// ------------------------------------------------------------------ look

void OZForm::OnActivate()
{
    _ShowActive(1);
}

void OZForm::OnDeactivate()
{
    _ShowActive(0);
}

void OZForm::_ShowActive(uint32_t arg_bActive)
{
    _frame.GetCaption()->ShowActive(arg_bActive);
}

void OZForm::SetCaption(const OZStrW& arg_sText)
{
    _frame.GetCaption()->GetTitle()->SetText(arg_sText);
    _frame.GetCaption()->FitTitle();
}

void OZForm::SetBackground(const OZStrW& arg_sName, const OZSkinColors& arg_rColors)
{
    _frame.SetImage(arg_sName, OZImage::kStretch, OZAnimStyle::kDiffuse);
    arg_rColors.CopyTo(_frame.GetLook().material);
    _frame.Invalidate();
}

void OZForm::SetBorder(int32_t arg_nBorder)
{
    // Kept here as well as in the frame, because Layout adds it to the size of a maximized form.
    _nBorder = arg_nBorder;
    _frame.SetBorder(arg_nBorder);
    _frame.LayoutAgain();
}

void OZForm::SetCaptionButtonIcon(const OZStrW& arg_sName, uint32_t arg_nKind)
{
    // While the frame reports IsNoSize, requests for the maximize button are ignored, here and in
    // the three methods below.
    if (arg_nKind == OZCaption::kMaximize && _frame.IsNoSize())
        return;
    _frame.GetCaption()->SetButtonIcon(arg_sName, arg_nKind);
}

void OZForm::PlaceCaptionButton(const OZRect& arg_rRect, uint32_t arg_nKind)
{
    if (arg_nKind == OZCaption::kMaximize && _frame.IsNoSize())
        return;
    OZCaption* pCaption = _frame.GetCaption();
    if (OZCaption::OZCapBtn* pButton = pCaption->CreateButton(arg_nKind))
    {
        // x counts from the caption's right edge.
        const int32_t nWidth = pCaption->GetBounds()->width;
        // In a caption 300 wide, a rectangle with left 5 and width 20 puts the button at x = 275,
        // 5 pixels from the right edge.
        pButton->Place(nWidth - arg_rRect.left - arg_rRect.width, arg_rRect.top, arg_rRect.width, arg_rRect.height);
        pCaption->FitTitle();
    }
}

void OZForm::SetCaptionButtonColors(const OZSkinColors& arg_rColors, uint32_t arg_nState, uint32_t arg_nKind)
{
    if (arg_nKind == OZCaption::kMaximize && _frame.IsNoSize())
        return;
    _frame.GetCaption()->SetButtonColors(arg_rColors, arg_nState, arg_nKind);
}

void OZForm::SetCaptionButtonBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nKind)
{
    if (arg_nKind == OZCaption::kMaximize && _frame.IsNoSize())
        return;
    if (OZCaption::OZCapBtn* pButton = _frame.GetCaption()->CreateButton(arg_nKind))
        pButton->SetBackground(arg_sName, arg_nState, OZAnimStyle::kDiffuse);
}

// ------------------------------------------------------------------ drawing

void OZForm::Render(uint32_t arg_nTime)
{
    // A fully transparent form, one without a parent and one without a renderer draw nothing.
    if (_fAlpha != 0.0f && _pParent && _piRenderer)
        Paint(arg_nTime);
}

// Tells whether at least 2 x 2 pixels of the rectangle lie inside this form. In a form 100 wide, a
// rectangle starting at x = 98 can still show two columns, while one starting at 99 leaves a
// single column and is skipped.
bool OZForm::_Shows(const OZRect& arg_rc)
{
    const OZRect& rc = *GetBounds();
    const int32_t nLeft = std::max(arg_rc.left, 0);
    const int32_t nTop = std::max(arg_rc.top, 0);
    const int32_t nRight = std::min(arg_rc.right, rc.width - 1);
    const int32_t nBottom = std::min(arg_rc.bottom, rc.height - 1);
    return nRight - nLeft + 1 >= 2 && nBottom - nTop + 1 >= 2;
}

// Draws from back to front: the frame, the client forms clipped to the client area, then the child
// forms without that clip. _HitForm searches in the opposite order, so the two must change
// together.
void OZForm::Paint(uint32_t arg_nTime)
{
    _frame.Render(arg_nTime);
    WINGL::IWinGL* piWinGL = _piRenderer ? _piRenderer->GetWinGL() : nullptr;
    const OZRect& rcClient = *_frame.GetClient()->GetBounds();
    OZRect rcClip;
    MapToForm(rcClip, OZRect(0, 0, rcClient.width, rcClient.height), 1);
    if (piWinGL)
        piWinGL->SetClip2(OZPaintLimit::Cut(rcClip), 1);
    for (size_t i = 0; i < _vpChildren.size() && !OZPaintStop::Now(); ++i)
    {
        OZWinUIObject* pForm = _vpChildren[i];
        if (_Shows(*pForm->GetBounds()))
            pForm->Render(arg_nTime);
    }
    // Reached also when the paint is stopped early, so the clip pushed above does not stay on the
    // stack.
    if (piWinGL)
        piWinGL->PopClip();
    for (size_t i = 0; i < _vpChildForms.size() && !OZPaintStop::Now(); ++i)
    {
        OZForm* pForm = _vpChildForms[i];
        if (_Shows(*pForm->GetBounds()))
            pForm->Render(arg_nTime);
    }
}

// ------------------------------------------------------------------ mouse

OZForm* OZForm::_HitForm(const OZPoint& arg_rPoint, OZPoint& arg_rLocal, OZForm* arg_pSkip) const
{
    // Writes the local point only on a hit. Hidden, disabled and skipped forms let the search go
    // on to the forms beneath them.
    const auto Hit = [&](OZForm* arg_pForm, const OZPoint& arg_rIn) {
        const OZRect& rc = *arg_pForm->GetBounds();
        if (arg_pForm == arg_pSkip || !arg_pForm->_bVisible || !arg_pForm->_bEnabled || !Holds(rc, arg_rIn))
            return false;
        arg_rLocal = OZPoint(arg_rIn.x - rc.left, arg_rIn.y - rc.top);
        return true;
    };
    for (size_t i = _vpChildForms.size(); i-- > 0;)
    {
        if (Hit(_vpChildForms[i], arg_rPoint))
            return _vpChildForms[i];
    }
    const OZRect& rcClient = *_frame.GetClient()->GetBounds();
    // Client forms are placed relative to the client area. With the client at (4, 24), the point
    // (50, 40) becomes (46, 16), and a form at (10, 10) there receives (36, 6).
    const OZPoint ptClient(arg_rPoint.x - rcClient.left, arg_rPoint.y - rcClient.top);
    for (size_t i = _vpChildren.size(); i-- > 0;)
    {
        auto* pForm = static_cast<OZForm*>(_vpChildren[i]);
        if (Hit(pForm, ptClient))
            return pForm;
    }
    return nullptr;
}

// Moves the hover to this form: the old form gets its leave before this one gets its enter, and
// nothing fires while the pointer stays on the same form.
void OZForm::_HoverEnter(const OZModifiers& arg_rModifiers)
{
    if (_spHover == this)
        return;
    if (OZForm* pPrevious = _spHover)
    {
        pPrevious->OnMouseLeave(arg_rModifiers);
        First(pPrevious->_evMouseLeave, Args<OZForm*, const OZModifiers&>(pPrevious, arg_rModifiers),
              Args<OZForm*>(pPrevious), Args<const OZModifiers&>(arg_rModifiers));
    }
    _spHover = this;
    OnMouseEnter(arg_rModifiers);
    First(_evMouseEnter, Args<OZForm*, const OZModifiers&>(this, arg_rModifiers), Args<OZForm*>(this),
          Args<const OZModifiers&>(arg_rModifiers));
}

void OZForm::MouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    OZPoint ptLocal;
    // The deepest form under the point handles the move alone. The forms above it neither fire
    // move events nor take the hover.
    if (OZForm* pForm = _HitForm(arg_rPoint, ptLocal))
    {
        pForm->MouseMove(ptLocal, arg_rModifiers);
        return;
    }
    OnMouseMove(arg_rPoint, arg_rModifiers);
    First(_evMouseMove, Args<const OZPoint&, const OZModifiers&>(arg_rPoint, arg_rModifiers),
          Args<const OZPoint&>(arg_rPoint), Args<const OZModifiers&>(arg_rModifiers));
    _HoverEnter(arg_rModifiers);
    _frame.MouseMove(arg_rPoint, arg_rModifiers);
}

void OZForm::MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // Called at each level on the way down, so the deepest form makes the last call.
    SetCapture(this);
    OZPoint ptLocal;
    if (OZForm* pForm = _HitForm(arg_rPoint, ptLocal))
    {
        pForm->MouseDown(ptLocal, arg_rModifiers);
        return;
    }
    // _HitForm already leaves out hidden forms, so this matters for the form where the walk
    // starts.
    if (!_bVisible)
        return;
    SetFocus(this);
    OnMouseDown(arg_rPoint, arg_rModifiers);
    First(_evMouseDown, Args<const OZPoint&, const OZModifiers&>(arg_rPoint, arg_rModifiers),
          Args<const OZPoint&>(arg_rPoint), Args<const OZModifiers&>(arg_rModifiers));
    _frame.MouseDown(arg_rPoint, arg_rModifiers);
}

void OZForm::MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    ReleaseCapture();
    OZPoint ptLocal;
    if (OZForm* pForm = _HitForm(arg_rPoint, ptLocal))
    {
        pForm->MouseUp(ptLocal, arg_rModifiers);
        return;
    }
    OnMouseUp(arg_rPoint, arg_rModifiers);
    First(_evMouseUp, Args<const OZPoint&, const OZModifiers&>(arg_rPoint, arg_rModifiers),
          Args<const OZPoint&>(arg_rPoint), Args<const OZModifiers&>(arg_rModifiers));
    _frame.MouseUp(arg_rPoint, arg_rModifiers);
}

void OZForm::MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    OZPoint ptLocal;
    if (OZForm* pForm = _HitForm(arg_rPoint, ptLocal))
    {
        pForm->MouseDouble(ptLocal, arg_rModifiers);
        return;
    }
    _frame.MouseDouble(arg_rPoint, arg_rModifiers);
}

void OZForm::MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers)
{
    _frame.MouseWheel(arg_nDelta, arg_rModifiers);
}

// ------------------------------------------------------------------ keys

void OZForm::KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    const OZVector<OZShortcut> vShortcuts = _vShortcuts;   // a handler may add shortcuts
    for (const OZShortcut& rShortcut : vShortcuts)
    {
        // More than one shortcut may match and fire, and the frame still receives the key
        // afterwards.
        if (rShortcut.piHandler && rShortcut.oKey == arg_rKey && rShortcut.oModifiers == arg_rModifiers)
            rShortcut.piHandler->Fire(0);
    }
    _frame.KeyDown(arg_rKey, arg_rModifiers);
}

void OZForm::KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    if (_bModal && arg_rKey.nCode == VK_ESCAPE)
    {
        // Set before Close, so ShowModal answers with a cancel. The frame does not see this
        // Escape.
        _nModalResult = kResultCancel;
        Close();
        return;
    }
    _frame.KeyUp(arg_rKey, arg_rModifiers);
}

// ------------------------------------------------------------------ show, close, modal loop

void OZForm::Show(uint32_t arg_bVisible, uint32_t arg_bNotify)
{
    arg_bVisible = arg_bVisible ? 1 : 0;
    if (arg_bVisible == _bVisible)
        return;
    _bVisible = arg_bVisible;
    const float fTarget = arg_bVisible ? 1.0f : 0.0f;
    if (_fAlpha != fTarget)
    {
        // Start, current and target are set together, so the form appears or vanishes at once with
        // no fade left running.
        _fAlphaStart = _fAlpha = _fAlphaTarget = fTarget;
        Invalidate();
    }
    if (arg_bNotify)
    {
        if (arg_bVisible)
            SetFocus(this);
        else
            KillFocus(this);
    }
    OnVisible(arg_bVisible);
    _evVisible.Fire<int32_t>(static_cast<int32_t>(arg_bVisible));
    // Comes after the visible event, so the listeners still work with a form that has not been
    // handed over for release.
    if (!arg_bVisible && _bReleaseHidden)
        OZWinUI::ReleaseLater(this);
}

// Hides the form if CanClose agrees, and ends its modal loop if it has one. From another thread, 1
// means only that the request was posted: CanClose may still refuse it later.
uint32_t OZForm::Close()
{
    if (GetCurrentThreadId() != _nThreadId)
    {
        // The form's own thread closes it; here nothing of the form may be touched.
        AddRef();
        // On success the reference travels with the message and SinkProc releases it; on failure
        // it is given back here.
        if (!_hwndSink || !PostMessageW(_hwndSink, kMsgClose, 0, reinterpret_cast<LPARAM>(this)))
        {
            Release();
            return 0;
        }
        return 1;
    }
    if (!CanClose())
        return 0;
    Show(0, 1);
    // One quit per modal run: a second WM_QUIT would stay in the queue and end the loop outside
    // this one.
    if (_bModal && !_bQuitPosted)
    {
        _bQuitPosted = 1;
        PostThreadMessageW(_nModalThread, WM_QUIT, 0, 0);
    }
    return 1;
}

// Shows the form and dispatches the thread's messages until Close posts the quit, then returns the
// modal result. An optional layer becomes its parent and is shown with it. The result starts as
// cancel, so closing without an explicit answer counts as a cancel.
int32_t OZForm::ShowModal(OZForm* arg_pLayer)
{
    AddRef();   // a handler inside the loop may drop the last other reference
    _nModalResult = kResultCancel;
    _bModal = 1;
    _bQuitPosted = 0;
    _nModalThread = GetCurrentThreadId();
    if (arg_pLayer)
    {
        arg_pLayer->ChildAdd(this, 1);
        arg_pLayer->Show(1, 1);
    }
    // A hint shown or pending for a control behind the prompt would stand over it, or come up later.
    HideHint();
    Show(1, 1);
    MSG msg = {};
    BOOL nGot;
    // GetMessageW gives 0 for WM_QUIT and -1 on failure. Both end the loop, but only the 0 case
    // may lead to a quit being posted again.
    while ((nGot = GetMessageW(&msg, nullptr, 0, 0)) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // A quit that this form did not post belongs to an outer loop (the program ends): it goes back
    // into the queue, so that loop ends too.
    if (nGot == 0 && !_bQuitPosted)
        PostQuitMessage(static_cast<int>(msg.wParam));
    _bQuitPosted = 0;
    if (arg_pLayer)
        arg_pLayer->Show(0, 1);
    _bModal = 0;
    // Read before Release, which may destroy the form.
    const int32_t nResult = static_cast<int32_t>(_nModalResult);
    Release();
    return nResult;
}

// ------------------------------------------------------------------ drag and drop

OZForm* OZForm::DragFind(IDragDropData* arg_pData, const OZPoint& arg_rPoint)
{
    // Finds the form that accepts the drag at this point. The form's own DragOver is asked first,
    // then its listeners until one accepts; the answer is only a fallback, as a deeper form that
    // accepts wins.
    OZForm* pCandidate = DragOver(arg_pData, arg_rPoint) ? this : nullptr;
    const DRAGDROPSTRUCT record = {arg_pData, &arg_rPoint};
    for (size_t i = 0; i < _evDragOver.GetCount() && !pCandidate; ++i)
    {
        const OZEventList::ENTRY entry = _evDragOver.GetEntry(i);   // held during the call
        int32_t nAccept = 0;
        // A listener has one of two shapes: one writes its answer into nAccept, the other returns
        // it. A listener of neither kind leaves 0 and does not accept.
        if (auto* pPlain = dynamic_cast<IEventDragOver*>(entry.piListener.PObject()))
            pPlain->Fire(record, nAccept, entry.nUserValue);
        else if (auto* pMove = dynamic_cast<IEventDDMove*>(entry.piListener.PObject()))
            nAccept = static_cast<int32_t>(pMove->DragMove(arg_pData, arg_rPoint, entry.nUserValue));
        if (nAccept != 0)
            pCandidate = this;
    }
    OZPoint ptLocal;
    OZForm* pAnswer;
    if (OZForm* pHit = _HitForm(arg_rPoint, ptLocal, DraggedForm(arg_pData)))
    {
        // A deeper form that answers stores its own point.
        if (OZForm* pFound = pHit->DragFind(arg_pData, ptLocal))
            return pFound;
        // The frame's controls are not asked here, because the form that was hit covers them at
        // this point.
        pAnswer = pCandidate;
    }
    else
        pAnswer = _frame._DragFind(arg_pData, arg_rPoint) ? this : pCandidate;
    // Stored only by the form that answers, so the point is in the coordinates DragDrop needs.
    if (pAnswer)
        _sptDrop = arg_rPoint;
    return pAnswer;
}

void OZForm::DragDrop(IDragDropData* arg_pData)
{
    // Copied first, because the static point would change if a handler started another drag search
    // during the drop.
    const OZPoint ptDrop = _sptDrop;
    Drop(arg_pData, ptDrop);
    First(_evDrop, Args<IDragDropData*, const OZPoint&>(arg_pData, ptDrop), Args<IDragDropData*>(arg_pData),
          Args<const OZPoint&>(ptDrop));
    _frame.DragDrop(arg_pData, ptDrop);
}
