// A tape deck in a rack, run by the test layer's audio thread at the pace of a driver (256 frames at
// 48 kHz): ten seconds recorded from the driver's inputs play back bit for bit over a silent input,
// with nothing missed and nothing dropped.
#include "TapeDeckTestSupport.h"

#include "rack/OZRack.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include <atomic>

using namespace TapeDeckTest;

namespace {

constexpr uint32_t kFrames = 256;
constexpr uint64_t kRecorded = 480000;   // ten seconds

float SignalL(uint64_t arg_nFrame)
{
    return static_cast<float>((static_cast<uint32_t>(arg_nFrame) * 2654435761u >> 8) & 0xFFFF) / 65536.0f - 0.5f;
}
float SignalR(uint64_t arg_nFrame)
{
    return -0.5f * SignalL(arg_nFrame + 7);
}

struct TapeDeckRack : public OZFixture
{
};

}   // namespace

TEST_F(TapeDeckRack, RecordsTenSecondsAndPlaysThemBackBitExact)
{
    OZInput::OZState input;
    input.nInPair = 0;
    OZOutput::OZState output;
    output.nOutPair = 0;
    const OZTapeDeck::OZState deck;
    OZVector<const IDevice::IState*> vpiStates{&input, &deck, &output};
    auto piRack = harness.NewRack(&vpiStates);
    OZRack* pRack = piRack.PObject();
    ASSERT_EQ(pRack->GetDevices().Size(), 3u);
    auto* pDeck = dynamic_cast<OZTapeDeck*>(pRack->GetDevices()[1]);
    ASSERT_NE(pDeck, nullptr);
    OZTapeDeck::OZState& rState = pDeck->GetDeckState();

    // The audio thread: the inputs carry the signal while recording and silence afterwards; what
    // reaches the outputs is kept while capturing.
    OZTestLayer& rLayer = harness.Layer();
    std::atomic<uint32_t> bSignal{1}, bCapture{0};
    std::atomic<uint64_t> nFed{0}, nCaptured{0};
    std::vector<float> vCapturedL(kRecorded + 48000 * 2), vCapturedR(vCapturedL.size());
    harness.Hook().fnProcess = [&](const WINAL::IOnProcess::DATA& arg_rsData) {
        const uint32_t n = arg_rsData.nFrames;
        float* pfInL = (*arg_rsData.pvInputs)[0].Samples();
        float* pfInR = (*arg_rsData.pvInputs)[1].Samples();
        const uint64_t nAt = nFed.load();
        const bool bFeeding = bSignal.load() != 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            pfInL[i] = bFeeding ? SignalL(nAt + i) : 0.0f;
            pfInR[i] = bFeeding ? SignalR(nAt + i) : 0.0f;
        }
        WINAL::OZAudioBlocks& rvWork = pRack->Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, DeviceTest::Time(n));
        // Counted once the rack has had them: the stop below comes after the deck recorded them.
        if (bFeeding)
            nFed += n;
        if (bCapture.load())
        {
            const uint64_t nCap = nCaptured.load();
            for (uint32_t i = 0; i < n && nCap + i < vCapturedL.size(); ++i)
            {
                vCapturedL[nCap + i] = (*arg_rsData.pvOutputs)[0].Samples()[i];
                vCapturedR[nCap + i] = (*arg_rsData.pvOutputs)[1].Samples()[i];
            }
            nCaptured += n;
        }
        for (WINAL::OZAudioBlock& rBlock : rvWork)
            std::fill(rBlock.Samples(), rBlock.Samples() + n, 0.0f);
    };

    // Record from the first buffer on.
    rState.switchRec.GetControl()->SetValue(1);
    rState.switchPlay.SetValue(1);
    rLayer.StartThread(kFrames, 1000000 * kFrames / 48000);
    while (nFed.load() < kRecorded)
    {
        Pump();
        Sleep(5);
    }
    pDeck->_OnStop();
    bSignal = 0;
    for (int i = 0; i < 20; ++i)
    {
        Pump();
        Sleep(5);
    }
    const uint64_t nLength = pDeck->GetPlayHead().Get().nLength;
    EXPECT_GE(nLength, kRecorded);

    // Play back over silence once the disk has read ahead.
    for (int i = 0; i < 300 && pDeck->GetDisk().Buffered() < 48000; ++i)
        Sleep(10);
    bCapture = 1;
    rState.switchPlay.SetValue(1);
    while (nCaptured.load() < vCapturedL.size())
    {
        Pump();
        Sleep(5);
    }
    rLayer.StopThread();
    harness.Hook().fnProcess = nullptr;

    EXPECT_EQ(pDeck->GetDisk().nMissed.load(), 0u);
    EXPECT_EQ(pDeck->GetDisk().nDropped.load(), 0u);
    size_t nFirst = 0;
    while (nFirst < vCapturedL.size() && vCapturedL[nFirst] == 0.0f)
        ++nFirst;
    ASSERT_LT(nFirst + kRecorded, vCapturedL.size());
    uint64_t nWrong = 0;
    for (uint64_t j = 0; j < kRecorded; ++j)
    {
        if (vCapturedL[nFirst + j] != SignalL(j) || vCapturedR[nFirst + j] != SignalR(j))
            ++nWrong;
    }
    EXPECT_EQ(nWrong, 0u) << "first played frame at " << nFirst;
}
