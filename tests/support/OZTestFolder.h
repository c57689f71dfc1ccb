#pragma once
// A private folder under the temp folder for one test ("NorvaneTest-<name>-<process id>"), removed
// with everything in it when the test ends; the small file helpers tests use on it; the folders a
// test finds things in: the running program's, the build's, the repository's root, and the base
// folder that products under test are redirected to.
#include "core/text/OZStrW.h"

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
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

    // The folder of the running program, ending with a backslash: a test program's helper modules
    // lie beside it, and its screenshots are saved there.
    static OZStrW ProgramFolder()
    {
        wchar_t szPath[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, szPath, MAX_PATH);
        const OZStrW sPath = szPath;
        return sPath.substr(0, sPath.find_last_of(L'\\') + 1);
    }
    // The build folder, one above the running program's (test programs run in build\tests\,
    // benchmarks in build\bench\), ending with a backslash: the product, the children tests start
    // and the plug-ins built for the tests lie there.
    static OZStrW BuildFolder() { return Full(ProgramFolder() + L"..\\"); }

    // The repository's root folder, ending with a backslash: tests run in tests\<folder>\, benchmarks
    // in the build's bench folder (build\bench\, two levels below the checkout as well).
    static OZStrW Root()
    {
        const OZStrW sFromWork = Full(L"..\\..\\");
        if (Exists(sFromWork + L"skins\\default\\styles.xml"))
            return sFromWork;
        return Full(ProgramFolder() + L"..\\..\\");
    }

    // The base folder a test's product is redirected to, ending with a backslash: the build's
    // "testbase" folder, whose skins, languages and default workspace link to the checkout's (the
    // build makes it). What the program writes into its base folder (the user's layout) then lands
    // in the build, never in the checkout. Without a build folder around the program, the checkout.
    static OZStrW Base()
    {
        OZStrW sFolder = ProgramFolder();
        for (int nUp = 0; nUp < 4; ++nUp, sFolder += L"..\\")
        {
            if (Exists(sFolder + L"testbase\\skins"))
                return Full(sFolder + L"testbase\\");
        }
        return Root();
    }

    // The folder with everything below it, at any depth and length.
    static void Remove(const OZStrW& arg_sFolder)
    {
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW(Long(arg_sFolder + L"*").c_str(), &data);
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
                    DeleteFileW(Long(arg_sFolder + sName).c_str());
            } while (FindNextFileW(hFind, &data));
            FindClose(hFind);
        }
        RemoveDirectoryW(Long(arg_sFolder).c_str());
    }

    // The "\\?\" form of a drive's or a share's whole path (with backslashes only), which the system
    // takes at any length; any other path as it is.
    static OZStrW Long(const OZStrW& arg_sPath)
    {
        if (arg_sPath.size() >= 3 && arg_sPath[1] == L':' && arg_sPath[2] == L'\\')
            return L"\\\\?\\" + arg_sPath;
        if (arg_sPath.rfind(L"\\\\", 0) == 0 && arg_sPath.rfind(L"\\\\?\\", 0) != 0 &&
            arg_sPath.rfind(L"\\\\.\\", 0) != 0)
            return L"\\\\?\\UNC\\" + arg_sPath.substr(2);
        return arg_sPath;
    }
    // Writes the file at any length, making the folders on its way.
    static void WriteFile(const OZStrW& arg_sPath, const std::string& arg_sBytes)
    {
        for (size_t nSlash = arg_sPath.find(L'\\', 3); nSlash != OZStrW::npos;
             nSlash = arg_sPath.find(L'\\', nSlash + 1))
            CreateDirectoryW(Long(arg_sPath.substr(0, nSlash)).c_str(), nullptr);
        WriteBytes(Long(arg_sPath), arg_sBytes);
    }
    // The file's bytes at any length (empty when it cannot be read).
    static std::string ReadFile(const OZStrW& arg_sPath) { return ReadBytes(Long(arg_sPath)); }
    // Every file below the folder (its path below it) with its bytes: what a test compares to see
    // that nothing there was written.
    static std::map<OZStrW, std::string> Contents(const OZStrW& arg_sFolder, const OZStrW& arg_sBelow = OZStrW())
    {
        std::map<OZStrW, std::string> mapFiles;
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW(Long(arg_sFolder + arg_sBelow + L"*").c_str(), &data);
        for (BOOL bMore = hFind != INVALID_HANDLE_VALUE; bMore; bMore = FindNextFileW(hFind, &data))
        {
            const OZStrW sName = data.cFileName;
            if (sName == L"." || sName == L"..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            {
                const std::map<OZStrW, std::string> mapBelow = Contents(arg_sFolder, arg_sBelow + sName + L"\\");
                mapFiles.insert(mapBelow.begin(), mapBelow.end());
            }
            else
                mapFiles[arg_sBelow + sName] = ReadFile(arg_sFolder + arg_sBelow + sName);
        }
        if (hFind != INVALID_HANDLE_VALUE)
            FindClose(hFind);
        return mapFiles;
    }

    // How many files (not folders) lie directly in the folder.
    static size_t CountFiles(const OZStrW& arg_sFolder)
    {
        size_t nFiles = 0;
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW((arg_sFolder + L"*").c_str(), &data);
        for (BOOL bMore = hFind != INVALID_HANDLE_VALUE; bMore; bMore = FindNextFileW(hFind, &data))
            nFiles += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
        if (hFind != INVALID_HANDLE_VALUE)
            FindClose(hFind);
        return nFiles;
    }

    // The bytes of every file in the folder and the folders under it (ending with a backslash).
    static uint64_t BytesUnder(const OZStrW& arg_sFolder)
    {
        uint64_t nBytes = 0;
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW((arg_sFolder + L"*").c_str(), &data);
        for (BOOL bMore = hFind != INVALID_HANDLE_VALUE; bMore; bMore = FindNextFileW(hFind, &data))
        {
            const OZStrW sName = data.cFileName;
            if (sName == L"." || sName == L"..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                nBytes += BytesUnder(arg_sFolder + sName + L"\\");
            else
                nBytes += (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
        if (hFind != INVALID_HANDLE_VALUE)
            FindClose(hFind);
        return nBytes;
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
    // Writes a data folder's "Redirect.txt" naming the base folder, as the program reads it: UTF-16
    // after its mark, without the final backslash.
    static void WriteRedirect(const OZStrW& arg_sDataFolder, OZStrW arg_sBase)
    {
        if (!arg_sBase.empty() && arg_sBase.back() == L'\\')
            arg_sBase.pop_back();
        const OZStrW sFile = arg_sDataFolder +
                             (arg_sDataFolder.empty() || arg_sDataFolder.back() == L'\\' ? L"" : L"\\") +
                             L"Redirect.txt";
        WriteBytes(sFile, std::string("\xff\xfe", 2) + std::string(reinterpret_cast<const char*>(arg_sBase.c_str()),
                                                                   arg_sBase.size() * sizeof(wchar_t)));
    }
    static bool Exists(const OZStrW& arg_sPath)
    {
        return GetFileAttributesW(arg_sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

private:
    static OZStrW Full(const OZStrW& arg_sPath)
    {
        wchar_t szPath[MAX_PATH] = {};
        GetFullPathNameW(arg_sPath.c_str(), MAX_PATH, szPath, nullptr);
        return szPath;
    }

    OZStrW _sPath;
};

// The current folder moved for a test and put back when the object goes (declare it after the
// folders it moves into: they can only be removed once it is no longer current).
class OZTestCurrentFolder
{
public:
    OZTestCurrentFolder()
    {
        const DWORD nLength = GetCurrentDirectoryW(0, nullptr);
        _sWas.assign(nLength, L'\0');
        _sWas.resize(GetCurrentDirectoryW(nLength, &_sWas[0]));
    }
    ~OZTestCurrentFolder() { SetCurrentDirectoryW(_sWas.c_str()); }
    OZTestCurrentFolder(const OZTestCurrentFolder&) = delete;
    OZTestCurrentFolder& operator=(const OZTestCurrentFolder&) = delete;

    // False when the system refuses the folder.
    static bool Move(const OZStrW& arg_sFolder) { return SetCurrentDirectoryW(arg_sFolder.c_str()) != FALSE; }

private:
    OZStrW _sWas;
};
