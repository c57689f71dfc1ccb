#include "audio/files/mf/OZMediaFoundation.h"

#include "audio/files/IAudioFile.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace WINAL {

namespace {

// -1 not probed yet, 0 unavailable, 1 available.
std::atomic<int32_t> s_nAvailable{-1};

// The starts that have not ended yet, and what keeps starting and ending one at a time: Media
// Foundation's own start and shutdown are process-wide, and decoders on several threads at once
// must not end it for each other.
std::mutex s_startLock;
uint32_t s_nStarts = 0;

std::timed_mutex s_turn;
// How long one try for the turn lasts before the taker is asked again whether it still wants it.
constexpr std::chrono::milliseconds kTurnTry{50};

}   // namespace

bool IsMediaFoundationAvailable()
{
    const int32_t nCached = s_nAvailable.load(std::memory_order_acquire);
    if (nCached != -1)
        return nCached == 1;
    int32_t nAnswer = 1;
    for (const wchar_t* pszDll : {L"MFPlat.dll", L"MFPlay.dll", L"MFReadWrite.dll"})
    {
        HMODULE hModule = LoadLibraryW(pszDll);
        if (!hModule)
        {
            nAnswer = 0;
            break;
        }
        FreeLibrary(hModule);
    }
    s_nAvailable.store(nAnswer, std::memory_order_release);
    return nAnswer == 1;
}

const OZMediaFoundation::FUNCTIONS* OZMediaFoundation::Get()
{
    static std::once_flag s_once;
    static FUNCTIONS s_sFunctions;
    std::call_once(s_once, [] {
        if (!IsMediaFoundationAvailable())
            return;
        // Kept loaded for the life of the process once bound.
        HMODULE hPlat = LoadLibraryW(L"MFPlat.dll");
        HMODULE hReadWrite = LoadLibraryW(L"MFReadWrite.dll");
        if (!hPlat || !hReadWrite)
            return;
        s_sFunctions.pfnStartup = reinterpret_cast<decltype(s_sFunctions.pfnStartup)>(
            reinterpret_cast<void*>(GetProcAddress(hPlat, "MFStartup")));
        s_sFunctions.pfnShutdown = reinterpret_cast<decltype(s_sFunctions.pfnShutdown)>(
            reinterpret_cast<void*>(GetProcAddress(hPlat, "MFShutdown")));
        s_sFunctions.pfnCreateMediaType = reinterpret_cast<decltype(s_sFunctions.pfnCreateMediaType)>(
            reinterpret_cast<void*>(GetProcAddress(hPlat, "MFCreateMediaType")));
        s_sFunctions.pfnCreateWaveFormatExFromMFMediaType =
            reinterpret_cast<decltype(s_sFunctions.pfnCreateWaveFormatExFromMFMediaType)>(
                reinterpret_cast<void*>(GetProcAddress(hPlat, "MFCreateWaveFormatExFromMFMediaType")));
        s_sFunctions.pfnCreateSourceReaderFromURL =
            reinterpret_cast<decltype(s_sFunctions.pfnCreateSourceReaderFromURL)>(
                reinterpret_cast<void*>(GetProcAddress(hReadWrite, "MFCreateSourceReaderFromURL")));
    });
    return s_sFunctions.IsComplete() ? &s_sFunctions : nullptr;
}

bool OZMediaFoundation::Start()
{
    const FUNCTIONS* pMF = Get();
    if (!pMF)
        return false;
    std::lock_guard<std::mutex> lock(s_startLock);
    if (s_nStarts == 0 && FAILED(pMF->pfnStartup(MF_VERSION, MFSTARTUP_FULL)))
        return false;
    ++s_nStarts;
    return true;
}

void OZMediaFoundation::Stop()
{
    const FUNCTIONS* pMF = Get();
    if (!pMF)
        return;
    std::lock_guard<std::mutex> lock(s_startLock);
    if (s_nStarts == 0)
        return;
    if (--s_nStarts == 0)
        pMF->pfnShutdown();
}

bool OZMediaFoundation::TurnTake(const std::function<bool()>& arg_fnGoOn)
{
    while (!s_turn.try_lock_for(kTurnTry))
    {
        if (!arg_fnGoOn())
            return false;
    }
    return true;
}

void OZMediaFoundation::TurnGive()
{
    s_turn.unlock();
}

}   // namespace WINAL
