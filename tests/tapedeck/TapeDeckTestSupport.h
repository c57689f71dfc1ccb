#pragma once
// What the tape deck's tests share: the headless device harness with the deck's skin registered,
// decks made by the factory, WAV files written by the test, and waiting for a load to end (the
// decoder reports on its own thread; its end reaches the deck through a post to this thread).
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "devices/tapedeck/OZTrackBarEx.h"
#include "gui/OZFormOS.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZModalPhase.h"
#include "rack/midi/OZMIDI.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestDevices.h"
#include "support/OZTestFolder.h"
#include "support/OZTestModal.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace TapeDeckTest {

using DeviceTest::ATTRIBUTES;
using DeviceTest::AttributesOf;
using DeviceTest::Make;
using DeviceTest::StateOf;
using DeviceTest::StatePtr;

inline OZStrW SkinPath(const wchar_t* arg_pszFile)
{
    return DeviceTest::RootFolder() + L"skins\\default\\" + arg_pszFile;
}

inline void RegisterSkins()
{
    OZSettingsStore::SetFilePath(OZTapeDeck::kSkinId, SkinPath(L"devices\\tapedeck.xml"));
    OZSettingsStore::SetFilePath(OZModalPhase::kFileMessageBox, SkinPath(L"forms\\messagebox.xml"));
}

// A 16-bit PCM WAV of that many frames and channels at the rate, written by the test: a ramp on
// the left (frame i: i mod 1000), its negation on the right.
inline void WriteWav16(const OZStrW& arg_sPath, uint32_t arg_nFrames, uint32_t arg_nChannels, uint32_t arg_nRate)
{
    std::ofstream file(arg_sPath.c_str(), std::ios::binary);
    const auto U32 = [&](uint32_t n) { file.write(reinterpret_cast<const char*>(&n), 4); };
    const auto U16 = [&](uint16_t n) { file.write(reinterpret_cast<const char*>(&n), 2); };
    const uint32_t nData = arg_nFrames * arg_nChannels * 2;
    file.write("RIFF", 4);
    U32(36 + nData);
    file.write("WAVEfmt ", 8);
    U32(16);
    U16(1);
    U16(static_cast<uint16_t>(arg_nChannels));
    U32(arg_nRate);
    U32(arg_nRate * arg_nChannels * 2);
    U16(static_cast<uint16_t>(arg_nChannels * 2));
    U16(16);
    file.write("data", 4);
    U32(nData);
    std::vector<int16_t> vSamples(static_cast<size_t>(arg_nFrames) * arg_nChannels);
    for (uint32_t i = 0; i < arg_nFrames; ++i)
    {
        vSamples[static_cast<size_t>(i) * arg_nChannels] = static_cast<int16_t>(i % 1000);
        if (arg_nChannels > 1)
            vSamples[static_cast<size_t>(i) * arg_nChannels + 1] =
                static_cast<int16_t>(-static_cast<int32_t>(i % 1000));
    }
    file.write(reinterpret_cast<const char*>(vSamples.data()), static_cast<std::streamsize>(vSamples.size() * 2));
}

// A 32-bit float WAV whose sample of frame i and channel c is fnSample(i, c).
template <class F>
inline void WriteWavFloat(const OZStrW& arg_sPath, uint32_t arg_nFrames, uint32_t arg_nChannels, uint32_t arg_nRate,
                          F fnSample)
{
    std::ofstream file(arg_sPath.c_str(), std::ios::binary);
    const auto U32 = [&](uint32_t n) { file.write(reinterpret_cast<const char*>(&n), 4); };
    const auto U16 = [&](uint16_t n) { file.write(reinterpret_cast<const char*>(&n), 2); };
    const uint32_t nData = arg_nFrames * arg_nChannels * 4;
    file.write("RIFF", 4);
    U32(36 + nData);
    file.write("WAVEfmt ", 8);
    U32(16);
    U16(3);
    U16(static_cast<uint16_t>(arg_nChannels));
    U32(arg_nRate);
    U32(arg_nRate * arg_nChannels * 4);
    U16(static_cast<uint16_t>(arg_nChannels * 4));
    U16(32);
    file.write("data", 4);
    U32(nData);
    std::vector<float> vSamples(static_cast<size_t>(arg_nFrames) * arg_nChannels);
    for (uint32_t i = 0; i < arg_nFrames; ++i)
        for (uint32_t c = 0; c < arg_nChannels; ++c)
            vSamples[static_cast<size_t>(i) * arg_nChannels + c] = fnSample(i, c);
    file.write(reinterpret_cast<const char*>(vSamples.data()), static_cast<std::streamsize>(vSamples.size() * 4));
}

