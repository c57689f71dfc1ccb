#include "plugins/OZPluginEditorWindow.h"

#include "core/files/OZResource.h"
#include "gui/OZDesktop.h"

#include <algorithm>

namespace {

HINSTANCE ProgramInstance()
{
    HMODULE hModule = OZResource::GetModule();
    return hModule ? hModule : GetModuleHandleW(nullptr);
}

}   // namespace

bool OZPluginEditorWindow::Create(HWND arg_hwndParent, const OZStrW& arg_sTitle)
{
    if (Handle())
        return true;
    WNDCLASSW sClass = {};
    sClass.style = 0;
    sClass.lpfnWndProc = &OZPluginEditorWindow::_EditorWndProc;
    sClass.hInstance = ProgramInstance();
    sClass.hIcon = arg_hwndParent ? reinterpret_cast<HICON>(GetClassLongPtrW(arg_hwndParent, GCLP_HICON)) : nullptr;
    sClass.lpszClassName = kClassName;
    RegisterClassW(&sClass);   // fails without harm when the class exists
    _nThread.store(GetCurrentThreadId());
    _bResizePending.store(0);
    const HWND hwnd = CreateWindowExW(0, kClassName, arg_sTitle.c_str(), kStyle, 0, 0, 0, 0, arg_hwndParent, nullptr,
                                      ProgramInstance(), nullptr);
    // The window procedure finds the kept size through it.
    if (hwnd)
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    _hwnd.store(hwnd, std::memory_order_release);
    return hwnd != nullptr;
}

SIZE OZPluginEditorWindow::WindowSize(int32_t arg_nWidth, int32_t arg_nHeight)
{
    RECT rc = {0, 0, arg_nWidth, arg_nHeight};
    AdjustWindowRect(&rc, kStyle, FALSE);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

POINT OZPluginEditorWindow::Placement(const WINAL::IAudioPlugin::POSITION& arg_rsPosition, const SIZE& arg_rsSize)
{
    if (arg_rsPosition.nX != -1 || arg_rsPosition.nY != -1)
        return POINT{arg_rsPosition.nX, arg_rsPosition.nY};
    const OZDesktop desktop;
    const OZRect& rcWork = desktop.GetWorkArea();
    const float fX = static_cast<float>(rcWork.width - arg_rsSize.cx) * 0.5f + 0.5f;
    const float fY = static_cast<float>(rcWork.height - arg_rsSize.cy) * 0.5f + 0.5f;
    return POINT{rcWork.left + static_cast<int32_t>(fX), rcWork.top + static_cast<int32_t>(fY)};
}

SIZE OZPluginEditorWindow::Bounded(const SIZE& arg_rsSize, HMONITOR arg_hMonitor)
{
    MONITORINFO sInfo = {};
    sInfo.cbSize = sizeof(sInfo);
    if (!arg_hMonitor || !GetMonitorInfoW(arg_hMonitor, &sInfo))
        return arg_rsSize;
    const LONG nWidth = sInfo.rcWork.right - sInfo.rcWork.left;
    const LONG nHeight = sInfo.rcWork.bottom - sInfo.rcWork.top;
    return SIZE{std::clamp<LONG>(arg_rsSize.cx, 0, nWidth), std::clamp<LONG>(arg_rsSize.cy, 0, nHeight)};
}

POINT OZPluginEditorWindow::Within(const POINT& arg_rsAt, const SIZE& arg_rsSize, const SIZE& arg_rsAsked,
                                   HMONITOR arg_hMonitor)
{
    MONITORINFO sInfo = {};
    sInfo.cbSize = sizeof(sInfo);
    if ((arg_rsSize.cx >= arg_rsAsked.cx && arg_rsSize.cy >= arg_rsAsked.cy) || !arg_hMonitor ||
        !GetMonitorInfoW(arg_hMonitor, &sInfo))
        return arg_rsAt;
    const RECT& rc = sInfo.rcWork;
    return POINT{std::clamp<LONG>(arg_rsAt.x, rc.left, std::max<LONG>(rc.left, rc.right - arg_rsSize.cx)),
                 std::clamp<LONG>(arg_rsAt.y, rc.top, std::max<LONG>(rc.top, rc.bottom - arg_rsSize.cy))};
}

void OZPluginEditorWindow::Show(const WINAL::IAudioPlugin::POSITION& arg_rsPosition, int32_t arg_nWidth,
                                int32_t arg_nHeight)
{
    const HWND hwnd = Handle();
    if (!hwnd)
        return;
    // Bounded by the monitor the window opens on: the one nearest its owner, then the one its place
    // lies on.
    const SIZE sAsked = WindowSize(arg_nWidth, arg_nHeight);
    SIZE sSize = Bounded(sAsked, MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST));
    POINT sAt = Placement(arg_rsPosition, sSize);
    const HMONITOR hMonitor = MonitorFromPoint(sAt, MONITOR_DEFAULTTONEAREST);
    sSize = Bounded(sSize, hMonitor);
    sAt = Within(sAt, sSize, sAsked, hMonitor);
    SetWindowPos(hwnd, nullptr, sAt.x, sAt.y, sSize.cx, sSize.cy, SWP_NOACTIVATE | SWP_NOZORDER);
    ShowWindow(hwnd, SW_SHOWNA);
}

