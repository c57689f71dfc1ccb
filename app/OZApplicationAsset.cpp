#include "app/OZApplicationAsset.h"

#include "core/files/OZFileCloser.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/system/OZStartupOrder.h"
#include "core/text/OZGuid.h"
#include "core/text/OZString.h"
#include "rack/AcceptAppTag.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>

OZApplication::ASSET::FILES OZApplication::ASSET::_sFiles OZ_STARTUP(OZ_STARTUP_CORE)(8);
OZStrW OZApplication::ASSET::_sFolder OZ_STARTUP(OZ_STARTUP_CORE);

namespace {

const char kMarker[21] = "OZApplication::ASSET";   // 20 characters and the zero byte
const size_t kMarkerSize = 21;
const size_t kHeaderSize = 25;   // marker and entry count
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
const size_t kDeclarationSize = 39;
const uint32_t kChunk = 1u << 20;              // bytes per copy step
const uint64_t kMaxEmbedded = 0xFFFFFFFFull;   // an entry's size is a 32-bit field

uint32_t ReadU32(const uint8_t* arg_p)
{
    return static_cast<uint32_t>(arg_p[0]) | (static_cast<uint32_t>(arg_p[1]) << 8) |
           (static_cast<uint32_t>(arg_p[2]) << 16) | (static_cast<uint32_t>(arg_p[3]) << 24);
}

void PutU32(uint8_t* arg_p, uint32_t arg_n)
{
    arg_p[0] = static_cast<uint8_t>(arg_n);
    arg_p[1] = static_cast<uint8_t>(arg_n >> 8);
    arg_p[2] = static_cast<uint8_t>(arg_n >> 16);
    arg_p[3] = static_cast<uint8_t>(arg_n >> 24);
}

void Log(const OZStrW& arg_sText, const wchar_t* arg_pszSource, uint32_t arg_nLine, uint32_t arg_nKind)
{
    OZLog::Write(0, arg_sText, arg_pszSource, arg_nLine, arg_nKind);
}

OZStrW Quoted(const OZStrW& arg_sText)
{
    return L"\"" + arg_sText + L"\"";
}

// Writes the file's cached data through to the disk (through a handle of its own: the flush covers
// every write made to the file, whichever handle made it).
bool FlushToDisk(const OZStrW& arg_sPath)
{
    const HANDLE hFile =
        CreateFileW(OZFileSystem::SystemPath(arg_sPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    const bool bFlushed = FlushFileBuffers(hFile) != 0;
    CloseHandle(hFile);
    return bFlushed;
}

// Whether the path lies in the program's temp folder.
bool InTempFolder(const OZStrW& arg_sPath)
{
    const OZStrW sTemp = OZApplication::GetTempDir();
    const int nTemp = static_cast<int>(sTemp.size());
    return nTemp > 0 && arg_sPath.size() > sTemp.size() &&
           CompareStringOrdinal(arg_sPath.c_str(), nTemp, sTemp.c_str(), nTemp, TRUE) == CSTR_EQUAL;
}

// ---- project folders and their owners

const wchar_t kFolderPrefix[] = L"Project ";
const size_t kGuidChars = 38;   // "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"

// Whether the file holds exactly these bytes (read through a handle that refuses no reader).
bool HoldsBytes(const OZStrW& arg_sPath, const uint8_t* arg_pData, uint64_t arg_nSize)
{
    OZFile file;
    if (!file.Open(arg_sPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0) ||
        file.GetSize() != arg_nSize)
        return false;
    OZVector<uint8_t> vChunk(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(arg_nSize, 1), kChunk)));
    for (uint64_t nDone = 0; nDone < arg_nSize;)
    {
        const uint32_t nStep = static_cast<uint32_t>(std::min<uint64_t>(arg_nSize - nDone, vChunk.size()));
        if (file.Read(vChunk.data(), nStep) != nStep || std::memcmp(vChunk.data(), arg_pData + nDone, nStep) != 0)
            return false;
        nDone += nStep;
    }
    return true;
}

// Whether the path names a file directly in the folder (which ends in a backslash).
bool IsDirectlyIn(const OZStrW& arg_sPath, const OZStrW& arg_sFolder)
{
    return arg_sPath.size() > arg_sFolder.size() && arg_sPath.compare(0, arg_sFolder.size(), arg_sFolder) == 0 &&
           arg_sPath.find(L'\\', arg_sFolder.size()) == OZStrW::npos;
}

// The name on the disk of a file extracted where its own name is taken: a new braced GUID and a dot
// before it, the name's beginning left out where the whole would pass a file name's 255 characters (a
// name read from an older file can be that long). The map and every reader still know it by the
// entry's name, which is what a save embeds it under again.
OZStrW AsideName(const OZStrW& arg_sName)
{
    const size_t nKept = 255 - (kGuidChars + 1);
    return OZGuid::NewString() + L"." +
           (arg_sName.size() > nKept ? OZStrW(arg_sName.substr(arg_sName.size() - nKept)) : arg_sName);
}

uint64_t FileTimeOf(const FILETIME& arg_rTime)
{
    return (static_cast<uint64_t>(arg_rTime.dwHighDateTime) << 32) | arg_rTime.dwLowDateTime;
}

// When the process started (0 when it cannot be asked).
uint64_t StartTimeOf(HANDLE arg_hProcess)
{
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(arg_hProcess, &created, &ended, &kernel, &user))
        return 0;
    return FileTimeOf(created);
}

