#pragma once
// Ogg Vorbis files: decoded through vorbisfile into a 16-bit PCM working copy, and the working copy
// of any audio file exported as variable-bit-rate Ogg Vorbis.
#include "audio/files/wav/OZAudioFileWAV.h"

namespace WINAL {

class OZAudioFileOggVorbis : public OZAudioFileWAV
{
public:
    enum : uint32_t
    {
        kDecodeFrames = 8096,   // frames per decoding call
    };

    /** The reading form: decodes the whole file on the calling (decoder) thread, reporting in bytes of
        the working copy; ends with state 6 and the file, or 2. */
    OZAudioFileOggVorbis(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener);
    /** The export form: VBR at quality 1.1 x q - 0.1, the comments ENCODER and ARTIST, one logical
        stream; reports in frames and ends with state 6 or 2. */
    OZAudioFileOggVorbis(const OZFile& arg_rSource, const EXPORTOPTIONS& arg_rOptions, uint64_t arg_nRangeStart,
                         uint64_t arg_nRangeEnd, const OZStrW& arg_sTarget, IOnAudioProgress* arg_piListener);
    ~OZAudioFileOggVorbis() override;

    /** The encoder quality of an export quality q (0..1): 1.1 x q - 0.1, so -0.1 to 1.0. */
    static float EncoderQualityOf(float arg_fQuality);

private:
    bool _Encode(OZFile& arg_rTarget, uint32_t arg_nSampleRate, float arg_fQuality);
};

}   // namespace WINAL
