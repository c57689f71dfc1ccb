#include "gui/OZDropThread.h"

#include "core/files/OZFileSystem.h"
#include "core/threads/OZThreadExit.h"

#include <shellapi.h>

#include <utility>
#include <vector>

namespace {

// A registration asked of the apartment's thread, counted by its asker and by the thread's call. Its
// answer is told under g_lock through g_served: the asker may have stopped waiting long before the
// thread serves it, and nothing of the system's is held for it meanwhile.
struct REQUEST
{
    std::atomic<int> nRefs{2};
    OZDropRelay* pRelay = nullptr;   // counted
    HRESULT hr = S_FALSE;
    bool bDone = false;

    void Release()
    {
        if (nRefs.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        if (pRelay)
            pRelay->Release();
        delete this;
    }
};

// Functions of the system, queued to the apartment's thread as calls (APCs): they run there in the
// system's code, which stays when this module leaves. Looked up before the thread starts: on the way
// out the thread must not need the loader, which the module's leaving holds.
struct SYSTEMCALLS
{
    PAPCFUNC pfnFreeLibrary = nullptr;
    PAPCFUNC pfnSetEvent = nullptr;
    PAPCFUNC pfnSleep = nullptr;   // with 0: only wakes the thread
    PAPCFUNC pfnOleUninitialize = nullptr;
    PAPCFUNC pfnExitThread = nullptr;
};
SYSTEMCALLS g_calls;

PAPCFUNC SystemCall(const wchar_t* arg_pszModule, const char* arg_pszName)
{
    const HMODULE hModule = GetModuleHandleW(arg_pszModule);
    return hModule ? reinterpret_cast<PAPCFUNC>(reinterpret_cast<void*>(GetProcAddress(hModule, arg_pszName)))
                   : nullptr;
}

// How long the module's leaving waits for the thread to end its apartment, from its wait or a short piece
// of its loop (it holds no reference on the module then, and never waits there on another program).
constexpr DWORD kLeaveWaitMs = 2000;

// g_lock guards the fields below it.
SRWLOCK g_lock = SRWLOCK_INIT;
HANDLE g_hThread = nullptr;
DWORD g_nThreadId = 0;
HMODULE g_hHeld = nullptr;   // the thread's reference on the module, while it holds one
uint32_t g_nRelays = 0;
// Set when the module leaves: the thread serves nothing more and ends in its wait. Left from another
// thread, that one waits until g_hLeft is set, from the system's code.
std::atomic<bool> g_bLeaving{false};
HANDLE g_hLeft = nullptr;
// Set by each drag call. The program dragging may still call the apartment after its window has gone
// (to leave it, to let go of it), and a call queued to an apartment whose thread ends is never answered
// (under Wine that program would wait for ever): after a drag the thread lets the module go only once
// no message has come for a while.
std::atomic<bool> g_bDragged{false};
constexpr DWORD kQuietMs = 1000;
// Registrations queued and not yet served.
std::atomic<uint32_t> g_nUnserved{0};
// Under g_lock: how deep the thread is in serving calls from other programs (the messages COM delivers;
// such a call may itself wait on that program, for its data, for as long as it takes). A registration
// is made only in the thread's own wait, so none is waited for while this is not 0.
uint32_t g_nServing = 0;
// Under g_lock: woken when a registration is served or the thread begins serving a call.
CONDITION_VARIABLE g_served = CONDITION_VARIABLE_INIT;

// Serves what waits in the thread's queue: COM's calls from other programs among it. A registration
// waiting for the thread stops waiting as each begins.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        AcquireSRWLockExclusive(&g_lock);
        ++g_nServing;
        ReleaseSRWLockExclusive(&g_lock);
        WakeAllConditionVariable(&g_served);
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        AcquireSRWLockExclusive(&g_lock);
        --g_nServing;
        ReleaseSRWLockExclusive(&g_lock);
    }
}

