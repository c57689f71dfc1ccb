#pragma once
// The part of UI objects and devices whose destruction their owners observe; the release queue of
// the UI root holds objects by this part.
#include "core/objects/OZInterface.h"

class IDestroy : public virtual OZInterface
{
};
