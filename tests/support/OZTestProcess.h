#pragma once
// What tests ask of their own process: which threads it runs, where each began and where it stands,
// and how many handles of which kind it holds (a module or a product that leaves one behind shows in
// the list and in the counts).
#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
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

// A counted string the system answers about one handle: ObjectNameInformation (1) for the object's
// name, ObjectTypeInformation (2) for its type's name; empty when it has none or cannot be asked.
inline std::wstring HandleText(HANDLE arg_h, ULONG arg_nClass)
{
    typedef LONG(WINAPI * PFNQUERY)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    static const auto s_pfnQuery = reinterpret_cast<PFNQUERY>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    alignas(8) uint8_t abInfo[2048] = {};
    if (!s_pfnQuery || s_pfnQuery(arg_h, arg_nClass, abInfo, sizeof(abInfo), nullptr) != 0)
        return std::wstring();
    const auto* pName = reinterpret_cast<const UNICODE_STRING*>(abInfo);
    return pName->Buffer ? std::wstring(pName->Buffer, pName->Length / sizeof(wchar_t)) : std::wstring();
}

// The system's name of a handle's type ("Event", "Key", "Section", "Thread"...); "?" when unreadable.
inline std::wstring HandleKind(HANDLE arg_h)
{
    const std::wstring sKind = HandleText(arg_h, 2);
    return sKind.empty() ? L"?" : sKind;
}

// How many handles of each kind this process holds now: what a leak is made of.
inline std::map<std::wstring, uint32_t> HandleKinds()
{
    std::map<std::wstring, uint32_t> mKinds;
    for (HANDLE h : Handles())
        ++mKinds[HandleKind(h)];
    return mKinds;
}

// The module an address lies in, as "name+0xoffset", with the nearest function the module exports
// at or before it ("(name+0xoffset)": a module's inner functions are not named, so only a hint);
// "?" outside every module.
inline std::wstring ModuleOffset(const void* arg_p)
{
    HMODULE hModule = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(arg_p), &hModule))
        return L"?";
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(hModule, szPath, MAX_PATH);
    const std::wstring sPath = szPath;
    const auto* pbBase = reinterpret_cast<const uint8_t*>(hModule);
    const uintptr_t nOffset = static_cast<uintptr_t>(static_cast<const uint8_t*>(arg_p) - pbBase);
    wchar_t szText[160];
    swprintf(szText, 160, L"+0x%llx", static_cast<unsigned long long>(nOffset));
    std::wstring sText = sPath.substr(sPath.find_last_of(L'\\') + 1) + szText;
    const auto* psNt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(pbBase + reinterpret_cast<const IMAGE_DOS_HEADER*>(pbBase)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& rExports = psNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (!rExports.VirtualAddress)
        return sText;
    const auto* psDir = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(pbBase + rExports.VirtualAddress);
    const auto* pnFunctions = reinterpret_cast<const DWORD*>(pbBase + psDir->AddressOfFunctions);
    const auto* pnNames = reinterpret_cast<const DWORD*>(pbBase + psDir->AddressOfNames);
    const auto* pnOrdinals = reinterpret_cast<const WORD*>(pbBase + psDir->AddressOfNameOrdinals);
    const char* pszBest = nullptr;
    DWORD nBest = 0;
    for (DWORD i = 0; i < psDir->NumberOfNames; ++i)
    {
        const DWORD nFunction = pnFunctions[pnOrdinals[i]];
        if (nFunction <= nOffset && nFunction >= nBest)
        {
            nBest = nFunction;
            pszBest = reinterpret_cast<const char*>(pbBase + pnNames[i]);
        }
    }
    if (pszBest)
    {
        swprintf(szText, 160, L" (%.100hs+0x%llx)", pszBest, static_cast<unsigned long long>(nOffset - nBest));
        sText += szText;
    }
    return sText;
}

