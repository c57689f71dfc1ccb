/*
 * Turns growing system, process and thread times into percentages by subtracting the totals of the
 * previous sample. AttachToCurrentThread leaves a thread handle in a pending slot, and the next
 * Sample that gets in moves it to _hThread and starts a new baseline. The counter _nInside admits
 * one caller at a time to the plain total fields; the others read the last result from one packed
 * atomic.
 */
#include "core/system/OZCpuUsage.h"

#include <windows.h>

namespace {

uint64_t ToUInt64(const FILETIME& arg_rTime)
{
    return (static_cast<uint64_t>(arg_rTime.dwHighDateTime) << 32) | arg_rTime.dwLowDateTime;
}

HANDLE OpenCurrentThread()
{
    // A real handle, since the one from GetCurrentThread would mean whichever thread uses it, and
    // Sample may run on another.
    return OpenThread(THREAD_QUERY_INFORMATION, FALSE, GetCurrentThreadId());
}

const uint32_t kMinInterval = 250;   // milliseconds between two samples

}   // namespace

OZCpuUsage::OZCpuUsage(bool arg_bThisThread) : _hProcess(GetCurrentProcess())
{
    if (arg_bThisThread)
        _hThread.store(OpenCurrentThread());
}

uint64_t OZCpuUsage::_Pack(const USAGE& arg_rUsage)
{
    // One 64-bit word, so a reader cannot pair percents of two samples.
    return (static_cast<uint64_t>(arg_rUsage.nProcess) << 32) | arg_rUsage.nThread;
}

OZCpuUsage::USAGE OZCpuUsage::_Unpack(uint64_t arg_nUsage)
{
    return USAGE{static_cast<uint32_t>(arg_nUsage >> 32), static_cast<uint32_t>(arg_nUsage)};
}

OZCpuUsage::~OZCpuUsage()
{
    if (void* hThread = _hThread.exchange(nullptr))
        CloseHandle(hThread);
    if (void* hPending = _hPendingThread.exchange(nullptr))
        CloseHandle(hPending);
}

void OZCpuUsage::AttachToCurrentThread()
{
    HANDLE hThread = OpenCurrentThread();
    // A handle still pending was not taken up by Sample, so it is closed here.
    if (void* hOld = _hPendingThread.exchange(hThread))
        CloseHandle(hOld);
}

OZCpuUsage::USAGE OZCpuUsage::Sample()
{
    if (!_hThread.load(std::memory_order_acquire) && !_hPendingThread.load(std::memory_order_acquire))
        return _Unpack(_nUsage.load(std::memory_order_acquire));

    const uint32_t nTick = GetTickCount();
    if (_nInside.fetch_add(1, std::memory_order_acq_rel) + 1 == 1)
    {
        if (void* hNew = _hPendingThread.exchange(nullptr))
        {
            // Another thread: its times do not continue the old thread's.
            if (void* hOld = _hThread.exchange(hNew))
                CloseHandle(hOld);
            _bHasSample = false;
        }
        FILETIME idle, kernel, user, create, exitTime, processKernel, processUser, threadKernel, threadUser;
        void* hThread = _hThread.load(std::memory_order_relaxed);
        // The first sample of a thread skips the interval and only sets the baseline; the unsigned
        // difference survives the tick count's wrap.
        if (hThread && (!_bHasSample || nTick - _nLastTick >= kMinInterval) && GetSystemTimes(&idle, &kernel, &user) &&
            GetProcessTimes(_hProcess, &create, &exitTime, &processKernel, &processUser) &&
            GetThreadTimes(hThread, &create, &exitTime, &threadKernel, &threadUser))
        {
            // The system's kernel time already holds its idle time.
            const uint64_t nSystem = ToUInt64(kernel) + ToUInt64(user);
            const uint64_t nProcess = ToUInt64(processKernel) + ToUInt64(processUser);
            const uint64_t nThread = ToUInt64(threadKernel) + ToUInt64(threadUser);
            // An unchanged system total would divide by zero.
            if (_bHasSample && nSystem != _nSystemTotal)
            {
                const float fSystem = static_cast<float>(nSystem - _nSystemTotal);
                // On four processors 250 ms add 10,000,000 units of 100 ns; a process that used
                // 2,500,000 of them shows 25.
                const USAGE usage = {
                    static_cast<uint32_t>(static_cast<float>(nProcess - _nProcessTotal) * 100.0f / fSystem),
                    static_cast<uint32_t>(static_cast<float>(nThread - _nThreadTotal) * 100.0f / fSystem)};
                _nUsage.store(_Pack(usage), std::memory_order_release);
            }
            _nSystemTotal = nSystem;
            _nProcessTotal = nProcess;
            _nThreadTotal = nThread;
            _nLastTick = nTick;
            _bHasSample = true;
        }
    }
    const USAGE usage = _Unpack(_nUsage.load(std::memory_order_acquire));
    _nInside.fetch_sub(1, std::memory_order_acq_rel);
    return usage;
}
