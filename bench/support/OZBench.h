#pragma once
// A small benchmark harness: runs a body in batches until a time budget is spent and reports the
// best batch's time per iteration (the minimum is the least disturbed by the machine's other work).
#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace OZBench {

inline double Now()
{
    static LARGE_INTEGER s_nFreq = [] {
        LARGE_INTEGER n;
        QueryPerformanceFrequency(&n);
        return n;
    }();
    LARGE_INTEGER n;
    QueryPerformanceCounter(&n);
    return static_cast<double>(n.QuadPart) / static_cast<double>(s_nFreq.QuadPart);
}

// Returns nanoseconds per iteration of arg_fnBody (best of the batches).
inline double Measure(const std::function<void()>& arg_fnBody, uint64_t arg_nBatch = 1000, double arg_fSeconds = 0.5)
{
    double fBest = 1e300;
    const double fEnd = Now() + arg_fSeconds;
    do
    {
        const double f0 = Now();
        for (uint64_t i = 0; i < arg_nBatch; ++i)
            arg_fnBody();
        const double f = (Now() - f0) / static_cast<double>(arg_nBatch);
        if (f < fBest)
            fBest = f;
    } while (Now() < fEnd);
    return fBest * 1e9;
}

inline void Report(const char* arg_pszName, double arg_fValue, const char* arg_pszUnit)
{
    std::printf("%-60s %14.3f %s\n", arg_pszName, arg_fValue, arg_pszUnit);
    std::fflush(stdout);
}

// The machine's load average over 1, 5 and 15 minutes as the system states it (under Wine the host's,
// which its file system shows as Z:); empty where there is none. Figures from a machine shared with
// other work mean little without it.
inline std::string LoadAverage()
{
    std::string sText;
    if (FILE* pFile = std::fopen("Z:\\proc\\loadavg", "r"))
    {
        char szLine[128] = {};
        if (std::fgets(szLine, sizeof(szLine), pFile))
            sText = szLine;
        std::fclose(pFile);
    }
    // The first three fields only.
    size_t nEnd = 0;
    for (int nField = 0; nField < 3 && nEnd != std::string::npos; ++nField)
        nEnd = sText.find(' ', nEnd + (nField ? 1 : 0));
    return nEnd == std::string::npos ? sText : sText.substr(0, nEnd);
}

// The bytes of memory the process has committed for itself (its heaps among them).
inline double PrivateBytes()
{
    PROCESS_MEMORY_COUNTERS sCounters{};
    sCounters.cb = sizeof(sCounters);
    GetProcessMemoryInfo(GetCurrentProcess(), &sCounters, sizeof(sCounters));
    return static_cast<double>(sCounters.PagefileUsage);
}

// The bytes the process's heaps hold in blocks in use: unlike the committed bytes, they do not depend on
// what earlier work left committed and free, and do not move from run to run. Walks every block: for
// figures taken outside the timed work only. A heap's lock does not hold every allocation of other
// threads back (a low-fragmentation heap's blocks change without it), so a walk may meet blocks that
// change under it and never end: a walk is given up after more entries than the process's committed
// memory can hold blocks, or after arg_fSeconds, and the answer is then negative: not measured.
inline double HeapBytesInUse(double arg_fSeconds = 10.0)
{
    std::vector<HANDLE> vHeaps(64);
    DWORD nHeaps = GetProcessHeaps(static_cast<DWORD>(vHeaps.size()), vHeaps.data());
    if (nHeaps > vHeaps.size())
    {
        vHeaps.resize(nHeaps);
        nHeaps = GetProcessHeaps(nHeaps, vHeaps.data());
    }
    // A block takes 16 bytes at the least, its header included.
    const double fMostEntries = PrivateBytes() / 16.0 + 65536.0;
    const double fEnd = Now() + arg_fSeconds;
    double fBytes = 0.0;
    double fEntries = 0.0;
    bool bGivenUp = false;
    for (DWORD i = 0; i < nHeaps && i < vHeaps.size() && !bGivenUp; ++i)
    {
        if (!HeapLock(vHeaps[i]))
            continue;
        PROCESS_HEAP_ENTRY sEntry{};
        while (!bGivenUp && HeapWalk(vHeaps[i], &sEntry))
        {
            if (sEntry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                fBytes += static_cast<double>(sEntry.cbData);
            fEntries += 1.0;
            bGivenUp = fEntries > fMostEntries || (static_cast<uint64_t>(fEntries) % 4096 == 0 && Now() > fEnd);
        }
        HeapUnlock(vHeaps[i]);
    }
    return bGivenUp ? -1.0 : fBytes;
}

// Keeps the optimiser from removing a computed value.
template <class T> inline void Keep(const T& arg_rValue)
{
    asm volatile("" : : "g"(&arg_rValue) : "memory");
}

}   // namespace OZBench
