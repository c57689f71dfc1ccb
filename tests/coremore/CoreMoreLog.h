#pragma once
// A log of this test program's own (a maker and product name nobody else uses), read back as text;
// the files and folders go when it ends.
#include "core/OZFile.h"
#include "core/OZFileSystem.h"
#include "core/OZLog.h"
#include "core/OZSettingsStore.h"

class CoreMoreLog
{
public:
    CoreMoreLog()
    {
        OZSettingsStore::Init(L"NorvaneTest-coremore", L"Log");
        _sFolder = OZLog::GetFolder();
        OZLog::Open(0);
    }
    ~CoreMoreLog()
    {
        OZLog::Close();
        for (const wchar_t* pszName : {L"ErrorLog.html", L"prevErrorLog.html"})
            DeleteFileW((_sFolder + pszName).c_str());
        RemoveDirectoryW(_sFolder.c_str());
        RemoveDirectoryW(OZFileSystem::GetFolder(_sFolder.substr(0, _sFolder.size() - 1)).c_str());
        OZSettingsStore::Init(L"", L"");
    }
    CoreMoreLog(const CoreMoreLog&) = delete;
    CoreMoreLog& operator=(const CoreMoreLog&) = delete;

    OZStrW Read() const
    {
        OZFile file(_sFolder + L"ErrorLog.html", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        OZStrW sContent(static_cast<size_t>(file.GetSize() / 2), L'\0');
        if (!sContent.empty())
            file.Read(&sContent[0], static_cast<uint32_t>(sContent.size() * 2));
        return sContent;
    }

    // True when the log holds an entry of that kind with the text (as written) from the source,
    // whatever its time and line.
    bool Has(uint32_t arg_nKind, const OZStrW& arg_sText, const wchar_t* arg_pszSource) const
    {
        const OZStrW sEntry = OZLog::FormatEntry(arg_sText, arg_pszSource, 0, arg_nKind);
        const size_t nTag = sEntry.find(L'>') + 1;   // the colour tag, then the time "HH:mm:ss"
        const size_t nBody = nTag + 8;
        const OZStrW sBody = sEntry.substr(nBody, sEntry.rfind(L", ") + 2 - nBody);
        const OZStrW sLog = Read();
        for (size_t nPos = sLog.find(sBody); nPos != OZStrW::npos; nPos = sLog.find(sBody, nPos + 1))
        {
            if (nPos >= nBody && sLog.compare(nPos - nBody, nTag, sEntry, 0, nTag) == 0)
                return true;
        }
        return false;
    }

private:
    OZStrW _sFolder;
};
