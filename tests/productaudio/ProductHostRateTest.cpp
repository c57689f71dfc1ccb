// The product inside a VST 2 host whose rate changes after the start: the engine, the status line and
// the new project's tape deck follow each rate the host sets, and the deck's take never records at a
// rate its header does not say.
#include "productaudio/ProductTestFixture.h"

#include "app/OZApplication.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "core/localisation/OZLoc.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLabel.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tape deck of the new project's rack, or null.
OZTapeDeck* NewProjectDeck(OZProduct& arg_rProduct)
{
    OZBattery* pBattery = arg_rProduct.GetMixer() ? arg_rProduct.GetMixer()->GetBattery() : nullptr;
    OZRack* pRack = pBattery ? pBattery->GetSelectedRack() : nullptr;
    if (!pRack)
        return nullptr;
    for (size_t i = 0; i < pRack->GetDevices().Size(); ++i)
        if (auto* pDeck = dynamic_cast<OZTapeDeck*>(pRack->GetDevices()[i]))
            return pDeck;
    return nullptr;
}

// The product with a temporary folder of the test's own, where the new project's take is made.
class ProductHostRate : public ProductAudio
{
protected:
    ProductHostRate() : _sSavedTemp(OZApplication::_sTempFolder) { OZApplication::_sTempFolder = folder.Path(); }
    ~ProductHostRate() override
    {
        Destroy();
        OZApplication::_sTempFolder = _sSavedTemp;
    }

    OZTestFolder folder{L"producthostrate"};

private:
    OZStrW _sSavedTemp;
};

}   // namespace

TEST_F(ProductHostRate, TheRatesAHostSetsAfterTheStartReachTheEngineTheStatusLineAndTheNewProjectsDeck)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    ASSERT_TRUE(rProduct.GetEngine().IsHosted());
    ASSERT_EQ(rProduct.GetEngine().AL().SampleRate(), 44100u);
    OZTapeDeck* pDeck = NewProjectDeck(rProduct);
    ASSERT_NE(pDeck, nullptr);
    OZButtonSwitch* pRec = pDeck->GetDeckState().switchRec.GetControl();
    ASSERT_NE(pRec, nullptr);
    ASSERT_EQ(pDeck->GetDeckState().File().SampleRateGet(), 44100u);
    EXPECT_TRUE(pRec->IsEnabled());

    for (const uint32_t nRate : {48000u, 96000u, 44100u})
    {
        SCOPED_TRACE(std::to_string(nRate) + " Hz");
        // As the host's effSetSampleRate hands it over; the product's thread (this one) takes it.
        OZWinALVST2::RateAsk(link, nRate);
        EXPECT_TRUE(PumpUntil([&] { return OZWinALVST2::RateSettled(link); }, 5000, kRunLoop));
        EXPECT_EQ(rProduct.GetEngine().AL().SampleRate(), nRate);
        const OZLabel* pStatus = Control<OZLabel>("lbl_status");
        ASSERT_NE(pStatus, nullptr);
        EXPECT_NE(pStatus->GetText().find(L" " + std::to_wstring(nRate) + L" " + OZLoc::Text(L"units_hz")),
                  OZStrW::npos)
            << std::wstring(pStatus->GetText());
        // The new project's take was made at 44.1 kHz: it can be recorded into only at that rate.
        WINAL::IAudioFile& rTake = pDeck->GetDeckState().File();
        EXPECT_EQ(pRec->IsEnabled(), rTake.SampleRateGet() == nRate) << rTake.SampleRateGet() << " Hz take";
    }
}
