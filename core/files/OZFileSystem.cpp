/*
 * Resolves names and paths into the forms the program and Windows need, and wraps the file,
 * registry, shell and dialog calls that use them. A name from outside goes through WholePath,
 * which finds the folder's root and lets the system resolve the joined text. Creating, moving,
 * copying and deleting then pass that path through SystemPath just before the system call, so long
 * paths work. Both folder walks recurse over OZFindFile and leave linked folders alone. The
 * dialogs share one replaceable pointer, which is read and set without a lock, so SetDialogs must
 * not run while another thread opens a dialog.
 */
#include "core/files/OZFileSystem.h"

#include "core/files/OZFindFile.h"
#include "core/system/OZRegistry.h"
#include "core/system/OZStartupOrder.h"
#include "core/text/OZGuid.h"
#include "core/text/OZString.h"

#include <cderr.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// The path with exactly one backslash at its end.
OZStrW WithBackslash(const OZStrW& arg_sPath)
{
    size_t nEnd = arg_sPath.size();
    // Strips the whole run of backslashes, so "C:\a\\" and "C:\a" both end as "C:\a\". An empty
    // path comes out as "\", so callers turn failures away before they get here.
    while (nEnd > 0 && arg_sPath[nEnd - 1] == L'\\')
        --nEnd;
    return OZStrW(arg_sPath.substr(0, nEnd)) + L"\\";
}

// folder + "\" + name, without doubling a backslash the folder already ends with.
OZStrW Join(const OZStrW& arg_sFolder, const OZStrW& arg_sName)
{
    if (!arg_sFolder.empty() && arg_sFolder.back() == L'\\')
        return arg_sFolder + arg_sName;
    // An empty folder gives "\name", which is the root of the current drive; the empty check in
    // DeleteFolderContents keeps its walk from starting there.
    return arg_sFolder + L"\\" + arg_sName;
}

// The longest path the system takes, in UTF-16 characters.
constexpr size_t kLongestPath = 32767;
// The longest name a file may have.
constexpr size_t kLongestName = 255;

// The module holding this code: in plug-in mode the host's executable is not ours.
HINSTANCE OwnModule()
{
    HMODULE hModule = nullptr;
    // The address of this very function picks the module. The reference count stays unchanged, so
    // the handle must not be freed.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModule), &hModule);
    return hModule;
}

// The common dialogs of the system.
class OZSystemDialogs : public OZFileSystem::IDialogs
{
public:
    // The one instance is a static object, so references are not counted and Release destroys
    // nothing.
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    bool ShowOpen(OPENFILENAMEW& arg_rofn) override { return GetOpenFileNameW(&arg_rofn) != FALSE; }
    bool ShowSave(OPENFILENAMEW& arg_rofn) override { return GetSaveFileNameW(&arg_rofn) != FALSE; }
    OZStrW ShowBrowse(BROWSEINFOW& arg_rbi) override
    {
        PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&arg_rbi);
        if (!pidl)
            return OZStrW();
        // A folder's path at any length the system allows.
        std::vector<wchar_t> vPath(kLongestPath + 1, L'\0');
        const BOOL bPath = SHGetPathFromIDListEx(pidl, vPath.data(), static_cast<DWORD>(vPath.size()), GPFIDL_DEFAULT);
        // The shell allocates the item list and the caller owns it. It is freed here, after the
        // path is read and before either result returns.
        CoTaskMemFree(pidl);
        // A chosen item with no place in the file system has no path and counts as no choice.
        return bPath ? OZStrW(vPath.data()) : OZStrW();
    }
};
OZSystemDialogs g_systemDialogs OZ_STARTUP(OZ_STARTUP_CORE);

// One body serves both the wide and the narrow version. "a/b\c.d.txt" gives "c.d.txt" with the
// extension and "c.d" without it; a name that is only an extension, such as ".ini", gives an empty
// text without it.
template <class S> S FileNameOf(const S& arg_sPath, uint32_t arg_bKeepExtension)
{
    // Built from the string's own character type, since a literal would fix one width. The closing
    // 0 ends the set for find_last_of.
    const typename S::value_type aSeparators[] = {'\\', '/', 0};
    const size_t nSlash = arg_sPath.find_last_of(aSeparators);
    S sName = nSlash == S::npos ? arg_sPath : S(arg_sPath.substr(nSlash + 1));
    if (!arg_bKeepExtension)
    {
        // The dot is looked for in the name alone, so one in a folder name cuts nothing off;
        // GetExtension searches the whole path instead.
        const size_t nDot = sName.rfind(static_cast<typename S::value_type>('.'));
        if (nDot != S::npos)
            sName = S(sName.substr(0, nDot));
    }
    return sName;
}

bool IsSeparator(wchar_t arg_c)
{
    return arg_c == L'\\' || arg_c == L'/';
}

