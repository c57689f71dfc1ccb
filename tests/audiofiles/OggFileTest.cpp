/*
 * Checks the Ogg Vorbis reader and the Ogg export with sine waves as material. For reading, a
 * fixture encodes a stream, AudioFileOpen decodes it, and a listener collects the reports, where a
 * last state of 6 means success and 2 failure. For export, a recording or a WAV file goes out
 * through SaveAs, and ReadPages then takes the result apart with libogg and libvorbis directly, so
 * a mistake shared by the program's own writer and reader can't hide. Lengths are also checked by
 * opening the export again.
 */
#include "support/AudioFixtures.h"
#include "AudioTestSupport.h"

#include "audio/files/ogg/OZAudioFileOggVorbis.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace AudioFixtures;
using AudioTest::AsWav;
using AudioTest::Blocks;
using AudioTest::Listener;
using AudioTest::Open;
using WINAL::IAudioFile;
using WINAL::OZAudioFileWAV;

namespace {

// Samples come interleaved, left then right for stereo. Dividing by 32768 puts them on the scale
// of the 16-bit reader, so decoded blocks can be compared with them directly.
std::vector<float> SineFloat(uint32_t arg_nChannels, uint32_t arg_nFrames, uint32_t arg_nRate)
{
    std::vector<float> v;
    for (const int16_t n : Sine16(arg_nChannels, arg_nFrames, arg_nRate, 440.0))
        v.push_back(n / 32768.0f);
    return v;
}

// The decoded file is presented as 16-bit stereo: 4 bytes a frame, hence 44100 x 4 = 176400 bytes
// a second. Progress on opening counts bytes, so one second of audio also totals 176400.
TEST(OggFile, StereoRoundTripWithinTheCodecsTolerance)
{
    const std::vector<float> vSource = SineFloat(2, 44100, 44100);
    const std::wstring sPath = PathOf(L"sine.ogg");
    ASSERT_TRUE(EncodeOgg(sPath, vSource, 2, 44100, 0.6f));
    Listener listener;
    WINAL::AudioFileOpen(sPath, &listener);
    ASSERT_TRUE(listener.WaitFinal());
    auto vReports = listener.Reports();
    ASSERT_EQ(vReports.back().nState, 6u);
    EXPECT_EQ(vReports.back().nDone, vReports.back().nTotal);
    OZAudioFileWAV* p = AsWav(listener.piFile);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FormatGet().nBlockAlign, 4u);
    EXPECT_EQ(p->FormatGet().nByteRate, 176400u);
    EXPECT_EQ(p->BitsGet(), 16u);
    EXPECT_EQ(p->LengthGet(), 44100u);
    EXPECT_EQ(vReports.back().nTotal, 44100u * 4);

    auto v = Blocks(16384);
    double fError = 0.0;
    for (uint32_t nAt = 0; nAt < 44100; nAt += 16384)
    {
        // The blocks hold 16384 frames, so the reads are 16384, 16384 and a last one of 44100 -
        // 32768 = 11332.
        const uint32_t n = std::min<uint32_t>(16384, 44100 - nAt);
        listener.piFile->Read(v, n);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t c = 0; c < 2; ++c)
            {
                // The blocks keep one channel each while the source is interleaved: frame 16384 of
                // the right channel is source element 16384 x 2 + 1 = 32769.
                const double d = v[c].Samples()[i] - vSource[(nAt + i) * 2 + c];
                fError += d * d;
            }
    }
    // Vorbis is lossy, so samples can't match one by one. The root mean square error over the
    // 88200 samples must stay below 0.01 of full scale, which a swapped channel or a shift in time
    // would still exceed.
    EXPECT_LT(std::sqrt(fError / (2 * 44100)), 0.01);
}

TEST(OggFile, StreamsWithoutAudioOrOtherBytesDoNotLoad)
{
    const std::wstring sEmpty = PathOf(L"empty.ogg");
    ASSERT_TRUE(EncodeOgg(sEmpty, {}, 2, 44100));
    const std::wstring sJunk = PathOf(L"junk.ogg");
    ASSERT_TRUE(WriteBytes(sJunk, std::vector<uint8_t>(10000, 0x17)));
    for (const std::wstring& sPath : {sEmpty, sJunk})
    {
        Listener listener;
        WINAL::AudioFileOpen(sPath, &listener);
        ASSERT_TRUE(listener.WaitFinal());
        EXPECT_EQ(listener.Reports().back().nState, 2u) << Narrow(sPath);
    }
}

// The pages of an Ogg file: per page its packet count, whether it begins/ends the stream, whether it
// continues a packet, its granule position; and the comments of the stream.
struct PAGES
{
    struct PAGE
    {
        // Packets that end on this page; one that merely starts or passes through is not counted.
        int nPackets;
        bool bBos, bEos, bContinued;
        int64_t nGranule;
    };
    std::vector<PAGE> vPages;
    std::vector<std::string> vComments;
    // From the identification header: what the encoder was set up with.
    int nChannels = 0;
    long nRate = 0;
    long nBitrateNominal = 0;
};

