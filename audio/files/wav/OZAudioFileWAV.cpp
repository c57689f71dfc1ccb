#include "audio/files/wav/OZAudioFileWAV.h"

#include "audio/WinALRecords.h"
#include "audio/files/wav/OZSampleConvert.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace WINAL {

namespace {

const uint32_t kMaxSampleRate = 1000000;

bool IdIs(const char (&arg_rszId)[4], const char* arg_pszTag)
{
    return std::memcmp(arg_rszId, arg_pszTag, 4) == 0;
}

void IdSet(char (&arg_rszId)[4], const char* arg_pszTag)
{
    std::memcpy(arg_rszId, arg_pszTag, 4);
}

// The bytes a chunk of the given size takes after its header: RIFF chunks start on even offsets.
uint64_t ChunkBytes(uint32_t arg_nSize)
{
    return static_cast<uint64_t>(arg_nSize) + (arg_nSize & 1);
}

}   // namespace

// ---- Construction ----

void OZAudioFileWAV::_HeaderTemplate()
{
    _pBuffer.reset(new uint8_t[kBufferBytes]);
    IdSet(_sRiff.szRiff, "RIFF");
    _sRiff.nSize = 0;
    IdSet(_sRiff.szWave, "WAVE");
    IdSet(_sFmtHeader.szId, "fmt ");
    _sFmtHeader.nSize = 0;
    std::memset(&_sFormat, 0, sizeof(_sFormat));
    IdSet(_sDataHeader.szId, "data");
    _sDataHeader.nSize = 0;
    _nFormatAt = sizeof(RIFFHEADER);
    _bUnsupported = 0;
}

void OZAudioFileWAV::_HeaderPlain()
{
    _nFormatAt = sizeof(RIFFHEADER);
    _sFmtHeader.nSize = 16;
    _nHeaderSize = kRecordHeaderBytes;
}

