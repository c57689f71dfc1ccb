// The MIDI-learn link table: entries, the scan order of GetLink, keeping or replacing, the destroy
// hook, and links from outside the table's range.
#include "core/xml/OZXmlDocument.h"
#include "gui/OZControl.h"
#include "rack/midi/OZMIDI.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A new control starts with one reference and the smart pointer adds another. Releasing the first
// leaves the smart pointer as sole owner, so setting it to null destroys the control.
OZAutoInterface<OZControl> NewControl()
{
    OZControl* pControl = new OZControl(nullptr);
    OZAutoInterface<OZControl> piControl(pControl);
    pControl->Release();
    return piControl;
}

// Every control pointer in the whole table, entry after entry.
size_t TableSize()
{
    // A control linked in several entries is counted once for each of them.
    size_t nCount = 0;
    for (const auto& rvpEntry : OZMIDI::_sLearnTable)
        nCount += rvpEntry.size();
    return nCount;
}

struct MidiLinkTable : public ::testing::Test
{
    // The table is static, so every test must find it empty and leave it empty.
    MidiLinkTable() { OZMIDI::ClearLinks(); }
    ~MidiLinkTable() override { OZMIDI::ClearLinks(); }
};

}   // namespace

TEST_F(MidiLinkTable, TheEntryOfALinkIsDeviceChannelControllerInThatOrder)
{
    // 8 devices times 16 channels times 128 controllers.
    EXPECT_EQ(OZMIDI::_sLearnTable.size(), 16384u);
    // 2 * 2048 + 3 * 128 + 7 = 4096 + 384 + 7 = 4487.
    EXPECT_EQ(OZMIDI::IndexOf({2, 3, 7}), 4487u);
    auto piControl = NewControl();
    OZMIDI::SetLink(piControl.PObject(), {2, 3, 7}, 1);
    ASSERT_EQ(OZMIDI::_sLearnTable[4487].size(), 1u);
    EXPECT_EQ(OZMIDI::_sLearnTable[4487][0], piControl.PObject());
    EXPECT_EQ(TableSize(), 1u);
}

TEST_F(MidiLinkTable, GetLinkReportsTheHighestControllerThenTheHighestChannel)
{
    // The controller weighs most: 21 on channel 0 beats 20 on channel 15. With equal controllers
    // the higher channel wins, and after that the lower device. The order in which links were set
    // plays no part, as the last row sets device 5 first.
    const struct
    {
        std::vector<OZMIDI::LINK> vLinks;
        OZMIDI::LINK expected;
    } aCases[] = {
        {{}, OZMIDI::LINK()},
        {{{4, 9, 100}}, {4, 9, 100}},
        {{{0, 1, 5}, {3, 0, 9}, {1, 15, 9}}, {1, 15, 9}},   // controller first, then channel
        {{{1, 15, 20}, {0, 0, 21}}, {0, 0, 21}},
        {{{5, 2, 9}, {2, 2, 9}}, {2, 2, 9}},   // one controller and channel: the first device counts
    };
    for (const auto& rCase : aCases)
    {
        // The links of the row before must not count towards this one.
        OZMIDI::ClearLinks();
        auto piControl = NewControl();
        for (const OZMIDI::LINK& rLink : rCase.vLinks)
            OZMIDI::SetLink(piControl.PObject(), rLink, 1);
        EXPECT_EQ(OZMIDI::GetLink(piControl.PObject()), rCase.expected) << rCase.vLinks.size();
    }
}

TEST_F(MidiLinkTable, KeepAddsBesideTheEntrysControlsWithoutItTheEntryIsReplaced)
{
    auto piA = NewControl(), piB = NewControl(), piC = NewControl();
    const OZMIDI::LINK link{1, 2, 3};
    OZMIDI::SetLink(piA.PObject(), link, 1);
    OZMIDI::SetLink(piB.PObject(), link, 1);
    EXPECT_EQ(OZMIDI::EntryOf(link), (OZVector<OZControl*>{piA.PObject(), piB.PObject()}));
    // Although keep is 0, B stays: a control already in the entry ends the call before anything is
    // replaced.
    OZMIDI::SetLink(piA.PObject(), link, 0);   // already there: nothing changes
    EXPECT_EQ(OZMIDI::EntryOf(link), (OZVector<OZControl*>{piA.PObject(), piB.PObject()}));
    OZMIDI::SetLink(piC.PObject(), link, 0);
    EXPECT_EQ(OZMIDI::EntryOf(link), OZVector<OZControl*>{piC.PObject()});
    // The replaced controls have no link any more.
    EXPECT_EQ(OZMIDI::GetLink(piA.PObject()), OZMIDI::LINK());
    EXPECT_EQ(OZMIDI::GetLink(piB.PObject()), OZMIDI::LINK());
    EXPECT_EQ(OZMIDI::GetLink(piC.PObject()), link);
    OZMIDI::SetLink(piC.PObject(), link, 1);
    EXPECT_EQ(TableSize(), 1u);   // the same link twice is stored once
}

