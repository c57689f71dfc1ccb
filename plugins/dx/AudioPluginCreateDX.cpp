#include "plugins/AudioPluginCreate.h"

// No DX host yet: WINAL::LoadPlugin reports that it could not create one.
OZAudioPlugin* WINAL::CreateAudioPluginDX(const OZStrW&, uint32_t)
{
    return nullptr;
}
