#pragma once
// The one file abstraction: a Win32 file this object opened or, when none is open, an attached COM
// stream (a resource or memory stream). Sizes and positions are 64-bit; one Read or Write moves at
// most 2^32 - 1 bytes. Not thread-safe: one thread uses an object at a time.
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <windows.h>
#include <objidl.h>

#include <cstdint>
#include <cstdio>

class OZFile
{
public:
    OZFile() = default;
    explicit OZFile(const OZStrW& arg_sPath, uint32_t arg_nAccess = GENERIC_READ, uint32_t arg_nShare = FILE_SHARE_READ,
                    uint32_t arg_nDisposition = OPEN_EXISTING, uint32_t arg_bDeleteOnClose = 0);
    explicit OZFile(const OZAutoInterface<IStream>& arg_piStream);
    // The copy shares the source's file position (duplicated handles) or stream; a copy of a file
    // that keeps its own position keeps one of its own too, where the source's stood.
    OZFile(const OZFile& arg_rOther);
    OZFile& operator=(const OZFile& arg_rOther);
    // The moved-from object is left closed; the handles themselves move, nothing is reopened.
    OZFile(OZFile&& arg_rOther) noexcept;
    OZFile& operator=(OZFile&& arg_rOther) noexcept;
    ~OZFile();

    // Closes first, keeps access, share (with FILE_SHARE_DELETE added for delete-on-close) and path,
    // then opens the path when it is not empty. True when a file handle was obtained.
    bool Open(const OZStrW& arg_sPath, uint32_t arg_nAccess = GENERIC_READ, uint32_t arg_nShare = FILE_SHARE_READ,
              uint32_t arg_nDisposition = OPEN_EXISTING, uint32_t arg_bDeleteOnClose = 0);
    // Closes first, then holds the stream. True when a stream is now held.
    bool Attach(const OZAutoInterface<IStream>& arg_piStream);
    // Closes the file (and then its mapping), releases the stream, clears access, share and path.
    void Close();
    // From now on Read, Write, Seek and Tell work at a position of this object's own (each read and
    // write at its offset), not the handle's, which its copies share: copies of one open file, on any
    // threads, then never move one another's place. Windows still moves the handle's position, so
    // every copy of the handle must keep its own. Files only; Close ends it.
    void KeepOwnPosition();

    OZStrW PathGet() const { return _sPath; }
    uint32_t GetAccess() const { return _nAccess; }
    uint32_t GetShare() const { return _nShare; }
    bool IsOpen() const { return _hFile != nullptr || _piStream.IsValid(); }

    // 0 when nothing is open.
    uint64_t GetSize() const;
    uint64_t Tell() const;
    // Origin 0 from the beginning, 1 from the current position, 2 from the end.
    void Seek(int64_t arg_nOffset, uint32_t arg_nOrigin);
    // Bytes moved; 0 for a null buffer, a zero count or nothing open. A short count is no error.
    uint32_t Read(void* arg_pBuffer, uint32_t arg_nCount);
    uint32_t Write(const void* arg_pBuffer, uint32_t arg_nCount);
    // Writes at the given offset without using the shared position, so threads writing disjoint
    // ranges through WriteAt alone never disturb each other. Windows still moves a synchronous
    // handle's position to the end of the transfer: do not mix it with Seek and Write on one handle
    // across threads. Files only; 0 for streams.
    uint32_t WriteAt(uint64_t arg_nOffset, const void* arg_pBuffer, uint32_t arg_nCount);

    // Maps the whole file; with GENERIC_WRITE in the access and a non-zero size the file is first
    // cut or extended to exactly that size. Null for streams, when a mapping is open, or on failure.
    void* Map(uint32_t arg_nAccess, uint64_t arg_nSize);
    void Unmap(void* arg_pView);

    // Opens the path again as a C stream ("rb", or "r+b" with write access; "D" added when the file
    // is delete-on-close) for libraries that read through stdio. Null on failure.
    FILE* OpenStdio() const;

private:
    // Everything but the handles: the stream, access, share, path and own position.
    void _CopyFields(const OZFile& arg_rOther);
    void _CopyFrom(const OZFile& arg_rOther);

    // Reads or writes at the own position (KeepOwnPosition), moving it on by the bytes moved.
    uint32_t _TransferAt(void* arg_pRead, const void* arg_pWrite, uint32_t arg_nCount);

    HANDLE _hFile = nullptr;
    HANDLE _hMap = nullptr;
    bool _bOwnPosition = false;
    uint64_t _nOwnPosition = 0;
    OZAutoInterface<IStream> _piStream;
    uint32_t _nAccess = 0;
    uint32_t _nShare = 0;
    OZStrW _sPath;
};
