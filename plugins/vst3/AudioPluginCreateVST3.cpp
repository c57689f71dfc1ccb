/*
 * Makes a VST 3 plug-in object; null if its own allocation fails.
 */
#include "plugins/AudioPluginCreate.h"
#include "plugins/vst3/OZAudioPluginVST3.h"

#include <new>

OZAudioPlugin* WINAL::CreateAudioPluginVST3(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
{
    return new (std::nothrow) OZAudioPluginVST3(arg_sPath, arg_nSampleRate);
}
