#include "gui/OZUIPost.h"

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
            _bPending = kIdle;
            return true;
        }
    }
    else
    {
        arg_piObject->AddRef();
    }
    if (_hwnd && PostMessageW(_hwnd, kWork, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(arg_piObject)))
        return true;
    _bPending = kIdle;
    arg_piObject->Release();
    return false;
}

void OZUIPost::Close()
{
    if (_bPending.exchange(kClosed) != kPending || !_hwnd)
        return;
    // The queue is taken in order: other posts' work runs as the loop would have run it, this one's
    // object is let go.
    MSG msg;
    while (PeekMessageW(&msg, _hwnd, kWork, kWork, PM_REMOVE))
    {
        if (reinterpret_cast<OZUIPost*>(msg.wParam) == this)
            reinterpret_cast<IInterface*>(msg.lParam)->Release();
        else
            DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK OZUIPost::_WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nMessage != kWork)
        return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
    auto* pPost = reinterpret_cast<OZUIPost*>(arg_wParam);
    auto* piObject = reinterpret_cast<IInterface*>(arg_lParam);
    // Cleared first: a request made while the work runs posts again and is not lost.
    pPost->_bPending = kIdle;
    pPost->_pfnWork(piObject);
    piObject->Release();
    return 0;
}
