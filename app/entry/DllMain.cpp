// The entry of Norvane.dll, the program as a VST 2 effect. The host finds VSTPluginMain (old hosts
// "main", an alias in Norvane.def) and gets the effect's record.
#include "audio/drivers/vst2/VST2Plugin.h"
#include "core/files/OZResource.h"
#include "gui/OZDropThread.h"

#include <windows.h>

// Inside a host the program's resources (effects, images, fonts) are this module's, not the host's.
// A host that lets the module go ends the drop apartment's thread, which holds a reference on the
// module only while a drop target of it exists (the host may open the plug-in again at any time and
// finds the same apartment); at the process's end (arg_pReserved set) every thread is gone already.
BOOL WINAPI DllMain(HINSTANCE arg_hModule, DWORD arg_nReason, LPVOID arg_pReserved)
{
    if (arg_nReason == DLL_PROCESS_ATTACH)
        OZResource::SetModule(arg_hModule);
    else if (arg_nReason == DLL_PROCESS_DETACH && !arg_pReserved)
        OZDropThread::ModuleLeaving();
    return TRUE;
}

extern "C" AEffect* VSTPluginMain(audioMasterCallback arg_fnHost)
{
    return VST2Plugin::Main(arg_fnHost);
}
