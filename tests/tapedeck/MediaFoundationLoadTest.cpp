// Several decks decoding through Media Foundation at once: each load ends (with the file, or with the
// load's message where Media Foundation is missing), decks closed while they load go, and a deck
// whose decoder does not answer gives it up and goes, the decoder ending later by itself.
#include "TapeDeckTestSupport.h"

#include "audio/files/IAudioFile.h"
#include "audio/files/mf/OZMediaFoundation.h"
#include "gui/controls/OZGroup.h"
#include "support/OZTestLog.h"
#include "support/OZTestModal.h"
#include "support/OZTestTakeFormats.h"

#include <tlhelp32.h>

#include <set>

using namespace TapeDeckTest;

namespace {

struct TapeDeckMediaFoundation : public OZFixture
{
    // Takes no built-in decoder reads (WAVE_FORMAT_EXTENSIBLE), so Media Foundation decodes them.
    std::vector<OZStrW> Takes(uint32_t arg_nCount)
    {
        std::vector<OZStrW> vsPaths;
        for (uint32_t i = 0; i < arg_nCount; ++i)
        {
            vsPaths.push_back(folder.Path((L"t" + std::to_wstring(i) + L".txt").c_str()));
            EXPECT_TRUE(OZTest::WriteTake(vsPaths.back(), OZTest::eTakeFormat::kWavExtensible, 48000, 48000, i));
        }
        return vsPaths;
    }
};

const uint32_t kDeckCounts[] = {4, 8};

// The ids of this process's threads.
std::set<DWORD> ThreadIds()
{
    std::set<DWORD> setIds;
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 sEntry = {};
    sEntry.dwSize = sizeof(sEntry);
    for (BOOL bMore = Thread32First(hSnapshot, &sEntry); bMore; bMore = Thread32Next(hSnapshot, &sEntry))
    {
        if (sEntry.th32OwnerProcessID == GetCurrentProcessId())
            setIds.insert(sEntry.th32ThreadID);
    }
    CloseHandle(hSnapshot);
    return setIds;
}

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

TEST_F(TapeDeckMediaFoundation, ADeckGivesUpADecoderThatDoesNotAnswerAndTheDecoderEndsByItself)
{
    if (!WINAL::IsMediaFoundationAvailable())
        GTEST_SKIP() << "no Media Foundation";
    OZTestLog log(L"NorvaneTest-tapedeck", L"DecoderGivenUp");
    const OZStrW sTake = Takes(1)[0];
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    // The decoder is held where it cannot answer: waiting for the decoding turn this test holds, and
    // suspended there (the only thread the load starts).
    ASSERT_TRUE(WINAL::OZMediaFoundation::TurnTake([] { return true; }));
    const std::set<DWORD> setBefore = ThreadIds();
    piDeck->_OpenDialog(sTake);
    std::vector<HANDLE> vhDecoders;
    for (const DWORD nId : ThreadIds())
    {
        if (setBefore.count(nId) != 0)
            continue;
        const HANDLE hThread = OpenThread(THREAD_SUSPEND_RESUME | SYNCHRONIZE, FALSE, nId);
        if (hThread && SuspendThread(hThread) != static_cast<DWORD>(-1))
            vhDecoders.push_back(hThread);
        else if (hThread)
            CloseHandle(hThread);
    }
    ASSERT_EQ(vhDecoders.size(), 1u);

    // The deck goes: it waited a while, then gave the decoder up and said so.
    piDeck = nullptr;
    Pump();
    EXPECT_TRUE(log.Has(OZLog::kError, L"The decoder of \"" + sTake + L"\" did not stop: it is left to end by itself",
                        L"OZTapeDeck::_StopDecode"));

    // Let go, the decoder finds no deck to report to, ends and frees what it held.
    ResumeThread(vhDecoders[0]);
    WINAL::OZMediaFoundation::TurnGive();
    EXPECT_EQ(WaitForSingleObject(vhDecoders[0], 60000), WAIT_OBJECT_0);
    CloseHandle(vhDecoders[0]);

    // Loads work as before.
    auto piLater = Loaded(sTake);
    ASSERT_TRUE(piLater);
    EXPECT_EQ(piLater->GetPlayHead().Get().nLength, 48000u);
}
