#include "app/OZSplash.h"

#include "WinGL/ISurface.h"
#include "audio/OZWinALVST2.h"
#include "core/files/OZResource.h"
#include "core/system/OZClock.h"
#include "core/threads/OZThreadExit.h"
#include "gui/OZDesktop.h"
#include "gui/OZFont.h"
#include "gui/OZText.h"

#include <algorithm>
#include <cmath>

std::mutex OZSplash::_sLock;
OZSplash* OZSplash::_spLast = nullptr;
bool OZSplash::_sbRunning = false;

namespace {

const wchar_t kClassName[] = L"OZSplash::_hwndSplash";

// Topmost tool windows without frame, disabled: they take no mouse input until a message is shown.
const DWORD kExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
const DWORD kStyle = WS_POPUP | WS_DISABLED;

void RegisterSplashClass(HMODULE arg_hModule)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(WNDCLASSEXW);
    wc.lpfnWndProc = &OZSplash::_WndProc;
    wc.hInstance = arg_hModule;
    wc.hCursor = LoadCursorW(nullptr, IDC_HAND);
    wc.lpszClassName = kClassName;
    RegisterClassExW(&wc);   // a second registration fails harmlessly
}

HWND CreateSplashWindow(HMODULE arg_hModule)
{
    HWND hwnd = CreateWindowExW(kExStyle, kClassName, L"", kStyle, 0, 0, 0, 0, nullptr, nullptr, arg_hModule, nullptr);
    if (!hwnd)
    {
        // A splash that just ended may have taken the class away between our registration and now.
        RegisterSplashClass(arg_hModule);
        hwnd = CreateWindowExW(kExStyle, kClassName, L"", kStyle, 0, 0, 0, 0, nullptr, nullptr, arg_hModule, nullptr);
    }
    return hwnd;
}

}   // namespace

OZSplash::OZSplash() = default;

OZSplash::~OZSplash()
{
    if (_hThread)
        CloseHandle(_hThread);
}

OZAutoInterface<OZSplash> OZSplash::Start()
{
    std::lock_guard<std::mutex> lock(_sLock);
    if (_sbRunning)
        return OZAutoInterface<OZSplash>();
    // A failed allocation stops the program (operator new's failure goes to the out-of-memory stop).
    OZSplash* pSplash = new OZSplash();
    // The thread's references, on the splash and on the module, taken before it can run and drop them.
    pSplash->AddRef();
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&OZSplash::_ThreadProc),
                            &pSplash->_hModule))
        pSplash->_hModule = nullptr;
    pSplash->_hThread = CreateThread(nullptr, 0, &OZSplash::_ThreadProc, pSplash, CREATE_SUSPENDED, nullptr);
    if (!pSplash->_hThread)
    {
        // No thread: nobody would ever end this splash.
        if (pSplash->_hModule)
            FreeLibrary(pSplash->_hModule);
        pSplash->Release();
        pSplash->Release();
        return OZAutoInterface<OZSplash>();
    }
    // A closed splash that still fades out goes at once; it ends on its own thread.
    if (_spLast)
    {
        _spLast->_bHurry.store(1, std::memory_order_release);
        _spLast->Release();
    }
    _spLast = pSplash;   // the creator's reference
    _sbRunning = true;
    ResumeThread(pSplash->_hThread);
    return OZAutoInterface<OZSplash>(pSplash);
}

unsigned long __stdcall OZSplash::_ThreadProc(void* arg_pSplash)
{
    OZSplash* pSplash = static_cast<OZSplash*>(arg_pSplash);
    const HMODULE hModule = pSplash->_hModule;
    pSplash->OnThread();
    // A splash whose end nobody waits for any more (End gave up) is no longer anyone's last once its
    // body has ended: nobody else is left to drop it, and it (its thread's handle with it) would stay
    // in the process after a host has unloaded the module. A splash still waited for stays the last
    // until the wait has seen its thread end.
    OZSplash* pLast = nullptr;
    {
        std::lock_guard<std::mutex> lock(_sLock);
        pSplash->_bEnded = true;
        if (pSplash->_bLeft && _spLast == pSplash)
        {
            pLast = _spLast;
            _spLast = nullptr;
        }
    }
    if (pLast)
        pLast->Release();
    pSplash->Release();   // may destroy the splash here
    OZThreadExit::LetModuleGoAndEnd(hModule);
    return 0;
}

