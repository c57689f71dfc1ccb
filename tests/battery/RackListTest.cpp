// The rack list's model: racks in channel order, undoable add and delete (the history file, the
// same id, place, devices and channel), the questions before deleting and clearing, next and
// previous, the snap, the glide's target, the transport fan-out and the longest time.
#include "support/BatteryTestSupport.h"

#include "gui/controls/OZContainer.h"
#include "gui/controls/OZSSEG.h"
#include "core/localisation/OZLoc.h"
#include "rack/actions/OZActRackDel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace BatteryTest;

std::vector<uint32_t> ChannelOrder(OZBattery& arg_rBattery)
{
    std::vector<uint32_t> vnOrder;
    for (OZRack* pRack : arg_rBattery.GetRacks())
        vnOrder.push_back(pRack->GetChannel() ? pRack->GetChannel()->GetIndex() : 99);
    return vnOrder;
}

// What the channel's number read-out shows: its digits, nothing for blank cells.
std::wstring Shown(OZChannel& arg_rChannel)
{
    std::wstring sText;
    OZSSEG* pNumber = arg_rChannel.GetNumber();
    for (size_t i = 0; pNumber && i < pNumber->GetCellCount(); ++i)
    {
        const uint8_t nGlyph = pNumber->GetGlyph(i);
        if (nGlyph < 10)
            sText += static_cast<wchar_t>(L'0' + nGlyph);
    }
    return sText;
}

size_t PlaceOf(OZBattery& arg_rBattery, const OZRack* arg_pRack)
{
    const auto& rvpRacks = arg_rBattery.GetRacks();
    return static_cast<size_t>(std::find(rvpRacks.begin(), rvpRacks.end(), arg_pRack) - rvpRacks.begin());
}

TEST(RackList, RacksStandInChannelOrderEdgeToEdge)
{
    OZBatteryFixture f;
    for (uint32_t nChannel : {2u, 0u, 1u})
        ASSERT_NE(f.AddRack(nChannel), nullptr);
    EXPECT_EQ(ChannelOrder(f.Battery()), (std::vector<uint32_t>{0, 1, 2}));
    // Packed from the first panel's left, each as wide as its panel.
    int32_t nX = f.Battery().GetRacks().front()->GetPanel()->GetBounds()->left;
    for (OZRack* pRack : f.Battery().GetRacks())
    {
        EXPECT_EQ(pRack->GetPanel()->GetBounds()->left, nX);
        nX += pRack->GetPanel()->GetBounds()->width;
    }
    // A channel that has a rack gets no second one.
    EXPECT_EQ(f.Channel(1).RackAdd(nullptr), 0);
    EXPECT_EQ(f.Battery().GetRacks().size(), 3u);
}

