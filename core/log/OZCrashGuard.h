#pragma once
// The program's crash guard: a process-wide filter for exceptions that nothing handles, on any
// thread (the UI thread, the audio driver's callback thread, workers), and handlers for
// std::terminate and for abort (SIGABRT; a plug-in's own C++ run-time ends an exception nothing
// catches there). Each runs the log's crash path
// (OZLog::WriteCrashDump: dump, log closed, both sent) and then hands the exception on to the filter
// that was there before (the host's, in plug-in mode), so the process still ends as it would have.
//
// In the program's own executable the guard takes every fault of the process. Inside a host (the
// module is not the process's executable) it takes only what is its own: a fault or abort in the
// module's code, or on a thread inside one of its calls into a plug-in (OZPluginCall); the host's
// own faults go straight on to the host's handlers, with no dump, log or upload.
#include <cstdint>

struct _EXCEPTION_POINTERS;

class OZCrashGuard
{
public:
    // Installs the filter and the handlers (or, where they are still in place from an earlier
    // start, takes faults through them again); later calls do nothing.
    static void Install();
    // Gives back to the process what the guard put in, each part on its own: the filter and the
    // abort handler where they are still the process's own, the terminate handler. A part that
    // another module has chained since cannot be taken out of its chain: it stays, handing
    // everything straight on, and the module pins itself so that the chain never calls into freed
    // code. A plug-in module does so when its product ends and, for what is left, when it is
    // unloaded.
    static void Uninstall();
    static bool IsInstalled();

    // The installed filter.
    static long __stdcall _Filter(_EXCEPTION_POINTERS* arg_pException);
};
