#pragma once
// What tests ask of their own process: which threads it runs (a module or a product that leaves one
// behind shows in the list and in the count).
#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>
#include <vector>

namespace OZTestProcess {

// The ids of this process's threads now.
inline std::vector<DWORD> ThreadIds()
{
    std::vector<DWORD> vIds;
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 sEntry = {};
    sEntry.dwSize = sizeof(sEntry);
    for (BOOL b = Thread32First(hSnapshot, &sEntry); b; b = Thread32Next(hSnapshot, &sEntry))
    {
        if (sEntry.th32OwnerProcessID == GetCurrentProcessId())
            vIds.push_back(sEntry.th32ThreadID);
    }
    CloseHandle(hSnapshot);
    return vIds;
}

// The number of threads of this process now.
inline uint32_t ThreadCount()
{
    return static_cast<uint32_t>(ThreadIds().size());
}

}   // namespace OZTestProcess
