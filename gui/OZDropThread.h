#pragma once
// Drops from other programs, served by one OLE apartment for the whole process.
//
// A drop target registered with the shell makes its apartment reachable from other processes, and
// the platform keeps what that takes (under Wine an RPC endpoint, a pipe and an event) until the
// process ends, even after its thread has ended; past 64 such apartments the process's RPC server
// stops and the next registration never returns. Inside a host every instance runs its windows on a
// thread of its own, so drop targets are registered on one thread that the module keeps while it is
// loaded (OZDropThread), never on the windows' threads: a host may open and close the plug-in any
// number of times.
//
// What that thread registers for a window is its relay (OZDropRelay): it reads the file list a drag
// carries there, in its own apartment, and hands each drag call over to the window's own thread by a
// posted message, which the window's run loop serves under the UI lock as any other input. It never
// waits for the window: a drag call is answered at once with the window's last answer (nothing is
// taken before the window has answered). A window that goes closes its relay, which revokes the
// registration there and then, on the window's thread.
#include "core/files/OZFS.h"

#include <ole2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>

class OZDropRelay : public IDropTarget
{
public:
    // What a drag asks of the window, in the window's client coordinates through the screen point.
    enum eCall : uint32_t
    {
        kEnter,   // vsFiles: the files dragged (empty: nothing the window takes)
        kOver,
        kLeave,
        kDrop,
    };
    struct CALL
    {
        eCall nCall = kLeave;
        POINTL ptScreen = {0, 0};
        FS::FILES vsFiles;
    };

    // Counted: made with one count, the window's.
    explicit OZDropRelay(HWND arg_hwnd);
    OZDropRelay(const OZDropRelay&) = delete;
    OZDropRelay& operator=(const OZDropRelay&) = delete;

    // IUnknown and IDropTarget: registration asks for them, and COM hands a drop from another program
    // over only to a target that answers them. The drag calls come on the apartment's thread.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rId, void** arg_ppObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* arg_piData, DWORD arg_nKeyState, POINTL arg_ptPoint,
                                        DWORD* arg_pnEffect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD arg_nKeyState, POINTL arg_ptPoint, DWORD* arg_pnEffect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* arg_piData, DWORD arg_nKeyState, POINTL arg_ptPoint,
                                   DWORD* arg_pnEffect) override;

    // ---- the window's side (its thread) ----
    // The message the relay posts to the window when a call waits for it.
    static UINT Message();
    // Takes the next call waiting for the window, in the order the drag made them: false when none is.
    bool Take(CALL& arg_rCall);
    // Answers the call taken last: whether the window takes the drag there. Drag calls that come
    // later are answered with it.
    void Answer(bool arg_bTaken);
    // The window goes (it must still exist): no call reaches it any more, and its registration, if
    // made, is revoked now on this thread, whatever the apartment's thread is doing.
    void Close();

    // The files a drag carries as a shell file list; empty when it carries none.
    static FS::FILES ReadFiles(IDataObject* arg_piData);
    // What a drop target answers to QueryInterface: itself as IUnknown and IDropTarget, nothing else.
    static HRESULT QueryDropTarget(IDropTarget* arg_piTarget, REFIID arg_rId, void** arg_ppObject);

private:
    friend class OZDropThread;

    virtual ~OZDropRelay();
    // Queues a call for the window and posts it the message; answers the window's last answer.
    DWORD _Post(CALL&& arg_rCall);
    // On the apartment's thread: registers the relay for its window, unless the window has gone.
    HRESULT _Register();

    const HWND _hwnd;
    std::atomic<ULONG> _nRefs{1};
    SRWLOCK _lock = SRWLOCK_INIT;   // the fields below
    CONDITION_VARIABLE _registered = CONDITION_VARIABLE_INIT;
    std::deque<CALL> _dqCalls;   // made by the drag, not yet taken by the window
    DWORD _nEffect = DROPEFFECT_NONE;
    bool _bRegistering = false;
    bool _bRegistered = false;
    bool _bClosed = false;
};

// The process's drop apartment: a thread of this module, made at the first registration, that keeps
// its apartment for as long as the module stays loaded. The thread holds a reference on the module
// while any relay exists (one is registered, or a drag call is under way, perhaps waiting for another
// program's data), so the module never leaves under it; with none, it holds nothing, and a host may
// unload the module. When the module leaves, the thread gives its apartment back and ends in the
// system's code, never running this module's code again.
class OZDropThread
{
public:
    // How long a registration waits for the apartment's thread to make it.
    static constexpr uint32_t kRequestWaitMs = 2000;

    // Registers the relay (counted by the registration) as the window's drop target: the answer of the
    // registration, or S_FALSE when it did not come within the limit or the thread is serving a call
    // from another program, which may wait on that program for as long as it takes (it is still made
    // then, at the thread's next wait, unless the relay is closed first).
    static HRESULT Register(OZDropRelay* arg_pRelay);
    // The module leaves the process (DllMain, under the loader's lock, FreeLibrary only): the thread
    // gives back its apartment and ends in the system's code.
    static void ModuleLeaving();

private:
    friend class OZDropRelay;
    // A relay is made or goes: while any exists, the thread keeps the module.
    static void _RelayMade();
    static void _RelayGone();
    // On the apartment's thread, as a queued call: the registration asked for.
    static void CALLBACK _Serve(ULONG_PTR arg_pRequest);
};
