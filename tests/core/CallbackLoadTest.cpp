// The audio callback's load: the time inside the callback over its blocks' duration, seen whether
// the callback works or waits, and counted once per sample.
#include "core/system/OZCallbackLoad.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(CallbackLoad, ACallbackThatWaitsLongerThanItsBlockIsFullLoadAndEachSampleStartsAnew)
{
    OZCallbackLoad load;
    EXPECT_EQ(load.Sample(), 0u);   // no block yet

    // 64 frames at 48000 Hz last 1.3 ms; the callback waits at least 50 ms without using the
    // processor, as a stalling plug-in does.
    for (int i = 0; i < 2; ++i)
    {
        const int64_t nBegin = OZCallbackLoad::Begin();
        Sleep(50);
        load.End(nBegin, 64, 48000.0);
    }
    EXPECT_EQ(load.Sample(), OZCallbackLoad::kMaxPercent);
    EXPECT_EQ(load.Sample(), 0u);   // nothing ended since

    // A callback that returns at once with a second of audio is far from full.
    load.End(OZCallbackLoad::Begin(), 48000, 48000.0);
    EXPECT_LT(load.Sample(), OZCallbackLoad::kMaxPercent);

    // A block without a rate counts nothing, waited for or not.
    for (const double fRate : {0.0, -48000.0})
    {
        const int64_t nBegin = OZCallbackLoad::Begin();
        Sleep(20);
        load.End(nBegin, 64, fRate);
    }
    EXPECT_EQ(load.Sample(), 0u);
}

}   // namespace
