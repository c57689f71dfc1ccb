// The free-running class of the test ASIO driver, as the program meets it in another process: it
// registers itself as an installed ASIO driver, opens by its name through the ASIO layer, paces its
// buffer switches in real time, plays a WAV file into its inputs (then silence) and records its
// outputs into another WAV file.
#include "DriverTestSupport.h"
#include "TestAsioDriverHost.h"

#include "audio/WinALFactory.h"
#include "support/OZTestWav.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const wchar_t kFreeName[] = L"" TESTASIO_FREE_NAME;

class EnvironmentValue
{
public:
    EnvironmentValue(const wchar_t* arg_pszName, const OZStrW& arg_sValue) : _pszName(arg_pszName)
    {
        SetEnvironmentVariableW(arg_pszName, arg_sValue.c_str());
    }
    ~EnvironmentValue() { SetEnvironmentVariableW(_pszName, nullptr); }

private:
    const wchar_t* _pszName;
};

HRESULT CallExport(const char* arg_pszName)
{
    HMODULE hModule = GetModuleHandleW(L"NorvaneTestAsio.dll");
    auto pfn = reinterpret_cast<HRESULT(__stdcall*)()>(reinterpret_cast<void*>(GetProcAddress(hModule, arg_pszName)));
    return pfn ? pfn() : E_NOTIMPL;
}

// The rate in a recording's header and how many frames of two channels it holds; 0 and 0 for none.
struct RECORDING
{
    uint32_t nRate = 0;
    size_t nFrames = 0;
};
RECORDING Recording(const OZStrW& arg_sPath)
{
    RECORDING sRecording;
    const std::string sOut = OZTestFolder::ReadBytes(arg_sPath);
    if (sOut.size() < 44)
        return sRecording;
    uint32_t nData = 0;
    std::memcpy(&sRecording.nRate, &sOut[24], 4);
    std::memcpy(&nData, &sOut[40], 4);
    sRecording.nFrames = nData / 8;
    return sRecording;
}

}   // namespace

TEST(AsioFreeRunning, EveryRateRunsIntoAFileWhoseHeaderNamesIt)
{
    TestAsioDriverHost sDriver;
    ASSERT_TRUE(sDriver.IsValid()) << sDriver.Error();
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    OZTestFolder folder(L"asio-free-rates");
    EnvironmentValue sOutput(L"NORVANE_TESTASIO_OUTPUT", folder.Path(L"out.wav"));
    TestLog sLog{L"AsioFreeRunningRates"};
    RecordingHook sHook;
    {
        OZAutoInterface<WINAL::IWinAL> piLayer =
            WINAL::CreateWinAL(WINAL::DRIVER(kFreeName, WINAL::kDriverASIO), 44100, 0xFFFFFFFF);
        ASSERT_TRUE(piLayer);
        piLayer->OnProcessSet(&sHook);
        piLayer->Start();
        const auto RunFor = [&](uint32_t arg_nCalls) {
            const uint32_t nEnd = sHook.nCalls.load() + arg_nCalls;
            for (int i = 0; i < 400 && sHook.nCalls.load() < nEnd; ++i)
                Sleep(10);
        };
        RunFor(3);
        ASSERT_EQ(piLayer->SampleRate(48000), 1u);
        RunFor(3);
        ASSERT_EQ(piLayer->SampleRate(44100), 1u);
        RunFor(3);
        piLayer->Stop();
    }
    const struct
    {
        const wchar_t* pszFile;
        uint32_t nRate;
    } aFiles[] = {{L"out.wav", 44100}, {L"out-2.wav", 48000}, {L"out-3.wav", 44100}};
    for (const auto& rFile : aFiles)
    {
        const RECORDING sRecording = Recording(folder.Path(rFile.pszFile));
        EXPECT_EQ(sRecording.nRate, rFile.nRate) << rFile.pszFile;
        EXPECT_GT(sRecording.nFrames, 0u) << rFile.pszFile;
    }
    EXPECT_EQ(CallExport("DllUnregisterServer"), S_OK);
}

