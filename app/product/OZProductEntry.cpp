// CreateProduct: the program's run from start-up to teardown, in both modules, and the claim that
// keeps a process to one live product.
#include "app/OZApplication.h"
#include "app/OZSplash.h"
#include "app/product/OZProduct.h"
#include "app/product/OZProductClaim.h"
#include "audio/OZWinALVST2.h"
#include "core/files/OZFileCloser.h"
#include "core/files/OZResource.h"
#include "core/log/OZCrashGuard.h"
#include "core/log/OZLog.h"
#include "core/system/OZGiveUp.h"
#include "gui/OZFormOS.h"
#include "gui/OZWinUI.h"

#include <windows.h>

#include <cwchar>
#include <optional>

OZProductClaim::OZProductClaim()
{
    wchar_t szName[64] = {};
    swprintf(szName, 64, L"Local\\Norvane.Product.%lu", static_cast<unsigned long>(GetCurrentProcessId()));
    // Owned by the thread that made it first; a refused thread keeps the handle to wait on.
    _hClaim = CreateMutexW(nullptr, TRUE, szName);
    _bHeld = _hClaim && GetLastError() != ERROR_ALREADY_EXISTS;
}

OZProductClaim::~OZProductClaim()
{
    if (_bHeld)
        ReleaseMutex(_hClaim);
    if (_hClaim)
        CloseHandle(_hClaim);
}

namespace {

const wchar_t kNoticeClass[] = L"Norvane.RefusedInstance";
const wchar_t kNoticeText[] =
    L"Norvane is already running in this process.\nThis instance passes silence until the one that runs "
    L"has been closed; then it starts.";

HMODULE ThisModule()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &hModule);
    return hModule;
}

LRESULT CALLBACK NoticeProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    switch (arg_nMessage)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(arg_hwnd, &ps);
        RECT rc;
        GetClientRect(arg_hwnd, &rc);
        InflateRect(&rc, -12, -12);
        SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(hdc, TRANSPARENT);
        DrawTextW(hdc, kNoticeText, -1, &rc, DT_WORDBREAK);
        EndPaint(arg_hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        RemovePropW(arg_hwnd, OZProduct::kCloseProperty);
        // Closed by the host or the user: the instance ends. Gone because the claim came free: the
        // thread goes on to start the application.
        if (!GetWindowLongPtrW(arg_hwnd, GWLP_USERDATA))
            PostQuitMessage(0);
        return 0;
    default: return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
    }
}

// A refused host instance: a small window of its own on this thread while the instance that holds the
// claim runs. True once that one has gone and the claim is this thread's (the instance then starts
// and plays); false when the host closes this instance first (or the user the window).
bool AwaitClaim(OZProductClaim& arg_rClaim)
{
    const HMODULE hModule = ThisModule();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &NoticeProc;
    wc.hInstance = hModule;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kNoticeClass;
    RegisterClassW(&wc);   // a second registration fails harmlessly
    HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kNoticeClass, L"Norvane", WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                                CW_USEDEFAULT, CW_USEDEFAULT, 380, 130, nullptr, nullptr, hModule, nullptr);
    if (!hwnd)
        return false;
    SetPropW(hwnd, OZProduct::kCloseProperty, reinterpret_cast<HANDLE>(1));
    const HANDLE hClaim = arg_rClaim.WaitHandle();
    bool bTaken = false;
    bool bQuit = false;
    while (!bTaken && !bQuit)
    {
        const DWORD nWait = MsgWaitForMultipleObjects(1, &hClaim, FALSE, INFINITE, QS_ALLINPUT);
        // A holder whose thread ended without giving the claim back has gone all the same.
        if (nWait == WAIT_OBJECT_0 || nWait == WAIT_ABANDONED_0)
        {
            arg_rClaim.Taken();
            bTaken = true;
            break;
        }
        if (nWait != WAIT_OBJECT_0 + 1)
            break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_QUIT)
            {
                bQuit = true;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    if (IsWindow(hwnd))
    {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, bTaken ? 1 : 0);
        DestroyWindow(hwnd);
    }
    // A close that came as the claim came free ends the instance before it starts.
    return bTaken && !OZWinALVST2::CloseAsked();
}

