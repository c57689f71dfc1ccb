#pragma once
// The thread that opens an audio file: picks the format class by the path's extension and lets its
// constructor decode the whole file, reporting to the listener on this thread.
#include "audio/files/IAudioFile.h"
#include "core/threads/OZThread.h"

namespace WINAL {

class OZAudioFileDecoder : public OZThread
{
public:
    /** Created suspended; WINAL::AudioFileOpen resumes it. */
    OZAudioFileDecoder(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener);
    ~OZAudioFileDecoder() override;

    /** After the thread ended: the loaded file, handed over with the decoder's reference (null when
        it did not load, or when a listener took it). */
    IAudioFile* FileTake();

protected:
    void _OnThread(uint64_t arg_nUserValue) override;

private:
    OZStrW _sPath;
    IOnAudioProgress* _piListener;
    IAudioFile* _piFile = nullptr;
};

}   // namespace WINAL
