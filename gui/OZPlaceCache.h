#pragma once
// Where controls stand during one part of a frame that draws only the changed parts: each control
// asks for its place on its form there (to leave out what cannot reach the part), and each asks its
// parent. The answers are kept for the part in a small table per UI thread, looked up by the
// control's address, so a deep tree costs one step per control instead of a walk up the parents.
// UI thread; nothing is kept outside such a part.
#include "core/objects/OZGeometry.h"

namespace OZPlaceCache {

// The place kept for the control in the part under way; false when none is.
bool Find(const void* arg_pControl, OZRect& arg_rPlace);
// Keeps the place for the rest of the part under way (nothing outside a part).
void Keep(const void* arg_pControl, const OZRect& arg_rPlace);

// A place in some window changed (a control or form moved or resized, a child came or went): what
// was worked out from places before no longer holds.
void Moved();
// Changes with every Moved (never 0): what was worked out at the same count still holds.
uint32_t Count();

}   // namespace OZPlaceCache
