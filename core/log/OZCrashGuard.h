#pragma once
// The program's crash guard: a process-wide filter for exceptions that nothing handles, on any
// thread (the UI thread, the audio driver's callback thread, workers), and handlers for
// std::terminate and for abort (SIGABRT; a plug-in's own C++ run-time ends an exception nothing
// catches there). Each runs the log's crash path
// (OZLog::WriteCrashDump: dump, log closed, both sent) and then hands the exception on to the filter
// that was there before (the host's, in plug-in mode), so the process still ends as it would have.
#include <cstdint>

struct _EXCEPTION_POINTERS;

class OZCrashGuard
{
public:
    // Installs the filter; later calls do nothing.
    static void Install();
    // Puts the previous filter back when ours is still the process's own (not under another's). A
    // plug-in module does so itself when it is unloaded.
    static void Uninstall();
    static bool IsInstalled();

    // The installed filter.
    static long __stdcall _Filter(_EXCEPTION_POINTERS* arg_pException);
};
