#include "gui/OZDropThread.h"

#include <shellapi.h>

#include <utility>
#include <vector>

namespace {

// A request to the apartment's thread, counted by its asker and by the thread.
struct REQUEST
{
    std::atomic<int> nRefs{2};
    HANDLE hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hwnd = nullptr;
    OZDropRelay* pRelay = nullptr;   // counted; null asks for a revoke
    HRESULT hr = S_FALSE;

    void Release()
    {
        if (nRefs.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        if (hDone)
            CloseHandle(hDone);
        if (pRelay)
            pRelay->Release();
        delete this;
    }
};

constexpr UINT kRequestMessage = WM_APP + 0x4F4C;

SRWLOCK g_lockStart = SRWLOCK_INIT;
HANDLE g_hThread = nullptr;
HANDLE g_hReady = nullptr;
std::atomic<DWORD> g_nThreadId{0};
// The thread's state: waiting (alertable, outside this module's code but for its return), working, or
// the module leaving (the thread only waits for its end from then on).
enum : int
{
    kWaiting,
    kWorking,
    kLeaving,
};
std::atomic<int> g_nState{kWorking};

void Serve(REQUEST* arg_pRequest)
{
    arg_pRequest->hr = arg_pRequest->pRelay ? RegisterDragDrop(arg_pRequest->hwnd, arg_pRequest->pRelay)
                                            : RevokeDragDrop(arg_pRequest->hwnd);
    SetEvent(arg_pRequest->hDone);
    arg_pRequest->Release();
}

DWORD WINAPI ThreadProc(void*)
{
    // The apartment every drop target of the process is registered in, for as long as the module stays.
    OleInitialize(nullptr);
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);   // the queue exists: requests can come
    SetEvent(g_hReady);
    for (;;)
    {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (!msg.hwnd && msg.message == kRequestMessage)
                Serve(reinterpret_cast<REQUEST*>(msg.lParam));
            else
            {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        int nState = kWorking;
        if (!g_nState.compare_exchange_strong(nState, kWaiting))
            break;
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
        nState = kWaiting;
        if (!g_nState.compare_exchange_strong(nState, kWorking))
            break;
    }
    // The module leaves: the call it queued ends the thread inside this wait.
    for (;;)
        SleepEx(INFINITE, TRUE);
}

// The thread's id once it serves requests; 0 when it cannot be made.
DWORD Start()
{
    AcquireSRWLockExclusive(&g_lockStart);
    if (!g_hThread && g_nState.load() != kLeaving)
    {
        if (!g_hReady)
            g_hReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        DWORD nId = 0;
        g_hThread = g_hReady ? CreateThread(nullptr, 0, &ThreadProc, nullptr, 0, &nId) : nullptr;
        if (g_hThread)
        {
            g_nThreadId.store(nId);
            // Normally at once; a request posted before the queue exists would be lost.
            WaitForSingleObject(g_hReady, OZDropThread::kRequestWaitMs);
        }
    }
    ReleaseSRWLockExclusive(&g_lockStart);
    return g_nThreadId.load();
}

HRESULT Ask(HWND arg_hwnd, OZDropRelay* arg_pRelay)
{
    const DWORD nThreadId = Start();
    if (!nThreadId)
        return E_FAIL;
    auto* pRequest = new REQUEST;
    pRequest->hwnd = arg_hwnd;
    pRequest->pRelay = arg_pRelay;
    if (arg_pRelay)
        arg_pRelay->AddRef();
    if (!pRequest->hDone || !PostThreadMessageW(nThreadId, kRequestMessage, 0, reinterpret_cast<LPARAM>(pRequest)))
    {
        pRequest->Release();
        pRequest->Release();
        return E_FAIL;
    }
    // Not answered in time (the thread waits for another window's answer): still made, in order.
    HRESULT hr = S_FALSE;
    if (WaitForSingleObject(pRequest->hDone, OZDropThread::kRequestWaitMs) == WAIT_OBJECT_0)
        hr = pRequest->hr;
    pRequest->Release();
    return hr;
}

}   // namespace

// ---- the relay ----

OZDropRelay::OZDropRelay(HWND arg_hwnd) : _hwnd(arg_hwnd), _hAnswered(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

OZDropRelay::~OZDropRelay()
{
    if (_hAnswered)
        CloseHandle(_hAnswered);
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
            vsFiles.push_back(OZStrW(vBuffer.data()));
        }
    }
    ReleaseStgMedium(&medium);
    return vsFiles;
}

