#include "core/threads/OZThreadExit.h"

// The thread library's per-thread callback (the one the loader calls as a thread ends).
extern "C" PIMAGE_TLS_CALLBACK __xl_f;

namespace {

bool s_bModuleLeaving = false;

// The thread that lets the module go makes a record while the static objects are destroyed (the
// stream library's flush asks for the thread's exception state) if it had none: a host's thread, or
// a thread of ours that lets the module go as it ends. Destroyed after the program's other static
// objects (a module's entry may keep one of its own for after this), this gives that record back.
struct OZRecordHandback
{
    ~OZRecordHandback()
    {
        if (s_bModuleLeaving)
            OZThreadExit::GiveBackRecord();
    }
};
__attribute__((init_priority(102))) OZRecordHandback s_oRecordHandback;

}   // namespace

void OZThreadExit::GiveBackRecord()
{
    if (__xl_f)
        __xl_f(nullptr, DLL_THREAD_DETACH, nullptr);
}

void OZThreadExit::LetModuleGoAndEnd(HMODULE arg_hModule)
{
    if (!arg_hModule)
        return;
    GiveBackRecord();
    FreeLibraryAndExitThread(arg_hModule, 0);
}

void OZThreadExit::ModuleLeaving()
{
    s_bModuleLeaving = true;
}