// Plain ASCII letters only: a locale-aware test would also accept letters that cannot name a
// drive.
bool IsDriveLetter(wchar_t arg_c)
{
    return (arg_c >= L'A' && arg_c <= L'Z') || (arg_c >= L'a' && arg_c <= L'z');
}

// "\\?\" and "\\.\": the system takes what follows as it is written.
bool IsPrefixed(const OZStrW& arg_sPath)
{
    return arg_sPath.rfind(L"\\\\?\\", 0) == 0 || arg_sPath.rfind(L"\\\\.\\", 0) == 0;
}

// The path made full as the system reads it (relative to the current folder), at any length; the
// path itself when the system gives no answer.
OZStrW FullPathOf(const OZStrW& arg_sPath)
{
    // With no buffer the call returns the size needed, the closing zero included; the second call
    // returns the length without it.
    const DWORD nNeeded = GetFullPathNameW(arg_sPath.c_str(), 0, nullptr, nullptr);
    if (nNeeded == 0)
        return arg_sPath;
    std::wstring sFull(nNeeded, L'\0');
    const DWORD nLength = GetFullPathNameW(arg_sPath.c_str(), nNeeded, &sFull[0], nullptr);
    // A length that reaches nNeeded means the text did not fit, as when another thread moved to a
    // longer current folder between the two calls. The buffer then holds no usable path.
    if (nLength == 0 || nLength >= nNeeded)
        return arg_sPath;
    sFull.resize(nLength);
    return OZStrW(sFull);
}

// The root of a whole folder with its backslash: "X:\" for a drive's, "\\server\share\" for a share's,
// the prefix and its first part for another "\\?\" form; empty for anything else.
OZStrW RootOf(const OZStrW& arg_sFolder)
{
    // The separator after the colon is required: "C:x" has no root here, because it depends on the
    // drive's current folder. "C:/sets" gives "C:\".
    if (arg_sFolder.size() >= 3 && IsDriveLetter(arg_sFolder[0]) && arg_sFolder[1] == L':' &&
        IsSeparator(arg_sFolder[2]))
        return OZStrW(arg_sFolder.substr(0, 2)) + L"\\";
    size_t nFrom = 2;
    if (IsPrefixed(arg_sFolder))
        nFrom = 4;
    else if (arg_sFolder.size() < 3 || !IsSeparator(arg_sFolder[0]) || !IsSeparator(arg_sFolder[1]))
        return OZStrW();
    // A share's root is its server and its share; a prefixed form's its first part.
    const size_t nParts = IsPrefixed(arg_sFolder) ? 1 : 2;
    size_t nEnd = nFrom;
    // Each round moves nEnd just past the next separator. For "\\server\share\x" it goes from 2 to
    // 9 to 15, and the first 14 characters plus a backslash give "\\server\share\". For "\\?\C:\x"
    // a single round goes from 4 to 7 and gives "\\?\C:\".
    for (size_t nPart = 0; nPart < nParts; ++nPart)
    {
        const size_t nSeparator = arg_sFolder.find_first_of(L"\\/", nEnd);
        // The folder ends before its root does, as "\\server\share" without a closing backslash;
        // the whole text is then the root.
        if (nSeparator == OZStrW::npos)
            return OZStrW(arg_sFolder) + L"\\";
        nEnd = nSeparator + 1;
    }
    return OZStrW(arg_sFolder.substr(0, nEnd - 1)) + L"\\";
}

// A "\\?\" folder of a drive or a share in the form without the prefix: a relative name is read
// against it as the system reads names, its "." and ".." parts included.
OZStrW UnprefixedFolder(const OZStrW& arg_sFolder)
{
    // Eight characters are the length of the "\\?\UNC\" prefix: "\\?\UNC\server\share" becomes
    // "\\server\share".
    if (arg_sFolder.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\\\" + arg_sFolder.substr(8);
    if (arg_sFolder.rfind(L"\\\\?\\", 0) == 0 && arg_sFolder.size() >= 7 && IsDriveLetter(arg_sFolder[4]) &&
        arg_sFolder[5] == L':' && arg_sFolder[6] == L'\\')
        return arg_sFolder.substr(4);
    // Other prefixed forms have no plain spelling to fall back on and keep their prefix, which
    // WholePath later takes as the sign to join literally.
    return arg_sFolder;
}

// A forward slash counts as an ending too. An empty folder becomes "\", in which RootOf finds no
// root, so WholePath still notices that it has no folder to work with.
OZStrW WithSeparator(const OZStrW& arg_sFolder)
{
    return !arg_sFolder.empty() && IsSeparator(arg_sFolder.back()) ? arg_sFolder : OZStrW(arg_sFolder + L"\\");
}

}   // namespace

