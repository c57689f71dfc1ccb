// The crash path of the log: a minidump beside the log, then both files sent to the product site.
#include "core/log/OZLog.h"

#include "core/internet/OZRequest.h"

#include <windows.h>
#include <dbghelp.h>

std::atomic<uint32_t> OZLog::_snCrashReporter{0};
std::atomic<uint32_t> OZLog::_sbCrashReportDone{0};

long OZLog::WriteCrashDump(_EXCEPTION_POINTERS* arg_pException)
{
    // Once per process: a fault inside this path must not start it again (it would recurse), nor
    // may a second faulting thread overwrite the dump being sent. That thread waits for the report
    // instead, since its fault would otherwise end the process in the middle of it; the wait is
    // bounded, the report's own steps may never end (a lock held by the waiting thread). The bound is
    // generous: on a busy machine the dump alone can take most of a minute, and each upload has its
    // own time-out.
    const uint32_t nThread = GetCurrentThreadId();
    uint32_t nReporter = 0;
    if (!_snCrashReporter.compare_exchange_strong(nReporter, nThread))
    {
        if (nReporter != nThread)
        {
            for (uint32_t i = 0; i < 18000 && !_sbCrashReportDone.load(); ++i)
                Sleep(10);
        }
        return 0;
    }
    struct OZReportDone
    {
        ~OZReportDone() { _sbCrashReportDone.store(1); }
    } done;

    const OZStrW sFolder = GetFolder();
    if (sFolder.empty())
        return 0;
    const OZStrW sDump = sFolder + L"crashdump.dmp";
    // This run's own log (another instance running meanwhile writes another).
    const OZStrW sLog = GetPath();
    HANDLE hFile =
        CreateFileW(sDump.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    // The dump needs the module list, not symbols. Under Wine the dump would otherwise read every
    // module's debug information first, which kept a crashed program up for most of a minute.
    SymSetOptions(SymGetOptions() | SYMOPT_DEFERRED_LOADS);
    MINIDUMP_EXCEPTION_INFORMATION info = {};
    info.ThreadId = nThread;
    info.ExceptionPointers = arg_pException;
    info.ClientPointers = FALSE;   // the pointers are in this process
    MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hFile,
                      static_cast<MINIDUMP_TYPE>(MiniDumpWithHandleData | MiniDumpWithUnloadedModules),
                      arg_pException ? &info : nullptr, nullptr, nullptr);
    CloseHandle(hFile);

    const OZStrW sLogUrl = _UploadUrl(L".html");
    const OZStrW sDumpUrl = _UploadUrl(L".dmp");
    // The lines this thread kept for one write belong in the report.
    _FlushBatch();
    Close();
    // Synchronous: both have ended (sent, refused or timed out) when the constructors return.
    if (!sLog.empty())
        (new Internet::OZRequest(sLogUrl, 0, OZStrW(), nullptr, 0, sLog))->Release();
    (new Internet::OZRequest(sDumpUrl, 0, OZStrW(), nullptr, 0, sDump))->Release();
    return 0;
}
