// The system report that start-up writes at the head of every log.
#include "core/log/OZLog.h"

#include "app/OZApplication.h"
#include "app/OZVersion.h"
#include "core/system/OZGiveUp.h"
#include "core/system/OZSettingsStore.h"
#include "core/system/OZSystem.h"
#include "gui/OZDesktop.h"

#include <windows.h>

#include <memory>
#include <string>

// Each method collects one group of facts about the program or the machine, turns it into finished
// text and hands it to Write with a skip value of 0, so no entry is suppressed. The methods share
// no state with each other, so their order matters only for how the log reads. LogApp is the one
// that also changes something that lasts, the stored run count. LogMon is the one that may end
// without an entry.
void OZLog::LogApp()
{
    Write(0, L"Application is started, v" + OZVersion::ToString(OZApplication::_sVersion), L"OZLog::LogApp", __LINE__,
          kPlain);
    // With nothing stored the count starts from 0, so the first run logs 1; a stored 41 is saved
    // and logged as 42. Each call adds one, so a second call in the same run would count it twice.
    const int32_t nRunCount = OZSettingsStore::GetInt(L"appRC", 0) + 1;
    OZSettingsStore::SetInt(L"appRC", nRunCount);
    Write(0, L"Run Count: " + std::to_wstring(nRunCount), L"OZLog::LogApp", __LINE__, kPlain);
}

void OZLog::LogCPU()
{
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    // Stays in place for an architecture without a case below, such as ARM64, so an entry is
    // written either way.
    const wchar_t* pszArchitecture = L"CPU: unknown";
    switch (info.wProcessorArchitecture)
    {
    case PROCESSOR_ARCHITECTURE_AMD64: pszArchitecture = L"CPU: x64"; break;
    case PROCESSOR_ARCHITECTURE_IA64: pszArchitecture = L"CPU: Itanium (IA64)"; break;
    case PROCESSOR_ARCHITECTURE_INTEL: pszArchitecture = L"CPU: x86"; break;
    default: break;
    }
    Write(0, pszArchitecture, L"OZLog::LogCPU", __LINE__, kInformation);

    struct FEATURE
    {
        uint32_t nBit;
        const wchar_t* pszName;
    };
    static const FEATURE s_aFeatures[] = {
        {OZSystem::kMMX, L"MMX"},      {OZSystem::kMMXEXT, L"MMXEXT"}, {OZSystem::kSSE, L"SSE"},
        {OZSystem::kSSE2, L"SSE2"},    {OZSystem::kSSE3, L"SSE3"},     {OZSystem::kSSSE3, L"SSSE3"},
        {OZSystem::kSSE41, L"SSE4.1"}, {OZSystem::kSSE42, L"SSE4.2"},  {OZSystem::kSSE4a, L"SSE4a"},
        {OZSystem::kSSE5, L"SSE5"},    {OZSystem::k3DNow, L"3DNow!"},  {OZSystem::k3DNowExt, L"3DNowExt"},
    };
    const uint32_t nFeatures = OZSystem::_sCpuFeatures;
    // Absent features get a line too, ending in "No". The text starts as an OZStrW because two
    // plain wide-character pointers cannot be joined with +.
    for (const FEATURE& feature : s_aFeatures)
        Write(0, OZStrW(L"CPU: ") + feature.pszName + ((nFeatures & feature.nBit) ? L": Yes" : L": No"),
              L"OZLog::LogCPU", __LINE__, kInformation);
}

void OZLog::LogOS()
{
    Write(0, L"OS: " + OZSystem::GetWindowsVersionName(), L"OZLog::LogOS", __LINE__, kInformation);
    // The program is a 64-bit build only.
    Write(0, L"OS bits: 64-bit", L"OZLog::LogOS", __LINE__, kInformation);
}

void OZLog::LogRAM()
{
    Write(0, L"RAM: " + std::to_wstring(OZSystem::GetTotalPhysicalMemory()) + L" bytes", L"OZLog::LogRAM", __LINE__,
          kInformation);
}

void OZLog::LogHDD()
{
    const OZStrW sTemp = OZApplication::GetTempDir();
    ULARGE_INTEGER nFree = {};
    // A null folder makes Windows report on the current disk. A failed query is logged as 0 bytes,
    // the same as a full disk.
    if (!GetDiskFreeSpaceExW(sTemp.empty() ? nullptr : sTemp.c_str(), &nFree, nullptr, nullptr))
        nFree.QuadPart = 0;
    Write(0, L"Temp Space: " + std::to_wstring(nFree.QuadPart) + L" bytes", L"OZLog::LogHDD", __LINE__, kInformation);
}

void OZLog::LogMon()
{
    // The process's first question to the display loads its driver, which takes up to seconds under
    // load: a start that can be given up (a host's close) asks apart and, given up, writes nothing.
    struct ANSWERS
    {
        int32_t nWidth = 0;
        int32_t nHeight = 0;
        uint32_t nMonitors = 0;
    };
    // The lambda holds its own reference, so the answers outlive this method if it returns while
    // the question is still running.
    const auto psAnswers = std::make_shared<ANSWERS>();
    const bool bAnswered = OZGiveUp::Run(
        [psAnswers] {
            const OZDesktop desktop;
            psAnswers->nWidth = desktop.GetScreenWidth();
            psAnswers->nHeight = desktop.GetScreenHeight();
            OZDesktop::CountMonitors(psAnswers->nMonitors);
        },
        [] {});
    // Without an answer the fields may still be at zero or in the middle of being written, so they
    // are not read.
    if (!bAnswered)
        return;
    Write(0, L"Screen Resolution: " + std::to_wstring(psAnswers->nWidth) + L"x" + std::to_wstring(psAnswers->nHeight),
          L"OZLog::LogMon", __LINE__, kInformation);
    Write(0, L"Monitors Count: " + std::to_wstring(psAnswers->nMonitors), L"OZLog::LogMon", __LINE__, kInformation);
}
