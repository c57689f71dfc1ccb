#include "audio/drivers/vst2/VST2Plugin.h"

#include "audio/OZDenormalGuard.h"
#include "audio/WinALRecords.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"
#include "core/threads/OZThreadExit.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Copies a name with its terminating zero into a host buffer of arg_nSize bytes, cut to fit.
void CopyName(char* arg_pszBuffer, const char* arg_pszName, size_t arg_nSize)
{
    const size_t nLength = std::min(std::strlen(arg_pszName), arg_nSize - 1);
    std::memcpy(arg_pszBuffer, arg_pszName, nLength);
    arg_pszBuffer[nLength] = 0;
}

// The application's entry as this module exports it. Looked up rather than linked, so that the
// front end needs nothing of the application shell to be built.
PFNCREATEPRODUCT FindCreateProduct()
{
    HMODULE hModule = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&FindCreateProduct), &hModule))
        return nullptr;
    return reinterpret_cast<PFNCREATEPRODUCT>(reinterpret_cast<void*>(GetProcAddress(hModule, "CreateProduct")));
}

BOOL CALLBACK FindMarked(HWND arg_hwnd, LPARAM arg_pFound)
{
    if (!GetPropW(arg_hwnd, VST2Plugin::kCloseProperty))
        return TRUE;
    *reinterpret_cast<HWND*>(arg_pFound) = arg_hwnd;
    return FALSE;
}

// The application thread's window that stands for closing the application, or null.
HWND FindCloseWindow(DWORD arg_nThreadId)
{
    HWND hwnd = nullptr;
    EnumThreadWindows(arg_nThreadId, &FindMarked, reinterpret_cast<LPARAM>(&hwnd));
    return hwnd;
}

}   // namespace