// On the apartment's thread while the module leaves (its code still there): serves the calls already
// queued, then queues what follows to itself, to run in its next wait in the system's code: the event
// that lets the module's leaving go on from another thread, giving the apartment back (which may wait
// for the loader, busy with the leaving), and the thread's end. A call left in the queue of an
// apartment that goes is never answered (under Wine the other program would wait for it for ever);
// one that comes later finds no apartment and fails at once.
void EndApartment(HANDLE arg_hLeft)
{
    Pump();
    // The thread ends once the module has left: the thread library would never give its record back.
    OZThreadExit::GiveBackRecord();
    if (arg_hLeft)
        QueueUserAPC(g_calls.pfnSetEvent, GetCurrentThread(), reinterpret_cast<ULONG_PTR>(arg_hLeft));
    QueueUserAPC(g_calls.pfnOleUninitialize, GetCurrentThread(), 0);
    QueueUserAPC(g_calls.pfnExitThread, GetCurrentThread(), 0);
}

DWORD WINAPI ThreadProc(void* arg_hReady)
{
    // The apartment every drop target of the process is registered in, for as long as the module stays;
    // given back when it leaves. Calls queued before it exists would run first.
    OleInitialize(nullptr);
    SetEvent(static_cast<HANDLE>(arg_hReady));
    for (;;)
    {
        if (g_bLeaving.load())
        {
            // The module leaves from another thread, which waits meanwhile: the thread ends its
            // apartment, and ends itself in this wait.
            EndApartment(g_hLeft);
            for (;;)
                SleepEx(INFINITE, TRUE);
        }
        Pump();
        AcquireSRWLockExclusive(&g_lock);
        const bool bIdle = g_nRelays == 0 && g_hHeld;
        ReleaseSRWLockExclusive(&g_lock);
        if (bIdle && g_bDragged.exchange(false))
        {
            if (MsgWaitForMultipleObjectsEx(0, nullptr, kQuietMs, QS_ALLINPUT, MWMO_ALERTABLE | MWMO_INPUTAVAILABLE) !=
                WAIT_TIMEOUT)
                g_bDragged.store(true);
            continue;
        }
        // No relay left: the reference goes inside the wait below, in the system's code. Were it the
        // last, the module leaves right there, and the thread ends there too.
        AcquireSRWLockExclusive(&g_lock);
        const HMODULE hLet = g_nRelays == 0 ? g_hHeld : nullptr;
        if (hLet)
            g_hHeld = nullptr;
        ReleaseSRWLockExclusive(&g_lock);
        if (hLet)
            QueueUserAPC(g_calls.pfnFreeLibrary, GetCurrentThread(), reinterpret_cast<ULONG_PTR>(hLet));
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
    }
}

// Under g_lock: the thread exists and holds a reference on the module (the caller runs this module's
// code, so the module is loaded now); false when either cannot be had.
bool Hold()
{
    if (!g_hHeld &&
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThreadProc), &g_hHeld))
    {
        g_hHeld = nullptr;
        return false;
    }
    if (!g_hThread)
    {
        g_calls.pfnFreeLibrary = SystemCall(L"kernel32.dll", "FreeLibrary");
        g_calls.pfnSetEvent = SystemCall(L"kernel32.dll", "SetEvent");
        g_calls.pfnSleep = SystemCall(L"kernel32.dll", "Sleep");
        g_calls.pfnOleUninitialize = SystemCall(L"ole32.dll", "OleUninitialize");
        g_calls.pfnExitThread = SystemCall(L"kernel32.dll", "ExitThread");
    }
    if (!g_hThread && g_calls.pfnFreeLibrary && g_calls.pfnSetEvent && g_calls.pfnSleep && g_calls.pfnOleUninitialize &&
        g_calls.pfnExitThread)
    {
        const HANDLE hReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_hThread = hReady ? CreateThread(nullptr, 0, &ThreadProc, hReady, 0, &g_nThreadId) : nullptr;
        // Normally at once; not closed when the wait ends without it (the thread may still set it).
        if (g_hThread && WaitForSingleObject(hReady, OZDropThread::kRequestWaitMs) == WAIT_OBJECT_0)
            CloseHandle(hReady);
        else if (hReady && !g_hThread)
            CloseHandle(hReady);
    }
    if (g_hThread)
        return true;
    FreeLibrary(g_hHeld);
    g_hHeld = nullptr;
    return false;
}

}   // namespace

