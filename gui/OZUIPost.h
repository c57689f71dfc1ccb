#pragma once
// Hands work of a UI object to the thread that owns it. Value controls are set from the MIDI input
// thread and other threads too; there they only store the value and select their look at once, and
// the rest (listeners, animations) must run on the UI thread. A control keeps one OZUIPost per kind of
// deferred work: requests made while one is pending join it, so a burst of ten thousand sets posts
// one message, and the work runs once with the state as it is by then.
//
// The message goes to a hidden window of the owning thread, made when the OZUIPost is built (on that
// thread); it is dispatched by the run loop and by modal loops, inside the UI lock.
//
// A post never outlives its message: it is closed before it goes (its destructor closes it too), and a
// closed post takes its queued message back. An owner whose work reads its own members declares the
// post last, or closes it first in its destructor, so that nothing else of it is gone while a message
// could still run.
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
    // Closes the post.
    ~OZUIPost();
    OZUIPost(const OZUIPost&) = delete;
    OZUIPost& operator=(const OZUIPost&) = delete;

    // True on the thread that built it.
    bool IsOwnThread() const { return GetCurrentThreadId() == _nThreadId; }
    // Any thread: posts the work unless it is pending already. The object (usually the OZUIPost's
    // owner) is held by a reference until the work has run; an object already on its way out (count
    // 0) posts nothing. Allocates nothing and takes no lock.
    // Answers false when the message could not be posted (the owning thread has gone) or the post is
    // closed.
    bool Request(IInterface* arg_piObject);
    bool IsPending() const { return _bPending.load() == kPending; }
    bool IsClosed() const { return _bPending.load() == kClosed; }
    // [the owning thread, or any thread once the owning thread has ended; no Request under way on
    // another thread] A request still queued is taken back: its work never runs and its object's
    // reference is given back. Later requests are refused. Other posts' queued work is not run here:
    // it stays queued, in its order, for the loop.
    void Close();

private:
    static LRESULT CALLBACK _WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam);
    // [owning thread] Takes this post's message out of the queue and answers whether it was there.
    bool _Withdraw();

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
    // The object of the queued request (its reference is the message's), or null.
    std::atomic<IInterface*> _piQueued{nullptr};
};