// What the application's thread shares with the effect: the host link that the engine built on the
// thread joins, the product and the thread's state. Counted: a close that gives up waiting leaves it
// to the thread, which still reaches it when the application ends after the effect is gone.
class VST2Plugin::OZRun
{
public:
    OZRun(audioMasterCallback arg_fnHost, AEffect* arg_psEffect)
        : fnHost(arg_fnHost), psEffect(arg_psEffect), pfnCreateProduct(FindCreateProduct())
    {
    }
    void AddRef() { _nRefs.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (_nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // On the application's thread: logs the host, then runs the application until its loop ends.
    void OnThread();

    OZWinALVST2::HOSTLINK sHostLink;   // lock word and callback shared with the engine's built-in layer
    OZProduct* pProduct = nullptr;     // written by CreateProduct on the application thread
    std::atomic<uint32_t> nThreadId{0};
    audioMasterCallback fnHost;
    AEffect* psEffect;   // only for the host questions at the thread's start
    PFNCREATEPRODUCT pfnCreateProduct;
    HMODULE hModule = nullptr;   // the thread's reference on this module

private:
    std::atomic<int32_t> _nRefs{1};
};

namespace {

std::atomic<uint32_t> s_nCloseWaitMs{VST2Plugin::kCloseWaitMs};
std::atomic<uint32_t> s_nRunning{0};   // application threads not yet ended

}   // namespace

AEffect* VST2Plugin::Main(audioMasterCallback arg_fnHost)
{
    if (!arg_fnHost || arg_fnHost(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    VST2Plugin* pPlugin = new (std::nothrow) VST2Plugin(arg_fnHost);
    return pPlugin ? pPlugin->getAeffect() : nullptr;
}

VST2Plugin::VST2Plugin(audioMasterCallback arg_fnHost)
    : AudioEffectX(arg_fnHost, 0, 0), _pRun(new OZRun(arg_fnHost, getAeffect()))
{
    setNumInputs(kChannels);
    setNumOutputs(kChannels);
    setUniqueID(kUniqueId);
    canProcessReplacing();
}

VST2Plugin::~VST2Plugin()
{
    // The host deletes the effect after close; a host that skips close still gets no thread left
    // behind running inside a dead object.
    _StopApplication();
    _pRun->Release();
}

void VST2Plugin::CloseWaitSet(uint32_t arg_nMilliseconds)
{
    s_nCloseWaitMs.store(arg_nMilliseconds ? arg_nMilliseconds : kCloseWaitMs, std::memory_order_relaxed);
}

uint32_t VST2Plugin::RunningApplications()
{
    return s_nRunning.load(std::memory_order_acquire);
}

void VST2Plugin::open()
{
    if (_hThread)
        return;   // opened already
    WINAL::OZAudioBlocksResize(_vInputs, kBlockChannels, WINAL::kMaxBlockSize);
    WINAL::OZAudioBlocksResize(_vOutputs, kBlockChannels, WINAL::kMaxBlockSize);
    // The product reads and writes every block it is handed: without memory for all of them it is
    // never called, and the host hears silence. The application still starts.
    bool bBlocks = true;
    for (const WINAL::OZAudioBlocks* pvBlocks : {&_vInputs, &_vOutputs})
        for (const WINAL::OZAudioBlock& rBlock : *pvBlocks)
            bBlocks = bBlocks && rBlock.Buffer();
    if (OZ_CHECK(bBlocks, L"Can't allocate the audio blocks", L"VST2Plugin::open"))
    {
        _bOpen.store(1, std::memory_order_release);
    }
    else
    {
        WINAL::OZAudioBlocksClear(_vInputs);   // never used: give back what was had
        WINAL::OZAudioBlocksClear(_vOutputs);
    }

    // The thread's own references, on the run and on this module: the host may delete the effect
    // and unload the module while the application still ends.
    _pRun->AddRef();
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&VST2Plugin::_ThreadProc),
                            &_pRun->hModule))
        _pRun->hModule = nullptr;
    s_nRunning.fetch_add(1, std::memory_order_acq_rel);
    _hThread = CreateThread(nullptr, 0, &VST2Plugin::_ThreadProc, _pRun, 0, nullptr);
    if (!OZ_CHECK(_hThread, L"Can't start the application", L"VST2Plugin::open"))
    {
        s_nRunning.fetch_sub(1, std::memory_order_acq_rel);
        if (_pRun->hModule)
            FreeLibrary(_pRun->hModule);
        _pRun->hModule = nullptr;
        _pRun->Release();
    }
}

void VST2Plugin::close()
{
    _StopApplication();
}

void VST2Plugin::_StopApplication()
{
    if (!_hThread)
        return;
    HANDLE hThread = static_cast<HANDLE>(_hThread);
    _hThread = nullptr;
    // A start under way sees the request at its next step and ends it; a running application ends
    // through its main window, whatever it shows: its dialogs' loops end first, every question
    // answered as cancelled, and a project with changes is kept for the next start. The window is
    // marked only once the application can be closed that way.
    OZWinALVST2::HOSTLINK& rsHost = _pRun->sHostLink;
    rsHost.bCloseAsked.store(1, std::memory_order_seq_cst);
    const uint32_t nLimit = s_nCloseWaitMs.load(std::memory_order_relaxed);
    const ULONGLONG nEnd = GetTickCount64() + nLimit;
    bool bEnded = false;
    HWND hwndAsked = nullptr;
    for (;;)
    {
        const DWORD nThreadId = _pRun->nThreadId.load(std::memory_order_acquire);
        if (nThreadId)
        {
            // Each window that stands for the application is asked once: a refused instance's notice
            // gives way to the main window when the instance it waited for has gone. Asking twice
            // does no harm (the close only ends the loops).
            const HWND hwnd = FindCloseWindow(nThreadId);
            if (hwnd && hwnd != hwndAsked)
            {
                hwndAsked = hwnd;
                OZWinALVST2::CloseTake(rsHost);
                PostMessageW(hwnd, WM_CLOSE, 0, 0);
            }
        }
        const ULONGLONG nNow = GetTickCount64();
        const DWORD nStep = nNow >= nEnd ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(10, nEnd - nNow));
        // Once the application has kept what it keeps it needs nothing of the host: the rest of its
        // end (a project of many devices dropped, the windows and the engine taken down) takes far
        // longer than a host may wait under load, and runs on alone, holding this module.
        if (WaitForSingleObject(hThread, nStep) == WAIT_OBJECT_0 || rsHost.bLetGo.load(std::memory_order_acquire))
        {
            bEnded = true;
            break;
        }
        if (nStep == 0)
            break;
    }
    if (!bEnded)
        OZLog::Write(0,
                     L"The application did not end within " + OZString::UIntToStrDec(nLimit) +
                         L" ms: the effect closes, the application ends on its own",
                     L"VST2Plugin::close", __LINE__, OZLog::kWarning);
    CloseHandle(hThread);
}

unsigned long __stdcall VST2Plugin::_ThreadProc(void* arg_pRun)
{
    OZRun* pRun = static_cast<OZRun*>(arg_pRun);
    HMODULE hModule = pRun->hModule;   // read first: the release may be the last
    pRun->OnThread();
    pRun->Release();
    s_nRunning.fetch_sub(1, std::memory_order_acq_rel);
    // Leaves this module's code and lets the module go in one step.
    OZThreadExit::LetModuleGoAndEnd(hModule);
    return 0;
}

