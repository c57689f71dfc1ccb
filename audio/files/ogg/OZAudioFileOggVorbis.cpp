/*
 * Both forms work through the base class's PCM working copy. Decoding pulls the source through
 * three callbacks into vorbisfile, appends the 16-bit samples it returns to the working copy, and
 * lets the base write and parse the header once the stream has ended well. Export runs the other
 * way: the base parses the source, _ExportFrames hands float frames to a lambda, and the encoder's
 * blocks become packets, then Ogg pages in a temporary file that is copied to the target only when
 * complete. In both, _nProgressDone and _nProgressTotal drive the loops as well as the reports, so
 * they must be set before the loops start.
 */
#include "audio/files/ogg/OZAudioFileOggVorbis.h"

#include "audio/files/wav/OZSampleConvert.h"

#include "core/files/OZFileSystem.h"
#include "core/text/OZString.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace WINAL {

namespace {

// Holes in the data are skipped; this many errors in a row without audio between them means the
// stream cannot go on (vorbisfile would answer the same error forever).
constexpr uint32_t kMaxErrorsInARow = 64;

// The library reads the source's own handle, at the handle's own position: the source may be a held
// take's, which other readers read at once.
size_t SourceRead(void* arg_pBuffer, size_t arg_nSize, size_t arg_nCount, void* arg_pSource)
{
    // One call gives at most 1 MiB, which keeps the count within Read's 32 bits; a short answer is
    // allowed, as with fread.
    const size_t nBytes = std::min<size_t>(arg_nSize * arg_nCount, 1u << 20);
    if (arg_nSize == 0 || nBytes == 0)
        return 0;
    // The library expects whole items, not bytes, hence the division.
    return static_cast<OZFile*>(arg_pSource)->Read(arg_pBuffer, static_cast<uint32_t>(nBytes)) / arg_nSize;
}

int SourceSeek(void* arg_pSource, ogg_int64_t arg_nOffset, int arg_nWhence)
{
    OZFile& rSource = *static_cast<OZFile*>(arg_pSource);
    const int64_t nFrom = arg_nWhence == SEEK_CUR   ? static_cast<int64_t>(rSource.Tell())
                          : arg_nWhence == SEEK_END ? static_cast<int64_t>(rSource.GetSize())
                                                    : 0;
    // A target before the start is refused and the position stays: in a source of 1000 bytes,
    // offset -1200 from the end gives -200, so -1.
    if (nFrom + arg_nOffset < 0)
        return -1;
    rSource.Seek(nFrom + arg_nOffset, 0);
    return 0;
}

long SourceTell(void* arg_pSource)
{
    return static_cast<long>(static_cast<OZFile*>(arg_pSource)->Tell());
}

}   // namespace

// ---- Decoding ----

