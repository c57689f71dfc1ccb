#include "app/OZKeptProjects.h"

#include "app/OZApplication.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/text/OZGuid.h"

#include <cwchar>
#include <set>

namespace {

const wchar_t kExtension[] = L".nxp";
const size_t kGuidChars = 38;   // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"

OZStrW Quoted(const OZStrW& arg_sText)
{
    return L"\"" + arg_sText + L"\"";
}

bool Exists(const OZStrW& arg_sPath)
{
    return GetFileAttributesW(OZFileSystem::SystemPath(arg_sPath).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool EndsWith(const OZStrW& arg_sText, const wchar_t* arg_pszEnd)
{
    const size_t nEnd = std::wcslen(arg_pszEnd);
    return arg_sText.size() >= nEnd && arg_sText.compare(arg_sText.size() - nEnd, nEnd, arg_pszEnd) == 0;
}

// How long the end of the text is that DatedName and FreePath appended: " yyyy-mm-dd hh-mm-ss",
// maybe followed by " (n)"; 0 when it has no such end.
size_t DatedEnd(const OZStrW& arg_sText)
{
    size_t nNumber = 0;
    const size_t nOpen = arg_sText.rfind(L" (");
    if (nOpen != OZStrW::npos && arg_sText.back() == L')' && arg_sText.size() >= nOpen + 4 &&
        arg_sText.find_first_not_of(L"0123456789", nOpen + 2) == arg_sText.size() - 1)
        nNumber = arg_sText.size() - nOpen;
    const wchar_t kForm[] = L" 0000-00-00 00-00-00";
    const size_t nForm = std::wcslen(kForm);
    if (arg_sText.size() <= nForm + nNumber)
        return 0;
    const size_t nStart = arg_sText.size() - nNumber - nForm;
    for (size_t i = 0; i < nForm; ++i)
    {
        const wchar_t c = arg_sText[nStart + i];
        if (kForm[i] == L'0' ? (c < L'0' || c > L'9') : c != kForm[i])
            return 0;
    }
    return nForm + nNumber;
}

// A project's name as a file name's beginning: a kept project kept again keeps its own name (the
// times and numbers earlier keeps appended go), what no file name may hold becomes "_", and a name
// that is empty or only dots and blanks becomes "Project".
OZStrW SafeName(const OZStrW& arg_sProject)
{
    OZStrW sName;
    for (const wchar_t c : arg_sProject)
        sName += (c < 32 || std::wcschr(L"<>:\"/\\|?*", c)) ? L'_' : c;
    for (size_t nEnd = DatedEnd(sName); nEnd != 0; nEnd = DatedEnd(sName))
        sName.erase(sName.size() - nEnd);
    if (sName.find_first_not_of(L". ") == OZStrW::npos)
        sName = L"Project";
    return sName;
}

// "<name> <yyyy-mm-dd hh-mm-ss>" of a time.
OZStrW DatedName(const OZStrW& arg_sName, const SYSTEMTIME& arg_rTime)
{
    wchar_t szDate[32] = {};
    swprintf(szDate, 32, L" %04u-%02u-%02u %02u-%02u-%02u", arg_rTime.wYear, arg_rTime.wMonth, arg_rTime.wDay,
             arg_rTime.wHour, arg_rTime.wMinute, arg_rTime.wSecond);
    return arg_sName + szDate;
}

// A path in the folder for a file of that name (without extension) that no file has yet: " (2)",
// " (3)" and so on when the name is taken.
OZStrW FreePath(const OZStrW& arg_sFolder, const OZStrW& arg_sName)
{
    OZStrW sPath = arg_sFolder + arg_sName + kExtension;
    for (int n = 2; Exists(sPath) && n < 1000; ++n)
        sPath = arg_sFolder + arg_sName + L" (" + std::to_wstring(n) + L")" + kExtension;
    return sPath;
}

// Whether the file name is an instance's copy, "<project> {GUID}.nxp": its project and GUID.
bool ReadCopyName(const OZStrW& arg_sName, OZStrW& arg_rsProject, OZStrW& arg_rsGuid)
{
    const size_t nExtension = std::wcslen(kExtension);
    if (arg_sName.size() < kGuidChars + 1 + nExtension)
        return false;
    const size_t nGuid = arg_sName.size() - nExtension - kGuidChars;
    if (arg_sName[nGuid] != L'{' || arg_sName[nGuid + kGuidChars - 1] != L'}' ||
        (nGuid > 0 && arg_sName[nGuid - 1] != L' '))
        return false;
    arg_rsGuid = arg_sName.substr(nGuid, kGuidChars);
    arg_rsProject = nGuid > 0 ? OZStrW(arg_sName.substr(0, nGuid - 1)) : OZStrW();
    return true;
}

void MakeFolders()
{
    CreateDirectoryW(OZFileSystem::SystemPath(OZKeptProjects::Folder()).c_str(), nullptr);
    CreateDirectoryW(OZFileSystem::SystemPath(OZKeptProjects::UnseenFolder()).c_str(), nullptr);
}

}   // namespace

OZStrW OZKeptProjects::Folder()
{
    return OZApplication::_sUserFolder + L"Kept projects\\";
}

OZKeptProjects::~OZKeptProjects()
{
    Forget();
}

bool OZKeptProjects::WriteCopy(const OZStrW& arg_sProject, const WRITER& arg_fnWrite)
{
    if (OZApplication::_sUserFolder.empty())
        return false;
    MakeFolders();
    if (_hLock == INVALID_HANDLE_VALUE)
    {
        // The lock lives exactly as long as this instance's handle on it: the system deletes it when
        // the handle goes, the process's end included, and nobody else can delete it meanwhile.
        if (_sGuid.empty())
            _sGuid = OZGuid::NewString();
        _hLock = CreateFileW(OZFileSystem::SystemPath(UnseenFolder() + _sGuid + L".lock").c_str(),
                             GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (_hLock == INVALID_HANDLE_VALUE)
            return false;
    }
    const OZStrW sCopy = UnseenFolder() + SafeName(arg_sProject) + L" " + _sGuid + kExtension;
    if (!arg_fnWrite(sCopy))
        return false;
    // The project took another name (a save under another one): the copy under the old name goes.
    if (!_sCopy.empty() && _sCopy != sCopy)
        DeleteFileW(OZFileSystem::SystemPath(_sCopy).c_str());
    _sCopy = sCopy;
    return true;
}

void OZKeptProjects::Forget()
{
    if (!_sCopy.empty())
        DeleteFileW(OZFileSystem::SystemPath(_sCopy).c_str());
    _sCopy.clear();
    if (_hLock != INVALID_HANDLE_VALUE)
        CloseHandle(_hLock);
    _hLock = INVALID_HANDLE_VALUE;
}

OZStrW OZKeptProjects::Keep(const OZStrW& arg_sProject, bool arg_bCopyCurrent, const WRITER& arg_fnWrite)
{
    OZStrW sKept;
    if (!OZApplication::_sUserFolder.empty())
    {
        MakeFolders();
        SYSTEMTIME sNow;
        GetLocalTime(&sNow);
        const OZStrW sPath = FreePath(UnseenFolder(), DatedName(SafeName(arg_sProject), sNow));
        const auto TakeCopy = [&] {
            if (_sCopy.empty() ||
                !MoveFileW(OZFileSystem::SystemPath(_sCopy).c_str(), OZFileSystem::SystemPath(sPath).c_str()))
                return false;
            _sCopy.clear();
            return true;
        };
        // The copy's file becomes the kept one when it is current: nothing is written twice. An older
        // copy is still better than nothing when the project cannot be written now.
        if ((arg_bCopyCurrent && TakeCopy()) || arg_fnWrite(sPath) || TakeCopy())
            sKept = sPath;
    }
    Forget();
    return sKept;
}

OZStrW OZKeptProjects::TakeUnseen()
{
    if (OZApplication::_sUserFolder.empty())
        return OZStrW();
    const OZStrW sUnseen = UnseenFolder();
    // Names passed over in this process: a file that cannot be moved is not tried again and again.
    static std::set<OZStrW> s_setPassed;
    WIN32_FIND_DATAW data;
    const HANDLE hFind = FindFirstFileW(OZFileSystem::SystemPath(sUnseen + L"*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return OZStrW();
    OZStrW sTaken;
    do
    {
        const OZStrW sName = data.cFileName;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !EndsWith(sName, kExtension) ||
            s_setPassed.count(sName))
            continue;
        OZStrW sProject, sGuid, sShown;
        if (ReadCopyName(sName, sProject, sGuid))
        {
            // A running instance's copy: its lock stands and cannot be deleted while it runs.
            const OZStrW sLock = sUnseen + sGuid + L".lock";
            if (Exists(sLock) && !DeleteFileW(OZFileSystem::SystemPath(sLock).c_str()))
                continue;
            SYSTEMTIME sTime;
            FILETIME sLocal;
            FileTimeToLocalFileTime(&data.ftLastWriteTime, &sLocal);
            FileTimeToSystemTime(&sLocal, &sTime);
            sShown = DatedName(sProject.empty() ? OZStrW(L"Project") : sProject, sTime);
        }
        else
            sShown = sName.substr(0, sName.size() - std::wcslen(kExtension));
        const OZStrW sTarget = FreePath(Folder(), sShown);
        if (MoveFileW(OZFileSystem::SystemPath(sUnseen + sName).c_str(), OZFileSystem::SystemPath(sTarget).c_str()))
        {
            sTaken = sTarget;
            break;
        }
        s_setPassed.insert(sName);
        OZLog::Write(0, L"Can't move the kept project " + Quoted(sUnseen + sName) + L" to " + Quoted(sTarget),
                     L"OZKeptProjects::TakeUnseen", __LINE__, OZLog::kWarning);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return sTaken;
}

void OZKeptProjects::PutBack(const OZStrW& arg_sPath)
{
    MakeFolders();
    const OZStrW sTarget = FreePath(UnseenFolder(), OZFileSystem::GetFileName(arg_sPath, 0));
    MoveFileW(OZFileSystem::SystemPath(arg_sPath).c_str(), OZFileSystem::SystemPath(sTarget).c_str());
}