// Never null: it starts at the system's dialogs and SetDialogs turns null back into them, so the
// dialog methods call through it without a check.
OZFileSystem::IDialogs* OZFileSystem::_spDialogs = &g_systemDialogs;

void OZFileSystem::SetDialogs(IDialogs* arg_pDialogs)
{
    _spDialogs = arg_pDialogs ? arg_pDialogs : &g_systemDialogs;
}

// ---------------------------------------------------------------------------------------- folders

OZStrW OZFileSystem::GetSpecialFolder(int arg_nCsidl)
{
    wchar_t szPath[MAX_PATH] = {};
    // The last argument FALSE asks for the path without creating the folder. The call takes no
    // buffer size and expects room for MAX_PATH characters.
    if (!SHGetSpecialFolderPathW(nullptr, szPath, arg_nCsidl, FALSE) || !szPath[0])
        return OZStrW();
    return WithBackslash(szPath);
}

OZStrW OZFileSystem::GetUserDataFolder(const OZStrW& arg_sCompany, const OZStrW& arg_sProduct)
{
    OZStrW sFolder = GetSpecialFolder(CSIDL_APPDATA);
    // Going on with an empty base would build a relative path and create the folders inside the
    // current folder.
    if (sFolder.empty())
        return sFolder;
    sFolder += arg_sCompany + L"\\";
    // The company level must exist before the product level, since CreateDirectoryW makes one
    // level at a time. Its result is ignored: it also fails when the folder is already there, and
    // the path is returned either way.
    CreateDirectoryW(SystemPath(sFolder).c_str(), nullptr);
    sFolder += arg_sProduct + L"\\";
    CreateDirectoryW(SystemPath(sFolder).c_str(), nullptr);
    return sFolder;
}

OZStrW OZFileSystem::GetTempFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    const DWORD nLength = GetTempPathW(MAX_PATH, szPath);
    // When the buffer is too small the call returns the size it needs instead of a length, so a
    // value of MAX_PATH or more means nothing usable was written.
    if (nLength == 0 || nLength >= MAX_PATH)
        return OZStrW();
    return WithBackslash(szPath);
}

OZStrW OZFileSystem::GetTempFileName(const OZStrW& arg_sPrefix)
{
    const OZStrW sFolder = GetTempFolder();
    wchar_t szPath[MAX_PATH] = {};
    // The number 0 makes the system pick an unused name and create the file, which reserves it;
    // the caller has to delete it. Only the first three characters of the prefix are used. The
    // leading :: reaches the system function, because windows.h can rename this member to the same
    // name.
    if (sFolder.empty() || !::GetTempFileNameW(sFolder.c_str(), arg_sPrefix.c_str(), 0, szPath))
        return OZStrW();
    return szPath;
}

OZStrW OZFileSystem::GetCurrentFolder()
{
    const DWORD nNeeded = GetCurrentDirectoryW(0, nullptr);
    if (nNeeded == 0)
        return OZStrW();
    std::wstring sFolder(nNeeded, L'\0');
    const DWORD nLength = GetCurrentDirectoryW(nNeeded, &sFolder[0]);
    // Another thread may change the current folder between the calls. If the new one does not fit,
    // the result is empty rather than a broken path.
    if (nLength == 0 || nLength >= nNeeded)
        return OZStrW();
    sFolder.resize(nLength);
    return WithBackslash(OZStrW(sFolder));
}

OZStrW OZFileSystem::GetModulePath(const OZStrW& arg_sModule)
{
    // This only looks up a module that is already loaded: it loads nothing and adds no reference,
    // so there is nothing to free.
    HMODULE hModule = GetModuleHandleW(arg_sModule.empty() ? nullptr : arg_sModule.c_str());
    if (!hModule)
        return OZStrW();
    wchar_t szPath[MAX_PATH] = {};
    const DWORD nLength = GetModuleFileNameW(hModule, szPath, MAX_PATH);
    // A full buffer makes the call return MAX_PATH, so a longer path comes back cut to 259
    // characters.
    return OZStrW(szPath, nLength < MAX_PATH ? nLength : MAX_PATH - 1);
}

OZStrW OZFileSystem::GetModuleFolder(const OZStrW& arg_sModule)
{
    const OZStrW sPath = GetModulePath(arg_sModule);
    const size_t nSlash = sPath.rfind(L'\\');
    if (nSlash == OZStrW::npos)
        return OZStrW();
    if (nSlash == 0)
        return sPath;
    return OZStrW(sPath.substr(0, nSlash + 1));
}

