#pragma once
// The audio callback: the product implements it, driver layers call it once per driver buffer.
#include "audio/OZAudioBlock.h"
#include "core/objects/OZInterface.h"

#include <cstdint>

namespace WINAL {

class IOnProcess : public virtual OZInterface
{
public:
    /** One buffer's hand-over. The input blocks already hold this buffer's samples; the output
        blocks arrive holding silence and the callback writes into them. The callback reads and
        writes the first nFrames samples from each block's Samples(), and never resizes or replaces
        the vectors. */
    struct DATA
    {
        OZAudioBlocks* pvInputs = nullptr;
        OZAudioBlocks* pvOutputs = nullptr;
        uint32_t nFrames = 0;
        double fSamplePosition = 0.0;   // the driver's running position (0.0 where it gives none)
        double fSampleRate = 0.0;       // Hz
    };

    /** [audio thread] Called once per buffer, never re-entered, never while the layer is locked.
        Must not allocate, lock, log, wait or touch the GUI. */
    virtual void OnProcess(const DATA& arg_rsData) = 0;
};

}   // namespace WINAL
