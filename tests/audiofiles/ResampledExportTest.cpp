// Exports at another rate than the file's own: the samples are converted, so the exported file
// plays at the pitch and for the time of the original. A 1 kHz / 2 kHz stereo sine at 44.1 kHz goes
// out to WAV, FLAC and Ogg Vorbis at other rates and is read back through the program's own readers:
// the header's rate, the length (scaled by the rates' ratio), the pitch and the residue next to an
// ideal sine of that pitch tell whether the samples were converted, and how well.
#include "support/AudioFixtures.h"
#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace AudioFixtures;
using AudioTest::AsWav;
using AudioTest::Blocks;
using AudioTest::Listener;
using AudioTest::Open;

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 3 * kRate;
constexpr double kFrequency = 1000.0;   // left; the right channel is an octave up

// The frequency of a sine from its rising zero crossings (interpolated between samples) in the
// middle of the samples, away from either end.
double FrequencyOf(const float* arg_p, size_t arg_nCount, double arg_fRate)
{
    double fFirst = -1.0, fLast = -1.0;
    int nCrossings = 0;
    for (size_t i = arg_nCount / 10 + 1; i < arg_nCount - arg_nCount / 10; ++i)
    {
        if (arg_p[i - 1] < 0.0f && arg_p[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + arg_p[i - 1] / (arg_p[i - 1] - arg_p[i]);
            if (fFirst < 0.0)
                fFirst = t;
            fLast = t;
            ++nCrossings;
        }
    }
    return nCrossings > 1 ? (nCrossings - 1) * arg_fRate / (fLast - fFirst) : 0.0;
}

// What remains of the middle of the samples once the best-fitting sine of the given frequency is
// taken out, relative to that sine (dB): conversion errors, noise and distortion all count.
double ResidueOf(const float* arg_p, size_t arg_nCount, double arg_fRate, double arg_fFrequency)
{
    const size_t nFrom = arg_nCount / 10, nTo = arg_nCount - arg_nCount / 10;
    double fSin = 0.0, fCos = 0.0;
    for (size_t i = nFrom; i < nTo; ++i)
    {
        const double w = 2.0 * M_PI * arg_fFrequency * static_cast<double>(i) / arg_fRate;
        fSin += arg_p[i] * std::sin(w);
        fCos += arg_p[i] * std::cos(w);
    }
    const double n = static_cast<double>(nTo - nFrom);
    const double a = 2.0 * fSin / n, b = 2.0 * fCos / n;
    double fResidue = 0.0;
    for (size_t i = nFrom; i < nTo; ++i)
    {
        const double w = 2.0 * M_PI * arg_fFrequency * static_cast<double>(i) / arg_fRate;
        const double e = arg_p[i] - a * std::sin(w) - b * std::cos(w);
        fResidue += e * e;
    }
    const double fSignal = (a * a + b * b) / 2.0 * n;
    return 10.0 * std::log10(fResidue / fSignal + 1e-30);
}

// The sine as a 16-bit PCM WAV file, opened.
OZAutoInterface<WINAL::IAudioFile> PcmSource()
{
    WavSpec spec;
    spec.vData = Bytes16(Sine16(2, kFrames, kRate, kFrequency));
    EXPECT_TRUE(WriteBytes(PathOf(L"sine-pcm.wav"), WavBytes(spec)));
    return Open(PathOf(L"sine-pcm.wav"));
}

// The sine recorded into a new float working copy, as the tape deck records: float samples, free
// of the 16-bit file's rounding.
OZAutoInterface<WINAL::IAudioFile> FloatRecording()
{
    auto pi = WINAL::AudioFileCreate(PathOf(L"sine-rec"), kRate);
    auto v = Blocks(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        for (uint32_t c = 0; c < 2; ++c)
            v[c].Samples()[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * kFrequency * (c + 1) * i / kRate));
    pi->Write(v[0], v[1], kFrames, 1);
    return pi;
}

TEST(ResampledExport, ThePitchAndTheDurationStayAndTheHeaderSaysTheNewRate)
{
    const struct
    {
        const char* pszName;
        bool bFloat;   // the float recording, else the 16-bit PCM file
        const wchar_t* pszTarget;
        uint32_t nRate;
        uint64_t nStart, nEnd;   // the play range exported (0, 0: the whole file)
        uint64_t nExpected;      // frames: the exported frames scaled by the rates' ratio
        uint32_t nBits;          // of the exported file
        double fResidueDb;       // at most
    } aCases[] = {
        {"PCM to 48 kHz WAV", false, L"up.wav", 48000, 0, 0, 144000, 16, -80.0},
        {"PCM to 22.05 kHz WAV", false, L"down.wav", 22050, 0, 0, 66150, 16, -80.0},
        {"float take to 48 kHz WAV", true, L"take-up.wav", 48000, 0, 0, 144000, 32, -85.0},
        {"float take's range to 96 kHz WAV", true, L"range-up.wav", 96000, 1000, 100000, 215510, 32, -85.0},
        {"float take to 48 kHz FLAC", true, L"take-up.flac", 48000, 0, 0, 144000, 16, -80.0},
        {"PCM to 32 kHz Ogg Vorbis", false, L"down.ogg", 32000, 0, 0, 96000, 16, -30.0},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        auto piSource = c.bFloat ? FloatRecording() : PcmSource();
        ASSERT_TRUE(piSource.IsValid());
        WINAL::EXPORTOPTIONS options;
        options.nSampleRate = c.nRate;
        if (c.nEnd)
        {
            piSource->RangeEndSet(c.nEnd);
            piSource->RangeStartSet(c.nStart);
            options.nRange = 1;
        }
        Listener listener;
        const std::wstring sTarget = PathOf(c.pszTarget);
        piSource->SaveAs(sTarget, options, &listener);
        const auto vReports = listener.Reports();
        ASSERT_FALSE(vReports.empty());
        EXPECT_EQ(vReports.back().nState, 6u);
        // Progress counts the frames taken from the file.
        const uint64_t nTaken = c.nEnd ? c.nEnd - c.nStart : kFrames;
        EXPECT_EQ(vReports.back().nDone, nTaken);
        EXPECT_EQ(vReports.back().nTotal, nTaken);

        auto pi = Open(sTarget);
        ASSERT_TRUE(pi.IsValid());
        EXPECT_EQ(pi->SampleRateGet(), c.nRate);
        EXPECT_EQ(pi->ChannelsGet(), 2u);
        EXPECT_EQ(pi->BitsGet(), c.nBits);
        const uint64_t nLength = AsWav(pi)->LengthGet();
        EXPECT_NEAR(static_cast<double>(nLength), static_cast<double>(c.nExpected), 2.0);
        ASSERT_GT(nLength, 1000u);
        auto v = Blocks(static_cast<uint32_t>(nLength));
        pi->Read(v, static_cast<uint32_t>(nLength));
        for (uint32_t ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE(ch);
            const double fFrequency = kFrequency * (ch + 1);
            const double fMeasured = FrequencyOf(v[ch].Samples(), nLength, c.nRate);
            EXPECT_NEAR(fMeasured, fFrequency, fFrequency * 0.001);
            EXPECT_LT(ResidueOf(v[ch].Samples(), nLength, c.nRate, fFrequency), c.fResidueDb);
        }
        if (std::wstring(c.pszTarget).find(L".wav") != std::wstring::npos)
        {
            // The header's own fields: rate and bytes per second.
            const std::vector<uint8_t> vBytes = ReadBytes(sTarget);
            ASSERT_GE(vBytes.size(), 44u);
            EXPECT_EQ(U32At(vBytes, 24), c.nRate);
            EXPECT_EQ(U32At(vBytes, 28), c.nRate * U16At(vBytes, 32));
            EXPECT_EQ(U32At(vBytes, 40), nLength * U16At(vBytes, 32));
            EXPECT_EQ(vBytes.size(), 44u + U32At(vBytes, 40));
        }
    }
}

// At the file's own rate, named or kept, nothing is converted: the exported samples are the file's.
TEST(ResampledExport, AtTheFilesOwnRateTheSamplesGoOutUntouched)
{
    auto piSource = PcmSource();
    ASSERT_TRUE(piSource.IsValid());
    const std::vector<uint8_t> vSource = ReadBytes(PathOf(L"sine-pcm.wav"));
    for (const uint32_t nRate : {kRate, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(nRate);
        WINAL::EXPORTOPTIONS options;
        options.nSampleRate = nRate;
        piSource->SaveAs(PathOf(L"same.wav"), options, nullptr);
        EXPECT_TRUE(ReadBytes(PathOf(L"same.wav")) == vSource);

        piSource->SaveAs(PathOf(L"same.flac"), options, nullptr);
        auto pi = Open(PathOf(L"same.flac"));
        ASSERT_TRUE(pi.IsValid());
        EXPECT_EQ(pi->SampleRateGet(), kRate);
        ASSERT_EQ(AsWav(pi)->LengthGet(), kFrames);
        auto v = Blocks(kFrames);
        pi->Read(v, kFrames);
        const std::vector<int16_t> vSine = Sine16(2, kFrames, kRate, kFrequency);
        for (uint32_t i = 0; i < kFrames; ++i)
            for (uint32_t c = 0; c < 2; ++c)
            {
                // Read as floats and scaled by 32767 on the way out: one step at most.
                ASSERT_NEAR(v[c].Samples()[i] * 32768.0f, vSine[2 * i + c], 1.0f) << i;
            }
    }
}

}   // namespace