void VST2Plugin::setSampleRate(float arg_fSampleRate)
{
    AudioEffectX::setSampleRate(arg_fSampleRate);
    // A rate no stream runs at (zero, negative, not a number) leaves the one in force.
    if (arg_fSampleRate >= 1.0f && arg_fSampleRate <= 10000000.0f)
        OZWinALVST2::RateAsk(_pRun->sHostLink, static_cast<uint32_t>(std::lround(arg_fSampleRate)));
}

void VST2Plugin::suspend()
{
    AudioEffectX::suspend();
    OZWinALVST2::SuspendSet(_pRun->sHostLink, true);
}

void VST2Plugin::resume()
{
    AudioEffectX::resume();
    OZWinALVST2::SuspendSet(_pRun->sHostLink, false);
    // A host may have changed its rate while processing was off without setting it here: its answer
    // is taken as a rate it sets (the same rate changes nothing).
    const intptr_t nRate = _CallHost(audioMasterGetSampleRate, 0, 0, nullptr, 0.0f);
    if (nRate > 0 && nRate <= 10000000)
        setSampleRate(static_cast<float>(nRate));
}

bool VST2Plugin::getEffectName(char* arg_pszName)
{
    CopyName(arg_pszName, "Norvane", kVstMaxEffectNameLen);
    return true;
}

bool VST2Plugin::getVendorString(char* arg_pszText)
{
    CopyName(arg_pszText, "Ozmira", kVstMaxVendorStrLen);
    return true;
}

bool VST2Plugin::getProductString(char* arg_pszText)
{
    CopyName(arg_pszText, "Norvane", kVstMaxProductStrLen);
    return true;
}

void VST2Plugin::OZRun::OnThread()
{
    nThreadId.store(GetCurrentThreadId(), std::memory_order_release);

    char szText[kVstMaxProductStrLen + 1] = {};
    fnHost(psEffect, audioMasterGetProductString, 0, 0, szText, 0.0f);
    OZLog::Write(0, L"Audiohost Name: " + OZString::MultiByteToWide(szText, OZString::kEncodingAnsi),
                 L"VST2Plugin::OnThread", __LINE__, OZLog::kPlain);
    std::memset(szText, 0, sizeof(szText));
    fnHost(psEffect, audioMasterGetVendorString, 0, 0, szText, 0.0f);
    OZLog::Write(0, L"Audiohost Vendor: " + OZString::MultiByteToWide(szText, OZString::kEncodingAnsi),
                 L"VST2Plugin::OnThread", __LINE__, OZLog::kPlain);
    const intptr_t nVersion = fnHost(psEffect, audioMasterGetVendorVersion, 0, 0, nullptr, 0.0f);
    OZLog::Write(0, L"Audiohost Version: " + OZString::UIntToStrDec(static_cast<uint32_t>(nVersion)),
                 L"VST2Plugin::OnThread", __LINE__, OZLog::kPlain);

    if (OZ_CHECK(pfnCreateProduct, L"Can't find CreateProduct", L"VST2Plugin::OnThread"))
    {
        // The engine built on this thread joins the host link: its built-in layer's lock is the word
        // processReplacing honours, and its callback is the one processReplacing calls.
        OZWinALVST2::HostLinkSet(&sHostLink);
        pfnCreateProduct(&pProduct);
        OZWinALVST2::HostLinkSet(nullptr);
    }

    // The product is gone: no process call may still be inside it or reach it.
    sHostLink.lock.Lock();
    __atomic_store_n(&pProduct, nullptr, __ATOMIC_RELEASE);
    sHostLink.lock.Unlock();
}

void VST2Plugin::_Silence(float** arg_ppfOutputs, int32_t arg_nFirst, uint32_t arg_nOffset,
                          uint32_t arg_nFrames) noexcept
{
    if (!arg_ppfOutputs || arg_nFrames == 0)
        return;
    for (int32_t c = arg_nFirst; c < kChannels; ++c)
        if (arg_ppfOutputs[c])
            std::memset(arg_ppfOutputs[c] + arg_nOffset, 0, arg_nFrames * sizeof(float));
}

void VST2Plugin::processReplacing(float** arg_ppfInputs, float** arg_ppfOutputs, int32_t arg_nFrames)
{
    const uint32_t nFrames = arg_nFrames > 0 ? static_cast<uint32_t>(arg_nFrames) : 0;
    // A replacing call writes every output: a host that routes the outputs the product does not
    // feed would otherwise play whatever its buffers held.
    _Silence(arg_ppfOutputs, 2, 0, nFrames);
    if (!_bOpen.load(std::memory_order_acquire))
    {
        _Silence(arg_ppfOutputs, 0, 0, nFrames);   // not opened: no blocks yet
        return;
    }
    WINAL::OZDenormalGuard guard;
    uint32_t nOffset = 0;
    do
    {
        const uint32_t nSlice = std::min(nFrames - nOffset, WINAL::kMaxBlockSize);
        _ProcessSlice(arg_ppfInputs, arg_ppfOutputs, nOffset, nSlice);
        nOffset += nSlice;
    } while (nOffset < nFrames);
}

