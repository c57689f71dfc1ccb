#include "support/AudioFixtures.h"
#include "AudioTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "audio/files/wav/OZAudioFileWAV.h"
#include "core/files/OZFileCloser.h"
#include "core/files/OZFileSystem.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"
#include "support/OZTestNameForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

using namespace AudioFixtures;
using AudioTest::AsWav;
using AudioTest::Blocks;
using AudioTest::Listener;
using AudioTest::Open;
using WINAL::IAudioFile;
using WINAL::OZAudioFileWAV;

namespace {

// 16-bit stereo frames whose left sample is the frame index and right sample its negation.
std::vector<uint8_t> RampData16(uint32_t arg_nFrames)
{
    std::vector<int16_t> v;
    for (uint32_t i = 0; i < arg_nFrames; ++i)
    {
        v.push_back(static_cast<int16_t>(i));
        v.push_back(static_cast<int16_t>(-static_cast<int32_t>(i)));
    }
    return Bytes16(v);
}

// A chunk framed as writers put it before "fmt " or between "fmt " and "data": id, size, body, a pad
// byte after an odd body.
std::vector<uint8_t> Chunk(const char* arg_pszId, const std::vector<uint8_t>& arg_vBody)
{
    std::vector<uint8_t> v(arg_pszId, arg_pszId + 4);
    PutU32(v, static_cast<uint32_t>(arg_vBody.size()));
    v.insert(v.end(), arg_vBody.begin(), arg_vBody.end());
    if (arg_vBody.size() & 1)
        v.push_back(0);
    return v;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> arg_vA, const std::vector<uint8_t>& arg_vB)
{
    arg_vA.insert(arg_vA.end(), arg_vB.begin(), arg_vB.end());
    return arg_vA;
}

// "LIST" "INFO" with one "ISFT" (software) entry, as editors write it.
std::vector<uint8_t> InfoList()
{
    const char szSoftware[] = "Some Editor 1.0";   // 15 characters and the NUL: an even entry
    std::vector<uint8_t> vBody = {'I', 'N', 'F', 'O'};
    vBody = vBody + Chunk("ISFT", std::vector<uint8_t>(szSoftware, szSoftware + sizeof(szSoftware)));
    return Chunk("LIST", vBody);
}

std::wstring WriteWav(const std::wstring& arg_sName, const WavSpec& arg_rSpec)
{
    const std::wstring sPath = PathOf(arg_sName);
    EXPECT_TRUE(WriteBytes(sPath, WavBytes(arg_rSpec)));
    return sPath;
}

// The one working copy (a "{GUID}.<base>.wav" file) in the test folder whose name ends so.
std::wstring WorkingCopyEndingWith(const std::wstring& arg_sEnd)
{
    std::wstring sFound;
    for (const std::wstring& s : FolderFiles())
        if (s.size() > arg_sEnd.size() && s.compare(s.size() - arg_sEnd.size(), arg_sEnd.size(), arg_sEnd) == 0 &&
            s[0] == L'{')
            sFound = PathOf(s);
    return sFound;
}

// The names a file is embedded under into one project: as it was opened, then once five frames were
// written into it; and whether the project was saved.
struct EMBEDDED
{
    OZStrW sName;
    OZStrW sWorkName;
    bool bSaved;
};
EMBEDDED EmbedBeforeAndAfterAWrite(const OZAutoInterface<IAudioFile>& arg_rpiFile, const std::wstring& arg_sProject)
{
    EMBEDDED sEmbedded;
    OZApplication::ASSET asset = OZApplication::ASSET::New("project", arg_sProject);
    sEmbedded.sName = arg_rpiFile->AssetAdd(asset);
    auto v = Blocks(5, 0.5f);
    arg_rpiFile->PositionSet(0);
    arg_rpiFile->Write(v[0], v[1], 5, 1);
    sEmbedded.sWorkName = arg_rpiFile->AssetAdd(asset);
    sEmbedded.bSaved = asset.Commit();
    return sEmbedded;
}

TEST(WavFile, ReadsSplitAtTheRangeEnd)
{
    WavSpec spec;
    spec.vData = RampData16(1000);
    auto pi = Open(WriteWav(L"ramp.wav", spec));
    ASSERT_TRUE(pi.IsValid());
    OZAudioFileWAV* p = AsWav(pi);
    EXPECT_EQ(p->LengthGet(), 1000u);
    EXPECT_EQ(pi->RangeStartGet(), 0u);
    EXPECT_EQ(pi->RangeEndGet(), 1000u);
    EXPECT_EQ(pi->ChannelsGet(), 2u);
    EXPECT_EQ(pi->SampleRateGet(), 44100u);
    EXPECT_EQ(pi->BitsGet(), 16u);
    EXPECT_FALSE(pi->IsFloat());

    auto v = Blocks(600, 9.0f);
    EXPECT_EQ(pi->Read(v, 600), 1u);
    EXPECT_EQ(p->PositionGet(), 600u);
    EXPECT_FLOAT_EQ(v[0].Samples()[599], 599 / 32768.0f);
    EXPECT_FLOAT_EQ(v[1].Samples()[599], -599 / 32768.0f);

    EXPECT_EQ(pi->Read(v, 600), 0u);   // reads the last 400 frames
    EXPECT_EQ(p->PositionGet(), 1000u);
    EXPECT_FLOAT_EQ(v[0].Samples()[0], 600 / 32768.0f);
    EXPECT_FLOAT_EQ(v[0].Samples()[399], 999 / 32768.0f);
    EXPECT_FLOAT_EQ(v[0].Samples()[400], 400 / 32768.0f);   // beyond the end: still the first read's
    EXPECT_FLOAT_EQ(v[1].Samples()[400], -400 / 32768.0f);

    v[0].Samples()[0] = 7.0f;
    EXPECT_EQ(pi->Read(v, 600), 0u);
    EXPECT_EQ(v[0].Samples()[0], 7.0f);   // nothing read at the end
}

TEST(WavFile, MonoFillsOnlyTheFirstBlock)
{
    WavSpec spec;
    spec.nChannels = 1;
    spec.vData = Bytes16({16384, -32768, 0});
    auto pi = Open(WriteWav(L"mono.wav", spec));
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->ChannelsGet(), 1u);
    auto v = Blocks(3, 5.0f);
    pi->Read(v, 3);
    EXPECT_FLOAT_EQ(v[0].Samples()[0], 0.5f);
    EXPECT_FLOAT_EQ(v[0].Samples()[1], -1.0f);
    EXPECT_FLOAT_EQ(v[0].Samples()[2], 0.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v[1].Samples()[i], 5.0f);
}

