#pragma once
// Hands work of a UI object to the thread that owns it. Value controls are set from the MIDI input
// thread and other threads too; there they only store the value and select their look at once, and
// the rest (listeners, animations) must run on the UI thread. A control keeps one OZUIPost per kind of
// deferred work: requests made while one is pending join it, so a burst of ten thousand sets posts
// one message, and the work runs once with the state as it is by then.
//
// The message goes to a hidden window of the owning thread, made when the OZUIPost is built (on that
// thread); it is dispatched by the run loop and by modal loops, inside the UI lock.
#include "core/objects/OZInterface.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

class OZUIPost
{
public:
    // The work: called on the owning thread with the object given to Request.
    using PFNWORK = void (*)(IInterface* arg_piObject);

    // Belongs to the calling thread.
    explicit OZUIPost(PFNWORK arg_pfnWork);
    OZUIPost(const OZUIPost&) = delete;
    OZUIPost& operator=(const OZUIPost&) = delete;

    // True on the thread that built it.
    bool IsOwnThread() const { return GetCurrentThreadId() == _nThreadId; }
    // Any thread: posts the work unless it is pending already. The object (usually the OZUIPost's
    // owner) is held by a reference until the work has run; an object already on its way out (count
    // 0) posts nothing. Allocates nothing and takes no lock.
    // Answers false when the message could not be posted (the owning thread has gone).
    bool Request(IInterface* arg_piObject);
    bool IsPending() const { return _bPending.load() == kPending; }
    // [owning thread, no Request under way on another thread] For a thread whose message loop has
    // ended: a request still queued is dropped with its object's reference (its work never runs), and
    // later requests are refused. Without it the queued reference would keep the object alive.
    void Close();

private:
    static LRESULT CALLBACK _WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam);

    enum : uint32_t
    {
        kIdle = 0,
        kPending = 1,
        kClosed = 2,
    };

    PFNWORK _pfnWork;
    DWORD _nThreadId;
    HWND _hwnd;
    std::atomic<uint32_t> _bPending{0};
};
