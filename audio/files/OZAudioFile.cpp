#include "audio/files/OZAudioFile.h"

#include "app/OZApplicationAsset.h"
#include "audio/files/flac/OZAudioFileFLAC.h"
#include "audio/files/mp3/OZAudioFileMP3.h"
#include "audio/files/ogg/OZAudioFileOggVorbis.h"
#include "audio/files/wav/OZAudioFileWAV.h"
#include "core/files/OZFileCloser.h"
#include "core/files/OZFileSystem.h"
#include "core/text/OZGuid.h"
#include "core/text/OZString.h"
#include "core/log/OZLog.h"

namespace WINAL {

namespace {

// The embedded name the decoder on this thread resolves (OZAudioFile::RESOLVED), null elsewhere.
thread_local OZAudioFile::RESOLVED* t_pResolved = nullptr;

// How many names the file has (0 when it cannot be asked).
DWORD LinkCountOf(const OZStrW& arg_sPath)
{
    const HANDLE hFile = CreateFileW(OZFileSystem::SystemPath(arg_sPath).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info = {};
    const DWORD nLinks = GetFileInformationByHandle(hFile, &info) ? info.nNumberOfLinks : 0;
    CloseHandle(hFile);
    return nLinks;
}

// Copies the file's bytes to a new file; the source is opened sharing everything, so that a
// reader's delete-on-close handle on it refuses nothing. A partial copy is deleted.
bool CopyBytes(const OZStrW& arg_sSource, const OZStrW& arg_sTarget)
{
    OZFile source, target;
    if (!source.Open(arg_sSource, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                     0) ||
        !target.Open(arg_sTarget, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, 0))
        return false;
    OZVector<uint8_t> vChunk(1u << 20);
    bool bCopied = true;
    for (uint32_t nRead; bCopied && (nRead = source.Read(vChunk.data(), static_cast<uint32_t>(vChunk.size()))) != 0;)
        bCopied = target.Write(vChunk.data(), nRead) == nRead;
    bCopied = bCopied && target.GetSize() == source.GetSize();
    target.Close();
    if (!bCopied)
        DeleteFileW(OZFileSystem::SystemPath(arg_sTarget).c_str());
    return bCopied;
}

// A file of one reader's own with the extracted file's content, which the reader deletes when it
// closes it: the extracted file stays for every other reader that names the entry. It lies in a
// numbered folder beside the extracted file under the same name, as a save embeds a take under
// its file's name (a project saved, opened and saved again writes the same bytes). The first
// reader gets a second name of the file (a hard link: no copying); while that name is open, a
// later reader gets a copy, since the names of one file share one another's sharing restrictions.
OZStrW ReaderCopyOf(const OZStrW& arg_sExtracted)
{
    const size_t nSlash = arg_sExtracted.rfind(L'\\');
    if (nSlash == OZStrW::npos || nSlash + 1 == arg_sExtracted.size())
        return OZStrW();
    const OZStrW sFolder = arg_sExtracted.substr(0, nSlash + 1);
    const OZStrW sName = arg_sExtracted.substr(nSlash + 1);
    const bool bLink = LinkCountOf(arg_sExtracted) == 1;
    for (uint32_t n = 1; n <= 4096; ++n)
    {
        const OZStrW sSub = sFolder + OZString::UIntToStr(n) + L"\\";
        CreateDirectoryW(OZFileSystem::SystemPath(sSub).c_str(), nullptr);
        const DWORD nAttributes = GetFileAttributesW(OZFileSystem::SystemPath(sSub).c_str());
        if (nAttributes == INVALID_FILE_ATTRIBUTES || !(nAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;   // an extracted file of that name
        const OZStrW sCopy = sSub + sName;
        if (GetFileAttributesW(OZFileSystem::SystemPath(sCopy).c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;   // another reader's
        if ((bLink && CreateHardLinkW(OZFileSystem::SystemPath(sCopy).c_str(),
                                      OZFileSystem::SystemPath(arg_sExtracted).c_str(), nullptr)) ||
            CopyBytes(arg_sExtracted, sCopy))
            return sCopy;
        RemoveDirectoryW(OZFileSystem::SystemPath(sSub).c_str());
        break;
    }
    OZLog::Write(0, L"Can't make a copy of \"" + arg_sExtracted + L"\" to read", L"WINAL::OZAudioFile::ResolvedTake",
                 __LINE__, OZLog::kError);
    return OZStrW();
}

// The longest base name that, between a braced GUID with its dot and a suffix of that many
// characters, leaves a file name within the 255 characters a name may have: a long name of the
// user's file must neither keep its working copy from being made nor its take from being embedded.
OZStrW FittedBase(const OZStrW& arg_sBase, size_t arg_nSuffix)
{
    const size_t nRoom = 255 - 39 > arg_nSuffix ? 255 - 39 - arg_nSuffix : 0;
    return arg_sBase.size() > nRoom ? OZStrW(arg_sBase.substr(0, nRoom)) : arg_sBase;
}

// A name of the form a first embedding gives: a new braced GUID and a dot before the file's plain
// name (without a GUID it had), within 255 characters, and a plain name itself whatever the file was
// named by (a drive, slashes, trailing dots).
OZStrW NewEntryName(const OZStrW& arg_sFile)
{
    const OZStrW sPlain = OZFileSystem::PlainName(arg_sFile);
    const size_t nDot = sPlain.rfind(L'.');
    const OZStrW sExtension = nDot == OZStrW::npos ? OZStrW() : OZStrW(sPlain.substr(nDot));
    OZStrW sName =
        OZGuid::NewString() + L"." + FittedBase(OZAudioFile::BaseNameGet(sPlain), sExtension.size()) + sExtension;
    // A base cut short may end in what a file name may not.
    while (sName.back() == L'.' || sName.back() == L' ')
        sName.pop_back();
    return sName;
}

// Deletes a reader's copy that no reader opened, and its numbered folder once empty.
void DeleteReaderCopy(const OZStrW& arg_sCopy)
{
    DeleteFileW(OZFileSystem::SystemPath(arg_sCopy).c_str());
    const size_t nSlash = arg_sCopy.rfind(L'\\');
    if (nSlash != OZStrW::npos)
        RemoveDirectoryW(OZFileSystem::SystemPath(arg_sCopy.substr(0, nSlash)).c_str());
}

}   // namespace

OZAudioFile::OZAudioFile(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener, const OZFile* arg_pSource)
    : _sPath(arg_sPath), _piProgress(arg_piListener)
{
    // A file object over a source works on the source itself and needs no working copy of its own.
    if (arg_pSource)
        _OpenOwnHandle(*arg_pSource, _fileWork);
    else
        _sWorkPath = _TempPathNew(L"." + FittedBase(BaseNameGet(arg_sPath), 4) + L".wav", arg_sPath);
}

OZAudioFile::~OZAudioFile()
{
    // The program's own temp files (a working copy, an extracted take's reader copy: opened sharing
    // delete) go with their last close, which frees a long take's blocks in the closing thread for
    // tens of milliseconds: a paste or an undo letting several decks go would hold the window.
    for (OZFile* pFile : {&_fileWork, &_fileSource})
    {
        if (pFile->GetShare() & FILE_SHARE_DELETE)
            OZFileCloser::CloseLater(*pFile);
    }
}

OZStrW OZAudioFile::BaseNameGet(const OZStrW& arg_sPath)
{
    // The plain name: "C:take.wav" names a file "take.wav", "take.wav." one named "take.wav".
    OZStrW sBase = OZFileSystem::GetFileName(OZFileSystem::PlainName(arg_sPath), 0);
    const size_t nGuidEnd = sBase.rfind(L"}.");
    if (nGuidEnd != OZStrW::npos)
        sBase.erase(0, nGuidEnd + 2);
    return sBase;
}

bool OZAudioFile::_OpenOwnHandle(const OZFile& arg_rFile, OZFile& arg_rOwn)
{
    return arg_rOwn.Open(arg_rFile.PathGet(), arg_rFile.GetAccess(), arg_rFile.GetShare(), OPEN_EXISTING, 0);
}

OZStrW OZAudioFile::_TempPathNew(const OZStrW& arg_sSuffix, const OZStrW& arg_sFor)
{
    const OZStrW sFolder = OZApplication::GetTempDir();
    if (sFolder.empty())
    {
        OZLog::Write(0, L"No temp folder: can't work on \"" + arg_sFor + L"\"", L"WINAL::OZAudioFile::_TempPathNew",
                     __LINE__, OZLog::kError);
        return OZStrW();
    }
    CreateDirectoryW(OZFileSystem::SystemPath(sFolder).c_str(), nullptr);
    return sFolder + OZGuid::NewString() + arg_sSuffix;
}

// ---- Embedded names ----

OZAudioFile::RESOLVED OZAudioFile::ResolvedTake(const OZStrW& arg_sPath)
{
    RESOLVED sResolved;
    sResolved.sName = arg_sPath;
    if (!OZFileSystem::IsEntryName(arg_sPath))
        return sResolved;
    const OZStrW* psExtracted = OZApplication::ASSET::FindFile(arg_sPath);
    if (!psExtracted)
        return sResolved;
    sResolved.sPath = ReaderCopyOf(*psExtracted);
    sResolved.bDeleteOnClose = sResolved.sPath.empty() ? 0 : 1;
    return sResolved;
}

OZAudioFile::RESOLVED OZAudioFile::ResolvedCopyOf(IAudioFile& arg_rFile, const OZStrW& arg_sName)
{
    RESOLVED sResolved;
    auto* pFile = dynamic_cast<OZAudioFile*>(&arg_rFile);
    if (!pFile)
        return sResolved;
    // What AssetAdd would embed, under the name it would embed it under: a save of the file read
    // from it embeds the same bytes under the same name. Nothing is copied here, on the UI thread: a
    // paste of many long takes would hold the window for seconds. The reader's decoder thread makes
    // its working copy of them.
    const bool bWork =
        pFile->_bModified.load(std::memory_order_acquire) != 0 || !pFile->_fileSource.IsOpen() || pFile->_bSourceUnfit;
    OZStrW sFile;
    if (bWork)
    {
        sFile = pFile->_WorkEntryName();
        // A handle of its own on the working copy, whose header tells the length now: the audio
        // side's reads and writes keep their place, and what is recorded after this moment is not
        // taken.
        if (_OpenOwnHandle(pFile->_fileWork, sResolved.fileHeld))
        {
            pFile->HeaderWrite(&sResolved.fileHeld, 0);
            sResolved.nHeldBytes = sResolved.fileHeld.GetSize();
            sResolved.fileHeld.KeepOwnPosition();
            sResolved.fileHeld.Seek(0, 0);
        }
        sResolved.bHeldWork = 1;
        sResolved.sHeldEntry = sFile;
    }
    else
    {
        sFile = !pFile->_sEntryName.empty()            ? pFile->_sEntryName
                : OZFileSystem::IsEntryName(arg_sName) ? arg_sName
                                                       : OZFileSystem::PlainName(arg_sName);
        // A counted reference to the source's own file (a copy of its handle, reading at a place of
        // its own): nothing can write the file while it is open, and an extracted copy, which refuses
        // new opens once read, lives on as long as any reader holds it.
        sResolved.fileHeld = pFile->_fileSource;
        sResolved.fileHeld.Seek(0, 0);
        sResolved.nHeldBytes = sResolved.fileHeld.GetSize();
        sResolved.sHeldEntry = pFile->_sEntryName;
    }
    // A file read from the disk keeps its path as its name (a save that does not embed writes it
    // again), and is read from the bytes held all the same: the file on the disk may hold other
    // frames by now, and what was recorded into it was never on the disk. An embedded take is read
    // by the name its bytes go under.
    sResolved.sName = arg_sName.empty() || OZFileSystem::IsEntryName(arg_sName) ? sFile : arg_sName;
    if (!sResolved.IsHeld() || sFile.empty())
    {
        OZLog::Write(0, L"Can't hold the take \"" + (arg_sName.empty() ? sResolved.sName : arg_sName) + L"\" to read",
                     L"WINAL::OZAudioFile::ResolvedCopyOf", __LINE__, OZLog::kError);
        return RESOLVED();
    }
    return sResolved;
}

void OZAudioFile::ResolvedGiveBack(RESOLVED& arg_rResolved)
{
    arg_rResolved.fileHeld.Close();
    if (arg_rResolved.sPath.empty() || !arg_rResolved.bDeleteOnClose)
        return;
    DeleteReaderCopy(arg_rResolved.sPath);
    arg_rResolved.sPath.clear();
}

void OZAudioFile::ResolvedSet(RESOLVED* arg_pResolved)
{
    t_pResolved = arg_pResolved;
}

const OZAudioFile::RESOLVED* OZAudioFile::_HeldFor(const OZStrW& arg_sPath)
{
    return t_pResolved && t_pResolved->IsHeld() && t_pResolved->sName == arg_sPath ? t_pResolved : nullptr;
}

OZStrW OZAudioFile::_WorkEntryName() const
{
    if (!_sWorkEntryName.empty())
        return _sWorkEntryName;
    if (!_sHeldWorkEntry.empty() && _bModified.load(std::memory_order_acquire) == 0)
        return _sHeldWorkEntry;
    return OZFileSystem::GetFileName(_sWorkPath, 1);
}

void OZAudioFile::_Unresolve(const OZStrW& arg_sPath, const OZStrW& arg_sResolved)
{
    if (t_pResolved)
    {
        if (t_pResolved->sName == arg_sPath)
        {
            t_pResolved->sPath = arg_sResolved;
            t_pResolved->bDeleteOnClose = 1;
        }
        return;
    }
    // The UI thread's next reader of the name makes a copy of its own.
    DeleteReaderCopy(arg_sResolved);
}

OZStrW OZAudioFile::_ResolvePath(const OZStrW& arg_sPath, uint32_t& arg_rbDeleteOnClose)
{
    arg_rbDeleteOnClose = 0;
    // A path is read where it leads.
    if (!OZFileSystem::IsEntryName(arg_sPath))
        return arg_sPath;
    OZStrW sResolved;
    if (t_pResolved)
    {
        // A decoder thread: only what its opener took for it.
        if (t_pResolved->sName != arg_sPath || t_pResolved->sPath.empty())
            return OZStrW();
        sResolved.swap(t_pResolved->sPath);
        arg_rbDeleteOnClose = t_pResolved->bDeleteOnClose;
    }
    else
    {
        // A format class built directly on the UI thread.
        const RESOLVED sTaken = ResolvedTake(arg_sPath);
        arg_rbDeleteOnClose = sTaken.bDeleteOnClose;
        sResolved = sTaken.sPath;
    }
    // The name as the document that holds the file gives it: a save embeds the same bytes under it
    // again, whatever the copy read is called on the disk.
    if (!sResolved.empty())
        _sEntryName = arg_sPath;
    return sResolved;
}

// ---- Progress ----

uint32_t OZAudioFile::_Progress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                                OZAutoInterface<IAudioFile>& arg_rpiFile)
{
    if (!_piProgress)
        return 1;
    if (_piProgress->OnProgress(arg_nDone, arg_nTotal, arg_nState, arg_rpiFile) != 0)
        return 1;
    _piProgress = nullptr;
    return 0;
}

uint32_t OZAudioFile::_Progress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState)
{
    OZAutoInterface<IAudioFile> piNone;
    return _Progress(arg_nDone, arg_nTotal, arg_nState, piNone);
}

void OZAudioFile::_ProgressFinal()
{
    OZAutoInterface<IAudioFile> piFile;
    if (_bLoaded)
        piFile = OZAutoInterface<IAudioFile>(this);
    _Progress(_nProgressDone, _nProgressTotal, _bLoaded ? IOnAudioProgress::kStateDone : IOnAudioProgress::kStateFailed,
              piFile);
}

// ---- Channels, ranges, positions, times ----

uint32_t OZAudioFile::ChannelsGet()
{
    return static_cast<uint32_t>(_vBlocks.size());
}

uint32_t OZAudioFile::SampleRateGet()
{
    return _vBlocks.empty() ? 0 : _vBlocks[0].SampleRate();
}

// The setters run under the tape deck's pause handshake (the audio thread is out of the file); only
// their single loads and stores need to be atomic.

void OZAudioFile::RangeStartSet(uint64_t arg_nFrame)
{
    const uint64_t nEnd = _nRangeEnd.load(std::memory_order_acquire);
    _nRangeStart.store(arg_nFrame < nEnd ? arg_nFrame : nEnd, std::memory_order_release);
}

void OZAudioFile::RangeEndSet(uint64_t arg_nFrame)
{
    const uint64_t nStart = _nRangeStart.load(std::memory_order_acquire);
    const uint64_t nLength = _nLength.load(std::memory_order_acquire);
    if (arg_nFrame < nStart)
        _nRangeEnd.store(nStart, std::memory_order_release);
    else
        _nRangeEnd.store(arg_nFrame < nLength ? arg_nFrame : nLength, std::memory_order_release);
}

bool OZAudioFile::PositionSet(uint64_t arg_nFrame)
{
    const uint64_t nStart = _nRangeStart.load(std::memory_order_acquire);
    const uint64_t nEnd = _nRangeEnd.load(std::memory_order_acquire);
    const bool bBeforeEnd = arg_nFrame < nEnd;
    if (arg_nFrame < nStart)
        arg_nFrame = nStart;
    else if (arg_nFrame > nEnd)
        arg_nFrame = nEnd;
    _nPosition.store(arg_nFrame, std::memory_order_release);
    return bBeforeEnd;
}

OZAudioTime OZAudioFile::TimeGet(uint32_t arg_nPoint)
{
    switch (arg_nPoint)
    {
    case 0: return OZAudioTime(RangeStartGet(), SampleRateGet());
    case 1: return OZAudioTime(PositionGet(), SampleRateGet());
    case 2: return OZAudioTime(RangeEndGet(), SampleRateGet());
    case 3: return OZAudioTime(LengthGet(), SampleRateGet());
    default: return OZAudioTime();
    }
}

// ---- Embedding and exporting ----

OZStrW OZAudioFile::AssetAdd(OZApplication::ASSET& arg_rAsset)
{
    // The working copy when audio was written into it, when there is no source file to embed (a
    // Media Foundation file opened without one), or when the source's bytes would not reopen as
    // what plays; otherwise the untouched source bytes, so a FLAC file stays FLAC inside the
    // container.
    const bool bWork = _bModified.load(std::memory_order_acquire) != 0 || !_fileSource.IsOpen() || _bSourceUnfit;
    OZStrW sName;
    OZFile fileEmbed;
    if (bWork)
    {
        // The working copy's own name (a braced GUID, a dot and the base name, made with this object):
        // the same at every save of it. Read back, the take is extracted into the project's own
        // folder, never beside the working copy.
        sName = _WorkEntryName();
        if (_OpenOwnHandle(_fileWork, fileEmbed))
            HeaderWrite(&fileEmbed, 0);
    }
    else
    {
        // The source's bytes keep one name: the entry they were read from, or the one the first
        // embedding gives them. A name taken from the disk could grow at every undo or reopen that
        // extracts the take beside an earlier copy of it.
        if (_sEntryName.empty())
        {
            // A file named as embedded files are (a braced GUID and a dot before its name) keeps its
            // name; any other gets such a name.
            const OZStrW sFile = OZFileSystem::PlainName(_fileSource.PathGet());
            const bool bEmbeddedName = sFile.size() > 39 && sFile[0] == L'{' && sFile[37] == L'}' && sFile[38] == L'.';
            _sEntryName = bEmbeddedName ? sFile : NewEntryName(sFile);
        }
        sName = _sEntryName;
        // A copy of the source's own handle, not a new open: an extracted copy is delete-on-close,
        // and once a decoder's stdio stream on it (opened delete-on-close too) was closed, Windows
        // refuses every new open of it. Nothing else uses the source's file position any more.
        fileEmbed = _fileSource;
    }
    fileEmbed.Seek(0, 0);
    // Another take this save embedded already under the name (two files that named their takes
    // alike, read into one project) would lose its bytes or these on reading: this take takes a new
    // name, and keeps it from then on.
    if (arg_rAsset.HoldsOtherUnder(sName, fileEmbed))
        sName = (bWork ? _sWorkEntryName : _sEntryName) = NewEntryName(sName);
    if (arg_rAsset.AddFile(sName, fileEmbed))
        return sName;
    // No entry was written: a name would point the saved document at audio it does not hold.
    OZLog::Write(0, L"Can't embed \"" + _sPath + L"\"", L"WINAL::OZAudioFile::AssetAdd", __LINE__, OZLog::kError);
    return OZStrW();
}

void OZAudioFile::SaveAs(const OZStrW& arg_sTarget, const EXPORTOPTIONS& arg_rOptions, IOnAudioProgress* arg_piListener)
{
    // The export reads the working copy through handles of its own: the audio thread may go on
    // playing or recording this file meanwhile.
    OZFile fileWork;
    _OpenOwnHandle(_fileWork, fileWork);
    HeaderWrite(&fileWork, 0);

    const OZStrW sExtension = OZFileSystem::GetExtension(arg_sTarget, 0);
    const uint64_t nStart = RangeStartGet();
    const uint64_t nEnd = RangeEndGet();
    if (sExtension.Equals(L"wav"))
    {
        OZAudioFileWAV fileExport(fileWork, arg_rOptions, nStart, nEnd, arg_sTarget, arg_piListener);
        return;
    }
    if (sExtension.Equals(L"ogg"))
    {
        OZAudioFileOggVorbis fileExport(fileWork, arg_rOptions, nStart, nEnd, arg_sTarget, arg_piListener);
        return;
    }
    if (sExtension.Equals(L"flac"))
    {
        OZAudioFileFLAC fileExport(fileWork, arg_rOptions, nStart, nEnd, arg_sTarget, arg_piListener);
        return;
    }
    if (sExtension.Equals(L"mp3"))
    {
        // There is no MP3 encoder: the export form writes nothing.
        OZAudioFileMP3 fileExport(fileWork, arg_rOptions, nStart, nEnd, arg_sTarget, arg_piListener);
    }
    // Nothing was written: the listener still learns that the export ended, and that it failed.
    if (arg_piListener)
    {
        OZAutoInterface<IAudioFile> piNone;
        arg_piListener->OnProgress(0, 1, IOnAudioProgress::kStateFailed, piNone);
    }
}

}   // namespace WINAL