OZSplash* OZSplash::GetRunning()
{
    std::lock_guard<std::mutex> lock(_sLock);
    return _sbRunning ? _spLast : nullptr;
}

void OZSplash::SetStatus(const OZStrW& arg_sText)
{
    if (arg_sText.empty())
        return;
    OZAutoInterface<OZSplash> piSplash;
    {
        std::lock_guard<std::mutex> lock(_sLock);
        if (_sbRunning)
            piSplash = _spLast;
    }
    OZSplash* pSplash = piSplash.PObject();
    if (!pSplash)
        return;
    pSplash->_sStatus = arg_sText;
    pSplash->_bStatusChanged.store(1, std::memory_order_release);
    // A host that closes the effect ends the start that shows the message: nobody is left to click.
    while (!pSplash->_bAcknowledged.load(std::memory_order_acquire) &&
           !pSplash->_bCannotDraw.load(std::memory_order_acquire) && !OZWinALVST2::CloseAsked())
        Sleep(50);
}

void OZSplash::Close()
{
    std::lock_guard<std::mutex> lock(_sLock);
    if (!_sbRunning)
        return;
    _spLast->_bCloseRequested.store(1, std::memory_order_release);
    _sbRunning = false;
}

bool OZSplash::End(uint32_t arg_nMilliseconds)
{
    {
        std::lock_guard<std::mutex> lock(_sLock);
        if (_spLast == this)
            _sbRunning = false;
    }
    _bCloseRequested.store(1, std::memory_order_release);
    _bHurry.store(1, std::memory_order_release);
    if (WaitForSingleObject(_hThread, arg_nMilliseconds) != WAIT_OBJECT_0)
    {
        // Not waited for any longer: its thread drops it as the last when it ends, or has just done
        // with its body and is left alone.
        OZSplash* pLast = nullptr;
        {
            std::lock_guard<std::mutex> lock(_sLock);
            if (_spLast == this && _bEnded)
            {
                pLast = _spLast;
                _spLast = nullptr;
            }
            else if (_spLast == this)
                _bLeft = true;
        }
        if (pLast)
            pLast->Release();   // the caller holds one more
        return false;
    }
    // An ended splash is no longer anyone's last: inside a host the static reference would outlive
    // the module, and the splash (its thread's handle with it) would stay in the process.
    OZSplash* pLast = nullptr;
    {
        std::lock_guard<std::mutex> lock(_sLock);
        if (_spLast == this)
        {
            pLast = _spLast;
            _spLast = nullptr;
        }
    }
    if (pLast)
        pLast->Release();   // the caller holds one more: this object lives on until it returns
    return true;
}

bool OZSplash::WaitForLast(uint32_t arg_nMilliseconds)
{
    OZAutoInterface<OZSplash> piSplash;
    {
        std::lock_guard<std::mutex> lock(_sLock);
        piSplash = _spLast;
    }
    if (!piSplash)
        return true;
    if (!piSplash->End(arg_nMilliseconds))
        return false;
    std::lock_guard<std::mutex> lock(_sLock);
    if (_spLast == piSplash.PObject())
    {
        _spLast->Release();
        _spLast = nullptr;
    }
    return true;
}

LRESULT CALLBACK OZSplash::_WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
}