DWORD OZDropRelay::_Ask(CALL&& arg_rCall)
{
    AcquireSRWLockExclusive(&_lock);
    if (_bClosed || !_hAnswered)
    {
        ReleaseSRWLockExclusive(&_lock);
        return DROPEFFECT_NONE;
    }
    _call = std::move(arg_rCall);
    const uint64_t nCall = ++_nCall;
    _bAwaited = true;
    _bTaken = false;
    _bAnswered = false;
    _nEffect = DROPEFFECT_NONE;
    ResetEvent(_hAnswered);
    ReleaseSRWLockExclusive(&_lock);

    const bool bPosted = PostMessageW(_hwnd, Message(), static_cast<WPARAM>(nCall), 0) != FALSE;
    if (bPosted)
        WaitForSingleObject(_hAnswered, kAnswerWaitMs);

    AcquireSRWLockExclusive(&_lock);
    const DWORD nEffect = _bAnswered && _nCall == nCall ? _nEffect : DROPEFFECT_NONE;
    // Answered too late, the call is not served any more (its message finds nothing awaited).
    _bAwaited = false;
    ReleaseSRWLockExclusive(&_lock);
    return nEffect;
}

bool OZDropRelay::Take(WPARAM arg_nCall, CALL& arg_rCall)
{
    AcquireSRWLockExclusive(&_lock);
    const bool bTake = !_bClosed && _bAwaited && !_bTaken && _nCall == static_cast<uint64_t>(arg_nCall);
    if (bTake)
    {
        arg_rCall = std::move(_call);
        _bTaken = true;
    }
    ReleaseSRWLockExclusive(&_lock);
    return bTake;
}

void OZDropRelay::Answer(WPARAM arg_nCall, bool arg_bTaken)
{
    AcquireSRWLockExclusive(&_lock);
    if (!_bClosed && _bAwaited && _nCall == static_cast<uint64_t>(arg_nCall))
    {
        _nEffect = arg_bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        _bAnswered = true;
        SetEvent(_hAnswered);
    }
    ReleaseSRWLockExclusive(&_lock);
}

void OZDropRelay::Close()
{
    AcquireSRWLockExclusive(&_lock);
    _bClosed = true;
    if (_hAnswered)
        SetEvent(_hAnswered);
    ReleaseSRWLockExclusive(&_lock);
}

HRESULT STDMETHODCALLTYPE OZDropRelay::DragEnter(IDataObject* arg_piData, DWORD, POINTL arg_pt, DWORD* arg_pnEffect)
{
    // The data object belongs to this apartment: its file list is read here and travels as text.
    CALL call;
    call.nCall = kEnter;
    call.ptScreen = arg_pt;
    call.vsFiles = ReadFiles(arg_piData);
    const DWORD nEffect = _Ask(std::move(call));
    if (arg_pnEffect)
        *arg_pnEffect = nEffect;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OZDropRelay::DragOver(DWORD, POINTL arg_pt, DWORD* arg_pnEffect)
{
    CALL call;
    call.nCall = kOver;
    call.ptScreen = arg_pt;
    const DWORD nEffect = _Ask(std::move(call));
    if (arg_pnEffect)
        *arg_pnEffect = nEffect;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OZDropRelay::DragLeave()
{
    CALL call;
    call.nCall = kLeave;
    _Ask(std::move(call));
    return S_OK;
}

HRESULT STDMETHODCALLTYPE OZDropRelay::Drop(IDataObject*, DWORD, POINTL arg_pt, DWORD* arg_pnEffect)
{
    CALL call;
    call.nCall = kDrop;
    call.ptScreen = arg_pt;
    const DWORD nEffect = _Ask(std::move(call));
    if (arg_pnEffect)
        *arg_pnEffect = nEffect;
    return S_OK;
}

// ---- the apartment's thread ----

HRESULT OZDropThread::Register(HWND arg_hwnd, OZDropRelay* arg_pRelay)
{
    return arg_pRelay ? Ask(arg_hwnd, arg_pRelay) : E_INVALIDARG;
}

void OZDropThread::Revoke(HWND arg_hwnd)
{
    if (g_nThreadId.load())
        Ask(arg_hwnd, nullptr);
}

DWORD OZDropThread::GetThreadId()
{
    return g_nThreadId.load();
}

void OZDropThread::ModuleLeaving()
{
    if (!g_hThread)
        return;
    // Normally the thread waits: it is told to leave at once. One still working (a message of its
    // apartment) gets a short while to come back to its wait; it cannot be waited for any longer
    // under the loader's lock.
    for (int i = 0; i < 100; ++i)
    {
        int nState = kWaiting;
        if (g_nState.compare_exchange_strong(nState, kLeaving) || nState == kLeaving)
            break;
        Sleep(1);
    }
    g_nState.store(kLeaving);
    // The thread ends inside its wait, in the system's code: ExitThread runs as the call queued to it.
    const auto pfnExit = reinterpret_cast<PAPCFUNC>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "ExitThread")));
    if (pfnExit)
        QueueUserAPC(pfnExit, g_hThread, 0);
    CloseHandle(g_hThread);
    g_hThread = nullptr;
}