// This process as a project folder names its owner: "<process id>.<start time, 16 hex digits>". A
// process id alone would be taken for its owner's once the system gives the id to a new process.
const OZStrW& OwnerTag()
{
    static const OZStrW s_sTag = [] {
        wchar_t szTag[48] = {};
        const uint64_t nStart = StartTimeOf(GetCurrentProcess());
        swprintf(szTag, 48, L"%lu.%08lX%08lX", static_cast<unsigned long>(GetCurrentProcessId()),
                 static_cast<unsigned long>(nStart >> 32), static_cast<unsigned long>(nStart & 0xFFFFFFFFu));
        return OZStrW(szTag);
    }();
    return s_sTag;
}

// Reads "Project {GUID} <id>.<start>" (a folder's name); false for any other form.
bool ReadOwner(const OZStrW& arg_sName, DWORD& arg_rnProcess, uint64_t& arg_rnStart)
{
    const size_t nPrefix = std::wcslen(kFolderPrefix);
    if (arg_sName.compare(0, nPrefix, kFolderPrefix) != 0 || arg_sName.size() < nPrefix + kGuidChars + 4)
        return false;
    if (arg_sName[nPrefix] != L'{' || arg_sName[nPrefix + kGuidChars - 1] != L'}' ||
        arg_sName[nPrefix + kGuidChars] != L' ')
        return false;
    const OZStrW sOwner = arg_sName.substr(nPrefix + kGuidChars + 1);
    const size_t nDot = sOwner.find(L'.');
    if (nDot == 0 || nDot == OZStrW::npos || nDot > 10 || sOwner.size() != nDot + 17)
        return false;
    uint64_t nProcess = 0;
    for (size_t i = 0; i < nDot; ++i)
    {
        if (sOwner[i] < L'0' || sOwner[i] > L'9')
            return false;
        nProcess = nProcess * 10 + static_cast<uint64_t>(sOwner[i] - L'0');
    }
    uint64_t nStart = 0;
    for (size_t i = nDot + 1; i < sOwner.size(); ++i)
    {
        const wchar_t c = sOwner[i];
        const int nDigit = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
        if (nDigit < 0)
            return false;
        nStart = (nStart << 4) | static_cast<uint64_t>(nDigit);
    }
    if (nProcess > 0xFFFFFFFFull)
        return false;
    arg_rnProcess = static_cast<DWORD>(nProcess);
    arg_rnStart = nStart;
    return true;
}

// Whether the process that made a folder may still run. Only a process that is certainly gone (no
// process of that id, one that has ended, or another one started since under the same id) is not;
// a process this one may not ask about counts as running.
bool OwnerMayRun(DWORD arg_nProcess, uint64_t arg_nStart)
{
    const HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, arg_nProcess);
    if (!hProcess)
        return GetLastError() != ERROR_INVALID_PARAMETER;
    bool bRuns = WaitForSingleObject(hProcess, 0) != WAIT_OBJECT_0;
    const uint64_t nStart = StartTimeOf(hProcess);
    if (nStart != 0 && nStart != arg_nStart)
        bRuns = false;
    CloseHandle(hProcess);
    return bRuns;
}

}   // namespace

// ---------------------------------------------------------------- names

size_t OZApplication::ASSET::NAMEHASH::operator()(const OZStrW& arg_sName) const
{
    return std::hash<std::wstring>()(OZString::ToUpper(arg_sName));
}

