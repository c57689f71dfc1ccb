// The entry of Norvane.dll, the program as a VST 2 effect. The host finds VSTPluginMain (old hosts
// "main", an alias in Norvane.def) and gets the effect's record.
#include "audio/drivers/vst2/VST2Plugin.h"
#include "core/files/OZResource.h"

#include <windows.h>

// Inside a host the program's resources (effects, images, fonts) are this module's, not the host's.
BOOL WINAPI DllMain(HINSTANCE arg_hModule, DWORD arg_nReason, LPVOID)
{
    if (arg_nReason == DLL_PROCESS_ATTACH)
        OZResource::SetModule(arg_hModule);
    return TRUE;
}

extern "C" AEffect* VSTPluginMain(audioMasterCallback arg_fnHost)
{
    return VST2Plugin::Main(arg_fnHost);
}