// Headers from outside: each one either loads with the frames the file really holds or fails
// cleanly (final report state 2), and never reads outside its buffers.
struct HeaderCase
{
    const char* pszName;
    std::function<std::vector<uint8_t>()> fnBytes;
    bool bLoads;
    uint64_t nLength;
};

std::vector<uint8_t> Spec(std::function<void(WavSpec&)> arg_fn)
{
    WavSpec spec;
    spec.vData = RampData16(100);
    arg_fn(spec);
    return WavBytes(spec);
}

const HeaderCase kHeaderCases[] = {
    {"Valid", [] { return Spec([](WavSpec&) {}); }, true, 100},
    {"ShortFmt", [] { return Spec([](WavSpec& s) { s.nFmtSize = 8; }); }, false, 0},
    {"BlockAlignZero",
     [] {
         auto v = Spec([](WavSpec&) {});
         v[32] = v[33] = 0;
         return v;
     },
     false, 0},
    {"BlockAlignBelowTheSamples", [] { return Spec([](WavSpec& s) { s.nBlockAlign = 2; }); }, false, 0},
    {"FmtSizeBeyondTheFile", [] { return Spec([](WavSpec& s) { s.nFmtSize = 0xFFFFFFF0u; }); }, false, 0},
    {"LongFmtIsSkipped", [] { return Spec([](WavSpec& s) { s.vFmtExtra.assign(34, 0x5A); }); }, true, 100},
    {"DataSizeLies", [] { return Spec([](WavSpec& s) { s.nDataSize = 0x7FFFFFF0u; }); }, true, 100},
    {"TruncatedData",
     [] {
         return Spec([](WavSpec& s) {
             s.nDataSize = 4000;
             s.vData.resize(402);
         });
     },
     true, 100},
    {"ListBetweenFmtAndData",
     [] { return Spec([](WavSpec& s) { s.vBetween = {'L', 'I', 'S', 'T', 4, 0, 0, 0, 'I', 'N', 'F', 'O'}; }); }, true,
     100},
    {"FactAndListBetweenFmtAndData",
     [] {
         return Spec([](WavSpec& s) {
             s.vFmtExtra = {0, 0};   // an extension size of 0
             s.vBetween = Chunk("fact", {100, 0, 0, 0}) + InfoList();
         });
     },
     true, 100},
    {"OddChunkIsPadded", [] { return Spec([](WavSpec& s) {
                                  s.vBetween = Chunk("id3 ", {1, 2, 3});
                              }); }, true, 100},
    {"ChunkRunsPastTheFile",
     [] { return Spec([](WavSpec& s) { s.vBetween = {'L', 'I', 'S', 'T', 0x00, 0xFF, 0xFF, 0xFF}; }); }, false, 0},
    {"ChunkHidesTheData",
     [] {
         // Its size takes in the "data" chunk: no "data" is left to find before the end of the file.
         return Spec([](WavSpec& s) { s.vBetween = {'J', 'U', 'N', 'K', 8 + 200, 0, 0, 0}; });
     },
     false, 0},
    // Recording tools reserve room for a larger header ("JUNK") and put metadata ("bext") first.
    {"JunkBeforeFmt", [] { return Spec([](WavSpec& s) { s.vBefore = Chunk("JUNK", std::vector<uint8_t>(28)); }); },
     true, 100},
    {"BextAndOddChunkBeforeFmt",
     [] {
         return Spec([](WavSpec& s) {
             s.vBefore = Chunk("bext", std::vector<uint8_t>(602, 0x20)) + Chunk("odd ", {1, 2, 3});
             s.vBetween = InfoList();
         });
     },
     true, 100},
    {"ChunkBeforeFmtRunsPastTheFile",
     [] { return Spec([](WavSpec& s) { s.vBefore = {'J', 'U', 'N', 'K', 0xF0, 0xFF, 0xFF, 0xFF}; }); }, false, 0},
    {"ChunkBeforeFmtHidesIt",
     [] {
         // Its size takes in the format chunk: the next chunk header read is "data".
         return Spec([](WavSpec& s) { s.vBefore = {'J', 'U', 'N', 'K', 8 + 16, 0, 0, 0}; });
     },
     false, 0},
    {"ThreeChannels", [] { return Spec([](WavSpec& s) { s.nChannels = 3; }); }, false, 0},
    {"MonoRateZero",
     [] {
         return Spec([](WavSpec& s) {
             s.nChannels = 1;
             s.nRate = 0;
         });
     },
     false, 0},
    // No audio file is sampled at more than a megahertz: the header is damaged.
    {"StereoRateOfFourGigahertz", [] { return Spec([](WavSpec& s) { s.nRate = 0xFFFFFFFFu; }); }, false, 0},
    {"StereoRateZero", [] { return Spec([](WavSpec& s) { s.nRate = 0; }); }, false, 0},
    {"NoWave",
     [] {
         auto v = Spec([](WavSpec&) {});
         std::memcpy(&v[8], "WAVX", 4);
         return v;
     },
     false, 0},
    {"CutInTheHeader",
     [] {
         auto v = Spec([](WavSpec&) {});
         v.resize(30);
         return v;
     },
     false, 0},
    {"Empty", [] { return std::vector<uint8_t>(); }, false, 0},
    {"TwelveBitLoads",
     [] {
         return Spec([](WavSpec& s) {
             s.nBits = 12;
             s.nBlockAlign = 4;
         });
     },
     true, 100},
};

