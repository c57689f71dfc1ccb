// What a VST 2 plug-in is told stays within the format's contract, whatever the transport holds: a
// signature flagged valid only with integer terms of at least 1, a tempo flagged valid only above 0,
// finite positions, and a valid record from its first question on. And the host's own side of the
// bargain: program names read within a cleared buffer, the editor closed inside its window, no call
// after the close reaching a host that is gone, and a chunk without bytes named in the log.
#include "Vst2TestSupport.h"
#include "devices/OZTimeReadout.h"
#include "plugins/OZPluginEditorWindow.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace Vst2Test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Vst2Contract, TheTimeIsValidFromTheFirstQuestion)
{
    OZTestModule module(L"Gain");
    ASSERT_TRUE(module.IsLoaded());
    OZHost host(PluginPath(L"Gain"), 48000);
    ASSERT_TRUE(host.IsValid());
    // Asked from effOpen, before any block: a stopped transport at its start, 120 in 4/4.
    const TESTVST2LOG& rLog = module.Log();
    ASSERT_EQ(rLog.bTimeAtOpen, 1);
    EXPECT_EQ(rLog.sTimeAtOpen.sampleRate, 48000.0);
    EXPECT_EQ(rLog.sTimeAtOpen.tempo, 120.0);
    EXPECT_EQ(rLog.sTimeAtOpen.timeSigNumerator, 4);
    EXPECT_EQ(rLog.sTimeAtOpen.timeSigDenominator, 4);
    EXPECT_EQ(rLog.sTimeAtOpen.flags & (kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid),
              kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid);
    EXPECT_EQ(rLog.nTimeViolations, 0u);
    // Asked again before the first block, by the plug-in's own thread or its editor.
    const auto* psTime = reinterpret_cast<const VstTimeInfo*>(module.CallHost(audioMasterGetTime, 0, kVstTempoValid));
    ASSERT_NE(psTime, nullptr);
    EXPECT_EQ(psTime->sampleRate, 48000.0);
    EXPECT_EQ(psTime->timeSigDenominator, 4);
}

TEST(Vst2Contract, HostileTransportValuesAreNeverToldAsValid)
{
    OZTestModule module(L"Gain");
    ASSERT_TRUE(module.IsLoaded());
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    struct CASE
    {
        const char* pszName;
        double fNumerator, fDenominator, fTempo, fPpq, fSamples, fRate;
        bool bSignature, bTempo, bPpq;   // flagged valid
        int32_t nNumerator, nDenominator;
        double fToldTempo, fToldRate;
    };
    const CASE asCases[] = {
        {"4/4 at 120", 4, 4, 120, 8, 1000, 44100, true, true, true, 4, 4, 120, 44100},
        {"7/8", 7, 8, 90, 0, 0, 44100, true, true, true, 7, 8, 90, 44100},
        {"denominator 0", 4, 0, 120, 0, 0, 44100, false, true, true, 4, 4, 120, 44100},
        {"denominator 0.5", 7, 0.5, 120, 0, 0, 44100, false, true, true, 4, 4, 120, 44100},
        {"numerator 0", 0, 4, 120, 0, 0, 44100, false, true, true, 4, 4, 120, 44100},
        {"negative", -3, -4, -120, -2, -500, -44100, false, false, true, 4, 4, 120, 44100},
        {"not whole, truncated", 3.5, 4.9, 120, 0, 0, 44100, true, true, true, 3, 4, 120, 44100},
        {"0.9 truncates to 0", 0.9, 4, 120, 0, 0, 44100, false, true, true, 4, 4, 120, 44100},
        {"NaN", kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, false, false, false, 4, 4, 120, 44100},
        {"infinite", kInf, kInf, kInf, kInf, -kInf, kInf, false, false, false, 4, 4, 120, 44100},
        {"huge", 1e12, 1e300, 1e300, 1e300, 1e300, 1e300, false, true, true, 4, 4, 1e300, 1e300},
        // The product's wheels at their ends: tempo 0 or 360, signature terms 0 or 8.
        {"wheels at 0", 0, 0, 0, 0, 0, 44100, false, false, true, 4, 4, 120, 44100},
        {"wheels at the top", 8, 8, 360, 0, 0, 44100, true, true, true, 8, 8, 360, 44100},
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        BLOCKS blocks(2, 64, 0.25f);
        OZAudioEngine::TIMEINFO sTime = Time(64);
        sTime.fTimeSigNumerator = rCase.fNumerator;
        sTime.fTimeSigDenominator = rCase.fDenominator;
        sTime.fTempo = rCase.fTempo;
        sTime.fPpqPosition = rCase.fPpq;
        sTime.fSamplePosition = rCase.fSamples;
        sTime.fSampleRate = rCase.fRate;
        sTime.nFlags = OZTimeReadout::kStatusRunning;
        const uint32_t nViolations = module.Log().nTimeViolations;
        host->Process(blocks.vIn, blocks.vOut, sTime);
        const VstTimeInfo& rTold = module.Log().sTime;
        EXPECT_EQ(module.Log().nTimeViolations, nViolations);
        EXPECT_EQ((rTold.flags & kVstTimeSigValid) != 0, rCase.bSignature);
        EXPECT_EQ((rTold.flags & kVstTempoValid) != 0, rCase.bTempo);
        EXPECT_EQ((rTold.flags & kVstPpqPosValid) != 0, rCase.bPpq);
        EXPECT_NE(rTold.flags & kVstTransportPlaying, 0);
        EXPECT_EQ(rTold.timeSigNumerator, rCase.nNumerator);
        EXPECT_EQ(rTold.timeSigDenominator, rCase.nDenominator);
        EXPECT_EQ(rTold.tempo, rCase.fToldTempo);
        EXPECT_EQ(rTold.sampleRate, rCase.fToldRate);
        EXPECT_TRUE(std::isfinite(rTold.ppqPos));
        EXPECT_TRUE(std::isfinite(rTold.samplePos));
        // The tempo asked for as an integer is one.
        const intptr_t nTempo = module.CallHost(audioMasterTempoAt);
        EXPECT_GE(nTempo, 0);
    }
    EXPECT_GT(module.Log().nTimeChecks, 12u);
}

