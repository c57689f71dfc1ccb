#include "plugins/AudioPluginCreate.h"

// No VST 2 host yet: WINAL::LoadPlugin reports that it could not create one.
OZAudioPlugin* WINAL::CreateAudioPluginVST2(const OZStrW&, uint32_t)
{
    return nullptr;
}
