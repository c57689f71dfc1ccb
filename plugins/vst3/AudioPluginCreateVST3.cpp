#include "plugins/AudioPluginCreate.h"

// No VST3 host yet: WINAL::LoadPlugin reports that it could not create one.
OZAudioPlugin* WINAL::CreateAudioPluginVST3(const OZStrW&, uint32_t)
{
    return nullptr;
}