class WavHeader : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(WavHeader, LoadsWhatTheFileHoldsOrFailsCleanly)
{
    const HeaderCase& c = GetParam();
    // A file of its own: the decoder thread may still be letting go of the previous case's file.
    const std::string sName = std::string("header-") + c.pszName + ".wav";
    const std::wstring sPath = PathOf(std::wstring(sName.begin(), sName.end()));
    ASSERT_TRUE(WriteBytes(sPath, c.fnBytes()));
    Listener listener;
    EXPECT_FALSE(WINAL::AudioFileOpen(sPath, &listener).IsValid());   // with a listener: empty at once
    ASSERT_TRUE(listener.WaitFinal());
    auto vReports = listener.Reports();
    ASSERT_EQ(vReports.size(), 1u);
    EXPECT_EQ(vReports[0].nState, c.bLoads ? 6u : 2u);
    EXPECT_EQ(vReports[0].bFile, c.bLoads);
    if (!c.bLoads)
        return;
    OZAudioFileWAV* p = AsWav(listener.piFile);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->LengthGet(), c.nLength);
    // Whatever the header claimed, reading the whole file stays within what it holds.
    auto v = Blocks(16384, 3.0f);
    listener.piFile->Read(v, 16384);
    if (p->BitsGet() == 16)
        EXPECT_FLOAT_EQ(v[0].Samples()[99], 99 / 32768.0f);
    else
        EXPECT_EQ(v[0].Samples()[0], 3.0f);   // no converter: the blocks stay as they were
    EXPECT_EQ(v[0].Samples()[100], 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, WavHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.pszName); });

