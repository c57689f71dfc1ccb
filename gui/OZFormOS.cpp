#include "gui/OZFormOS.h"

#include "core/files/OZFS.h"
#include "core/files/OZResource.h"
#include "core/log/OZLog.h"
#include "core/system/OZClock.h"
#include "core/system/OZGiveUp.h"
#include "core/text/OZString.h"
#include "gui/OZDamage.h"
#include "gui/OZDesktop.h"
#include "gui/OZDragImage.h"
#include "gui/OZFormGL.h"
#include "gui/OZPointer.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZCaption.h"

#include <shellapi.h>

#include <algorithm>
#include <vector>

HCURSOR OZFormOS::_shCursor = nullptr;
DWORD OZFormOS::_snPressTime = 0;
OZPoint OZFormOS::_sptPress;
HWND OZFormOS::_shwndPress = nullptr;
DWORD OZFormOS::_snDoubleClickTime = 0;

namespace {

const wchar_t* const kClassName = L"OZFormOS";

HCURSOR Arrow()
{
    return OZWinUI::SystemCursor(32512);
}

bool KeyIsDown(int arg_nKey)
{
    return (GetKeyState(arg_nKey) & 0x8000) != 0;
}

OZModifiers KeyModifiers()
{
    return OZModifiers(0, KeyIsDown(VK_CONTROL), KeyIsDown(VK_SHIFT), KeyIsDown(VK_MENU));
}

OZPoint PointOf(LPARAM arg_lParam)
{
    return OZPoint(static_cast<int16_t>(LOWORD(arg_lParam)), static_cast<int16_t>(HIWORD(arg_lParam)));
}

// What this thread's windows took of COM: once per thread, given back by ThreadEnd.
thread_local uint32_t t_bCom = 0;

bool Inside(const OZRect& arg_rRect, const OZPoint& arg_rPoint)
{
    return arg_rPoint.x >= arg_rRect.left && arg_rPoint.x <= arg_rRect.right && arg_rPoint.y >= arg_rRect.top &&
           arg_rPoint.y <= arg_rRect.bottom;
}

}   // namespace

OZFormOS::OZFormOS(const OZAutoInterface<IRenderer>& arg_piRenderer)
    : OZForm(nullptr, std::string(), 0),
      _hint(this),
      _hAccept(LoadCursorW(OZResource::GetModule(), L"IDC_DDCOPY")),
      _hRefuse(LoadCursorW(OZResource::GetModule(), L"IDC_DDNONE"))
{
    if (_snDoubleClickTime == 0)
        _snDoubleClickTime = GetDoubleClickTime();
    if (!_shCursor)
        _shCursor = Arrow();
    SetRenderer(arg_piRenderer);
}

OZFormOS::~OZFormOS()
{
    _DragEnd();
    if (_hwnd)
    {
        KillTimer(_hwnd, reinterpret_cast<UINT_PTR>(this));
        // The drop target reaches this object: the shell must not reach it once it is gone.
        _RevokeDropTarget();
        // Messages of the dying window find no object any more.
        SetWindowLongPtrW(_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(_hwnd);
        _hwnd = nullptr;
    }
    // A window already gone may still hold its relay.
    _RevokeDropTarget();
    _pFocused = nullptr;
}

// ---- the window ----

void OZFormOS::_CreateWindow()
{
    // A start given up (a host's close, OZGiveUp) makes no window: under load its first window can
    // take a second, and a close never waits for a window nobody will see.
    if (_hwnd || OZGiveUp::Asked())
        return;
    const HMODULE hModule = OZResource::GetModule();
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(WNDCLASSEXW);
    wc.lpfnWndProc = &OZFormOS::_WndProc;
    wc.hInstance = hModule;
    wc.hIcon = LoadIconW(hModule, MAKEINTRESOURCEW(_nIconId));
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);   // a second registration fails harmlessly

    // The bounds are applied after creation; cleared, the first size and move messages count as
    // changes.
    // The size messages of creation change the state: the wanted one is kept here.
    const uint32_t nState = _nState;
    // The window starts at the normal bounds, also when it opens maximised: restoring returns there.
    const OZRect rcWanted = _rcBounds;
    _rcBounds = OZRect(0, 0, 0, 0);
    _rcMaximized = OZRect(0, 0, 0, 0);

    DWORD nStyle = _bFramed ? WS_OVERLAPPEDWINDOW : 0;
    if (_hwndParent)
        nStyle |= WS_CHILD;
    const OZStrW sTitle = _frame.GetCaption()->GetTitle()->GetText();
    // The object travels with the creation message, so the very first messages reach it.
    _hwnd = CreateWindowExW(0, kClassName, sTitle.c_str(), nStyle, 0, 0, 0, 0, _hwndParent, nullptr, hModule, this);
    if (!_hwnd)
        return;

    // A window's thread is a single-threaded apartment, taken now, before any other code can choose
    // another model for it (what it runs of the shell expects one). Its drop target is registered in
    // the process's drop apartment, never in this one.
    if (!t_bCom)
        t_bCom = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) ? 1 : 0;
    if (!_bDropLater)
        RegisterDropTarget();
    if (!_bFramed)
    {
        // A top-level window gets a caption whatever its style asks for: take it away again.
        SetWindowLongPtrW(_hwnd, GWL_STYLE, GetWindowLongPtrW(_hwnd, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_CAPTION));
        SetWindowPos(_hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    }
    MoveWindow(_hwnd, rcWanted.left, rcWanted.top, rcWanted.width, rcWanted.height, FALSE);
    // A window shown normally gets no further size message: the bounds are read once here.
    _nState = kNormal;
    _TakeBounds();
    // Given up while it was made: the window stays unshown until its owner goes, and nothing more is
    // asked of the display for it. One to be maximised is all the same, so that the placement kept
    // for the next start still says so.
    if (nState == kMaximized)
        Maximize();
    else if (!OZGiveUp::Asked())
        ShowWindow(_hwnd, SW_SHOW);
    else
        return;
    if (_bVisible)
    {
        ::SetFocus(_hwnd);
        SetFocus(this);
    }
}

