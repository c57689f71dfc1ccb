// CreateProduct: the program's run from start-up to teardown, in both modules, and the claim that
// keeps a process to one live product.
#include "app/OZApplication.h"
#include "app/OZSplash.h"
#include "app/product/OZProduct.h"
#include "app/product/OZProductClaim.h"
#include "audio/OZWinALVST2.h"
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
    _hClaim = CreateMutexW(nullptr, FALSE, szName);
    if (_hClaim && GetLastError() == ERROR_ALREADY_EXISTS)
    {
        CloseHandle(_hClaim);
        _hClaim = nullptr;
    }
}

OZProductClaim::~OZProductClaim()
{
    if (_hClaim)
        CloseHandle(_hClaim);
}

namespace {

const wchar_t kNoticeClass[] = L"Norvane.RefusedInstance";
const wchar_t kNoticeText[] =
    L"Norvane is already running in this process.\nThis instance passes silence; close it and use the "
    L"one that runs.";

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
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
    }
}

// A refused host instance: a small window of its own on this thread, until the host closes the
// instance (or the user the window).
void ShowRefusal()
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
        return;
    SetPropW(hwnd, OZProduct::kCloseProperty, reinterpret_cast<HANDLE>(1));
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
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
            ShowRefusal();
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
