// The VST 2 host against plug-ins that lie about themselves: counts far beyond any real plug-in's,
// a shell whose list never ends, chunk sizes beyond their buffers, changes reported for parameters
// that do not exist. Nothing may hang, crash or take memory by the plug-in's word; what was cut is
// logged once, and a plug-in that cannot be hosted safely is refused.
#include "Vst2TestSupport.h"
#include "core/log/OZLog.h"
#include "plugins/OZPluginLimits.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Vst2Test;

namespace {

namespace PluginLimits = WINAL::PluginLimits;

OZStrW CutText(const wchar_t* arg_pszLimit, const wchar_t* arg_pszKind, const wchar_t* arg_pszCount,
               const wchar_t* arg_pszName)
{
    return OZStrW(L"nCount <= nLimit -> Plugin reports more than ") + arg_pszLimit + L" " + arg_pszKind + arg_pszCount +
           L", only the first " + arg_pszLimit + L" are used for \"" + arg_pszName + L"\"";
}

TEST(Vst2Hostile, ProgramAndParameterCountsAreCut)
{
    OZTestLog log(L"NorvaneTest-plugins", L"hostile-counts");
    OZTestModule module(L"Gain");
    module.pfnOption(kTestVst2OptionPrograms, 0x7FFFFFFF);
    module.pfnOption(kTestVst2OptionParams, 0x7FFFFFFF);
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());

    // Listed up to the limit, as often as asked; the cut is told once.
    for (int i = 0; i < 2; ++i)
    {
        const OZVector<OZStrW> vsPresets = host->PresetsGet();
        ASSERT_EQ(vsPresets.size(), PluginLimits::kMaxPrograms);
        EXPECT_EQ(vsPresets[1], L"");
        EXPECT_EQ(vsPresets[2], L"Quiet");
        const OZVector<WINAL::IAudioPlugin::PARAM> vParams = host->ParamGetAll();
        ASSERT_EQ(vParams.size(), PluginLimits::kMaxParameters);
        EXPECT_EQ(vParams[65535].sName, L"Gain");   // 65535 % 3
    }
    EXPECT_EQ(log.Count(OZLog::kWarning, CutText(L"16384", L"programs", L" (2147483647)", L"Test Gain"),
                        L"OZAudioPluginVST2::PresetsGet"),
              1u);
    EXPECT_EQ(log.Count(OZLog::kWarning, CutText(L"65536", L"parameters", L" (2147483647)", L"Test Gain"),
                        L"OZAudioPluginVST2::ParamGetAll"),
              1u);
    EXPECT_EQ(log.CountText(L"nCount <= nLimit"), 2u);

    // Programs past the list cannot be chosen; the listed ones can.
    host->PresetSet(20000);
    EXPECT_EQ(host->PresetGet(), 0);
    host->PresetSet(2);
    EXPECT_EQ(host->PresetGet(), 2);
    const float afValues[] = {0.1f, 0.2f, 0.3f};
    host->ParamSetAll(WINAL::IAudioPlugin::VALUES{afValues, 3});
    EXPECT_EQ(host->ParamGetAll()[2].fValue, 0.3f);
}

