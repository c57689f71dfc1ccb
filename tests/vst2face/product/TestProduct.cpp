// A small product in place of the application's, for the test plug-in module only: an engine built
// on the application thread, an audio callback that doubles the first two channels, a message loop,
// and a destructor that locks the audio layer for good, as the application's product does.
#include "TestProductApi.h"

#include "audio/OZAudioEngine.h"
#include "audio/OZWinALVST2.h"
#include "audio/drivers/vst2/VST2Plugin.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/files/OZResource.h"
#include "core/system/OZSettingsStore.h"

#include <windows.h>

#include <atomic>

class OZProduct : public WINAL::IOnProcess
{
public:
    OZProduct() : _engine(this, nullptr), _nThread(GetCurrentThreadId())
    {
        nDeviceRate = _engine.AL().SampleRate();
        _piRate =
            OZMethodValue1<OZProduct, const OZAudioEngine&>::Connect(_engine.RateEvent(), this, &OZProduct::_OnRate);
        _piSuspend = OZMethod<OZProduct>::Connect(_engine.SuspendEvent(), this, &OZProduct::_OnSuspend);
    }
    ~OZProduct() override
    {
        _engine.RateEvent().Remove(_piRate);
        _engine.SuspendEvent().Remove(_piSuspend);
        _engine.AL().Lock();
    }

    void OnProcess(const DATA& arg_rsData) override
    {
        for (size_t c = 0; c < 2; ++c)
        {
            const float* pfIn = (*arg_rsData.pvInputs)[c].Samples();
            float* pfOut = (*arg_rsData.pvOutputs)[c].Samples();
            for (uint32_t i = 0; i < arg_rsData.nFrames; ++i)
                pfOut[i] += 2.0f * pfIn[i];
        }
        const uint32_t nCall = nCalls.load();
        if (nCall < 8)
            anFrames[nCall] = arg_rsData.nFrames;
        nLastFrames = arg_rsData.nFrames;
        if (arg_rsData.fSampleRate != static_cast<double>(nDeviceRate.load()))
            ++nCallsAtOtherRate;
        fLastSampleRate = arg_rsData.fSampleRate;
        fLastSamplePosition = arg_rsData.fSamplePosition;
        nCalls.store(nCall + 1);
    }

    OZAudioEngine& Engine() { return _engine; }

    std::atomic<uint32_t> nCalls{0};
    std::atomic<uint32_t> nLastFrames{0};
    std::atomic<double> fLastSampleRate{0.0};
    std::atomic<double> fLastSamplePosition{-1.0};
    std::atomic<uint32_t> anFrames[8] = {};
    std::atomic<uint32_t> nRateEvents{0};
    std::atomic<uint32_t> nDeviceRate{0};
    std::atomic<uint32_t> nEventsOffThread{0};
    std::atomic<uint32_t> nEventsUnlocked{0};
    std::atomic<uint32_t> nCallsAtOtherRate{0};
    std::atomic<uint32_t> nSuspendEvents{0};
    std::atomic<uint32_t> nSuspendEventsOffThread{0};

private:
    // As a device re-designs: at the engine's rate, on the product's thread.
    void _OnRate(const OZAudioEngine& arg_rEngine)
    {
        if (GetCurrentThreadId() != _nThread)
            ++nEventsOffThread;
        auto* pLayer = dynamic_cast<OZWinALVST2*>(&arg_rEngine.AL());
        if (!pLayer || pLayer->LockWordGet().LockCountGet() == 0)
            ++nEventsUnlocked;
        nDeviceRate = arg_rEngine.AL().SampleRate();
        ++nRateEvents;
    }

    // As a VST 3 device hands its waiting edits over: on the product's thread.
    void _OnSuspend()
    {
        if (GetCurrentThreadId() != _nThread || !_engine.HostSuspended())
            ++nSuspendEventsOffThread;
        ++nSuspendEvents;
    }

    OZAudioEngine _engine;
    const DWORD _nThread;
    OZAutoInterface<IEvent> _piRate;
    OZAutoInterface<IEvent> _piSuspend;
};

namespace {

std::atomic<OZProduct*> g_pProduct{nullptr};
std::atomic<uint32_t> g_bHold{0};
std::atomic<uint32_t> g_nThread{0};

const wchar_t kMainClass[] = L"NorvaneFaceTest.Main";

HMODULE ThisModule()
{
    HMODULE hModule = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &hModule);
    return hModule;
}

LRESULT CALLBACK MainWindowProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nMessage == WM_DESTROY)
    {
        RemovePropW(arg_hwnd, VST2Plugin::kCloseProperty);
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
}

HWND MainWindowMake()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &MainWindowProc;
    wc.hInstance = ThisModule();
    wc.lpszClassName = kMainClass;
    RegisterClassW(&wc);
    HWND hwnd =
        CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    if (hwnd)
        SetPropW(hwnd, VST2Plugin::kCloseProperty, reinterpret_cast<HANDLE>(1));
    return hwnd;
}

}   // namespace

