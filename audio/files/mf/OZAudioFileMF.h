#pragma once
// Any file the Media Foundation source reader opens: its first audio stream decoded to PCM into a
// WAV working copy. Used for every extension other than wav, mp3, ogg and flac, and for WAV files
// whose format is neither PCM nor float. Progress is in 100-ns units of the presentation.
#include "audio/files/mf/OZMFVideo.h"
#include "audio/files/wav/OZAudioFileWAV.h"

namespace WINAL {

class OZAudioFileMF : public OZAudioFileWAV, public OZMFVideo
{
public:
    /** Decodes the whole file on the calling (decoder) thread, with COM and Media Foundation started
        and ended there; ends with state 6 and the file, or 2. */
    OZAudioFileMF(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener);
    ~OZAudioFileMF() override;

    /** Reads as the WAV class does; the first call lets the video thread (if any) run. */
    uint32_t Read(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames) override;
    uint32_t HasVideo() override { return _bHasVideo; }
    void VideoTargetSet(OZImage* arg_pTarget) override { _pVideoTarget = arg_pTarget; }

private:
    bool _AudioStreamSelect();
    bool _Decode();

    /** The path, or a second name of its file (in the temp folder, the caller's to delete) whose
        extension says what the bytes are, when the path's does not. */
    OZStrW _NamedAsItIs(const OZStrW& arg_sPath);

    uint32_t _bHasVideo = 0;   // nothing sets it: frames are not shown (see OZMFVideo)
    OZStrW _sOwnName;          // a copy or name of this reader's own the video still reads; deleted with this object
};

}   // namespace WINAL
