/*
 * Checks the MP3 reader from a single frame header up to whole files opened through the program's
 * normal entry points. Streams are encoded on the spot from sine waves, written to disk with or
 * without bytes in front, opened again and compared with a reference decode, so that no sample may
 * be lost, added or shifted. A table drives the header test, and one helper carries the three
 * decoding tests. The last test holds one decode inside its listener callback and watches, through
 * the reports of the others, how they queue behind it.
 */
#include "support/AudioFixtures.h"
#include "AudioTestSupport.h"

#include "audio/files/mp3/OZAudioFileMP3.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace AudioFixtures;
using AudioTest::AsWav;
using AudioTest::Blocks;
using AudioTest::Listener;
using AudioTest::Open;
using WINAL::IAudioFile;
using WINAL::OZAudioFileMP3;
using WINAL::OZAudioFileWAV;

namespace {

struct HeaderCheckCase
{
    const char* pszName;
    uint8_t aBytes[4];
    bool bValid;
};

// The third byte's top four bits pick the bit rate, the fourth byte's top two the channel mode. In
// the Layer II rows 0x10 gives index 1, 32 kbit/s, which MPEG-1 allows only in mono (0xC4 has mode
// bits 11), while 0xB0 gives index 11, 224 kbit/s, which it allows only with two channels. From
// ReservedVersion down each row spoils one field of the first row, so a failure points at one
// check: 0xEB, say, turns the version bits 11 into 01.
const HeaderCheckCase kHeaderCases[] = {
    {"Mpeg1Layer3", {0xFF, 0xFB, 0x90, 0x44}, true},
    {"Mpeg2Layer3", {0xFF, 0xF3, 0x80, 0xC4}, true},
    {"Layer2LowRateStereo", {0xFF, 0xFD, 0x10, 0x04}, false},
    {"Layer2LowRateMono", {0xFF, 0xFD, 0x10, 0xC4}, true},
    {"Layer2HighRateMono", {0xFF, 0xFD, 0xB0, 0xC4}, false},
    {"Layer2HighRateStereo", {0xFF, 0xFD, 0xB0, 0x04}, true},
    {"ReservedVersion", {0xFF, 0xEB, 0x90, 0x44}, false},
    {"ReservedLayer", {0xFF, 0xF9, 0x90, 0x44}, false},
    {"BadBitRate", {0xFF, 0xFB, 0xF0, 0x44}, false},
    {"ReservedSampleRate", {0xFF, 0xFB, 0x9C, 0x44}, false},
    {"ReservedEmphasis", {0xFF, 0xFB, 0x90, 0x46}, false},
    {"NoSync", {0xFF, 0x1B, 0x90, 0x44}, false},
    {"NotFF", {0xFE, 0xFB, 0x90, 0x44}, false},
};

class Mp3Header : public ::testing::TestWithParam<HeaderCheckCase>
{
};

TEST_P(Mp3Header, FollowsTheFrameHeaderRules)
{
    EXPECT_EQ(OZAudioFileMP3::_HeaderCheck(GetParam().aBytes), GetParam().bValid);
}

INSTANTIATE_TEST_SUITE_P(Table, Mp3Header, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCheckCase>& i) {
                             // Googletest appends this to the test's name, so row names must be
                             // unique and hold only letters, digits or underscores.
                             return std::string(i.param.pszName);
                         });

// Decodes through the reader and compares every sample with the library's own decode of the bare
// stream: the reader skips what lies before the first frame and leaves no gaps.
void ExpectDecodesLikeTheLibrary(const std::vector<uint8_t>& arg_vStream, const std::vector<uint8_t>& arg_vPrefix,
                                 const std::wstring& arg_sName)
{
    uint32_t nChannels = 0, nRate = 0;
    const std::vector<int16_t> vReference = DecodeMp3Reference(arg_vStream, nChannels, nRate);
    // Guards the division by nChannels below, which starts at 0. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    ASSERT_FALSE(vReference.empty());
    std::vector<uint8_t> vFile = arg_vPrefix;
    vFile.insert(vFile.end(), arg_vStream.begin(), arg_vStream.end());
    const std::wstring sPath = PathOf(arg_sName);
    ASSERT_TRUE(WriteBytes(sPath, vFile));

    Listener listener;
    WINAL::AudioFileOpen(sPath, &listener);
    ASSERT_TRUE(listener.WaitFinal());
    auto vReports = listener.Reports();
    ASSERT_EQ(vReports.back().nState, 6u);
    // The total counts file bytes, prefix included, not decoded samples.
    EXPECT_EQ(vReports.back().nTotal, vFile.size());
    OZAudioFileWAV* p = AsWav(listener.piFile);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ChannelsGet(), nChannels);
    EXPECT_EQ(p->SampleRateGet(), nRate);
    EXPECT_EQ(p->BitsGet(), 16u);
    const uint64_t nFrames = vReference.size() / nChannels;
    ASSERT_EQ(p->LengthGet(), nFrames);
    auto v = Blocks(16384);
    for (uint64_t nAt = 0; nAt < nFrames; nAt += 16384)
    {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(16384, nFrames - nAt));
        // No PositionSet comes between the blocks, so each Read must start where the last one
        // ended; 20000 frames would be asked for as 16384 and then 3616.
        listener.piFile->Read(v, n);
        // Exact equality holds because a 16-bit value over 32768 fits a float without rounding:
        // 16384 gives 0.5. The reference is interleaved, so stereo frame 5, channel 1 is item 11.
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t c = 0; c < nChannels; ++c)
                ASSERT_EQ(v[c].Samples()[i], vReference[(nAt + i) * nChannels + c] / 32768.0f) << nAt + i;
    }
}