TEST(Vst2Hostile, ChannelCountsBeyondTheLimitAreRefused)
{
    OZTestLog log(L"NorvaneTest-plugins", L"hostile-channels");
    struct CASE
    {
        intptr_t nInputs;
        intptr_t nOutputs;
        bool bValid;
    };
    const CASE aCases[] = {
        {100000000, 100000000, false},
        {2, 0x7FFFFFFF, false},
        {0x7FFFFFFF, 2, false},
        {257, 2, false},
        {256, 256, true},   // as many as any block vector holds
        {-5, 2, true},      // nonsense below: no inputs
    };
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(testing::Message() << rCase.nInputs << " in, " << rCase.nOutputs << " out");
        OZTestModule module(L"Gain");
        module.pfnOption(kTestVst2OptionInputs, rCase.nInputs);
        module.pfnOption(kTestVst2OptionOutputs, rCase.nOutputs);
        OZHost host(PluginPath(L"Gain"));
        EXPECT_EQ(host.IsValid(), rCase.bValid);
        const std::vector<int32_t> vnOpcodes = module.Opcodes();
        const bool bStarted = std::count(vnOpcodes.begin(), vnOpcodes.end(), effMainsChanged) != 0;
        EXPECT_EQ(bStarted, rCase.bValid);
        if (!rCase.bValid)
        {
            // Opened to read its final counts, then closed at once: nothing else reached it.
            EXPECT_EQ(vnOpcodes, (std::vector<int32_t>{effGetPlugCategory, effOpen, effClose}));
            const OZStrW sText =
                L"(_Effect().numInputs <= kMaxChannels) && (_Effect().numOutputs <= kMaxChannels) -> Plugin has " +
                std::to_wstring(rCase.nInputs) + L" inputs and " + std::to_wstring(rCase.nOutputs) +
                L" outputs, more than 256: \"" + PluginPath(L"Gain") + L"\"";
            EXPECT_EQ(log.Count(OZLog::kError, sText, L"OZAudioPluginVST2::_LoadPluginOrSubPlugin"), 1u);
            continue;
        }
        EXPECT_EQ(host->PathGet().nInputs, static_cast<uint32_t>(std::max<intptr_t>(rCase.nInputs, 0)));
        EXPECT_EQ(host->PathGet().nOutputs, static_cast<uint32_t>(rCase.nOutputs));
        if (rCase.nInputs < 2)
            continue;   // the test effect reads the two inputs it really has
        BLOCKS blocks(256, 64, 0.25f);
        host->Process(blocks.vIn, blocks.vOut, Time(64));
        EXPECT_EQ(module.Log().nProcessCalls, 1u);
    }
}

TEST(Vst2Hostile, AShellWhoseListNeverEndsIsCut)
{
    OZTestLog log(L"NorvaneTest-plugins", L"hostile-shell");
    OZTestModule module(L"Shell");
    module.pfnOption(kTestVst2OptionEndlessShell, 1);
    OZHost host(PluginPath(L"Shell"));
    ASSERT_TRUE(host.IsValid());
    const OZVector<WINAL::IAudioPlugin::SUBPLUGIN> vSubs = host->SubPluginsGet();
    ASSERT_EQ(vSubs.size(), PluginLimits::kMaxSubPlugins);
    EXPECT_EQ(vSubs[4095].sName, L"Endless 4095");
    const wchar_t* const pszSource = L"OZAudioPluginVST2::_LoadPluginOrSubPlugin";
    // The shell itself is never opened: it is named by its path.
    EXPECT_EQ(
        log.Count(OZLog::kWarning, CutText(L"4096", L"sub-plugins", L"", PluginPath(L"Shell").c_str()), pszSource), 1u);
    host.Reset();

    // Nothing but empty names, for ever: still a bounded list, and no sub-plugin at all.
    module.pfnOption(kTestVst2OptionEndlessShell, 2);
    EXPECT_FALSE(OZHost(PluginPath(L"Shell")).IsValid());
    EXPECT_EQ(log.Count(OZLog::kError,
                        L"_vsSubPlugins -> Can't find any SubPlugin for \"" + PluginPath(L"Shell") + L"\"", pszSource),
              1u);
}

TEST(Vst2Hostile, ChunkSizesAreCheckedBeforeTheCopy)
{
    OZTestLog log(L"NorvaneTest-plugins", L"hostile-chunk");
    struct CASE
    {
        const char* pszName;
        intptr_t nClaimed;    // 0: the true 16 bytes
        intptr_t bPageEnd;    // the 16 bytes end the last readable page
        uint64_t nExpected;   // 0: no state, and one line
    };
    const CASE aCases[] = {
        {"true size", 0, 0, 16},
        {"256 MiB over 16 bytes", 256 * 1024 * 1024, 0, 0},
        {"past the last readable page", 4096, 1, 0},
        {"one byte past it", 17, 1, 0},
        {"up to the last readable byte", 16, 1, 16},
        {"a negative size", -16, 0, 0},
    };
    size_t nLines = 0;
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        OZTestModule module(L"Gain");
        module.pfnOption(kTestVst2OptionChunkSize, rCase.nClaimed);
        module.pfnOption(kTestVst2OptionChunkAtPageEnd, rCase.bPageEnd);
        OZHost host(PluginPath(L"Gain"));
        ASSERT_TRUE(host.IsValid());
        host->ParamSet(1, 0.75f);
        const OZSharedBuffer sState = host->StateGet();
        EXPECT_EQ(sState.Size(), rCase.nExpected);
        if (rCase.nExpected)
        {
            float fPan = 0.0f;
            std::memcpy(&fPan, static_cast<const uint8_t*>(sState.Data()) + 8, sizeof(fPan));
            EXPECT_EQ(fPan, 0.75f);
        }
        else if (rCase.nClaimed > 0)
        {
            ++nLines;
            EXPECT_EQ(log.Count(OZLog::kError,
                                L"(nSize <= kMaxChunkBytes) && _IsReadable(pData, nSize) -> Invalid chunk of " +
                                    std::to_wstring(rCase.nClaimed) + L" bytes from Plugin \"Test Gain\"",
                                L"OZAudioPluginVST2::StateGet"),
                      1u);
        }
        else if (rCase.nClaimed < 0)
            ++nLines;   // named too, as a size no chunk has
        EXPECT_EQ(log.CountText(L"Invalid chunk"), nLines);
    }
}

