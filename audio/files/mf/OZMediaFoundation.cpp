#include "audio/files/mf/OZMediaFoundation.h"

#include "audio/files/IAudioFile.h"

#include <atomic>
#include <mutex>

namespace WINAL {

namespace {

// -1 not probed yet, 0 unavailable, 1 available.
std::atomic<int32_t> s_nAvailable{-1};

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

}   // namespace WINAL
