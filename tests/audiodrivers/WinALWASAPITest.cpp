// The WASAPI layer on Wine's null output: the endpoint list, opening render and capture endpoints by
// name, what it reports of the mix format, the sample-format table, and that it never streams.
#include "DriverTestSupport.h"

#include "audio/WinALFactory.h"
#include "audio/drivers/wasapi/OZWinALWASAPI.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <string>

namespace {

// Fixture for the WASAPI tests: each test gets COM on its own thread, a log to count lines in and
// one layer slot. The hook is declared before the layer pointer, so it outlives any layer it was
// handed to.
class WinALWASAPI : public ::testing::Test
{
protected:
    // CoInitialize also succeeds with S_FALSE when the thread already had COM, and that call still
    // needs its CoUninitialize. Only a real failure must not be balanced, hence the flag.
    void SetUp() override { bComInitialised = SUCCEEDED(CoInitialize(nullptr)); }
    void TearDown() override
    {
        // The layer holds COM interfaces, so it has to go before CoUninitialize. Left to the
        // member's destructor, it would be released after COM was gone.
        piLayer = nullptr;
        if (bComInitialised)
            CoUninitialize();
    }

    bool bComInitialised = false;
    TestLog sLog{L"WinALWASAPI"};
    RecordingHook sHook;
    OZAutoInterface<WINAL::IWinAL> piLayer;
};

// Checks that the machine's driver list ends with the endpoints, in the order the layer itself
// gives them.
TEST_F(WinALWASAPI, ListsTheEndpointsLastInTheMachinesDriverList)
{
    const OZVector<OZStrW> vsEndpoints = OZWinALWASAPI::DriversGet();
    ASSERT_GE(vsEndpoints.size(), 2u)
        << "Wine offers no render and capture endpoint: is the ALSA null output configured?";
    const OZVector<WINAL::DRIVER> vDrivers = WINAL::DriversGet();
    ASSERT_GE(vDrivers.size(), vsEndpoints.size());
    for (size_t i = 0; i < vsEndpoints.size(); ++i)
    {
        // Indexes the tail of the full list: with 5 drivers and 2 endpoints, i = 0 and 1 look at
        // entries 3 and 4. The size check above keeps the subtraction from wrapping.
        const WINAL::DRIVER& rsDriver = vDrivers[vDrivers.size() - vsEndpoints.size() + i];
        EXPECT_EQ(rsDriver.nType, WINAL::kDriverWASAPI);
        EXPECT_EQ(rsDriver.Name(), vsEndpoints[i]);
    }
}

TEST_F(WinALWASAPI, EveryEndpointOpensAndReportsItsMixFormat)
{
    const OZVector<OZStrW> vsEndpoints = OZWinALWASAPI::DriversGet();
    ASSERT_FALSE(vsEndpoints.empty());
    for (const OZStrW& rsName : vsEndpoints)   // render and capture endpoints alike
    {
        // Each pass replaces the layer of the pass before.
        piLayer = WINAL::CreateWinAL(WINAL::DRIVER(rsName, WINAL::kDriverWASAPI), 44100, 0xFFFFFFFF);
        ASSERT_TRUE(piLayer.IsValid()) << std::wstring(rsName).size();
        OZWinALWASAPI* pLayer = dynamic_cast<OZWinALWASAPI*>(piLayer.PObject());
        ASSERT_NE(pLayer->MixFormatGet(), nullptr);

        // Wine's null output mixes 32-bit float stereo.
        EXPECT_EQ(piLayer->SampleFormatGet(), WINAL::kSampleFormatFloat32);
        // The expectations are the same for every endpoint, so a capture endpoint too must report
        // no inputs and two outputs.
        const OZChannelNameLists sNames = piLayer->ChannelNamesGet();
        EXPECT_TRUE(sNames.vsInputs.empty());
        ASSERT_EQ(sNames.vsOutputs.size(), 2u);
        EXPECT_TRUE(sNames.vsOutputs[0].Equals(L"WASAPI Out L"));
        EXPECT_TRUE(sNames.vsOutputs[1].Equals(L"WASAPI Out R"));

        // An uninitialised client tells no length: all three sizes are the same, 0 here.
        const WINAL::BUFFER& rsBuffer = piLayer->BufferSizesGet();
        EXPECT_EQ(rsBuffer.nMinimum, rsBuffer.Length());
        EXPECT_EQ(rsBuffer.nMaximum, rsBuffer.Length());
        EXPECT_EQ(rsBuffer.Length(), 0u);

        EXPECT_EQ(piLayer->ControlPanelAvailable(), 1u);
        EXPECT_EQ(piLayer->SampleRate(), 44100u);
        // The layer was opened at 44100; asking for another rate or a buffer size is expected to
        // answer 0.
        EXPECT_EQ(piLayer->SampleRate(48000), 0u);
        EXPECT_EQ(piLayer->SampleRateSupported(48000), 0u);
        EXPECT_EQ(piLayer->BufferSizeSet(256), 0u);
        EXPECT_EQ(piLayer->DevicesGet(), vsEndpoints);
    }
    // Counted over the whole loop: one type line for each endpoint opened, so a format evaluated
    // twice would show here.
    EXPECT_EQ(sLog.Count(L"WASAPI Sample Type: Float"), vsEndpoints.size());
}

// Sets a processing hook, starts the layer and pumps for a while; the hook must not have been
// called once by the time it stops.
TEST_F(WinALWASAPI, StartsNoStream)
{
    const OZVector<OZStrW> vsEndpoints = OZWinALWASAPI::DriversGet();
    ASSERT_FALSE(vsEndpoints.empty());
    piLayer = WINAL::CreateWinAL(WINAL::DRIVER(vsEndpoints[0], WINAL::kDriverWASAPI), 44100, 0xFFFFFFFF);
    ASSERT_TRUE(piLayer.IsValid());
    piLayer->OnProcessSet(&sHook);
    piLayer->Start();
    PumpFor(200, kDriverPump);
    piLayer->Stop();
    EXPECT_EQ(sHook.nCalls.load(), 0u);
}

TEST_F(WinALWASAPI, UnknownEndpointOpensNothing)
{
    piLayer = WINAL::CreateWinAL(WINAL::DRIVER(L"No Such Endpoint", WINAL::kDriverWASAPI), 44100, 0xFFFFFFFF);
    EXPECT_FALSE(piLayer.IsValid());
    EXPECT_TRUE(sLog.Has(L"Can't create IWinAL for \"No Such Endpoint\""));
    // No type line means that no mix format was evaluated before the open failed.
    EXPECT_FALSE(sLog.Has(L"WASAPI Sample Type: "));
}

// Calls the static _GetFormat directly with hand-made formats, so it needs no endpoint. Each case
// checks the returned code and how many lines were logged.
TEST_F(WinALWASAPI, SampleFormatTable)
{
    struct CASE
    {
        const char* pszName;
        WORD nTag;
        const GUID* psSubFormat;   // extensible formats only
        WORD nBits;
        uint32_t nCode;           // from a code of 0
        const wchar_t* pszLine;   // null: nothing logged
    };
    // The sub-format GUIDs differ only in their first field, which carries the plain format tag: 1
    // for PCM, 3 for IEEE float. kOther has neither, so it must match nothing.
    static const GUID kPcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    static const GUID kFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    static const GUID kOther = {0x00000092, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
    // Two kinds of miss are told apart: PCM of an odd depth (20 bits) logs "Unknown", while a tag
    // or sub-format that is not handled logs nothing. Both keep the code passed in. Float gives 2
    // whatever its depth.
    const CASE asCases[] = {
        {"Pcm8", WAVE_FORMAT_PCM, nullptr, 8, 3, L"WASAPI Sample Type: Byte"},
        {"Pcm16", WAVE_FORMAT_PCM, nullptr, 16, 4, L"WASAPI Sample Type: Short"},
        {"Pcm24", WAVE_FORMAT_PCM, nullptr, 24, 5, L"WASAPI Sample Type: Triple"},
        {"Pcm32", WAVE_FORMAT_PCM, nullptr, 32, 6, L"WASAPI Sample Type: Int"},
        {"Pcm20", WAVE_FORMAT_PCM, nullptr, 20, 0, L"WASAPI Sample Type: Unknown"},
        {"Float32", WAVE_FORMAT_IEEE_FLOAT, nullptr, 32, 2, L"WASAPI Sample Type: Float"},
        {"Float64", WAVE_FORMAT_IEEE_FLOAT, nullptr, 64, 2, L"WASAPI Sample Type: Float"},
        {"ExtensiblePcm16", WAVE_FORMAT_EXTENSIBLE, &kPcm, 16, 4, L"WASAPI Sample Type: Short"},
        {"ExtensiblePcm24", WAVE_FORMAT_EXTENSIBLE, &kPcm, 24, 5, L"WASAPI Sample Type: Triple"},
        {"ExtensibleFloat", WAVE_FORMAT_EXTENSIBLE, &kFloat, 32, 2, L"WASAPI Sample Type: Float"},
        {"ExtensibleOther", WAVE_FORMAT_EXTENSIBLE, &kOther, 16, 0, nullptr},
        {"AdPcm", 2, nullptr, 4, 0, nullptr},
    };
    for (const CASE& rsCase : asCases)
    {
        WAVEFORMATEXTENSIBLE sFormat = {};
        sFormat.Format.wFormatTag = rsCase.nTag;
        sFormat.Format.nChannels = 2;
        sFormat.Format.wBitsPerSample = rsCase.nBits;
        if (rsCase.psSubFormat)
        {
            // The 22 bytes an extensible record adds to WAVEFORMATEX: 40 - 18.
            sFormat.Format.cbSize = 22;
            sFormat.SubFormat = *rsCase.psSubFormat;
        }
        // The log keeps growing from case to case, so each case compares with the count taken just
        // before its call.
        const size_t nBefore = sLog.Count(L"WASAPI Sample Type: ");
        const size_t nLineBefore = rsCase.pszLine ? sLog.Count(rsCase.pszLine) : 0;
        EXPECT_EQ(OZWinALWASAPI::_GetFormat(&sFormat.Format, 0), rsCase.nCode) << rsCase.pszName;
        if (rsCase.pszLine)
        {
            EXPECT_EQ(sLog.Count(rsCase.pszLine), nLineBefore + 1) << rsCase.pszName;
            EXPECT_EQ(sLog.Count(L"WASAPI Sample Type: "), nBefore + 1) << rsCase.pszName;
        }
        else
        {
            EXPECT_EQ(sLog.Count(L"WASAPI Sample Type: "), nBefore) << rsCase.pszName;
        }
        // A format the table does not name leaves the code it had.
        if (rsCase.nCode == 0)
        {
            // Starting from 5 tells "left alone" from "set to 0", which the call above with a code
            // of 0 cannot.
            EXPECT_EQ(OZWinALWASAPI::_GetFormat(&sFormat.Format, 5), 5u) << rsCase.pszName;
        }
    }
    // An extensible tag whose record is too short for the sub-format is not read as one.
    WAVEFORMATEX sShort = {};
    // cbSize stays 0 here, which says that no sub-format follows; reading one would run past the
    // end of sShort.
    sShort.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    sShort.wBitsPerSample = 16;
    EXPECT_EQ(OZWinALWASAPI::_GetFormat(&sShort, 0), 0u);
    EXPECT_EQ(OZWinALWASAPI::_GetFormat(nullptr, 4), 4u);
}

}   // namespace