// Feeds the whole file to libogg in one go, notes what each page header says, and decodes just the
// three Vorbis header packets. The results are copied into the returned struct, so nothing in it
// points into library memory.
PAGES ReadPages(const std::vector<uint8_t>& arg_vBytes)
{
    PAGES s;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The buffer belongs to the sync state and is released by ogg_sync_clear; ogg_sync_wrote must
    // follow the copy, or libogg sees no data.
    char* p = ogg_sync_buffer(&sync, static_cast<long>(arg_vBytes.size()));
    std::memcpy(p, arg_vBytes.data(), arg_vBytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(arg_vBytes.size()));
    ogg_page page;
    ogg_stream_state stream;
    bool bStream = false;
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
    int nHeaders = 0;
    // Any result but 1 ends the walk: 0 when no complete page is left, -1 when bytes had to be
    // skipped to find one. Damage between pages therefore shows up as missing pages.
    while (ogg_sync_pageout(&sync, &page) == 1)
    {
        s.vPages.push_back({ogg_page_packets(&page), ogg_page_bos(&page) != 0, ogg_page_eos(&page) != 0,
                            ogg_page_continued(&page) != 0, ogg_page_granulepos(&page)});
        // The stream state takes its serial number from the first page, so it can't be set up
        // before one has been read.
        if (!bStream)
        {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            bStream = true;
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        // A header packet may span pages, so packets are drawn after each page until three are
        // complete. Identification, comment and setup must reach vorbis_synthesis_headerin in that
        // order; later packets are audio and stay undecoded.
        while (nHeaders < 3 && ogg_stream_packetout(&stream, &packet) == 1)
        {
            vorbis_synthesis_headerin(&vi, &vc, &packet);
            ++nHeaders;
        }
    }
    // Vorbis comments carry explicit lengths, so the strings are built from these and not from a
    // terminator. This has to happen before the clear calls below free them.
    for (int i = 0; i < vc.comments; ++i)
        s.vComments.emplace_back(vc.user_comments[i], vc.comment_lengths[i]);
    s.nChannels = vi.channels;
    s.nRate = vi.rate;
    s.nBitrateNominal = vi.bitrate_nominal;
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Without a page the stream was never initialised, and clearing it would free garbage
    // pointers.
    if (bStream)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return s;
}

// A float stereo recording at 44100 of a sine, the given frames long.
OZAutoInterface<IAudioFile> SineRecording(const std::wstring& arg_sName, uint32_t arg_nFrames)
{
    auto pi = WINAL::AudioFileCreate(PathOf(arg_sName), 44100);
    const std::vector<float> vSine = SineFloat(2, arg_nFrames, 44100);
    auto v = Blocks(arg_nFrames);
    for (uint32_t i = 0; i < arg_nFrames; ++i)
    {
        // Splits the interleaved sine into the two channel blocks that Write takes.
        v[0].Samples()[i] = vSine[2 * i];
        v[1].Samples()[i] = vSine[2 * i + 1];
    }
    pi->Write(v[0], v[1], arg_nFrames, 1);
    return pi;
}

// The encoder's nominal bitrate for a quality, as the library sets it up.
long NominalBitrate(long arg_nChannels, long arg_nRate, float arg_fQuality)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    // A refused setup yields -1, far from any real bitrate. The first case below gets there with
    // its neighbour -0.2, which lies under the encoder's lowest quality of -0.1.
    const long nBitrate =
        vorbis_encode_init_vbr(&vi, arg_nChannels, arg_nRate, arg_fQuality) == 0 ? vi.bitrate_nominal : -1;
    vorbis_info_clear(&vi);
    return nBitrate;
}