TEST(Vst2Contract, ProgramNamesEndWithinTheirClearedBuffer)
{
    OZTestModule module(L"Gain");
    module.pfnOption(kTestVst2OptionLongProgramNames, 1);
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    // Dirty the stack where the names' buffer will lie, as earlier calls leave it.
    for (uint32_t i = 0; i < 3; ++i)
        host->ParamDisplayGet(i);
    const OZVector<OZStrW> vsNames = host->PresetsGet();
    ASSERT_EQ(vsNames.size(), 3u);
    for (size_t i = 0; i < vsNames.size(); ++i)
        EXPECT_EQ(vsNames[i], OZStrW(200, static_cast<wchar_t>(L'A' + i)));
    EXPECT_EQ(module.Log().nDirtyNameBytes, 0u);
}

TEST(Vst2Contract, ACallAfterTheCloseReachesTheDefaultHost)
{
    OZTestModule module(L"Gain");
    module.pfnOption(kTestVst2OptionKeepAfterClose, 1);
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    AEffect* psEffect = host->Effect();
    ASSERT_NE(psEffect, nullptr);
    EXPECT_NE(psEffect->resvd1, 0);
    host.Reset();
    // The record outlives the host, as a plug-in's static one does; its thread calls once more.
    // The default handlers answer (they log once per process or host: only those that tell other
    // tests nothing are asked).
    ASSERT_EQ(psEffect->resvd1, OZVst2Host::kClosedEffect);
    EXPECT_EQ(module.CallHost(audioMasterVersion), 0);
    EXPECT_EQ(module.CallHost(audioMasterCurrentId), 0);
}

TEST(Vst2Contract, AChunkWithoutBytesIsNamedInTheLog)
{
    OZTestLog log(L"NorvaneTest-plugins", L"contract-chunk");
    struct CASE
    {
        const char* pszName;
        intptr_t bNull;
        intptr_t nClaimed;
        const wchar_t* pszText;   // null: no line
    };
    const CASE asCases[] = {
        {"no pointer, 16 bytes", 1, 0, L"(nSize >= 0) && pData -> Invalid chunk of 16 bytes at no address"},
        {"no pointer, negative", 1, -16, L"(nSize >= 0) && pData -> Invalid chunk of -16 bytes at no address"},
        {"a pointer, negative", 0, -16, L"(nSize >= 0) && pData -> Invalid chunk of -16 bytes at an address"},
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        OZTestModule module(L"Gain");
        module.pfnOption(kTestVst2OptionNullChunk, rCase.bNull);
        module.pfnOption(kTestVst2OptionChunkSize, rCase.nClaimed);
        OZHost host(PluginPath(L"Gain"));
        ASSERT_TRUE(host.IsValid());
        EXPECT_TRUE(host->StateGet().IsEmpty());
        EXPECT_EQ(log.Count(OZLog::kError, OZStrW(rCase.pszText) + L" from Plugin \"Test Gain\"",
                            L"OZAudioPluginVST2::StateGet"),
                  1u);
    }
    EXPECT_EQ(log.CountText(L"Invalid chunk"), 3u);
}

using Vst2ContractEditor = OZEditorOpen;

TEST_F(Vst2ContractEditor, TheEditorClosesWhileItsWindowExists)
{
    host.Reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(module.Log().nEditorClosedLate, 0u);
}

}   // namespace
