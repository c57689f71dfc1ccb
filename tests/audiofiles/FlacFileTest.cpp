/*
 * Checks FLAC loading and export through the same file interface the program uses. The loading
 * tests encode known integers, open the result and compare the floats, the format and the progress
 * reports. The export tests write a recording or a WAV out as FLAC and read it back, and also look
 * at the metadata blocks and the encoded frames themselves. ExportRecording and FlacFrames serve
 * the export tests, and all files lie in the folder that the global environment clears before and
 * after the run.
 */
#include "support/AudioFixtures.h"
#include "AudioTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "audio/files/flac/OZAudioFileFLAC.h"

#include <FLAC/metadata.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace AudioFixtures;
using AudioTest::AsWav;
using AudioTest::Blocks;
using AudioTest::Listener;
using AudioTest::Open;
using WINAL::IAudioFile;
using WINAL::OZAudioFileWAV;

namespace {

TEST(FlacFile, TwentyFourBitStereoDecodesExactly)
{
    std::vector<int32_t> vSamples;
    for (int32_t i = 0; i < 5000; ++i)
    {
        // The left channel climbs in steps of 1000 through zero, and the right one starts at the
        // lowest 24-bit value, so both signs and the negative limit are covered.
        vSamples.push_back(i * 1000 - 2500000);
        vSamples.push_back(-8388608 + i);
    }
    // Replaces the left sample of frame 0, which is why the comparison loop below starts at frame
    // 1.
    vSamples[0] = 4194304;   // 0.5
    const std::wstring sPath = PathOf(L"24bit.flac");
    ASSERT_TRUE(EncodeFlac(sPath, vSamples, 2, 24, 96000));

    Listener listener;
    WINAL::AudioFileOpen(sPath, &listener);
    ASSERT_TRUE(listener.WaitFinal());
    auto vReports = listener.Reports();
    // State 6 includes the finished bit 2 that WaitFinal looks for; a load that fails ends with 2
    // alone.
    ASSERT_EQ(vReports.back().nState, 6u);
    // Loading reports its progress in bytes of decoded audio: 5000 frames of 2 channels at 3 bytes
    // are 30000.
    EXPECT_EQ(vReports.back().nDone, 5000u * 6);
    EXPECT_EQ(vReports.back().nTotal, 5000u * 6);
    OZAudioFileWAV* p = AsWav(listener.piFile);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FormatGet().nBlockAlign, 6u);
    EXPECT_EQ(p->FormatGet().nByteRate, 6u * 96000);
    EXPECT_EQ(p->BitsGet(), 24u);
    EXPECT_EQ(p->SampleRateGet(), 96000u);
    EXPECT_EQ(p->LengthGet(), 5000u);

    auto v = Blocks(5000);
    listener.piFile->Read(v, 5000);
    EXPECT_FLOAT_EQ(v[0].Samples()[0], 0.5f);
    for (int32_t i = 1; i < 5000; ++i)
    {
        // Integers of this size fit a float's 24-bit significand, and the divisor is a power of
        // two, so the expected values carry no rounding.
        ASSERT_FLOAT_EQ(v[0].Samples()[i], (i * 1000 - 2500000) / 8388608.0f) << i;
        ASSERT_FLOAT_EQ(v[1].Samples()[i], (-8388608 + i) / 8388608.0f) << i;
    }
}

TEST(FlacFile, EightBitSamplesBecomeUnsignedBytes)
{
    const std::wstring sPath = PathOf(L"8bit.flac");
    // Stored with an offset of 128, as 8-bit WAV audio is: -128 becomes 0 and reads as -1, while
    // 64 becomes 192 and reads as (192 - 128) / 128 = 0.5.
    ASSERT_TRUE(EncodeFlac(sPath, {-128, 0, 127, 64}, 1, 8, 8000));
    auto pi = Open(sPath);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->ChannelsGet(), 1u);
    // The fill of 9 lies outside the sample range, so the last check can tell that reading a mono
    // file leaves the second block untouched.
    auto v = Blocks(4, 9.0f);
    pi->Read(v, 4);
    EXPECT_FLOAT_EQ(v[0].Samples()[0], -1.0f);
    EXPECT_FLOAT_EQ(v[0].Samples()[1], 0.0f);
    EXPECT_FLOAT_EQ(v[0].Samples()[2], 127 / 128.0f);
    EXPECT_FLOAT_EQ(v[0].Samples()[3], 0.5f);
    EXPECT_EQ(v[1].Samples()[0], 9.0f);
}

