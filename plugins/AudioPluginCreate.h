#pragma once
// The constructors WINAL::LoadPlugin reaches, one per technology, each defined beside its host. Each
// answers a new host (one reference, valid or not) or null when the technology has no host here.
#include "core/text/OZStrW.h"

#include <cstdint>

class OZAudioPlugin;

namespace WINAL {

OZAudioPlugin* CreateAudioPluginVST2(const OZStrW& arg_sPath, uint32_t arg_nSampleRate);
OZAudioPlugin* CreateAudioPluginVST3(const OZStrW& arg_sPath, uint32_t arg_nSampleRate);
OZAudioPlugin* CreateAudioPluginDX(const OZStrW& arg_sPath, uint32_t arg_nSampleRate);
OZAudioPlugin* CreateAudioPluginReWire(uint32_t arg_nSampleRate);

}   // namespace WINAL
