// The crash path of the log: a minidump beside the log, then both files sent to the product site.
#include "core/OZLog.h"

#include "core/OZRequest.h"

#include <windows.h>
#include <dbghelp.h>

std::atomic<uint32_t> OZLog::_snCrashReported{0};

long OZLog::WriteCrashDump(_EXCEPTION_POINTERS* arg_pException)
{
    // Once per process: a fault inside this path, or a second faulting thread, must not start it
    // again (it would recurse or overwrite the dump being sent).
    if (_snCrashReported.exchange(1, std::memory_order_acq_rel) != 0)
        return 0;
    const OZStrW sFolder = GetFolder();
    if (sFolder.empty())
        return 0;
    const OZStrW sDump = sFolder + L"crashdump.dmp";
    HANDLE hFile = CreateFileW(sDump.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = arg_pException;
    info.ClientPointers = FALSE;   // the pointers are in this process
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hFile,
                      static_cast<MINIDUMP_TYPE>(MiniDumpWithHandleData | MiniDumpWithUnloadedModules),
                      arg_pException ? &info : nullptr, nullptr, nullptr);
    CloseHandle(hFile);

    const OZStrW sLogUrl = _UploadUrl(L".html");
    const OZStrW sDumpUrl = _UploadUrl(L".dmp");
    Close();
    // Synchronous: both have ended (sent, refused or timed out) when the constructors return.
    (new Internet::OZRequest(sLogUrl, 0, OZStrW(), nullptr, 0, sFolder + L"ErrorLog.html"))->Release();
    (new Internet::OZRequest(sDumpUrl, 0, OZStrW(), nullptr, 0, sDump))->Release();
    return 0;
}
