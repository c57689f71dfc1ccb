#pragma once
// The common virtual base of every audio object (driver layers, hosted plug-ins, audio files): one
// OZInterface part, so each is reference counted through a single count.
#include "core/objects/OZInterface.h"

class OZWinALObject : public virtual OZInterface
{
};