void OZFormOS::RegisterDropTarget()
{
    if (!_hwnd || _bDropRegistered)
        return;
    if (!_pDropRelay)
        _pDropRelay = new OZDropRelay(_hwnd);
    // S_FALSE: not answered within the limit, but made all the same unless the window closes first.
    const HRESULT hrDrop = OZDropThread::Register(_pDropRelay);
    _bDropRegistered = SUCCEEDED(hrDrop) ? 1 : 0;
    if (!_bDropRegistered)
    {
        _pDropRelay->Close();
        _pDropRelay->Release();
        _pDropRelay = nullptr;
    }
    // Without it nothing dropped from another program arrives: worth a line in the log.
    OZ_CHECK(SUCCEEDED(hrDrop),
             L"Can't register the drop target, error 0x" + OZString::UIntToStr(static_cast<uint32_t>(hrDrop), 16),
             L"OZFormOS::RegisterDropTarget");
}

void OZFormOS::_RevokeDropTarget()
{
    if (!_pDropRelay)
        return;
    // Revoked now, on this thread: a call under way ends, and none reaches the window any more.
    _pDropRelay->Close();
    _bDropRegistered = 0;
    _pDropRelay->Release();
    _pDropRelay = nullptr;
}

void OZFormOS::ThreadEnd()
{
    if (t_bCom)
        CoUninitialize();
    t_bCom = 0;
}

