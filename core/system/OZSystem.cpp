/*
 * Answers questions about the machine and the process from Windows calls, the registry and CPUID.
 * The version name, processor name and feature mask are each made in two steps: a public function
 * gathers raw values, then an underscore-named one turns them into the result without asking the
 * system, so it can run on invented input. The only state kept is the feature mask, filled by a
 * global object at the first start-up level. Where a failed query is detected, the answer is 0 or
 * an empty text.
 */
#include "core/system/OZSystem.h"

#include "core/system/OZRegistry.h"
#include "core/system/OZStartupOrder.h"
#include "core/text/OZString.h"

#include <windows.h>
#include <psapi.h>
#include <sddl.h>

#include <cpuid.h>

#include <vector>

// Constant-initialised, so it reads 0 (no features) until the object below has run; globals of
// that same first level must not rely on it.
uint32_t OZSystem::_sCpuFeatures = 0;

namespace {

// A start-up level applies to objects of class type: this one sets the mask at core's first level.
struct OZCpuFeaturesAtStartup
{
    OZCpuFeaturesAtStartup() { OZSystem::_sCpuFeatures = OZSystem::GetCpuFeatures(); }
} g_cpuFeaturesAtStartup OZ_STARTUP(OZ_STARTUP_CORE_FIRST);

// arg_nFlag when the register has the bit, else 0.
uint32_t FlagOf(uint32_t arg_nRegister, uint32_t arg_nBit, uint32_t arg_nFlag)
{
    // The register's bit number and the mask's flag are unrelated: bit 25 of 0x02000000 is set, so
    // asking for it with kSSE gives 0x10.
    return ((arg_nRegister >> arg_nBit) & 1u) ? arg_nFlag : 0u;
}

}   // namespace

uint64_t OZSystem::GetWorkingSetSize()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return counters.WorkingSetSize;
}

uint64_t OZSystem::GetTotalPhysicalMemory()
{
    MEMORYSTATUSEX status = {};
    // The call fails unless the structure's size is filled in beforehand.
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

uint64_t OZSystem::GetAvailablePhysicalMemory()
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

float OZSystem::GetMemoryLoad()
{
    const uint64_t nTotal = GetTotalPhysicalMemory();
    if (nTotal == 0)
        return 0.0f;
    // A fraction, not a percentage: 512 MB of 8 GB gives 0.0625. The conversion to double comes
    // before the division because an integer quotient would be cut to 0.
    return static_cast<float>(static_cast<double>(GetWorkingSetSize()) / static_cast<double>(nTotal));
}

OZStrW OZSystem::GetMachineId()
{
    wchar_t szComputer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD nComputer = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(szComputer, &nComputer))
        return OZStrW();
    const OZStrW sAccount = OZStrW(L"\\") + szComputer;

    DWORD nSid = 0;
    DWORD nDomain = 0;
    SID_NAME_USE use;
    // This first call has no buffers and is expected to fail; it only reports the sizes needed.
    // Its result is therefore ignored, and a size still 0 means that the account was not found.
    LookupAccountNameW(nullptr, sAccount.c_str(), nullptr, &nSid, nullptr, &nDomain, &use);
    if (nSid == 0)
        return OZStrW();
    std::vector<BYTE> vSid(nSid);
    // The extra element keeps the vector from being empty, so data() is usable even for a domain
    // length of 0.
    std::vector<wchar_t> vDomain(nDomain + 1);
    if (!LookupAccountNameW(nullptr, sAccount.c_str(), vSid.data(), &nSid, vDomain.data(), &nDomain, &use))
        return OZStrW();
    wchar_t* pszSid = nullptr;
    if (!ConvertSidToStringSidW(vSid.data(), &pszSid))
        return OZStrW();
    OZStrW sId(pszSid);
    // ConvertSidToStringSidW allocated this text and leaves its release to the caller, so it is
    // freed once sId has been built from it.
    LocalFree(pszSid);
    return sId;
}

OZStrW OZSystem::_WindowsVersionNameOf(const OSVERSION& arg_rVersion)
{
    const bool bWorkstation = arg_rVersion.nProductType == VER_NT_WORKSTATION;
    const uint32_t nMajor = arg_rVersion.nMajor;
    const uint32_t nMinor = arg_rVersion.nMinor;
    // Stays in place for a version pair that no branch below matches; the numbers in brackets
    // still identify the system.
    const wchar_t* pszEdition = L"x.x";
    if (nMajor == 6 && nMinor == 2)
        pszEdition = bWorkstation ? L"8" : L"Server 2012";
    else if (nMajor == 6 && nMinor == 1)
        pszEdition = bWorkstation ? L"7" : L"Server 2008 R2";
    else if (nMajor == 6 && nMinor == 0)
        pszEdition = bWorkstation ? L"Vista" : L"Server 2008";
    else if (nMajor == 5 && nMinor == 2)
    {
        // Version 5.2 covers several editions, so further values decide; the R2 metric is asked
        // first and wins over the suite mask.
        if (arg_rVersion.nServerR2 != 0)
            pszEdition = L"Server 2003 R2";
        else if (arg_rVersion.nSuiteMask == 0x8000)   // VER_SUITE_WH_SERVER
            pszEdition = L"Home Server";
        else
            pszEdition = L"Server 2003";
    }
    else if (nMajor == 5 && nMinor == 1)
        pszEdition = L"XP";
    else if (nMajor == 5 && nMinor == 0)
        pszEdition = L"2000";
    else if (nMajor == 4 && nMinor == 90)
        pszEdition = L"Me";
    // Version 6.1 build 7601 on a workstation gives "Windows 7 (6.1.7601)".
    return OZStrW(L"Windows ") + pszEdition + L" (" + OZString::UIntToStr(nMajor, 10) + L"." +
           OZString::UIntToStr(nMinor, 10) + L"." + OZString::UIntToStr(arg_rVersion.nBuild, 10) + L")";
}

