#include "audio/OZWinALVST2.h"

#include "core/log/OZLog.h"
#include "core/text/OZString.h"

#include <windows.h>

// The application-thread end of the host's rate and suspends: a message-only window made with the
// hosted layer. The host's thread posts to it; the layer takes each over when its thread gets the
// message.
class OZWinALVST2HostWindow
{
public:
    static constexpr UINT kMessageRate = WM_APP + 0x53;
    static constexpr UINT kMessageSuspend = WM_APP + 0x54;

    static HWND Create(OZWinALVST2* arg_pLayer)
    {
        const HINSTANCE hModule = _Module();
        // Registered while a window lives (a class that exists already is kept): the plug-in library
        // may be unloaded after the layer has gone, and loaded again elsewhere.
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &OZWinALVST2HostWindow::_WndProc;
        wc.hInstance = hModule;
        wc.lpszClassName = kClassName;
        RegisterClassExW(&wc);
        HWND hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, hModule, nullptr);
        if (hwnd)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(arg_pLayer));
        return hwnd;
    }

    static void Destroy(HWND arg_hwnd)
    {
        // A rate still queued finds no layer: the engine it was meant for is going.
        SetWindowLongPtrW(arg_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(arg_hwnd);
        UnregisterClassW(kClassName, _Module());   // refused while another layer's window lives
    }

private:
    static constexpr const wchar_t* kClassName = L"OZWinALVST2HostWindow";

    static HINSTANCE _Module()
    {
        HMODULE hModule = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&OZWinALVST2HostWindow::_WndProc), &hModule);
        return hModule;
    }

    static LRESULT CALLBACK _WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
    {
        if (arg_nMessage == kMessageRate || arg_nMessage == kMessageSuspend)
        {
            if (auto* pLayer = reinterpret_cast<OZWinALVST2*>(GetWindowLongPtrW(arg_hwnd, GWLP_USERDATA)))
            {
                if (arg_nMessage == kMessageRate)
                    pLayer->_RateTake();
                else
                    pLayer->_SuspendTake();
            }
            return 0;
        }
        return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
    }
};

namespace {

// Per thread: several plug-in instances in one host each build their product on their own thread.
thread_local OZWinALVST2::HOSTLINK* t_psHostLink = nullptr;

}   // namespace

void OZWinALVST2::HostLinkSet(HOSTLINK* arg_psHost)
{
    t_psHostLink = arg_psHost;
}

bool OZWinALVST2::CloseAsked()
{
    return t_psHostLink && t_psHostLink->bCloseAsked.load(std::memory_order_acquire);
}

bool OZWinALVST2::CloseTake(HOSTLINK& arg_rsHost)
{
    return arg_rsHost.bCloseTaken.exchange(1, std::memory_order_acq_rel) == 0;
}

bool OZWinALVST2::CloseTake()
{
    return t_psHostLink && CloseTake(*t_psHostLink);
}

void OZWinALVST2::LetGo()
{
    if (t_psHostLink)
        t_psHostLink->bLetGo.store(1, std::memory_order_release);
}

OZWinALVST2::OZWinALVST2(WINAL::IOnProcess* arg_piOnProcess)
    : _psHost(t_psHostLink), _pLock(_psHost ? &_psHost->lock : &_lockOwn)
{
    if (!_psHost)
        return;
    _psHost->piOnProcess.store(arg_piOnProcess, std::memory_order_release);
    _hwndHost = OZWinALVST2HostWindow::Create(this);
    OZ_CHECK(_hwndHost, L"Can't create the sample-rate window", L"OZWinALVST2::OZWinALVST2");
    _psHost->hwndHost.store(_hwndHost, std::memory_order_seq_cst);
    // A rate the host set before the window was there: nothing listens yet, the engine starts at it.
    _RateTake();
}

OZWinALVST2::~OZWinALVST2()
{
    if (!_psHost)
        return;
    // Rates the host sets from now on wait for the next layer.
    _psHost->hwndHost.store(nullptr, std::memory_order_seq_cst);
    if (_hwndHost)
        OZWinALVST2HostWindow::Destroy(static_cast<HWND>(_hwndHost));
    // The callback's object is going away: no process call may be inside it or reach it afterwards.
    _pLock->Lock();
    _psHost->piOnProcess.store(nullptr, std::memory_order_release);
    _pLock->Unlock();
}

void OZWinALVST2::RateAsk(HOSTLINK& arg_rsHost, uint32_t arg_nSampleRate)
{
    arg_rsHost.nRateAsked.store(arg_nSampleRate, std::memory_order_seq_cst);
    // Posted every time, the same rate too: the layer may be taking an earlier one over just now.
    // Without a layer yet, the one made later starts at the rate.
    // A window that went meanwhile is no failure: its layer was going, the next one starts at the rate.
    if (void* hwnd = arg_rsHost.hwndHost.load(std::memory_order_seq_cst))
        if (!PostMessageW(static_cast<HWND>(hwnd), OZWinALVST2HostWindow::kMessageRate, 0, 0) &&
            arg_rsHost.hwndHost.load(std::memory_order_seq_cst) == hwnd)
            OZLog::Write(0, L"Can't hand the host's rate over: " + OZString::UIntToStrDec(arg_nSampleRate),
                         L"OZWinALVST2::RateAsk", __LINE__, OZLog::kError);
}

void OZWinALVST2::SuspendSet(HOSTLINK& arg_rsHost, bool arg_bSuspended)
{
    arg_rsHost.bSuspended.store(arg_bSuspended ? 1 : 0, std::memory_order_seq_cst);
    // Nothing waits for a block that is about to come; a layer made later finds the flag. A window
    // that went meanwhile belongs to a layer that was going.
    if (!arg_bSuspended)
        return;
    if (void* hwnd = arg_rsHost.hwndHost.load(std::memory_order_seq_cst))
        PostMessageW(static_cast<HWND>(hwnd), OZWinALVST2HostWindow::kMessageSuspend, 0, 0);
}

void OZWinALVST2::_SuspendTake()
{
    if (HostSuspended())
        _eventSuspend.Fire();
}

void OZWinALVST2::_RateTake()
{
    // A rate the host sets while listeners run is taken in the next round.
    for (;;)
    {
        const uint32_t nRate = _psHost->nRateAsked.load(std::memory_order_acquire);
        if (nRate == 0 || nRate == _psHost->nSampleRate.load(std::memory_order_acquire))
            return;
        // As a driver layer switches: no block runs while the devices and plug-ins change rate, and
        // the first one after the unlock finds them at the new rate.
        Lock();
        _psHost->nSampleRate.store(nRate, std::memory_order_release);
        SampleRateEvent().Fire<uint32_t>(nRate);
        Unlock();
        OZLog::Write(0, L"WINAL: Host: SampleRate switch: " + OZString::UIntToStrDec(nRate), L"OZWinALVST2::_RateTake",
                     __LINE__, OZLog::kAction);
    }
}

OZChannelNameLists OZWinALVST2::ChannelNamesGet()
{
    OZChannelNameLists sNames;
    sNames.vsInputs = {L"Input L", L"Input R"};
    sNames.vsOutputs = {L"Output L", L"Output R"};
    return sNames;
}
