/*
 * Gives the audio-file tests their helpers for opening a file and making filled blocks, and points
 * the program's temp folder and product name at values of the tests' own before the first test
 * runs.
 */
#include "AudioTestSupport.h"

#include "support/AudioFixtures.h"
#include "app/OZApplication.h"

#include <gtest/gtest.h>

namespace AudioTest {

OZAutoInterface<WINAL::IAudioFile> Open(const std::wstring& arg_sPath)
{
    return WINAL::AudioFileOpen(arg_sPath, nullptr);
}

WINAL::OZAudioBlocks Blocks(uint32_t arg_nFrames, float arg_fFill)
{
    WINAL::OZAudioBlocks v;
    WINAL::OZAudioBlocksResize(v, 2, arg_nFrames);
    for (auto& b : v)
        for (uint32_t i = 0; i < arg_nFrames; ++i)
            b.Samples()[i] = arg_fFill;
    return v;
}

namespace {

// Working copies, export temporaries and extracted files go to this program's own folder.
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        AudioFixtures::ClearFolder();
        OZApplication::_sTempFolder = AudioFixtures::Folder();
        OZApplication::_sProductName = L"NorvaneTest-audiofiles";
    }
    void TearDown() override { AudioFixtures::ClearFolder(); }
};

// Registered during static initialisation, ahead of RUN_ALL_TESTS; googletest takes ownership of
// the object and deletes it.
const ::testing::Environment* const s_pEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

}   // namespace

}   // namespace AudioTest