OZAudioFileWAV::OZAudioFileWAV(uint32_t arg_bOpen, const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener)
    : OZAudioFile(arg_sPath, arg_piListener, nullptr)
{
    _HeaderTemplate();
    if (!arg_bOpen)
    {
        _WorkingCreate();
        return;
    }
    if (const RESOLVED* pHeld = _HeldFor(arg_sPath))
    {
        _OpenHeld(*pHeld);
        return;
    }
    uint32_t bDeleteOnClose = 0;
    const OZStrW sSource = _ResolvePath(arg_sPath, bDeleteOnClose);
    if (OZFileSystem::CopyFile(sSource, _sWorkPath, 1))
    {
        // A read-only source (a CD, a locked share) gives a read-only copy, which could not be
        // opened for recording into.
        SetFileAttributesW(OZFileSystem::SystemPath(_sWorkPath).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (_fileWork.Open(_sWorkPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                           1))
            _bLoaded = _HeaderParse(bDeleteOnClose != 0) ? 1 : 0;
        else
            DeleteFileW(OZFileSystem::SystemPath(_sWorkPath).c_str());
    }
    if (_bUnsupported)
    {
        // The Media Foundation reader takes over: an extracted embedded file must still be there
        // for it, under its name.
        if (bDeleteOnClose)
            _Unresolve(arg_sPath, sSource);
        return;
    }
    // The source is kept open (an extracted copy until this object goes); copies of its handle read
    // it at places of their own.
    if (!_fileSource.Open(sSource, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, bDeleteOnClose))
        _bLoaded = 0;
    _fileSource.KeepOwnPosition();
    _nProgressDone = 1;
    _nProgressTotal = 1;
    _ProgressFinal();
}

void OZAudioFileWAV::_OpenHeld(const RESOLVED& arg_rHeld)
{
    // The working copy is made of the bytes held, here on the decoder thread.
    _fileWork.Open(_sWorkPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 1);
    _nProgressDone = 0;
    _nProgressTotal = arg_rHeld.nHeldBytes;
    // A held working copy's header tells exactly what it holds; a source's is read as a file from
    // the disk is.
    if (_fileWork.IsOpen() && _HeldCopy(arg_rHeld, _fileWork))
        _bLoaded = _HeaderParse(arg_rHeld.bHeldWork != 0) ? 1 : 0;
    _nProgressDone = _nProgressTotal;
    // Neither PCM nor float: the Media Foundation reader takes the same bytes.
    if (_bUnsupported)
        return;
    if (arg_rHeld.bHeldWork)
        _sHeldWorkEntry = arg_rHeld.sHeldEntry;
    else if (!_SourceOpen(_sPath))
        _bLoaded = 0;
    _ProgressFinal();
}

OZAudioFileWAV::OZAudioFileWAV(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
    : OZAudioFile(arg_sPath + L".wav", nullptr, nullptr)
{
    _HeaderTemplate();
    _WorkingCreate();
    _bModified = 1;
    _sFormat.nTag = 3;
    _sFormat.nChannels = 2;
    _sFormat.nSampleRate = arg_nSampleRate;
    _sFormat.nByteRate = arg_nSampleRate * 8;
    _sFormat.nBlockAlign = 8;
    _sFormat.nBits = 32;
    OZAudioBlocksResize(_vBlocks, 2, 0);
    if (_fileWork.IsOpen())
        HeaderWrite(&_fileWork, 0);
    // Only a recording that has somewhere to go is one: without a working copy every recorded frame
    // would be lost while the deck showed it recording.
    _bLoaded = _fileWork.IsOpen() ? 1 : 0;
}

OZAudioFileWAV::OZAudioFileWAV(const OZFile& arg_rSource, IOnAudioProgress* arg_piListener)
    : OZAudioFile(OZStrW(), arg_piListener, &arg_rSource)
{
    _HeaderTemplate();
    _bLoaded = _HeaderParse() ? 1 : 0;
}

OZAudioFileWAV::OZAudioFileWAV(const OZFile& arg_rSource, const EXPORTOPTIONS& arg_rOptions, uint64_t arg_nRangeStart,
                               uint64_t arg_nRangeEnd, const OZStrW& arg_sTarget, IOnAudioProgress* arg_piListener)
    : OZAudioFile(OZStrW(), arg_piListener, &arg_rSource)
{
    _HeaderTemplate();
    const bool bParsed = _HeaderParse();
    _bLoaded = 0;
    _nProgressDone = 0;
    if (bParsed)
    {
        const OZStrW sTemp = _TempPathNew(OZStrW(), arg_sTarget);
        OZFile fileTemp(sTemp, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 0);
        const uint32_t nBlockAlign = _sFormat.nBlockAlign;
        // The target gets the plain 44-byte header whatever chunks the source carried: PCM and
        // float need only the basic record, and a copied "fact" or metadata chunk would describe
        // the whole file rather than the frames exported.
        const uint8_t aHeader[kRecordHeaderBytes] = {};
        bool bCopied = fileTemp.IsOpen() && fileTemp.Write(aHeader, kRecordHeaderBytes) == kRecordHeaderBytes;
        _ExportBegin(arg_rOptions, arg_nRangeStart, arg_nRangeEnd);
        const uint32_t nRate = _ExportRate(arg_rOptions);
        const bool bConvert = nRate != _sFormat.nSampleRate;
        if (bCopied && bConvert)
            bCopied = _ExportConverted(fileTemp, nRate);
        // At the file's own rate the bytes are copied as they are.
        std::vector<uint8_t> vChunk(static_cast<size_t>(nBlockAlign) * kExportChunkFrames);
        while (bCopied && !bConvert && _nProgressDone < _nProgressTotal)
        {
            const uint32_t nFrames =
                static_cast<uint32_t>(std::min<uint64_t>(kExportChunkFrames, _nProgressTotal - _nProgressDone));
            const uint32_t nBytes = nFrames * nBlockAlign;
            if (_fileWork.Read(vChunk.data(), nBytes) != nBytes)
            {
                bCopied = false;
                break;
            }
            // Float samples that are no number leave as silence; every other byte as it is.
            if (_FormatCode() == kSampleFormatFloat32)
                _CountNonFinite(_ZeroNonFiniteBytes(vChunk.data(), nFrames));
            if (fileTemp.Write(vChunk.data(), nBytes) != nBytes)
            {
                bCopied = false;
                break;
            }
            _nProgressDone += nFrames;
            if (!_Progress(_nProgressDone, _nProgressTotal, IOnAudioProgress::kStateWorking))
                bCopied = false;
        }
        if (bCopied)
        {
            _HeaderPlain();
            HeaderWrite(&fileTemp, arg_rOptions.nRange);
            fileTemp.Close();
            _bLoaded = OZFileSystem::CopyFile(sTemp, arg_sTarget, 1) ? 1 : 0;
        }
        fileTemp.Close();
        if (!sTemp.empty())
            DeleteFileW(OZFileSystem::SystemPath(sTemp).c_str());
        if (_bLoaded)
            _LogNonFinite(arg_sTarget);
    }
    _Progress(_nProgressDone, _nProgressTotal,
              _bLoaded ? IOnAudioProgress::kStateDone : IOnAudioProgress::kStateFailed);
}

OZAudioFileWAV::~OZAudioFileWAV() = default;

void OZAudioFileWAV::_WorkingCreate()
{
    _fileWork.Open(_sWorkPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 1);
    _HeaderPlain();
    uint8_t aZero[kRecordHeaderBytes] = {};
    _fileWork.Write(aZero, kRecordHeaderBytes);
}

// ---- Header ----

bool OZAudioFileWAV::_HeaderParse(bool arg_bWhole)
{
    if (!_fileWork.IsOpen())
        return false;
    const uint64_t nFileSize = _fileWork.GetSize();
    _fileWork.Seek(0, 0);
    if (_fileWork.Read(&_sRiff, sizeof(_sRiff)) != sizeof(_sRiff) || !IdIs(_sRiff.szRiff, "RIFF") ||
        !IdIs(_sRiff.szWave, "WAVE"))
        return false;
    // Recording tools put chunks before "fmt " too ("JUNK" holding room for a larger header, "bext"
    // with broadcast metadata): each is skipped by its size, never past the end of the file.
    uint64_t nAt = sizeof(_sRiff);
    for (;;)
    {
        if (nAt + sizeof(_sFmtHeader) > nFileSize)
            return false;
        _fileWork.Seek(static_cast<int64_t>(nAt), 0);
        if (_fileWork.Read(&_sFmtHeader, sizeof(_sFmtHeader)) != sizeof(_sFmtHeader))
            return false;
        if (IdIs(_sFmtHeader.szId, "fmt "))
            break;
        nAt += sizeof(_sFmtHeader) + ChunkBytes(_sFmtHeader.nSize);
    }
    _nFormatAt = static_cast<uint32_t>(nAt);
    // The chunk size comes from the file: at least the 16 bytes of the basic record, and within
    // what the file holds. Only the 40 bytes of the record are taken; the rest of a longer chunk
    // is skipped like any other chunk, never read or held.
    const uint32_t nFmtSize = _sFmtHeader.nSize;
    nAt += sizeof(_sFmtHeader) + ChunkBytes(nFmtSize);
    if (nFmtSize < 16 || nAt > nFileSize)
        return false;
    std::memset(&_sFormat, 0, sizeof(_sFormat));
    const uint32_t nRecord = std::min<uint32_t>(nFmtSize, sizeof(_sFormat));
    if (_fileWork.Read(&_sFormat, nRecord) != nRecord)
        return false;
    if (_sFormat.nTag != 1 && _sFormat.nTag != 3)
    {
        _bUnsupported = 1;
        return false;
    }
    // Writers put other chunks before the samples ("fact" for float data, "LIST" and other
    // metadata): each is skipped by its size until "data", never past the end of the file.
    for (;;)
    {
        if (nAt + sizeof(_sDataHeader) > nFileSize)
            return false;
        _fileWork.Seek(static_cast<int64_t>(nAt), 0);
        if (_fileWork.Read(&_sDataHeader, sizeof(_sDataHeader)) != sizeof(_sDataHeader))
            return false;
        nAt += sizeof(_sDataHeader);
        if (IdIs(_sDataHeader.szId, "data"))
            break;
        nAt += ChunkBytes(_sDataHeader.nSize);
    }
    // The RIFF size counts the header in 32 bits.
    if (nAt >= 0xFFFFFFFFull)
        return false;
    // A block align of 0 would divide by zero, and one smaller than the samples the converters take
    // from each frame would make them read past the bytes read.
    const uint32_t nBlockAlign = _sFormat.nBlockAlign;
    const uint32_t nConverted = OZSampleConvert::SampleBytes(_FormatCode()) * std::min<uint32_t>(_sFormat.nChannels, 2);
    if (nBlockAlign == 0 || nBlockAlign < nConverted)
        return false;
    _nHeaderSize = static_cast<uint32_t>(nAt);
    const bool bClaimsMore = _sDataHeader.nSize > nFileSize - _nHeaderSize;
    if (arg_bWhole && bClaimsMore)
        return false;
    // No audio file is sampled at more than a megahertz: such a rate is a damaged header.
    if (_sFormat.nSampleRate == 0 || _sFormat.nSampleRate > kMaxSampleRate || _sFormat.nBits == 0)
        return false;
    // A data size larger than what follows the header (a truncated file, a lying header) counts
    // only the frames the file holds.
    const uint64_t nHeld = (nFileSize - _nHeaderSize) / nBlockAlign;
    const uint64_t nLength = std::min<uint64_t>(_sDataHeader.nSize / nBlockAlign, nHeld);
    // Embedded as it is, such a file would be refused when extracted (above): an embedded copy
    // gets a header that counts what the file holds.
    _bSourceUnfit = bClaimsMore ? 1 : 0;
    _nLength.store(nLength, std::memory_order_release);
    _nRangeEnd.store(nLength, std::memory_order_release);
    OZAudioBlocksResize(_vBlocks, 2, 0);
    return _sFormat.nChannels == 1 || _sFormat.nChannels == 2;
}

uint32_t OZAudioFileWAV::_FormatCode() const
{
    if (_sFormat.nTag == 3)
        return kSampleFormatFloat32;   // whatever the bits field says
    if (_sFormat.nTag != 1)
        return kSampleFormatNone;
    switch (_sFormat.nBits)
    {
    case 8: return kSampleFormatInt8;
    case 16: return kSampleFormatInt16;
    case 24: return kSampleFormatInt24;
    case 32: return kSampleFormatInt32;
    default: return kSampleFormatNone;   // read and written by no converter
    }
}

uint64_t OZAudioFileWAV::_MaxDataBytes() const
{
    const uint32_t nBlockAlign = _sFormat.nBlockAlign ? _sFormat.nBlockAlign : 1;
    const uint64_t nMax = 0xFFFFFFFFull - (_nHeaderSize - 8);
    return nMax - nMax % nBlockAlign;
}

void OZAudioFileWAV::HeaderWrite(OZFile* arg_pFile, uint32_t arg_bRange)
{
    // A project save (UI thread) and an export (its worker) may both write headers while the audio
    // thread records: only local copies of the header are changed here.
    const uint64_t nLength = LengthGet();
    if (_bSizeLimit.load(std::memory_order_relaxed) && !_bSizeLimitLogged.exchange(1))
        OZLog::Write(0,
                     L"Recording stopped at " + std::to_wstring(nLength) + L" frames: a WAV file holds at most 4 GiB",
                     L"WINAL::OZAudioFileWAV::HeaderWrite", __LINE__, OZLog::kWarning);
    // A recording's disk thread counted what it wrote as silence; an export names its target itself.
    if (!_sPath.empty())
        _LogNonFinite(_sPath);
    OZFile fileOwn;
    OZFile* pFile = arg_pFile;
    if (!pFile)
    {
        _OpenOwnHandle(_fileWork, fileOwn);
        pFile = &fileOwn;
    }
    if (!pFile->IsOpen())
        return;
    const uint64_t nStart = RangeStartGet();
    const uint64_t nEnd = RangeEndGet();
    const uint64_t nFrames = arg_bRange ? (nEnd > nStart ? nEnd - nStart : 0) : nLength;
    // Never more than the limit Write keeps to, so the 32-bit sizes cannot wrap.
    const uint64_t nData = std::min<uint64_t>(nFrames * _sFormat.nBlockAlign, _MaxDataBytes());
    CHUNKHEADER sDataHeader = _sDataHeader;
    sDataHeader.nSize = static_cast<uint32_t>(nData);
    RIFFHEADER sRiff = _sRiff;
    sRiff.nSize = static_cast<uint32_t>(nData + _nHeaderSize - 8);
    pFile->Seek(0, 0);
    pFile->Write(&sRiff, sizeof(sRiff));
    // Chunks a parsed file holds before its format chunk stay as they are too.
    pFile->Seek(_nFormatAt, 0);
    pFile->Write(&_sFmtHeader, sizeof(_sFmtHeader));
    pFile->Write(&_sFormat, std::min<uint32_t>(_sFmtHeader.nSize, sizeof(_sFormat)));
    // What a parsed file holds between the record and the samples (the rest of a long format
    // chunk, other chunks) stays as it is: the samples keep their offset.
    pFile->Seek(static_cast<int64_t>(_nHeaderSize - sizeof(sDataHeader)), 0);
    pFile->Write(&sDataHeader, sizeof(sDataHeader));
}

// ---- Samples ----

uint32_t OZAudioFileWAV::Read(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames)
{
    const uint64_t nOld = _nPosition.load(std::memory_order_relaxed);
    if (arg_nFrames == 0 || nOld >= RangeEndGet())
        return 0;
    const uint32_t nAnswer = PositionSet(nOld + arg_nFrames) ? 1 : 0;

    // The read may run past the range end, up to the length.
    const uint64_t nLength = LengthGet();
    uint64_t nFrames = arg_nFrames;
    if (nOld + nFrames > nLength)
        nFrames = nLength > nOld ? nLength - nOld : 0;
    const OZSampleConvert::READ fnRead = OZSampleConvert::ReadGet(_FormatCode());
    const uint32_t nBlockAlign = _sFormat.nBlockAlign;
    uint32_t nChannels = std::min<uint32_t>(_sFormat.nChannels, 2);
    nChannels = std::min<uint32_t>(nChannels, static_cast<uint32_t>(arg_rvBlocks.size()));
    if (!fnRead || nBlockAlign == 0 || nFrames == 0 || nChannels == 0)
        return nAnswer;
    float* apDst[2] = {nullptr, nullptr};
    for (uint32_t c = 0; c < nChannels; ++c)
    {
        apDst[c] = arg_rvBlocks[c].Samples();
        if (!apDst[c])
            return nAnswer;
        nFrames = std::min<uint64_t>(nFrames, arg_rvBlocks[c].Frames());
    }

    // In pieces through the fixed buffer (files with more than 8 bytes per frame take more than one).
    const uint32_t nChunkMax = kBufferBytes / nBlockAlign;
    _fileWork.Seek(static_cast<int64_t>(nOld * nBlockAlign + _nHeaderSize), 0);
    uint64_t nDone = 0;
    while (nDone < nFrames)
    {
        const uint32_t nChunk = static_cast<uint32_t>(std::min<uint64_t>(nFrames - nDone, nChunkMax));
        // Only whole frames that were actually read are converted: never stale buffer bytes.
        const uint32_t nGot = _fileWork.Read(_pBuffer.get(), nChunk * nBlockAlign) / nBlockAlign;
        if (nGot == 0)
            break;
        float* apAt[2] = {apDst[0] + nDone, nChannels > 1 ? apDst[1] + nDone : nullptr};
        fnRead(_pBuffer.get(), apAt, nChannels, nGot, nBlockAlign);
        nDone += nGot;
        if (nGot < nChunk)
            break;
    }
    return nAnswer;
}

uint64_t OZAudioFileWAV::Write(OZAudioBlock& arg_rLeft, OZAudioBlock& arg_rRight, uint32_t arg_nFrames,
                               uint32_t arg_bReplace)
{
    const uint32_t nFormat = _FormatCode();
    const OZSampleConvert::WRITE fnWrite = OZSampleConvert::WriteGet(nFormat);
    const OZSampleConvert::READ fnAdd = OZSampleConvert::ReadAddGet(nFormat);
    const uint32_t nBlockAlign = _sFormat.nBlockAlign;
    const uint32_t nChannels = std::min<uint32_t>(_sFormat.nChannels, 2);
    if (!fnWrite || nBlockAlign == 0 || nChannels == 0)
        return 0;
    float* apSrc[2] = {arg_rLeft.Samples(), arg_rRight.Samples()};
    uint64_t nFrames = arg_nFrames;
    for (uint32_t c = 0; c < nChannels; ++c)
        nFrames = apSrc[c] ? std::min<uint64_t>(nFrames, c ? arg_rRight.Frames() : arg_rLeft.Frames()) : 0;

    // The header's 32-bit sizes end WAV files at 4 GiB: frames beyond are refused, and the
    // recording ends there instead of wrapping the header into a corrupt file.
    const uint64_t nStart = _nPosition.load(std::memory_order_relaxed);
    const uint64_t nMaxFrames = _MaxDataBytes() / nBlockAlign;
    if (nStart + nFrames > nMaxFrames)
    {
        nFrames = nStart < nMaxFrames ? nMaxFrames - nStart : 0;
        _bSizeLimit.store(1, std::memory_order_relaxed);
    }
    if (nFrames == 0)
        return 0;
    _nPosition.store(nStart + nFrames, std::memory_order_release);

    // Every transfer names its own offset: the handle is this thread's alone, but a position left
    // over by an earlier call is never relied on.
    const uint32_t nChunkMax = kBufferBytes / nBlockAlign;
    const bool bPadded = nBlockAlign != OZSampleConvert::SampleBytes(nFormat) * nChannels;
    uint64_t nWritten = 0;
    uint64_t nDone = 0;
    while (nDone < nFrames)
    {
        const uint32_t nChunk = static_cast<uint32_t>(std::min<uint64_t>(nFrames - nDone, nChunkMax));
        const uint32_t nBytes = nChunk * nBlockAlign;
        const int64_t nOffset = static_cast<int64_t>((nStart + nDone) * nBlockAlign + _nHeaderSize);
        float* apAt[2] = {apSrc[0] + nDone, nChannels > 1 ? apSrc[1] + nDone : nullptr};
        if (!arg_bReplace || bPadded)
            std::memset(_pBuffer.get(), 0, nBytes);
        if (!arg_bReplace)
        {
            // Overdub: add what the file holds there (only the frames it holds) into the blocks.
            _fileWork.Seek(nOffset, 0);
            const uint32_t nHeld = _fileWork.Read(_pBuffer.get(), nBytes) / nBlockAlign;
            fnAdd(_pBuffer.get(), apAt, nChannels, nHeld, nBlockAlign);
        }
        _CountNonFinite(fnWrite(apAt, _pBuffer.get(), nChannels, nChunk, nBlockAlign));
        _bModified.store(1, std::memory_order_release);
        _fileWork.Seek(nOffset, 0);
        const uint32_t nPut = _fileWork.Write(_pBuffer.get(), nBytes);
        nWritten += nPut;
        if (nPut < nBytes)
            break;
        nDone += nChunk;
    }
    // Only the whole frames the disk took count (a full disk takes fewer than given): the position
    // and the length stop there, so the header never claims frames that are not in the file.
    const uint64_t nEnd = nStart + std::min<uint64_t>(nFrames, nWritten / nBlockAlign);
    if (nEnd < nStart + nFrames)
        _nPosition.store(nEnd, std::memory_order_release);
    // The length grows only once the frames are in the file: a header written meanwhile on another
    // thread (project save, export) never counts frames that are not there yet.
    if (nEnd > _nLength.load(std::memory_order_relaxed))
    {
        _nLength.store(nEnd, std::memory_order_release);
        _nRangeEnd.store(nEnd, std::memory_order_release);
    }
    return nWritten;
}

// ---- Decoding support ----

void OZAudioFileWAV::_FormatSetPCM(uint32_t arg_nChannels, uint32_t arg_nSampleRate, uint32_t arg_nBits)
{
    _sFormat.nTag = 1;
    _sFormat.nChannels = static_cast<uint16_t>(arg_nChannels);
    _sFormat.nSampleRate = arg_nSampleRate;
    _sFormat.nBits = static_cast<uint16_t>(arg_nBits);
    _sFormat.nBlockAlign = static_cast<uint16_t>(arg_nBits / 8 * arg_nChannels);
    _sFormat.nByteRate = _sFormat.nBlockAlign * arg_nSampleRate;
    _HeaderPlain();
    OZAudioBlocksResize(_vBlocks, arg_nChannels, 0);
}

bool OZAudioFileWAV::_WorkingAppend(const void* arg_pData, uint32_t arg_nBytes)
{
    if (_nAppended + arg_nBytes > _MaxDataBytes())
    {
        if (!_bSizeLimitLogged.exchange(1))
            OZLog::Write(0, L"\"" + _sPath + L"\" decodes to more than a WAV file holds (4 GiB)",
                         L"WINAL::OZAudioFileWAV::_WorkingAppend", __LINE__, OZLog::kError);
        return false;
    }
    const uint32_t nPut = _fileWork.Write(arg_pData, arg_nBytes);
    _nAppended += nPut;
    return nPut == arg_nBytes;
}

void OZAudioFileWAV::_ExportBegin(const EXPORTOPTIONS& arg_rOptions, uint64_t arg_nRangeStart, uint64_t arg_nRangeEnd)
{
    if (arg_rOptions.nRange)
    {
        const uint64_t nEnd = std::min(arg_nRangeEnd, LengthGet());
        _nRangeEnd.store(nEnd, std::memory_order_release);
        _nRangeStart.store(std::min(arg_nRangeStart, nEnd), std::memory_order_release);
    }
    const uint64_t nStart = RangeStartGet();
    _nProgressTotal = RangeEndGet() - nStart;
    _nProgressDone = 0;
    _fileWork.Seek(static_cast<int64_t>(nStart * _sFormat.nBlockAlign + _nHeaderSize), 0);
}

uint32_t OZAudioFileWAV::_ExportRate(const EXPORTOPTIONS& arg_rOptions) const
{
    return arg_rOptions.nSampleRate == 0xFFFFFFFF ? _sFormat.nSampleRate : arg_rOptions.nSampleRate;
}

bool OZAudioFileWAV::_ExportFrames(uint32_t arg_nRate, const OZResampler::OUTPUT& arg_fnFrames)
{
    const uint32_t nChannels = std::min<uint32_t>(_sFormat.nChannels, 2);
    const uint32_t nBlockAlign = _sFormat.nBlockAlign;
    const uint32_t nFormat = _FormatCode();
    const uint32_t nBytesPerSample = OZSampleConvert::SampleBytes(nFormat);
    if (nChannels == 0 || nBlockAlign == 0 || nBytesPerSample == 0)
        return false;
    // At the file's own rate the frames go out as read: nothing is converted.
    std::unique_ptr<OZResampler> pResampler;
    if (arg_nRate != _sFormat.nSampleRate)
    {
        pResampler.reset(new OZResampler);
        if (!pResampler->Begin(nChannels, _sFormat.nSampleRate, arg_nRate, _nProgressTotal - _nProgressDone))
            return false;
    }
    std::vector<uint8_t> vChunk(static_cast<size_t>(nBlockAlign) * kExportChunkFrames);
    std::vector<float> vFrames(static_cast<size_t>(nChannels) * kExportChunkFrames);
    while (_nProgressDone < _nProgressTotal)
    {
        const uint32_t nWanted =
            static_cast<uint32_t>(std::min<uint64_t>(kExportChunkFrames, _nProgressTotal - _nProgressDone));
        const uint32_t nFrames = _fileWork.Read(vChunk.data(), nWanted * nBlockAlign) / nBlockAlign;
        if (nFrames == 0)
            return false;
        for (uint32_t i = 0; i < nFrames; ++i)
            for (uint32_t c = 0; c < nChannels; ++c)
                vFrames[i * nChannels + c] =
                    OZSampleConvert::ReadOne(nFormat, vChunk.data() + i * nBlockAlign + c * nBytesPerSample);
        // Before the resampler's filter could spread them over their neighbours.
        _CountNonFinite(OZSampleConvert::ZeroNonFinite(vFrames.data(), static_cast<size_t>(nFrames) * nChannels));
        _nProgressDone += nFrames;
        const bool bLast = _nProgressDone >= _nProgressTotal;
        const bool bHanded = pResampler ? pResampler->Push(vFrames.data(), nFrames, bLast, arg_fnFrames)
                                        : arg_fnFrames(vFrames.data(), nFrames);
        if (!bHanded || !_Progress(_nProgressDone, _nProgressTotal, IOnAudioProgress::kStateWorking))
            return false;
    }
    return true;
}

bool OZAudioFileWAV::_ExportConverted(OZFile& arg_rTarget, uint32_t arg_nRate)
{
    const uint32_t nFormat = _FormatCode();
    const OZSampleConvert::WRITE fnWrite = OZSampleConvert::WriteGet(nFormat);
    const uint32_t nChannels = std::min<uint32_t>(_sFormat.nChannels, 2);
    const uint32_t nBlockAlign = _sFormat.nBlockAlign;
    const uint64_t nLength = OZResampler::LengthOf(_nProgressTotal, _sFormat.nSampleRate, arg_nRate);
    if (!fnWrite || nBlockAlign == 0)
        return false;
    // The plain header's 32-bit sizes must hold the converted frames: a longer export is refused
    // rather than written with a header that wraps.
    if (nLength > (0xFFFFFFFFull - (kRecordHeaderBytes - 8)) / nBlockAlign)
    {
        OZLog::Write(0, L"An export of " + std::to_wstring(nLength) + L" frames would not fit a WAV file (4 GiB)",
                     L"WINAL::OZAudioFileWAV::_ExportConverted", __LINE__, OZLog::kError);
        return false;
    }
    const bool bPadded = nBlockAlign != OZSampleConvert::SampleBytes(nFormat) * nChannels;
    std::vector<float> vLeft, vRight;
    std::vector<uint8_t> vBytes;
    uint64_t nWritten = 0;
    const bool bDone = _ExportFrames(arg_nRate, [&](const float* arg_pFrames, uint32_t arg_nFrames) {
        if (vLeft.size() < arg_nFrames)
        {
            vLeft.resize(arg_nFrames);
            vRight.resize(arg_nFrames);
            vBytes.resize(static_cast<size_t>(arg_nFrames) * nBlockAlign);
        }
        for (uint32_t i = 0; i < arg_nFrames; ++i)
        {
            vLeft[i] = arg_pFrames[i * nChannels];
            if (nChannels > 1)
                vRight[i] = arg_pFrames[i * nChannels + 1];
        }
        const uint32_t nBytes = arg_nFrames * nBlockAlign;
        if (bPadded)
            std::memset(vBytes.data(), 0, nBytes);
        const float* apSamples[2] = {vLeft.data(), vRight.data()};
        _CountNonFinite(fnWrite(apSamples, vBytes.data(), nChannels, arg_nFrames, nBlockAlign));
        if (arg_rTarget.Write(vBytes.data(), nBytes) != nBytes)
            return false;
        nWritten += arg_nFrames;
        return true;
    });
    if (!bDone || nWritten != nLength)
        return false;
    // From here this export object describes the file written: its rate and its frames.
    _sFormat.nSampleRate = arg_nRate;
    _sFormat.nByteRate = arg_nRate * nBlockAlign;
    _nLength.store(nWritten, std::memory_order_release);
    _nRangeStart.store(0, std::memory_order_release);
    _nRangeEnd.store(nWritten, std::memory_order_release);
    return true;
}

uint32_t OZAudioFileWAV::_ZeroNonFiniteBytes(uint8_t* arg_pFrames, uint32_t arg_nFrames)
{
    const uint32_t nChannels = std::min<uint32_t>(_sFormat.nChannels, 2);
    const uint32_t nBlockAlign = _sFormat.nBlockAlign;
    uint32_t nNonFinite = 0;
    for (uint32_t i = 0; i < arg_nFrames; ++i)
        for (uint32_t c = 0; c < nChannels; ++c)
        {
            uint8_t* pSample = arg_pFrames + static_cast<size_t>(i) * nBlockAlign + c * 4;
            float f;
            std::memcpy(&f, pSample, 4);
            if (!OZSampleConvert::IsFinite(f))
            {
                std::memset(pSample, 0, 4);
                ++nNonFinite;
            }
        }
    return nNonFinite;
}

void OZAudioFileWAV::_LogNonFinite(const OZStrW& arg_sFile)
{
    const uint64_t nNonFinite = _nNonFinite.load(std::memory_order_relaxed);
    if (nNonFinite == 0 || _bNonFiniteLogged.exchange(1))
        return;
    OZLog::Write(0,
                 L"\"" + arg_sFile + L"\" was written with " + std::to_wstring(nNonFinite) +
                     L" samples that were not numbers (NaN or infinite) as silence",
                 L"WINAL::OZAudioFileWAV::_LogNonFinite", __LINE__, OZLog::kWarning);
}

void OZAudioFileWAV::_WorkingComplete()
{
    if (_fileWork.IsOpen())
        HeaderWrite(&_fileWork, 0);
    _bLoaded = _HeaderParse() ? 1 : 0;
}

}   // namespace WINAL