// A format that is neither PCM nor float is Media Foundation's to read, also behind a leading chunk.
TEST(WavFile, FormatBehindALeadingChunkIsJudgedByItsTag)
{
    for (const uint16_t nTag : {uint16_t(1), uint16_t(0xFFFE)})
    {
        WavSpec spec;
        spec.nTag = nTag;
        spec.vBefore = Chunk("JUNK", std::vector<uint8_t>(28));
        spec.vData = RampData16(10);
        const std::wstring sPath = WriteWav(L"leading-" + std::to_wstring(nTag) + L".wav", spec);
        OZFile source(sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
        OZAudioFileWAV* p = new OZAudioFileWAV(source, nullptr);
        EXPECT_EQ(p->IsLoaded(), nTag == 1 ? 1u : 0u) << nTag;
        EXPECT_EQ(p->IsUnsupported(), nTag == 1 ? 0u : 1u) << nTag;
        p->Release();
    }
}

// Files whose samples do not follow a 16-byte format record directly: a float file as common tools
// write it (an 18-byte record, "fact" and "LIST" chunks), a PCM file with a long format chunk and one
// as recorders write it ("JUNK" and "bext" before the format chunk). They load; recording onto them
// and writing the header back keeps every byte before the samples (the samples keep their offset),
// and an export gets the plain 44-byte header.
TEST(WavFile, ChunksBeforeTheSamplesAreKeptOnWriteBackAndLeftOutOfExports)
{
    std::vector<uint8_t> vFloats;
    for (int i = 0; i < 8; ++i)
        for (float f : {0.1f * i, -0.1f * i})
        {
            uint8_t ab[4];
            std::memcpy(ab, &f, 4);
            vFloats.insert(vFloats.end(), ab, ab + 4);
        }
    WavSpec floatSpec;
    floatSpec.nTag = 3;
    floatSpec.nBits = 32;
    floatSpec.nRate = 48000;
    floatSpec.vFmtExtra = {0, 0};
    floatSpec.vBetween = Chunk("fact", {8, 0, 0, 0}) + InfoList();
    floatSpec.vData = vFloats;
    WavSpec longFmtSpec;
    longFmtSpec.vFmtExtra.assign(34, 0x5A);
    longFmtSpec.vData = RampData16(8);
    WavSpec recorderSpec;
    recorderSpec.vBefore = Chunk("JUNK", std::vector<uint8_t>(28)) + Chunk("bext", std::vector<uint8_t>(602, 0x41));
    recorderSpec.vData = RampData16(8);

    struct
    {
        const wchar_t* pszName;
        const WavSpec& rSpec;
    } aCases[] = {{L"float-tool", floatSpec}, {L"long-fmt", longFmtSpec}, {L"recorder", recorderSpec}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(Narrow(c.pszName));
        const std::vector<uint8_t> vSource = WavBytes(c.rSpec);
        const size_t nHeader = vSource.size() - c.rSpec.vData.size();
        const std::wstring sPath = PathOf(std::wstring(c.pszName) + L".wav");
        ASSERT_TRUE(WriteBytes(sPath, vSource));
        auto pi = Open(sPath);
        ASSERT_TRUE(pi.IsValid());
        OZAudioFileWAV* p = AsWav(pi);
        ASSERT_EQ(p->LengthGet(), 8u);
        const uint32_t nBlockAlign = p->FormatGet().nBlockAlign;
        auto v = Blocks(8, 9.0f);
        pi->Read(v, 8);
        if (pi->IsFloat())
        {
            EXPECT_EQ(v[0].Samples()[7], 0.1f * 7);
            EXPECT_EQ(v[1].Samples()[7], -0.1f * 7);
        }
        else
            EXPECT_FLOAT_EQ(v[0].Samples()[7], 7 / 32768.0f);

        v = Blocks(2, 0.5f);
        pi->Write(v[0], v[1], 2, 1);
        p->HeaderWrite(nullptr, 0);
        const std::vector<uint8_t> vWork = ReadBytes(WorkingCopyEndingWith(std::wstring(L".") + c.pszName + L".wav"));
        ASSERT_EQ(vWork.size(), vSource.size() + 2 * nBlockAlign);
        EXPECT_EQ(U32At(vWork, 4), vWork.size() - 8);
        EXPECT_TRUE(std::equal(vSource.begin() + 8, vSource.begin() + nHeader - 4, vWork.begin() + 8));
        EXPECT_EQ(U32At(vWork, nHeader - 4), 10u * nBlockAlign);
        EXPECT_TRUE(std::equal(vSource.begin() + nHeader, vSource.end(), vWork.begin() + nHeader));

        const std::wstring sTarget = PathOf(std::wstring(c.pszName) + L"-out.wav");
        pi->SaveAs(sTarget, WINAL::EXPORTOPTIONS(), nullptr);
        const std::vector<uint8_t> vOut = ReadBytes(sTarget);
        ASSERT_EQ(vOut.size(), 44u + 10 * nBlockAlign);
        EXPECT_EQ(U32At(vOut, 4), vOut.size() - 8);
        EXPECT_EQ(U32At(vOut, 16), 16u);
        EXPECT_EQ(U16At(vOut, 20), c.rSpec.nTag);
        EXPECT_EQ(std::memcmp(vOut.data() + 36, "data", 4), 0);
        EXPECT_EQ(U32At(vOut, 40), 10u * nBlockAlign);
        EXPECT_TRUE(std::equal(vWork.begin() + nHeader, vWork.end(), vOut.begin() + 44));
    }
}

// A format chunk size near 4 GiB in a file that long (sparse here): the samples would start past what
// a 32-bit header size can say. The header size is not wrapped into a small number (which would read
// the samples from inside the header): the file is refused.
TEST(WavFile, FormatChunkOfAlmostFourGigabytesIsRefusedNotWrapped)
{
    const std::wstring sPath = PathOf(L"huge-fmt.wav");
    {
        WavSpec spec;
        spec.nFmtSize = 0xFFFFFFF0u;
        std::vector<uint8_t> vHeader = WavBytes(spec);   // RIFF, "fmt " with the record, an empty "data"
        vHeader.resize(36);
        std::vector<uint8_t> vData = {'d', 'a', 't', 'a', 8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
        OZFile file(sPath, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, 0);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_EQ(file.Write(vHeader.data(), 36), 36u);
        file.Seek(20 + static_cast<int64_t>(0xFFFFFFF0u), 0);
        ASSERT_EQ(file.Write(vData.data(), static_cast<uint32_t>(vData.size())), vData.size());
    }
    OZFile source(sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
    OZAudioFileWAV* p = new OZAudioFileWAV(source, nullptr);
    EXPECT_EQ(p->IsLoaded(), 0u);
    EXPECT_EQ(p->LengthGet(), 0u);
    p->Release();
    source.Close();
    DeleteFileW(sPath.c_str());
}

TEST(WavFile, NewRecordingHasAFloatStereoHeaderThatFollowsTheWrites)
{
    auto pi = WINAL::AudioFileCreate(PathOf(L"rec"), 48000);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->PathGet(), PathOf(L"rec.wav"));
    const std::wstring sWork = WorkingCopyEndingWith(L".rec.wav");
    ASSERT_FALSE(sWork.empty());
    auto v = ReadBytes(sWork);
    ASSERT_EQ(v.size(), 44u);
    EXPECT_EQ(std::memcmp(v.data(), "RIFF", 4), 0);
    EXPECT_EQ(U32At(v, 4), 36u);
    EXPECT_EQ(U16At(v, 20), 3u);
    EXPECT_EQ(U16At(v, 22), 2u);
    EXPECT_EQ(U32At(v, 24), 48000u);
    EXPECT_EQ(U32At(v, 28), 48000u * 8);
    EXPECT_EQ(U16At(v, 32), 8u);
    EXPECT_EQ(U16At(v, 34), 32u);
    EXPECT_EQ(U32At(v, 40), 0u);

    auto vBlocks = Blocks(100, 0.25f);
    EXPECT_EQ(pi->Write(vBlocks[0], vBlocks[1], 100, 1), 800u);
    AsWav(pi)->HeaderWrite(nullptr, 0);
    v = ReadBytes(sWork);
    ASSERT_EQ(v.size(), 844u);
    EXPECT_EQ(U32At(v, 40), 800u);
    EXPECT_EQ(U32At(v, 4), 836u);

    // The working copy goes with the file object, once the closer's worker has closed it.
    pi = nullptr;
    OZFileCloser::Wait();
    EXPECT_FALSE(Exists(sWork));
}

TEST(WavFile, OverdubSumsIntoFileAndBlocks)
{
    auto pi = WINAL::AudioFileCreate(PathOf(L"dub"), 44100);
    ASSERT_TRUE(pi.IsValid());
    auto v = Blocks(100, 0.25f);
    pi->Write(v[0], v[1], 100, 1);
    pi->PositionSet(50);

    // Half over recorded audio, half beyond its end (where nothing may be added).
    v = Blocks(100, 0.5f);
    pi->Write(v[0], v[1], 100, 0);
    EXPECT_FLOAT_EQ(v[0].Samples()[0], 0.75f);
    EXPECT_FLOAT_EQ(v[1].Samples()[49], 0.75f);
    EXPECT_FLOAT_EQ(v[0].Samples()[50], 0.5f);
    EXPECT_EQ(AsWav(pi)->LengthGet(), 150u);
    EXPECT_EQ(pi->RangeEndGet(), 150u);

    pi->PositionSet(0);
    v = Blocks(150);
    pi->Read(v, 150);
    EXPECT_FLOAT_EQ(v[0].Samples()[49], 0.25f);
    EXPECT_FLOAT_EQ(v[0].Samples()[50], 0.75f);
    EXPECT_FLOAT_EQ(v[1].Samples()[99], 0.75f);
    EXPECT_FLOAT_EQ(v[1].Samples()[100], 0.5f);
}

TEST(WavFile, RangesAndPositionsClamp)
{
    auto pi = WINAL::AudioFileCreate(PathOf(L"ranges"), 1000);
    auto v = Blocks(1000);
    pi->Write(v[0], v[1], 1000, 1);
    pi->RangeEndSet(5000);
    EXPECT_EQ(pi->RangeEndGet(), 1000u);
    pi->RangeStartSet(300);
    pi->RangeEndSet(200);
    EXPECT_EQ(pi->RangeEndGet(), 300u);
    pi->RangeEndSet(800);
    pi->RangeStartSet(900);
    EXPECT_EQ(pi->RangeStartGet(), 800u);
    pi->RangeStartSet(100);

    EXPECT_TRUE(pi->PositionSet(50));
    EXPECT_EQ(AsWav(pi)->PositionGet(), 100u);
    EXPECT_FALSE(pi->PositionSet(900));
    EXPECT_EQ(AsWav(pi)->PositionGet(), 800u);
    EXPECT_TRUE(pi->PositionSet(799));

    const OZAudioTime t = pi->TimeGet(3);
    EXPECT_EQ(t.nSamples, 1000u);
    EXPECT_EQ(t.nMilliseconds, 1000u);
    EXPECT_EQ(pi->TimeGet(0).nSamples, 100u);
    EXPECT_EQ(pi->TimeGet(7).nSamples, 0u);

    auto piZero = WINAL::AudioFileCreate(PathOf(L"zero"), 0);
    piZero->Write(v[0], v[1], 10, 1);
    const OZAudioTime tZero = piZero->TimeGet(3);
    EXPECT_EQ(tZero.nMilliseconds, 0u);
    EXPECT_EQ(tZero.nSeconds, 0u);
}

TEST(WavFile, OpeningPicksTheReaderByExtensionAndReportsOnce)
{
    EXPECT_FALSE(WINAL::AudioFileOpen(L"", nullptr).IsValid());
    EXPECT_FALSE(WINAL::AudioFileCreate(L"", 44100).IsValid());

    WavSpec spec;
    spec.vData = RampData16(10);
    const std::wstring sUpper = WriteWav(L"UPPER.WAV", spec);
    Listener listener;
    EXPECT_FALSE(WINAL::AudioFileOpen(sUpper, &listener).IsValid());
    ASSERT_TRUE(listener.WaitFinal());
    auto vReports = listener.Reports();
    ASSERT_EQ(vReports.size(), 1u);
    EXPECT_EQ(vReports[0].nState, 6u);
    EXPECT_TRUE(vReports[0].bFile);
    EXPECT_NE(vReports[0].nThread, GetCurrentThreadId());
    ASSERT_NE(AsWav(listener.piFile), nullptr);
    EXPECT_EQ(listener.piFile->PathGet(), sUpper);

    // A name without ":\" that no container extracted opens nothing.
    EXPECT_FALSE(Open(L"{00000000-0000-0000-0000-000000000000}.nowhere.wav").IsValid());
}

// Every reader of an embedded name opens a copy of its own, deleted when it lets it go; the
// extracted file stays for the next reader (the project's folder goes with the project).
TEST(WavFile, EmbeddedNameOpensACopyOfItsOwnForEveryReader)
{
    WavSpec spec;
    spec.vData = RampData16(10);
    const std::wstring sName = L"{11111111-2222-3333-4444-555555555555}.take.wav";
    const std::wstring sExtracted = WriteWav(sName, spec);
    OZApplication::ASSET::_sFiles[sName] = sExtracted;
    auto pi = Open(sName);
    auto piSecond = Open(sName);
    ASSERT_TRUE(pi.IsValid());
    ASSERT_TRUE(piSecond.IsValid());
    EXPECT_EQ(AsWav(piSecond)->LengthGet(), 10u);
    EXPECT_EQ(OZApplication::ASSET::_sFiles.count(sName), 1u);
    EXPECT_EQ(pi->PathGet(), sName);
    EXPECT_EQ(ReaderCopies(sExtracted).size(), 2u);
    // The working copy does not collect a second GUID prefix.
    EXPECT_FALSE(WorkingCopyEndingWith(L"}.take.wav").empty());
    EXPECT_TRUE(WorkingCopyEndingWith(L"}.{11111111-2222-3333-4444-555555555555}.take.wav").empty());
    pi = nullptr;
    piSecond = nullptr;
    EXPECT_TRUE(ReaderCopies(sExtracted).empty());
    EXPECT_TRUE(Exists(sExtracted));
    OZApplication::ASSET::_sFiles.erase(sName);
    DeleteFileW(sExtracted.c_str());
}

TEST(WavFile, AssetAddEmbedsSourceBytesUntilWrittenToThenTheWorkingCopy)
{
    WavSpec spec;
    spec.vData = RampData16(10);
    const std::vector<uint8_t> vSource = WavBytes(spec);
    const std::wstring sPath = PathOf(L"{AAAAAAAA-0000-0000-0000-000000000000}.song.wav");
    ASSERT_TRUE(WriteBytes(sPath, vSource));
    auto pi = Open(sPath);
    ASSERT_TRUE(pi.IsValid());

    const std::wstring sProject = PathOf(L"project.nxp");
    const EMBEDDED sEmbedded = EmbedBeforeAndAfterAWrite(pi, sProject);
    ASSERT_TRUE(sEmbedded.bSaved);
    const OZStrW& sName = sEmbedded.sName;
    const OZStrW& sWorkName = sEmbedded.sWorkName;
    // A file extracted from a container keeps the name it was embedded under (a save, reopen and
    // save writes the same bytes); the working copy gets a new GUID before the base name.
    EXPECT_EQ(sName, L"{AAAAAAAA-0000-0000-0000-000000000000}.song.wav");
    ASSERT_EQ(sWorkName.size(), 38u + std::wstring(L".song.wav").size());
    EXPECT_NE(sWorkName.substr(0, 38), L"{AAAAAAAA-0000-0000-0000-000000000000}");
    EXPECT_NE(sWorkName, sName);
    EXPECT_EQ(sWorkName.substr(38), L".song.wav");

    OZApplication::ASSET::Load(sProject);
    ASSERT_EQ(OZApplication::ASSET::_sFiles.count(sName), 1u);
    ASSERT_EQ(OZApplication::ASSET::_sFiles.count(sWorkName), 1u);
    EXPECT_EQ(ReadBytes(OZApplication::ASSET::_sFiles[sName]), vSource);
    const std::vector<uint8_t> vWork = ReadBytes(OZApplication::ASSET::_sFiles[sWorkName]);
    ASSERT_EQ(vWork.size(), 44u + 40u);
    EXPECT_EQ(U32At(vWork, 40), 40u);
    EXPECT_EQ(U16At(vWork, 44), 16383u);   // 0.5 written as 16-bit, truncated

    // The embedded entry opens by its name once its container was read.
    auto piBack = Open(sWorkName);
    ASSERT_TRUE(piBack.IsValid());
    EXPECT_EQ(AsWav(piBack)->LengthGet(), 10u);
    auto piOriginal = Open(sName);
    ASSERT_TRUE(piOriginal.IsValid());
}

// A file opened by any form of its name embeds under a plain file name, as what it holds and, once
// written into, as its working copy: no drive, folder, slash, trailing dot or blank reaches an entry's
// name or a working copy's (a drive-relative name made "{GUID}.C:take.wav", a stream of a file).
TEST(WavFile, AFileOpenedByAnyFormOfItsNameEmbedsUnderAPlainName)
{
    WavSpec spec;
    spec.vData = RampData16(10);
    const OZStrW sFolder = OZFileSystem::GetFolder(WriteWav(L"take.wav", spec));
    const std::wstring sProject = PathOf(L"forms.nxp");
    OZTestCurrentFolder current;
    // The relative forms are the current folder's at the opening.
    ASSERT_TRUE(OZTestCurrentFolder::Move(sFolder));
    for (const OZTestNameForms::FORM& rForm : OZTestNameForms::Of(sFolder, L"take.wav"))
    {
        // A plain name is an embedded file's; the decoder picks its reader by what follows the last
        // dot, which a trailing dot or blank leaves empty, and Wine reads a name that starts with a
        // slash from the Unix root (the program makes such names whole where they enter).
        const wchar_t cLast = rForm.sName.back();
        if (OZFileSystem::IsEntryName(rForm.sName) || cLast == L'.' || cLast == L' ' || rForm.sName[0] == L'/')
            continue;
        SCOPED_TRACE(rForm.sForm);
        auto pi = Open(rForm.sName);
        ASSERT_TRUE(pi.IsValid()) << Narrow(rForm.sName);
        const EMBEDDED sEmbedded = EmbedBeforeAndAfterAWrite(pi, sProject);
        EXPECT_TRUE(sEmbedded.bSaved);
        for (const OZStrW& rsName : {sEmbedded.sName, sEmbedded.sWorkName})
        {
            EXPECT_TRUE(OZFileSystem::IsEntryName(rsName)) << Narrow(rsName);
            EXPECT_TRUE(rsName.size() > 9 && CompareStringOrdinal(rsName.c_str() + rsName.size() - 9, 9, L".take.wav",
                                                                  9, TRUE) == CSTR_EQUAL)
                << Narrow(rsName);
        }
        pi = nullptr;
    }
    DeleteFileW(sProject.c_str());
}

// A take keeps one entry name at every save, whatever its copy on the disk is called: the entry it was
// read from (its extracted copy here has another name), the name the first embedding of a file opened
// by its path made, or the working copy's own name once written into. A file whose name is long opens,
// and its entry name stays within the 255 characters of a file name.
TEST(WavFile, ATakeKeepsOneEntryNameAtEverySave)
{
    WavSpec spec;
    spec.vData = RampData16(10);
    OZApplication::ASSET::_sFiles[L"Take.wav"] = WriteWav(L"{0C0C0C0C-0000-4000-8000-00000000000B}.Take.wav", spec);
    const std::wstring sLong = std::wstring(246, L'n') + L".wav";
    const OZAutoInterface<WINAL::IAudioFile> apiFiles[] = {Open(L"Take.wav"), Open(WriteWav(L"song.wav", spec)),
                                                           Open(WriteWav(L"written.wav", spec)),
                                                           Open(WriteWav(sLong, spec))};
    for (const auto& rpiFile : apiFiles)
        ASSERT_TRUE(rpiFile.IsValid());
    auto v = Blocks(5, 0.5f);
    apiFiles[2]->PositionSet(0);
    apiFiles[2]->Write(v[0], v[1], 5, 1);
    const std::wstring sProject = PathOf(L"names.nxp");
    std::vector<OZStrW> avsNames[std::size(apiFiles)];
    for (int nSave = 0; nSave < 3; ++nSave)
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sProject);
        for (size_t i = 0; i < std::size(apiFiles); ++i)
            avsNames[i].push_back(apiFiles[i]->AssetAdd(asset));
        ASSERT_TRUE(asset.Commit());
    }
    EXPECT_EQ(avsNames[0], std::vector<OZStrW>(3, L"Take.wav"));
    const wchar_t* const apszEnds[] = {L"Take.wav", L".song.wav", L".written.wav", L".wav"};
    for (size_t i = 0; i < std::size(apiFiles); ++i)
    {
        SCOPED_TRACE(Narrow(avsNames[i][0]));
        EXPECT_EQ(avsNames[i], std::vector<OZStrW>(3, avsNames[i][0]));
        ASSERT_LE(avsNames[i][0].size(), 255u);
        EXPECT_EQ(avsNames[i][0].substr(avsNames[i][0].size() - std::wcslen(apszEnds[i])), apszEnds[i]);
    }
    EXPECT_EQ(avsNames[3][0].substr(0, 1), L"{");

    // The last save reads back: each entry opens by the name it was saved under.
    OZApplication::ASSET::_sFiles.clear();
    OZApplication::ASSET::SetFolder(OZStrW());
    ASSERT_TRUE(OZApplication::ASSET::Load(sProject).IsValid());
    for (const auto& rvsNames : avsNames)
    {
        auto piBack = Open(rvsNames[0]);
        ASSERT_TRUE(piBack.IsValid()) << Narrow(rvsNames[0]);
        EXPECT_EQ(AsWav(piBack)->LengthGet(), 10u);
    }
    OZApplication::ASSET::_sFiles.clear();
    EXPECT_TRUE(OZApplication::ASSET::RemoveFolder(OZApplication::ASSET::GetFolder()));
    OZApplication::ASSET::SetFolder(OZStrW());
}