OZAudioFileOggVorbis::OZAudioFileOggVorbis(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener)
    : OZAudioFileWAV(0, arg_sPath, arg_piListener)
{
    OggVorbis_File sVorbis;
    // The source stays this object's: the library closes nothing.
    const ov_callbacks sCallbacks = {&SourceRead, &SourceSeek, nullptr, &SourceTell};
    // The base has already created the working copy with 44 zero bytes for the header. When the
    // open fails, vorbisfile clears its own state, so this path needs no ov_clear.
    if (!_SourceOpen(arg_sPath) || ov_open_callbacks(&_fileSource, &sVorbis, nullptr, 0, sCallbacks) != 0)
    {
        _ProgressFinal();
        return;
    }
    bool bDecoded = false;
    const vorbis_info* pInfo = ov_info(&sVorbis, -1);
    const uint32_t nChannels = pInfo ? static_cast<uint32_t>(pInfo->channels) : 0;
    const uint32_t nRate = pInfo ? static_cast<uint32_t>(pInfo->rate) : 0;
    if (nChannels != 0 && nRate != 0)
    {
        // Must come before the first append: the block align set here gives the buffer size, the
        // frame count and the size limit that _WorkingAppend checks.
        _FormatSetPCM(nChannels, nRate, 16);
        const uint32_t nBlockAlign = _sFormat.nBlockAlign;
        const ogg_int64_t nTotal = ov_pcm_total(&sVorbis, -1);
        // A stream that cannot be measured answers with a negative total; 0 then stands for
        // unknown and also switches off the cap on each read below.
        _nProgressTotal = nTotal > 0 ? static_cast<uint64_t>(nTotal) * nBlockAlign : 0;
        _nProgressDone = 0;
        std::vector<char> vBuffer(static_cast<size_t>(nBlockAlign) * kDecodeFrames);
        bool bAudio = false;
        bool bFailed = false;
        uint32_t nErrors = 0;
        for (;;)
        {
            // The last read asks only for what the total still lacks: of 40000 bytes with 32384
            // done, 7616. Once the total is reached a full buffer is asked for again, and the
            // answer 0 ends the loop.
            uint64_t nWanted = vBuffer.size();
            if (_nProgressTotal > _nProgressDone)
                nWanted = std::min<uint64_t>(nWanted, _nProgressTotal - _nProgressDone);
            int nStream = 0;
            // The arguments ask for little-endian, 2-byte, signed samples, the layout of 16-bit
            // WAV data. A call often returns fewer bytes than asked for.
            const long nRead = ov_read(&sVorbis, vBuffer.data(), static_cast<int>(nWanted), 0, 2, 1, &nStream);
            if (nRead > 0)
            {
                // A chained file whose next link has another layout cannot go into one working copy.
                const vorbis_info* pLink = ov_info(&sVorbis, nStream);
                if (!pLink || static_cast<uint32_t>(pLink->channels) != nChannels ||
                    static_cast<uint32_t>(pLink->rate) != nRate)
                {
                    bFailed = true;
                    break;
                }
                nErrors = 0;
                _nLength += static_cast<uint64_t>(nRead) / nBlockAlign;
                if (!_WorkingAppend(vBuffer.data(), static_cast<uint32_t>(nRead)))
                {
                    bFailed = true;
                    break;
                }
                _nProgressDone += static_cast<uint64_t>(nRead);
                // A listener that asks to stop makes the decode a failure, so a partly filled
                // working copy is never completed.
                if (!_Progress(_nProgressDone, _nProgressTotal, IOnAudioProgress::kStateWorking))
                {
                    bFailed = true;
                    break;
                }
                bAudio = true;
            }
            else if (nRead == 0)
                break;
            else if (nRead == OV_EBADLINK || ++nErrors > kMaxErrorsInARow)
            {
                bFailed = true;
                break;
            }
        }
        bDecoded = bAudio && !bFailed;
    }
    // Writes the real header over the zero bytes and parses it, which sets _bLoaded; it has to
    // happen before the final report.
    if (bDecoded)
        _WorkingComplete();
    // With no close callback given, this frees the decoder's state and leaves _fileSource open.
    ov_clear(&sVorbis);
    _ProgressFinal();
}

// ---- Encoding ----

float OZAudioFileOggVorbis::EncoderQualityOf(float arg_fQuality)
{
    return 1.1f * arg_fQuality - 0.1f;
}

