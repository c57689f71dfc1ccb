// Several decks decoding through Media Foundation at once: each load ends (with the file, or with the
// load's message where Media Foundation is missing), and decks closed while they load go.
#include "TapeDeckTestSupport.h"

#include "audio/files/IAudioFile.h"
#include "gui/controls/OZGroup.h"
#include "support/OZTestModal.h"

using namespace TapeDeckTest;

namespace {

struct TapeDeckMediaFoundation : public OZFixture
{
    // Takes whose extension no built-in decoder claims, so Media Foundation decodes them.
    std::vector<OZStrW> Takes(uint32_t arg_nCount)
    {
        std::vector<OZStrW> vsPaths;
        for (uint32_t i = 0; i < arg_nCount; ++i)
        {
            vsPaths.push_back(folder.Path((L"t" + std::to_wstring(i) + L".txt").c_str()));
            WriteWav16(vsPaths.back(), 48000, 2, 48000);
        }
        return vsPaths;
    }
};

const uint32_t kDeckCounts[] = {4, 8};

}   // namespace

TEST_F(TapeDeckMediaFoundation, ManyDecksAtOnceEachEndTheirLoad)
{
    const bool bMF = WINAL::IsMediaFoundationAvailable();
    for (const uint32_t nDecks : kDeckCounts)
    {
        SCOPED_TRACE(nDecks);
        ModalTest::OZAnsweringPhase answerer(harness.Renderer());
        std::vector<OZAutoInterface<OZTapeDeck>> vpiDecks;
        for (const OZStrW& sPath : Takes(nDecks))
        {
            const OZTapeDeck::OZState state(sPath);
            vpiDecks.push_back(Make<OZTapeDeck>(harness, state));
            ASSERT_TRUE(vpiDecks.back());
        }
        for (auto& piDeck : vpiDecks)
        {
            ASSERT_TRUE(WaitLoad(*piDeck.PObject()));
            EXPECT_EQ(piDeck->GetControl<OZGroup>("group_normal")->IsVisible(), 1u);
            if (bMF)
            {
                EXPECT_TRUE(piDeck->GetDeckState().HasFile());
                EXPECT_EQ(piDeck->GetPlayHead().Get().nLength, 48000u);
            }
        }
        // Without Media Foundation every deck says its load failed.
        EXPECT_EQ(answerer.nBegins, bMF ? 0 : static_cast<int>(nDecks));
    }
}

TEST_F(TapeDeckMediaFoundation, DecksClosedWhileTheyLoadGoAndLaterLoadsWork)
{
    for (const uint32_t nDecks : kDeckCounts)
    {
        SCOPED_TRACE(nDecks);
        std::vector<OZAutoInterface<OZTapeDeck>> vpiDecks;
        for (const OZStrW& sPath : Takes(nDecks))
        {
            const OZTapeDeck::OZState state(sPath);
            vpiDecks.push_back(Make<OZTapeDeck>(harness, state));
            ASSERT_TRUE(vpiDecks.back());
        }
        vpiDecks.clear();
        Pump();
    }
    if (!WINAL::IsMediaFoundationAvailable())
        return;
    auto piDeck = Loaded(Takes(1)[0]);
    ASSERT_TRUE(piDeck);
    EXPECT_EQ(piDeck->GetPlayHead().Get().nLength, 48000u);
}