// A file that claims to be a WAV and is not one.
inline void WriteDamaged(const OZStrW& arg_sPath)
{
    std::ofstream file(arg_sPath.c_str(), std::ios::binary);
    file << "RIFF\x10\0\0\0WAVEjunkjunkjunk";
}

// Handles this thread's messages (posted work, timers) once.
inline void Pump()
{
    DeviceTest::OZDeviceHarness::ReleasePass();
}

// Records that many frames (0.25 left, -0.25 right) in pieces of the deck's longest block.
inline void Record(OZTapeDeck& arg_rDeck, uint32_t arg_nFrames)
{
    arg_rDeck._OnRecord(1);
    arg_rDeck._OnPlay(1);
    for (uint32_t nDone = 0; nDone < arg_nFrames; nDone += OZTapeDeck::kBlockFrames)
    {
        const uint32_t nFrames = std::min<uint32_t>(OZTapeDeck::kBlockFrames, arg_nFrames - nDone);
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(nFrames, 0.25f, -0.25f);
        arg_rDeck.Process(vBlocks, DeviceTest::Time(nFrames));
    }
}

// Stop, and one block of the audio that runs on between two hands: the audio side takes the stop's
// rewind over at a block's end, so a recording started right after it would record where the head
// stood.
inline void StopAndRewind(OZTapeDeck& arg_rDeck)
{
    arg_rDeck._OnStop();
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(1, 0.0f, 0.0f);
    arg_rDeck.Process(vBlocks, DeviceTest::Time(1));
}

// Handles messages until the deck's load has ended and its end was taken over (at most 20 s).
inline bool WaitLoad(OZTapeDeck& arg_rDeck)
{
    for (int i = 0; i < 2000; ++i)
    {
        Pump();
        if (arg_rDeck.GetHandshake() == OZTapeDeck::kDecodeIdle && !arg_rDeck.IsLoadPending())
        {
            Pump();
            return true;
        }
        Sleep(10);
    }
    return false;
}

inline std::string Attribute(const ATTRIBUTES& arg_rvAttributes, const std::string& arg_sName)
{
    for (const auto& [sName, sValue] : arg_rvAttributes)
    {
        if (sName == arg_sName)
            return sValue;
    }
    return "<absent>";
}

struct OZFixture : public ::testing::Test
{
    OZFixture()
    {
        RegisterSkins();
        OZMIDI::ClearLinks();
    }
    ~OZFixture() override { OZMIDI::ClearLinks(); }

    // A deck made from a state naming the file, its load finished.
    OZAutoInterface<OZTapeDeck> Loaded(const OZStrW& arg_sPath)
    {
        const OZTapeDeck::OZState state(arg_sPath);
        OZAutoInterface<OZTapeDeck> piDeck = Make<OZTapeDeck>(harness, state);
        EXPECT_TRUE(piDeck);
        if (piDeck)
        {
            EXPECT_TRUE(WaitLoad(*piDeck.PObject()));
        }
        return piDeck;
    }

    DeviceTest::OZDeviceHarness harness;
    OZTestFolder folder{L"tapedeck"};
};

}   // namespace TapeDeckTest
