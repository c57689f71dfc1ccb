#pragma once
// FLAC files: decoded through the FLAC library into a PCM working copy of the stream's own bit depth,
// and the working copy of any audio file exported as 16-bit stereo FLAC.
#include "audio/files/wav/OZAudioFileWAV.h"

namespace WINAL {

class OZAudioFileFLAC : public OZAudioFileWAV
{
public:
    enum : uint32_t
    {
        kPaddingBytes = 1234,
    };

    /** The reading form: decodes the whole file on the calling (decoder) thread, reporting in bytes of
        the working copy; ends with state 6 and the file, or 2. */
    OZAudioFileFLAC(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener);
    /** The export form: 2 channels, 16 bits, compression level quality x 8, verified, with a Vorbis
        comment (ARTIST, YEAR) and padding; reports in frames and ends with state 6 or 2. */
    OZAudioFileFLAC(const OZFile& arg_rSource, const EXPORTOPTIONS& arg_rOptions, uint64_t arg_nRangeStart,
                    uint64_t arg_nRangeEnd, const OZStrW& arg_sTarget, IOnAudioProgress* arg_piListener);
    ~OZAudioFileFLAC() override;

    /** The compression level of an export quality: quality x 8 truncated, within 0..8. */
    static uint32_t CompressionLevelOf(float arg_fQuality);

private:
    class OZDecoder;   // FLAC::Decoder::Stream filling this object's working copy
    class OZEncoder;   // FLAC::Encoder::File
};

}   // namespace WINAL
