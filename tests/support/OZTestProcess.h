#pragma once
// What tests ask of their own process: which threads it runs and how many handles it holds (a module
// or a product that leaves one behind shows in the list and in the counts).
#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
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

// The handles this process holds now, as the system's handle table lists them (GetProcessHandleCount
// answers 0 under Wine); empty when the table cannot be read.
inline std::vector<HANDLE> Handles()
{
    // The table's layout (SystemHandleInformation, 16): a count, then one entry per handle of the system.
    struct ENTRY
    {
        ULONG nOwnerPid;
        BYTE nObjectType;
        BYTE nFlags;
        USHORT nHandle;
        PVOID pObject;
        ACCESS_MASK nAccess;
    };
    typedef LONG(WINAPI * PFNQUERY)(ULONG, PVOID, ULONG, PULONG);
    const auto pfnQuery = reinterpret_cast<PFNQUERY>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    std::vector<HANDLE> vHandles;
    if (!pfnQuery)
        return vHandles;
    std::vector<uint8_t> vbTable(1 << 20);
    for (;;)
    {
        ULONG nNeeded = 0;
        const LONG nStatus = pfnQuery(16, vbTable.data(), static_cast<ULONG>(vbTable.size()), &nNeeded);
        if (nStatus == static_cast<LONG>(0xC0000004))   // too small: the table grew meanwhile
        {
            vbTable.resize(std::max<size_t>(vbTable.size() * 2, nNeeded + 4096));
            continue;
        }
        if (nStatus != 0)
            return vHandles;
        break;
    }
    const ULONG nEntries = *reinterpret_cast<const ULONG*>(vbTable.data());
    const auto* psEntries = reinterpret_cast<const ENTRY*>(vbTable.data() + sizeof(ULONG_PTR));
    for (ULONG i = 0; i < nEntries; ++i)
    {
        if (psEntries[i].nOwnerPid == GetCurrentProcessId())
            vHandles.push_back(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(psEntries[i].nHandle)));
    }
    return vHandles;
}

// The number of handles this process holds now; 0 when the table cannot be read.
inline uint32_t HandleCount()
{
    return static_cast<uint32_t>(Handles().size());
}

// How many handles of each kind (the system's name of the type: "Event", "Key", "Section", "Thread"...)
// this process holds now: what a leak is made of.
inline std::map<std::wstring, uint32_t> HandleKinds()
{
    typedef LONG(WINAPI * PFNQUERY)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    const auto pfnQuery = reinterpret_cast<PFNQUERY>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    std::map<std::wstring, uint32_t> mKinds;
    if (!pfnQuery)
        return mKinds;
    for (HANDLE h : Handles())
    {
        // ObjectTypeInformation (2): the type's name as a counted string first.
        alignas(8) uint8_t abInfo[1024] = {};
        std::wstring sKind = L"?";
        if (pfnQuery(h, 2, abInfo, sizeof(abInfo), nullptr) == 0)
        {
            const auto* pName = reinterpret_cast<const UNICODE_STRING*>(abInfo);
            if (pName->Buffer)
                sKind.assign(pName->Buffer, pName->Length / sizeof(wchar_t));
        }
        ++mKinds[sKind];
    }
    return mKinds;
}

// The handles this process holds on threads that have ended: nobody can still wait for such a thread,
// so each is a handle its owner forgot to close.
inline uint32_t EndedThreadHandles()
{
    uint32_t nEnded = 0;
    for (uintptr_t nHandle = 4; nHandle < 0x10000; nHandle += 4)
    {
        const HANDLE h = reinterpret_cast<HANDLE>(nHandle);
        DWORD nExit = 0;
        // Not a thread's handle: no thread id (and no exit code).
        if (GetThreadId(h) != 0 && GetExitCodeThread(h, &nExit) && nExit != STILL_ACTIVE)
            ++nEnded;
    }
    return nEnded;
}

}   // namespace OZTestProcess