OZStrW OZFileSystem::SystemPath(const OZStrW& arg_sPath)
{
    if (arg_sPath.empty() || IsPrefixed(arg_sPath))
        return arg_sPath;
    // The prefixed form is taken as it is written: no slashes, no "." or ".." parts.
    const OZStrW sFull = FullPathOf(arg_sPath);
    // With D:\sets as the current folder, "a/x.wav" becomes "\\?\D:\sets\a\x.wav".
    if (sFull.size() >= 3 && sFull[1] == L':' && sFull[2] == L'\\')
        return OZStrW(L"\\\\?\\" + sFull);
    // The two leading backslashes give way to the prefix: "\\nas\music\x.wav" becomes
    // "\\?\UNC\nas\music\x.wav". The prefixes are tested again because making a name full can
    // itself produce one: "nul" can turn into "\\.\nul", which must stay a device.
    if (sFull.rfind(L"\\\\", 0) == 0 && sFull.rfind(L"\\\\?\\", 0) != 0 && sFull.rfind(L"\\\\.\\", 0) != 0)
        return OZStrW(L"\\\\?\\UNC\\" + sFull.substr(2));
    return sFull;
}

bool OZFileSystem::IsEntryName(const OZStrW& arg_sName)
{
    if (arg_sName.empty() || arg_sName.size() > 255)
        return false;
    for (wchar_t c : arg_sName)
    {
        // The colon in this set refuses both drives ("C:x") and streams ("x.wav:s"). Zero is below
        // 0x20 and so is caught before wcschr, which would find it as the end of the set.
        if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c))
            return false;
    }
    // Windows drops trailing dots and blanks ("..." would name the folder itself).
    if (arg_sName.back() == L'.' || arg_sName.back() == L' ')
        return false;
    // Device names stay devices in any folder and with any extension ("nul.wav").
    OZStrW sBase = OZString::ToUpper(OZStrW(arg_sName.substr(0, arg_sName.find(L'.'))));
    // The base ends at the first dot, so "nul.tar.gz" is tested as "NUL". Blanks before that dot
    // do not hide a device either: "nul .wav" leaves "NUL " and is trimmed to "NUL".
    while (!sBase.empty() && sBase.back() == L' ')
        sBase.pop_back();
    static const wchar_t* const s_apszDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* pszDevice : s_apszDevices)
    {
        if (sBase.Equals(pszDevice))
            return false;
    }
    // Exactly one digit follows the port name, so "COM1" is refused and "COM10", with five
    // characters, passes. The superscript digits one to three count as port digits too.
    if (sBase.size() == 4 && (sBase.compare(0, 3, L"COM") == 0 || sBase.compare(0, 3, L"LPT") == 0) &&
        ((sBase[3] >= L'0' && sBase[3] <= L'9') || sBase[3] == L'\u00b9' || sBase[3] == L'\u00b2' ||
         sBase[3] == L'\u00b3'))
        return false;
    return true;
}

OZStrW OZFileSystem::WholePath(const OZStrW& arg_sName, const OZStrW& arg_sFolder)
{
    if (arg_sName.empty() || IsPrefixed(arg_sName))
        return arg_sName;
    const bool bShare = arg_sName.size() >= 2 && IsSeparator(arg_sName[0]) && IsSeparator(arg_sName[1]);
    const bool bDrive = arg_sName.size() >= 2 && IsDriveLetter(arg_sName[0]) && arg_sName[1] == L':';
    // These names are already whole, so the folder plays no part; the call only settles slashes
    // and "." or ".." parts. "C:x" fails the third test and goes on below.
    if (bShare || (bDrive && arg_sName.size() >= 3 && IsSeparator(arg_sName[2])))
        return FullPathOf(arg_sName);

    // The folder the name is relative to, whole itself.
    OZStrW sFolder = arg_sFolder.empty() ? GetCurrentFolder() : arg_sFolder;
    // A folder with no root, such as "sets", is relative itself and is first resolved against the
    // current folder by a nested call.
    if (RootOf(sFolder).empty() && !sFolder.empty())
        sFolder = WholePath(sFolder, OZStrW());
    // The prefix has to go before the join, because under "\\?\" the system would keep ".." as a
    // literal name. The separator lets the name be appended directly.
    sFolder = WithSeparator(UnprefixedFolder(sFolder));
    const OZStrW sRoot = RootOf(sFolder);
    // No usable folder, for instance because the current folder could not be read: the system
    // resolves the name on its own.
    if (sRoot.empty())
        return FullPathOf(arg_sName);
    // A folder the system takes as written (another "\\?\" form): joined as it is.
    const bool bLiteral = IsPrefixed(sFolder);
    // For a literal folder nothing is resolved, so "." and ".." parts of the name stay in the
    // result.
    const auto Joined = [bLiteral](const OZStrW& arg_sPath) { return bLiteral ? arg_sPath : FullPathOf(arg_sPath); };
    // Names like "C:\x" have already returned, so this is the drive-relative form. With the folder
    // "C:\sets\", "c:x.wav" becomes "C:\sets\x.wav", as drive letters are compared without case,
    // while "D:x.wav" is left to drive D's own current folder.
    if (bDrive)
    {
        // "C:x" is relative to drive C:'s current folder: the folder's, when it is on that drive.
        if (sFolder.size() >= 2 && sFolder[1] == L':' && std::towupper(sFolder[0]) == std::towupper(arg_sName[0]))
            return Joined(sFolder + arg_sName.substr(2));
        return FullPathOf(arg_sName);
    }
    // The root already ends with a backslash, so the name's first separator is dropped. "/x.wav"
    // against "\\nas\music\sets\" becomes "\\nas\music\x.wav".
    if (IsSeparator(arg_sName[0]))
        return Joined(sRoot + arg_sName.substr(1));
    return Joined(sFolder + arg_sName);
}

