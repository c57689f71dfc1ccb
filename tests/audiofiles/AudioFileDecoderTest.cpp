#include "AudioFixtures.h"
#include "AudioTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "audio/files/OZAudioFileDecoder.h"
#include "support/OZTestImportPatch.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <windows.h>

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