TEST(FlacFile, MoreThanTwoChannelsOrNoFlacAtAllDoNotLoad)
{
    const std::wstring sSix = PathOf(L"six.flac");
    // This is a valid FLAC file, so only its six channels can be the reason it is refused.
    ASSERT_TRUE(EncodeFlac(sSix, std::vector<int32_t>(6 * 100, 5), 6, 16, 48000));
    const std::wstring sNot = PathOf(L"not.flac");
    ASSERT_TRUE(WriteBytes(sNot, std::vector<uint8_t>(4000, 0x42)));
    for (const std::wstring& sPath : {sSix, sNot, PathOf(L"missing.flac")})
    {
        Listener listener;
        WINAL::AudioFileOpen(sPath, &listener);
        // The failure must arrive as a final report even for a missing file; a listener left
        // without one would wait out its 60 seconds.
        ASSERT_TRUE(listener.WaitFinal());
        EXPECT_EQ(listener.Reports().back().nState, 2u) << Narrow(sPath);
        EXPECT_FALSE(listener.piFile.IsValid());
    }
}

TEST(FlacFile, EmbeddedFlacOpensByItsName)
{
    const std::wstring sName = L"{22222222-2222-3333-4444-555555555555}.emb.flac";
    const std::wstring sExtracted = PathOf(sName);
    ASSERT_TRUE(EncodeFlac(sExtracted, std::vector<int32_t>(2 * 300, 1000), 2, 16, 44100));
    // Taken before the file is opened, as the reference for the bytes that come back out of the
    // container.
    const std::vector<uint8_t> vFlac = ReadBytes(sExtracted);
    // The map leads from the embedded name to the extracted file, which is how Open finds it
    // without a path.
    OZApplication::ASSET::_sFiles[sName] = sExtracted;
    auto pi = Open(sName);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(AsWav(pi)->LengthGet(), 300u);

    // Saved again untouched, it goes back into a container as the same FLAC bytes.
    const std::wstring sProject = PathOf(L"reembed.nxp");
    OZStrW sAgain;
    {
        // The inner scope destroys the container object after Commit and before Load reads the
        // same file.
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sProject);
        sAgain = pi->AssetAdd(asset);
        ASSERT_TRUE(asset.Commit());
    }
    // The first 38 characters are the braced id (36 characters and two braces); only the name
    // behind it is compared.
    ASSERT_EQ(sAgain.substr(38), L".emb.flac");
    OZApplication::ASSET::Load(sProject);
    // Checked before the lookup below, because operator[] would add an empty entry for a missing
    // name.
    ASSERT_EQ(OZApplication::ASSET::_sFiles.count(sAgain), 1u);
    EXPECT_EQ(ReadBytes(OZApplication::ASSET::_sFiles[sAgain]), vFlac);

    // The reader's own copy goes with it; the extracted file stays for the next reader.
    EXPECT_EQ(ReaderCopies(sExtracted).size(), 1u);
    pi = nullptr;
    EXPECT_TRUE(ReaderCopies(sExtracted).empty());
    EXPECT_TRUE(Exists(sExtracted));
}

