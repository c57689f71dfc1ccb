#pragma once
// A private folder under the temp folder for one test ("NorvaneTest-<name>-<process id>"), removed
// with everything in it when the test ends; the small file helpers tests use on it; and the
// repository's root folder, where the skins, texts and test data are.
#include "core/text/OZStrW.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

class OZTestFolder
{
public:
    explicit OZTestFolder(const wchar_t* arg_pszName)
    {
        wchar_t szTemp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, szTemp);
        _sPath = OZStrW(szTemp) + L"NorvaneTest-" + arg_pszName + L"-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        Remove(_sPath);
        CreateDirectoryW(_sPath.c_str(), nullptr);
    }
    ~OZTestFolder() { Remove(_sPath); }
    OZTestFolder(const OZTestFolder&) = delete;
    OZTestFolder& operator=(const OZTestFolder&) = delete;

    // The folder's path, ending in a backslash.
    const OZStrW& Path() const { return _sPath; }
    OZStrW Path(const OZStrW& arg_sRelative) const { return _sPath + arg_sRelative; }

    // The repository's root folder, ending with a backslash (tests run in tests\<folder>\).
    static OZStrW Root()
    {
        wchar_t szPath[MAX_PATH] = {};
        GetFullPathNameW(L"..\\..\\", MAX_PATH, szPath, nullptr);
        return szPath;
    }

    static void Remove(const OZStrW& arg_sFolder)
    {
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW((arg_sFolder + L"*").c_str(), &data);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            do
            {
                const OZStrW sName = data.cFileName;
                if (sName == L"." || sName == L"..")
                    continue;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(arg_sFolder + sName + L"\\");
                else
                    DeleteFileW((arg_sFolder + sName).c_str());
            } while (FindNextFileW(hFind, &data));
            FindClose(hFind);
        }
        RemoveDirectoryW(arg_sFolder.c_str());
    }

    static std::string ReadBytes(const OZStrW& arg_sPath)
    {
        std::ifstream in(arg_sPath.c_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteBytes(const OZStrW& arg_sPath, const std::string& arg_sBytes)
    {
        std::ofstream out(arg_sPath.c_str(), std::ios::binary | std::ios::trunc);
        out.write(arg_sBytes.data(), static_cast<std::streamsize>(arg_sBytes.size()));
    }
    static bool Exists(const OZStrW& arg_sPath)
    {
        return GetFileAttributesW(arg_sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

private:
    OZStrW _sPath;
};