OZStrW OZFileSystem::PlainName(const OZStrW& arg_sName)
{
    size_t nStart = arg_sName.find_last_of(L"\\/");
    nStart = nStart == OZStrW::npos ? 0 : nStart + 1;
    // Only a name without separators can still start with its drive here: "C:x.wav" leaves
    // "x.wav". In "mix:1.wav" the colon is not a drive's and becomes '_' below.
    if (nStart == 0 && arg_sName.size() >= 2 && IsDriveLetter(arg_sName[0]) && arg_sName[1] == L':')
        nStart = 2;
    OZStrW sName = arg_sName.substr(nStart);
    // Done before the replacement, which cannot add a dot or blank at the end again. A name of
    // only dots, such as "..", ends up empty.
    while (!sName.empty() && (sName.back() == L'.' || sName.back() == L' '))
        sName.pop_back();
    for (wchar_t& rc : sName)
    {
        if (rc < 0x20 || std::wcschr(L"\\/:*?\"<>|", rc))
            rc = L'_';
    }
    return sName;
}

OZStrW OZFileSystem::SiblingTempPath(const OZStrW& arg_sTarget)
{
    static const wchar_t s_szSuffix[] = L".tmp";
    const size_t nSuffix = std::wcslen(s_szSuffix);
    // The suffix has four characters, so a name of 251 still fits with 255 in total, while one of
    // 252 gets the GUID name. GetFileName is asked to keep the extension, because the suffix is
    // added after it.
    if (arg_sTarget.empty() || GetFileName(arg_sTarget, 1).size() + nSuffix <= kLongestName)
        return arg_sTarget + s_szSuffix;
    // GetFolder keeps its closing separator, so the new name follows directly. Staying in the
    // target's folder keeps both files on one volume, where a rename is enough to replace the
    // target.
    return GetFolder(arg_sTarget) + OZGuid::NewString() + s_szSuffix;
}

void OZFileSystem::CreateFolder(const OZStrW& arg_sPath)
{
    if (!arg_sPath.empty())
        CreateDirectoryW(SystemPath(arg_sPath).c_str(), nullptr);
}

// ------------------------------------------------------------------------------------- path parts

OZStrW OZFileSystem::GetExtension(const OZStrW& arg_sPath, uint32_t arg_bWithDot)
{
    // A dot in a folder name counts when the file has none: "C:\my.sets\deck" gives ".sets\deck".
    const size_t nDot = arg_sPath.rfind(L'.');
    if (nDot == OZStrW::npos)
        return OZStrW();
    return OZString::ToLower(OZStrW(arg_sPath.substr(arg_bWithDot ? nDot : nDot + 1)));
}

bool OZFileSystem::HasExtension(const OZStrW& arg_sPath, const OZStrW& arg_sExtensions)
{
    const OZStrW sExtension = GetExtension(arg_sPath, 1);
    // The extension arrives in lower case, so the list must be written in lower case to match. The
    // leading dot is part of the search: "x.st3" does not match ".vst3". A file without any dot is
    // refused first, since an empty text would be found in every list.
    return !sExtension.empty() && arg_sExtensions.find(sExtension) != OZStrW::npos;
}

OZStrW OZFileSystem::GetFolder(const OZStrW& arg_sPath)
{
    const size_t nSlash = arg_sPath.find_last_of(L"\\/");
    // The separator stays as it was written, so folder and file name put together give the path
    // again. A bare name has an empty folder.
    return nSlash == OZStrW::npos ? OZStrW() : OZStrW(arg_sPath.substr(0, nSlash + 1));
}

OZStrW OZFileSystem::GetFileName(const OZStrW& arg_sPath, uint32_t arg_bKeepExtension)
{
    return FileNameOf(arg_sPath, arg_bKeepExtension);
}

std::string OZFileSystem::GetFileNameA(const std::string& arg_sPath, uint32_t arg_bKeepExtension)
{
    return FileNameOf(arg_sPath, arg_bKeepExtension);
}

// ------------------------------------------------------------------------------------------ files