TEST_F(MidiLinkTable, ADestroyedControlLeavesEveryEntryAndTheOthersKeepTheirOrder)
{
    auto piKeep1 = NewControl(), piKeep2 = NewControl();
    auto piGone = NewControl();
    // Includes the table's last entry: 7 * 2048 + 15 * 128 + 127 = 16383.
    const OZMIDI::LINK aLinks[] = {{0, 0, 1}, {7, 15, 127}, {3, 4, 5}};
    for (const OZMIDI::LINK& rLink : aLinks)
    {
        OZMIDI::SetLink(piKeep1.PObject(), rLink, 1);
        // Linked between the two others, so its removal has to close a gap in the middle.
        OZMIDI::SetLink(piGone.PObject(), rLink, 1);
        OZMIDI::SetLink(piKeep2.PObject(), rLink, 1);
    }
    OZMIDI::SetLink(piGone.PObject(), {2, 2, 2}, 1);
    EXPECT_EQ(piGone->_evDestroy.GetCount(), 1u);   // one hook, however often it was linked
    // Drops the only reference, so the control is destroyed here and its hook clears the table.
    piGone = nullptr;
    for (const OZMIDI::LINK& rLink : aLinks)
        EXPECT_EQ(OZMIDI::EntryOf(rLink), (OZVector<OZControl*>{piKeep1.PObject(), piKeep2.PObject()}));
    EXPECT_TRUE(OZMIDI::EntryOf({2, 2, 2}).empty());
    // Three entries with two controls each; unlinking the first of them leaves three.
    EXPECT_EQ(TableSize(), 6u);

    OZMIDI::Unlink(piKeep1.PObject());   // the control menu's reset
    EXPECT_EQ(OZMIDI::GetLink(piKeep1.PObject()), OZMIDI::LINK());
    EXPECT_EQ(TableSize(), 3u);
    OZMIDI::ClearLinks();
    EXPECT_EQ(TableSize(), 0u);
}

TEST_F(MidiLinkTable, LinksOutsideTheTableAreEmptyAndTouchNothing)
{
    auto piControl = NewControl();
    // Each field needs its own range check. Computed blindly, {0, 16, 0} would land on 2048, the
    // entry of {1, 0, 0}, and {0, 0, 128} on that of {0, 1, 0}. 0xFFFFFFFF is what -1 becomes as
    // an unsigned number.
    const OZMIDI::LINK aOutside[] = {{8, 0, 0}, {0, 16, 0}, {0, 0, 128}, {100, 99, 999}, {0xFFFFFFFF, 3, 3}};
    for (const OZMIDI::LINK& rLink : aOutside)
    {
        // With keep at 0, a link that got through would also wipe the entry it landed on.
        OZMIDI::SetLink(piControl.PObject(), rLink, 0);
        EXPECT_EQ(OZMIDI::Checked(rLink), OZMIDI::LINK());
    }
    EXPECT_EQ(TableSize(), 0u);
    // A refused link must not leave a destroy hook on the control either.
    EXPECT_EQ(piControl->_evDestroy.GetCount(), 0u);

    // The text holds four numbers, of which the first three make the link. One number out of
    // range, negative ones included, empties the whole link and is not clamped.
    const struct
    {
        const char* pszXml;
        OZMIDI::LINK expected;
    } aTexts[] = {
        {"<d vmidi=\"2 5 74 0\"/>", {2, 5, 74}},
        {"<d vmidi=\"7 15 127 0\"/>", {7, 15, 127}},
        {"<d/>", OZMIDI::LINK()},
        {"<d vmidi=\"-1 5 74 0\"/>", OZMIDI::LINK()},
        {"<d vmidi=\"100 99 999 0\"/>", OZMIDI::LINK()},
        {"<d vmidi=\"2 -5 74 0\"/>", OZMIDI::LINK()},
        {"<d vmidi=\"2 5 -74 0\"/>", OZMIDI::LINK()},
        {"<d vmidi=\"8 0 0 0\"/>", OZMIDI::LINK()},
    };
    for (const auto& rText : aTexts)
    {
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Parse(rText.pszXml));
        EXPECT_EQ(OZMIDI::LoadLink(doc.GetRoot(), "vmidi"), rText.expected) << rText.pszXml;
        EXPECT_EQ(OZMIDI::LoadLink(doc.GetRoot(), ""), OZMIDI::LINK());
    }
    EXPECT_EQ(OZMIDI::LoadLink(OZXmlElement(), "vmidi"), OZMIDI::LINK());
}