// Counts the changes it is told, allocation-free and from any thread.
class OZCountingListener : public WINAL::IAudioPlugin::IOnParam
{
public:
    void OnParam(uint32_t arg_nIndex, float arg_fValue, uint64_t) override
    {
        ++nCalls;
        nLastIndex = arg_nIndex;
        fLastValue = arg_fValue;
    }
    std::atomic<uint32_t> nCalls{0};
    std::atomic<uint32_t> nLastIndex{0};
    std::atomic<float> fLastValue{0.0f};
};

TEST(Vst2Hostile, ChangesOfParametersThatDoNotExistAreDropped)
{
    OZTestModule module(L"Gain");
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    auto* pListener = new OZCountingListener;
    OZAutoInterface<OZCountingListener> piListener(pListener);
    pListener->Release();
    host->OnParamListen(piListener, 5, 0);

    // From the process call: -1, 0x7FFFFFFF and 3 lie outside the three parameters; 1 passes.
    module.pfnOption(kTestVst2OptionAutomateInProcess, 1);
    BLOCKS blocks(2, 64);
    host->Process(blocks.vIn, blocks.vOut, Time(64));
    EXPECT_EQ(piListener->nCalls.load(), 1u);
    EXPECT_EQ(piListener->nLastIndex.load(), 1u);
    EXPECT_EQ(piListener->fLastValue.load(), 0.5f);

    // The same from the UI thread.
    for (int32_t nIndex : {-1, 3, 0x7FFFFFFF, INT32_MIN})
        EXPECT_EQ(module.CallHost(audioMasterAutomate, nIndex, 0, nullptr, 0.25f), 0) << nIndex;
    EXPECT_EQ(piListener->nCalls.load(), 1u);
    module.CallHost(audioMasterAutomate, 2, 0, nullptr, 0.25f);
    EXPECT_EQ(piListener->nCalls.load(), 2u);
    EXPECT_EQ(piListener->nLastIndex.load(), 2u);
    host->OnParamListen(piListener, 0, 1);
}

TEST(Vst2Hostile, ParameterIndexesOutsideTheCurrentCountNeverReachThePlugin)
{
    OZTestModule module(L"Gain");
    OZHost host(PluginPath(L"Gain"));
    ASSERT_TRUE(host.IsValid());
    // Indexes beyond the three parameters, then the ones past a count the plug-in lowered to two
    // after the host listed three (sliders, MIDI links and the mailbox still hold index 2).
    struct CASE
    {
        int32_t nCount;   // numParams the plug-in claims now
        uint32_t nIndex;
        bool bPasses;
    };
    const CASE aCases[] = {
        {3, 0, true},           {3, 2, true}, {3, 3, false}, {3, 1000, false}, {3, 0x80000000, false},
        {3, 0xFFFFFFFF, false}, {2, 1, true}, {2, 2, false}, {0, 0, false},    {-5, 0, false},
    };
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(testing::Message() << rCase.nCount << " parameters, index " << rCase.nIndex);
        module.pfnOption(kTestVst2OptionParamsNow, rCase.nCount);
        const uint32_t nSetBefore = module.Log().nSetParameterCalls;
        host->ParamSet(rCase.nIndex, 0.75f);
        const OZStrW sText = host->ParamDisplayGet(rCase.nIndex);
        EXPECT_EQ(module.Log().nSetParameterCalls - nSetBefore, rCase.bPasses ? 1u : 0u);
        EXPECT_EQ(sText.empty(), !rCase.bPasses);
        if (rCase.bPasses)
        {
            EXPECT_EQ(sText, L"0.75");
        }
        EXPECT_EQ(module.Log().nForeignIndexes, 0u);
    }
}

}   // namespace
