#pragma once
// What tests ask of their own process: how many threads it runs (a module or a product that leaves
// one behind shows in the count).
#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>

namespace OZTestProcess {

// The number of threads of this process now.
inline uint32_t ThreadCount()
{
    uint32_t nCount = 0;
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 sEntry = {};
    sEntry.dwSize = sizeof(sEntry);
    for (BOOL b = Thread32First(hSnapshot, &sEntry); b; b = Thread32Next(hSnapshot, &sEntry))
    {
        if (sEntry.th32OwnerProcessID == GetCurrentProcessId())
            ++nCount;
    }
    CloseHandle(hSnapshot);
    return nCount;
}

}   // namespace OZTestProcess