TEST(WavFile, ExportWritesExactlyTheRangeInTheFilesFormat)
{
    WavSpec spec;
    spec.vData = RampData16(3000);
    auto pi = Open(WriteWav(L"long.wav", spec));
    ASSERT_TRUE(pi.IsValid());
    pi->RangeEndSet(2600);
    pi->RangeStartSet(100);

    Listener listener;
    WINAL::EXPORTOPTIONS options;
    options.nRange = 1;
    const std::wstring sTarget = PathOf(L"range-out.wav");
    pi->SaveAs(sTarget, options, &listener);
    auto vReports = listener.Reports();
    ASSERT_GE(vReports.size(), 2u);
    EXPECT_EQ(vReports.back().nState, 6u);
    EXPECT_FALSE(vReports.back().bFile);
    EXPECT_EQ(vReports.back().nDone, 2500u);
    EXPECT_EQ(vReports.back().nTotal, 2500u);
    EXPECT_EQ(vReports[0].nDone, 1024u);

    auto v = ReadBytes(sTarget);
    ASSERT_EQ(v.size(), 44u + 2500 * 4);
    EXPECT_EQ(U32At(v, 40), 2500u * 4);
    EXPECT_EQ(U32At(v, 4), 2500u * 4 + 36);
    EXPECT_EQ(U16At(v, 34), 16u);
    EXPECT_EQ(U16At(v, 44), 100u);
    EXPECT_EQ(U16At(v, 44 + 2499 * 4), 2599u);

    options.nRange = 0;
    pi->SaveAs(sTarget, options, nullptr);
    EXPECT_EQ(ReadBytes(sTarget).size(), 44u + 3000 * 4);
}