TEST(Mp3File, SkipsAnId3TagAndJunkBeforeTheFirstFrame)
{
    const std::vector<uint8_t> vStream = EncodeMp3(Sine16(2, 3 * 44100, 44100, 440.0), 2, 44100);
    std::vector<uint8_t> vPrefix = Id3v2(4096);
    // Junk with false syncs: 0xFF followed by bytes that are no valid header.
    for (uint8_t b : {0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x1F, 0x42, 0xFF, 0xEB, 0x90, 0x44, 0x13})
        vPrefix.push_back(b);
    ExpectDecodesLikeTheLibrary(vStream, vPrefix, L"tagged.mp3");
}

TEST(Mp3File, ShortAidHeaderIsSlidOver)
{
    const std::vector<uint8_t> vStream = EncodeMp3(Sine16(1, 44100, 44100, 220.0), 1, 44100, 96);
    // None of these eight bytes is 0xFF, so no frame header can begin among them.
    ExpectDecodesLikeTheLibrary(vStream, {'A', 'i', 'D', 1, 2, 0, 0x11, 0x22}, L"aid.mp3");
}

TEST(Mp3File, Mpeg2At22050HzKeepsEverySample)
{
    // MPEG-2 Layer III frames carry 576 samples per channel instead of 1152, so a reader that
    // assumed the larger size would get the length wrong.
    const std::vector<uint8_t> vStream = EncodeMp3(Sine16(1, 22050 * 2, 22050, 330.0), 1, 22050, 64);
    ExpectDecodesLikeTheLibrary(vStream, {}, L"mpeg2.mp3");
}

TEST(Mp3File, NoFrameAnywhereFails)
{
    ASSERT_TRUE(WriteBytes(PathOf(L"noframe.mp3"), std::vector<uint8_t>(20000, 0x55)));
    EXPECT_FALSE(Open(PathOf(L"noframe.mp3")).IsValid());
    ASSERT_TRUE(WriteBytes(PathOf(L"tagonly.mp3"), Id3v2(100)));
    EXPECT_FALSE(Open(PathOf(L"tagonly.mp3")).IsValid());
}

// One MP3 decode at a time: while the first is held inside its listener, the second waits and
// reports every 10 ms; answering 0 while waiting ends it with state 2 and no file.
TEST(Mp3File, ConcurrentDecodesTakeTurns)
{
    const std::vector<uint8_t> vStream = EncodeMp3(Sine16(2, 10 * 44100, 44100, 440.0), 2, 44100);
    ASSERT_TRUE(WriteBytes(PathOf(L"first.mp3"), vStream));
    ASSERT_TRUE(WriteBytes(PathOf(L"second.mp3"), vStream));
    ASSERT_TRUE(WriteBytes(PathOf(L"third.mp3"), vStream));

    std::atomic<bool> bFirstInside{false};
    std::atomic<bool> bRelease{false};
    Listener first;
    first.fnAnswer = [&](size_t arg_nIndex, const AudioTest::REPORT&) {
        // Only the first report blocks, for at most 6000 sleeps of 10 ms, about a minute, so the
        // wait ends even if nobody sets bRelease.
        if (arg_nIndex == 0)
        {
            bFirstInside = true;
            for (int i = 0; i < 6000 && !bRelease; ++i)
                Sleep(10);
        }
        return 1u;
    };
    WINAL::AudioFileOpen(PathOf(L"first.mp3"), &first);
    for (int i = 0; i < 6000 && !bFirstInside; ++i)
        Sleep(10);
    ASSERT_TRUE(bFirstInside);

    Listener second;
    // Reports 0 to 2 are answered with 1 and report 3 with 0: four waiting reports and the final
    // one make five.
    second.fnAnswer = [](size_t arg_nIndex, const AudioTest::REPORT&) { return arg_nIndex < 3 ? 1u : 0u; };
    WINAL::AudioFileOpen(PathOf(L"second.mp3"), &second);
    ASSERT_TRUE(second.WaitFinal());
    auto vSecond = second.Reports();
    ASSERT_EQ(vSecond.size(), 5u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(vSecond[i].nState, 0u);
    EXPECT_EQ(vSecond[4].nState, 2u);
    EXPECT_FALSE(second.piFile.IsValid());

    // A third one that goes on waiting finishes only after the first.
    Listener third;
    WINAL::AudioFileOpen(PathOf(L"third.mp3"), &third);
    for (int i = 0; i < 6000 && third.Reports().size() < 2u; ++i)
        Sleep(10);
    // An EXPECT that fails here still lets the test reach the release below.
    EXPECT_TRUE(third.Reports().size() >= 2u);
    for (const AudioTest::REPORT& r : third.Reports())
        EXPECT_EQ(r.nState, 0u);
    bRelease = true;
    ASSERT_TRUE(first.WaitFinal());
    ASSERT_TRUE(third.WaitFinal());
    EXPECT_EQ(first.Reports().back().nState, 6u);
    EXPECT_EQ(third.Reports().back().nState, 6u);
    EXPECT_EQ(AsWav(first.piFile)->LengthGet(), AsWav(third.piFile)->LengthGet());
}

}   // namespace
