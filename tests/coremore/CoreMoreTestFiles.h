/*
 * Creates a folder on construction, lets a test place files in it by name through Write or Path,
 * and on destruction deletes those files and then the folder.
 */
#pragma once
// A scratch folder of this test program under the temp folder, removed with everything in it.
#include "core/OZStrW.h"

#include <windows.h>

#include <string>

class CoreMoreTestFolder
{
public:
    explicit CoreMoreTestFolder(const OZStrW& arg_sName)
    {
        wchar_t szTemp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH, szTemp);
        _sFolder = OZStrW(szTemp) + L"NorvaneTest-coremore-" + arg_sName + L"-"
                 + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(_sFolder.c_str(), nullptr);
    }
    ~CoreMoreTestFolder()
    {
        WIN32_FIND_DATAW data;
        const OZStrW sPattern = _sFolder + L"*";
        const HANDLE hFind = FindFirstFileW(sPattern.c_str(), &data);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            do
            {
                // The pattern also matches the "." and ".." entries, which this test skips.
                if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((_sFolder + data.cFileName).c_str());
            } while (FindNextFileW(hFind, &data));
            // Closed before the removal below, since an open search handle can keep the folder in
            // place.
            FindClose(hFind);
        }
        RemoveDirectoryW(_sFolder.c_str());
    }
    // A copy's destructor would delete the folder while the original still uses it.
    CoreMoreTestFolder(const CoreMoreTestFolder&) = delete;
    CoreMoreTestFolder& operator=(const CoreMoreTestFolder&) = delete;

    // The folder, ending in a backslash.
    const OZStrW& Folder() const { return _sFolder; }
    OZStrW Path(const OZStrW& arg_sName) const { return _sFolder + arg_sName; }

    // Writes the bytes as the whole file and returns its path.
    OZStrW Write(const OZStrW& arg_sName, const std::string& arg_sBytes) const
    {
        const OZStrW sPath = Path(arg_sName);
        // CREATE_ALWAYS empties an existing file, so a second Write to the same name replaces the
        // content.
        const HANDLE hFile = CreateFileW(sPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (hFile != INVALID_HANDLE_VALUE)
        {
            DWORD nWritten = 0;
            WriteFile(hFile, arg_sBytes.data(), static_cast<DWORD>(arg_sBytes.size()), &nWritten, nullptr);
            CloseHandle(hFile);
        }
        return sPath;
    }

private:
    OZStrW _sFolder;
};
