// The entry of Norvane.dll, the program as a VST 2 effect. The host finds VSTPluginMain (old hosts
// "main", an alias in Norvane.def) and gets the effect's record.
#include "audio/drivers/vst2/VST2Plugin.h"
#include "core/files/OZResource.h"
#include "core/threads/OZThreadExit.h"
#include "gui/OZDropThread.h"

#include <pthread.h>
#include <windows.h>

// Set when a host lets the module go, before the static objects are destroyed (not at the process's end).
static bool s_bUnloading = false;

// The thread library's lock of its thread-local keys, made with the first key (made private in the
// library; the build links a copy in which it is reachable).
extern "C" pthread_rwlock_t _pthread_key_lock;

namespace {

// The thread library makes the lock of its thread-local keys with the first key and never destroys
// it: each load would leave its two semaphores in the host. Destroyed after every other static object
// (after the unloading thread's record is given back, core/threads/OZThreadExit.cpp).
struct OZThreadLibraryLock
{
    ~OZThreadLibraryLock()
    {
        if (!s_bUnloading)
            return;
        // Nothing of the module asks for a key after this; set back to its first state, a late user
        // would make it again rather than meet a dead lock.
        pthread_rwlock_destroy(&_pthread_key_lock);
        _pthread_key_lock = PTHREAD_RWLOCK_INITIALIZER;
    }
};
__attribute__((init_priority(101))) OZThreadLibraryLock s_oThreadLibraryLock;

}   // namespace

// Inside a host the program's resources (effects, images, fonts) are this module's, not the host's.
// A host that lets the module go ends the drop apartment's thread, which holds a reference on the
// module only while a drop target of it exists (the host may open the plug-in again at any time and
// finds the same apartment); at the process's end (arg_pReserved set) every thread is gone already.
BOOL WINAPI DllMain(HINSTANCE arg_hModule, DWORD arg_nReason, LPVOID arg_pReserved)
{
    if (arg_nReason == DLL_PROCESS_ATTACH)
        OZResource::SetModule(arg_hModule);
    else if (arg_nReason == DLL_PROCESS_DETACH && !arg_pReserved)
    {
        s_bUnloading = true;
        OZThreadExit::ModuleLeaving();
        OZDropThread::ModuleLeaving();
    }
    return TRUE;
}

namespace {

// The effect's own dispatcher, which the host reaches through OnEffClose.
AEffectDispatcherProc s_pfnDispatcher = nullptr;

// The thread library gives a thread's record back when the thread ends with the module still loaded,
// or (above) when the module goes on that thread. A host's thread that made one (it waited for the
// application to end at effClose) and lets the module go while the application's thread still runs
// would keep it for good: the module then leaves later, on that other thread. effClose is the host's
// last word on its thread, so the record is given back as the call ends; a later call makes another.
intptr_t OnEffClose(AEffect* arg_psEffect, int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr,
                    float arg_fOpt)
{
    const intptr_t nAnswer = s_pfnDispatcher(arg_psEffect, arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt);
    if (arg_nOpcode == effClose)
        OZThreadExit::GiveBackRecord();
    return nAnswer;
}

}   // namespace

extern "C" AEffect* VSTPluginMain(audioMasterCallback arg_fnHost)
{
    AEffect* psEffect = VST2Plugin::Main(arg_fnHost);
    if (psEffect && psEffect->dispatcher)
    {
        s_pfnDispatcher = psEffect->dispatcher;
        psEffect->dispatcher = &OnEffClose;
    }
    return psEffect;
}