const OZStrW* OZApplication::ASSET::FindFile(const OZStrW& arg_sName)
{
    if (_sFiles.empty())
        return nullptr;
    const auto it = _sFiles.find(arg_sName);
    if (it != _sFiles.end())
        return &it->second;
    // Names that differ only in case share the bucket of the upper-case name.
    const OZStrW sUpper = OZString::ToUpper(arg_sName);
    const size_t nBucket = _sFiles.bucket(arg_sName);
    const FILES::value_type* pFound = nullptr;
    for (auto itIn = _sFiles.cbegin(nBucket); itIn != _sFiles.cend(nBucket); ++itIn)
    {
        if (itIn->first.size() == arg_sName.size() && OZString::ToUpper(itIn->first) == sUpper &&
            (!pFound || itIn->first < pFound->first))
            pFound = &*itIn;
    }
    return pFound ? &pFound->second : nullptr;
}

// ---------------------------------------------------------------- writing

OZApplication::ASSET OZApplication::ASSET::New(const std::string& arg_sRootName, const OZStrW& arg_sTarget)
{
    ASSET asset;
    static_cast<OZXmlElement&>(asset) = OZXmlElement::Create(arg_sRootName);
    asset.SetAttrStrW("app", OZApplication::_sAppId);
    asset.SetAttrStrW("ver", OZVersion::ToString(OZApplication::_sVersion));
    asset._sTarget = arg_sTarget;
    asset._doc = OZXmlDocument::New();
    asset._nEntries = 1;   // the place of the XML entry
    if (arg_sTarget.empty())
        return asset;
    asset._sTempPath = OZFileSystem::SiblingTempPath(arg_sTarget);
    if (!asset._file.Open(asset._sTempPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0))
        asset._Fail(L"can't create " + Quoted(asset._sTempPath), L"OZApplication::ASSET::New", __LINE__);
    return asset;
}

void OZApplication::ASSET::_Fail(const OZStrW& arg_sWhat, const wchar_t* arg_pszSource, uint32_t arg_nLine)
{
    // Only the first failure: the later steps of a failed save fail as a consequence.
    if (!_bFailed)
        Log(L"Asset " + Quoted(_sTarget) + L" not saved: " + arg_sWhat, arg_pszSource, arg_nLine, OZLog::kError);
    _bFailed = true;
}

void OZApplication::ASSET::Fail(const OZStrW& arg_sWhat)
{
    _Fail(arg_sWhat, L"OZApplication::ASSET::Fail", __LINE__);
}

OZApplication::ASSET::ASSET(ASSET&& arg_rOther)
    : OZXmlElement(std::move(arg_rOther)),
      _sTarget(arg_rOther._sTarget),
      _file(arg_rOther._file),
      _doc(std::move(arg_rOther._doc)),
      _nEntries(arg_rOther._nEntries),
      _sTempPath(arg_rOther._sTempPath),
      _bFailed(arg_rOther._bFailed),
      _bCommitted(arg_rOther._bCommitted),
      _bResult(arg_rOther._bResult),
      _nReadState(arg_rOther._nReadState),
      _vPending(std::move(arg_rOther._vPending)),
      _mapAdded(std::move(arg_rOther._mapAdded)),
      _vsExtracted(std::move(arg_rOther._vsExtracted)),
      _vExtracted(std::move(arg_rOther._vExtracted)),
      _bEntered(arg_rOther._bEntered)
{
    // The source no longer writes or refers to anything.
    static_cast<OZXmlElement&>(arg_rOther) = OZXmlElement();
    arg_rOther._file.Close();
    arg_rOther._sTarget.clear();
    arg_rOther._sTempPath.clear();
    arg_rOther._bCommitted = true;
}

bool OZApplication::ASSET::_WriteAll(const void* arg_pData, uint64_t arg_nSize)
{
    const uint8_t* p = static_cast<const uint8_t*>(arg_pData);
    while (arg_nSize)
    {
        const uint32_t nStep = static_cast<uint32_t>(std::min<uint64_t>(arg_nSize, kChunk));
        if (_file.Write(p, nStep) != nStep)
            return false;
        p += nStep;
        arg_nSize -= nStep;
    }
    return true;
}

