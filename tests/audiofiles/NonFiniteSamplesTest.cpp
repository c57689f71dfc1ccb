// Samples that are no number (NaN, Inf: a broken plug-in upstream recorded them) never reach a file
// the program writes: each becomes silence where it stands, before a resampler or an encoder could
// spread it, and the log says once per file that there were some. A take whose bad samples were
// silence from the start is the reference: every export of the damaged take must equal its export.
#include "support/AudioFixtures.h"
#include "AudioTestSupport.h"

#include "audio/files/wav/OZSampleConvert.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace AudioFixtures;
using AudioTest::AsWav;
using AudioTest::Blocks;
using AudioTest::Open;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = kRate;   // one second

// The bad samples: frame, channel (2: both), value.
struct BAD
{
    uint32_t nFrame;
    uint32_t nChannel;
    float fValue;
};
const BAD kBad[] = {
    {10000, 0, std::numeric_limits<float>::quiet_NaN()},
    {20000, 1, std::numeric_limits<float>::infinity()},
    {30000, 2, -std::numeric_limits<float>::infinity()},
    {30001, 0, std::numeric_limits<float>::quiet_NaN()},
};
constexpr uint32_t kBadSamples = 5;

// A stereo sine (1 kHz left, 2 kHz right) as float samples, interleaved; with arg_bDamaged the bad
// samples hold their values, else silence.
std::vector<float> Take(bool arg_bDamaged)
{
    std::vector<float> v(2 * kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        for (uint32_t c = 0; c < 2; ++c)
            v[2 * i + c] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * (c + 1) * i / kRate));
    for (const BAD& r : kBad)
        for (uint32_t c = 0; c < 2; ++c)
            if (r.nChannel == c || r.nChannel == 2)
                v[2 * r.nFrame + c] = arg_bDamaged ? r.fValue : 0.0f;
    return v;
}

// The take as a float WAV file, opened.
OZAutoInterface<WINAL::IAudioFile> FloatFile(const std::wstring& arg_sName, bool arg_bDamaged)
{
    const std::vector<float> vSamples = Take(arg_bDamaged);
    WavSpec spec;
    spec.nTag = 3;
    spec.nBits = 32;
    spec.vData.resize(vSamples.size() * 4);
    std::memcpy(spec.vData.data(), vSamples.data(), spec.vData.size());
    EXPECT_TRUE(WriteBytes(PathOf(arg_sName), WavBytes(spec)));
    return Open(PathOf(arg_sName));
}

// The file read back through the program's readers, both channels one after the other.
std::vector<float> ReadBack(const std::wstring& arg_sPath)
{
    auto pi = Open(arg_sPath);
    EXPECT_TRUE(pi.IsValid());
    if (!pi.IsValid())
        return {};
    const uint32_t nLength = static_cast<uint32_t>(AsWav(pi)->LengthGet());
    auto v = Blocks(nLength);
    pi->Read(v, nLength);
    std::vector<float> vfSamples(v[0].Samples(), v[0].Samples() + nLength);
    vfSamples.insert(vfSamples.end(), v[1].Samples(), v[1].Samples() + nLength);
    return vfSamples;
}

const wchar_t* const kLogSource = L"WINAL::OZAudioFileWAV::_LogNonFinite";

std::wstring LogText(const std::wstring& arg_sFile, uint32_t arg_nSamples)
{
    return L"\"" + arg_sFile + L"\" was written with " + std::to_wstring(arg_nSamples) +
           L" samples that were not numbers (NaN or infinite) as silence";
}

