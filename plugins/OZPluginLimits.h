#pragma once
// Bounds on the counts and sizes a hosted plug-in reports about itself. A plug-in's answers are data
// from outside: a count it lies about must not make the host allocate gigabytes or loop for ever.
// Every limit lies well above what any real plug-in reports; a count above one is cut to it (and
// logged once), or the plug-in is refused when the cut would leave it unusable.
#include <cstdint>

namespace WINAL {
namespace PluginLimits {

/** Audio channels of one direction (all buses together). */
constexpr uint32_t kMaxChannels = 256;
/** Buses of one media type and direction. */
constexpr uint32_t kMaxBuses = 64;
/** Classes offered by one module (VST 3 factory classes, ReWire devices). */
constexpr uint32_t kMaxClasses = 1024;
/** Sub-plugins a VST 2 shell lists. */
constexpr uint32_t kMaxSubPlugins = 4096;
/** Programs (presets) of one plug-in. */
constexpr uint32_t kMaxPrograms = 16384;
/** Parameters of one plug-in. */
constexpr uint32_t kMaxParameters = 65536;
/** Events exchanged with a plug-in in one block. */
constexpr uint32_t kMaxEvents = 4096;
/** Bytes of one state chunk handed over by a plug-in. */
constexpr uint64_t kMaxChunkBytes = 256ull * 1024 * 1024 - 1;
/** Pins of one DirectShow filter. */
constexpr uint32_t kMaxPins = 256;
/** Media types one pin offers. */
constexpr uint32_t kMaxMediaTypes = 1024;

}   // namespace PluginLimits
}   // namespace WINAL