void OZFileSystem::MoveFile(const OZStrW& arg_sSource, const OZStrW& arg_sTarget, uint32_t arg_bReplace)
{
    if (!arg_sSource.empty() && !arg_sTarget.empty())
        MoveFileExW(SystemPath(arg_sSource).c_str(), SystemPath(arg_sTarget).c_str(),
                    arg_bReplace ? MOVEFILE_REPLACE_EXISTING : 0);
}

bool OZFileSystem::CopyFile(const OZStrW& arg_sSource, const OZStrW& arg_sTarget, uint32_t arg_bOverwrite)
{
    if (arg_sSource.empty() || arg_sTarget.empty())
        return false;
    // The system's last argument means "fail if the target exists", the reverse of the overwrite
    // flag. The leading :: keeps the call from finding this class's own method, which windows.h
    // can rename to CopyFileW.
    return ::CopyFileW(SystemPath(arg_sSource).c_str(), SystemPath(arg_sTarget).c_str(),
                       arg_bOverwrite ? FALSE : TRUE) != FALSE;
}

OZVersion OZFileSystem::GetFileVersion(const OZStrW& arg_sPath)
{
    OZVersion version;
    wchar_t szPath[MAX_PATH] = {};
    if (arg_sPath.empty())
        GetModuleFileNameW(OwnModule(), szPath, MAX_PATH);
    else
        wcsncpy(szPath, arg_sPath.c_str(), MAX_PATH - 1);
    DWORD nHandle = 0;
    // Zero means no version resource or no readable file, and the untouched version goes back.
    const DWORD nSize = GetFileVersionInfoSizeW(szPath, &nHandle);
    if (!nSize)
        return version;
    OZVector<uint8_t> vInfo(nSize);
    VS_FIXEDFILEINFO* pFixed = nullptr;
    UINT nFixed = 0;
    // The path "\" asks for the fixed block at the root of the resource. pFixed points into vInfo
    // rather than to a copy, so vInfo has to live until the last field is read.
    if (!GetFileVersionInfoW(szPath, 0, nSize, vInfo.data()) ||
        !VerQueryValueW(vInfo.data(), L"\\", reinterpret_cast<void**>(&pFixed), &nFixed) || !pFixed ||
        nFixed < sizeof(VS_FIXEDFILEINFO))
        return version;
    // Each 32-bit value packs two 16-bit numbers, the higher one first: 0x00020005 gives major 2
    // and minor 5.
    version.nMajor = HIWORD(pFixed->dwFileVersionMS);
    version.nMinor = LOWORD(pFixed->dwFileVersionMS);
    version.nBuild = HIWORD(pFixed->dwFileVersionLS);
    version.nRevision = LOWORD(pFixed->dwFileVersionLS);
    // The debug flag is tested first and wins when both flags are set.
    version.nKind = (pFixed->dwFileFlags & VS_FF_DEBUG)        ? OZVersion::kDebug
                    : (pFixed->dwFileFlags & VS_FF_PRERELEASE) ? OZVersion::kPreRelease
                                                               : OZVersion::kRelease;
    return version;
}

