#include "DriverTestSupport.h"

#include "core/OZFile.h"
#include "core/OZFileSystem.h"
#include "core/OZLog.h"
#include "core/OZSettingsStore.h"

#include <windows.h>

#include <cmath>
#include <cstring>

namespace {

// The text as the log holds it (HTML-escaped): an entry of no kind is the bare text and its source.
OZStrW Escaped(const OZStrW& arg_sText)
{
    const OZStrW sEntry = OZLog::FormatEntry(arg_sText, L"", 0, 99);
    return sEntry.substr(0, sEntry.rfind(L" (Source: "));
}

}  // namespace

TestLog::TestLog(const wchar_t* arg_pszProduct)
{
    OZSettingsStore::Init(L"NorvaneTest-audiodrivers", arg_pszProduct);
    _sFolder = OZLog::GetFolder();
    DeleteFileW((_sFolder + L"ErrorLog.html").c_str());
    DeleteFileW((_sFolder + L"prevErrorLog.html").c_str());
    OZLog::Open(0);
}

TestLog::~TestLog()
{
    OZLog::Close();
    DeleteFileW((_sFolder + L"ErrorLog.html").c_str());
    DeleteFileW((_sFolder + L"prevErrorLog.html").c_str());
    if (!_sFolder.empty())
    {
        RemoveDirectoryW(_sFolder.c_str());
        RemoveDirectoryW(OZFileSystem::GetFolder(_sFolder.substr(0, _sFolder.size() - 1)).c_str());
    }
    // The store's key; the maker's key goes too once nothing else of this program is left in it.
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\NorvaneTest-audiodrivers\\" + OZSettingsStore::GetProduct()).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-audiodrivers");
    OZSettingsStore::Init(L"", L"");
}

OZStrW TestLog::Text() const
{
    OZFile file(_sFolder + L"ErrorLog.html", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    OZStrW sContent(static_cast<size_t>(file.GetSize() / 2), L'\0');
    if (!sContent.empty())
        file.Read(&sContent[0], static_cast<uint32_t>(sContent.size() * 2));
    return sContent;
}

size_t TestLog::Count(const OZStrW& arg_sText) const
{
    const OZStrW sLog = Text();
    const OZStrW sNeedle = Escaped(arg_sText);
    size_t nCount = 0;
    for (size_t nPos = sLog.find(sNeedle); nPos != OZStrW::npos; nPos = sLog.find(sNeedle, nPos + sNeedle.size()))
        ++nCount;
    return nCount;
}

bool PumpUntil(const std::function<bool()>& arg_fnCondition, uint32_t arg_nTimeoutMs)
{
    const ULONGLONG nEnd = GetTickCount64() + arg_nTimeoutMs;
    for (;;)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (arg_fnCondition())
            return true;
        if (GetTickCount64() >= nEnd)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void PumpFor(uint32_t arg_nMilliseconds)
{
    PumpUntil([] { return false; }, arg_nMilliseconds);
}

void RecordingHook::OnProcess(const DATA& arg_rsData)
{
    nThreadId = GetCurrentThreadId();
    nFrames = arg_rsData.nFrames;
    fPosition = arg_rsData.fSamplePosition;
    fRate = arg_rsData.fSampleRate;
    nInputs = static_cast<uint32_t>(arg_rsData.pvInputs->size());
    nOutputs = static_cast<uint32_t>(arg_rsData.pvOutputs->size());
    for (size_t i = 0; i < arg_rsData.pvInputs->size() && i < 8; ++i)
    {
        const float* pfSamples = (*arg_rsData.pvInputs)[i].Samples();
        afFirstInput[i] = pfSamples ? pfSamples[0] : -99.0f;
    }
    const float fValue = fOutput.load();
    for (size_t i = 0; i < arg_rsData.pvOutputs->size(); ++i)
    {
        float* pfOut = (*arg_rsData.pvOutputs)[i].Samples();
        if (!pfOut)
            continue;
        const float* pfIn = i < arg_rsData.pvInputs->size() ? (*arg_rsData.pvInputs)[i].Samples() : nullptr;
        for (uint32_t n = 0; n < arg_rsData.nFrames; ++n)
            pfOut[n] = std::isnan(fValue) ? (pfIn ? pfIn[n] : 0.0f) : fValue;
    }
    ++nCalls;
}
