#pragma once
// The thread that opens an audio file: picks the format class by what the file's bytes are (by the
// name's extension when they tell nothing) and lets its constructor decode the whole file, reporting
// to the listener on this thread.
#include "audio/files/OZAudioFile.h"
#include "audio/files/OZAudioFileKind.h"
#include "core/threads/OZThread.h"

namespace WINAL {

class OZAudioFileDecoder : public OZThread
{
public:
    /** Created suspended; WINAL::AudioFileOpen resumes it. An embedded name is resolved here, on
        the opener's thread: the thread never touches the asset container's map. */
    OZAudioFileDecoder(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener, IInterface* arg_piKeep = nullptr);
    /** Reads the held take taken for the name (OZAudioFile::ResolvedCopyOf), which it takes over. */
    OZAudioFileDecoder(const OZAudioFile::RESOLVED& arg_rResolved, IOnAudioProgress* arg_piListener,
                       IInterface* arg_piKeep);
    ~OZAudioFileDecoder() override;

    /** When the thread could not be created: logs it, gives an embedded file back to the map and
        sends the listener the final report (state 2) it would otherwise never hear. False then. */
    bool Start();

    /** After the thread ended: the loaded file, handed over with the decoder's reference (null when
        it did not load, or when a listener took it). */
    IAudioFile* FileTake();

protected:
    void _OnThread(uint64_t arg_nUserValue) override;

private:
    /** The reader's kind: by what the bytes are, else by the name's extension. */
    eAudioKind _Kind();
    void _Decode();

    OZStrW _sPath;
    OZAudioFile::RESOLVED _sResolved;
    IOnAudioProgress* _piListener;
    // What keeps the listener alive: held until the thread is done, however long its owner waited.
    IInterface* _piKeep;
    IAudioFile* _piFile = nullptr;
};

/** As AudioFileOpen with a listener, reading the copy made for the name instead of what the name
    names now; the copy is deleted when it is read no more (or at once when no thread could start). */
void AudioFileOpenResolved(const OZAudioFile::RESOLVED& arg_rResolved, IOnAudioProgress* arg_piListener,
                           IInterface* arg_piKeep);

}   // namespace WINAL