// Exports a float recording holding the given left/right frames; answers the exported file's path.
std::wstring ExportRecording(const std::wstring& arg_sName, const std::vector<float>& arg_vLeft,
                             const std::vector<float>& arg_vRight, WINAL::EXPORTOPTIONS arg_options,
                             Listener* arg_pListener, uint64_t arg_nRangeStart = 0, uint64_t arg_nRangeEnd = ~0ull)
{
    auto pi = WINAL::AudioFileCreate(PathOf(arg_sName + L"-rec"), 44100);
    auto v = Blocks(static_cast<uint32_t>(arg_vLeft.size()));
    // Each sample is a 4-byte float. The blocks are sized by the left vector, so the right one
    // must not be longer.
    std::memcpy(v[0].Samples(), arg_vLeft.data(), arg_vLeft.size() * 4);
    std::memcpy(v[1].Samples(), arg_vRight.data(), arg_vRight.size() * 4);
    pi->Write(v[0], v[1], static_cast<uint32_t>(arg_vLeft.size()), 1);
    pi->RangeEndSet(arg_nRangeEnd);
    pi->RangeStartSet(arg_nRangeStart);
    const std::wstring sTarget = PathOf(arg_sName + L".flac");
    // Callers read the target and the listener's reports as soon as this returns, without
    // WaitFinal, so they depend on SaveAs finishing the export first.
    pi->SaveAs(sTarget, arg_options, arg_pListener);
    return sTarget;
}

TEST(FlacFile, ExportClampsToSixteenBitsAndCarriesCommentsAndPadding)
{
    Listener listener;
    WINAL::EXPORTOPTIONS options;
    options.fQuality = 1.0f;
    // 0.500015259 (bits 0x3F000100) x 32767 = 16383.99: truncated, not rounded up first.
    float fJustAboveHalf;
    const uint32_t nBits = 0x3F000100;
    // Copying the bits gives exactly this float, with no decimal literal to round.
    std::memcpy(&fJustAboveHalf, &nBits, 4);
    const std::wstring sTarget = ExportRecording(L"export", {1.5f, -0.5f, 0.25f, fJustAboveHalf},
                                                 {-2.0f, 1.0f, 0.0f, -fJustAboveHalf}, options, &listener);
    auto vReports = listener.Reports();
    ASSERT_FALSE(vReports.empty());
    EXPECT_EQ(vReports.back().nState, 6u);
    // Export progress counts frames, not bytes as in loading: four frames were written.
    EXPECT_EQ(vReports.back().nDone, 4u);

    auto pi = Open(sTarget);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->BitsGet(), 16u);
    EXPECT_EQ(pi->ChannelsGet(), 2u);
    EXPECT_EQ(pi->SampleRateGet(), 44100u);
    auto v = Blocks(4);
    pi->Read(v, 4);
    // Export clamps to -1..1, multiplies by 32767 and truncates toward zero, while reading divides
    // by 32768. So 1.5 becomes 32767, -2 becomes -32767, and -0.5 gives -16383.5, stored as
    // -16383.
    EXPECT_FLOAT_EQ(v[0].Samples()[0], 32767 / 32768.0f);
    EXPECT_FLOAT_EQ(v[0].Samples()[1], -16383 / 32768.0f);
    EXPECT_FLOAT_EQ(v[1].Samples()[0], -32767 / 32768.0f);
    EXPECT_EQ(v[0].Samples()[3], 16383 / 32768.0f);
    EXPECT_EQ(v[1].Samples()[3], -16383 / 32768.0f);

    const std::string sNarrow = Narrow(sTarget);
    FLAC__StreamMetadata* pTags = nullptr;
    ASSERT_TRUE(FLAC__metadata_get_tags(sNarrow.c_str(), &pTags));
    SYSTEMTIME sNow;
    GetLocalTime(&sNow);
    const std::string sYear = "YEAR=" + std::to_string(sNow.wYear);
    std::vector<std::string> vComments;
    // Entries are copied by their stored length, and before the delete below frees them.
    for (uint32_t i = 0; i < pTags->data.vorbis_comment.num_comments; ++i)
        vComments.emplace_back(reinterpret_cast<const char*>(pTags->data.vorbis_comment.comments[i].entry),
                               pTags->data.vorbis_comment.comments[i].length);
    FLAC__metadata_object_delete(pTags);
    // The artist is the product name that the test environment sets. Comparing whole vectors also
    // fixes the order and rules out further tags.
    EXPECT_EQ(vComments, (std::vector<std::string>{"ARTIST=NorvaneTest-audiofiles", sYear}));

    FLAC__Metadata_SimpleIterator* pIterator = FLAC__metadata_simple_iterator_new();
    ASSERT_TRUE(FLAC__metadata_simple_iterator_init(pIterator, sNarrow.c_str(), true, false));
    std::vector<std::pair<int, uint32_t>> vBlocks;
    // After init the iterator already stands on the first block, so that block is recorded before
    // the first call to next.
    do
        vBlocks.emplace_back(FLAC__metadata_simple_iterator_get_block_type(pIterator),
                             FLAC__metadata_simple_iterator_get_block_length(pIterator));
    while (FLAC__metadata_simple_iterator_next(pIterator));
    FLAC__metadata_simple_iterator_delete(pIterator);
    // Block 0 is the stream info that every FLAC file starts with; the comments and the padding
    // must be the only others.
    ASSERT_EQ(vBlocks.size(), 3u);
    EXPECT_EQ(vBlocks[1].first, FLAC__METADATA_TYPE_VORBIS_COMMENT);
    EXPECT_EQ(vBlocks[2].first, FLAC__METADATA_TYPE_PADDING);
    EXPECT_EQ(vBlocks[2].second, 1234u);
}

