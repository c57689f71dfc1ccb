#pragma once
// Checks of the mixer's send bookkeeping that the mixer tests share (with GoogleTest: not for the
// benchmarks, which share MixerTestSupport.h).
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace MixerTest {

// Every channel's expected count equals the send records that name it.
inline ::testing::AssertionResult CountsMatchRecords(OZMixer& arg_rMixer)
{
    std::vector<uint32_t> vnRecords(OZMixer::kChannels, 0);
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        for (const OZChannel::SEND& rSend : arg_rMixer.GetChannel(i)->GetSends())
            ++vnRecords.at(rSend.nTarget);
    }
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        if (arg_rMixer.GetChannel(i)->GetExpectedSends() != vnRecords[i])
            return ::testing::AssertionFailure()
                   << "channel " << i << " expects " << arg_rMixer.GetChannel(i)->GetExpectedSends() << " of "
                   << vnRecords[i] << " records";
    }
    return ::testing::AssertionSuccess();
}

}   // namespace MixerTest