OZStrW OZSystem::GetWindowsVersionName()
{
    OSVERSIONINFOEXW info = {};
    // The size tells GetVersionExW that this is the extended structure, the one that carries the
    // product type and suite mask.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)))
        return OZStrW();
#pragma GCC diagnostic pop
    OSVERSION version = {};
    version.nMajor = info.dwMajorVersion;
    version.nMinor = info.dwMinorVersion;
    version.nBuild = info.dwBuildNumber;
    version.nProductType = info.wProductType;
    version.nSuiteMask = info.wSuiteMask;
    version.nServerR2 = static_cast<uint32_t>(GetSystemMetrics(SM_SERVERR2));
    return _WindowsVersionNameOf(version);
}

OZStrW OZSystem::GetMobileOperatorName()
{
    OZStrW sName;
    OZRegistry::GetString(HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Current Operator Name", sName);
    return sName;
}

// Takes the list by value because counting consumes it. Each round removes the first name and its
// duplicates, so the loop ends: A, B, A gives "2x A; 1x B; ", with the trailing separator kept.
OZStrW OZSystem::_CpuNameOf(OZVector<OZStrW> arg_vsNames)
{
    OZStrW sResult;
    while (!arg_vsNames.empty())
    {
        // Must be a copy, since the loop erases the element it came from.
        const OZStrW sName = arg_vsNames.front();
        uint32_t nCount = 0;
        for (size_t i = 0; i < arg_vsNames.size();)
        {
            if (arg_vsNames[i] == sName)
            {
                // The next element moves into place i, so i advances only when nothing was erased.
                arg_vsNames.erase(arg_vsNames.begin() + static_cast<ptrdiff_t>(i));
                ++nCount;
            }
            else
                ++i;
        }
        sResult += OZString::UIntToStr(nCount, 10) + L"x " + sName + L"; ";
    }
    return sResult;
}

OZStrW OZSystem::GetCpuName()
{
    static const wchar_t s_szKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\";
    OZVector<OZStrW> vsNames;
    OZRegistry::EnumSubkeys(HKEY_LOCAL_MACHINE, s_szKey, vsNames);
    for (OZStrW& sName : vsNames)
    {
        // Declared inside the loop so that a failed read cannot carry over the previous
        // processor's name.
        OZStrW sProcessor;
        OZRegistry::GetString(HKEY_LOCAL_MACHINE, s_szKey + sName, L"ProcessorNameString", sProcessor);
        sName = sProcessor;
    }
    return _CpuNameOf(vsNames);
}

uint32_t OZSystem::_CpuFeaturesOf(const CPUIDINFO& arg_rInfo)
{
    uint32_t nMask = 0;
    if (arg_rInfo.nMaxLeaf >= 1)
    {
        const uint32_t edx = arg_rInfo.nLeaf1Edx;
        const uint32_t ecx = arg_rInfo.nLeaf1Ecx;
        // With edx 0x07800000, bits 23 to 26 are set; bit 24 is not asked for, and these three
        // lines give 0x31.
        nMask |= FlagOf(edx, 23, kMMX);
        nMask |= FlagOf(edx, 25, kSSE);
        nMask |= FlagOf(edx, 26, kSSE2);
        nMask |= FlagOf(ecx, 0, kSSE3);
        nMask |= FlagOf(ecx, 9, kSSSE3);
        nMask |= FlagOf(ecx, 19, kSSE41);
        nMask |= FlagOf(ecx, 20, kSSE42);
    }
    // Extended leaves are numbered from 0x80000000, so a processor without them reports a smaller
    // maximum and skips this block.
    if (arg_rInfo.nMaxExtLeaf >= 0x80000001u)
    {
        const uint32_t edx = arg_rInfo.nExt1Edx;
        const uint32_t ecx = arg_rInfo.nExt1Ecx;
        nMask |= FlagOf(edx, 22, kMMXEXT);
        nMask |= FlagOf(edx, 31, k3DNow);
        nMask |= FlagOf(edx, 30, k3DNowExt);
        nMask |= FlagOf(ecx, 6, kSSE4a);
        nMask |= FlagOf(ecx, 11, kSSE5);
    }
    return nMask;
}

uint32_t OZSystem::GetCpuFeatures()
{
    CPUIDINFO info = {};
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    info.nMaxLeaf = eax;
    // The highest leaf is checked before reading, because some processors answer an unsupported
    // leaf with another leaf's data, which would set false feature bits.
    if (info.nMaxLeaf >= 1)
    {
        __cpuid(1, eax, ebx, ecx, edx);
        info.nLeaf1Ecx = ecx;
        info.nLeaf1Edx = edx;
    }
    __cpuid(0x80000000u, eax, ebx, ecx, edx);
    info.nMaxExtLeaf = eax;
    if (info.nMaxExtLeaf >= 0x80000001u)
    {
        __cpuid(0x80000001u, eax, ebx, ecx, edx);
        info.nExt1Ecx = ecx;
        info.nExt1Edx = edx;
    }
    return _CpuFeaturesOf(info);
}