void OZFormOS::_TakeBounds()
{
    if (!_hwnd)
        return;
    RECT rc = {};
    if (_bFramed)
    {
        GetClientRect(_hwnd, &rc);
        MapWindowPoints(_hwnd, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    }
    else
        GetWindowRect(_hwnd, &rc);
    SetBounds(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

void OZFormOS::_StartRepaintTimer()
{
    _nTickPeriod = _nRepaintPeriod;
    _nIdleTime = 0;
    if (_hwnd)
        SetTimer(_hwnd, reinterpret_cast<UINT_PTR>(this), _nTickPeriod, &OZFormOS::_RepaintTimer);
}

void OZFormOS::_PaceTicks(bool arg_bBusy)
{
    if (arg_bBusy)
    {
        if (_nTickPeriod != _nRepaintPeriod)
            _StartRepaintTimer();
        _nIdleTime = 0;
        return;
    }
    if (_nTickPeriod != _nRepaintPeriod || _nRepaintPeriod >= kIdleTickPeriod)
        return;
    _nIdleTime += _nRepaintPeriod;
    if (_nIdleTime < kIdleAfter)
        return;
    // Changes made meanwhile (off this thread too) only set flags: the slower tick still finds them.
    _nTickPeriod = kIdleTickPeriod;
    if (_hwnd)
        SetTimer(_hwnd, reinterpret_cast<UINT_PTR>(this), _nTickPeriod, &OZFormOS::_RepaintTimer);
}

void OZFormOS::SetRepaintPeriod(uint32_t arg_nMilliseconds)
{
    if (arg_nMilliseconds == 0 || arg_nMilliseconds == _nRepaintPeriod)
        return;
    _nRepaintPeriod = arg_nMilliseconds;
    _StartRepaintTimer();
}

void CALLBACK OZFormOS::_RepaintTimer(HWND arg_hwnd, UINT, UINT_PTR arg_nId, DWORD arg_nTime)
{
    auto* pWindow = reinterpret_cast<OZFormOS*>(GetWindowLongPtrW(arg_hwnd, GWLP_USERDATA));
    if (!pWindow || reinterpret_cast<UINT_PTR>(pWindow) != arg_nId)
        return;
    // Asked before the frame: a change this tick draws, or leaves for a later one, keeps the pace.
    const bool bBusy =
        pWindow->_bRedraw.load(std::memory_order_relaxed) || pWindow->_nLook.load(std::memory_order_acquire) != 0;
    pWindow->Paint(arg_nTime);
    pWindow->_PaceTicks(bBusy);
}

void OZFormOS::Validate()
{
    if (_nDirty & kDirtyAll)
    {
        _CreateWindow();
        _StartRepaintTimer();
    }
    _nDirty = 0;
}

void OZFormOS::Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget, const OZPoint&)
{
    if (!arg_piTarget)
        return;
    if (_nDirty)
        Validate();
    OZForm::Paint(OZClock::Milliseconds());
}

void OZFormOS::HoldPart(const OZRect& arg_rcPart, const OZForm* arg_pForm)
{
    _bHeld = 1;
    _rcHeld = arg_rcPart;
    _pHeldForm = arg_pForm;
}

void OZFormOS::ReleasePart()
{
    if (!_bHeld)
        return;
    _bHeld = 0;
    _pHeldForm = nullptr;
    Invalidate();
}

bool OZFormOS::_PaintHeld(uint32_t arg_nTime)
{
    WINGL::IWinGL* piWinGL = _piRenderer ? _piRenderer->GetWinGL() : nullptr;
    if (!piWinGL || !piWinGL->KeepsFrames())
        return false;
    if (piWinGL->IsBehind())
        return true;
    // The looks that changed go to their forms, which draw them when a frame reaches them; the
    // window's own list of them is of no use here.
    _damage.Clear();
    OZForm::_CollectLook(_damage);
    _damage.Clear();
    const OZRect& rc = *GetBounds();
    const OZRect rcPart = OZDamage::Intersect(_rcHeld, OZRect(0, 0, rc.width, rc.height));
    if (rcPart.width <= 0 || rcPart.height <= 0)
        return true;
    piWinGL->Lock();
    {
        const OZFormGL::OZOnlyInside only(_pHeldForm);
        const OZPaintLimit part(piWinGL, &rcPart);
        piWinGL->ClearRect(rcPart);
        OZForm::Paint(arg_nTime);
    }
    ++_nPartFrames;
    piWinGL->UnlockParts(&rcPart, 1);
    return true;
}

void OZFormOS::Paint(uint32_t arg_nTime)
{
    if (!_bVisible)
        return;
    if (_bHeld && _PaintHeld(arg_nTime))
        return;
    const bool bAll = _bRedraw.exchange(0) != 0;
    if (!bAll && _nLook.load(std::memory_order_acquire) == 0)
        return;
    if (_nDirty)
        Validate();
    WINGL::IWinGL* piWinGL = _piRenderer ? _piRenderer->GetWinGL() : nullptr;
    if (!piWinGL)
        return;
    // A device still busy with the last frame would make this one wait in its present: the changes
    // stay marked and a later tick draws them (the same pictures, shown as fast as it can).
    if (!bAll && piWinGL->IsBehind())
        return;
    // Every form inside takes its own changed parts, so that a whole frame too leaves no mark.
    _damage.Clear();
    OZForm::_CollectLook(_damage);
    const OZRect& rc = *GetBounds();
    _damage.ClipTo(rc.width, rc.height);
    // A form inside that repaints whole changes more than its parts (its redraw flag is set also
    // when it was made).
    const bool bWhole = bAll || _damage.IsAll() || !piWinGL->KeepsFrames() || _AnyRedraw() ||
                        _damage.GetArea() * 2 > static_cast<int64_t>(rc.width) * rc.height;
    piWinGL->Lock();
    if (bWhole)
    {
        const OZPaintStop stop(_pfnFirstFrameStop);
        _pfnFirstFrameStop = nullptr;
        piWinGL->Clear();
        OZForm::Paint(arg_nTime);
        if (stop.Stopped())
        {
            // Given up half drawn: should the window stay after all, the next tick draws it whole.
            _bRedraw.store(1, std::memory_order_relaxed);
        }
        else
        {
            ++_nWholeFrames;
            _bFrameDrawn = 1;
        }
        piWinGL->Unlock();
        return;
    }
    // Only the changed parts, each from the back: everything that reaches it, clipped to it. The
    // rest of the window surface keeps the last frame. Nothing reached: nothing is drawn or shown.
    OZRect arcParts[OZDamage::kMaxParts];
    const size_t nParts = _damage.GetCount();
    for (size_t i = 0; i < nParts; ++i)
    {
        arcParts[i] = _damage.GetPart(i);
        const OZPaintLimit part(piWinGL, &arcParts[i]);
        piWinGL->ClearRect(arcParts[i]);
        OZForm::Paint(arg_nTime);
    }
    // The parts are shown at once: a paint message of the system's own still draws the whole scene.
    if (nParts != 0)
        ++_nPartFrames;
    piWinGL->UnlockParts(arcParts, static_cast<uint32_t>(nParts));
}

void OZFormOS::Render(uint32_t arg_nTime)
{
    if (WINGL::IWinGL* piWinGL = _piRenderer ? _piRenderer->GetWinGL() : nullptr)
    {
        // A swap chain's back buffer is undefined once shown: a paint message of the system's own
        // (the window uncovered) draws the scene again rather than show what is left there.
        if (!_bFrameDrawn)
        {
            _bRedraw.store(1, std::memory_order_relaxed);
            Paint(arg_nTime);
        }
        _bFrameDrawn = 0;
        piWinGL->OnPaint();
    }
    // Whatever the device did: an update region left behind would bring WM_PAINT back at once.
    if (_hwnd)
        ValidateRect(_hwnd, nullptr);
}

void OZFormOS::SetBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
{
    auto clamp = [](int32_t arg_nValue, int32_t arg_nMin, int32_t arg_nMax) {
        return arg_nValue < arg_nMin ? arg_nMin : (arg_nValue > arg_nMax ? arg_nMax : arg_nValue);
    };
    const int32_t nX = clamp(arg_nX, _nMinX, _nMaxX);
    const int32_t nY = clamp(arg_nY, _nMinY, _nMaxY);
    const int32_t nWidth = clamp(arg_nWidth, _nMinW, _nMaxW);
    const int32_t nHeight = clamp(arg_nHeight, _nMinH, _nMaxH);
    const OZRect& rcNow = *GetBounds();
    const bool bMoved = nX != rcNow.left || nY != rcNow.top;
    const bool bSized = nWidth != rcNow.width || nHeight != rcNow.height;
    (_nState == kMaximized ? _rcMaximized : _rcBounds) = OZRect(nX, nY, nWidth, nHeight);
    if (bMoved)
    {
        Invalidate();
        _evMove.Fire<const OZPoint&>(OZPoint(nX, nY));
    }
    if (bSized)
    {
        _nDirty |= kDirtySize;
        OnSize(nWidth, nHeight);
        LayoutChildren();
        // Before the window exists there is nothing to resize or paint (painting would make it).
        if (_hwnd)
        {
            if (WINGL::IWinGL* piWinGL = _piRenderer ? _piRenderer->GetWinGL() : nullptr)
                piWinGL->OnResize();
            Invalidate();
            Paint(OZClock::Milliseconds());
        }
        _evSize.Fire<const OZSize&>(OZSize(nWidth, nHeight));
    }
}

void OZFormOS::Place(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (_hwnd)
        MoveWindow(_hwnd, arg_nX, arg_nY, arg_nWidth, arg_nHeight, FALSE);
}

void OZFormOS::MoveTo(int32_t arg_nX, int32_t arg_nY)
{
    if (!_hwnd)
        return;
    const OZRect& rc = *GetBounds();
    MoveWindow(_hwnd, arg_nX, arg_nY, rc.width, rc.height, FALSE);
}

uint32_t OZFormOS::Close()
{
    if (GetCurrentThreadId() != _nThreadId)
        return OZForm::Close();   // posted to the window's own thread, which comes back here
    if (!CanClose())
        return 0;
    Show(0, 1);
    if (_hwnd)
        DestroyWindow(_hwnd);
    return 1;
}

void OZFormOS::Maximize()
{
    _nState = kMaximized;
    _rcMaximized = OZRect(0, 0, 0, 0);
    if (_hwnd)
        ShowWindow(_hwnd, SW_MAXIMIZE);
}

void OZFormOS::Minimize()
{
    _nState = kMinimized;
    if (_hwnd)
        ShowWindow(_hwnd, SW_MINIMIZE);
}

void OZFormOS::Restore()
{
    if (_nState != kMaximized)
        return;
    _nState = kNormal;
    _rcBounds = OZRect(0, 0, 0, 0);
    if (_hwnd)
        ShowWindow(_hwnd, SW_RESTORE);
}

void OZFormOS::SetCaption(const OZStrW& arg_sText)
{
    OZForm::SetCaption(arg_sText);
    if (_hwnd)
        SetWindowTextW(_hwnd, arg_sText.c_str());
}

uint32_t OZFormOS::GetCursorPos(OZPoint& arg_rPoint, uint32_t)
{
    POINT pt = OZPointer::GetPos();
    if (_hwnd)
        MapWindowPoints(nullptr, _hwnd, &pt, 1);
    arg_rPoint = OZPoint(pt.x, pt.y);
    return 1;
}

// ---- focus and capture ----

void OZFormOS::SetFocus(OZForm* arg_pForm)
{
    if (arg_pForm == _pFocused)
        return;
    if (_pFocused)
        KillFocus(_pFocused);
    _pFocused = arg_pForm;
    if (!arg_pForm)
        return;
    if (OZForm* pParent = arg_pForm->GetParentForm(); pParent && arg_pForm->GetState() == kNormal)
        pParent->ChildToFront(arg_pForm);
    arg_pForm->OnActivate();
}

void OZFormOS::KillFocus(OZForm* arg_pForm)
{
    if (!arg_pForm || arg_pForm != _pFocused)
        return;
    _pFocused = nullptr;
    arg_pForm->OnDeactivate();
}

namespace {

// Whether the form lies in the subtree of the other (or is it).
bool InSubtree(const OZForm* arg_pForm, const OZForm* arg_pSubtree)
{
    for (const OZForm* pForm = arg_pForm; pForm; pForm = pForm->GetParentForm())
    {
        if (pForm == arg_pSubtree)
            return true;
    }
    return false;
}

}   // namespace

void OZFormOS::ForgetForm(const OZForm* arg_pForm)
{
    // The focused form and the drop target may lie anywhere inside the leaving subtree, which may
    // die before the next key or the drop. The focused form is not told (it is leaving).
    if (InSubtree(_pFocused, arg_pForm))
        _pFocused = nullptr;
    if (InSubtree(_pDropForm, arg_pForm))
        _pDropForm = nullptr;
}

void OZFormOS::SetCapture(OZForm*)
{
    if (_hwnd)
        ::SetCapture(_hwnd);
}

void OZFormOS::ReleaseCapture()
{
    ::ReleaseCapture();
}

// ---- input ----

void OZFormOS::KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    if (_pFocused && _pFocused != this)
        _pFocused->KeyDown(arg_rKey, arg_rModifiers);
    else if (_pFocused)
        OZForm::KeyDown(arg_rKey, arg_rModifiers);
    else
        _frame.KeyDown(arg_rKey, arg_rModifiers);
}

void OZFormOS::KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    if (_pFocused && _pFocused != this)
        _pFocused->KeyUp(arg_rKey, arg_rModifiers);
    else if (_pFocused)
        OZForm::KeyUp(arg_rKey, arg_rModifiers);
    else
        _frame.KeyUp(arg_rKey, arg_rModifiers);
}

