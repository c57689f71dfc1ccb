// The entry of Norvane.dll, the program as a VST 2 effect. The host finds VSTPluginMain (old hosts
// "main", an alias in Norvane.def) and gets the effect's record.
#include "audio/drivers/vst2/VST2Plugin.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback arg_fnHost)
{
    return VST2Plugin::Main(arg_fnHost);
}
