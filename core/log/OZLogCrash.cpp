// The crash path of the log: a minidump beside the log, then both files sent to the product site.
#include "core/log/OZLog.h"

#include "core/internet/OZRequest.h"
#include "core/log/OZPluginCall.h"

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
    const OZStrW sDump = sFolder + DumpName(_snLog.load());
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
    // The lines every thread kept for one write belong in the report (a load's, whichever thread
    // faulted), and the log ends with the plug-in calls under way.
    _FlushBatches();
    _WritePluginCalls();
    Close();
    // Synchronous: both have ended (sent, refused or timed out) when the constructors return.
    if (!sLog.empty())
        (new Internet::OZRequest(sLogUrl, 0, OZStrW(), nullptr, 0, sLog))->Release();
    (new Internet::OZRequest(sDumpUrl, 0, OZStrW(), nullptr, 0, sDump))->Release();
    return 0;
}

namespace {

// A bounded text built in place (the crash path allocates nothing it can avoid).
struct OZCrashText
{
    static constexpr size_t kChars = 768;
    wchar_t sz[kChars] = {};
    size_t n = 0;

    void Add(const wchar_t* arg_psz)
    {
        for (; arg_psz && *arg_psz && n + 1 < kChars; ++arg_psz)
            sz[n++] = *arg_psz;
        sz[n] = 0;
    }
    // The log is HTML: a plug-in's name may hold markup characters.
    void AddEscaped(const wchar_t* arg_psz)
    {
        for (; arg_psz && *arg_psz; ++arg_psz)
        {
            switch (*arg_psz)
            {
            case L'&': Add(L"&amp;"); break;
            case L'<': Add(L"&lt;"); break;
            case L'>': Add(L"&gt;"); break;
            case L'"': Add(L"&quot;"); break;
            default:
            {
                const wchar_t sz1[2] = {*arg_psz, 0};
                Add(sz1);
            }
            }
        }
    }
    void AddNumber(int64_t arg_n)
    {
        wchar_t szDigits[24] = {};
        size_t i = 23;
        const bool bNegative = arg_n < 0;
        uint64_t u = bNegative ? 0 - static_cast<uint64_t>(arg_n) : static_cast<uint64_t>(arg_n);
        do
        {
            szDigits[--i] = static_cast<wchar_t>(L'0' + u % 10);
            u /= 10;
        } while (u);
        if (bNegative)
            szDigits[--i] = L'-';
        Add(szDigits + i);
    }
};

}   // namespace

void OZLog::_WriteCrashLine(const wchar_t* arg_pszText, uint32_t arg_nKind, uint32_t arg_nLine)
{
    // As FormatEntry writes an entry.
    static const wchar_t* const s_apszTag[] = {
        L"<font color=\"orange\">", L"<font color=\"red\">",   L"<font color=\"black\">",
        L"<font color=\"blue\">",   L"<font color=\"green\">",
    };
    static const wchar_t* const s_apszLabel[] = {L"\tWarning: ", L"\tError: ", L"\t", L"\t", L"\tAction: "};
    OZCrashText entry;
    if (arg_nKind <= kAction)
    {
        entry.Add(s_apszTag[arg_nKind]);
        wchar_t szTime[32] = {};
        if (!GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, L"HH:mm:ss", szTime, 32))
            szTime[0] = 0;
        entry.Add(szTime);
        entry.Add(s_apszLabel[arg_nKind]);
    }
    entry.Add(arg_pszText);
    entry.Add(L" (Source: OZLog::WriteCrashDump, ");
    entry.AddNumber(arg_nLine);
    entry.Add(L")</font><br>");
    _WriteText(entry.sz, entry.n);
}

void OZLog::_WritePluginCalls()
{
    OZPluginCall::CALL asCalls[OZPluginCall::kCalls];
    const uint32_t nCalls = OZPluginCall::Snapshot(asCalls, OZPluginCall::kCalls);
    const uint32_t nThread = GetCurrentThreadId();
    // Other threads' calls first: the log's last lines are the faulting thread's, its innermost last.
    for (uint32_t bOwn = 0; bOwn < 2; ++bOwn)
    {
        for (uint32_t i = 0; i < nCalls; ++i)
        {
            const OZPluginCall::CALL& rsCall = asCalls[i];
            if ((rsCall.nThread == nThread) != (bOwn != 0))
                continue;
            OZCrashText text;
            text.Add(bOwn ? L"Crash in plug-in &quot;" : L"Plug-in &quot;");
            text.AddEscaped(rsCall.szPlugin);
            text.Add(L"&quot;, call ");
            if (rsCall.pszCall)
                text.Add(rsCall.pszCall);
            if (rsCall.nOpcode != OZPluginCall::kNoOpcode)
            {
                text.Add(rsCall.pszCall ? L" (opcode " : L"dispatcher (opcode ");
                text.AddNumber(rsCall.nOpcode);
                text.Add(L")");
            }
            if (!bOwn)
            {
                text.Add(L", under way on thread ");
                text.AddNumber(rsCall.nThread);
            }
            _WriteCrashLine(text.sz, kError, __LINE__);
        }
    }
}
