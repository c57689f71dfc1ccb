#include "support/AudioFixtures.h"
#include "AudioTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "audio/files/OZAudioFileDecoder.h"
#include "support/OZTestImportPatch.h"
#include "support/OZTestLog.h"
#include "support/OZTestTakeFormats.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <typeinfo>
#include <vector>

using namespace AudioFixtures;
using AudioTest::Listener;
using WINAL::IAudioFile;
using WINAL::OZAudioFileDecoder;

namespace {

std::wstring WriteRamp(const std::wstring& arg_sName)
{
    WavSpec spec;
    spec.vData.assign(40, 0);
    const std::wstring sPath = PathOf(arg_sName);
    EXPECT_TRUE(WriteBytes(sPath, WavBytes(spec)));
    return sPath;
}

// The decoder makes its copy of an embedded file when it is made, on the opener's thread, and its
// thread never looks at the map: an entry the UI thread adds afterwards is not the decoder's, and
// stays in the map; the entry it copied stays there too, for every other reader.
TEST(AudioFileDecoder, TakesTheEmbeddedFileOnTheOpenersThreadOnly)
{
    auto& rFiles = OZApplication::ASSET::_sFiles;
    const std::wstring sNameA = L"{D0000000-0000-0000-0000-00000000000A}.a.wav";
    const std::wstring sNameB = L"{D0000000-0000-0000-0000-00000000000B}.b.wav";
    rFiles[sNameA] = WriteRamp(sNameA);

    OZAudioFileDecoder* pA = new OZAudioFileDecoder(sNameA, nullptr);
    EXPECT_EQ(rFiles.count(sNameA), 1u);
    EXPECT_EQ(ReaderCopies(rFiles[sNameA]).size(), 1u);
    OZAudioFileDecoder* pB = new OZAudioFileDecoder(sNameB, nullptr);
    rFiles[sNameB] = WriteRamp(sNameB);

    ASSERT_TRUE(pA->Start());
    ASSERT_TRUE(pB->Start());
    pA->Wait();
    pB->Wait();
    IAudioFile* piA = pA->FileTake();
    IAudioFile* piB = pB->FileTake();
    ASSERT_NE(piA, nullptr);
    EXPECT_EQ(piA->PathGet(), sNameA);
    EXPECT_EQ(piB, nullptr);
    EXPECT_EQ(rFiles.count(sNameB), 1u);
    piA->Release();
    if (piB)
        piB->Release();
    pA->Release();
    pB->Release();
    rFiles.erase(sNameB);
}

HANDLE WINAPI CreateThreadFails(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD, LPDWORD)
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

// Without a thread nothing would ever report: the listener hears the final state 2 at once, the
// failure is logged, and an embedded file goes back to the map for a later try.
TEST(AudioFileDecoder, ThreadThatCannotStartEndsTheOpenWithAFailureReport)
{
    OZTestLog log(L"NorvaneTest-audiofiles", L"NoThread");
    auto& rFiles = OZApplication::ASSET::_sFiles;
    const std::wstring sName = L"{D0000000-0000-0000-0000-00000000000C}.c.wav";
    const std::wstring sExtracted = WriteRamp(sName);
    rFiles[sName] = sExtracted;

    Listener listener;
    OZAutoInterface<IAudioFile> piWithListener, piWaited;
    {
        OZTestImportPatch patch("kernel32.dll", "CreateThread", reinterpret_cast<void*>(&CreateThreadFails));
        ASSERT_TRUE(patch.IsSet());
        piWithListener = WINAL::AudioFileOpen(sName, &listener);
        piWaited = WINAL::AudioFileOpen(sName, nullptr);
    }
    EXPECT_FALSE(piWithListener.IsValid());
    EXPECT_FALSE(piWaited.IsValid());
    const auto vReports = listener.Reports();
    ASSERT_EQ(vReports.size(), 1u);
    EXPECT_EQ(vReports[0].nState, WINAL::IOnAudioProgress::kStateFailed);
    EXPECT_FALSE(vReports[0].bFile);
    EXPECT_TRUE(log.Has(OZLog::kError, L"Can't start a thread to load \"" + sName + L"\"",
                        L"WINAL::OZAudioFileDecoder::Start"));
    ASSERT_EQ(rFiles.count(sName), 1u);
    EXPECT_EQ(rFiles[sName], sExtracted);

    // With threads again, the same name opens.
    EXPECT_TRUE(AudioTest::Open(sName).IsValid());
}

}   // namespace

namespace {

// Every frame of a file object, left and right after each other (one channel: left only).
std::vector<float> Frames(const OZAutoInterface<IAudioFile>& arg_piFile)
{
    WINAL::OZAudioFileWAV* pFile = AudioTest::AsWav(arg_piFile);
    const uint32_t nFrames = pFile ? static_cast<uint32_t>(pFile->LengthGet()) : 0;
    std::vector<float> vf;
    WINAL::OZAudioBlocks vBlocks = AudioTest::Blocks(nFrames ? nFrames : 1);
    if (nFrames)
        arg_piFile->Read(vBlocks, nFrames);
    for (uint32_t c = 0; c < std::min<uint32_t>(pFile ? pFile->ChannelsGet() : 0, 2); ++c)
        vf.insert(vf.end(), vBlocks[c].Samples(), vBlocks[c].Samples() + nFrames);
    return vf;
}

}   // namespace

// A file is read as what its bytes are, whatever its name says: every format the program reads
// (OZTest::TakeFormats), named as each of the others is and with no extension at all, loads through
// the reader of its kind with the frames it has under its own name.
TEST(AudioFileDecoder, EveryFormatIsReadAsWhatItsBytesAreUnderAnyName)
{
    const wchar_t* const apszNames[] = {L".wav", L".flac", L".ogg", L".mp3", L".avi", L".WAV", L""};
    for (const OZTest::eTakeFormat eFormat : OZTest::TakeFormats())
    {
        if (!OZTest::TakeFormatReadable(eFormat))
            continue;
        SCOPED_TRACE(OZTest::TakeFormatName(eFormat));
        const std::wstring sOwn = PathOf(std::wstring(L"own") + OZTest::TakeFormatExtension(eFormat));
        ASSERT_TRUE(OZTest::WriteTake(sOwn, eFormat, 4800, 48000, 3));
        OZAutoInterface<IAudioFile> piOwn = AudioTest::Open(sOwn);
        ASSERT_TRUE(piOwn.IsValid());
        const std::vector<float> vfOwn = Frames(piOwn);
        ASSERT_FALSE(vfOwn.empty());
        for (const wchar_t* pszName : apszNames)
        {
            SCOPED_TRACE(Narrow(std::wstring(L"named ") + pszName));
            const std::wstring sNamed = PathOf(std::wstring(L"named") + pszName);
            ASSERT_TRUE(CopyFileW(sOwn.c_str(), sNamed.c_str(), FALSE));
            OZAutoInterface<IAudioFile> pi = AudioTest::Open(sNamed);
            ASSERT_TRUE(pi.IsValid());
            EXPECT_EQ(typeid(*pi.PObject()), typeid(*piOwn.PObject()));
            EXPECT_TRUE(Frames(pi) == vfOwn) << "the frames read";
            pi = nullptr;
            DeleteFileW(sNamed.c_str());
        }
        piOwn = nullptr;
        DeleteFileW(sOwn.c_str());
    }
}