void OZFormOS::MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers)
{
    // The wheel acts on the control under the pointer in any form of this window (a docked panel's
    // too), not on the focused one.
    OZControl* pHovered = OZControl::_pHovered;
    if (pHovered && pHovered->GetForm(1) == this)
        pHovered->MouseWheel(arg_nDelta, arg_rModifiers);
}

OZForm* OZFormOS::_PressedForm(const OZPoint& arg_rPoint, OZPoint& arg_rInForm)
{
    OZControl* pPressed = OZControl::_pCaptured;
    OZForm* pForm = pPressed ? pPressed->GetForm(0) : nullptr;
    if (!pForm || pPressed->GetForm(1) != this)
        return nullptr;
    const OZPoint ptOrigin = pForm->GetFrame().InOutermostForm(OZPoint(0, 0));
    arg_rInForm = OZPoint(arg_rPoint.x - ptOrigin.x, arg_rPoint.y - ptOrigin.y);
    return pForm;
}

void OZFormOS::MouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    // After a press or drag was given up, the buttons still held down press nothing until they come
    // up.
    _nGivenUp &= arg_rModifiers.nButtons;
    OZModifiers modifiers = arg_rModifiers;
    modifiers.nButtons &= ~_nGivenUp;
    // A press follows the pointer anywhere: its moves go to the pressed control's form, in that
    // form's coordinates, whichever form lies under the pointer.
    OZPoint ptInForm;
    if (OZForm* pForm = _PressedForm(arg_rPoint, ptInForm))
        pForm->GetFrame().MouseMove(ptInForm, modifiers);
    else
        OZForm::MouseMove(arg_rPoint, modifiers);
    if (_piDragData)
    {
        if (modifiers.nButtons == 1)
            _DragTrack();
    }
    else if (OZControl::_pHovered)
        _shCursor = OZControl::_pHovered->GetCursor();   // a control may change its cursor while hovered
    ::SetCursor(_shCursor);
}