TEST(WavFile, ExportToAFormatWithoutWriterWritesNothingAndReportsTheFailure)
{
    auto pi = WINAL::AudioFileCreate(PathOf(L"nowriter"), 44100);
    auto v = Blocks(10);
    pi->Write(v[0], v[1], 10, 1);
    for (const wchar_t* pszTarget : {L"out.aiff", L"out.mp3"})
    {
        Listener listener;
        pi->SaveAs(PathOf(pszTarget), WINAL::EXPORTOPTIONS(), &listener);
        EXPECT_FALSE(Exists(PathOf(pszTarget)));
        auto vReports = listener.Reports();
        ASSERT_EQ(vReports.size(), 1u) << AudioFixtures::Narrow(pszTarget);
        EXPECT_EQ(vReports[0].nState, 2u);
    }
}

// Before start-up has chosen a temp folder there is nowhere to put working copies: a relative path
// would put them into the current directory and name another file once it changes. Opening,
// recording and exporting fail cleanly and leave the current directory alone.
TEST(WavFile, WithoutATempFolderNothingIsWorkedOnAndNothingLandsInTheCurrentDirectory)
{
    OZTestLog log(L"NorvaneTest-audiofiles", L"TempFolder");
    WavSpec spec;
    spec.vData = RampData16(10);
    const std::wstring sSource = WriteWav(L"no-temp.wav", spec);
    auto piLoaded = Open(sSource);
    ASSERT_TRUE(piLoaded.IsValid());

    const std::wstring sCurrent = PathOf(L"current");
    ASSERT_TRUE(CreateDirectoryW(sCurrent.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    wchar_t szSaved[MAX_PATH];
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, szSaved), 0u);
    ASSERT_TRUE(SetCurrentDirectoryW(sCurrent.c_str()));
    const OZStrW sSavedTemp = OZApplication::_sTempFolder;
    OZApplication::_sTempFolder.clear();

    Listener listener;
    WINAL::AudioFileOpen(sSource, &listener);
    const bool bFinal = listener.WaitFinal();
    auto piRecording = WINAL::AudioFileCreate(PathOf(L"no-temp-rec"), 44100);
    std::vector<uint32_t> vExportStates;
    for (const wchar_t* pszTarget : {L"no-temp-out.wav", L"no-temp-out.flac", L"no-temp-out.ogg"})
    {
        Listener exportListener;
        piLoaded->SaveAs(PathOf(pszTarget), WINAL::EXPORTOPTIONS(), &exportListener);
        vExportStates.push_back(exportListener.Reports().empty() ? 0u : exportListener.Reports().back().nState);
        EXPECT_FALSE(Exists(PathOf(pszTarget))) << Narrow(pszTarget);
    }
    WIN32_FIND_DATAW sFound;
    HANDLE hFind = FindFirstFileW((sCurrent + L"\\*.*").c_str(), &sFound);
    std::vector<std::wstring> vLanded;
    if (hFind != INVALID_HANDLE_VALUE)
    {
        do
            if (std::wcscmp(sFound.cFileName, L".") != 0 && std::wcscmp(sFound.cFileName, L"..") != 0)
                vLanded.push_back(sFound.cFileName);
        while (FindNextFileW(hFind, &sFound));
        FindClose(hFind);
    }

    OZApplication::_sTempFolder = sSavedTemp;
    SetCurrentDirectoryW(szSaved);
    RemoveDirectoryW(sCurrent.c_str());
    ASSERT_TRUE(bFinal);
    EXPECT_EQ(listener.Reports().back().nState, 2u);
    EXPECT_FALSE(listener.piFile.IsValid());
    EXPECT_FALSE(piRecording.IsValid());
    EXPECT_EQ(vExportStates, (std::vector<uint32_t>{2u, 2u, 2u}));
    EXPECT_TRUE(vLanded.empty()) << Narrow(vLanded.empty() ? std::wstring() : vLanded[0]);
    EXPECT_TRUE(log.Has(OZLog::kError, L"No temp folder: can't work on \"" + sSource + L"\"",
                        L"WINAL::OZAudioFile::_TempPathNew"));
}