// ---- the relay ----

OZDropRelay::OZDropRelay(HWND arg_hwnd) : _hwnd(arg_hwnd)
{
    OZDropThread::_RelayMade();
}

OZDropRelay::~OZDropRelay()
{
    OZDropThread::_RelayGone();
}

HRESULT OZDropRelay::QueryDropTarget(IDropTarget* arg_piTarget, REFIID arg_rId, void** arg_ppObject)
{
    if (!arg_ppObject)
        return E_POINTER;
    if (IsEqualIID(arg_rId, IID_IUnknown) || IsEqualIID(arg_rId, IID_IDropTarget))
    {
        *arg_ppObject = arg_piTarget;
        arg_piTarget->AddRef();
        return S_OK;
    }
    *arg_ppObject = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE OZDropRelay::QueryInterface(REFIID arg_rId, void** arg_ppObject)
{
    return QueryDropTarget(this, arg_rId, arg_ppObject);
}

ULONG STDMETHODCALLTYPE OZDropRelay::AddRef()
{
    return _nRefs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG STDMETHODCALLTYPE OZDropRelay::Release()
{
    const ULONG nLeft = _nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (nLeft == 0)
        delete this;
    return nLeft;
}

UINT OZDropRelay::Message()
{
    static const UINT s_nMessage = RegisterWindowMessageW(L"Norvane.DropCall");
    return s_nMessage;
}

FS::FILES OZDropRelay::ReadFiles(IDataObject* arg_piData)
{
    FS::FILES vsFiles;
    IEnumFORMATETC* piFormats = nullptr;
    if (!arg_piData || FAILED(arg_piData->EnumFormatEtc(DATADIR_GET, &piFormats)) || !piFormats)
        return vsFiles;
    FORMATETC format = {};
    bool bFound = false;
    while (!bFound && piFormats->Next(1, &format, nullptr) == S_OK)
    {
        bFound = format.cfFormat == CF_HDROP && (format.tymed & TYMED_HGLOBAL) != 0;
        if (format.ptd)
            CoTaskMemFree(format.ptd);
    }
    piFormats->Release();
    if (!bFound)
        return vsFiles;
    FORMATETC wanted = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (FAILED(arg_piData->GetData(&wanted, &medium)))
        return vsFiles;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal)
    {
        auto hDrop = static_cast<HDROP>(medium.hGlobal);
        const UINT nCount = DragQueryFileW(hDrop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < nCount; ++i)
        {
            // Sized from the system's answer: long paths arrive whole.
            const UINT nLength = DragQueryFileW(hDrop, i, nullptr, 0);
            std::vector<wchar_t> vBuffer(nLength + 1, L'\0');
            DragQueryFileW(hDrop, i, vBuffer.data(), nLength + 1);
            // Whole from here on (a source may list names relative to the current folder): what is
            // read or written later goes where the drop meant, wherever the current folder goes.
            vsFiles.push_back(OZFileSystem::WholePath(vBuffer.data(), OZStrW()));
        }
    }
    ReleaseStgMedium(&medium);
    return vsFiles;
}

DWORD OZDropRelay::_Post(CALL&& arg_rCall)
{
    g_bDragged.store(true);
    AcquireSRWLockExclusive(&_lock);
    if (_bClosed)
    {
        ReleaseSRWLockExclusive(&_lock);
        return DROPEFFECT_NONE;
    }
    // A new drag: the window has taken nothing of it yet.
    if (arg_rCall.nCall == kEnter)
        _nEffect = DROPEFFECT_NONE;
    // A drop the window has not taken (it has not answered yet, or refused) only ends the drag there.
    if (arg_rCall.nCall == kDrop && _nEffect == DROPEFFECT_NONE)
        arg_rCall.nCall = kLeave;
    // Moves the window has not served yet make one: a busy window finds the last point only.
    bool bPost = true;
    if (arg_rCall.nCall == kOver && !_dqCalls.empty() && _dqCalls.back().nCall == kOver)
    {
        _dqCalls.back().ptScreen = arg_rCall.ptScreen;
        bPost = false;
    }
    else
    {
        _dqCalls.push_back(std::move(arg_rCall));
    }
    const DWORD nEffect = _nEffect;
    ReleaseSRWLockExclusive(&_lock);
    if (bPost)
        PostMessageW(_hwnd, Message(), 0, 0);
    return nEffect;
}

bool OZDropRelay::Take(CALL& arg_rCall)
{
    AcquireSRWLockExclusive(&_lock);
    const bool bTake = !_bClosed && !_dqCalls.empty();
    if (bTake)
    {
        arg_rCall = std::move(_dqCalls.front());
        _dqCalls.pop_front();
    }
    ReleaseSRWLockExclusive(&_lock);
    return bTake;
}

void OZDropRelay::Answer(bool arg_bTaken)
{
    AcquireSRWLockExclusive(&_lock);
    if (!_bClosed)
        _nEffect = arg_bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    ReleaseSRWLockExclusive(&_lock);
}

HRESULT OZDropRelay::_Register()
{
    AcquireSRWLockExclusive(&_lock);
    const bool bClosed = _bClosed;
    _bRegistering = !bClosed;
    ReleaseSRWLockExclusive(&_lock);
    if (bClosed)
        return E_ABORT;
    const HRESULT hr = RegisterDragDrop(_hwnd, this);
    AcquireSRWLockExclusive(&_lock);
    _bRegistering = false;
    const bool bLate = _bClosed;
    _bRegistered = SUCCEEDED(hr) && !bLate;
    ReleaseSRWLockExclusive(&_lock);
    WakeAllConditionVariable(&_registered);
    // The window stopped waiting for it (past the limit): revoked here, if the window still exists.
    if (bLate && SUCCEEDED(hr))
        RevokeDragDrop(_hwnd);
    return hr;
}

void OZDropRelay::Close()
{
    AcquireSRWLockExclusive(&_lock);
    _bClosed = true;
    _dqCalls.clear();
    // A registration under way (the system's own work, normally at once) is waited for, within the
    // limit, so that the window revokes it while it exists. Under Wine a process's 64th apartment
    // reachable from other programs never gets its registration: the window goes on without it.
    while (_bRegistering && SleepConditionVariableSRW(&_registered, &_lock, OZDropThread::kRequestWaitMs, 0))
    {
    }
    const bool bRevoke = _bRegistered;
    _bRegistered = false;
    ReleaseSRWLockExclusive(&_lock);
    // Made here and not on the apartment's thread, which may be waiting for another program (a drag
    // source slow to hand over its data): the registration and what it counts go while the window
    // exists. A drag call under way ends with no effect.
    if (bRevoke)
        RevokeDragDrop(_hwnd);
}

HRESULT STDMETHODCALLTYPE OZDropRelay::DragEnter(IDataObject* arg_piData, DWORD, POINTL arg_pt, DWORD* arg_pnEffect)
{
    // The data object belongs to this apartment: its file list is read here and travels as text.
    CALL call;
    call.nCall = kEnter;
    call.ptScreen = arg_pt;
    call.vsFiles = ReadFiles(arg_piData);
    const DWORD nEffect = _Post(std::move(call));
    if (arg_pnEffect)
        *arg_pnEffect = nEffect;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OZDropRelay::DragOver(DWORD, POINTL arg_pt, DWORD* arg_pnEffect)
{
    CALL call;
    call.nCall = kOver;
    call.ptScreen = arg_pt;
    const DWORD nEffect = _Post(std::move(call));
    if (arg_pnEffect)
        *arg_pnEffect = nEffect;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OZDropRelay::DragLeave()
{
    _Post(CALL());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OZDropRelay::Drop(IDataObject*, DWORD, POINTL arg_pt, DWORD* arg_pnEffect)
{
    CALL call;
    call.nCall = kDrop;
    call.ptScreen = arg_pt;
    const DWORD nEffect = _Post(std::move(call));
    if (arg_pnEffect)
        *arg_pnEffect = nEffect;
    return S_OK;
}

// ---- the apartment's thread ----

void OZDropThread::_RelayMade()
{
    AcquireSRWLockExclusive(&g_lock);
    ++g_nRelays;
    ReleaseSRWLockExclusive(&g_lock);
}

void OZDropThread::_RelayGone()
{
    AcquireSRWLockExclusive(&g_lock);
    // The last one: the thread lets the module go at its next wait (woken by a call of the system's:
    // were this thread's own call still queued when the module left, it would run in code that is gone).
    if (--g_nRelays == 0 && g_hHeld && g_hThread)
        QueueUserAPC(g_calls.pfnSleep, g_hThread, 0);
    ReleaseSRWLockExclusive(&g_lock);
}

void CALLBACK OZDropThread::_Serve(ULONG_PTR arg_pRequest)
{
    auto* pRequest = reinterpret_cast<REQUEST*>(arg_pRequest);
    const HRESULT hr = pRequest->pRelay->_Register();
    g_nUnserved.fetch_sub(1);
    AcquireSRWLockExclusive(&g_lock);
    pRequest->hr = hr;
    pRequest->bDone = true;
    ReleaseSRWLockExclusive(&g_lock);
    WakeAllConditionVariable(&g_served);
    pRequest->Release();
}

HRESULT OZDropThread::Register(OZDropRelay* arg_pRelay)
{
    if (!arg_pRelay)
        return E_INVALIDARG;
    auto* pRequest = new REQUEST;
    pRequest->pRelay = arg_pRelay;
    arg_pRelay->AddRef();
    // A queued call, not a message: no modal loop of the thread (an outgoing call's) can take it away,
    // and it runs at the thread's next wait, in order. The relay it counts keeps the module for it.
    AcquireSRWLockExclusive(&g_lock);
    const bool bReady = !g_bLeaving.load() && Hold();
    // Queued behind one the thread has not served yet, it is not waited for: the thread waits for
    // another program, or for the platform (under Wine a process's 64th apartment reachable from other
    // programs never gets its registration, and every start after it would wait the whole limit).
    const bool bBehind = bReady && g_nUnserved.fetch_add(1) > 0;
    const bool bQueued =
        bReady && QueueUserAPC(&OZDropThread::_Serve, g_hThread, reinterpret_cast<ULONG_PTR>(pRequest)) != 0;
    if (bReady && !bQueued)
        g_nUnserved.fetch_sub(1);
    // Not answered in time, or the thread serves another program's call (which may wait on that
    // program for as long as it takes): still made later, unless closed first.
    HRESULT hr = S_FALSE;
    if (bQueued && !bBehind)
    {
        const ULONGLONG nEnd = GetTickCount64() + kRequestWaitMs;
        for (ULONGLONG nNow = GetTickCount64(); !pRequest->bDone && g_nServing == 0 && nNow < nEnd;
             nNow = GetTickCount64())
            SleepConditionVariableSRW(&g_served, &g_lock, static_cast<DWORD>(nEnd - nNow), 0);
        if (pRequest->bDone)
            hr = pRequest->hr;
    }
    ReleaseSRWLockExclusive(&g_lock);
    if (!bQueued)
    {
        pRequest->Release();
        pRequest->Release();
        return E_FAIL;
    }
    pRequest->Release();
    return hr;
}

void OZDropThread::ModuleLeaving()
{
    // Nothing else runs this module's code now: a window's thread holds the module, and the apartment's
    // thread holds it while any relay exists. That thread, if made, is in its wait or in a short piece
    // of its loop on the way there.
    const HANDLE hThread = g_hThread;
    if (!hThread)
        return;
    g_hThread = nullptr;
    if (GetCurrentThreadId() == g_nThreadId)
    {
        // That very thread: its own reference was the last, let go inside its wait, where it goes on
        // once the module has left.
        g_bLeaving.store(true);
        EndApartment(nullptr);
    }
    else
    {
        // Another: woken by a call of the system's, the thread ends its apartment while this waits,
        // and this goes on once the thread is past the module's code for good. The event is not closed
        // when the wait ends without it: it may still be set.
        g_hLeft = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_bLeaving.store(true);
        if (g_hLeft && QueueUserAPC(g_calls.pfnSleep, hThread, 0) &&
            WaitForSingleObject(g_hLeft, kLeaveWaitMs) == WAIT_OBJECT_0)
            CloseHandle(g_hLeft);
    }
    CloseHandle(hThread);
}