TEST(NonFiniteSamples, AnExportHoldsSilenceWhereTheTakeHadNoNumbersAndNothingElseChanges)
{
    OZTestLog log(L"NorvaneTest-audiofiles", L"NonFinite");
    const struct
    {
        const char* pszName;
        const wchar_t* pszTarget;
        uint32_t nRate;   // 0xFFFFFFFF: the file's own
    } aCases[] = {
        {"float WAV at 48 kHz", L"nan-up.wav", 48000},
        {"float WAV at 32 kHz", L"nan-down.wav", 32000},
        {"float WAV at its own rate", L"nan-same.wav", 0xFFFFFFFF},
        {"FLAC at 48 kHz", L"nan-up.flac", 48000},
        {"Ogg Vorbis at 48 kHz", L"nan-up.ogg", 48000},
    };
    auto piDamaged = FloatFile(L"nan-take.wav", true);
    auto piClean = FloatFile(L"clean-take.wav", false);
    ASSERT_TRUE(piDamaged.IsValid() && piClean.IsValid());
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        WINAL::EXPORTOPTIONS options;
        options.nSampleRate = c.nRate;
        const std::wstring sTarget = PathOf(c.pszTarget);
        const std::wstring sReference = PathOf(std::wstring(L"clean-") + c.pszTarget);
        piDamaged->SaveAs(sTarget, options, nullptr);
        piClean->SaveAs(sReference, options, nullptr);

        const std::vector<float> vExported = ReadBack(sTarget);
        const std::vector<float> vExpected = ReadBack(sReference);
        ASSERT_FALSE(vExpected.empty());
        ASSERT_EQ(vExported.size(), vExpected.size());
        size_t nNonFinite = 0, nDiffering = 0;
        for (size_t i = 0; i < vExported.size(); ++i)
        {
            nNonFinite += std::isfinite(vExported[i]) ? 0 : 1;
            nDiffering += vExported[i] == vExpected[i] ? 0 : 1;
        }
        EXPECT_EQ(nNonFinite, 0u);
        EXPECT_EQ(nDiffering, 0u);
        // Once for the file, with the samples the take held; the clean take's export says nothing.
        EXPECT_EQ(log.Count(OZLog::kWarning, LogText(sTarget, kBadSamples), kLogSource), 1u);
        EXPECT_EQ(log.CountText(L"\"" + sReference + L"\" was written with"), 0u);
    }
}

// The tape deck records into a float working copy on its disk thread: the samples that were no
// number are stored as silence there and counted; the log hears of it once the header is written
// by a thread that may log, once however often that happens.
TEST(NonFiniteSamples, ARecordingStoresThemAsSilenceAndTheHeaderWriteLogsThemOnce)
{
    OZTestLog log(L"NorvaneTest-audiofiles", L"NonFiniteRecording");
    const std::wstring sPath = PathOf(L"nan-rec");
    auto pi = WINAL::AudioFileCreate(sPath, kRate);
    ASSERT_TRUE(pi.IsValid());
    const std::vector<float> vTake = Take(true);
    auto v = Blocks(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        for (uint32_t c = 0; c < 2; ++c)
            v[c].Samples()[i] = vTake[2 * i + c];
    pi->Write(v[0], v[1], kFrames, 1);
    EXPECT_EQ(log.CountText(L"samples that were not numbers"), 0u);

    auto vRead = Blocks(kFrames, 7.0f);
    pi->PositionSet(0);
    pi->Read(vRead, kFrames);
    const std::vector<float> vClean = Take(false);
    size_t nDiffering = 0;
    for (uint32_t i = 0; i < kFrames; ++i)
        for (uint32_t c = 0; c < 2; ++c)
            nDiffering += vRead[c].Samples()[i] == vClean[2 * i + c] ? 0 : 1;
    EXPECT_EQ(nDiffering, 0u);

    AsWav(pi)->HeaderWrite(nullptr, 0);
    AsWav(pi)->HeaderWrite(nullptr, 0);
    EXPECT_EQ(log.Count(OZLog::kWarning, LogText(sPath + L".wav", kBadSamples), kLogSource), 1u);
}

// Every writer of a sample format stores a sample that is no number as silence and counts it.
TEST(NonFiniteSamples, EveryWriterStoresThemAsSilenceAndCountsThem)
{
    const float aLeft[3] = {std::numeric_limits<float>::quiet_NaN(), 0.5f, std::numeric_limits<float>::infinity()};
    const float aRight[3] = {0.25f, -std::numeric_limits<float>::infinity(), -0.5f};
    for (uint32_t nFormat = 2; nFormat <= 6; ++nFormat)
    {
        SCOPED_TRACE(nFormat);
        const uint32_t nBytes = WINAL::OZSampleConvert::SampleBytes(nFormat);
        std::vector<uint8_t> v(3 * 2 * nBytes, 0xAB);
        const float* apSrc[2] = {aLeft, aRight};
        EXPECT_EQ(WINAL::OZSampleConvert::WriteGet(nFormat)(apSrc, v.data(), 2, 3, 2 * nBytes), 3u);
        float aL[3] = {}, aR[3] = {};
        float* apDst[2] = {aL, aR};
        WINAL::OZSampleConvert::ReadGet(nFormat)(v.data(), apDst, 2, 3, 2 * nBytes);
        EXPECT_EQ(aL[0], 0.0f);
        EXPECT_EQ(aL[2], 0.0f);
        EXPECT_EQ(aR[1], 0.0f);
        EXPECT_NEAR(aL[1], 0.5f, 1.0f / 64);
        EXPECT_NEAR(aR[2], -0.5f, 1.0f / 64);
    }
}

}   // namespace
