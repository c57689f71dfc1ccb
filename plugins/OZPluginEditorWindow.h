#pragma once
// The window that holds a plug-in's own editor, shared by the VST 2 and VST 3 hosts. Closing it only
// hides it: the plug-in's editor stays open until the plug-in is unloaded. The application finds
// every such window by its class name, "OZAudioPlugin::_hwndEditor", to hide them during a modal
// dialog. UI thread only, except Resize and Handle, which a plug-in may reach from its audio thread.
//
// Resizes asked from other threads are coalesced: the latest size is kept and one message is posted
// while none is pending. After a posted resize is made, the next is posted only once the window's
// thread has come to its timers, so that however fast a plug-in asks, paint, input and timers are
// served between two resizes (posted messages go ahead of them all).
#include "plugins/IAudioPlugin.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

class OZPluginEditorWindow
{
public:
    static constexpr const wchar_t* kClassName = L"OZAudioPlugin::_hwndEditor";

    OZPluginEditorWindow() = default;
    ~OZPluginEditorWindow() { Destroy(); }
    OZPluginEditorWindow(const OZPluginEditorWindow&) = delete;
    OZPluginEditorWindow& operator=(const OZPluginEditorWindow&) = delete;

    /** Registers the class (a class already present is fine) and creates the hidden, empty window
        titled arg_sTitle and owned by arg_hwndParent; the class takes the parent's class icon. True
        when the window exists. */
    bool Create(HWND arg_hwndParent, const OZStrW& arg_sTitle);
    /** Sizes the window so that its client area is arg_nWidth x arg_nHeight (bounded to the work area
        of its monitor), places it at the position (centred on the desktop work area for (-1, -1); a
        window cut to the work area wholly inside it) and shows it without activating it. */
    void Show(const WINAL::IAudioPlugin::POSITION& arg_rsPosition, int32_t arg_nWidth, int32_t arg_nHeight);
    /** Shows the existing window again, without activating it. */
    void ShowAgain();
    /** A resize the plug-in asks for: the client area becomes arg_nWidth x arg_nHeight, in place,
        the window bounded to the work area of its monitor (and moved wholly inside it when cut). Off
        the window's own thread the size is kept and a resize posted to it when none is pending, never
        made across threads; the last size asked is the one the window ends with. */
    void Resize(int32_t arg_nWidth, int32_t arg_nHeight);
    /** The panel record: left and top of the window (0, 0 without one), whether it shows, and the
        editor flag as given. */
    WINAL::IAudioPlugin::PANEL Panel(uint32_t arg_bEditor) const;
    /** Destroys the window and unregisters the class (which fails without harm while other editor
        windows exist). */
    void Destroy();

    HWND Handle() const { return _hwnd.load(std::memory_order_acquire); }

    /** The message a resize from another thread is posted as; the size is the one kept last. */
    static constexpr UINT kResizeMessage = WM_APP + 0x2C1;
    /** The window timer after which the next posted resize may come. */
    static constexpr UINT_PTR kResizeTimer = 0x2C1;

    /** The window procedure: WM_CLOSE hides the window, a posted resize is made, everything else is
        the default. */
    static LRESULT CALLBACK _EditorWndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam);

    /** The window size whose client area is arg_nWidth x arg_nHeight with the editor window's style. */
    static SIZE WindowSize(int32_t arg_nWidth, int32_t arg_nHeight);
    /** Where a window of that size goes for the position: the position itself, or for (-1, -1) the
        centre of the desktop work area, rounded in single precision. */
    static POINT Placement(const WINAL::IAudioPlugin::POSITION& arg_rsPosition, const SIZE& arg_rsSize);
    /** A window size no larger than the work area of the monitor: a plug-in may ask for any size,
        and a window larger than the screen would cover it whole. */
    static SIZE Bounded(const SIZE& arg_rsSize, HMONITOR arg_hMonitor);
    /** Where a window at arg_rsAt goes once Bounded cut the size asked, arg_rsAsked, to arg_rsSize:
        wholly inside the monitor's work area (a window cut to the screen's size shows whole only
        there); where nothing was cut, where it is. */
    static POINT Within(const POINT& arg_rsAt, const SIZE& arg_rsSize, const SIZE& arg_rsAsked, HMONITOR arg_hMonitor);

private:
    static constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;

    static void _ResizeNow(HWND arg_hwnd, int32_t arg_nWidth, int32_t arg_nHeight);
    /** [window's thread] The size kept last, made now. */
    void _ResizeToAsked(HWND arg_hwnd);
    /** [window's thread] The posted resize: made, and the next held back until the timers come. */
    void _OnResizePosted(HWND arg_hwnd);
    /** [window's thread] Timers were reached: another resize may be posted; one asked meanwhile is made. */
    void _OnResizeTimer(HWND arg_hwnd);

    static uint64_t _PackSize(int32_t arg_nWidth, int32_t arg_nHeight)
    {
        return (static_cast<uint64_t>(static_cast<uint32_t>(arg_nWidth)) << 32) | static_cast<uint32_t>(arg_nHeight);
    }

    // The window's thread reads and writes the handle; the audio thread only reads it to post.
    std::atomic<HWND> _hwnd{nullptr};
    std::atomic<DWORD> _nThread{0};             // the thread that created the window
    std::atomic<uint64_t> _nAskedSize{0};       // the latest size asked: width high, height low
    std::atomic<uint32_t> _bResizePending{0};   // a resize is posted, or held back until the timers
};
