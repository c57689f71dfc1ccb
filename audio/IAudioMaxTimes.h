#pragma once
// The source of the longest material over all devices of all racks (the product implements it);
// the transport readout shows it as the total time. Known to the engine as OZAudioEngine::IMaxTimes.
#include "core/objects/OZAudioTime.h"

class IAudioMaxTimes
{
public:
    /** Fills the record of the device whose material is longest (all zero when none has any). UI
        thread. */
    virtual void MaxTimesGet(OZAudioTime& arg_rsTimes) = 0;

protected:
    ~IAudioMaxTimes() = default;
};