// Where a thread of this process began: the start address the system keeps for it
// (ThreadQuerySetWin32StartAddress, 9); null when it cannot be read.
inline void* ThreadStart(DWORD arg_nId)
{
    typedef LONG(WINAPI * PFNQUERY)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    static const auto s_pfnQuery = reinterpret_cast<PFNQUERY>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    void* pStart = nullptr;
    const HANDLE hThread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, arg_nId);
    if (!hThread)
        return nullptr;
    if (!s_pfnQuery || s_pfnQuery(hThread, 9, &pStart, sizeof(pStart), nullptr) != 0)
        pStart = nullptr;
    CloseHandle(hThread);
    return pStart;
}

// Where a thread of this process stands: the instruction it is at, then, nearest first, the return
// addresses its stack holds (values that point just past a call in a module's code), at most
// arg_nMost in all; empty when the thread cannot be stopped and read. What it waits on shows in the
// modules of the first few.
inline std::vector<void*> ThreadCalls(DWORD arg_nId, size_t arg_nMost)
{
    typedef LONG(WINAPI * PFNQUERY)(HANDLE, ULONG, PVOID, ULONG, PULONG);
    static const auto s_pfnQuery = reinterpret_cast<PFNQUERY>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
    std::vector<void*> vCalls;
    const HANDLE hThread =
        OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, arg_nId);
    if (!hThread || !s_pfnQuery || arg_nId == GetCurrentThreadId())
    {
        if (hThread)
            CloseHandle(hThread);
        return vCalls;
    }
    // ThreadBasicInformation (0): the exit status, then the thread's environment block, whose first
    // part gives the stack's bounds.
    struct BASIC
    {
        LONG nExitStatus;
        NT_TIB* psTib;
        void* apRest[4];
    } sBasic = {};
    // Made before the thread stops: it may hold the heap's lock while stopped.
    std::vector<uintptr_t> vnStack(16384);
    CONTEXT sContext = {};
    sContext.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
    size_t nWords = 0;
    if (s_pfnQuery(hThread, 0, &sBasic, sizeof(sBasic), nullptr) == 0 && sBasic.psTib &&
        SuspendThread(hThread) != static_cast<DWORD>(-1))
    {
        if (GetThreadContext(hThread, &sContext))
        {
            const uintptr_t nTop = static_cast<uintptr_t>(sContext.Rsp);
            const uintptr_t nBase = reinterpret_cast<uintptr_t>(sBasic.psTib->StackBase);
            if (nTop < nBase && nBase - nTop < (64u << 20))
            {
                nWords = std::min<size_t>(vnStack.size(), (nBase - nTop) / sizeof(uintptr_t));
                std::memcpy(vnStack.data(), reinterpret_cast<const void*>(nTop), nWords * sizeof(uintptr_t));
            }
        }
        ResumeThread(hThread);
    }
    CloseHandle(hThread);
    if (sContext.Rip)
        vCalls.push_back(reinterpret_cast<void*>(sContext.Rip));
    // A return address follows a call: E8 rel32, FF 15 disp32, or FF /2 with 0 to 5 bytes of operand
    // after its ModRM byte, a REX prefix possibly before.
    const auto FollowsCall = [](uintptr_t arg_n) {
        MEMORY_BASIC_INFORMATION sInfo = {};
        if (arg_n < 0x10000 || !VirtualQuery(reinterpret_cast<const void*>(arg_n - 7), &sInfo, sizeof(sInfo)) ||
            sInfo.State != MEM_COMMIT || sInfo.Type != MEM_IMAGE ||
            !(sInfo.Protect & (PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) ||
            reinterpret_cast<uintptr_t>(sInfo.BaseAddress) + sInfo.RegionSize < arg_n)
            return false;
        const auto* pb = reinterpret_cast<const uint8_t*>(arg_n);
        if (pb[-5] == 0xE8 || (pb[-6] == 0xFF && pb[-5] == 0x15))
            return true;
        for (int nBack = 2; nBack <= 7; ++nBack)
        {
            if (pb[-nBack] == 0xFF && ((pb[1 - nBack] >> 3) & 7) == 2)
                return true;
        }
        return false;
    };
    for (size_t i = 0; i < nWords && vCalls.size() < arg_nMost; ++i)
    {
        if (FollowsCall(vnStack[i]))
            vCalls.push_back(reinterpret_cast<void*>(vnStack[i]));
    }
    return vCalls;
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