void OZFileSystem::DeleteFolderContents(const OZStrW& arg_sFolder)
{
    if (arg_sFolder.empty())
        return;
    for (OZFindFile find(Join(arg_sFolder, L"*.*")); find.IsValid(); find.Next())
    {
        // The "." and ".." entries are folders too: following them would enter this folder again
        // and then its parent.
        if (find.IsDots())
            continue;
        const OZStrW sPath = Join(arg_sFolder, find.GetData().cFileName);
        // A failed delete, as for a read-only file or one in use, is passed over and the walk goes
        // on. A link to a file is removed itself, not the file it points to.
        if (!find.IsFolder())
            DeleteFileW(SystemPath(sPath).c_str());
        else if (!(find.GetData().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            DeleteFolderContents(sPath);   // a junction leads outside: its target is not ours to empty
    }
}

// ------------------------------------------------------------------------------------------ shell

void OZFileSystem::RegisterFileType(const OZStrW& arg_sExtension, const OZStrW& arg_sDescription,
                                    const OZStrW& arg_sTypeName, const OZStrW& arg_sIcon, const OZStrW& arg_sExecutable,
                                    const OZStrW& arg_sOpenVerb, uint32_t arg_bForce)
{
    if (arg_sExtension.empty() || arg_sTypeName.empty())
        return;
    // "wav" and ".wav" both lead to the key ".wav".
    const OZStrW sExtension = arg_sExtension[0] == L'.' ? arg_sExtension : OZStrW(L"." + arg_sExtension);
    const OZStrW sClasses = L"Software\\Classes\\";
    OZStrW sRegistered;
    // Without force an association already in place keeps its values, and only what it lacks is
    // added (the plug-in library registers the types without the program's open command).
    const bool bKeep = !arg_bForce &&
                       OZRegistry::GetString(HKEY_CURRENT_USER, sClasses + sExtension, L"", sRegistered) &&
                       sRegistered == arg_sTypeName;
    // Set by the first real write, so a call that changes nothing leaves the shell undisturbed.
    bool bWritten = false;
    // Writes the default value of one key, unless the association is being kept and that value is
    // already there. An extension that names a different type is not kept, so it is taken over
    // even without force.
    const auto Write = [&](const OZStrW& arg_sKey, const OZStrW& arg_sValue) {
        OZStrW sPresent;
        if (bKeep && OZRegistry::GetString(HKEY_CURRENT_USER, arg_sKey, L"", sPresent))
            return;
        OZRegistry::SetString(HKEY_CURRENT_USER, arg_sKey, L"", arg_sValue);
        bWritten = true;
    };
    // bKeep must be settled before this write: afterwards the extension names the type in any
    // case, and the old state can no longer be told.
    Write(sClasses + sExtension, arg_sTypeName);
    Write(sClasses + arg_sTypeName, arg_sDescription);
    Write(sClasses + arg_sTypeName + L"\\DefaultIcon\\", arg_sIcon);
    // Without an executable the open verb and command are left as they are, including those from
    // an earlier call.
    if (!arg_sExecutable.empty())
    {
        Write(sClasses + arg_sTypeName + L"\\shell\\open", arg_sOpenVerb);
        // The quotes keep a program or document path with blanks as one argument; the shell puts
        // the document's path in place of %1.
        Write(sClasses + arg_sTypeName + L"\\shell\\open\\command", L"\"" + arg_sExecutable + L"\" \"%1\"");
    }
    if (!bWritten)
        return;
    // Tells the shell that associations have changed, so that it reads the types and icons again.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

HANDLE OZFileSystem::ShellOpen(const OZStrW& arg_sFile, const OZStrW& arg_sParameters, uint32_t arg_bWait)
{
    if (arg_sFile.empty())
        return nullptr;
    SHELLEXECUTEINFOW sei = {};
    sei.cbSize = sizeof(sei);
    // The first flag makes the shell hand over the process handle, which the wait and the return
    // value need; the second suppresses its error boxes.
    sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    sei.lpVerb = L"Open";
    sei.lpFile = arg_sFile.c_str();
    sei.lpParameters = arg_sParameters.empty() ? nullptr : arg_sParameters.c_str();
    sei.nShow = SW_SHOW;
    if (!ShellExecuteExW(&sei))
        return nullptr;
    // The handle can be null after a success, when a program already running takes the document.
    // There is nothing to wait for then, and a null result does not prove a failure. The wait has
    // no time limit and blocks the calling thread.
    if (arg_bWait && sei.hProcess)
        WaitForSingleObject(sei.hProcess, INFINITE);
    return sei.hProcess;
}

// ---------------------------------------------------------------------------------------- dialogs

void OZFileSystem::_BuildFilter(const OZStrW& arg_sFilter, OZBuffer& arg_rBuffer)
{
    OZStrW sText;
    // Entries are separated by '@', and '?' divides description from extensions. "Audio?.wav.mp3"
    // becomes "Audio (*.wav;*.mp3)", a zero, "*.wav;*.mp3" and another zero.
    for (const OZStrW& sEntry : OZString::Split(arg_sFilter, L'@'))
    {
        const OZVector<OZStrW> vsParts = OZString::Split(sEntry, L'?');
        if (vsParts.empty())
            continue;
        const OZStrW& sDescription = vsParts.front();
        OZStrW sPatterns;
        for (size_t i = 0; i < vsParts.back().size(); ++i)
        {
            const wchar_t c = vsParts.back()[i];
            // Each dot opens a new pattern: the first gets "*" in front of it, later ones ";*", so
            // ".wav.mp3" turns into "*.wav;*.mp3".
            if (c == L'.')
                sPatterns += i == 0 ? L"*" : L";*";
            sPatterns += c;
        }
        // '?' stands in for the zeros while the text is built. It cannot clash with the content,
        // because it is the character the entry was split at.
        sText += sDescription + L" (" + sPatterns + L")?" + sPatterns + L"?";
    }
    // The extra character is the second zero that ends the list. The loop below does not write it,
    // so it has to come out of Init already zero.
    arg_rBuffer.Init((sText.size() + 1) * sizeof(wchar_t), true);
    wchar_t* pszOut = arg_rBuffer.DataAs<wchar_t>();
    for (size_t i = 0; i < sText.size(); ++i)
        pszOut[i] = sText[i] == L'?' ? L'\0' : sText[i];
}

OZStrW OZFileSystem::_FileDialog(bool arg_bSave, HWND arg_hwndOwner, const OZStrW& arg_sFileName,
                                 const OZStrW& arg_sFilter)
{
    OZBuffer filter;
    _BuildFilter(arg_sFilter, filter);
    // Room for the longest path the system takes (and the initial name); more when the system asks.
    size_t nChars = std::max(kLongestPath + 1, arg_sFileName.size() + 1);
    // Two showings at most: the second has the size the first one asked for, and if that fails as
    // well the answer is empty.
    for (int nShown = 0; nShown < 2; ++nShown)
    {
        // A fresh buffer each round, because a dialog that ran out of room has overwritten the
        // start of the initial name with the needed size.
        std::vector<wchar_t> vFile(nChars, L'\0');
        std::copy(arg_sFileName.begin(), arg_sFileName.end(), vFile.begin());

        OPENFILENAMEW ofn = {};
        ofn.lStructSize = sizeof(ofn);
        ofn.hwndOwner = arg_hwndOwner;
        ofn.hInstance = OwnModule();
        ofn.lpstrFilter = filter.DataAs<wchar_t>();
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = vFile.data();
        ofn.nMaxFile = static_cast<DWORD>(nChars);
        bool bChosen;
        // The current folder stays where it was: a dialog that moved it would move every name that
        // was ever read relative to it.
        if (arg_bSave)
        {
            ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_EXPLORER | OFN_NOCHANGEDIR;
            // A name typed without extension gets the extension of the selected filter.
            ofn.lpstrDefExt = L"xxx";
            bChosen = _spDialogs->ShowSave(ofn);
        }
        else
        {
            ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
            bChosen = _spDialogs->ShowOpen(ofn);
        }
        // Ends the text even if a replaced dialog filled the buffer to its last character. The
        // size in the first character is not touched, as the buffer has at least 32768.
        vFile.back() = 0;
        if (bChosen)
            return OZStrW(vFile.data());
        // The chosen path did not fit: the first character holds the size it needs, and the user is
        // asked again with room for it.
        const size_t nNeeded = vFile[0];
        // The error has to be asked for before another common dialog runs, as it describes the
        // latest one. It also decides whether the first character is a size at all: after a cancel
        // it may be a letter of the initial name. A size no larger than the present one would only
        // fail again.
        if (_spDialogs->LastError() != FNERR_BUFFERTOOSMALL || nNeeded <= nChars)
            return OZStrW();
        nChars = nNeeded;
    }
    return OZStrW();
}

OZStrW OZFileSystem::OpenFileDialog(HWND arg_hwndOwner, const OZStrW& arg_sFileName, const OZStrW& arg_sFilter)
{
    return _FileDialog(false, arg_hwndOwner, arg_sFileName, arg_sFilter);
}

OZStrW OZFileSystem::SaveFileDialog(HWND arg_hwndOwner, const OZStrW& arg_sFileName, const OZStrW& arg_sFilter)
{
    return _FileDialog(true, arg_hwndOwner, arg_sFileName, arg_sFilter);
}

OZStrW OZFileSystem::BrowseForFolder(const OZStrW& arg_sTitle)
{
    BROWSEINFOW bi = {};
    bi.lpszTitle = arg_sTitle.c_str();
    // The new dialog style needs COM initialised on the calling thread. No owner window is set, so
    // the dialog does not disable the program's windows.
    bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_SHAREABLE;
    return _spDialogs->ShowBrowse(bi);
}

// --------------------------------------------------------------------------------------- scanning

OZFileSystem::FOLDERNODE OZFileSystem::ScanFolder(const OZStrW& arg_sFolder, const OZStrW& arg_sExtensions)
{
    FOLDERNODE node;
    node.sPath = arg_sFolder;
    for (OZFindFile find(Join(arg_sFolder, L"*.*")); find.IsValid(); find.Next())
    {
        if (find.IsDots())
            continue;
        const OZStrW sPath = Join(arg_sFolder, find.GetData().cFileName);
        if (find.IsFolder())
        {
            // A junction or link may lead back up the tree (the scan would repeat itself) or outside it.
            if (find.GetData().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                continue;
            FOLDERNODE child = ScanFolder(sPath, arg_sExtensions);
            // Folders with nothing accepted below them are dropped, so below the top a node
            // without entries is a file. The top node comes back even when it is empty.
            if (!child.vEntries.empty())
                node.vEntries.push_back(std::move(child));
        }
        else if (HasExtension(find.GetData().cFileName, arg_sExtensions))
        {
            FOLDERNODE leaf;
            leaf.sPath = sPath;
            node.vEntries.push_back(std::move(leaf));
        }
    }
    return node;
}

void OZFileSystem::FreeFolderNodes(OZVector<FOLDERNODE>& arg_rvNodes)
{
    // The swap hands the nodes to an empty temporary, whose end frees the whole tree together with
    // the list's own storage; clearing the list could keep that storage.
    OZVector<FOLDERNODE>().swap(arg_rvNodes);
}