void OZFormOS::MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    const OZRect& rc = *GetBounds();
    if (!_bVisible || !_bEnabled || arg_rPoint.x < 0 || arg_rPoint.y < 0 || arg_rPoint.x > rc.width - 1 ||
        arg_rPoint.y > rc.height - 1)
        return;
    _nGivenUp &= ~arg_rModifiers.nButtons;
    _nHeld |= arg_rModifiers.nButtons;
    SetCapture(this);
    for (size_t i = _vpChildForms.size(); i-- > 0;)
    {
        OZForm* pForm = _vpChildForms[i];
        const OZRect& rcForm = *pForm->GetBounds();
        if (pForm->IsVisible() && pForm->IsEnabled() && Inside(rcForm, arg_rPoint))
        {
            pForm->MouseDown(OZPoint(arg_rPoint.x - rcForm.left, arg_rPoint.y - rcForm.top), arg_rModifiers);
            return;
        }
    }
    const OZRect& rcClient = *_frame.GetClient()->GetBounds();
    const OZPoint ptClient(arg_rPoint.x - rcClient.left, arg_rPoint.y - rcClient.top);
    for (size_t i = _vpChildren.size(); i-- > 0;)
    {
        auto* pForm = static_cast<OZForm*>(_vpChildren[i]);
        if (!pForm->IsVisible() || !pForm->IsEnabled())
            continue;
        // Only the part of the form inside the client area counts, and only when it is at least 2 x 2.
        const OZRect& rcForm = *pForm->GetBounds();
        const int32_t nLeft = std::max(rcForm.left, 0), nTop = std::max(rcForm.top, 0);
        const int32_t nRight = std::min(rcForm.right, rcClient.width - 1);
        const int32_t nBottom = std::min(rcForm.bottom, rcClient.height - 1);
        if (nRight - nLeft + 1 < 2 || nBottom - nTop + 1 < 2)
            continue;
        if (ptClient.x >= nLeft && ptClient.x <= nRight && ptClient.y >= nTop && ptClient.y <= nBottom)
        {
            pForm->MouseDown(OZPoint(ptClient.x - rcForm.left, ptClient.y - rcForm.top), arg_rModifiers);
            return;
        }
    }
    if (_bVisible)
        SetFocus(this);
    _pFocused = nullptr;
    _frame.MouseDown(arg_rPoint, arg_rModifiers);
}

