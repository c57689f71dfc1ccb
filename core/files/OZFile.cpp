/*
 * Moves bytes through a Win32 handle or, when there is none, through a COM stream; Open and Attach
 * both close first, so an object holds one or the other. The place of the next transfer is the
 * handle's, which duplicates share, until KeepOwnPosition makes _nOwnPosition count instead; Read,
 * Write, Seek and Tell test for that first. Failures come back as zero, false or null, so a caller
 * cannot tell a failed read from the end of the file.
 */
#include "core/files/OZFile.h"

#include "core/files/OZFileSystem.h"

#include <utility>

OZFile::OZFile(const OZStrW& arg_sPath, uint32_t arg_nAccess, uint32_t arg_nShare, uint32_t arg_nDisposition,
               uint32_t arg_bDeleteOnClose)
{
    Open(arg_sPath, arg_nAccess, arg_nShare, arg_nDisposition, arg_bDeleteOnClose);
}

OZFile::OZFile(const OZAutoInterface<IStream>& arg_piStream)
{
    Attach(arg_piStream);
}

OZFile::OZFile(const OZFile& arg_rOther)
{
    _CopyFrom(arg_rOther);
}

OZFile& OZFile::operator=(const OZFile& arg_rOther)
{
    // Closing first would destroy the very handles a self-assignment is to copy.
    if (this != &arg_rOther)
    {
        Close();
        _CopyFrom(arg_rOther);
    }
    return *this;
}

OZFile::OZFile(OZFile&& arg_rOther) noexcept
{
    *this = std::move(arg_rOther);
}

OZFile& OZFile::operator=(OZFile&& arg_rOther) noexcept
{
    if (this == &arg_rOther)
        return *this;
    Close();
    _CopyFields(arg_rOther);
    _hFile = arg_rOther._hFile;
    _hMap = arg_rOther._hMap;
    arg_rOther._hFile = nullptr;
    arg_rOther._hMap = nullptr;
    // The handles were cleared above, so this only drops the source's stream and fields; before
    // that it would close the handles just taken over.
    arg_rOther.Close();
    return *this;
}

OZFile::~OZFile()
{
    Close();
}

void OZFile::_CopyFields(const OZFile& arg_rOther)
{
    _piStream = arg_rOther._piStream;
    _nAccess = arg_rOther._nAccess;
    _nShare = arg_rOther._nShare;
    _sPath = arg_rOther._sPath;
    _bOwnPosition = arg_rOther._bOwnPosition;
    _nOwnPosition = arg_rOther._nOwnPosition;
}

void OZFile::_CopyFrom(const OZFile& arg_rOther)
{
    _CopyFields(arg_rOther);
    const HANDLE hProcess = GetCurrentProcess();
    if (arg_rOther._hFile)
    {
        HANDLE hFile = nullptr;
        // Each duplicate is closed on its own, in any order. When duplication fails, the copy
        // still has the path and access but IsOpen is false.
        if (DuplicateHandle(hProcess, arg_rOther._hFile, hProcess, &hFile, 0, FALSE, DUPLICATE_SAME_ACCESS))
            _hFile = hFile;
        if (arg_rOther._hMap)
        {
            HANDLE hMap = nullptr;
            if (DuplicateHandle(hProcess, arg_rOther._hMap, hProcess, &hMap, 0, FALSE, DUPLICATE_SAME_ACCESS))
                _hMap = hMap;
        }
    }
}

