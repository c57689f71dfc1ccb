#pragma once
// The HTML log of this run, "ErrorLog.html" in the per-user data folder: UTF-16 little-endian with a
// byte-order mark, entries one after another without line breaks, each a coloured line of the page.
// Another instance of the program running meanwhile (a second process on the same user's data)
// keeps its log open: this run then writes a log of its own, "ErrorLog 2.html" (then 3, ...), with
// a previous run of its own beside it ("prevErrorLog 2.html").
#include "core/text/OZStrW.h"

#include <atomic>
#include <cstdint>

class OZFile;
struct _EXCEPTION_POINTERS;

class OZLog
{
public:
    enum : uint32_t
    {
        kWarning = 0,
        kError = 1,
        kPlain = 2,
        kInformation = 3,
        kAction = 4,
    };

    // Writes one entry unless arg_bSkip is non-zero (then writes nothing and returns 1); returns 0
    // after writing. arg_sSource is the caller's qualified function name ("OZRack::DeviceAdd").
    // Entries written while no log is open are lost. Not for the audio thread (it formats texts).
    static uint32_t Write(uint32_t arg_bSkip, const OZStrW& arg_sText, const OZStrW& arg_sSource, uint32_t arg_nLine,
                          uint32_t arg_nKind);

    // Entries the creating thread writes while a batch lives are kept in memory and written together,
    // in their order, when it holds kBatchBytes and when it goes: a load that logs thousands of
    // lines then costs a few file writes instead of one each (a write under Wine costs tens of
    // microseconds). Batches nest; the outermost one of the thread keeps the entries. Other threads'
    // entries go to the file as they come. The crash path writes what every thread's batch holds
    // before it closes the log (a fault on another thread during a load keeps the load's lines):
    // the outermost batches are listed in a fixed table that the crash path reads without a lock.
    // Lives on the stack of the thread that made it.
    class OZBatch
    {
    public:
        OZBatch();
        ~OZBatch();
        OZBatch(const OZBatch&) = delete;
        OZBatch& operator=(const OZBatch&) = delete;

        static constexpr size_t kBatchBytes = 64 * 1024;

    private:
        friend class OZLog;
        // Writes what the batch holds and empties it.
        void _Flush();
        // Adds an entry (the owner thread).
        void _Add(const OZStrW& arg_sEntry);

        OZStrW _sEntries;
        OZBatch* _pOuter;
        // The batch's place in the table of batches; kNoSlot when the table was full (the crash path
        // then misses it) or for an inner batch.
        uint32_t _nSlot;
    };

    // The entry exactly as Write puts it in the file (without the file's byte-order mark).
    static OZStrW FormatEntry(const OZStrW& arg_sText, const OZStrW& arg_sSource, uint32_t arg_nLine,
                              uint32_t arg_nKind);

    // Starts the log of this run in the per-user data folder of the settings store's maker and
    // product: the previous run's log becomes "prevErrorLog.html" (sent to the product site when
    // arg_bUpload is set), and "ErrorLog.html" starts anew with only its byte-order mark. A log that
    // another process has open is left to it: the next of "ErrorLog 2.html" ... that none has open is
    // this run's, with its own previous run moved aside (and sent) alike.
    static void Open(uint32_t arg_bUpload);
    // The file this run's entries go into; empty while no log is open.
    static OZStrW GetPath();
    // Closes the log file (the crash path does before it sends the log); later entries are lost.
    static void Close();
    // The folder of the log files, ending with a backslash; empty before the store knows its names.
    static OZStrW GetFolder();

    // The system report that start-up writes right after Open, in this order.
    static void LogApp();
    static void LogCPU();
    static void LogOS();
    static void LogRAM();
    static void LogHDD();
    static void LogMon();

    // The crash path: writes "crashdump.dmp" beside the log (with the exception when one is given),
    // the lines every thread's batch holds and the plug-in calls under way into the log, closes the
    // log and sends the log and then the dump to the product site, each with a
    // synchronous request of finite time-out. Runs once per process: a re-entered call (a fault
    // inside the crash path) returns at once; a fault of another thread meanwhile waits, for a
    // bounded time, until the report has ended, so the process does not end in the middle of it.
    // Returns 0, the filter result that lets the search for a handler go on, so the process still
    // ends. Each instance's dump sits beside its own log under a matching name: the instance that
    // writes "ErrorLog 2.html" writes "crashdump 2.dmp".
    static long WriteCrashDump(_EXCEPTION_POINTERS* arg_pException);
    // The dump's file name (without folder) of the instance whose log has that number (1 for
    // "ErrorLog.html", 0 before any log is open).
    static OZStrW DumpName(uint32_t arg_nLog);

    static OZFile _sFile;
    // How many logs of instances running at once the folder takes; an instance beyond logs nothing.
    static constexpr uint32_t kMaxLogs = 16;

private:
    // Writes the text (entries) in one write at the end of the file; lost when no log is open.
    static void _WriteText(const OZStrW& arg_sText);
    // Writes the text (entries) of the length given; no allocation (the crash path).
    static void _WriteText(const wchar_t* arg_pText, size_t arg_nLength);
    // Writes what every thread's batch holds so far (the crash path). Takes no lock and allocates
    // nothing: a batch whose owner is adding to it at that moment is waited for a bounded time, and
    // left out when the owner does not let go (it may be the faulting thread).
    static void _FlushBatches();
    // Writes an entry of the crash path, formatted as FormatEntry does, without allocating.
    static void _WriteCrashLine(const wchar_t* arg_pszText, uint32_t arg_nKind, uint32_t arg_nLine);
    // Writes one line per plug-in call under way, those of other threads first, the faulting
    // thread's last (innermost last).
    static void _WritePluginCalls();

    // Where the next entry goes: each entry reserves its range atomically and writes it there, so
    // entries of concurrent threads never overlap and no thread waits for another.
    static std::atomic<uint64_t> _snEnd;
    // Whether the file takes entries, and the writers under way. Closing first turns entries away,
    // then lets the writers already in finish their one write: no entry goes to a handle that is
    // closed (or already reused for another file), and writers themselves never wait.
    static std::atomic<uint32_t> _sbOpen;
    static std::atomic<uint32_t> _snWriters;
    // The number of this run's log (1 for "ErrorLog.html", 2 for "ErrorLog 2.html"); 0 before Open.
    static std::atomic<uint32_t> _snLog;

    // Sends the previous run's log to the product site in the background; nothing is sent when there
    // is no previous log (the request finds no file).
    static void _UploadPrevious(const OZStrW& arg_sPath);
    // The address that receives a log or dump file: the site + "/uploader.php?filename=" + the
    // machine identifier + arg_sExtension (".html" or ".dmp").
    static OZStrW _UploadUrl(const OZStrW& arg_sExtension);

    // The thread of the first crash report of the process (0 before it), and whether it has ended.
    static std::atomic<uint32_t> _snCrashReporter;
    static std::atomic<uint32_t> _sbCrashReportDone;
};

// Checks a condition and, when it fails, logs an error entry "<expression> -> <message>" with the
// caller's qualified name and line. Evaluates to the condition, so it can guard a return:
//     if (!OZ_CHECK(arg_rvpiDevices, L"Invalid Device Vector", L"OZRack::DeviceAdd")) return false;
// The message is built only when the check fails.
#define OZ_CHECK(arg_condition, arg_message, arg_source)                                                               \
    ((arg_condition) ? true                                                                                            \
                     : (OZLog::Write(0, OZStrW(L"" #arg_condition L" -> ") + OZStrW(arg_message), (arg_source),        \
                                     __LINE__, OZLog::kError),                                                         \
                        false))
