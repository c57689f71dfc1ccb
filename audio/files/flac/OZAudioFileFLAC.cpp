/*
 * Decodes a FLAC stream into interleaved PCM in the working copy, and encodes a range of a parsed
 * source as 16-bit stereo FLAC. For reading, the library pulls bytes from _fileSource through the
 * nested decoder's callbacks; the stream info sets the format, and each decoded frame is then
 * appended and reported. For export, _ExportFrames supplies float frames that are clamped, scaled
 * and encoded into a temporary file, which is copied to the target only when the encoder has
 * finished without error. Both constructors do all their work before they return.
 */
#include "audio/files/flac/OZAudioFileFLAC.h"

#include "audio/files/wav/OZSampleConvert.h"

#include "core/files/OZFileSystem.h"
#include "core/text/OZString.h"

#include <FLAC++/decoder.h>
#include <FLAC++/encoder.h>
#include <FLAC++/metadata.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace WINAL {

// ---- Decoder ----

class OZAudioFileFLAC::OZDecoder : public FLAC::Decoder::Stream
{
public:
    explicit OZDecoder(OZAudioFileFLAC& arg_rFile) : _rFile(arg_rFile) {}

protected:
    // The stream is the source's own handle, read at its own position: the source may be a held
    // take's, which other readers read at once.
    ::FLAC__StreamDecoderReadStatus read_callback(FLAC__byte arg_aBuffer[], size_t* arg_pnBytes) override
    {
        OZFile& rSource = _rFile._fileSource;
        // At most 1 MiB is read per call, which keeps the count within 32 bits; the library
        // accepts fewer bytes than it asked for.
        const uint32_t nWanted = static_cast<uint32_t>(std::min<size_t>(*arg_pnBytes, 1u << 20));
        *arg_pnBytes = nWanted ? rSource.Read(arg_aBuffer, nWanted) : 0;
        if (*arg_pnBytes)
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        // Nothing read before the end is a failed read, not the stream's end.
        return rSource.Tell() >= rSource.GetSize() ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                                   : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    ::FLAC__StreamDecoderSeekStatus seek_callback(FLAC__uint64 arg_nOffset) override
    {
        _rFile._fileSource.Seek(static_cast<int64_t>(arg_nOffset), 0);
        // The position is read back, so a seek that did not land on the offset is reported as an
        // error.
        return _rFile._fileSource.Tell() == arg_nOffset ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                        : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    ::FLAC__StreamDecoderTellStatus tell_callback(FLAC__uint64* arg_pnOffset) override
    {
        *arg_pnOffset = _rFile._fileSource.Tell();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    ::FLAC__StreamDecoderLengthStatus length_callback(FLAC__uint64* arg_pnLength) override
    {
        *arg_pnLength = _rFile._fileSource.GetSize();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }
    bool eof_callback() override { return _rFile._fileSource.Tell() >= _rFile._fileSource.GetSize(); }

    void metadata_callback(const ::FLAC__StreamMetadata* arg_pMetadata) override
    {
        // The stream info is the first metadata block of a FLAC stream, so the format is set
        // before the first frame reaches write_callback.
        if (arg_pMetadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const FLAC__StreamMetadata_StreamInfo& rInfo = arg_pMetadata->data.stream_info;
        _rFile._FormatSetPCM(rInfo.channels, rInfo.sample_rate, rInfo.bits_per_sample);
        const uint32_t nBlockAlign = _rFile._sFormat.nBlockAlign;
        // total_samples counts samples per channel, so a block-align multiple gives bytes: 1000000
        // samples at 4 bytes per frame make 4000000. A stream that does not state its length has 0
        // here, and so a total of 0.
        _rFile._nProgressTotal = static_cast<uint64_t>(nBlockAlign) * rInfo.total_samples;
        const size_t nBytes = static_cast<size_t>(nBlockAlign) * rInfo.max_blocksize;
        if (nBytes != _vBuffer.size())
            _vBuffer.resize(nBytes);
    }

    ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* arg_pFrame,
                                                    const FLAC__int32* const arg_apBuffer[]) override
    {
        // Samples arrive as one array per channel and leave interleaved. Returning kAbort makes
        // process_until_end_of_stream fail, so the working copy is not completed.
        const FLAC__StreamDecoderWriteStatus kAbort = FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        const FORMAT& rFormat = _rFile._sFormat;
        const uint32_t nChannels = rFormat.nChannels;
        const uint32_t nBits = rFormat.nBits;
        // Frames must match the stream's description; more than two channels would only be refused
        // by the working copy's parse after the whole decode.
        if (nChannels == 0 || nChannels > 2 || arg_pFrame->header.channels != nChannels ||
            arg_pFrame->header.bits_per_sample != nBits)
            return kAbort;
        const uint32_t nBytesPerSample = nBits / 8;
        // Only whole-byte depths can be laid out below; a 12-bit or 20-bit stream, which FLAC
        // allows, ends the decode here.
        if (nBits != 8 && nBits != 16 && nBits != 24 && nBits != 32)
            return kAbort;
        const uint32_t nFrames = arg_pFrame->header.blocksize;
        const uint32_t nBlockAlign = rFormat.nBlockAlign;
        const size_t nBytes = static_cast<size_t>(nFrames) * nBlockAlign;
        // A frame larger than the stream info promised (a damaged file) must not overrun the buffer.
        if (nBytes > _vBuffer.size())
            _vBuffer.resize(nBytes);
        for (uint32_t c = 0; c < nChannels; ++c)
        {
            const FLAC__int32* pIn = arg_apBuffer[c];
            // Each channel starts at its own offset within the first frame and steps by whole
            // frames: with 16-bit stereo the second channel is written at bytes 2, 6, 10 and so
            // on.
            uint8_t* pOut = _vBuffer.data() + c * nBytesPerSample;
            switch (nBits)
            {
            case 8:
                // The signed values -128, 0 and 127 become 0, 128 and 255.
                for (uint32_t i = 0; i < nFrames; ++i, pOut += nBlockAlign)
                    pOut[0] = static_cast<uint8_t>(pIn[i] + 128);   // WAV 8-bit samples are unsigned
                break;
            case 16:
                // The common case, kept to plain 16-bit stores (the buffer is little-endian as x86 is).
                for (uint32_t i = 0; i < nFrames; ++i, pOut += nBlockAlign)
                {
                    const int16_t n = static_cast<int16_t>(pIn[i]);
                    std::memcpy(pOut, &n, 2);
                }
                break;
            default:
                for (uint32_t i = 0; i < nFrames; ++i, pOut += nBlockAlign)
                {
                    // 24-bit and 32-bit samples are written low byte first. Going through unsigned
                    // keeps the bit pattern of negative values: -2 in 24 bits becomes FE FF FF.
                    const uint32_t n = static_cast<uint32_t>(pIn[i]);
                    for (uint32_t k = 0; k < nBytesPerSample; ++k)
                        pOut[k] = static_cast<uint8_t>(n >> (8 * k));
                }
                break;
            }
        }
        // _nLength counts frames, while _nProgressDone below counts bytes, the unit of the total
        // set from the stream info.
        _rFile._nLength += nFrames;
        if (!_rFile._WorkingAppend(_vBuffer.data(), static_cast<uint32_t>(nBytes)))
            return kAbort;
        _rFile._nProgressDone += nBytes;
        // A zero answer from _Progress ends the decode at this frame.
        if (!_rFile._Progress(_rFile._nProgressDone, _rFile._nProgressTotal, IOnAudioProgress::kStateWorking))
            return kAbort;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // Errors such as lost sync do not end the load from here: the library goes on by itself to
    // look for the next frame.
    void error_callback(::FLAC__StreamDecoderErrorStatus) override {}

private:
    OZAudioFileFLAC& _rFile;
    // Holds one block of PCM and is reused from frame to frame.
    std::vector<uint8_t> _vBuffer;
};

// The base is built first, so the decoder can fill this object while its constructor is still
// running. The decoder keeps a reference to the object and is deleted before the constructor ends.
OZAudioFileFLAC::OZAudioFileFLAC(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener)
    : OZAudioFileWAV(0, arg_sPath, arg_piListener)
{
    bool bDecoded = false;
    if (_SourceOpen(arg_sPath))
    {
        OZDecoder* pDecoder = new OZDecoder(*this);
        if (pDecoder->is_valid())
        {
            pDecoder->set_md5_checking(true);
            if (pDecoder->init() == FLAC__STREAM_DECODER_INIT_STATUS_OK)
                bDecoded = pDecoder->process_until_end_of_stream();
        }
        pDecoder->finish();   // the MD5 outcome is not used
        delete pDecoder;
    }
    if (bDecoded)
        _WorkingComplete();
    // Runs on every path, also when the source could not be opened.
    _ProgressFinal();
}

// ---- Encoder ----

class OZAudioFileFLAC::OZEncoder : public FLAC::Encoder::File
{
};

uint32_t OZAudioFileFLAC::CompressionLevelOf(float arg_fQuality)
{
    const float f = arg_fQuality * 8.0f;
    // Written as a negated comparison so that NaN, too, gives level 0 and never reaches the cast.
    if (!(f > 0.0f))
        return 0;
    // A quality of 0.7 gives 5.6 and so level 5; 1.0 and above give 8.
    return f >= 8.0f ? 8 : static_cast<uint32_t>(f);
}

OZAudioFileFLAC::OZAudioFileFLAC(const OZFile& arg_rSource, const EXPORTOPTIONS& arg_rOptions, uint64_t arg_nRangeStart,
                                 uint64_t arg_nRangeEnd, const OZStrW& arg_sTarget, IOnAudioProgress* arg_piListener)
    : OZAudioFileWAV(arg_rSource, arg_piListener)
{
    // The base constructor's parse result is kept aside and _bLoaded cleared: from here on it says
    // whether the export reached its target, which the final report reads.
    const bool bParsed = _bLoaded != 0;
    _bLoaded = 0;
    _nProgressDone = 0;
    const OZStrW sTemp = bParsed ? _TempPathNew(OZStrW(), arg_sTarget) : OZStrW();
    // The encoder needs a stream it can also read and seek in, because it goes back at the end to
    // complete the stream info at the front.
    FILE* pTemp = sTemp.empty() ? nullptr : _wfopen(OZFileSystem::SystemPath(sTemp).c_str(), L"w+b");
    if (pTemp)
    {
        _ExportBegin(arg_rOptions, arg_nRangeStart, arg_nRangeEnd);
        // Also the stride of the float frames in the callback below, which is 1 for a mono source
        // although the encoder gets 2 channels.
        const uint32_t nChannels = std::min<uint32_t>(_sFormat.nChannels, 2);
        const uint32_t nRate = _ExportRate(arg_rOptions);

        OZEncoder* pEncoder = new OZEncoder;
        // The encoder decodes its own output and compares it with the input; a mismatch makes it
        // fail. Like the other settings, this is accepted only before init.
        pEncoder->set_verify(true);
        pEncoder->set_compression_level(CompressionLevelOf(arg_rOptions.fQuality));
        pEncoder->set_channels(2);
        pEncoder->set_bits_per_sample(16);
        pEncoder->set_sample_rate(nRate);
        // _nProgressTotal is in frames at the source's rate, so it is scaled: 441000 frames at
        // 44100 Hz are announced as 480000 at 48000 Hz.
        pEncoder->set_total_samples_estimate(OZResampler::LengthOf(_nProgressTotal, _sFormat.nSampleRate, nRate));

        FLAC::Metadata::VorbisComment* pComment = new FLAC::Metadata::VorbisComment;
        const std::string sArtist = OZString::WideToMultiByte(OZApplication::_sProductName, 0);
        SYSTEMTIME sNow;
        GetLocalTime(&sNow);
        const std::string sYear = std::to_string(sNow.wYear);
        pComment->append_comment(FLAC::Metadata::VorbisComment::Entry("ARTIST", sArtist.c_str()));
        pComment->append_comment(FLAC::Metadata::VorbisComment::Entry("YEAR", sYear.c_str()));
        // Padding leaves room for tags to grow later without the audio data being moved.
        FLAC::Metadata::Padding* pPadding = new FLAC::Metadata::Padding(kPaddingBytes);
        FLAC::Metadata::Prototype* apMetadata[2] = {pComment, pPadding};
        // The encoder keeps pointers to these blocks, so they must live until finish() has run.
        pEncoder->set_metadata(apMetadata, 2);

        // From here the encoder owns the temporary stream: finish() closes it, also after a failed init.
        bool bEncoded = pEncoder->init(pTemp) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
        std::vector<FLAC__int32> vInterleaved;
        // After a failed init no frames are requested. The callback's answer is the encoder's own,
        // so an encoding error stops the export.
        bEncoded = bEncoded && _ExportFrames(nRate, [&](const float* arg_pFrames, uint32_t arg_nFrames) {
                       if (vInterleaved.size() < 2 * static_cast<size_t>(arg_nFrames))
                           vInterleaved.resize(2 * static_cast<size_t>(arg_nFrames));
                       for (uint32_t i = 0; i < arg_nFrames; ++i)
                           for (uint32_t c = 0; c < 2; ++c)
                           {
                               // A mono source fills both channels with the same value.
                               const uint32_t nSource = c < nChannels ? c : 0;
                               float f = arg_pFrames[i * nChannels + nSource];
                               // No number is silence, as in the WAV writers.
                               if (!OZSampleConvert::IsFinite(f))
                               {
                                   _CountNonFinite(1);
                                   f = 0.0f;
                               }
                               // Clamping comes before scaling, so results stay within -32767 and
                               // 32767: 0.5 becomes 16383 and -1.5 becomes -32767.
                               f = f > 1.0f ? 1.0f : (f < -1.0f ? -1.0f : f);
                               // Scaled in double: the exact product is truncated, as the WAV writers do.
                               vInterleaved[2 * i + c] = static_cast<FLAC__int32>(static_cast<double>(f) * 32767.0);
                           }
                       return pEncoder->process_interleaved(vInterleaved.data(), arg_nFrames);
                   });
        // finish() stands first so that it runs even after a failure: it writes out what is
        // pending and closes the stream, which the copy and the deletion below depend on.
        bEncoded = pEncoder->finish() && bEncoded;
        delete pEncoder;
        delete pComment;
        delete pPadding;
        // An encode that failed or was stopped leaves the target untouched.
        if (bEncoded)
            _bLoaded = OZFileSystem::CopyFile(sTemp, arg_sTarget, 1) ? 1 : 0;
        DeleteFileW(OZFileSystem::SystemPath(sTemp).c_str());
        if (_bLoaded)
            _LogNonFinite(arg_sTarget);
    }
    // Also reached when the source did not parse or no temporary file could be opened; _bLoaded is
    // still 0 then, so failure is reported.
    _Progress(_nProgressDone, _nProgressTotal,
              _bLoaded ? IOnAudioProgress::kStateDone : IOnAudioProgress::kStateFailed);
}

OZAudioFileFLAC::~OZAudioFileFLAC() = default;

}   // namespace WINAL