OZAutoInterface<WINGL::ISurface> OZSplash::_LoadImage(const wchar_t* arg_pszName)
{
    if (!_piWinGL)
        return OZAutoInterface<WINGL::ISurface>();
    OZAutoInterface<IStream> piStream = OZResource::LoadStream(arg_pszName, L"img");
    if (!piStream)
        return OZAutoInterface<WINGL::ISurface>();
    OZAutoInterface<WINGL::ISurface> piImage = _piWinGL->CreateSurfaceFromStream(piStream.PObject(), -1, -1);
    if (piImage && (piImage->GetWidth() == 0 || piImage->GetHeight() == 0))
        return OZAutoInterface<WINGL::ISurface>();
    return piImage;
}

POINT OZSplash::_CentredAt(int32_t arg_nWidth, int32_t arg_nHeight) const
{
    return POINT{static_cast<LONG>((_nScreenWidth - arg_nWidth) * 0.5 + 0.5),
                 static_cast<LONG>((_nScreenHeight - arg_nHeight) * 0.5 + 0.5)};
}

POINT OZSplash::_ShadowAt(int32_t arg_nWidth, int32_t arg_nHeight) const
{
    // No offset with the cursor in the middle of the screen, 25 pixels away from it at a corner.
    POINT ptCursor = {0, 0};
    GetCursorPos(&ptCursor);
    const double dX = (_nScreenWidth - arg_nWidth) * 0.5 + 0.5;
    const double dY = (_nScreenHeight - arg_nHeight) * 0.5 + 0.5;
    const double dOffsetX = _nScreenWidth > 0 ? (1.0 - ptCursor.x / (_nScreenWidth * 0.5)) * 25.0 : 0.0;
    const double dOffsetY = _nScreenHeight > 0 ? (1.0 - ptCursor.y / (_nScreenHeight * 0.5)) * 25.0 : 0.0;
    return POINT{static_cast<LONG>(std::trunc(dX) + dOffsetX), static_cast<LONG>(std::trunc(dY) + dOffsetY)};
}

void OZSplash::_Fade(uint32_t arg_bIn)
{
    const HWND hwndSplash = _hwndSplash.load(std::memory_order_relaxed);
    const DWORD nStart = OZClock::Milliseconds();
    const double dFrom = _dPhase;
    for (;;)
    {
        if (_Hurried())
            return;
        const double dMoved = (OZClock::Milliseconds() - nStart) / 250.0;
        _dPhase = arg_bIn ? std::min(1.0, dFrom + dMoved) : std::max(0.0, dFrom - dMoved);
        const float fAlpha = static_cast<float>(std::sin(_dPhase * 1.571));
        // No image: the windows keep theirs and take the constant alpha.
        _piWinGL->UpdateLayered(hwndSplash, OZAutoInterface<WINGL::ISurface>(), fAlpha);
        if (_nShadowWidth)
            _piWinGL->UpdateLayered(_hwndShadow, OZAutoInterface<WINGL::ISurface>(), fAlpha);
        if (_dPhase == (arg_bIn ? 1.0 : 0.0))
            return;
    }
}