void VST2Plugin::_ProcessSlice(float** arg_ppfInputs, float** arg_ppfOutputs, uint32_t arg_nOffset,
                               uint32_t arg_nFrames) noexcept
{
    const size_t nBytes = static_cast<size_t>(arg_nFrames) * sizeof(float);
    float* apfIn[2] = {};
    float* apfOut[2] = {};
    for (int c = 0; c < 2; ++c)
    {
        if (arg_ppfInputs && arg_ppfInputs[c])
            apfIn[c] = arg_ppfInputs[c] + arg_nOffset;
        if (arg_ppfOutputs && arg_ppfOutputs[c])
            apfOut[c] = arg_ppfOutputs[c] + arg_nOffset;
    }
    // The blocks work on the host's buffers where the layouts agree (the blocks' alignment); an output
    // shares no memory with another buffer of the call, since the product mixes into it from silence
    // while it still reads the inputs. Other buffers go through the blocks' own memory.
    const auto Aligned = [](const float* arg_pf) { return (reinterpret_cast<uintptr_t>(arg_pf) & 15) == 0; };
    const auto Overlap = [arg_nFrames](const float* arg_pfA, const float* arg_pfB) {
        return arg_pfA && arg_pfB && arg_pfA < arg_pfB + arg_nFrames && arg_pfB < arg_pfA + arg_nFrames;
    };
    WINAL::OZAudioBlock::OWNED asIn[2] = {}, asOut[2] = {};
    bool abInLent[2] = {}, abOutLent[2] = {};
    for (int c = 0; c < 2 && nBytes; ++c)
    {
        WINAL::OZAudioBlock& rIn = _vInputs[c];
        if (!rIn.Buffer())
            continue;
        if (!apfIn[c])
            std::memset(rIn.Samples(), 0, nBytes);   // an input the host does not give is silence
        else if (Aligned(apfIn[c]))
            asIn[c] = rIn.Borrow(apfIn[c], arg_nFrames), abInLent[c] = true;
        else
            std::memcpy(rIn.Samples(), apfIn[c], nBytes);
    }
    for (int c = 0; c < 2 && nBytes; ++c)
    {
        float* pfOut = apfOut[c];
        if (!pfOut || !Aligned(pfOut) || !_vOutputs[c].Buffer() || Overlap(pfOut, apfIn[0]) ||
            Overlap(pfOut, apfIn[1]) || Overlap(pfOut, apfOut[1 - c]))
            continue;
        std::memset(pfOut, 0, nBytes);
        asOut[c] = _vOutputs[c].Borrow(pfOut, arg_nFrames), abOutLent[c] = true;
    }

    // Like a driver layer: a call that arrives during a structural edit skips the product, and so does
    // one that comes at a rate the host set but the devices do not run at yet.
    OZWinALVST2::HOSTLINK& rHostLink = _pRun->sHostLink;
    if (rHostLink.lock.Enter() && OZWinALVST2::RateSettled(rHostLink))
    {
        WINAL::IOnProcess* piOnProcess = rHostLink.piOnProcess.load(std::memory_order_acquire);
        if (__atomic_load_n(&_pRun->pProduct, __ATOMIC_ACQUIRE) && piOnProcess)
        {
            WINAL::IOnProcess::DATA sData;
            sData.pvInputs = &_vInputs;
            sData.pvOutputs = &_vOutputs;
            sData.nFrames = arg_nFrames;
            sData.fSamplePosition = 0.0;
            sData.fSampleRate = static_cast<double>(rHostLink.nSampleRate.load(std::memory_order_acquire));
            piOnProcess->OnProcess(sData);
        }
    }
    rHostLink.lock.Leave();

    for (int c = 0; c < 2; ++c)
    {
        if (abInLent[c])
            _vInputs[c].Restore(asIn[c]);
        if (abOutLent[c])
        {
            _vOutputs[c].Restore(asOut[c]);   // the product's mix is in the host's buffer already
            continue;
        }
        float* pfBlock = _vOutputs[c].Samples();
        if (!nBytes)
            continue;
        if (apfOut[c] && pfBlock)
            std::memcpy(apfOut[c], pfBlock, nBytes);
        else if (apfOut[c])
            std::memset(apfOut[c], 0, nBytes);   // a block left without memory plays silence
        if (pfBlock)
            std::memset(pfBlock, 0, nBytes);   // the product mixes into silence next time
    }
}