bool OZApplication::ASSET::AddFile(const OZStrW& arg_sName, OZFile& arg_rSource)
{
    if (arg_sName.empty() || !arg_rSource.IsOpen() || _sTarget.empty() || _bCommitted)
        return false;
    if (!OZFileSystem::IsEntryName(arg_sName))
    {
        Log(L"Not a plain file name, not embedded: " + Quoted(arg_sName), L"OZApplication::ASSET::AddFile", __LINE__,
            OZLog::kError);
        return false;
    }
    const uint64_t nSize = arg_rSource.GetSize();
    if (nSize > kMaxEmbedded)
    {
        Log(L"File of 4 GiB or more, not embedded: " + Quoted(arg_sName), L"OZApplication::ASSET::AddFile", __LINE__,
            OZLog::kError);
        return false;
    }
    if (_bFailed)
        return false;

    if (_file.GetSize() == 0)
    {
        uint8_t anHeader[kHeaderSize] = {};
        std::memcpy(anHeader, kMarker, kMarkerSize);
        if (!_WriteAll(anHeader, kHeaderSize))
        {
            _Fail(L"can't write the header", L"OZApplication::ASSET::AddFile", __LINE__);
            return false;
        }
    }
    _file.Seek(0, 2);
    const uint32_t nNameBytes = static_cast<uint32_t>(arg_sName.size() * sizeof(wchar_t));
    uint8_t anEntry[12];
    PutU32(anEntry, 0);
    PutU32(anEntry + 4, static_cast<uint32_t>(nSize));
    PutU32(anEntry + 8, nNameBytes);
    bool bWritten = _WriteAll(anEntry, sizeof(anEntry)) && _WriteAll(arg_sName.data(), nNameBytes);
    const uint64_t nDataOffset = _file.Tell();

    // The source's whole content, from its beginning; its position is given back afterwards.
    const uint64_t nSourcePosition = arg_rSource.Tell();
    arg_rSource.Seek(0, 0);
    OZVector<uint8_t> vChunk(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(nSize, 1), kChunk)));
    for (uint64_t nLeft = nSize; bWritten && nLeft;)
    {
        const uint32_t nStep = static_cast<uint32_t>(std::min<uint64_t>(nLeft, vChunk.size()));
        bWritten = arg_rSource.Read(vChunk.data(), nStep) == nStep && _WriteAll(vChunk.data(), nStep);
        nLeft -= nStep;
    }
    arg_rSource.Seek(static_cast<int64_t>(nSourcePosition), 0);
    if (!bWritten)
    {
        _Fail(L"can't embed " + Quoted(arg_sName), L"OZApplication::ASSET::AddFile", __LINE__);
        return false;
    }

    _mapAdded[arg_sName] = {nDataOffset, nSize};
    ++_nEntries;
    uint8_t anCount[4];
    PutU32(anCount, _nEntries);
    _file.Seek(static_cast<int64_t>(kMarkerSize), 0);
    if (!_WriteAll(anCount, sizeof(anCount)))
    {
        _Fail(L"can't write the entry count", L"OZApplication::ASSET::AddFile", __LINE__);
        return false;
    }
    _file.Seek(0, 2);
    return true;
}