extern "C" __declspec(dllexport) void CreateProduct(OZProduct** arg_ppProduct)
{
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);   // the thread's queue exists from here on
    g_nThread = GetCurrentThreadId();
    while (g_bHold)
        Sleep(1);   // a product still under construction

    OZProduct* pProduct = new OZProduct;
    if (arg_ppProduct)
        *arg_ppProduct = pProduct;
    g_pProduct = pProduct;
    // As the application does: once built, a hidden main window marked for the host's close, asked
    // to close here when the host asked while the product was still being built.
    HWND hwnd = MainWindowMake();
    if (hwnd && OZWinALVST2::CloseAsked() && OZWinALVST2::CloseTake())
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (hwnd && IsWindow(hwnd))
        DestroyWindow(hwnd);
    UnregisterClassW(kMainClass, ThisModule());   // the module may go, and come back elsewhere
    g_pProduct = nullptr;
    delete pProduct;
}

extern "C" __declspec(dllexport) void TestProductStats(TESTPRODUCTSTATS* arg_psStats)
{
    *arg_psStats = TESTPRODUCTSTATS{};
    arg_psStats->nProductThread = g_nThread;
    OZProduct* pProduct = g_pProduct;
    if (!pProduct)
        return;
    arg_psStats->bReady = 1;
    arg_psStats->nCalls = pProduct->nCalls;
    arg_psStats->nLastFrames = pProduct->nLastFrames;
    arg_psStats->fLastSampleRate = pProduct->fLastSampleRate;
    arg_psStats->fLastSamplePosition = pProduct->fLastSamplePosition;
    for (int i = 0; i < 8; ++i)
        arg_psStats->anFrames[i] = pProduct->anFrames[i];
    arg_psStats->nRateEvents = pProduct->nRateEvents;
    arg_psStats->nDeviceRate = pProduct->nDeviceRate;
    arg_psStats->nEventsOffThread = pProduct->nEventsOffThread;
    arg_psStats->nEventsUnlocked = pProduct->nEventsUnlocked;
    arg_psStats->nCallsAtOtherRate = pProduct->nCallsAtOtherRate;
    arg_psStats->bHostSuspended = pProduct->Engine().HostSuspended() ? 1 : 0;
    arg_psStats->nSuspendEvents = pProduct->nSuspendEvents;
    arg_psStats->nSuspendEventsOffThread = pProduct->nSuspendEventsOffThread;
}

// A structural edit as the rack code makes it: the engine's current layer is locked and unlocked.
extern "C" __declspec(dllexport) void TestProductLock()
{
    if (OZProduct* pProduct = g_pProduct)
        pProduct->Engine().AL().Lock();
}

extern "C" __declspec(dllexport) void TestProductUnlock()
{
    if (OZProduct* pProduct = g_pProduct)
        pProduct->Engine().AL().Unlock();
}

// The user closes the main window: the loop ends and the product dies, while the host runs on.
extern "C" __declspec(dllexport) void TestProductQuit()
{
    if (const uint32_t nThread = g_nThread)
        PostThreadMessageW(nThread, WM_QUIT, 0, 0);
}

extern "C" __declspec(dllexport) void TestProductHold(uint32_t arg_bHold)
{
    g_bHold = arg_bHold;
}

// Block buffers that the module allocates from now on fail (1) or succeed again (0).
extern "C" __declspec(dllexport) void TestProductFailBlocks(uint32_t arg_bFail)
{
    const WINAL::OZAudioBlock::PFNALLOCATE pfnFail = [](size_t, size_t) -> void* { return nullptr; };
    WINAL::OZAudioBlock::AllocatorSet(arg_bFail ? pfnFail : nullptr, nullptr);
}

extern "C" __declspec(dllexport) void TestProductLogOpen(wchar_t* arg_pszFolder)
{
    OZSettingsStore::Init(L"NorvaneTest-vst2face", L"Face");
    OZLog::Open(0);
    const OZStrW sFolder = OZLog::GetFolder();
    lstrcpynW(arg_pszFolder, sFolder.c_str(), MAX_PATH);
}

extern "C" __declspec(dllexport) void TestProductLogClose()
{
    const OZStrW sFolder = OZLog::GetFolder();
    OZLog::Close();
    DeleteFileW((sFolder + L"ErrorLog.html").c_str());
    DeleteFileW((sFolder + L"prevErrorLog.html").c_str());
    RemoveDirectoryW(sFolder.c_str());
    RemoveDirectoryW(OZFileSystem::GetFolder(sFolder.substr(0, sFolder.size() - 1)).c_str());
    OZSettingsStore::Init(L"", L"");
}

extern "C" __declspec(dllexport) HMODULE TestProductResourceModule()
{
    return OZResource::GetModule();
}

// The limit of the effect's wait for the application at close, in milliseconds (0: the default).
extern "C" __declspec(dllexport) void TestProductCloseWait(uint32_t arg_nMilliseconds)
{
    VST2Plugin::CloseWaitSet(arg_nMilliseconds);
}
