#pragma once
// What the driver-layer tests share: the log of a test run read back, a recording audio callback, and
// how they pump what layers post to the UI thread.
#include "audio/IOnProcess.h"
#include "core/text/OZStrW.h"
#include "support/OZTestLog.h"
#include "support/OZTestPump.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The log of this test program's own product, opened for one test and removed afterwards with the
// product's registry key.
class TestLog : public OZTestLog
{
public:
    explicit TestLog(const wchar_t* arg_pszProduct) : OZTestLog(L"NorvaneTest-audiodrivers", arg_pszProduct) {}
    ~TestLog();

    // The log's entries so far.
    OZStrW Text() const { return Read(); }
    // How many times the text (given as written; the log escapes & < > ") stands in the log.
    size_t Count(const OZStrW& arg_sText) const { return CountText(arg_sText); }
    bool Has(const OZStrW& arg_sText) const { return HasText(arg_sText); }
};

// The driver tests hand on what the layers posted to the UI thread before they look at their
// condition, key presses translated as in a plain message loop.
inline const OZTestPump::PUMP kDriverPump = OZTestPump::PUMP().PumpFirst();
using OZTestPump::PumpFor;
using OZTestPump::PumpUntil;

// An audio callback that records what it was given and writes a constant into every output block.
class RecordingHook : public WINAL::IOnProcess
{
public:
    void OnProcess(const DATA& arg_rsData) override;

    std::atomic<uint32_t> nCalls{0};
    std::atomic<uint32_t> nThreadId{0};
    std::atomic<uint32_t> nFrames{0};
    std::atomic<double> fPosition{-1.0};
    std::atomic<double> fRate{-1.0};
    // The first sample of each input block, at the last call (up to 8 channels).
    std::atomic<float> afFirstInput[8];
    std::atomic<uint32_t> nInputs{0};
    std::atomic<uint32_t> nOutputs{0};
    // Written into every sample of every output block; NaN copies input i into output i instead.
    std::atomic<float> fOutput{0.5f};
};