OZAudioFileOggVorbis::OZAudioFileOggVorbis(const OZFile& arg_rSource, const EXPORTOPTIONS& arg_rOptions,
                                           uint64_t arg_nRangeStart, uint64_t arg_nRangeEnd, const OZStrW& arg_sTarget,
                                           IOnAudioProgress* arg_piListener)
    : OZAudioFileWAV(arg_rSource, arg_piListener)
{
    // After the base constructor _bLoaded says that the source's header was parsed; from here on
    // it says that the target was written.
    const bool bParsed = _bLoaded != 0;
    _bLoaded = 0;
    _nProgressDone = 0;
    if (bParsed)
    {
        // Encoding into a temporary file keeps an existing target untouched when the export fails
        // or is stopped.
        const OZStrW sTemp = _TempPathNew(OZStrW(), arg_sTarget);
        OZFile fileTemp(sTemp, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 0);
        if (fileTemp.IsOpen())
        {
            // Sets the range and the progress total and seeks the source to its first frame;
            // _ExportFrames reads on from there.
            _ExportBegin(arg_rOptions, arg_nRangeStart, arg_nRangeEnd);
            const bool bEncoded = _Encode(fileTemp, _ExportRate(arg_rOptions), EncoderQualityOf(arg_rOptions.fQuality));
            fileTemp.Close();
            if (bEncoded)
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

bool OZAudioFileOggVorbis::_Encode(OZFile& arg_rTarget, uint32_t arg_nSampleRate, float arg_fQuality)
{
    const uint32_t nChannels = _sFormat.nChannels;

    vorbis_info sInfo;
    vorbis_info_init(&sInfo);
    // Refuses combinations of channels, rate and quality the encoder has no mode for; only sInfo
    // exists by then, so only it is cleared.
    if (vorbis_encode_init_vbr(&sInfo, static_cast<long>(nChannels), static_cast<long>(arg_nSampleRate),
                               arg_fQuality) != 0)
    {
        vorbis_info_clear(&sInfo);
        return false;
    }
    vorbis_comment sComment;
    vorbis_comment_init(&sComment);
    const std::string sName = OZString::WideToMultiByte(OZApplication::_sProductName, 0);
    vorbis_comment_add_tag(&sComment, "ENCODER", sName.c_str());
    vorbis_comment_add_tag(&sComment, "ARTIST", sName.c_str());
    vorbis_dsp_state sDsp;
    vorbis_block sBlock;
    vorbis_analysis_init(&sDsp, &sInfo);
    vorbis_block_init(&sDsp, &sBlock);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    ogg_stream_state sStream;
    ogg_stream_init(&sStream, std::rand());

    bool bWritten = true;
    ogg_page sPage;
    auto writePage = [&]() {
        // After one short write bWritten stays false and later pages are skipped, so the file gets
        // no page after a gap.
        bWritten = bWritten && arg_rTarget.Write(sPage.header, static_cast<uint32_t>(sPage.header_len)) ==
                                   static_cast<uint32_t>(sPage.header_len);
        bWritten = bWritten && arg_rTarget.Write(sPage.body, static_cast<uint32_t>(sPage.body_len)) ==
                                   static_cast<uint32_t>(sPage.body_len);
    };

    // The three header packets, flushed into pages of their own before any audio.
    ogg_packet sHeader, sHeaderComment, sHeaderCode;
    vorbis_analysis_headerout(&sDsp, &sComment, &sHeader, &sHeaderComment, &sHeaderCode);
    ogg_stream_packetin(&sStream, &sHeader);
    ogg_stream_packetin(&sStream, &sHeaderComment);
    ogg_stream_packetin(&sStream, &sHeaderCode);
    // Flushing forces out pages that are not yet full, where ogg_stream_pageout would hold the
    // headers back and mix them with audio.
    while (ogg_stream_flush(&sStream, &sPage) != 0)
        writePage();

    bool bEnd = false;
    // Moves everything that is ready through three stages: blocks of samples, packets, pages. What
    // does not fill a block or a page yet stays in the library's state for the next call, and the
    // end-of-stream page stops all three loops.
    auto drain = [&]() {
        while (!bEnd && vorbis_analysis_blockout(&sDsp, &sBlock) == 1)
        {
            // No packet is taken here because the bitrate stage hands the packets out through
            // vorbis_bitrate_flushpacket.
            vorbis_analysis(&sBlock, nullptr);
            vorbis_bitrate_addblock(&sBlock);
            ogg_packet sPacket;
            while (!bEnd && vorbis_bitrate_flushpacket(&sDsp, &sPacket))
            {
                ogg_stream_packetin(&sStream, &sPacket);
                while (!bEnd && ogg_stream_pageout(&sStream, &sPage) != 0)
                {
                    writePage();
                    if (ogg_page_eos(&sPage))
                        bEnd = true;
                }
            }
        }
    };

    // _ExportFrames interleaves this many samples per frame, so the right sample of stereo frame 3
    // is at 3 * 2 + 1 = 7. _HeaderParse accepts only one or two channels, so it equals the
    // encoder's channel count.
    const uint32_t nFrameSamples = std::min<uint32_t>(nChannels, 2);
    const bool bHandedOver = _ExportFrames(arg_nSampleRate, [&](const float* arg_pFrames, uint32_t arg_nFrames) {
        float** ppAnalysis = vorbis_analysis_buffer(&sDsp, static_cast<int>(arg_nFrames));
        for (uint32_t c = 0; c < nFrameSamples; ++c)
        {
            for (uint32_t i = 0; i < arg_nFrames; ++i)
                ppAnalysis[c][i] = arg_pFrames[i * nFrameSamples + c];
            // The encoder's transform would smear a sample that is no number over its block.
            _CountNonFinite(OZSampleConvert::ZeroNonFinite(ppAnalysis[c], arg_nFrames));
        }
        vorbis_analysis_wrote(&sDsp, static_cast<int>(arg_nFrames));
        drain();
        // False after a failed write makes _ExportFrames stop reading the source.
        return bWritten;
    });
    // The end of the stream, so that the file closes with its end-of-stream page.
    vorbis_analysis_wrote(&sDsp, 0);
    // Marking the end releases the samples still held back, and the last packet forces out its
    // page even if it is not full.
    drain();

    // Torn down in reverse order of setup, since the block refers to the DSP state and that to
    // sInfo.
    ogg_stream_clear(&sStream);
    vorbis_block_clear(&sBlock);
    vorbis_dsp_clear(&sDsp);
    vorbis_comment_clear(&sComment);
    vorbis_info_clear(&sInfo);
    // bWritten is checked again because the last drain writes pages after _ExportFrames has
    // already answered.
    return bHandedOver && bWritten && _nProgressDone == _nProgressTotal;
}

OZAudioFileOggVorbis::~OZAudioFileOggVorbis() = default;

}   // namespace WINAL
