#include "plugins/AudioPluginCreate.h"

// No ReWire host yet: WINAL::LoadPlugin reports that it could not create one.
OZAudioPlugin* WINAL::CreateAudioPluginReWire(uint32_t)
{
    return nullptr;
}