void OZFormOS::MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    _nHeld &= ~arg_rModifiers.nButtons;
    if (_nGivenUp & arg_rModifiers.nButtons)
    {
        // A press given up ends with no release anywhere.
        _nGivenUp &= ~arg_rModifiers.nButtons;
        _GestureEnded(arg_rPoint);
        return;
    }
    // The release gives the capture back before the drop: that is no capture lost. It goes to the
    // pressed control's form, wherever the pointer is let go.
    _bReleasing = 1;
    OZPoint ptInForm;
    if (OZForm* pForm = _PressedForm(arg_rPoint, ptInForm))
    {
        ReleaseCapture();
        pForm->GetFrame().MouseUp(ptInForm, arg_rModifiers);
    }
    else
        OZForm::MouseUp(arg_rPoint, arg_rModifiers);
    _bReleasing = 0;
    if (arg_rModifiers.nButtons == 1 && _piDragData)
        _DragDrop();
    _GestureEnded(arg_rPoint);
}

void OZFormOS::_GestureEnded(const OZPoint& arg_rPoint)
{
    // No move need follow a release outside the window, nor one of a gesture given up there: what
    // the pointer showed here goes now. Inside, the system reports its leaving from now on.
    const OZRect& rc = *GetBounds();
    if (arg_rPoint.x < 0 || arg_rPoint.y < 0 || arg_rPoint.x >= rc.width || arg_rPoint.y >= rc.height)
        _PointerLeft();
    else
        _TrackLeave();
}

void OZFormOS::_PressDone(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    const DWORD nNow = OZClock::Milliseconds();
    const bool bDouble = _snPressTime != 0 && nNow - _snPressTime <= _snDoubleClickTime && _shwndPress == _hwnd &&
                         arg_rPoint.x == _sptPress.x && arg_rPoint.y == _sptPress.y;
    _sptPress = arg_rPoint;
    _shwndPress = _hwnd;
    // A pair ends the sequence: a third press starts a new one.
    _snPressTime = bDouble ? 0 : (nNow == 0 ? 1 : nNow);
    if (bDouble)
        MouseDouble(arg_rPoint, arg_rModifiers);
}

// ---- hints ----

void OZFormOS::ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate, const OZPoint* arg_pPoint)
{
    _hint.Request(arg_sText, arg_bFlag, arg_bImmediate, arg_pPoint);
}

void OZFormOS::HideHint()
{
    _hint.Cancel();
}

// ---- dragging ----

void OZFormOS::DragStart(IDragDropData* arg_pData, IDrawable* arg_pImage)
{
    _DragEnd();
    HideHint();   // a drag is no rest over the control it began on
    _piDragData = OZAutoInterface<IDragDropData>(arg_pData);
    OZDragImage::Begin(arg_pImage, this);
}

uint32_t OZFormOS::_DragTrack(const POINTL* arg_pptScreen)
{
    if (!_piDragData)
        return 0;
    _pDropForm = nullptr;
    OZPoint pt;
    if (arg_pptScreen)
    {
        POINT ptClient = {arg_pptScreen->x, arg_pptScreen->y};
        if (_hwnd)
            MapWindowPoints(nullptr, _hwnd, &ptClient, 1);
        pt = OZPoint(ptClient.x, ptClient.y);
    }
    else
    {
        GetCursorPos(pt, 0);
    }
    const OZRect& rc = *GetBounds();
    if (_bVisible && _bEnabled && pt.x >= 0 && pt.y >= 0 && pt.x < rc.width && pt.y < rc.height)
        _pDropForm = DragFind(_piDragData.PObject(), pt);
    else
        OZControl::LeaveDragTarget(_piDragData.PObject());   // out of the window: nothing here shows it
    _shCursor = _pDropForm ? _hAccept : _hRefuse;
    OZDragImage::Track(pt);
    return _pDropForm ? 1 : 0;
}

void OZFormOS::_DragEnd()
{
    _pDropForm = nullptr;
    OZControl::LeaveDragTarget(_piDragData.PObject());
    _piDragData = nullptr;
    OZDragImage::End();
    _shCursor = Arrow();
}

void OZFormOS::_GestureCancel()
{
    OZControl* pPressed = OZControl::_pCaptured;
    const bool bPressed = pPressed && pPressed->GetForm(1) == this;
    if (!_piDragData && !bPressed)
        return;
    if (_piDragData)
        _DragEnd();
    if (bPressed)
        OZControl::CancelPress();
    _nGivenUp |= _nHeld;
    _nHeld = 0;
    // A gesture given up shows nothing more: no hint of its own or of the control it began on.
    HideHint();
    if (_hwnd && ::GetCapture() == _hwnd)
        ::ReleaseCapture();
    OZPoint pt;
    GetCursorPos(pt, 0);
    _GestureEnded(pt);
    ::SetCursor(_shCursor);
}

void OZFormOS::_TrackLeave()
{
    if (!_hwnd || ::GetCapture() == _hwnd)
        return;
    OZPointer::TrackLeave(_hwnd);
}

void OZFormOS::_PointerLeft()
{
    HideHint();
    OZControl* pHovered = OZControl::_pHovered;
    if (pHovered && pHovered->GetForm(1) == this)
        OZControl::LeaveHover();
}