// The export's quality (0 to 1) reaches the encoder as a quality of -0.1 to 1 (1.1 x q - 0.1), and its
// rate option as the stream's rate: the stream's identification header tells what the encoder was
// set up with.
TEST(OggFile, ExportQualityAndRateReachTheEncoder)
{
    auto pi = SineRecording(L"ogg-quality-rec", 4000);
    struct CASE
    {
        float fQuality;
        // 0xFFFFFFFF keeps the recording's own rate of 44100.
        uint32_t nRateOption;
        float fEncoderQuality;
        long nRate;
    };
    // The third value is the formula worked out: 1.1 x 0 - 0.1 = -0.1, 1.1 x 0.5 - 0.1 = 0.45 and
    // 1.1 x 1 - 0.1 = 1.
    for (const CASE& c : {CASE{0.0f, 0xFFFFFFFF, -0.1f, 44100}, CASE{0.5f, 0xFFFFFFFF, 0.45f, 44100},
                          CASE{1.0f, 0xFFFFFFFF, 1.0f, 44100}, CASE{0.5f, 32000, 0.45f, 32000}})
    {
        SCOPED_TRACE(c.fQuality);
        WINAL::EXPORTOPTIONS options;
        options.fQuality = c.fQuality;
        options.nSampleRate = c.nRateOption;
        const std::wstring sTarget = PathOf(L"quality.ogg");
        pi->SaveAs(sTarget, options, nullptr);
        const PAGES s = ReadPages(ReadBytes(sTarget));
        EXPECT_EQ(s.nChannels, 2);
        EXPECT_EQ(s.nRate, c.nRate);
        const long nExpected = NominalBitrate(2, c.nRate, c.fEncoderQuality);
        // A quality a tenth away is set up far from it: the bitrate tells the qualities apart.
        EXPECT_GT(std::labs(NominalBitrate(2, c.nRate, c.fEncoderQuality - 0.1f) - nExpected), 4000);
        // The tolerance of 50 is far below the 4000 demanded above, so a quality off by a tenth
        // can't pass.
        EXPECT_NEAR(s.nBitrateNominal, nExpected, 50);
    }
}

TEST(OggFile, ExportHasHeaderPagesCommentsAnEndPageAndExactlyTheRange)
{
    auto pi = SineRecording(L"ogg-rec", 20000);
    pi->RangeEndSet(17000);
    pi->RangeStartSet(3000);
    Listener listener;
    WINAL::EXPORTOPTIONS options;
    options.nRange = 1;
    options.fQuality = 0.3f;
    const std::wstring sTarget = PathOf(L"range.ogg");
    pi->SaveAs(sTarget, options, &listener);
    auto vReports = listener.Reports();
    ASSERT_FALSE(vReports.empty());
    EXPECT_EQ(vReports.back().nState, 6u);
    // Export progress counts frames, not bytes as on opening: 17000 - 3000 = 14000.
    EXPECT_EQ(vReports.back().nDone, 14000u);
    EXPECT_EQ(vReports.back().nTotal, 14000u);

    const PAGES s = ReadPages(ReadBytes(sTarget));
    ASSERT_GE(s.vPages.size(), 3u);
    // Identification alone on the first page; comment and setup on pages of their own, ending the
    // header pages exactly (granule 0) before the first audio page begins a fresh packet.
    EXPECT_TRUE(s.vPages[0].bBos);
    EXPECT_EQ(s.vPages[0].nPackets, 1);
    size_t nHeaderPages = 1;
    int nPackets = 1;
    // Adds up finished packets from the second page on until the three headers are complete. An
    // audio packet ending on the same page as the setup header would push the sum past 3 and fail
    // the check below.
    while (nPackets < 3 && nHeaderPages < s.vPages.size())
        nPackets += s.vPages[nHeaderPages++].nPackets;
    EXPECT_EQ(nPackets, 3);
    for (size_t i = 0; i < nHeaderPages; ++i)
        EXPECT_EQ(s.vPages[i].nGranule, 0) << i;
    // Has to stop the test here, since the next check indexes the first audio page.
    ASSERT_LT(nHeaderPages, s.vPages.size());
    EXPECT_FALSE(s.vPages[nHeaderPages].bContinued);
    EXPECT_TRUE(s.vPages.back().bEos);
    EXPECT_EQ(s.vComments,
              (std::vector<std::string>{"ENCODER=NorvaneTest-audiofiles", "ARTIST=NorvaneTest-audiofiles"}));

    // Vorbis codes in blocks, so the exact length survives only because the last page's granule
    // position tells the decoder where to cut.
    auto piBack = Open(sTarget);
    ASSERT_TRUE(piBack.IsValid());
    EXPECT_EQ(AsWav(piBack)->LengthGet(), 14000u);
}

// The channel count follows the source with default options: 8000 mono frames must come back as
// 8000 frames of one channel, not as stereo or half the length.
TEST(OggFile, MonoSourceExportsMono)
{
    WavSpec spec;
    spec.nChannels = 1;
    spec.vData = Bytes16(Sine16(1, 8000, 44100, 440.0));
    ASSERT_TRUE(WriteBytes(PathOf(L"mono-src2.wav"), WavBytes(spec)));
    auto piSource = Open(PathOf(L"mono-src2.wav"));
    ASSERT_TRUE(piSource.IsValid());
    piSource->SaveAs(PathOf(L"mono.ogg"), WINAL::EXPORTOPTIONS(), nullptr);
    auto pi = Open(PathOf(L"mono.ogg"));
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->ChannelsGet(), 1u);
    EXPECT_EQ(AsWav(pi)->LengthGet(), 8000u);
}

}   // namespace
