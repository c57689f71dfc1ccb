#pragma once
// The splash screen: the first thing the program shows, on a thread of its own, so that it fades in
// and keeps moving while the UI thread loads. Two borderless, topmost layered windows: the splash
// image, and below it a soft shadow shifted away from the mouse cursor that follows the cursor.
// Before the GUI exists it is also the program's only message box: SetStatus replaces the image by a
// message with the text and waits until the user clicks it.
//
// A product's thread calls Start, SetStatus and Close; the splash thread owns both windows, the back
// end and its message queue. They hand over through flags without a lock. Two products' threads can
// meet here inside a host (one ending, the next starting), so the few static fields are kept under a
// lock of their own. The splash thread holds a reference on the splash and one on the module whose
// code it runs: a host may unload the module while a closed splash still fades out, and nobody has
// to wait for that thread without a limit.
#include "WinGL/IWinGL.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class OZSplash : public OZInterface
{
public:
    // How long a wait for the last splash's thread lasts by default (milliseconds).
    static constexpr uint32_t kEndWait = 2000;

    // Creates and starts a splash when none runs, and answers it (counted); nothing when one runs. A
    // closed splash that still fades out is hurried on its way and not waited for.
    static OZAutoInterface<OZSplash> Start();
    // Shows the text as a message on the running splash and waits, checking every 50 ms, until the
    // user clicks it. Returns at once without a running splash, with an empty text, when a message
    // was already acknowledged, or when the splash cannot draw (no graphics back end or image); and
    // as soon as a VST 2 host closes the effect whose product calls it.
    static void SetStatus(const OZStrW& arg_sText);
    // Asks the running splash to fade out and go; does not wait for it.
    static void Close();
    // Closes the running splash, if any, and waits at most arg_nMilliseconds until the thread of the
    // last splash started has ended; true when it has (at once when none was started). The splash
    // then leaves without the rest of its fades, so the wait is short; a thread that outlives the
    // wait still holds its module.
    static bool WaitForLast(uint32_t arg_nMilliseconds = kEndWait);
    // The running splash, null when none runs (no reference).
    static OZSplash* GetRunning();

    // Closes this splash if it still runs and waits at most arg_nMilliseconds until its thread has
    // ended, without the rest of its way in (nothing more is shown) or of its fades; true when it
    // has, and then it is no longer the last splash (the caller holds it counted). Another splash
    // started since is left alone. When the wait ends first, the splash stops being the last when its
    // thread ends.
    bool End(uint32_t arg_nMilliseconds);

    // The splash window, null until its thread has made it.
    HWND GetWindow() const { return _hwndSplash.load(std::memory_order_acquire); }
    // The system handle of the splash's thread.
    HANDLE GetHandle() const { return _hThread; }

    // The thread body: windows, fade-in, the loop until Close, fade-out, windows gone.
    void OnThread();

    // Draws the status text into the message image and shows it on the splash window, enabled.
    void _DrawStatus();

    // The window class's procedure: the system's default.
    static LRESULT CALLBACK _WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam);

private:
    OZSplash();
    ~OZSplash() override;

    // Holds the module, runs the body, drops the thread's reference and leaves the module's code
    // and the module in one step.
    static unsigned long __stdcall _ThreadProc(void* arg_pSplash);

    // An image resource of type "img" as a surface of the back end; empty when either is missing.
    OZAutoInterface<WINGL::ISurface> _LoadImage(const wchar_t* arg_pszName);
    // The image's top-left corner centred on the screen; the shadow's moves away from the cursor.
    POINT _CentredAt(int32_t arg_nWidth, int32_t arg_nHeight) const;
    POINT _ShadowAt(int32_t arg_nWidth, int32_t arg_nHeight) const;
    // Sets the constant alpha of both windows along a quarter sine over 250 ms, rising or falling,
    // from where the last fade left it; either stops at once when the splash is hurried.
    void _Fade(uint32_t arg_bIn);
    bool _Hurried() const { return _bHurry.load(std::memory_order_acquire) != 0; }

    HANDLE _hThread = nullptr;
    HMODULE _hModule = nullptr;   // the thread's reference on the module, taken before it starts
    std::atomic<uint32_t> _bCloseRequested{0};
    // Somebody waits for the splash thread to end, or a newer splash starts: no fade is played out
    // and the loop ends.
    std::atomic<uint32_t> _bHurry{0};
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

    // Under _sLock: the thread's body has ended; a wait for it gave up (End), so the thread drops it
    // as the last.
    bool _bEnded = false;
    bool _bLeft = false;

    // Under _sLock: the last splash started (a counted reference, kept past Close for WaitForLast)
    // and whether it still runs (not closed).
    static std::mutex _sLock;
    static OZSplash* _spLast;
    static bool _sbRunning;
};
