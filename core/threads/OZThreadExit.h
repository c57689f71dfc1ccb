#pragma once
// The end of a thread of the program's, and of the program's module inside a host: what the thread
// library linked into the module keeps of each thread, and the reference on the module that a thread
// holds so that a host may let the module go while the thread ends.
#include <windows.h>

namespace OZThreadExit {

// Gives back what the thread library keeps of the calling thread (a handle on it and an event). The
// library gives it back itself when the thread ends with the module still loaded, never when the
// module has left first: a thread whose end comes just after another thread let the module go would
// keep it in the host for good. Should the thread ask the library again, the record is made again
// and given back at its end as before.
void GiveBackRecord();

// The thread's last step: gives back its record and ends the thread, letting go of arg_hModule in the
// same call (the module may leave there, with no code of it left to return to). Returns only when
// arg_hModule is null.
void LetModuleGoAndEnd(HMODULE arg_hModule);

// Called by a module's entry when a host lets the module go (not at the process's end): the thread
// that lets it go gives back its record once the module's static objects are destroyed, as its end
// would have.
void ModuleLeaving();

}   // namespace OZThreadExit