void OZFormOS::_DragDrop()
{
    const OZAutoInterface<IDragDropData> piData = _piDragData;
    OZForm* pForm = _pDropForm;
    _DragEnd();
    if (piData && pForm && pForm->IsVisible() && pForm->IsEnabled())
        pForm->DragDrop(piData.PObject());
}

bool OZFormOS::_DropCall(const OZDropRelay::CALL& arg_rCall)
{
    switch (arg_rCall.nCall)
    {
    case OZDropRelay::kEnter:
    {
        // Nothing the window takes: a drag of its own under way stays as it is.
        if (arg_rCall.vsFiles.empty())
            return false;
        auto* pData = new OZDragDropData<const FS::FILES>(arg_rCall.vsFiles);
        DragStart(pData, nullptr);
        pData->Release();
        return _DragTrack(&arg_rCall.ptScreen) != 0;
    }
    case OZDropRelay::kOver:
    {
        const bool bTaken = _DragTrack(&arg_rCall.ptScreen) != 0;
        ::SetCursor(_shCursor);
        return bTaken;
    }
    case OZDropRelay::kDrop:
        // Dropped where the source says, which need not be where the last move was reported.
        return _DragTrack(&arg_rCall.ptScreen) != 0;
    case OZDropRelay::kLeave:
    default: _DragEnd(); return false;
    }
}

void OZFormOS::_ServeDropCall()
{
    OZDropRelay::CALL call;
    if (!_pDropRelay || !_pDropRelay->Take(call))
        return;
    const bool bTaken = _DropCall(call);
    // The answer is in before the drop runs: what the drop starts (a question, a load) does not hold
    // the drag's later calls.
    if (_pDropRelay)
        _pDropRelay->Answer(bTaken);
    if (call.nCall == OZDropRelay::kDrop)
        _DragDrop();
}

HRESULT STDMETHODCALLTYPE OZFormOS::OZDropTarget::QueryInterface(REFIID arg_rId, void** arg_ppObject)
{
    return OZDropRelay::QueryDropTarget(this, arg_rId, arg_ppObject);
}

