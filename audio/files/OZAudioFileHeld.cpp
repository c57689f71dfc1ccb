// A file object's part in reading a held take (OZAudioFile::ResolvedCopyOf): its shared source, and
// the copies a decoder thread makes of its bytes.
#include "audio/files/OZAudioFile.h"

#include "audio/files/OZAudioFileKind.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"

#include <algorithm>

namespace WINAL {

namespace {

// Bytes moved at a time, and so between two progress reports: a listener that asks the copy to
// stop hears back within one piece.
constexpr uint32_t kCopyPiece = 1u << 20;

}   // namespace

bool OZAudioFile::_SourceOpen(const OZStrW& arg_sPath)
{
    if (const RESOLVED* pHeld = _HeldFor(arg_sPath))
    {
        // The same file as the take's holder reads: a handle of this object's own on it, reading at
        // a position of its own.
        _fileSource = pHeld->fileHeld;
        _fileSource.KeepOwnPosition();
        _fileSource.Seek(0, 0);
        if (!pHeld->bHeldWork)
            _sEntryName = pHeld->sHeldEntry;
        return _fileSource.IsOpen();
    }
    uint32_t bDeleteOnClose = 0;
    const OZStrW sSource = _ResolvePath(arg_sPath, bDeleteOnClose);
    if (!_fileSource.Open(sSource, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, bDeleteOnClose))
        return false;
    // Copies of this handle read the same file elsewhere (a held take's readers, a save): each at a
    // place of its own.
    _fileSource.KeepOwnPosition();
    return true;
}

bool OZAudioFile::_HeldCopy(const RESOLVED& arg_rHeld, OZFile& arg_rTarget)
{
    OZFile fileFrom = arg_rHeld.fileHeld;
    fileFrom.KeepOwnPosition();
    fileFrom.Seek(0, 0);
    OZVector<uint8_t> vPiece(
        static_cast<size_t>(std::min<uint64_t>(kCopyPiece, std::max<uint64_t>(arg_rHeld.nHeldBytes, 1))));
    uint64_t nDone = 0;
    while (nDone < arg_rHeld.nHeldBytes)
    {
        const uint32_t nStep = static_cast<uint32_t>(std::min<uint64_t>(vPiece.size(), arg_rHeld.nHeldBytes - nDone));
        if (fileFrom.Read(vPiece.data(), nStep) != nStep || arg_rTarget.Write(vPiece.data(), nStep) != nStep)
            return false;
        nDone += nStep;
        if (!_Progress(nDone, arg_rHeld.nHeldBytes, IOnAudioProgress::kStateWorking))
            return false;
    }
    return true;
}

OZStrW OZAudioFile::_HeldToTemp(const RESOLVED& arg_rHeld)
{
    // Readers that open files by path choose their way in by the name's extension: what the bytes
    // are, else what the name says.
    OZFile fileHeld = arg_rHeld.fileHeld;
    fileHeld.KeepOwnPosition();
    OZStrW sExtension = AudioExtensionOf(fileHeld);
    if (sExtension.empty())
        sExtension =
            OZFileSystem::GetExtension(arg_rHeld.sHeldEntry.empty() ? arg_rHeld.sName : arg_rHeld.sHeldEntry, 1);
    if (sExtension.size() > 16)
        sExtension.clear();
    const OZStrW sTemp = _TempPathNew(sExtension, arg_rHeld.sName);
    OZFile fileTemp;
    if (sTemp.empty() || !fileTemp.Open(sTemp, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, 0))
        return OZStrW();
    const bool bCopied = _HeldCopy(arg_rHeld, fileTemp);
    fileTemp.Close();
    if (bCopied)
        return sTemp;
    DeleteFileW(OZFileSystem::SystemPath(sTemp).c_str());
    OZLog::Write(0, L"Can't make a copy of the take \"" + arg_rHeld.sName + L"\" to read",
                 L"WINAL::OZAudioFile::_HeldToTemp", __LINE__, OZLog::kError);
    return OZStrW();
}

}   // namespace WINAL
