#pragma once
// How much of the audio's own time the audio callback takes: the time spent inside it over the
// duration of the blocks it made, in percent, since the last sample. A thread's share of the
// processors misses a callback that waits: a plug-in that sleeps or blocks for 50 ms in every block
// uses no processor time, yet the audio cannot keep up; this figure shows it.
//
// Threads: Begin and End on the audio thread (a clock read and atomic adds: nothing allocated, no
// lock); Sample on one other thread.
#include <atomic>
#include <cstdint>

class OZCallbackLoad
{
public:
    /** The highest figure: the callback took the whole time of its blocks, or more. */
    static constexpr uint32_t kMaxPercent = 100;

    OZCallbackLoad();
    OZCallbackLoad(const OZCallbackLoad&) = delete;
    OZCallbackLoad& operator=(const OZCallbackLoad&) = delete;

    /** [audio thread] The clock as a callback starts. */
    static int64_t Begin();
    /** [audio thread] A callback that started at arg_nBegin made arg_nFrames frames at arg_fRate
        frames per second (a rate that is not above 0 counts nothing). */
    void End(int64_t arg_nBegin, uint32_t arg_nFrames, double arg_fRate);
    /** The time inside the callbacks that ended since the last sample, in percent of their blocks'
        duration, truncated and at most kMaxPercent; 0 when no block ended meanwhile. */
    uint32_t Sample();

private:
    int64_t _nFrequency;                // clock ticks per second
    std::atomic<int64_t> _nInside{0};   // clock ticks inside the callbacks
    std::atomic<int64_t> _nAudio{0};    // clock ticks of audio their blocks made
};