TEST(RackList, DeleteAndUndoRebuildsTheRackUnderItsIdInItsPlace)
{
    OZBatteryFixture f;
    f.AddRack(0);
    OZRack* pRack = f.AddRack(1, {0.5f, 0.25f});
    f.AddRack(2);
    const OZStrW sId = pRack->GetUniqueId();
    OZContainer* pPanel = pRack->GetPanel();
    pPanel->AddRef();

    int nAnswer = 0;
    {
        OZAnswers answers({"dlgYes"});
        nAnswer = f.Battery().RackDelete(pRack);
        EXPECT_EQ(answers.Shown(), 1u);
    }
    EXPECT_EQ(nAnswer, 1);
    EXPECT_EQ(f.Channel(1).GetRack(), nullptr);
    EXPECT_EQ(ChannelOrder(f.Battery()), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(Shown(f.Channel(1)), L"");
    f.Pass();
    // The dead rack's panel has left the row.
    EXPECT_EQ(pPanel->GetParent(), nullptr);
    pPanel->Release();
    EXPECT_EQ(OZRack::Find(sId), nullptr);

    Actions::Undo();
    OZRack* pRebuilt = OZRack::Find(sId);
    ASSERT_NE(pRebuilt, nullptr);
    EXPECT_EQ(f.Channel(1).GetRack(), pRebuilt);
    EXPECT_EQ(PlaceOf(f.Battery(), pRebuilt), 1u);
    EXPECT_EQ(OZBatteryFixture::Gains(pRebuilt), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(Shown(f.Channel(1)), L"02");
    // The channel runs the rebuilt rack, and asking for a new rack makes none.
    EXPECT_EQ(pRebuilt->GetChannel(), &f.Channel(1));
    EXPECT_EQ(f.Channel(1).RackAdd(nullptr), 0);
    EXPECT_EQ(f.Battery().GetRacks().size(), 3u);

    // Redo deletes it again (asking nobody: the question was the user's first answer).
    {
        OZAnswers answers({});
        Actions::Redo();
        EXPECT_EQ(answers.Shown(), 0u);
    }
    f.Pass();
    EXPECT_EQ(OZRack::Find(sId), nullptr);
    EXPECT_EQ(f.Channel(1).GetRack(), nullptr);
}

TEST(RackList, HistoryFileLivesAsLongAsTheDelete)
{
    OZBatteryFixture f;
    OZRack* pRack = f.AddRack(0);
    f.Battery().RackDelete(pRack);   // only the modules: no question
    const auto& rvpiEntries = Actions::_sHistory.vpiEntries;
    ASSERT_FALSE(rvpiEntries.empty());
    auto* pDelete = dynamic_cast<OZActRackDel*>(rvpiEntries.back());
    ASSERT_NE(pDelete, nullptr);
    const OZStrW sPath = pDelete->GetHistoryPath();
    EXPECT_EQ(sPath.rfind(f.Harness().TempFolder().Path() + L"history{", 0), 0u);
    EXPECT_EQ(sPath.substr(sPath.size() - 5), L"}.nxr");
    EXPECT_NE(GetFileAttributesW(sPath.c_str()), INVALID_FILE_ATTRIBUTES);
    Actions::Clear();
    EXPECT_EQ(GetFileAttributesW(sPath.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(RackList, AddUndoRedoLeavesTheChannelAttached)
{
    OZBatteryFixture f;
    OZRack* pRack = f.AddRack(3, {0.5f});
    const OZStrW sId = pRack->GetUniqueId();
    ASSERT_EQ(Actions::_sHistory.vpiEntries.size(), 1u);
    // Undo deletes without asking, although the rack holds a device.
    {
        OZAnswers answers({});
        Actions::Undo();
        EXPECT_EQ(answers.Shown(), 0u);
    }
    EXPECT_EQ(f.Channel(3).GetRack(), nullptr);
    EXPECT_TRUE(f.Battery().GetRacks().empty());
    f.Pass();
    Actions::Redo();
    OZRack* pAgain = OZRack::Find(sId);
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(f.Channel(3).GetRack(), pAgain);
    EXPECT_EQ(Shown(f.Channel(3)), L"04");
    EXPECT_EQ(OZBatteryFixture::Gains(pAgain), (std::vector<float>{0.5f}));
    EXPECT_EQ(f.Battery().GetRacks().size(), 1u);
}

TEST(RackList, QuestionsComeOnlyForRacksWithDevices)
{
    OZBatteryFixture f;
    OZRack* pBare = f.AddRack(0);
    OZRack* pFull = f.AddRack(1, {1.0f});
    const size_t nEntries = Actions::_sHistory.vpiEntries.size();
    {
        OZAnswers answers({"dlgNo"});
        EXPECT_EQ(f.Battery().RackDelete(pFull), 0);
        EXPECT_EQ(answers.Shown(), 1u);
        ASSERT_EQ(answers.Texts().size(), 1u);
        EXPECT_EQ(answers.Texts()[0], OZLoc::Text(L"rack_confirm_del"));
    }
    // "No" leaves the rack and the history as they were.
    EXPECT_EQ(f.Channel(1).GetRack(), pFull);
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), nEntries);
    {
        OZAnswers answers({});
        EXPECT_EQ(f.Battery().RackDelete(pBare), 1);
        EXPECT_EQ(answers.Shown(), 0u);
    }
    EXPECT_EQ(f.Channel(0).GetRack(), nullptr);
}

TEST(RackList, ClearAsksOnceAndPassesOverBareRacks)
{
    OZBatteryFixture f;
    OZRack* pA = f.AddRack(0, {1.0f});
    OZRack* pBare = f.AddRack(1);
    OZRack* pB = f.AddRack(2, {0.5f, 0.5f});
    for (OZRack* pRack : {pA, pBare, pB})
        pRack->GetPanel()->SetState(1);
    {
        OZAnswers answers({"dlgNo"});
        f.Battery().RackClear();
        EXPECT_EQ(answers.Shown(), 1u);
    }
    EXPECT_EQ(pA->GetDevices().Size(), 3u);
    EXPECT_EQ(pB->GetDevices().Size(), 4u);
    {
        OZAnswers answers({"dlgYes"});
        f.Battery().RackClear();
        EXPECT_EQ(answers.Shown(), 1u);
    }
    for (OZRack* pRack : {pA, pBare, pB})
        EXPECT_EQ(pRack->GetDevices().Size(), 2u);
    // Nothing left to clear: no question.
    OZAnswers answers({});
    f.Battery().RackClear();
    EXPECT_EQ(answers.Shown(), 0u);
}

TEST(RackList, NextAndPreviousStopAtTheEnds)
{
    OZBatteryFixture f;
    // With no racks nothing happens.
    OZWinUIContext::Lookup("rack_next")->Fire(0);
    OZWinUIContext::Lookup("rack_prev")->Fire(0);
    EXPECT_TRUE(f.Picks().empty());
    OZRack* pA = f.AddRack(0);
    OZRack* pB = f.AddRack(1);
    OZRack* pC = f.AddRack(2);
    struct STEP
    {
        const char* pszHandler;
        OZRack* pExpected;
    } aSteps[] = {{"rack_next", pA}, {"rack_next", pB}, {"rack_next", pC}, {"rack_next", pC},
                  {"rack_prev", pB}, {"rack_prev", pA}, {"rack_prev", pA}};
    for (const STEP& rStep : aSteps)
    {
        f.ClearPicks();
        OZWinUIContext::Lookup(rStep.pszHandler)->Fire(0);
        EXPECT_EQ(f.Battery().GetSelectedRack(), rStep.pExpected) << rStep.pszHandler;
        // The channel-select event hears it every time, also at the ends.
        ASSERT_EQ(f.Picks().size(), 1u);
        EXPECT_EQ(f.Picks()[0], rStep.pExpected->GetChannel());
    }
}

TEST(RackList, SelectRackMarksOnlyItsPanel)
{
    OZBatteryFixture f;
    OZRack* pA = f.AddRack(0);
    OZRack* pB = f.AddRack(1);
    f.Battery().SelectRack(pB, 0);
    EXPECT_EQ(pA->GetPanel()->GetState(), 0);
    EXPECT_EQ(pB->GetPanel()->GetState(), 1);
    f.Battery().SelectRack(nullptr, 0);
    EXPECT_EQ(f.Battery().GetSelectedRack(), pB);
    // "rack_del" deletes the marked rack.
    OZWinUIContext::Lookup("rack_del")->Fire(0);
    EXPECT_EQ(f.Channel(1).GetRack(), nullptr);
    EXPECT_EQ(f.Battery().GetSelectedRack(), nullptr);
}

TEST(RackList, SnapPicksTheNearerCentreAndTheLeftOneOnATie)
{
    OZBatteryFixture f;   // the box is 400 wide: its centre is 200
    f.AddRack(0);
    f.AddRack(1);
    f.AddRack(2);
    const int32_t nWidth = f.Battery().GetRacks().front()->GetPanel()->GetBounds()->width;   // 240
    struct CASE
    {
        int32_t nFirstLeft;
        uint32_t nChannel;
    } aCases[] = {
        {80, 0},                          // centre of rack 0 exactly on 200
        {200 - nWidth - nWidth / 2, 1},   // rack 1 centred
        {200 - nWidth, 0},                // the gap between 0 and 1 on the centre: a tie, the left one
        {-400, 2},
    };
    for (const CASE& rCase : aCases)
    {
        f.Battery()._MoveRacksTo(rCase.nFirstLeft);
        f.ClearPicks();
        f.Battery()._SnapToNearest();
        ASSERT_EQ(f.Picks().size(), 1u);
        EXPECT_EQ(f.Picks()[0], &f.Channel(rCase.nChannel)) << rCase.nFirstLeft;
    }
}

TEST(RackList, RowDragMovesFromTheOriginAndSnapsOnRelease)
{
    OZBatteryFixture f;
    f.AddRack(0);
    f.AddRack(1);
    OZControl* pBox = f.Harness().Battery();
    // Drag moves are fired by the box with the offset from the press and a first-move flag.
    pBox->_evDragMove.Fire<const OZSize&, uint32_t>(OZSize(-50, 0), 1);
    EXPECT_EQ(f.Battery().IsRowDragging(), 1u);
    EXPECT_EQ(f.Battery().GetRacks()[0]->GetPanel()->GetBounds()->left, -50);
    pBox->_evDragMove.Fire<const OZSize&, uint32_t>(OZSize(-260, 0), 0);
    EXPECT_EQ(f.Battery().GetRacks()[0]->GetPanel()->GetBounds()->left, -260);
    EXPECT_EQ(f.Battery().GetRacks()[1]->GetPanel()->GetBounds()->left, -20);
    f.ClearPicks();
    pBox->_evMouseUp.Fire();
    EXPECT_EQ(f.Battery().IsRowDragging(), 0u);
    ASSERT_EQ(f.Picks().size(), 1u);
    EXPECT_EQ(f.Picks()[0], &f.Channel(1));
    // A release without a drag snaps nothing.
    f.ClearPicks();
    pBox->_evMouseUp.Fire();
    EXPECT_TRUE(f.Picks().empty());
}

TEST(RackList, GlideCentresTheSelectedRackAndAPressStopsIt)
{
    EXPECT_EQ(OZBattery::_GlideTarget(400, 240, 0), 80);
    EXPECT_EQ(OZBattery::_GlideTarget(400, 240, 2), 80 - 480);
    EXPECT_EQ(OZBattery::_GlideTarget(401, 240, 1), 81 - 240);   // trunc(80.5 + 0.5)

    OZBatteryFixture f;
    f.AddRack(0);
    OZRack* pB = f.AddRack(1);
    f.Battery()._MoveRacksTo(0);
    f.Battery().SelectRack(pB, 1);
    EXPECT_TRUE(f.Battery().GetGlide().IsRunning());
    EXPECT_EQ(f.Battery().GetGlideStart(), 0);
    EXPECT_EQ(f.Battery().GetGlideTarget(), 80 - 240);
    // Half way along the curve the row stands half way (in floats, truncated).
    f.Battery().OnAnimation(0.5f, 0);
    EXPECT_EQ(pB->GetPanel()->GetBounds()->left, -80 + 240);
    f.Battery().OnAnimation(1.0f, 0);
    EXPECT_EQ(pB->GetPanel()->GetBounds()->left, 80);
    // A left press anywhere on the racks stops the glide; a right press does not.
    f.Battery().SelectRack(pB, 1);
    f.Harness().Battery()->_evMouseDown.Fire<const OZModifiers&>(OZModifiers(4, 0, 0, 0));
    EXPECT_TRUE(f.Battery().GetGlide().IsRunning());
    f.Harness().Battery()->_evMouseDown.Fire<const OZModifiers&>(OZModifiers(1, 0, 0, 0));
    EXPECT_FALSE(f.Battery().GetGlide().IsRunning());
}

TEST(RackList, EmptyListDoesNothing)
{
    OZBatteryFixture f;
    f.Battery()._SnapToNearest();
    f.Battery()._CentreSelected();
    f.Battery().Layout();
    f.Battery().RackClear();
    EXPECT_EQ(f.Battery().RackDelete(nullptr), 1);
    f.Battery().Clear();
    OZAudioTime times(1234, 48000);
    f.Battery().GetMaxTimes(times);
    EXPECT_EQ(times.nSamples, 0u);
    EXPECT_TRUE(f.Picks().empty());
    EXPECT_FALSE(f.Battery().GetGlide().IsRunning());
}

TEST(RackList, ClearDetachesEveryChannelAndDestroysTheRacks)
{
    OZBatteryFixture f;
    OZRack* pA = f.AddRack(0, {1.0f});
    f.AddRack(2);
    const OZStrW sId = pA->GetUniqueId();
    f.Battery().SelectRack(pA, 0);
    f.Battery().Clear();
    EXPECT_TRUE(f.Battery().GetRacks().empty());
    EXPECT_EQ(f.Battery().GetSelectedRack(), nullptr);
    EXPECT_EQ(f.Channel(0).GetRack(), nullptr);
    EXPECT_EQ(f.Channel(2).GetRack(), nullptr);
    EXPECT_EQ(Shown(f.Channel(0)), L"");
    EXPECT_EQ(OZRack::Find(sId), nullptr);   // destroyed at once
}

}   // namespace