// The product's life from start-up to teardown, while this thread holds the process's claim. Answers
// the splash it started, closed.
OZAutoInterface<OZSplash> RunProduct(OZProduct** arg_ppProduct)
{
    {
        // Inside a host a close that comes during start-up ends it there: its slow questions run
        // apart (OZGiveUp) and nobody waits for them.
        std::optional<OZGiveUp> oGiveUp;
        if (arg_ppProduct)
            oGiveUp.emplace([] { return OZWinALVST2::CloseAsked(); });
        OZApplication::Startup(L"Ozmira", L"Norvane", OZApplication::kSiteUrl);
    }
    if (arg_ppProduct && OZWinALVST2::CloseAsked())
    {
        // Closed already (a host's plug-in scan): no product is built, since its window would wait
        // for the display that start-up gave up on. There is nothing to save; the run ends as a
        // close ends it.
        OZApplication::LogClosed();
        return OZAutoInterface<OZSplash>();
    }
    // A host that closes the effect before its start has begun (a plug-in scan) sees no splash.
    OZAutoInterface<OZSplash> piSplash;
    if (!OZWinALVST2::CloseAsked())
        piSplash = OZSplash::Start();
    OZProduct::_sbPluginMode = arg_ppProduct ? 1 : 0;
    OZProduct::_sppHostSlot = arg_ppProduct;

    OZWinUI* pRoot = new OZWinUI();
    OZAutoInterface<IWinUI> piRoot(pRoot);
    pRoot->Release();
    IRenderer* pHolder = new IRenderer(piRoot);
    OZAutoInterface<IRenderer> piRenderer(pHolder);
    pHolder->Release();

    OZProduct* pProduct = nullptr;
    {
        OZWinUI::OZLock lock;
        pProduct = new OZProduct(piRenderer);
    }
    OZProduct::_sppHostSlot = nullptr;
    if (arg_ppProduct)
        __atomic_store_n(arg_ppProduct, pProduct, __ATOMIC_RELEASE);
    if (pProduct->IsValid())
        OZWinUI::Run(LoadAcceleratorsW(OZResource::GetModule(), MAKEINTRESOURCEW(109)));
    // A host's close ended the loop, every dialog's loop first: the application ends here, where
    // nothing of it is under way any more.
    if (arg_ppProduct && OZWinALVST2::CloseAsked())
    {
        OZWinUI::OZLock lock;
        pProduct->EndForHost();
    }
    // The start has ended or was given up, whichever way the loop ended (a close before the first
    // frame, a start cut short, graphics that failed): its splash goes with it.
    OZSplash::Close();
    // Nothing dispatches the callback's posts any more: their references must not outlive the loop.
    pProduct->EndPosts();

    // The host's audio thread must not reach the product from here on.
    if (arg_ppProduct)
        __atomic_store_n(arg_ppProduct, nullptr, __ATOMIC_RELEASE);
    {
        OZWinUI::OZLock lock;
        pProduct->Release();
    }
    // The takes' files the product let go are closed on the closer's worker: gone from the disk
    // when the product has ended, as they were when they were closed here.
    OZFileCloser::Wait();
    OZProduct::_sbPluginMode = 0;
    OZProduct::_sppHostSlot = nullptr;
    piRenderer = nullptr;
    piRoot = nullptr;
    return piSplash;
}

}   // namespace

extern "C" __declspec(dllexport) void CreateProduct(OZProduct** arg_ppProduct)
{
    if (arg_ppProduct)
        __atomic_store_n(arg_ppProduct, nullptr, __ATOMIC_RELEASE);
    OZAutoInterface<OZSplash> piSplash;
    {
        OZProductClaim claim;
        if (!claim.IsHeld())
        {
            if (!arg_ppProduct)
                return;
            // This module's log is open only when the live product is this module's.
            if (OZProduct::GetProduct())
                OZLog::Write(0, L"Norvane runs already in this process: this instance passes silence", L"CreateProduct",
                             __LINE__, OZLog::kWarning);
            // Refused only while that one runs: this instance starts once it has gone.
            if (!AwaitClaim(claim))
                return;
        }
        piSplash = RunProduct(arg_ppProduct);
        // The product's windows are gone: what they took of COM and OLE goes too, before this thread
        // ends (inside a host, right after this returns).
        OZFormOS::ThreadEnd();
        // Inside a host the crash guard goes with the product, while the module is still loaded:
        // a module the host loads next chains to the host's own handlers, not to this one's, and
        // what cannot be taken out now is kept mapped before the host frees the module.
        if (arg_ppProduct)
            OZCrashGuard::Uninstall();
    }
    // The product is gone and its claim given back: an instance a host opens now starts at once and
    // meets nothing of this one. The splash is hurried on its way and not waited for: under load its
    // thread can sit in one step (a window, an image) for most of a second, and a host's close would
    // wait for it. Its thread holds this module and itself until it has left.
    if (piSplash)
        piSplash->End(0);
}
