#pragma once
// Counts the controls that reached the end of their life: listed in each control's destroy event, it
// tells a test whether every control it let go was freed.
#include "core/objects/OZEvent.h"

#include <atomic>
#include <cstdint>

class OZControl;

class OZDeathCounter : public IEventValue1<OZControl*>
{
public:
    using IEventValue1<OZControl*>::Fire;
    void Fire(OZControl*, uint64_t) override { ++nDied; }
    std::atomic<uint32_t> nDied{0};
};
