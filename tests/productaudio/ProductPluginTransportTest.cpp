// A VST 2 plug-in in a rack of the product, checking every block against its format's contract: it is
// never told a signature or tempo it cannot use as valid, whatever a project file holds (damaged,
// edited by hand, written by another tool) or wherever the tempo and signature wheels stand, while the
// product keeps its own values within their ranges. A project loaded while the audio runs tells its
// plug-ins its own tempo and signature from their first block, never the project's before. And a
// plug-in that stalls the callback shows on the audio CPU meter, though it uses no processor time.
#include "productaudio/ProductTestFixture.h"

#include "plugins/Vst2TestSupport.h"

#include "core/text/OZString.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

class ProductPluginTransport : public ProductFixture
{
protected:
    ProductPluginTransport() : ProductFixture(L"NorvaneTest-productaudio", L"ProductPluginTransport") {}
    ~ProductPluginTransport() override
    {
        Destroy();
        for (const OZStrW& sPath : vsWritten)
            DeleteFileW(sPath.c_str());
    }
    // A project whose first channels' racks (one by default) hold the test plug-in of the variant
    // (the gain one by default), with the project attributes.
    OZStrW WriteProject(const OZStrW& arg_sName, const std::string& arg_sAttributes, uint32_t arg_nRacks = 1,
                        const wchar_t* arg_pszVariant = L"Gain")
    {
        const std::string sPlugin =
            OZString::WideToMultiByte(Vst2Test::PluginPath(arg_pszVariant), OZString::kEncodingUtf8);
        std::string sChannels;
        for (uint32_t i = 0; i < arg_nRacks; ++i)
            sChannels += "<channel><rack app=\"518046\"><device type=\"input\"/><device type=\"vst2\" path=\"" +
                         sPlugin + "\"/><device type=\"output\"/></rack></channel>";
        const std::string sBytes = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<project app=\"518046\" "
                                   "ver=\"1.0.0.0\"" +
                                   arg_sAttributes + "><mixer app=\"518046\" active=\"0\">" + sChannels +
                                   "</mixer></project>";
        const OZStrW sPath = DataFolder() + arg_sName;
        OZTestFolder::WriteBytes(sPath, sBytes);
        vsWritten.push_back(sPath);
        return sPath;
    }
    size_t DevicesInFirstRack()
    {
        OZChannel* pChannel = pProduct->GetMixer()->GetChannel(0);
        OZRack* pRack = pChannel ? pChannel->GetRack() : nullptr;
        return pRack ? pRack->GetDevices().Size() : 0;
    }
    // Blocks through the product's callback, played and stopped: the plug-in checks each one.
    void PlayBlocks()
    {
        const uint32_t nCalls = module.Log().nProcessCalls;
        OZTestDriverBuffer buffer(64);
        Process(buffer);
        pProduct->GetEngine().Transport().nStatus.fetch_or(OZTimeReadout::kStatusRunning |
                                                           OZTimeReadout::kStatusChanged);
        Process(buffer);
        Process(buffer);
        pProduct->GetEngine().Transport().nStatus.fetch_and(~uint32_t(OZTimeReadout::kStatusRunning));
        EXPECT_EQ(module.Log().nProcessCalls, nCalls + 3);
    }
    void ExpectOwnValuesInRange()
    {
        EXPECT_GE(pProduct->GetTempo(), 0.0);
        EXPECT_LE(pProduct->GetTempo(), 360.0);
        for (const double dTerm : {pProduct->GetSignatureN(), pProduct->GetSignatureD()})
        {
            EXPECT_GE(dTerm, 0.0);
            EXPECT_LE(dTerm, 8.0);
        }
    }

    Vst2Test::OZTestModule module{L"Gain"};
    OZVector<OZStrW> vsWritten;
};