// The export runs on a worker while the audio thread goes on reading the same file: neither may move
// the other's file position. Here the "audio thread" reads between the export's chunks.
TEST(WavFile, ExportAndPlaybackDoNotShareAFilePosition)
{
    WavSpec spec;
    spec.vData = RampData16(5000);
    auto pi = Open(WriteWav(L"shared.wav", spec));
    ASSERT_TRUE(pi.IsValid());
    auto vPlay = Blocks(256);
    uint64_t nPlayed = 0;
    bool bPlayedRight = true;
    Listener listener;
    listener.fnAnswer = [&](size_t, const AudioTest::REPORT&) {
        pi->Read(vPlay, 256);
        bPlayedRight = bPlayedRight && vPlay[0].Samples()[0] == static_cast<float>(nPlayed) / 32768.0f;
        nPlayed += 256;
        return 1u;
    };
    pi->SaveAs(PathOf(L"shared-out.wav"), WINAL::EXPORTOPTIONS(), &listener);
    EXPECT_TRUE(bPlayedRight);
    auto v = ReadBytes(PathOf(L"shared-out.wav"));
    ASSERT_EQ(v.size(), 44u + 5000 * 4);
    EXPECT_EQ(std::vector<uint8_t>(v.begin() + 44, v.end()), spec.vData);
}

