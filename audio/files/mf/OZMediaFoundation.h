#pragma once
// Media Foundation, bound at run time: the program starts and runs without it (the probe of
// WINAL::IsMediaFoundationAvailable decides), so none of its DLLs is imported.
#include <windows.h>

#include <mfapi.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <functional>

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

    /** Starts Media Foundation for the caller (false: unavailable or refused). Counted for the whole
        process: the first start starts it, and only the last Stop ends it, so no thread's shutdown
        pulls it from under another that still uses it. Thread-safe. */
    static bool Start();
    /** Ends one successful Start. */
    static void Stop();

    /** Waits for the process's one decoding turn: several source readers decoding at once can stall
        each other for good (Wine's Media Foundation never answers them then), so files decode one
        after another. Between tries asks arg_fnGoOn whether the caller still wants the turn; false,
        with no turn taken, once it does not. */
    static bool TurnTake(const std::function<bool()>& arg_fnGoOn);
    /** Gives a taken turn back. */
    static void TurnGive();

    OZMediaFoundation() = delete;
};

}   // namespace WINAL