TEST_F(ProductPluginTransport, HostileProjectValuesAndWheelsAtTheirEndsAreNeverToldAsValid)
{
    ASSERT_TRUE(module.IsLoaded());
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    const struct
    {
        const char* pszName;
        const char* pszAttributes;
    } aCases[] = {
        {"4/4 at 120", " tempo=\"120\" signatureN=\"4\" signatureD=\"4\""},
        {"denominator 0", " signatureN=\"4\" signatureD=\"0\""},
        {"denominator 0.5", " signatureN=\"7\" signatureD=\"0.5\""},
        {"numerator 0", " signatureN=\"0\" signatureD=\"4\""},
        {"numerator 0.5", " signatureN=\"0.5\" signatureD=\"4\""},
        {"negative", " tempo=\"-120\" signatureN=\"-3\" signatureD=\"-4\""},
        {"NaN", " tempo=\"nan\" signatureN=\"nan\" signatureD=\"nan\""},
        {"huge", " tempo=\"1e300\" signatureN=\"1e300\" signatureD=\"1e300\""},
        {"tempo 0", " tempo=\"0\""},
        {"tempo below 1", " tempo=\"0.4\" signatureN=\"1\" signatureD=\"1\""},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        // What a file leaves out stays as the case before left it.
        const OZStrW sPath = WriteProject(L"hostile.nxp", rCase.pszAttributes);
        rProduct.AppProjLoad(&sPath);
        ASSERT_EQ(DevicesInFirstRack(), 3u);
        const uint32_t nChecks = module.Log().nTimeChecks;
        PlayBlocks();
        EXPECT_GT(module.Log().nTimeChecks, nChecks);
        EXPECT_EQ(module.Log().nTimeViolations, 0u);
        ExpectOwnValuesInRange();
    }

    // The wheels at their ends, each with each: tempo 0 or 360, signature terms 1 or 8.
    OZWheel* pTempo = Control<OZWheel>("wheelTempo");
    OZWheel* pNumerator = Control<OZWheel>("wheelSignatureN");
    OZWheel* pDenominator = Control<OZWheel>("wheelSignatureD");
    ASSERT_TRUE(pTempo && pNumerator && pDenominator);
    for (const float fTempo : {0.0f, 1.0f})
        for (const float fNumerator : {0.0f, 1.0f})
            for (const float fDenominator : {0.0f, 1.0f})
            {
                SCOPED_TRACE(testing::Message() << fTempo << " " << fNumerator << " " << fDenominator);
                pTempo->SetValue(fTempo, 0);
                pNumerator->SetValue(fNumerator, 0);
                pDenominator->SetValue(fDenominator, 0);
                EXPECT_EQ(rProduct.GetTempo(), 360.0 * fTempo);
                PlayBlocks();
                EXPECT_EQ(module.Log().nTimeViolations, 0u);
                ExpectOwnValuesInRange();
            }
    // The last block was told 360 in 8/8 as valid: what a plug-in may be told is told.
    EXPECT_NE(module.Log().sTime.flags & kVstTimeSigValid, 0);
    EXPECT_EQ(module.Log().sTime.timeSigNumerator, 8);
    EXPECT_EQ(module.Log().sTime.timeSigDenominator, 8);
    EXPECT_EQ(module.Log().sTime.tempo, 360.0);
    Destroy();
}