TEST(AsioFreeRunning, PlaysTheInputFileInRealTimeAndRecordsTheOutputs)
{
    TestAsioDriverHost sDriver;   // loads the module; the machine's driver list is this test's own
    ASSERT_TRUE(sDriver.IsValid()) << sDriver.Error();
    ASSERT_EQ(CallExport("DllRegisterServer"), S_OK);
    bool bListed = false;
    for (const WINAL::DRIVER& rsDriver : WINAL::DriversGet())
        bListed |= rsDriver.nType == WINAL::kDriverASIO && rsDriver.sName == kFreeName;
    EXPECT_TRUE(bListed);

    // Two channels of 3000 frames: a ramp up on the left, down on the right.
    const uint32_t nInputFrames = 3000;
    std::vector<float> vfInput;
    for (uint32_t i = 0; i < nInputFrames; ++i)
    {
        vfInput.push_back(static_cast<float>(i + 1) / 4096.0f);
        vfInput.push_back(-static_cast<float>(i + 1) / 8192.0f);
    }
    OZTestFolder folder(L"asio-free");
    OZTestFolder::WriteBytes(folder.Path(L"in.wav"), OZTestWav::Float(vfInput, 2, 44100));
    EnvironmentValue sInput(L"NORVANE_TESTASIO_INPUT", folder.Path(L"in.wav"));
    EnvironmentValue sOutput(L"NORVANE_TESTASIO_OUTPUT", folder.Path(L"out.wav"));

    TestLog sLog{L"AsioFreeRunning"};
    RecordingHook sHook;
    sHook.fOutput = std::numeric_limits<float>::quiet_NaN();   // outputs copy the inputs
    uint32_t nFrames = 0;
    double fSeconds = 0.0;
    uint32_t nCalls = 0;
    {
        OZAutoInterface<WINAL::IWinAL> piLayer =
            WINAL::CreateWinAL(WINAL::DRIVER(kFreeName, WINAL::kDriverASIO), 44100, 0xFFFFFFFF);
        ASSERT_TRUE(piLayer);
        nFrames = piLayer->BufferSizesGet().Length();
        ASSERT_GT(nFrames, 0u);
        piLayer->OnProcessSet(&sHook);
        LARGE_INTEGER nFrequency = {}, nStart = {}, nEnd = {};
        QueryPerformanceFrequency(&nFrequency);
        QueryPerformanceCounter(&nStart);
        piLayer->Start();
        // Nobody lets it run: it switches on its own, about once per buffer's worth of time.
        Sleep(600);
        nCalls = sHook.nCalls.load();
        QueryPerformanceCounter(&nEnd);
        fSeconds = static_cast<double>(nEnd.QuadPart - nStart.QuadPart) / static_cast<double>(nFrequency.QuadPart);
        piLayer->Stop();
    }
    const double fBuffers = fSeconds * 44100.0 / nFrames;
    EXPECT_LE(nCalls, static_cast<uint32_t>(fBuffers) + 2) << "faster than real time";
    EXPECT_GE(nCalls, static_cast<uint32_t>(fBuffers * 0.5)) << "far slower than real time";

    // The recording: the header, then the input's samples and silence after them.
    const std::string sOut = OZTestFolder::ReadBytes(folder.Path(L"out.wav"));
    ASSERT_GE(sOut.size(), 44u);
    uint16_t nFormat = 0, nChannels = 0;
    uint32_t nRate = 0, nData = 0;
    std::memcpy(&nFormat, &sOut[20], 2);
    std::memcpy(&nChannels, &sOut[22], 2);
    std::memcpy(&nRate, &sOut[24], 4);
    std::memcpy(&nData, &sOut[40], 4);
    EXPECT_EQ(std::string(sOut, 0, 4), "RIFF");
    EXPECT_EQ(nFormat, 3);
    EXPECT_EQ(nChannels, 2);
    EXPECT_EQ(nRate, 44100u);
    ASSERT_EQ(nData, sOut.size() - 44);
    const size_t nRecorded = nData / 8;
    EXPECT_EQ(nRecorded % nFrames, 0u);
    EXPECT_GE(nRecorded / nFrames, static_cast<size_t>(nCalls));
    ASSERT_GT(nRecorded, nInputFrames);
    std::vector<float> vfOut(nRecorded * 2);
    std::memcpy(vfOut.data(), sOut.data() + 44, nData);
    size_t nWrong = 0;
    for (size_t i = 0; i < vfOut.size(); ++i)
        nWrong += vfOut[i] != (i < vfInput.size() ? vfInput[i] : 0.0f) ? 1 : 0;
    EXPECT_EQ(nWrong, 0u);

    EXPECT_EQ(CallExport("DllUnregisterServer"), S_OK);
    bListed = false;
    for (const WINAL::DRIVER& rsDriver : WINAL::DriversGet())
        bListed |= rsDriver.sName == kFreeName;
    EXPECT_FALSE(bListed);
}
