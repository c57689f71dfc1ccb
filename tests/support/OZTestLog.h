#pragma once
// The log of a test program of its own: the settings store takes a maker and product name that no
// other test program uses (the programs run at once under one Wine prefix), so "ErrorLog.html" lands
// in a per-user folder of its own. Starts without old log files, reads the log back as text, and
// removes the files and folders when it ends.
#include "core/files/OZFile.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/system/OZSettingsStore.h"

#include <windows.h>

#include <cstdint>
#include <string>

class OZTestLog
{
public:
    // arg_pszCompany names the test program ("NorvaneTest-localisation"), arg_pszProduct the use within
    // it. With arg_bOpen the log is started at once; otherwise the test calls OZLog::Open itself.
    OZTestLog(const wchar_t* arg_pszCompany, const wchar_t* arg_pszProduct, bool arg_bOpen = true)
    {
        OZSettingsStore::Init(arg_pszCompany, arg_pszProduct);
        _sFolder = OZLog::GetFolder();
        _DeleteFiles();
        if (arg_bOpen)
            OZLog::Open(0);
    }
    ~OZTestLog()
    {
        OZLog::Close();
        _DeleteFiles();
        if (!_sFolder.empty())
        {
            RemoveDirectoryW(_sFolder.c_str());
            RemoveDirectoryW(OZFileSystem::GetFolder(_sFolder.substr(0, _sFolder.size() - 1)).c_str());
        }
        OZSettingsStore::Init(L"", L"");
    }
    OZTestLog(const OZTestLog&) = delete;
    OZTestLog& operator=(const OZTestLog&) = delete;

    // The folder of the log files, ending with a backslash; empty when the store has no names.
    const OZStrW& GetFolder() const { return _sFolder; }

    // The whole file as UTF-16 units (byte-order mark included), read while the log is open.
    OZStrW Read(const wchar_t* arg_pszName = L"ErrorLog.html") const
    {
        OZFile file(_sFolder + arg_pszName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        OZStrW sContent(static_cast<size_t>(file.GetSize() / 2), L'\0');
        if (!sContent.empty())
            file.Read(&sContent[0], static_cast<uint32_t>(sContent.size() * 2));
        return sContent;
    }
    bool Exists(const wchar_t* arg_pszName) const
    {
        return GetFileAttributesW((_sFolder + arg_pszName).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // How many entries of that kind (OZLog::kWarning to OZLog::kAction) with the text, as the caller
    // wrote it before the log's escaping, came from the source, whatever their time and line.
    size_t Count(uint32_t arg_nKind, const OZStrW& arg_sText, const wchar_t* arg_pszSource) const
    {
        if (arg_nKind > OZLog::kAction)
            return 0;
        // The entry is the colour tag, the time "HH:mm:ss", then the body up to the line number.
        const OZStrW sEntry = OZLog::FormatEntry(arg_sText, arg_pszSource, 0, arg_nKind);
        const size_t nTag = sEntry.find(L'>') + 1;
        const size_t nBody = nTag + 8;
        const OZStrW sBody = sEntry.substr(nBody, sEntry.rfind(L", ") + 2 - nBody);
        const OZStrW sLog = Read();
        size_t nCount = 0;
        for (size_t nPos = sLog.find(sBody); nPos != OZStrW::npos; nPos = sLog.find(sBody, nPos + 1))
        {
            if (nPos >= nBody && sLog.compare(nPos - nBody, nTag, sEntry, 0, nTag) == 0)
                ++nCount;
        }
        return nCount;
    }
    bool Has(uint32_t arg_nKind, const OZStrW& arg_sText, const wchar_t* arg_pszSource) const
    {
        return Count(arg_nKind, arg_sText, arg_pszSource) > 0;
    }

    // How often the text, as the caller wrote it before the log's escaping, stands in the log, in
    // any entry and at any place within it (occurrences do not overlap).
    size_t CountText(const OZStrW& arg_sText) const
    {
        // An entry of no kind is the bare escaped text followed by its source.
        const OZStrW sEntry = OZLog::FormatEntry(arg_sText, L"", 0, OZLog::kAction + 1);
        return CountRaw(sEntry.substr(0, sEntry.rfind(L" (Source: ")));
    }
    // How often the text stands in the log file exactly as given (already escaped, or markup).
    size_t CountRaw(const OZStrW& arg_sText) const
    {
        if (arg_sText.empty())
            return 0;
        const OZStrW sLog = Read();
        size_t nCount = 0;
        for (size_t nPos = sLog.find(arg_sText); nPos != OZStrW::npos;
             nPos = sLog.find(arg_sText, nPos + arg_sText.size()))
            ++nCount;
        return nCount;
    }
    bool HasText(const OZStrW& arg_sText) const { return CountText(arg_sText) > 0; }

    // The entries written so far (each ends with a line-break tag).
    size_t Entries() const { return CountRaw(L"<br>"); }

private:
    void _DeleteFiles() const
    {
        if (_sFolder.empty())
            return;
        DeleteFileW((_sFolder + L"ErrorLog.html").c_str());
        DeleteFileW((_sFolder + L"prevErrorLog.html").c_str());
        // The logs of instances that ran beside another ("ErrorLog 2.html" ...).
        for (uint32_t nLog = 2; nLog <= OZLog::kMaxLogs; ++nLog)
        {
            DeleteFileW((_sFolder + L"ErrorLog " + std::to_wstring(nLog) + L".html").c_str());
            DeleteFileW((_sFolder + L"prevErrorLog " + std::to_wstring(nLog) + L".html").c_str());
        }
    }

    OZStrW _sFolder;
};