TEST_F(ProductPluginTransport, ALoadedProjectsPluginsAreToldItsTimeFromTheirFirstBlockWhileAudioRuns)
{
    // Each project's racks hold a plug-in of their own module, whose record tells what they alone
    // were told: the gain plug-in in 1/8 at 360, the seven-parameter one in 3/4 at 90.
    Vst2Test::OZTestModule seven(L"Params7");
    ASSERT_TRUE(module.IsLoaded());
    ASSERT_TRUE(seven.IsLoaded());
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    constexpr uint32_t kRacks = 6;
    const OZStrW asPaths[2] = {
        WriteProject(L"oneeighth.nxp", " tempo=\"360\" signatureN=\"1\" signatureD=\"8\"", kRacks, L"Gain"),
        WriteProject(L"threefour.nxp", " tempo=\"90\" signatureN=\"3\" signatureD=\"4\"", kRacks, L"Params7")};
    struct TOLD
    {
        const Vst2Test::OZTestModule& rModule;
        double fTempo;
        int32_t nNumerator;
        int32_t nDenominator;
        uint32_t nCalls = 0;
        std::atomic<uint32_t> nBlocks{0};
        std::atomic<uint32_t> nUntimely{0};
        VstTimeInfo sFirstUntimely = {};

        // [audio thread] After a block: a plug-in of the module that ran was told its project's time.
        void Check()
        {
            const TESTVST2LOG& rLog = rModule.Log();
            if (rLog.nProcessCalls == nCalls)
                return;
            nCalls = rLog.nProcessCalls;
            ++nBlocks;
            if (rLog.sTime.tempo != fTempo || rLog.sTime.timeSigNumerator != nNumerator ||
                rLog.sTime.timeSigDenominator != nDenominator)
            {
                if (nUntimely.fetch_add(1) == 0)
                    sFirstUntimely = rLog.sTime;
            }
        }
    };
    TOLD aTold[2] = {{module, 360.0, 1, 8}, {seven, 90.0, 3, 4}};

    // The host's audio thread, as the VST 2 front end calls the product: blocks without pause,
    // skipped while the product locks its layer.
    std::atomic<bool> bStop{false};
    OZTestDriverBuffer buffer(64);
    std::thread audio([&] {
        while (!bStop)
        {
            if (link.lock.Enter())
                pProduct->OnProcess(buffer.Data());
            link.lock.Leave();
            for (TOLD& rTold : aTold)
                rTold.Check();
            std::this_thread::yield();
        }
    });
    for (int nLoad = 0; nLoad < 8; ++nLoad)
    {
        const uint32_t nProject = static_cast<uint32_t>(nLoad % 2);
        rProduct.AppProjLoad(&asPaths[nProject]);
        ASSERT_EQ(DevicesInFirstRack(), 3u);
        const uint32_t nBlocks = aTold[nProject].nBlocks.load();
        EXPECT_TRUE(PumpUntil([&] { return aTold[nProject].nBlocks.load() > nBlocks + 4; }, 10000, kRunLoop));
    }
    bStop = true;
    audio.join();
    for (const TOLD& rTold : aTold)
    {
        EXPECT_GT(rTold.nBlocks.load(), 8u);
        EXPECT_EQ(rTold.nUntimely.load(), 0u)
            << "first told " << rTold.sFirstUntimely.tempo << " in " << rTold.sFirstUntimely.timeSigNumerator << "/"
            << rTold.sFirstUntimely.timeSigDenominator;
        EXPECT_EQ(rTold.rModule.Log().nTimeViolations, 0u);
    }
    Destroy();
}

TEST_F(ProductPluginTransport, APluginThatStallsTheCallbackShowsOnTheAudioMeter)
{
    ASSERT_TRUE(module.IsLoaded());
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZProgressBar* pMeter = Control<OZProgressBar>("usagecpuaudio");
    ASSERT_NE(pMeter, nullptr);
    const OZStrW sPath = WriteProject(L"stall.nxp", "");
    rProduct.AppProjLoad(&sPath);
    ASSERT_EQ(DevicesInFirstRack(), 3u);

    // 50 ms in every block of 64 frames (1.3 ms at 48000 Hz), spent waiting, as a driver calls the
    // callback from its own thread: the meter shows the audio is beyond its time.
    module.pfnOption(kTestVst2OptionStall, 50);
    std::atomic<bool> bStop{false};
    OZTestDriverBuffer buffer(64);
    std::thread audio([&] {
        while (!bStop)
            pProduct->OnProcess(buffer.Data());
    });
    EXPECT_TRUE(PumpUntil([&] { return pMeter->GetText() == L"100 %"; }, 10000, kRunLoop)) << pMeter->GetText().c_str();
    bStop = true;
    audio.join();
    module.pfnOption(kTestVst2OptionStall, 0);
    Destroy();
}

}   // namespace