// The audio frames of a FLAC file: everything after its metadata blocks.
std::vector<uint8_t> FlacFrames(const std::vector<uint8_t>& arg_vBytes)
{
    size_t nAt = 4;   // "fLaC"
    bool bLast = false;
    while (!bLast && nAt + 4 <= arg_vBytes.size())
    {
        // The top bit of a block header marks the last metadata block.
        bLast = (arg_vBytes[nAt] & 0x80) != 0;
        // The length is 24 bits, big-endian, and does not count the 4 header bytes. A first block
        // of 34 bytes moves nAt from 4 to 42.
        nAt += 4 + ((arg_vBytes[nAt + 1] << 16) | (arg_vBytes[nAt + 2] << 8) | arg_vBytes[nAt + 3]);
    }
    // Metadata that reaches or passes the end gives an empty result, which the caller checks for.
    return nAt < arg_vBytes.size() ? std::vector<uint8_t>(arg_vBytes.begin() + nAt, arg_vBytes.end())
                                   : std::vector<uint8_t>();
}

// The export's quality picks the encoder's compression level: the exported frames are those the
// library's own encoder makes of the same samples at that level, and no other level's.
TEST(FlacFile, ExportQualityReachesTheEncoderAsItsCompressionLevel)
{
    // Noise over two tones: each level encodes it into frames of its own.
    std::vector<float> vLeft, vRight;
    // A fixed seed and wrapping unsigned arithmetic give the same noise on every run.
    uint32_t nNoise = 12345;
    for (int i = 0; i < 6000; ++i)
    {
        nNoise = nNoise * 1103515245u + 12345u;
        // Takes 15 bits and maps them to -0.5 up to just under 0.5. With the tones added, the left
        // channel stays within 0.45 and the right within 0.325, so nothing is clamped.
        const float fNoise = static_cast<float>((nNoise >> 16) & 0x7FFF) / 32768.0f - 0.5f;
        vLeft.push_back(0.4f * std::sin(i * 0.031f) + 0.1f * fNoise);
        vRight.push_back(0.3f * std::sin(i * 0.0071f) - 0.05f * fNoise);
    }
    std::vector<std::vector<uint8_t>> vvReference(9);
    std::vector<int32_t> vSamples;
    struct CASE
    {
        float fQuality;
        uint32_t nLevel;
    };
    // Quality x 8, truncated: 0.124 is still level 0 and 0.99 level 7.
    for (const CASE& c : {CASE{0.0f, 0}, CASE{0.124f, 0}, CASE{0.4f, 3}, CASE{0.75f, 6}, CASE{0.99f, 7}, CASE{1.0f, 8}})
    {
        SCOPED_TRACE(c.fQuality);
        WINAL::EXPORTOPTIONS options;
        options.fQuality = c.fQuality;
        const std::wstring sTarget = ExportRecording(L"level", vLeft, vRight, options, nullptr);
        // Done for the first case only: the compression is lossless, so each quality carries the
        // same samples and one set of references serves all cases.
        if (vSamples.empty())
        {
            // The samples that reached the encoder, read back from the lossless file.
            auto pi = Open(sTarget);
            ASSERT_TRUE(pi.IsValid());
            auto v = Blocks(6000);
            pi->Read(v, 6000);
            // Multiplying by 32768 exactly undoes the reader's division, so the cast loses
            // nothing. The samples are interleaved left, right, as the encoder call expects for 2
            // channels.
            for (int i = 0; i < 6000; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    vSamples.push_back(static_cast<int32_t>(v[ch].Samples()[i] * 32768.0f));
            for (uint32_t nLevel = 0; nLevel <= 8; ++nLevel)
            {
                ASSERT_TRUE(EncodeFlac(PathOf(L"level-reference.flac"), vSamples, 2, 16, 44100, nLevel));
                // Only the frames are kept, since tags and padding may differ between an export
                // and a reference.
                vvReference[nLevel] = FlacFrames(ReadBytes(PathOf(L"level-reference.flac")));
            }
        }
        const std::vector<uint8_t> vFrames = FlacFrames(ReadBytes(sTarget));
        // Without this, two empty results would compare as equal.
        ASSERT_FALSE(vFrames.empty());
        EXPECT_TRUE(vFrames == vvReference[c.nLevel]);
        // The neighbouring levels make other frames of these samples: a level off by one shows.
        for (uint32_t nLevel : {c.nLevel - 1, c.nLevel + 1})
        {
            // For level 0 the lower neighbour wraps to 0xFFFFFFFF and for level 8 the upper one is
            // 9; this test skips both.
            if (nLevel <= 8)
            {
                EXPECT_TRUE(vvReference[nLevel] != vvReference[c.nLevel]) << "level " << nLevel;
            }
        }
    }
}

TEST(FlacFile, MonoExportHasTwoEqualChannelsAndRangeExportExactFrames)
{
    // A mono source: a 16-bit mono WAV opened and exported.
    std::vector<int16_t> vMono;
    // The ramp runs from -14000 to 13993 and rises by 7 per frame, so a range that is off by one
    // frame misses by 7 steps, well beyond the tolerance of 1.5 below.
    for (int i = 0; i < 4000; ++i)
        vMono.push_back(static_cast<int16_t>(i * 7 - 14000));
    WavSpec spec;
    spec.nChannels = 1;
    spec.vData = Bytes16(vMono);
    ASSERT_TRUE(WriteBytes(PathOf(L"mono-src.wav"), WavBytes(spec)));
    auto piSource = Open(PathOf(L"mono-src.wav"));
    ASSERT_TRUE(piSource.IsValid());
    piSource->RangeEndSet(3500);
    piSource->RangeStartSet(1234);
    WINAL::EXPORTOPTIONS options;
    // Selects the marked range instead of the whole file. The end is exclusive: 3500 - 1234 = 2266
    // frames.
    options.nRange = 1;
    options.nSampleRate = 44100;   // the file's own: the samples go out as they are
    piSource->SaveAs(PathOf(L"mono-range.flac"), options, nullptr);

    auto pi = Open(PathOf(L"mono-range.flac"));
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->ChannelsGet(), 2u);
    EXPECT_EQ(pi->SampleRateGet(), 44100u);
    EXPECT_EQ(AsWav(pi)->LengthGet(), 3500u - 1234u);
    // The block is larger than the file, and only the 2266 exported frames are compared.
    auto v = Blocks(3000);
    pi->Read(v, 3000);
    for (int i = 0; i < 3500 - 1234; ++i)
    {
        // Read as 16 bits, scaled by 32767, stored: one step of rounding at most.
        ASSERT_EQ(v[0].Samples()[i], v[1].Samples()[i]) << i;
        // For i = 0 the source is 1234 x 7 - 14000 = -5362; scaled by 32767 / 32768 that is
        // -5361.84, and truncation makes it -5361, one step away.
        ASSERT_NEAR(v[0].Samples()[i], vMono[1234 + i] / 32768.0f, 1.5f / 32768.0f) << i;
    }
}

}   // namespace
