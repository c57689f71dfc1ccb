#include "gui/OZUIPost.h"

#include <vector>

namespace {

const UINT kWork = WM_APP + 1;
const wchar_t kClassName[] = L"OZUIPost";

HINSTANCE ModuleOfThisCode()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleOfThisCode), &hModule);
    return hModule;
}

// The calling thread's message window; the system destroys it with the thread.
HWND ThreadWindow(WNDPROC arg_pfnProc)
{
    thread_local HWND t_hwnd = nullptr;
    if (t_hwnd && IsWindow(t_hwnd))
        return t_hwnd;
    const HINSTANCE hInstance = ModuleOfThisCode();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = arg_pfnProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = kClassName;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    t_hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, hInstance, nullptr);
    return t_hwnd;
}

}   // namespace

OZUIPost::OZUIPost(PFNWORK arg_pfnWork)
    : _pfnWork(arg_pfnWork), _nThreadId(GetCurrentThreadId()), _hwnd(ThreadWindow(&OZUIPost::_WndProc))
{
}

OZUIPost::~OZUIPost()
{
    Close();
}

bool OZUIPost::Request(IInterface* arg_piObject)
{
    if (!arg_piObject)
        return true;
    uint32_t nState = kIdle;
    if (!_bPending.compare_exchange_strong(nState, kPending))
        return nState != kClosed;
    // An object whose count already went to 0 is being destroyed: its work is moot, and a reference
    // taken now would outlive it.
    if (auto* pCounted = dynamic_cast<OZInterface*>(arg_piObject))
    {
        if (!pCounted->AddRefIfAlive())
        {
            nState = kPending;
            _bPending.compare_exchange_strong(nState, kIdle);
            return true;
        }
    }
    else
    {
        arg_piObject->AddRef();
    }
    _piQueued.store(arg_piObject);
    if (_hwnd && PostMessageW(_hwnd, kWork, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(arg_piObject)))
        return true;
    _piQueued.store(nullptr);
    nState = kPending;
    _bPending.compare_exchange_strong(nState, kIdle);
    arg_piObject->Release();
    return false;
}

void OZUIPost::Close()
{
    if (_bPending.exchange(kClosed) != kPending)
        return;
    if (IsOwnThread())
    {
        // Out of the queue: the message can never reach this post again.
        if (_hwnd)
            _Withdraw();
    }
    else if (_hwnd && IsWindow(_hwnd) && GetWindowThreadProcessId(_hwnd, nullptr) == _nThreadId)
    {
        // The owning thread lives on and will deliver the message: it finds the post closed and
        // gives the reference back there.
        return;
    }
    // Else the owning thread has ended, and its queue with it.
    if (IInterface* piObject = _piQueued.exchange(nullptr))
        piObject->Release();
}

bool OZUIPost::_Withdraw()
{
    // The thread's work messages come out in order and the others' go back in that order: no work of
    // another post runs inside a close, where the closing owner may be half gone.
    std::vector<MSG> vOthers;
    bool bFound = false;
    MSG msg;
    while (PeekMessageW(&msg, _hwnd, kWork, kWork, PM_REMOVE | PM_NOYIELD))
    {
        if (reinterpret_cast<OZUIPost*>(msg.wParam) == this)
            bFound = true;   // its reference is the one _piQueued holds
        else
            vOthers.push_back(msg);
    }
    for (const MSG& rMsg : vOthers)
    {
        if (!PostMessageW(_hwnd, kWork, rMsg.wParam, rMsg.lParam))
            DispatchMessageW(&rMsg);   // the queue is full: run it rather than lose it
    }
    return bFound;
}

LRESULT CALLBACK OZUIPost::_WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nMessage != kWork)
        return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
    auto* pPost = reinterpret_cast<OZUIPost*>(arg_wParam);
    auto* piObject = reinterpret_cast<IInterface*>(arg_lParam);
    pPost->_piQueued.store(nullptr);
    // Cleared first: a request made while the work runs posts again and is not lost. A post closed
    // from another thread meanwhile runs nothing.
    uint32_t nState = kPending;
    if (pPost->_bPending.compare_exchange_strong(nState, kIdle))
        pPost->_pfnWork(piObject);
    piObject->Release();
    return 0;
}
