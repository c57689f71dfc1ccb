#pragma once
// The splash screen: the first thing the program shows, on a thread of its own, so that it fades in
// and keeps moving while the UI thread loads. Two borderless, topmost layered windows: the splash
// image, and below it a soft shadow shifted away from the mouse cursor that follows the cursor.
// Before the GUI exists it is also the program's only message box: SetStatus replaces the image by a
// message with the text and waits until the user clicks it.
//
// The UI thread calls Start, SetStatus and Close; the splash thread owns both windows, the back end
// and its message queue. They hand over through three flags without a lock. The thread holds the
// only reference: the splash destroys itself when its thread ends.
#include "WinGL/IWinGL.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"
#include "core/threads/OZThread.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

class OZSplash : public OZThread, public OZThread::IOnThread
{
public:
    // Creates and starts a splash when none runs; nothing when one runs.
    static void Start();
    // Shows the text as a message on the running splash and waits, checking every 50 ms, until the
    // user clicks it. Returns at once without a running splash, with an empty text, when a message
    // was already acknowledged, or when the splash cannot draw (no graphics back end or image).
    static void SetStatus(const OZStrW& arg_sText);
    // Asks the running splash to fade out and go; does not wait for it.
    static void Close();
    // Waits until the thread of the last splash started has ended (at once when none was). A module
    // that is about to be unloaded calls it: the splash's code must have ended first. The splash
    // then leaves without the rest of its fades, so the wait is short.
    static void WaitForLast();
    // The running splash, null when none runs (no reference). UI thread only.
    static OZSplash* GetRunning() { return _spSplash; }

    // The splash window, null until its thread has made it.
    HWND GetWindow() const { return _hwndSplash.load(std::memory_order_acquire); }

    // ---- OZThread::IOnThread ----
    // The thread body: windows, fade-in, the loop until Close, fade-out, windows gone.
    void OnThread(uint64_t arg_nUserValue) override;

    // Draws the status text into the message image and shows it on the splash window, enabled.
    void _DrawStatus();

    // The window class's procedure: the system's default.
    static LRESULT CALLBACK _WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam);

private:
    OZSplash();

    // An image resource of type "img" as a surface of the back end; empty when either is missing.
    OZAutoInterface<WINGL::ISurface> _LoadImage(const wchar_t* arg_pszName);
    // The image's top-left corner centred on the screen; the shadow's moves away from the cursor.
    POINT _CentredAt(int32_t arg_nWidth, int32_t arg_nHeight) const;
    POINT _ShadowAt(int32_t arg_nWidth, int32_t arg_nHeight) const;
    // Sets the constant alpha of both windows along a quarter sine over 250 ms, rising or falling,
    // from where the last fade left it; either stops at once when somebody waits for the thread's
    // end.
    void _Fade(uint32_t arg_bIn);

    std::atomic<uint32_t> _bCloseRequested{0};
    // Somebody waits for the splash thread to end (WaitForLast): no fade is played out.
    static std::atomic<uint32_t> _sbHurry;
    std::atomic<HWND> _hwndSplash{nullptr};
    OZAutoInterface<WINGL::IWinGL> _piWinGL;
    std::atomic<uint32_t> _bStatusChanged{0};
    OZStrW _sStatus;   // written before status changed is raised, read after it is seen
    std::atomic<uint32_t> _bAcknowledged{0};
    // Raised by the thread when it has no back end or image to show a message with: nobody may wait
    // for a click that cannot come.
    std::atomic<uint32_t> _bCannotDraw{0};

    // Splash thread only.
    HWND _hwndShadow = nullptr;
    uint32_t _bMessageShown = 0;
    double _dPhase = 0.0;   // where the fades stand: 0 unseen, 1 fully shown
    int32_t _nScreenWidth = 0;
    int32_t _nScreenHeight = 0;
    int32_t _nShadowWidth = 0;
    int32_t _nShadowHeight = 0;

    // The running splash; written and read on the UI thread only.
    static OZSplash* _spSplash;
    // A handle of the last splash's thread, kept past Close for WaitForLast; UI thread only.
    static HANDLE _shLastThread;
};