void OZSplash::OnThread()
{
    // A splash hurried on its way in shows nothing more: each step of that way (the windows, the back
    // end, each image, the first update of each window) can take a second on a busy machine, and the
    // end of a start that a host's close cut short waits for this thread. A plain close still lets
    // the splash fade in and out.
    const OZDesktop desktop;
    _nScreenWidth = desktop.GetScreenWidth();
    _nScreenHeight = desktop.GetScreenHeight();
    const HMODULE hModule = OZResource::GetModule();
    RegisterSplashClass(hModule);
    HWND hwndSplash = nullptr;
    if (!_Hurried())
    {
        hwndSplash = CreateSplashWindow(hModule);
        _hwndShadow = CreateSplashWindow(hModule);
        _hwndSplash.store(hwndSplash, std::memory_order_release);
    }

    // The CPU back end draws both windows.
    if (hwndSplash && _hwndShadow && !_Hurried())
        _piWinGL = WINGL::CreateWinGL(WINGL::eAPI_CPU, hwndSplash, 1);
    const OZAutoInterface<WINGL::ISurface> piShadow =
        _Hurried() ? OZAutoInterface<WINGL::ISurface>() : _LoadImage(L"splashshadow");
    const OZAutoInterface<WINGL::ISurface> piSplash =
        _Hurried() ? OZAutoInterface<WINGL::ISurface>() : _LoadImage(L"splash");
    if (piSplash && piShadow && !_Hurried())
    {
        _nShadowWidth = static_cast<int32_t>(piShadow->GetWidth());
        _nShadowHeight = static_cast<int32_t>(piShadow->GetHeight());
        _piWinGL->UpdateLayered(_hwndShadow, piShadow, 0.0f);
        const POINT pt = _ShadowAt(_nShadowWidth, _nShadowHeight);
        SetWindowPos(_hwndShadow, HWND_TOP, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    uint32_t bShown = 0;
    if (piSplash && !_Hurried())
    {
        _piWinGL->UpdateLayered(hwndSplash, piSplash, 0.0f);
        const POINT pt =
            _CentredAt(static_cast<int32_t>(piSplash->GetWidth()), static_cast<int32_t>(piSplash->GetHeight()));
        SetWindowPos(hwndSplash, HWND_TOP, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        bShown = 1;
        _Fade(1);
    }
    else
    {
        // Nothing shown: a message could never be clicked, so nobody waits for one.
        _bCannotDraw.store(1, std::memory_order_release);
    }

    while (!_bCloseRequested.load(std::memory_order_acquire) && !_Hurried())
    {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            // Only a shown message can be clicked: before it the windows take no input.
            if (msg.message == WM_LBUTTONUP && _bMessageShown)
                _bAcknowledged.store(1, std::memory_order_release);
            DispatchMessageW(&msg);
        }
        if (_nShadowWidth)
        {
            const POINT pt = _ShadowAt(_nShadowWidth, _nShadowHeight);
            MoveWindow(_hwndShadow, pt.x, pt.y, _nShadowWidth, _nShadowHeight, FALSE);
        }
        if (_bStatusChanged.exchange(0, std::memory_order_acq_rel))
        {
            ShowWindow(_hwndShadow, SW_HIDE);
            _DrawStatus();
        }
        Sleep(50);
    }

    if (bShown)
        _Fade(0);
    _piWinGL = nullptr;
    if (hwndSplash)
        DestroyWindow(hwndSplash);
    if (_hwndShadow)
        DestroyWindow(_hwndShadow);
    _hwndSplash.store(nullptr, std::memory_order_release);
    _hwndShadow = nullptr;
    // Fails while another splash's windows use the class: that splash unregisters it when it ends.
    UnregisterClassW(kClassName, hModule);
}

void OZSplash::_DrawStatus()
{
    const OZStrW sText = _sStatus;
    const HWND hwndSplash = _hwndSplash.load(std::memory_order_relaxed);
    OZAutoInterface<WINGL::ISurface> piMessage = _LoadImage(L"msgbox");
    if (!piMessage)
    {
        _bCannotDraw.store(1, std::memory_order_release);
        return;
    }
    const int32_t nWidth = static_cast<int32_t>(piMessage->GetWidth());
    const int32_t nHeight = static_cast<int32_t>(piMessage->GetHeight());
    OZText text;
    text._sText = sText;
    text._oFont = OZFont(1.0f, OZFont::kBold, 1);
    text._nColor = 0xC8FFFFFFu;
    text._rcText = OZRect(0, 0, nWidth, nHeight);
    text._rcMargins = OZRect(100, 0, 100, 0);   // left, top, right, bottom
    // A word-wrapped block, each line centred, the block centred vertically.
    text._nFormat = DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE;
    piMessage->DrawText(text);
    _piWinGL->UpdateLayered(hwndSplash, piMessage, 1.0f);
    EnableWindow(hwndSplash, TRUE);
    const POINT pt = _CentredAt(nWidth, nHeight);
    SetWindowPos(hwndSplash, HWND_TOP, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    _bMessageShown = 1;
}