bool OZApplication::ASSET::Commit()
{
    if (_bCommitted)
        return _bResult;
    _bCommitted = true;
    if (_sTarget.empty())
        return _bResult = true;

    if (!_bFailed)
    {
        OZXmlDocument doc = OZXmlDocument::New();
        doc.AppendRoot(*this);
        const std::string sText = doc.ToString();
        if (_file.GetSize() == 0)
        {
            // Nothing embedded: a plain XML file.
            if (!_WriteAll(sText.data(), sText.size()))
                _Fail(L"can't write the document", L"OZApplication::ASSET::Commit", __LINE__);
        }
        else
        {
            uint8_t anEntry[8];
            PutU32(anEntry, 1);
            PutU32(anEntry + 4, static_cast<uint32_t>(sText.size()));
            _file.Seek(0, 2);
            if (!_WriteAll(anEntry, sizeof(anEntry)) || !_WriteAll(sText.data(), sText.size()))
                _Fail(L"can't write the document entry", L"OZApplication::ASSET::Commit", __LINE__);
        }
    }
    _file.Close();
    // The content must be on the disk before the rename is: else a power failure right after the
    // replace can leave the target empty with the old file already gone. Not so a file in the
    // program's temp folder (a device's undo file): nothing of it outlives the run, and the flush
    // would wait for every take's working copy being written meanwhile (up to a second after a paste).
    if (!_bFailed && !InTempFolder(_sTarget) && !FlushToDisk(_sTempPath))
        _Fail(L"can't flush " + Quoted(_sTempPath), L"OZApplication::ASSET::Commit", __LINE__);
    // Windows refuses to replace a read-only file; Wine would replace it. Refused on both alike.
    const DWORD nTargetAttributes = GetFileAttributesW(OZFileSystem::SystemPath(_sTarget).c_str());
    if (!_bFailed && nTargetAttributes != INVALID_FILE_ATTRIBUTES && (nTargetAttributes & FILE_ATTRIBUTE_READONLY))
        _Fail(L"the target is read-only", L"OZApplication::ASSET::Commit", __LINE__);
    if (!_bFailed &&
        !MoveFileExW(OZFileSystem::SystemPath(_sTempPath).c_str(), OZFileSystem::SystemPath(_sTarget).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        _Fail(L"can't replace the target (error " + OZString::UIntToStr(GetLastError(), 10) + L")",
              L"OZApplication::ASSET::Commit", __LINE__);
    if (_bFailed)
        DeleteFileW(OZFileSystem::SystemPath(_sTempPath).c_str());
    _bResult = !_bFailed;
    return _bResult;
}

OZApplication::ASSET::~ASSET()
{
    if (!_sTarget.empty())
        Commit();
}

// ---------------------------------------------------------------- reading

OZApplication::ASSET OZApplication::ASSET::Load(const OZStrW& arg_sPath)
{
    return _Load(arg_sPath, false);
}

OZApplication::ASSET OZApplication::ASSET::Read(const OZStrW& arg_sPath)
{
    return _Load(arg_sPath, true);
}

OZStrW OZApplication::ASSET::DescribeReadState(uint32_t arg_nState)
{
    switch (arg_nState)
    {
    case kReadDone: return OZStrW();
    case kReadUnreadable: return L"not readable";
    case kReadUnknown: return L"neither XML nor a container";
    case kReadDamaged: return L"damaged or incomplete";
    case kReadOtherApp: return L"written by another application";
    default: return L"not read";
    }
}

OZApplication::ASSET OZApplication::ASSET::_Load(const OZStrW& arg_sPath, bool arg_bDefer)
{
    ASSET asset;
    asset._doc = OZXmlDocument::New();
    asset._nReadState = kReadUnreadable;
    if (arg_sPath.empty())
        return asset;
    if (!asset._file.Open(arg_sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0))
        return asset;
    const uint64_t nSize = asset._file.GetSize();
    if (nSize == 0)
    {
        asset._nReadState = kReadUnknown;
        return asset;
    }
    const uint8_t* pView = static_cast<const uint8_t*>(asset._file.Map(GENERIC_READ, 0));
    if (!pView)
        return asset;
    asset._nReadState = kReadDamaged;
    if (nSize >= kDeclarationSize && std::memcmp(pView, kDeclaration, kDeclarationSize) == 0)
        asset._doc.Load(arg_sPath);
    else if (nSize >= kHeaderSize && std::memcmp(pView, kMarker, kMarkerSize) == 0)
        asset._Read(pView, nSize, arg_bDefer);
    else
        asset._nReadState = kReadUnknown;
    asset._file.Unmap(const_cast<uint8_t*>(pView));
    OZXmlElement root = asset._doc.GetRoot();
    if (!root.IsValid())
        return asset;
    static_cast<OZXmlElement&>(asset) = AcceptAppTag(root);
    asset._nReadState = asset.IsValid() ? kReadDone : kReadOtherApp;
    return asset;
}

OZStrW OZApplication::ASSET::NewFolder()
{
    const OZStrW sTemp = OZApplication::GetTempDir();
    if (sTemp.empty())
        return OZStrW();
    CreateDirectoryW(OZFileSystem::SystemPath(sTemp).c_str(), nullptr);
    // A name nobody has: a folder that is there already (however unlikely) is someone else's.
    for (int nTry = 0; nTry < 4; ++nTry)
    {
        const OZStrW sFolder = sTemp + kFolderPrefix + OZGuid::NewString() + L" " + OwnerTag() + L"\\";
        if (CreateDirectoryW(OZFileSystem::SystemPath(sFolder).c_str(), nullptr))
            return sFolder;
    }
    Log(L"Can't make a folder for embedded files in " + Quoted(sTemp), L"OZApplication::ASSET::NewFolder", __LINE__,
        OZLog::kError);
    return OZStrW();
}

OZStrW OZApplication::ASSET::GetFolder()
{
    // A folder below another temp folder (the setting changed) is not this one's.
    const OZStrW sTemp = OZApplication::GetTempDir();
    if (_sFolder.empty() || sTemp.empty() || _sFolder.compare(0, sTemp.size(), sTemp) != 0)
        _sFolder = NewFolder();
    else
        CreateDirectoryW(OZFileSystem::SystemPath(_sFolder).c_str(),
                         nullptr);   // made again when something took it away
    return _sFolder;
}

bool OZApplication::ASSET::RemoveFolder(const OZStrW& arg_sFolder)
{
    if (arg_sFolder.empty())
        return true;
    // A take's file the closer has not closed yet would keep its folder.
    OZFileCloser::Wait();
    OZStrW sFolder = arg_sFolder;
    if (sFolder.back() != L'\\')
        sFolder += L'\\';
    WIN32_FIND_DATAW data;
    const HANDLE hFind = FindFirstFileW(OZFileSystem::SystemPath(sFolder + L"*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_PATH_NOT_FOUND || GetLastError() == ERROR_FILE_NOT_FOUND;
    do
    {
        const OZStrW sName = data.cFileName;
        if (sName == L"." || sName == L"..")
            continue;
        const OZStrW sPath = sFolder + sName;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW(OZFileSystem::SystemPath(sPath).c_str());
        else if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            RemoveDirectoryW(OZFileSystem::SystemPath(sPath).c_str());   // the link itself, not what it points at
        else
            RemoveFolder(sPath + L"\\");
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return RemoveDirectoryW(OZFileSystem::SystemPath(sFolder).c_str()) || GetLastError() == ERROR_PATH_NOT_FOUND ||
           GetLastError() == ERROR_FILE_NOT_FOUND;
}

void OZApplication::ASSET::SweepFolders()
{
    const OZStrW sTemp = OZApplication::GetTempDir();
    if (sTemp.empty())
        return;
    OZVector<OZStrW> vsGone;
    WIN32_FIND_DATAW data;
    const HANDLE hFind = FindFirstFileW(OZFileSystem::SystemPath(sTemp + kFolderPrefix + L"*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
    {
        DWORD nProcess = 0;
        uint64_t nStart = 0;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && ReadOwner(data.cFileName, nProcess, nStart) &&
            !OwnerMayRun(nProcess, nStart))
            vsGone.push_back(data.cFileName);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    for (const OZStrW& sName : vsGone)
    {
        if (RemoveFolder(sTemp + sName + L"\\"))
            Log(L"Removed the folder of a project whose program has ended: " + Quoted(sTemp + sName),
                L"OZApplication::ASSET::SweepFolders", __LINE__, OZLog::kInformation);
        else
            Log(L"Can't remove the folder of a project whose program has ended: " + Quoted(sTemp + sName),
                L"OZApplication::ASSET::SweepFolders", __LINE__, OZLog::kWarning);
    }
}

bool OZApplication::ASSET::ExtractFiles()
{
    if (_vPending.empty())
        return true;
    const bool bAll = _ExtractPending(GetFolder());
    EnterFiles();
    return bAll;
}

bool OZApplication::ASSET::ExtractFilesTo(const OZStrW& arg_sFolder)
{
    return _vPending.empty() || _ExtractPending(arg_sFolder);
}

bool OZApplication::ASSET::_ExtractPending(const OZStrW& arg_sFolder)
{
    bool bAll = false;
    const uint8_t* pView = static_cast<const uint8_t*>(_file.Map(GENERIC_READ, 0));
    if (!pView)
        Log(L"Can't map the container again: its embedded files are not extracted",
            L"OZApplication::ASSET::ExtractFiles", __LINE__, OZLog::kError);
    else
    {
        // The entries were checked against this size when the file was read; it cannot have changed
        // since, as the file has stayed open without write sharing.
        bAll = true;
        for (const PENDING& entry : _vPending)
            bAll = _Extract(arg_sFolder, entry.sName, pView + entry.nOffset, entry.nSize) && bAll;
        _file.Unmap(const_cast<uint8_t*>(pView));
    }
    _vPending.clear();
    return bAll;
}

void OZApplication::ASSET::EnterFiles()
{
    if (_bEntered)
        return;
    _bEntered = true;
    for (size_t i = 0; i < _vsExtracted.size(); ++i)
        _EnterFile(_vExtracted[i].sName, _vsExtracted[i]);
}

void OZApplication::ASSET::_EnterFile(const OZStrW& arg_sName, const OZStrW& arg_sPath)
{
    // An earlier copy of the same name with other bytes (a rack file saved again and read again)
    // goes at once: no reader has it open, each made its own copy when it opened the name, and a
    // long session would otherwise pile up copies of one name. Names that differ in case stay apart.
    OZStrW& rsPath = _sFiles[arg_sName];
    const size_t nSlash = arg_sPath.rfind(L'\\');
    if (!rsPath.empty() && rsPath != arg_sPath && nSlash != OZStrW::npos &&
        rsPath.compare(0, nSlash + 1, arg_sPath, 0, nSlash + 1) == 0 && rsPath.find(L'\\', nSlash + 1) == OZStrW::npos)
        DeleteFileW(OZFileSystem::SystemPath(rsPath).c_str());
    rsPath = arg_sPath;
}

void OZApplication::ASSET::DiscardFiles()
{
    for (size_t i = 0; i < _vsExtracted.size(); ++i)
    {
        // A copy used again was there before this read, and stays.
        if (!_vExtracted[i].bWritten)
            continue;
        const auto it = _bEntered ? _sFiles.find(_vExtracted[i].sName) : _sFiles.end();
        if (it != _sFiles.end() && it->second == _vsExtracted[i])
            _sFiles.erase(it);
        DeleteFileW(OZFileSystem::SystemPath(_vsExtracted[i]).c_str());
    }
    _vsExtracted.clear();
    _vExtracted.clear();
}

bool OZApplication::ASSET::HoldsOtherUnder(const OZStrW& arg_sName, OZFile& arg_rSource)
{
    const auto it = _mapAdded.find(arg_sName);
    if (it == _mapAdded.end())
        return false;
    const auto [nOffset, nSize] = it->second;
    if (!arg_rSource.IsOpen() || arg_rSource.GetSize() != nSize)
        return true;
    // Both read from their beginnings; each position is given back afterwards.
    const uint64_t nSourcePosition = arg_rSource.Tell();
    const uint64_t nPosition = _file.Tell();
    arg_rSource.Seek(0, 0);
    _file.Seek(static_cast<int64_t>(nOffset), 0);
    const size_t nChunk = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(nSize, 1), kChunk));
    OZVector<uint8_t> vEmbedded(nChunk);
    OZVector<uint8_t> vSource(nChunk);
    bool bOther = false;
    for (uint64_t nLeft = nSize; !bOther && nLeft;)
    {
        const uint32_t nStep = static_cast<uint32_t>(std::min<uint64_t>(nLeft, nChunk));
        bOther = _file.Read(vEmbedded.data(), nStep) != nStep || arg_rSource.Read(vSource.data(), nStep) != nStep ||
                 std::memcmp(vEmbedded.data(), vSource.data(), nStep) != 0;
        nLeft -= nStep;
    }
    arg_rSource.Seek(static_cast<int64_t>(nSourcePosition), 0);
    _file.Seek(static_cast<int64_t>(nPosition), 0);
    return bOther;
}

void OZApplication::ASSET::_Read(const uint8_t* arg_pData, uint64_t arg_nSize, bool arg_bDefer)
{
    OZVector<PENDING> vEntries;
    _ReadEntries(arg_pData, arg_nSize, vEntries);

    // A name given more than once is extracted once: the last entry of it, as a writer that added
    // the name again meant the later bytes. Every other entry of it is told and skipped.
    std::unordered_map<OZStrW, size_t, NAMEHASH> mapLast;
    for (size_t i = 0; i < vEntries.size(); ++i)
        mapLast[vEntries[i].sName] = i;
    if (mapLast.size() != vEntries.size())
    {
        std::unordered_map<OZStrW, size_t, NAMEHASH> mapCount;
        for (const PENDING& entry : vEntries)
            ++mapCount[entry.sName];
        for (size_t i = 0; i < vEntries.size(); ++i)
        {
            const size_t nCount = mapCount[vEntries[i].sName];
            if (nCount > 1 && mapLast[vEntries[i].sName] == i)
                Log(L"Embedded file named " + OZString::UIntToStr(static_cast<uint32_t>(nCount), 10) + L" times: " +
                        Quoted(vEntries[i].sName) + L": its last entry is used",
                    L"OZApplication::ASSET::Load", __LINE__, OZLog::kWarning);
        }
    }
    for (size_t i = 0; i < vEntries.size(); ++i)
    {
        const PENDING& entry = vEntries[i];
        if (mapLast[entry.sName] != i)
            continue;
        if (arg_bDefer)
            _vPending.push_back(entry);
        else if (_Extract(GetFolder(), entry.sName, arg_pData + entry.nOffset, entry.nSize))
            _EnterFile(entry.sName, _vsExtracted.back());
    }
}

void OZApplication::ASSET::_ReadEntries(const uint8_t* arg_pData, uint64_t arg_nSize, OZVector<PENDING>& arg_rvEntries)
{
    static const wchar_t s_szSource[] = L"OZApplication::ASSET::Load";
    const uint32_t nCount = ReadU32(arg_pData + kMarkerSize);
    uint64_t nOffset = kHeaderSize;
    for (uint32_t nEntry = 0; nEntry < nCount; ++nEntry)
    {
        if (arg_nSize - nOffset < 8)
        {
            Log(L"Truncated entry header", s_szSource, __LINE__, OZLog::kWarning);
            return;
        }
        const uint32_t nKind = ReadU32(arg_pData + nOffset);
        const uint64_t nDataSize = ReadU32(arg_pData + nOffset + 4);
        if (nKind == 1)
        {
            if (arg_nSize - nOffset - 8 < nDataSize)
            {
                Log(L"Document entry larger than the file", s_szSource, __LINE__, OZLog::kWarning);
                return;
            }
            _doc.Parse(
                std::string(reinterpret_cast<const char*>(arg_pData + nOffset + 8), static_cast<size_t>(nDataSize)));
            nOffset += 8 + nDataSize;
            continue;
        }
        if (arg_nSize - nOffset < 12)
        {
            Log(L"Truncated entry header", s_szSource, __LINE__, OZLog::kWarning);
            return;
        }
        const uint64_t nNameSize = ReadU32(arg_pData + nOffset + 8);
        const uint64_t nLeft = arg_nSize - nOffset - 12;
        if (nNameSize > nLeft || nDataSize > nLeft - nNameSize)
        {
            Log(L"File entry larger than the file", s_szSource, __LINE__, OZLog::kWarning);
            return;
        }
        const uint8_t* pName = arg_pData + nOffset + 12;
        // The name stops at its first zero character.
        OZStrW sName;
        for (uint64_t i = 0; i + 1 < nNameSize; i += 2)
        {
            const wchar_t c = static_cast<wchar_t>(pName[i] | (pName[i + 1] << 8));
            if (c == 0)
                break;
            sName += c;
        }
        if (nNameSize % 2 != 0 || !OZFileSystem::IsEntryName(sName))
            Log(L"Embedded file with an unsafe name skipped: " + Quoted(sName), s_szSource, __LINE__, OZLog::kWarning);
        else
            arg_rvEntries.push_back(PENDING{sName, nOffset + 12 + nNameSize, nDataSize});
        nOffset += 12 + nNameSize + nDataSize;
    }
}

bool OZApplication::ASSET::_Extract(const OZStrW& arg_sFolder, const OZStrW& arg_sName, const uint8_t* arg_pData,
                                    uint64_t arg_nSize)
{
    if (arg_sFolder.empty())
    {
        Log(L"No temp folder: embedded file not extracted: " + Quoted(arg_sName), L"OZApplication::ASSET::Load",
            __LINE__, OZLog::kWarning);
        return false;
    }
    CreateDirectoryW(OZFileSystem::SystemPath(arg_sFolder).c_str(), nullptr);
    // The name's own copy in this folder holding these very bytes (a rack or a device read back by an
    // undo, a rack file read again) serves again: every reader reads a copy of its own, and a long
    // session would otherwise pile up copies of one take.
    const auto itEarlier = _sFiles.find(arg_sName);
    if (itEarlier != _sFiles.end() && IsDirectlyIn(itEarlier->second, arg_sFolder) &&
        HoldsBytes(itEarlier->second, arg_pData, arg_nSize))
    {
        _vsExtracted.push_back(itEarlier->second);
        _vExtracted.push_back({arg_sName, false});
        return true;
    }
    // Never over a file that is there: a name taken (an entry differing only in case, the name's
    // copy with other bytes, which goes once this one is entered) gets a file of its own beside it.
    OZStrW sPath = arg_sFolder + arg_sName;
    OZFile out;
    bool bWritten = out.Open(sPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW, 0);
    if (!bWritten)
    {
        sPath = arg_sFolder + AsideName(arg_sName);
        bWritten = out.Open(sPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW, 0);
    }
    const bool bCreated = bWritten;
    for (uint64_t nLeft = arg_nSize; bWritten && nLeft;)
    {
        const uint32_t nStep = static_cast<uint32_t>(std::min<uint64_t>(nLeft, kChunk));
        bWritten = out.Write(arg_pData, nStep) == nStep;
        arg_pData += nStep;
        nLeft -= nStep;
    }
    out.Close();
    if (!bWritten)
    {
        // Only a file this extraction made is removed.
        if (bCreated)
            DeleteFileW(OZFileSystem::SystemPath(sPath).c_str());
        Log(L"Can't extract the embedded file " + Quoted(sPath), L"OZApplication::ASSET::Load", __LINE__,
            OZLog::kError);
        return false;
    }
    _vsExtracted.push_back(sPath);
    _vExtracted.push_back({arg_sName, true});
    return true;
}
