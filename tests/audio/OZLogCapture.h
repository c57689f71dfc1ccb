#pragma once
// Opens a log of its own for one test (a product name unique to this test program) and reads it
// back; removes the files afterwards.
#include "core/OZFile.h"
#include "core/OZFileSystem.h"
#include "core/OZLog.h"
#include "core/OZSettingsStore.h"

#include <windows.h>

class OZLogCapture
{
public:
    explicit OZLogCapture(const wchar_t* arg_pszProduct)
    {
        OZSettingsStore::Init(L"NorvaneTest-audio", arg_pszProduct);
        _sFolder = OZLog::GetFolder();
        OZLog::Open(0);
    }
    ~OZLogCapture()
    {
        OZLog::Close();
        DeleteFileW((_sFolder + L"ErrorLog.html").c_str());
        DeleteFileW((_sFolder + L"prevErrorLog.html").c_str());
        RemoveDirectoryW(_sFolder.c_str());
        RemoveDirectoryW(OZFileSystem::GetFolder(_sFolder.substr(0, _sFolder.size() - 1)).c_str());
        OZSettingsStore::Init(L"", L"");
    }
    OZLogCapture(const OZLogCapture&) = delete;
    OZLogCapture& operator=(const OZLogCapture&) = delete;

    OZStrW Read() const
    {
        OZFile file(_sFolder + L"ErrorLog.html", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        OZStrW sContent(static_cast<size_t>(file.GetSize() / 2), L'\0');
        if (!sContent.empty())
            file.Read(&sContent[0], static_cast<uint32_t>(sContent.size() * 2));
        return sContent;
    }

    // How often the error entry "<text> (Source: <source>, " stands in the log; the text as written,
    // before the log's HTML escaping.
    size_t CountErrors(const OZStrW& arg_sText, const wchar_t* arg_pszSource) const
    {
        const OZStrW sEscaped = OZLog::FormatEntry(arg_sText, L"", 0, 99);
        const OZStrW sEntry = L"\tError: " + sEscaped.substr(0, sEscaped.rfind(L" (Source: ")) + L" (Source: "
            + arg_pszSource + L", ";
        const OZStrW sLog = Read();
        size_t nCount = 0;
        for (size_t nPos = sLog.find(sEntry); nPos != OZStrW::npos; nPos = sLog.find(sEntry, nPos + 1))
            ++nCount;
        return nCount;
    }

private:
    OZStrW _sFolder;
};