HRESULT STDMETHODCALLTYPE OZFormOS::OZDropTarget::DragEnter(IDataObject* arg_piData, DWORD, POINTL arg_pt,
                                                            DWORD* arg_pnEffect)
{
    if (arg_pnEffect && arg_piData)
    {
        OZDropRelay::CALL call;
        call.nCall = OZDropRelay::kEnter;
        call.ptScreen = arg_pt;
        call.vsFiles = OZDropRelay::ReadFiles(arg_piData);
        *arg_pnEffect = _pWindow->_DropCall(call) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OZFormOS::OZDropTarget::DragOver(DWORD, POINTL arg_pt, DWORD* arg_pnEffect)
{
    OZDropRelay::CALL call;
    call.nCall = OZDropRelay::kOver;
    call.ptScreen = arg_pt;
    const bool bTaken = _pWindow->_DropCall(call);
    if (arg_pnEffect)
        *arg_pnEffect = bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OZFormOS::OZDropTarget::DragLeave()
{
    _pWindow->_DropCall(OZDropRelay::CALL());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OZFormOS::OZDropTarget::Drop(IDataObject*, DWORD, POINTL arg_pt, DWORD* arg_pnEffect)
{
    OZDropRelay::CALL call;
    call.nCall = OZDropRelay::kDrop;
    call.ptScreen = arg_pt;
    const bool bTaken = _pWindow->_DropCall(call);
    if (arg_pnEffect)
        *arg_pnEffect = bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    _pWindow->_DragDrop();
    return S_OK;
}

// ---- the window procedure ----

LRESULT CALLBACK OZFormOS::_WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nMessage == WM_NCCREATE)
    {
        // Stored before any other message arrives: creation's own size and move messages count.
        auto* pCreate = reinterpret_cast<CREATESTRUCTW*>(arg_lParam);
        SetWindowLongPtrW(arg_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
        if (auto* pWindow = static_cast<OZFormOS*>(pCreate->lpCreateParams))
            pWindow->_hwnd = arg_hwnd;
    }
    auto* pWindow = reinterpret_cast<OZFormOS*>(GetWindowLongPtrW(arg_hwnd, GWLP_USERDATA));
    if (!pWindow)
        return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);

    // Input is answered at the repaint period, not at the idle pace.
    if ((arg_nMessage >= WM_MOUSEFIRST && arg_nMessage <= WM_MOUSELAST) ||
        (arg_nMessage >= WM_KEYFIRST && arg_nMessage <= WM_KEYLAST))
        pWindow->_PaceTicks(true);

    if (arg_nMessage == OZDropRelay::Message() && arg_nMessage != 0)
    {
        pWindow->_ServeDropCall();
        return 0;
    }

    switch (arg_nMessage)
    {
    case WM_KEYDOWN:
        // Escape gives a drag up; the key goes no further.
        if (arg_wParam == VK_ESCAPE && pWindow->_piDragData)
            pWindow->_GestureCancel();
        else
            pWindow->KeyDown(OZKey(static_cast<uint32_t>(arg_wParam), 0), KeyModifiers());
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the pointer (or the system cancelled the mode): a press or drag can end
        // nowhere.
        if (!pWindow->_bReleasing && reinterpret_cast<HWND>(arg_lParam) != arg_hwnd)
            pWindow->_GestureCancel();
        return 0;
    case WM_ACTIVATE:
        // Only a press or drag of the window's own holds the pointer: a drag from another program
        // goes on.
        if (LOWORD(arg_wParam) == WA_INACTIVE && ::GetCapture() == arg_hwnd)
            pWindow->_GestureCancel();
        return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
    case WM_KEYUP: pWindow->KeyUp(OZKey(static_cast<uint32_t>(arg_wParam), 0), KeyModifiers()); return 0;
    case WM_CHAR: pWindow->KeyDown(OZKey(0, static_cast<wchar_t>(arg_wParam)), KeyModifiers()); return 0;
    case WM_DESTROY:
        // The window is going: nothing may reach the object through it any more.
        pWindow->_RevokeDropTarget();
        KillTimer(arg_hwnd, reinterpret_cast<UINT_PTR>(pWindow));
        SetWindowLongPtrW(arg_hwnd, GWLP_USERDATA, 0);
        pWindow->_hwnd = nullptr;
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        pWindow->_nState =
            arg_wParam == SIZE_MINIMIZED ? kMinimized : (arg_wParam == SIZE_MAXIMIZED ? kMaximized : kNormal);
        if (pWindow->_nState == kMaximized)
            pWindow->_rcMaximized = OZRect(0, 0, 0, 0);
        pWindow->_TakeBounds();
        return 0;
    case WM_MOVE: pWindow->_TakeBounds(); return 0;
    case WM_PAINT: pWindow->Render(OZClock::Milliseconds()); return 0;
    case WM_CLOSE: pWindow->Close(); return 0;
    case WM_ENABLE:
        // A system dialog or message box disables its owner while it is open: no hint stays beside it.
        if (!arg_wParam)
            pWindow->HideHint();
        return 0;
    case WM_QUERYENDSESSION: return pWindow->CanEndSession() ? TRUE : FALSE;
    case WM_ENDSESSION:
        if (arg_wParam)
            pWindow->EndSession();
        return 0;
    case WM_GETMINMAXINFO:
    {
        const OZDesktop desktop;
        const OZRect& rcWork = desktop.GetWorkArea();
        const int32_t nBorder = pWindow->_nBorder;
        auto* pInfo = reinterpret_cast<MINMAXINFO*>(arg_lParam);
        pInfo->ptMaxPosition.x = rcWork.left - nBorder;
        pInfo->ptMaxPosition.y = rcWork.top - nBorder;
        pInfo->ptMaxSize.x = rcWork.width + 2 * nBorder;
        pInfo->ptMaxSize.y = rcWork.height + 2 * nBorder;
        return 0;
    }
    case WM_MOUSELEAVE:
        // The system's tracking ends with its report. A press of the window's own holds the capture
        // and follows the pointer outside: its moves and its release still come here.
        if (::GetCapture() != arg_hwnd)
            pWindow->_PointerLeft();
        return 0;
    case WM_MOUSEMOVE:
    {
        pWindow->_TrackLeave();
        const uint32_t nButtons = ((arg_wParam & MK_LBUTTON) ? 1 : 0) | ((arg_wParam & MK_MBUTTON) ? 2 : 0) |
                                  ((arg_wParam & MK_RBUTTON) ? 4 : 0);
        pWindow->MouseMove(PointOf(arg_lParam), OZModifiers(nButtons, (arg_wParam & MK_CONTROL) ? 1 : 0,
                                                            (arg_wParam & MK_SHIFT) ? 1 : 0, 0));
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    {
        const OZPoint pt = PointOf(arg_lParam);
        const OZModifiers modifiers(arg_nMessage == WM_LBUTTONDOWN ? 1 : 4, (arg_wParam & MK_CONTROL) ? 1 : 0,
                                    (arg_wParam & MK_SHIFT) ? 1 : 0, KeyIsDown(VK_MENU));
        pWindow->MouseDown(pt, modifiers);
        pWindow->_PressDone(pt, modifiers);
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        pWindow->MouseUp(PointOf(arg_lParam),
                         OZModifiers(arg_nMessage == WM_LBUTTONUP ? 1 : 4, (arg_wParam & MK_CONTROL) ? 1 : 0,
                                     (arg_wParam & MK_SHIFT) ? 1 : 0, 0));
        return 0;
    case WM_MOUSEWHEEL:
    {
        const uint32_t nButtons =
            (arg_wParam & MK_LBUTTON) ? 1 : ((arg_wParam & MK_RBUTTON) ? 4 : ((arg_wParam & MK_MBUTTON) ? 2 : 0));
        pWindow->MouseWheel(static_cast<int16_t>(HIWORD(arg_wParam)),
                            OZModifiers(nButtons, (arg_wParam & MK_CONTROL) ? 1 : 0, (arg_wParam & MK_SHIFT) ? 1 : 0,
                                        KeyIsDown(VK_MENU)));
        return 0;
    }
    case WM_COMMAND:
        if (HIWORD(arg_wParam) != 0)
            pWindow->OnCommand(LOWORD(arg_wParam));
        return 0;
    default: return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
    }
}