bool OZFile::Open(const OZStrW& arg_sPath, uint32_t arg_nAccess, uint32_t arg_nShare, uint32_t arg_nDisposition,
                  uint32_t arg_bDeleteOnClose)
{
    Close();
    // Set after Close, which wipes these fields, and before the attempt, so they describe the
    // request even when opening fails.
    _nAccess = arg_nAccess;
    // Windows lets a delete-on-close file be opened again only by those who share deletion, as
    // OpenStdio must.
    _nShare = arg_bDeleteOnClose ? (arg_nShare | FILE_SHARE_DELETE) : arg_nShare;
    _sPath = arg_sPath;
    if (arg_sPath.empty())
        return false;
    const DWORD nFlags =
        arg_bDeleteOnClose ? (FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_NORMAL) : FILE_ATTRIBUTE_NORMAL;
    HANDLE hFile = CreateFileW(OZFileSystem::SystemPath(arg_sPath).c_str(), _nAccess, _nShare, nullptr,
                               arg_nDisposition, nFlags, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, which is not null, while the other
    // methods test for null.
    _hFile = hFile == INVALID_HANDLE_VALUE ? nullptr : hFile;
    return _hFile != nullptr;
}

bool OZFile::Attach(const OZAutoInterface<IStream>& arg_piStream)
{
    Close();
    _piStream = arg_piStream;
    return _piStream.IsValid();
}

void OZFile::Close()
{
    if (_hFile)
    {
        CloseHandle(_hFile);
        _hFile = nullptr;
        // A mapping exists only together with a file handle. A view still mapped outlives both
        // handles and remains the caller's to unmap.
        if (_hMap)
        {
            CloseHandle(_hMap);
            _hMap = nullptr;
        }
    }
    _piStream = OZAutoInterface<IStream>();
    _nAccess = 0;
    _nShare = 0;
    _sPath.clear();
    _bOwnPosition = false;
    _nOwnPosition = 0;
}

void OZFile::KeepOwnPosition()
{
    if (!_hFile || _bOwnPosition)
        return;
    // Tell must run before the flag is set; afterwards it would answer with _nOwnPosition, still
    // 0, instead of the handle's place.
    _nOwnPosition = Tell();
    _bOwnPosition = true;
}

uint32_t OZFile::_TransferAt(void* arg_pRead, const void* arg_pWrite, uint32_t arg_nCount)
{
    OVERLAPPED ov = {};
    // The 64-bit position is split in two halves: 4294967312 (2^32 + 16) gives Offset 16 and
    // OffsetHigh 1.
    ov.Offset = static_cast<DWORD>(_nOwnPosition);
    ov.OffsetHigh = static_cast<DWORD>(_nOwnPosition >> 32);
    DWORD nMoved = 0;
    // A read at or past the end fails with ERROR_HANDLE_EOF: nothing moved.
    const BOOL bDone = arg_pRead ? ReadFile(_hFile, arg_pRead, arg_nCount, &nMoved, &ov)
                                 : WriteFile(_hFile, arg_pWrite, arg_nCount, &nMoved, &ov);
    if (!bDone)
        nMoved = 0;
    // A failed transfer counts as 0 bytes, so the position stays and the call can be repeated at
    // the same place.
    _nOwnPosition += nMoved;
    return nMoved;
}

uint64_t OZFile::GetSize() const
{
    if (_hFile)
    {
        LARGE_INTEGER nSize = {};
        return GetFileSizeEx(_hFile, &nSize) ? static_cast<uint64_t>(nSize.QuadPart) : 0;
    }
    if (_piStream.IsValid())
    {
        STATSTG stat = {};
        if (SUCCEEDED(_piStream->Stat(&stat, STATFLAG_NONAME)))
            return stat.cbSize.QuadPart;
    }
    return 0;
}

uint64_t OZFile::Tell() const
{
    if (_hFile && _bOwnPosition)
        return _nOwnPosition;
    if (_hFile)
    {
        // Moving by zero from the current place changes nothing and returns the position.
        LARGE_INTEGER nZero = {};
        LARGE_INTEGER nPosition = {};
        return SetFilePointerEx(_hFile, nZero, &nPosition, FILE_CURRENT) ? static_cast<uint64_t>(nPosition.QuadPart)
                                                                         : 0;
    }
    if (_piStream.IsValid())
    {
        LARGE_INTEGER nZero = {};
        ULARGE_INTEGER nPosition = {};
        if (SUCCEEDED(_piStream->Seek(nZero, STREAM_SEEK_CUR, &nPosition)))
            return nPosition.QuadPart;
    }
    return 0;
}

void OZFile::Seek(int64_t arg_nOffset, uint32_t arg_nOrigin)
{
    LARGE_INTEGER nOffset;
    nOffset.QuadPart = arg_nOffset;
    // FILE_BEGIN/CURRENT/END and STREAM_SEEK_SET/CUR/END are both 0, 1, 2.
    if (_hFile && _bOwnPosition)
    {
        // As the system's: a place before the beginning is refused, one past the end is taken.
        const int64_t nFrom = arg_nOrigin == 1   ? static_cast<int64_t>(_nOwnPosition)
                              : arg_nOrigin == 2 ? static_cast<int64_t>(GetSize())
                                                 : 0;
        // In a file of 100 bytes, origin 2 with offset -10 gives 90 and with 20 gives 120; with
        // -101 the sum is -1 and the position stays.
        if (arg_nOrigin <= 2 && nFrom + arg_nOffset >= 0)
            _nOwnPosition = static_cast<uint64_t>(nFrom + arg_nOffset);
    }
    else if (_hFile)
        SetFilePointerEx(_hFile, nOffset, nullptr, arg_nOrigin);
    else if (_piStream.IsValid())
        _piStream->Seek(nOffset, arg_nOrigin, nullptr);
}

uint32_t OZFile::Read(void* arg_pBuffer, uint32_t arg_nCount)
{
    if (!arg_pBuffer || !arg_nCount)
        return 0;
    if (_hFile && _bOwnPosition)
        return _TransferAt(arg_pBuffer, nullptr, arg_nCount);
    if (_hFile)
    {
        DWORD nRead = 0;
        return ReadFile(_hFile, arg_pBuffer, arg_nCount, &nRead, nullptr) ? nRead : 0;
    }
    if (_piStream.IsValid())
    {
        ULONG nRead = 0;
        // The result code is not looked at; nRead starts at 0, so a stream that moves nothing and
        // reports nothing yields 0.
        _piStream->Read(arg_pBuffer, arg_nCount, &nRead);
        return nRead;
    }
    return 0;
}

uint32_t OZFile::Write(const void* arg_pBuffer, uint32_t arg_nCount)
{
    if (!arg_pBuffer || !arg_nCount)
        return 0;
    if (_hFile && _bOwnPosition)
        return _TransferAt(nullptr, arg_pBuffer, arg_nCount);
    if (_hFile)
    {
        DWORD nWritten = 0;
        return WriteFile(_hFile, arg_pBuffer, arg_nCount, &nWritten, nullptr) ? nWritten : 0;
    }
    if (_piStream.IsValid())
    {
        ULONG nWritten = 0;
        _piStream->Write(arg_pBuffer, arg_nCount, &nWritten);
        return nWritten;
    }
    return 0;
}

uint32_t OZFile::WriteAt(uint64_t arg_nOffset, const void* arg_pBuffer, uint32_t arg_nCount)
{
    if (!arg_pBuffer || !arg_nCount || !_hFile)
        return 0;
    // The offset travels with the call, and _nOwnPosition is neither used nor moved.
    OVERLAPPED ov = {};
    ov.Offset = static_cast<DWORD>(arg_nOffset);
    ov.OffsetHigh = static_cast<DWORD>(arg_nOffset >> 32);
    DWORD nWritten = 0;
    return WriteFile(_hFile, arg_pBuffer, arg_nCount, &nWritten, &ov) ? nWritten : 0;
}

void* OZFile::Map(uint32_t arg_nAccess, uint64_t arg_nSize)
{
    // One mapping at a time, because _hMap holds a single handle for Unmap or Close to close.
    if (_hMap || !_hFile)
        return nullptr;
    const bool bWritable = (arg_nAccess & GENERIC_WRITE) != 0;
    if (bWritable && arg_nSize)
    {
        LARGE_INTEGER nSize;
        nSize.QuadPart = static_cast<LONGLONG>(arg_nSize);
        // SetEndOfFile cuts or extends at the handle's position, so that is moved first. It stays
        // at the new end afterwards, for every duplicate too; an own position is not touched.
        if (!SetFilePointerEx(_hFile, nSize, nullptr, FILE_BEGIN) || !SetEndOfFile(_hFile))
            return nullptr;
    }
    // The zero sizes mean the file's current length. Windows refuses to map an empty file, so that
    // gives null.
    _hMap = CreateFileMappingW(_hFile, nullptr, bWritable ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
    if (!_hMap)
        return nullptr;
    void* pView = MapViewOfFile(_hMap, bWritable ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0);
    if (!pView)
    {
        // No view to unmap later: drop the mapping now so the file can be mapped again.
        CloseHandle(_hMap);
        _hMap = nullptr;
    }
    return pView;
}

void OZFile::Unmap(void* arg_pView)
{
    if (!arg_pView)
        return;
    // Works after Close as well: the view is released and no mapping handle is left to close.
    UnmapViewOfFile(arg_pView);
    if (_hMap)
    {
        CloseHandle(_hMap);
        _hMap = nullptr;
    }
}

FILE* OZFile::OpenStdio() const
{
    // "r+b" opens the existing file for update; a "w" mode would empty it.
    OZStrW sMode = (_nAccess & GENERIC_WRITE) ? L"r+b" : L"rb";
    if (_nShare & FILE_SHARE_DELETE)
        sMode += L"D";
    // The stream is a separate opening with its own position, starting at 0, and the caller has to
    // close it with fclose.
    return _sPath.empty() ? nullptr : _wfopen(OZFileSystem::SystemPath(_sPath).c_str(), sMode.c_str());
}
