#pragma once
// Media Foundation, bound at run time: the program starts and runs without it (the probe of
// WINAL::IsMediaFoundationAvailable decides), so none of its DLLs is imported.
#include <windows.h>

#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

namespace WINAL {

class OZMediaFoundation
{
public:
    /** The functions the readers use; null members when a DLL or function is missing. Bound once. */
    struct FUNCTIONS
    {
        HRESULT(WINAPI* pfnStartup)(ULONG, DWORD) = nullptr;
        HRESULT(WINAPI* pfnShutdown)() = nullptr;
        HRESULT(WINAPI* pfnCreateMediaType)(IMFMediaType**) = nullptr;
        HRESULT(WINAPI* pfnCreateWaveFormatExFromMFMediaType)(IMFMediaType*, WAVEFORMATEX**, UINT32*, UINT32) = nullptr;
        HRESULT(WINAPI* pfnCreateSourceReaderFromURL)(LPCWSTR, IMFAttributes*, IMFSourceReader**) = nullptr;

        bool IsComplete() const
        {
            return pfnStartup && pfnShutdown && pfnCreateMediaType && pfnCreateWaveFormatExFromMFMediaType &&
                   pfnCreateSourceReaderFromURL;
        }
    };

    /** The bound functions, or null when Media Foundation is unavailable. Thread-safe. */
    static const FUNCTIONS* Get();

    OZMediaFoundation() = delete;
};

}   // namespace WINAL
