#include "audio/OZWinAL.h"

#include "audio/OZDenormalGuard.h"
#include "core/log/OZLog.h"

#include <windows.h>

#include <mutex>

// The UI-thread end of a sample-rate change reported on a driver's own thread: a message-only window
// created with the layer on the UI thread. The driver thread posts the rate; the UI thread fires.
class OZWinALRateWindow
{
public:
    static constexpr UINT kMessageRate = WM_APP + 0x51;
    static constexpr UINT kMessagePost = WM_APP + 0x52;   // wParam: kind, lParam: value (_PostToUi)

    static HWND Create(OZWinAL* arg_pLayer)
    {
        const HINSTANCE hModule = _Module();
        static std::once_flag s_once;
        std::call_once(s_once, [hModule] {
            WNDCLASSEXW wc = {};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &OZWinALRateWindow::_WndProc;
            wc.hInstance = hModule;
            wc.lpszClassName = kClassName;
            RegisterClassExW(&wc);
        });
        HWND hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, hModule, nullptr);
        if (hwnd)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(arg_pLayer));
        return hwnd;
    }

    static void Destroy(HWND arg_hwnd)
    {
        // Rates still queued for this window die with it: the layer they were meant for is going.
        SetWindowLongPtrW(arg_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(arg_hwnd);
    }

private:
    static constexpr const wchar_t* kClassName = L"OZWinALRateWindow";

    // The module holding this code (the program, or the plug-in DLL inside a host).
    static HINSTANCE _Module()
    {
        HMODULE hModule = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&OZWinALRateWindow::_WndProc), &hModule);
        return hModule;
    }

    static LRESULT CALLBACK _WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
    {
        if (arg_nMessage == kMessageRate)
        {
            if (auto* pLayer = reinterpret_cast<OZWinAL*>(GetWindowLongPtrW(arg_hwnd, GWLP_USERDATA)))
                pLayer->_SampleRateFireNow(static_cast<uint32_t>(arg_wParam));
            return 0;
        }
        if (arg_nMessage == kMessagePost)
        {
            if (auto* pLayer = reinterpret_cast<OZWinAL*>(GetWindowLongPtrW(arg_hwnd, GWLP_USERDATA)))
                pLayer->_OnUiPost(static_cast<uint32_t>(arg_wParam), static_cast<uint32_t>(arg_lParam));
            return 0;
        }
        return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
    }
};

OZWinAL::OZWinAL(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate)
    : _sDriver(arg_rsDriver), _nSampleRate(arg_nSampleRate), _nUiThreadId(GetCurrentThreadId())
{
    _hwndRate = OZWinALRateWindow::Create(this);
    OZ_CHECK(_hwndRate, L"Can't create the sample-rate window", L"OZWinAL::OZWinAL");
}

OZWinAL::~OZWinAL()
{
    if (_hwndRate)
        OZWinALRateWindow::Destroy(static_cast<HWND>(_hwndRate));
}

void OZWinAL::Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue, uint32_t arg_bRemove)
{
    if (!arg_piListener.IsValid())
        return;
    if (arg_bRemove == 0)
        _eventListeners.Add(arg_piListener, arg_nUserValue);
    else
        _eventListeners.Remove(arg_piListener);
}

void OZWinAL::_ProcessHook(uint32_t arg_nFrames, double arg_fSamplePosition, double arg_fSampleRate) noexcept
{
    WINAL::IOnProcess* piOnProcess = _piOnProcess.load(std::memory_order_acquire);
    if (!piOnProcess)
        return;
    WINAL::IOnProcess::DATA sData;
    sData.pvInputs = &_vInputs;
    sData.pvOutputs = &_vOutputs;
    sData.nFrames = arg_nFrames;
    sData.fSamplePosition = arg_fSamplePosition;
    sData.fSampleRate =
        arg_fSampleRate > 0.0 ? arg_fSampleRate : static_cast<double>(_nSampleRate.load(std::memory_order_relaxed));
    WINAL::OZDenormalGuard guard;
    piOnProcess->OnProcess(sData);
}

uint32_t OZWinAL::_ProcessBuffer(uint32_t arg_nFrames, double arg_fSamplePosition) noexcept
{
    uint32_t bCalled = 0;
    if (_ProcessEnter())
    {
        _ProcessHook(arg_nFrames, arg_fSamplePosition);
        bCalled = 1;
    }
    _ProcessLeave();
    return bCalled;
}

void OZWinAL::_SampleRateFire(uint32_t arg_nSampleRate)
{
    if (GetCurrentThreadId() == _nUiThreadId)
    {
        _SampleRateFireNow(arg_nSampleRate);
        return;
    }
    // Never fire on a driver thread: listeners resize blocks and touch the GUI. Without a window
    // (its creation failed and was logged) the change is not announced.
    if (_hwndRate)
        PostMessageW(static_cast<HWND>(_hwndRate), OZWinALRateWindow::kMessageRate, arg_nSampleRate, 0);
}

bool OZWinAL::_IsUiThread() const
{
    return GetCurrentThreadId() == _nUiThreadId;
}

bool OZWinAL::_PostToUi(uint32_t arg_nKind, uint32_t arg_nValue) noexcept
{
    return _hwndRate && PostMessageW(static_cast<HWND>(_hwndRate), OZWinALRateWindow::kMessagePost, arg_nKind,
                                     static_cast<LPARAM>(arg_nValue)) != 0;
}

void OZWinAL::_UiPostsStop()
{
    // Whatever is still queued finds no layer.
    if (_hwndRate)
        SetWindowLongPtrW(static_cast<HWND>(_hwndRate), GWLP_USERDATA, 0);
}
