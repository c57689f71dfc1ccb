#pragma once
// Static services about the machine and the process: the out-of-memory stop, memory figures, the
// machine identifier, the Windows version name, the processor's name and feature mask.
#include "core/text/OZStrW.h"

#include <cstdint>

class OZSystem
{
public:
    // CPU feature mask bits.
    enum : uint32_t
    {
        kMMX = 0x1,
        kMMXEXT = 0x2,
        k3DNow = 0x4,
        k3DNowExt = 0x8,
        kSSE = 0x10,
        kSSE2 = 0x20,
        kSSE3 = 0x40,
        kSSSE3 = 0x80,
        kSSE41 = 0x100,
        kSSE42 = 0x200,
        kSSE4a = 0x400,
        kSSE5 = 0x800,
    };

    // The CPUID registers the feature mask is made of; leaves not reported stay 0.
    struct CPUIDINFO
    {
        uint32_t nMaxLeaf;   // leaf 0, EAX
        uint32_t nLeaf1Ecx;
        uint32_t nLeaf1Edx;
        uint32_t nMaxExtLeaf;   // leaf 0x80000000, EAX
        uint32_t nExt1Ecx;      // leaf 0x80000001
        uint32_t nExt1Edx;
    };

    // The extended version information the version name is made of.
    struct OSVERSION
    {
        uint32_t nMajor;
        uint32_t nMinor;
        uint32_t nBuild;
        uint32_t nProductType;   // 1 workstation
        uint32_t nSuiteMask;
        uint32_t nServerR2;   // the system metric SM_SERVERR2
    };

    // Never returns: tells the user and ends the process with exit code -1. Every failed allocation
    // of the program ends here (operator new's handler is set before main).
    [[noreturn]] static void OutOfMemory();
    // Routes operator new's failure to OutOfMemory.
    static void InstallNewHandler();

    static uint64_t GetWorkingSetSize();
    static uint64_t GetTotalPhysicalMemory();
    static uint64_t GetAvailablePhysicalMemory();
    // Working set / total physical memory; 0 when the total is unknown.
    static float GetMemoryLoad();

    // The security identifier of the computer account in its text form; empty on failure.
    static OZStrW GetMachineId();
    // "Windows " + edition + " (" + major.minor.build + ")"; empty when the version query fails.
    static OZStrW GetWindowsVersionName();
    static OZStrW GetMobileOperatorName();
    // One "<count>x <name>; " per distinct processor name, in the order of the logical processors.
    static OZStrW GetCpuName();
    // The feature mask, computed anew.
    static uint32_t GetCpuFeatures();

    // The pure parts of the three above, on given values.
    static uint32_t _CpuFeaturesOf(const CPUIDINFO& arg_rInfo);
    static OZStrW _WindowsVersionNameOf(const OSVERSION& arg_rVersion);
    static OZStrW _CpuNameOf(OZVector<OZStrW> arg_vsNames);

    // The feature mask computed once before main; the DSP code chooses its SSE paths by it.
    static uint32_t _sCpuFeatures;
};
