/*
 * Loads audio files on a worker thread, picking the reader class by what the bytes are. An
 * embedded name is resolved on the caller's thread before the worker starts, and the worker lends
 * the result to the readers through OZAudioFile::ResolvedSet. With a listener the opener returns
 * at once and the result arrives through progress reports; without one it blocks until the thread
 * ends and collects the file. The decoder is reference-counted, so the opener may drop it while
 * the thread still runs.
 */
#include "audio/files/OZAudioFileDecoder.h"

#include "audio/files/OZAudioFileKind.h"
#include "audio/files/flac/OZAudioFileFLAC.h"
#include "audio/files/mf/OZAudioFileMF.h"
#include "audio/files/mp3/OZAudioFileMP3.h"
#include "audio/files/ogg/OZAudioFileOggVorbis.h"
#include "audio/files/wav/OZAudioFileWAV.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"

namespace WINAL {

// ResolvedTake runs in the initialiser list, so still on the constructing thread; the worker only
// uses the stored result.
OZAudioFileDecoder::OZAudioFileDecoder(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener,
                                       IInterface* arg_piKeep)
    : OZThread(1, nullptr, 0),
      _sPath(arg_sPath),
      _sResolved(OZAudioFile::ResolvedTake(arg_sPath)),
      _piListener(arg_piListener),
      _piKeep(arg_piKeep)
{
    // Held until the destructor, so this object outlives the whole decode.
    if (_piKeep)
        _piKeep->AddRef();
}

// The name was resolved beforehand, so nothing is looked up here. The decoder works on its own
// copy of the struct and gives that copy back itself.
OZAudioFileDecoder::OZAudioFileDecoder(const OZAudioFile::RESOLVED& arg_rResolved, IOnAudioProgress* arg_piListener,
                                       IInterface* arg_piKeep)
    : OZThread(1, nullptr, 0),
      _sPath(arg_rResolved.sName),
      _sResolved(arg_rResolved),
      _piListener(arg_piListener),
      _piKeep(arg_piKeep)
{
    if (_piKeep)
        _piKeep->AddRef();
}

OZAudioFileDecoder::~OZAudioFileDecoder()
{
    // Still set only when nobody called FileTake.
    if (_piFile)
        _piFile->Release();
    if (_piKeep)
        _piKeep->Release();
}

IAudioFile* OZAudioFileDecoder::FileTake()
{
    // The reference moves to the caller, who must release it; a second call gives null. There is
    // no lock, so call it only after Wait.
    IAudioFile* piFile = _piFile;
    _piFile = nullptr;
    return piFile;
}

bool OZAudioFileDecoder::Start()
{
    if (GetHandle())
    {
        Resume();
        return true;
    }
    OZLog::Write(0, L"Can't start a thread to load \"" + _sPath + L"\"", L"WINAL::OZAudioFileDecoder::Start", __LINE__,
                 OZLog::kError);
    // Without a thread _OnThread never runs, so its clean-up has to happen here.
    OZAudioFile::ResolvedGiveBack(_sResolved);
    if (_piListener)
    {
        // This failure report comes on the caller's thread, before Start returns.
        OZAutoInterface<IAudioFile> piNone;
        _piListener->OnProgress(0, 1, IOnAudioProgress::kStateFailed, piNone);
    }
    return false;
}

void OZAudioFileDecoder::_OnThread(uint64_t /*arg_nUserValue*/)
{
    // The readers built in _Decode find the take through this pointer. It is cleared before the
    // take is given back.
    OZAudioFile::ResolvedSet(&_sResolved);
    _Decode();
    OZAudioFile::ResolvedSet(nullptr);
    // A copy no reader took is not left behind.
    OZAudioFile::ResolvedGiveBack(_sResolved);
}

eAudioKind OZAudioFileDecoder::_Kind()
{
    // A held working copy is the program's own WAV file.
    if (_sResolved.bHeldWork)
        return eAudioKind::kWav;
    // What the bytes are: a held take's, an embedded file's extracted copy, or the file the path
    // names.
    eAudioKind eKind = eAudioKind::kUnknown;
    if (_sResolved.IsHeld())
    {
        // Probing through a handle with its own position leaves that of fileHeld alone for the
        // reader.
        OZFile fileHeld = _sResolved.fileHeld;
        fileHeld.KeepOwnPosition();
        eKind = AudioKindOf(fileHeld);
    }
    else if (!_sResolved.sPath.empty())
        eKind = AudioKindOfPath(_sResolved.sPath);
    else if (!OZFileSystem::IsEntryName(_sPath))
        eKind = AudioKindOfPath(_sPath);
    // An entry name that resolved to nothing also arrives here as kUnknown, and is then judged by
    // its extension alone.
    if (eKind != eAudioKind::kUnknown)
        return eKind;
    // Bytes that tell nothing: an MP3 stream may start after bytes of any kind (its reader looks for
    // its first frame); anything else is Media Foundation's to try.
    return OZFileSystem::GetExtension(_sPath, 0).Equals(L"mp3") ? eAudioKind::kMp3 : eAudioKind::kMediaFoundation;
}

void OZAudioFileDecoder::_Decode()
{
    const eAudioKind eKind = _Kind();
    OZAudioFile* pFile = nullptr;
    if (eKind == eAudioKind::kWav)
    {
        OZAudioFileWAV* pWav = new OZAudioFileWAV(1, _sPath, _piListener);
        pFile = pWav;
        // A WAV that failed for any other reason is not retried and ends as a failed load.
        if (!pWav->IsLoaded() && pWav->IsUnsupported())
        {
            // RIFF/WAVE but neither PCM nor float (extensible, compressed): Media Foundation's turn;
            // the listener heard nothing of the first attempt.
            pWav->Release();
            pFile = new OZAudioFileMF(_sPath, _piListener);
        }
    }
    else if (eKind == eAudioKind::kMp3)
        pFile = new OZAudioFileMP3(_sPath, _piListener);
    else if (eKind == eAudioKind::kOggVorbis)
        pFile = new OZAudioFileOggVorbis(_sPath, _piListener);
    else if (eKind == eAudioKind::kFlac)
        pFile = new OZAudioFileFLAC(_sPath, _piListener);
    else
        pFile = new OZAudioFileMF(_sPath, _piListener);

    // With a listener, the file is delivered by the reader's own reports, so this reference is
    // surplus. A file that failed to load is dropped too, which makes FileTake return null.
    if (_piListener || !pFile->IsLoaded())
    {
        pFile->Release();
        return;
    }
    // The reference from new passes to the member, hence no AddRef.
    _piFile = pFile;
}

// ---- Factories ----

OZAutoInterface<IAudioFile> AudioFileOpen(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener,
                                          IInterface* arg_piKeep)
{
    // An empty path starts nothing, and the listener gets no report.
    if (arg_sPath.empty())
        return OZAutoInterface<IAudioFile>();
    OZLog::Write(0, L"Load AudioFile: \"" + arg_sPath + L"\"", L"WINAL::AudioFileOpen", __LINE__, OZLog::kAction);
    OZAudioFileDecoder* pDecoder = new OZAudioFileDecoder(arg_sPath, arg_piListener, arg_piKeep);
    const bool bStarted = pDecoder->Start();
    OZAutoInterface<IAudioFile> piFile;
    if (bStarted && !arg_piListener)
    {
        // Once the thread has ended, _piFile can no longer change.
        pDecoder->Wait();
        IAudioFile* piTaken = pDecoder->FileTake();
        if (piTaken)
        {
            // The smart pointer holds a reference of its own, so the one from FileTake is
            // released.
            piFile = OZAutoInterface<IAudioFile>(piTaken);
            piTaken->Release();
        }
    }
    // The running thread keeps its own reference until it ends.
    pDecoder->Release();
    return piFile;
}

void AudioFileOpenResolved(const OZAudioFile::RESOLVED& arg_rResolved, IOnAudioProgress* arg_piListener,
                           IInterface* arg_piKeep)
{
    OZLog::Write(0, L"Load AudioFile: \"" + arg_rResolved.sName + L"\"", L"WINAL::AudioFileOpenResolved", __LINE__,
                 OZLog::kAction);
    OZAudioFileDecoder* pDecoder = new OZAudioFileDecoder(arg_rResolved, arg_piListener, arg_piKeep);
    // The result can be ignored because Start itself tells the listener about a failure.
    pDecoder->Start();
    // The running thread keeps its own reference until it ends.
    pDecoder->Release();
}

// Creates the file directly on the calling thread, with no decoder involved.
OZAutoInterface<IAudioFile> AudioFileCreate(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
{
    if (arg_sPath.empty())
        return OZAutoInterface<IAudioFile>();
    OZAudioFileWAV* pFile = new OZAudioFileWAV(arg_sPath, arg_nSampleRate);
    OZAutoInterface<IAudioFile> piFile;
    if (pFile->IsLoaded())
        piFile = OZAutoInterface<IAudioFile>(pFile);
    // When loading failed, this drops the only reference taken here and the result stays empty.
    pFile->Release();
    return piFile;
}

}   // namespace WINAL
