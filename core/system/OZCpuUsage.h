#pragma once
// A CPU meter of the process and of one thread, as shares of the whole machine's processor time
// (all processors together) in percent, re-sampled at most every 250 ms.
//
// Sample may be called from several threads: only the first of overlapping callers takes a sample, the
// others get the last result. AttachToCurrentThread may be called from the audio thread while another
// thread samples: the new thread handle is handed over through an atomic slot and taken up by the next
// sample, so a handle is never closed under a running sample.
#include <atomic>
#include <cstdint>

class OZCpuUsage
{
public:
    struct USAGE
    {
        uint32_t nProcess;   // percent
        uint32_t nThread;    // percent
    };

    // Measures the calling thread when arg_bThisThread is set; else no thread until attached.
    explicit OZCpuUsage(bool arg_bThisThread);
    ~OZCpuUsage();
    OZCpuUsage(const OZCpuUsage&) = delete;
    OZCpuUsage& operator=(const OZCpuUsage&) = delete;

    // Follows the calling thread from the next sample on.
    void AttachToCurrentThread();
    // The last result; a new one when at least 250 ms passed since the last sample. Always {0, 0}
    // while no thread is measured; {0, 0} at the first sample.
    USAGE Sample();

private:
    static uint64_t _Pack(const USAGE& arg_rUsage);
    static USAGE _Unpack(uint64_t arg_nUsage);

    void* _hProcess;
    std::atomic<uint32_t> _nInside{0};
    uint32_t _nLastTick = 0;
    std::atomic<uint64_t> _nUsage{0};   // the last result: process percent high, thread percent low
    std::atomic<void*> _hThread{nullptr};
    std::atomic<void*> _hPendingThread{nullptr};
    uint64_t _nSystemTotal = 0;
    uint64_t _nProcessTotal = 0;
    uint64_t _nThreadTotal = 0;
    bool _bHasSample = false;
};
