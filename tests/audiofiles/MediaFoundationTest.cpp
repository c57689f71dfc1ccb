#include "support/AudioFixtures.h"
#include "AudioTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "audio/files/mf/OZAudioFileMF.h"

#include <gtest/gtest.h>

using namespace AudioFixtures;
using AudioTest::Blocks;
using AudioTest::Listener;
using WINAL::IAudioFile;
using WINAL::OZAudioFileWAV;

namespace {

// A WAVE_FORMAT_EXTENSIBLE file of 16-bit stereo PCM.
std::vector<uint8_t> ExtensibleWav(const std::vector<int16_t>& arg_vSamples, uint32_t arg_nRate)
{
    WavSpec spec;
    spec.nTag = 0xFFFE;
    spec.nRate = arg_nRate;
    PutU16(spec.vFmtExtra, 22);   // extension size
    PutU16(spec.vFmtExtra, 16);   // valid bits
    PutU32(spec.vFmtExtra, 3);    // front left and right
    // KSDATAFORMAT_SUBTYPE_PCM {00000001-0000-0010-8000-00AA00389B71}
    for (uint8_t b : {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        spec.vFmtExtra.push_back(b);
    spec.vData = Bytes16(arg_vSamples);
    return WavBytes(spec);
}

TEST(MediaFoundation, IsAvailableUnderThisSystem)
{
    EXPECT_TRUE(WINAL::IsMediaFoundationAvailable());
    EXPECT_TRUE(WINAL::IsMediaFoundationAvailable());   // cached
}

TEST(MediaFoundation, ExtensibleWavIsDecodedIntoAPcmWorkingCopy)
{
    const std::vector<int16_t> vSamples = Sine16(2, 3 * 44100, 44100, 440.0);
    const std::wstring sPath = PathOf(L"extensible.wav");
    ASSERT_TRUE(WriteBytes(sPath, ExtensibleWav(vSamples, 44100)));

    Listener listener;
    WINAL::AudioFileOpen(sPath, &listener);
    ASSERT_TRUE(listener.WaitFinal());
    auto vReports = listener.Reports();
    ASSERT_EQ(vReports.back().nState, 6u);
    // Progress in 100-ns units of the presentation: 3 s.
    EXPECT_EQ(vReports.back().nTotal, 30000000u);
    EXPECT_LE(vReports.back().nDone, 30000000u);
    EXPECT_GT(vReports.back().nDone, 20000000u);
    for (const AudioTest::REPORT& r : vReports)
        EXPECT_NE(r.nState, 2u);   // the WAV reader's first attempt is not heard

    auto* p = dynamic_cast<WINAL::OZAudioFileMF*>(listener.piFile.PObject());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FormatGet().nTag, 1u);
    EXPECT_EQ(p->ChannelsGet(), 2u);
    EXPECT_EQ(p->BitsGet(), 16u);
    EXPECT_EQ(p->LengthGet(), 3u * 44100);
    EXPECT_EQ(p->HasVideo(), 0u);
    auto v = Blocks(16384);
    for (uint32_t nAt = 0; nAt < 3 * 44100; nAt += 16384)
    {
        const uint32_t n = std::min<uint32_t>(16384, 3 * 44100 - nAt);
        listener.piFile->Read(v, n);
        for (uint32_t i = 0; i < n; ++i)
        {
            ASSERT_EQ(v[0].Samples()[i], vSamples[2 * (nAt + i)] / 32768.0f) << nAt + i;
            ASSERT_EQ(v[1].Samples()[i], vSamples[2 * (nAt + i) + 1] / 32768.0f) << nAt + i;
        }
    }
}

TEST(MediaFoundation, EmbeddedExtensibleWavReachesMediaFoundationByItsName)
{
    const std::wstring sName = L"{33333333-2222-3333-4444-555555555555}.ext.wav";
    const std::wstring sExtracted = PathOf(sName);
    ASSERT_TRUE(WriteBytes(sExtracted, ExtensibleWav(Sine16(2, 1000, 44100, 440.0), 44100)));
    OZApplication::ASSET::_sFiles[sName] = sExtracted;
    auto pi = WINAL::AudioFileOpen(sName, nullptr);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_NE(dynamic_cast<WINAL::OZAudioFileMF*>(pi.PObject()), nullptr);
    EXPECT_EQ(AudioTest::AsWav(pi)->LengthGet(), 1000u);
    // The reader's own copy goes with it; the extracted file stays for the next reader.
    EXPECT_EQ(ReaderCopies(sExtracted).size(), 1u);
    pi = nullptr;
    EXPECT_TRUE(ReaderCopies(sExtracted).empty());
    EXPECT_TRUE(Exists(sExtracted));
}

// A file is read as what its bytes are: bytes none of the program's own readers claims (an AVI clip)
// go to Media Foundation under any other extension, and so do bytes that tell nothing; a WAV file
// named otherwise is read as a WAV file.
TEST(MediaFoundation, OtherExtensionsGoToMediaFoundation)
{
    const std::vector<int16_t> vSamples = Sine16(2, 4410, 44100, 440.0);
    WavSpec spec;
    spec.vData = Bytes16(vSamples);
    ASSERT_TRUE(WriteBytes(PathOf(L"plain.xyz"), WavBytes(spec)));
    auto pi = WINAL::AudioFileOpen(PathOf(L"plain.xyz"), nullptr);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(dynamic_cast<WINAL::OZAudioFileMF*>(pi.PObject()), nullptr);
    EXPECT_EQ(AudioTest::AsWav(pi)->LengthGet(), 4410u);

    const std::wstring sPath = PathOf(L"clip.xyz");
    ASSERT_TRUE(WriteBytes(sPath, AviBytes(1, 8, 8, vSamples, 44100)));
    pi = WINAL::AudioFileOpen(sPath, nullptr);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_NE(dynamic_cast<WINAL::OZAudioFileMF*>(pi.PObject()), nullptr);

    ASSERT_TRUE(WriteBytes(PathOf(L"garbage.xyz"), std::vector<uint8_t>(5000, 0x33)));
    Listener listener;
    WINAL::AudioFileOpen(PathOf(L"garbage.xyz"), &listener);
    ASSERT_TRUE(listener.WaitFinal());
    EXPECT_EQ(listener.Reports().back().nState, 2u);
}

// Frames of each pixel format become 0xAARRGGBB words with alpha 255, or bytes R, G, B, A.
TEST(MediaFoundation, VideoFramesConvertByPixelFormat)
{
    uint32_t a[4];
    const uint8_t aRGB32[] = {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00};
    WINAL::OZMFVideo::_Convert(WINAL::OZMFVideo::kPixelRGB32, aRGB32, 8, 2, 1, a, false);
    EXPECT_EQ(a[0], 0xFF302010u);
    EXPECT_EQ(a[1], 0xFF605040u);
    WINAL::OZMFVideo::_Convert(WINAL::OZMFVideo::kPixelRGB32, aRGB32, 8, 2, 1, a, true);
    EXPECT_EQ(a[0], 0xFF102030u);

    // Bottom-up RGB24: the pitch is negative, the pointer at the top row.
    const uint8_t aRGB24[] = {1, 2, 3, 0, 0, 0, 4, 5, 6, 0, 0, 0};   // two rows of 6 bytes (one pixel and padding)
    WINAL::OZMFVideo::_Convert(WINAL::OZMFVideo::kPixelRGB24, aRGB24 + 6, -6, 1, 2, a, false);
    EXPECT_EQ(a[0], 0xFF060504u);
    EXPECT_EQ(a[1], 0xFF030201u);

    // White, black and a BT.601 red from YUY2.
    const uint8_t aYUY2[] = {235, 128, 16, 128, 81, 90, 81, 240};
    WINAL::OZMFVideo::_Convert(WINAL::OZMFVideo::kPixelYUY2, aYUY2, 8, 4, 1, a, false);
    EXPECT_EQ(a[0], 0xFFFFFFFFu);
    EXPECT_EQ(a[1], 0xFF000000u);
    EXPECT_EQ(a[2] & 0x00FF0000u, 0x00FF0000u);
    EXPECT_LT(a[2] & 0xFFu, 0x10u);

    // NV12 2x2: four Y values and one U/V pair below them.
    const uint8_t aNV12[] = {235, 16, 16, 235, 128, 128};
    WINAL::OZMFVideo::_Convert(WINAL::OZMFVideo::kPixelNV12, aNV12, 2, 2, 2, a, false);
    EXPECT_EQ(a[0], 0xFFFFFFFFu);
    EXPECT_EQ(a[1], 0xFF000000u);
    EXPECT_EQ(a[2], 0xFF000000u);
    EXPECT_EQ(a[3], 0xFFFFFFFFu);
}

}   // namespace

namespace {

// Exposes the video side of a Media Foundation file.
class VideoProbe : public WINAL::OZAudioFileMF
{
public:
    VideoProbe(const std::wstring& arg_sPath, Listener* arg_pListener) : OZAudioFileMF(arg_sPath, arg_pListener) {}
    OZThread* VideoThread() const { return _pVideoThread; }
    bool ReaderOpen() const { return _piReader != nullptr; }
};

TEST(MediaFoundation, FileWithVideoDecodesItsAudioAndRunsOneVideoThreadOnceRead)
{
    const std::vector<int16_t> vAudio = Sine16(2, 44100, 44100, 440.0);
    const std::wstring sPath = PathOf(L"clip.avi");
    ASSERT_TRUE(WriteBytes(sPath, AviBytes(10, 32, 24, vAudio, 44100)));

    Listener listener;
    VideoProbe* p = new VideoProbe(sPath, &listener);
    OZAutoInterface<IAudioFile> pi(p);
    p->Release();
    ASSERT_EQ(listener.Reports().back().nState, 6u);
    EXPECT_EQ(p->LengthGet(), 44100u);
    EXPECT_EQ(p->HasVideo(), 0u);
    ASSERT_NE(p->VideoThread(), nullptr);   // made, not yet running
    EXPECT_TRUE(p->ReaderOpen());
    OZThread* pThread = p->VideoThread();

    auto v = Blocks(4410);
    pi->Read(v, 4410);
    pi->Read(v, 4410);
    EXPECT_EQ(p->VideoThread(), pThread);   // the first read let it run; later reads start none
    EXPECT_FLOAT_EQ(v[0].Samples()[0], vAudio[2 * 4410] / 32768.0f);
    Sleep(50);
    pi = nullptr;   // stops and waits for the thread, then releases the reader
}

TEST(MediaFoundation, AudioOnlyFileNeedsNoVideoThread)
{
    WavSpec spec;
    spec.vData = Bytes16(Sine16(2, 4410, 44100, 440.0));
    ASSERT_TRUE(WriteBytes(PathOf(L"audio-only.xyz"), WavBytes(spec)));
    VideoProbe* p = new VideoProbe(PathOf(L"audio-only.xyz"), nullptr);
    OZAutoInterface<IAudioFile> pi(p);
    p->Release();
    EXPECT_EQ(p->IsLoaded(), 1u);
    EXPECT_EQ(p->VideoThread(), nullptr);
    EXPECT_FALSE(p->ReaderOpen());
}

}   // namespace
