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
// posted message, which the window's run loop serves under the UI lock as any other input; it waits
// for the window's answer with a limit. A window that goes closes its relay first: a call under way
// then ends at once with no effect.
#include "core/files/OZFS.h"

#include <ole2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>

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
    // How long a drag call waits for the window's thread to answer; later, the call answers "no drop".
    static constexpr uint32_t kAnswerWaitMs = 2000;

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
    // The message the relay posts to the window, its wParam naming the call.
    static UINT Message();
    // Takes the call a message names: false when it is no longer awaited (answered late, closed).
    bool Take(WPARAM arg_nCall, CALL& arg_rCall);
    // Answers the call taken: whether the window takes the drag there.
    void Answer(WPARAM arg_nCall, bool arg_bTaken);
    // The window goes: no call reaches it any more, and one under way ends now.
    void Close();

    // The files a drag carries as a shell file list; empty when it carries none.
    static FS::FILES ReadFiles(IDataObject* arg_piData);
    // What a drop target answers to QueryInterface: itself as IUnknown and IDropTarget, nothing else.
    static HRESULT QueryDropTarget(IDropTarget* arg_piTarget, REFIID arg_rId, void** arg_ppObject);

private:
    virtual ~OZDropRelay();
    // Hands a call to the window and waits for its answer; DROPEFFECT_NONE without one.
    DWORD _Ask(CALL&& arg_rCall);

    const HWND _hwnd;
    std::atomic<ULONG> _nRefs{1};
    SRWLOCK _lock = SRWLOCK_INIT;   // the fields below
    HANDLE _hAnswered;              // set when the call awaited is answered or the window closes
    CALL _call;
    uint64_t _nCall = 0;   // the call awaited, or the last one
    bool _bAwaited = false;
    bool _bTaken = false;
    bool _bAnswered = false;
    bool _bClosed = false;
    DWORD _nEffect = DROPEFFECT_NONE;
};

// The process's drop apartment: a thread of this module, made at the first registration, that keeps
// its apartment until the module leaves the process (DLL detach: it ends there, never running this
// module's code again). Any thread; each call waits for the apartment's thread with a limit.
class OZDropThread
{
public:
    static constexpr uint32_t kRequestWaitMs = 2000;

    // Registers the relay (counted by the registration) as the window's drop target. The answer of the
    // registration, or S_FALSE when it did not come within the limit (it is still made then, and a
    // revoke requested after it is served after it).
    static HRESULT Register(HWND arg_hwnd, OZDropRelay* arg_pRelay);
    // Revokes the window's registration; the window must still exist. Waits at most the limit.
    static void Revoke(HWND arg_hwnd);
    // The module leaves the process (DllMain, under the loader's lock, FreeLibrary only): the thread
    // ends in its wait without coming back into the module; nothing waits for it.
    static void ModuleLeaving();
    // The apartment's thread, 0 before the first registration.
    static DWORD GetThreadId();
};