void OZPluginEditorWindow::ShowAgain()
{
    if (const HWND hwnd = Handle())
        ShowWindow(hwnd, SW_SHOWNA);
}

void OZPluginEditorWindow::Resize(int32_t arg_nWidth, int32_t arg_nHeight)
{
    const HWND hwnd = Handle();
    if (!hwnd)
        return;
    // Kept first: a resize pending or held back makes this size when it comes.
    _nAskedSize.store(_PackSize(arg_nWidth, arg_nHeight));
    if (_nThread.load() != GetCurrentThreadId())
    {
        // The audio thread (or any other) never works on a window of the UI thread: the window's
        // own thread makes the resize, one message at a time. A window gone meanwhile just drops it.
        if (!_bResizePending.exchange(1) && !PostMessageW(hwnd, kResizeMessage, 0, 0))
            _bResizePending.store(0);
        return;
    }
    _ResizeNow(hwnd, arg_nWidth, arg_nHeight);
}

void OZPluginEditorWindow::_ResizeToAsked(HWND arg_hwnd)
{
    const uint64_t nSize = _nAskedSize.load();
    _ResizeNow(arg_hwnd, static_cast<int32_t>(static_cast<uint32_t>(nSize >> 32)),
               static_cast<int32_t>(static_cast<uint32_t>(nSize)));
}

void OZPluginEditorWindow::_OnResizePosted(HWND arg_hwnd)
{
    _ResizeToAsked(arg_hwnd);
    // Still pending: the next resize waits for this thread's timers, which come after its paint and
    // input. Without the timer nothing would post again: the pending mark goes now.
    if (!SetTimer(arg_hwnd, kResizeTimer, USER_TIMER_MINIMUM, nullptr))
        _bResizePending.store(0);
}

void OZPluginEditorWindow::_OnResizeTimer(HWND arg_hwnd)
{
    KillTimer(arg_hwnd, kResizeTimer);
    // Cleared before the size is read: a size kept after the read posts anew.
    _bResizePending.store(0);
    _ResizeToAsked(arg_hwnd);
}

void OZPluginEditorWindow::_ResizeNow(HWND arg_hwnd, int32_t arg_nWidth, int32_t arg_nHeight)
{
    const HMONITOR hMonitor = MonitorFromWindow(arg_hwnd, MONITOR_DEFAULTTONEAREST);
    const SIZE sAsked = WindowSize(arg_nWidth, arg_nHeight);
    const SIZE sSize = Bounded(sAsked, hMonitor);
    // In place, unless cut to the screen: then moved to where it shows whole.
    RECT rc = {};
    GetWindowRect(arg_hwnd, &rc);
    const POINT sWas{rc.left, rc.top};
    const POINT sAt = Within(sWas, sSize, sAsked, hMonitor);
    const UINT nMove = sAt.x == sWas.x && sAt.y == sWas.y ? SWP_NOMOVE : 0;
    SetWindowPos(arg_hwnd, nullptr, sAt.x, sAt.y, sSize.cx, sSize.cy, nMove | SWP_NOZORDER);
}

WINAL::IAudioPlugin::PANEL OZPluginEditorWindow::Panel(uint32_t arg_bEditor) const
{
    WINAL::IAudioPlugin::PANEL sPanel;
    sPanel.bEditor = arg_bEditor;
    if (const HWND hwnd = Handle())
    {
        RECT rc = {};
        GetWindowRect(hwnd, &rc);
        sPanel.nLeft = rc.left;
        sPanel.nTop = rc.top;
        sPanel.bVisible = IsWindowVisible(hwnd) ? 1 : 0;
    }
    return sPanel;
}

void OZPluginEditorWindow::Destroy()
{
    const HWND hwnd = _hwnd.exchange(nullptr);
    if (!hwnd)
        return;
    DestroyWindow(hwnd);
    UnregisterClassW(kClassName, ProgramInstance());   // fails without harm while others exist
}

LRESULT CALLBACK OZPluginEditorWindow::_EditorWndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam,
                                                      LPARAM arg_lParam)
{
    if (arg_nMessage == WM_CLOSE)
    {
        ShowWindow(arg_hwnd, SW_HIDE);
        return 0;
    }
    auto* pWindow = reinterpret_cast<OZPluginEditorWindow*>(GetWindowLongPtrW(arg_hwnd, GWLP_USERDATA));
    if (arg_nMessage == kResizeMessage && pWindow)
    {
        pWindow->_OnResizePosted(arg_hwnd);
        return 0;
    }
    if (arg_nMessage == WM_TIMER && arg_wParam == kResizeTimer && pWindow)
    {
        pWindow->_OnResizeTimer(arg_hwnd);
        return 0;
    }
    return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
}
