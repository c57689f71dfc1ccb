#include "app/OZVersion.h"
#include "core/system/OZCpuUsage.h"
#include "core/system/OZSystem.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(System, CpuFeatureMaskFromInjectedRegisters)
{
    using S = OZSystem;
    const uint32_t kAllLeaf1Ecx = (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20);
    const uint32_t kAllLeaf1Edx = (1u << 23) | (1u << 25) | (1u << 26);
    const uint32_t kAllExtEcx = (1u << 6) | (1u << 11);
    const uint32_t kAllExtEdx = (1u << 22) | (1u << 30) | (1u << 31);
    const struct
    {
        const char* pszName;
        S::CPUIDINFO info;
        uint32_t nMask;
    } aCases[] = {
        {"nothing reported", {0, kAllLeaf1Ecx, kAllLeaf1Edx, 0, kAllExtEcx, kAllExtEdx}, 0},
        {"SSE3 without SSSE3", {1, 1u << 0, (1u << 25) | (1u << 26), 0, 0, 0}, S::kSSE | S::kSSE2 | S::kSSE3},
        {"no extended leaf 1",
         {1, kAllLeaf1Ecx, kAllLeaf1Edx, 0x80000000u, kAllExtEcx, kAllExtEdx},
         S::kMMX | S::kSSE | S::kSSE2 | S::kSSE3 | S::kSSSE3 | S::kSSE41 | S::kSSE42},
        {"everything", {1, kAllLeaf1Ecx, kAllLeaf1Edx, 0x80000001u, kAllExtEcx, kAllExtEdx}, 0xFFF},
        {"3DNow! only", {0, 0, 0, 0x80000008u, 0, 1u << 31}, S::k3DNow},
        {"3DNowExt and SSE4a", {0, 0, 0, 0x80000001u, 1u << 6, 1u << 30}, S::k3DNowExt | S::kSSE4a},
        {"MMXEXT and SSE5", {0, 0, 0, 0x80000001u, 1u << 11, 1u << 22}, S::kMMXEXT | S::kSSE5},
        {"SSE4.1 without SSE4.2", {7, 1u << 19, 0, 0, 0, 0}, S::kSSE41},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(OZSystem::_CpuFeaturesOf(c.info), c.nMask) << c.pszName;

    // The start-up value is this machine's mask; an x64 processor has SSE2.
    EXPECT_EQ(OZSystem::_sCpuFeatures, OZSystem::GetCpuFeatures());
    EXPECT_TRUE(OZSystem::_sCpuFeatures & OZSystem::kSSE2);
}

TEST(System, WindowsVersionNames)
{
    const struct
    {
        OZSystem::OSVERSION version;
        const wchar_t* pszName;
    } aCases[] = {
        {{6, 1, 7601, 1, 0, 0}, L"Windows 7 (6.1.7601)"},
        {{6, 1, 7601, 3, 0, 0}, L"Windows Server 2008 R2 (6.1.7601)"},
        {{6, 2, 9200, 1, 0, 0}, L"Windows 8 (6.2.9200)"},
        {{6, 2, 9200, 2, 0, 0}, L"Windows Server 2012 (6.2.9200)"},
        {{6, 0, 6002, 1, 0, 0}, L"Windows Vista (6.0.6002)"},
        {{6, 0, 6002, 3, 0, 0}, L"Windows Server 2008 (6.0.6002)"},
        {{5, 2, 3790, 3, 0, 1}, L"Windows Server 2003 R2 (5.2.3790)"},
        {{5, 2, 3790, 3, 0x8000, 0}, L"Windows Home Server (5.2.3790)"},
        {{5, 2, 3790, 3, 0x8010, 0}, L"Windows Server 2003 (5.2.3790)"},
        {{5, 1, 2600, 1, 0, 0}, L"Windows XP (5.1.2600)"},
        {{5, 0, 2195, 1, 0, 0}, L"Windows 2000 (5.0.2195)"},
        {{4, 90, 3000, 1, 0, 0}, L"Windows Me (4.90.3000)"},
        {{10, 0, 19045, 1, 0, 0}, L"Windows x.x (10.0.19045)"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(OZSystem::_WindowsVersionNameOf(c.version), c.pszName) << c.pszName;

    const OZStrW sName = OZSystem::GetWindowsVersionName();
    EXPECT_EQ(sName.rfind(L"Windows ", 0), 0u) << sName.c_str();
    EXPECT_EQ(sName.back(), L')');
}

TEST(System, CpuNameGroupsEqualProcessors)
{
    auto List = [](std::initializer_list<const wchar_t*> arg_list) {
        OZVector<OZStrW> vs;
        for (const wchar_t* p : arg_list)
            vs.push_back(p);
        return vs;
    };
    EXPECT_EQ(OZSystem::_CpuNameOf(List({})), L"");
    EXPECT_EQ(OZSystem::_CpuNameOf(List({L"A", L"A", L"A", L"A", L"A", L"A", L"A", L"A"})), L"8x A; ");
    EXPECT_EQ(OZSystem::_CpuNameOf(List({L"A", L"B", L"A", L""})), L"2x A; 1x B; 1x ; ");

    const OZStrW sName = OZSystem::GetCpuName();
    EXPECT_FALSE(sName.empty());
    EXPECT_EQ(sName.substr(sName.size() - 2), L"; ");
}

TEST(System, MemoryFigures)
{
    const uint64_t nTotal = OZSystem::GetTotalPhysicalMemory();
    EXPECT_GT(nTotal, 0u);
    EXPECT_LE(OZSystem::GetAvailablePhysicalMemory(), nTotal);
    const float fLoad = OZSystem::GetMemoryLoad();
    EXPECT_GE(fLoad, 0.0f);
    EXPECT_LT(fLoad, 1.0f);
    // The machine identifier is a SID text or empty when the system cannot name the computer account.
    const OZStrW sId = OZSystem::GetMachineId();
    if (!sId.empty())
    {
        EXPECT_EQ(sId.rfind(L"S-1-", 0), 0u) << sId.c_str();
    }
}

TEST(CpuUsage, SamplingRules)
{
    {   // no thread: always the initial result
        OZCpuUsage meter(false);
        for (int i = 0; i < 3; ++i)
        {
            const OZCpuUsage::USAGE usage = meter.Sample();
            EXPECT_EQ(usage.nProcess, 0u);
            EXPECT_EQ(usage.nThread, 0u);
        }
    }
    {
        OZCpuUsage meter(true);
        OZCpuUsage::USAGE first = meter.Sample();
        EXPECT_EQ(first.nProcess, 0u);
        EXPECT_EQ(first.nThread, 0u);
        // Busy for a while, then sample twice within 250 ms: the second gives the same result.
        const DWORD nStart = GetTickCount();
        volatile double fSink = 0.0;
        while (GetTickCount() - nStart < 300)
            fSink = fSink + 1.0;
        const DWORD nTickA = GetTickCount();
        const OZCpuUsage::USAGE a = meter.Sample();
        Sleep(100);
        const OZCpuUsage::USAGE b = meter.Sample();
        if (GetTickCount() - nTickA < 250)   // a loaded machine may oversleep into the next sample
        {
            EXPECT_EQ(a.nProcess, b.nProcess);
            EXPECT_EQ(a.nThread, b.nThread);
        }
        EXPECT_LE(a.nProcess, 100u);
        EXPECT_LE(a.nThread, 100u);
    }
    {   // a busy thread shows a share above 0, and its process at least as much
        OZCpuUsage meter(true);
        meter.Sample();
        // Spin until the meter shows this thread, for at most 4 seconds of this thread's own time:
        // a quarter of a second busy is already several percent of the whole machine.
        auto ThreadTime = [] {
            FILETIME create, exitTime, kernel, user;
            GetThreadTimes(GetCurrentThread(), &create, &exitTime, &kernel, &user);
            return ((static_cast<uint64_t>(user.dwHighDateTime) << 32) | user.dwLowDateTime) +
                   ((static_cast<uint64_t>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime);
        };
        const uint64_t nStart = ThreadTime();
        OZCpuUsage::USAGE busy = {0, 0};
        volatile double fSink = 0.0;
        // Process and thread times are read apart, so one may still show 0 when the other shows a share.
        while ((busy.nThread == 0 || busy.nProcess == 0) && ThreadTime() - nStart < 40000000ull)
        {
            for (int i = 0; i < 100000; ++i)
                fSink = fSink + 1.0;
            busy = meter.Sample();
        }
        EXPECT_GT(busy.nThread, 0u);
        EXPECT_GT(busy.nProcess, 0u);
        EXPECT_LE(busy.nThread, 100u);
    }
    {   // attached from another thread: taken up by the next sample, first sample of it is {0, 0}
        OZCpuUsage meter(false);
        std::thread worker([&meter] { meter.AttachToCurrentThread(); });
        worker.join();
        const OZCpuUsage::USAGE usage = meter.Sample();
        EXPECT_EQ(usage.nProcess, 0u);
        EXPECT_EQ(usage.nThread, 0u);
    }
}

TEST(Version, Text)
{
    const struct
    {
        OZVersion version;
        const wchar_t* pszText;
    } aCases[] = {
        {OZVersion(1, 2, 3, 4, OZVersion::kRelease), L"1.2.3.4"},
        {OZVersion(1, 2, 3, 4, OZVersion::kPreRelease), L"1.2.3.4b"},
        {OZVersion(1, 2, 3, 4, OZVersion::kDebug), L"1.2.3.4d"},
        {OZVersion(0, 0, 0, 0, 0), L"0.0.0.0"},
        {OZVersion(65535, 0, 10, 0, 7), L"65535.0.10.0"},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(OZVersion::ToString(c.version), c.pszText) << c.pszText;
}

}   // namespace