// Reaches the end of what a WAV header can describe without writing 4 GiB: the recording's
// position is moved next to the limit (the working copy becomes a sparse file).
class LimitProbe : public OZAudioFileWAV
{
public:
    LimitProbe() : OZAudioFileWAV(PathOf(L"limit"), 44100) {}
    void MoveNearTheEnd(uint64_t arg_nFramesLeft)
    {
        _nLength = _nPosition = _nRangeEnd = (0xFFFFFFFFull - 36) / 8 - arg_nFramesLeft;
    }
};

TEST(WavFile, RecordingStopsAtTheFourGigabyteLimitOfTheHeader)
{
    LimitProbe* p = new LimitProbe;
    OZAutoInterface<IAudioFile> pi(p);
    p->Release();
    p->MoveNearTheEnd(10);
    auto v = Blocks(100, 0.5f);
    EXPECT_EQ(pi->Write(v[0], v[1], 100, 1), 80u);
    EXPECT_EQ(p->IsAtSizeLimit(), 1u);
    EXPECT_EQ(pi->Write(v[0], v[1], 100, 1), 0u);
    OZFile file(PathOf(L"limit-header.wav"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0);
    p->HeaderWrite(&file, 0);
    file.Close();
    auto vHeader = ReadBytes(PathOf(L"limit-header.wav"));
    ASSERT_EQ(vHeader.size(), 44u);
    const uint32_t nData = U32At(vHeader, 40);
    EXPECT_EQ(nData % 8, 0u);
    EXPECT_EQ(static_cast<uint64_t>(nData), p->LengthGet() * 8);
    EXPECT_EQ(static_cast<uint64_t>(U32At(vHeader, 4)), static_cast<uint64_t>(nData) + 36);
}

// A recording whose disk fills up: from then on its working copy takes no more bytes (a handle
// that may only read stands in for it), as a full disk refuses every further write.
class FullDiskProbe : public OZAudioFileWAV
{
public:
    FullDiskProbe() : OZAudioFileWAV(PathOf(L"full"), 44100) {}
    void FillTheDisk()
    {
        OZFile readOnly;
        readOnly.Open(_fileWork.PathGet(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      OPEN_EXISTING, 0);
        ASSERT_TRUE(readOnly.IsOpen());
        _fileWork = readOnly;
    }
};

TEST(WavFile, AShortWriteCountsOnlyTheFramesOnDisk)
{
    FullDiskProbe* p = new FullDiskProbe;
    OZAutoInterface<IAudioFile> pi(p);
    p->Release();
    auto v = Blocks(100, 0.5f);
    EXPECT_EQ(pi->Write(v[0], v[1], 100, 1), 800u);
    p->FillTheDisk();
    // Nothing more reaches the disk: the answer, the length, the range end and the position say so,
    // and so the header written from the length.
    EXPECT_EQ(pi->Write(v[0], v[1], 100, 1), 0u);
    EXPECT_EQ(p->LengthGet(), 100u);
    EXPECT_EQ(pi->RangeEndGet(), 100u);
    EXPECT_EQ(p->PositionGet(), 100u);
    OZFile file(PathOf(L"full-header.wav"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0);
    p->HeaderWrite(&file, 0);
    file.Close();
    auto vHeader = ReadBytes(PathOf(L"full-header.wav"));
    ASSERT_EQ(vHeader.size(), 44u);
    EXPECT_EQ(U32At(vHeader, 40), 800u);
}

}   // namespace
