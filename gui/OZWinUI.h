#pragma once
// The GUI root: the graphics device of the main window, the process-wide UI lock, the queue of
// objects released after the message that asked for it, and the UI thread's message loop.
//
// The UI lock is held for the whole of each message's handling and for every edit of a child or
// shadow list. Audio, MIDI and worker threads never take it: they post to the UI thread.
#include "gui/IDestroy.h"
#include "gui/IWinUI.h"
#include "core/text/OZStrW.h"

#include <windows.h>

#include <cstdint>

class OZWinUI : public IWinUI
{
public:
    // The lock exists from the first root on; a second root (a second instance of the plug-in in
    // the same process) leaves it as it is.
    OZWinUI();
    ~OZWinUI() override;
    OZWinUI(const OZWinUI&) = delete;
    OZWinUI& operator=(const OZWinUI&) = delete;

    void SetRenderer(const OZAutoInterface<WINGL::IWinGL>& arg_piWinGL) override;
    OZAutoInterface<WINGL::IWinGL>* GetRenderer() override { return &_piWinGL; }

    // The message loop: returns when GetMessageW reports the quit message (or fails).
    static void Run(HACCEL arg_hAccel);
    // One message of the loop: inside the UI lock, the accelerator table or else translation and
    // dispatch, then the release pass. Tests pump their own messages through it.
    static void HandleMessage(MSG& arg_rMsg, HACCEL arg_hAccel);

    // Queues the object once (null and objects already queued are ignored).
    static void ReleaseLater(IDestroy* arg_piObject);
    // Appends the object without any check: it is released once per entry.
    static void QueueRelease(IDestroy* arg_piObject);
    // A dying object takes its entries out of the queue, so the pass does not release it again.
    static void ForgetRelease(const IDestroy* arg_piObject);
    static size_t GetReleaseCount() { return _vpiRelease.size(); }
    // Releases what is queued now rather than after the current message: for an owner that goes
    // within the message while queued objects still point into it.
    static void ReleaseQueued() { _ReleasePass(); }

    // The offset that centres a length in another: trunc((outer - inner) x 0.5 + 0.5).
    static int32_t CenterOffset(int32_t arg_nOuter, int32_t arg_nInner)
    {
        return static_cast<int32_t>(static_cast<float>(arg_nOuter - arg_nInner) * 0.5f + 0.5f);
    }

    // A system cursor by id (32512 the arrow, 32513 the text beam, 32642-32646 the sizing arrows,
    // 32649 the hand). Each is loaded once: every control takes one as it is made, and loading costs
    // far more than the control. Any thread.
    static HCURSOR SystemCursor(uint32_t arg_nId);

    static void LockUI();
    static void UnlockUI();

    // Holds the UI lock for one scope (left on exceptions too).
    class OZLock
    {
    public:
        OZLock() { LockUI(); }
        ~OZLock() { UnlockUI(); }
        OZLock(const OZLock&) = delete;
        OZLock& operator=(const OZLock&) = delete;
    };

    static CRITICAL_SECTION _csUI;
    static OZVector<IDestroy*> _vpiRelease;

private:
    static void _InitLock();
    // Releases every entry, including entries queued by the releases themselves, then empties the
    // queue; its storage stays for the next message.
    static void _ReleasePass();

    OZAutoInterface<WINGL::IWinGL> _piWinGL;
};
