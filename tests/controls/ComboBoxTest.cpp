// Combo boxes: the drop-down opens below the box inside its form, choosing by click, by Enter and by
// the arrow keys while closed, the chosen-entry listeners of every kind, the chosen-entry colour,
// and the entry list's upkeep (Clear, SelectById). Choosing neither clears the list's current entry
// nor runs an entry's command.
#include "forms/FormTestSupport.h"

#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZMenuItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FormTest;
using OZMenuItem = OZMenu::OZMenuList::OZMenuItem;

namespace {

const OZModifiers kLeft(1, 0, 0, 0);

// Records the text and the id, which arrive as one pair. The using line keeps the inherited Fire
// overloads visible, which the override would otherwise hide.
struct PAIRLOG : public IEventValue1<const OZComboBox::TEXTID&>
{
    using IEventValue1<const OZComboBox::TEXTID&>::Fire;
    void Fire(const OZComboBox::TEXTID& arg_rPair, uint64_t) override
    {
        vsTexts.push_back(arg_rPair.first);
        vnIds.push_back(arg_rPair.second);
    }
    std::vector<OZStrW> vsTexts;
    std::vector<uint64_t> vnIds;
};

// Takes no value at all, so it can only show how often an event fired.
struct COUNTER : public IEvent
{
    void Fire(uint64_t) override { ++n; }
    uint32_t n = 0;
};

// A 400 x 300 top form holding a combo box at (20, 30, 120, 24) with three entries 20 high.
struct COMBO
{
    COMBO()
    {
        piTop = NewTop(&vsLog, 400, 300);
        piTop->SetRenderer(ui.piRenderer);
        pCombo = GuiTest::NewChild<OZComboBox>(piTop->GetFrame().GetClient());
        pCombo->SetBounds(20, 30, 120, 24);
        pCombo->GetMenu().SetItemsHeight(20);
        pCombo->GetMenu().AddItems({{L"Low", 10}, {L"Mid", 20}, {L"High", 30}});
        piText = NewListener<OZValueListener<const OZStrW&>>();
        pCombo->AddListener(OZAutoInterface<IEvent>(piText.PObject()));
    }
    OZMenu& Menu() { return pCombo->GetMenu(); }
    // The index follows the order of adding: 0 is Low, 1 is Mid, 2 is High. It is not checked
    // against the list's size, and an item of another type gives null.
    OZMenuItem* Entry(size_t arg_nIndex) { return dynamic_cast<OZMenuItem*>(Menu().GetList().GetItems()[arg_nIndex]); }
    // Moves onto the entry before pressing, as a real pointer would, since hovering is what
    // selects an entry. The events go straight to the entry, so the point is in its own
    // coordinates.
    void Click(size_t arg_nIndex)
    {
        Entry(arg_nIndex)->MouseMove(OZPoint(3, 3), OZModifiers());
        Entry(arg_nIndex)->MouseDown(OZPoint(3, 3), kLeft);
        Entry(arg_nIndex)->MouseUp(OZPoint(3, 3), kLeft);
    }
    // Sends no release: the press alone opens the drop-down.
    void Press() { pCombo->MouseDown(OZPoint(5, 5), kLeft); }

    // Members are destroyed from the last to the first. The form therefore goes before vsLog,
    // whose address it was given, and before ui, whose renderer it uses; clean goes last.
    CLEAN clean;
    GuiTest::FAKEUI ui;
    std::vector<std::string> vsLog;
    OZAutoInterface<OZTopForm> piTop;
    OZComboBox* pCombo;
    OZAutoInterface<OZValueListener<const OZStrW&>> piText;
};

TEST(ComboBox, DropDownOpensBelowTheBoxAndIsPushedBackInsideTheForm)
{
    COMBO combo;
    EXPECT_EQ(combo.Menu().GetParentForm(), combo.piTop.PObject()) << "attached to the box's form";
    EXPECT_EQ(combo.Menu().GetBounds()->width, 120) << "never narrower than the box";
    combo.Press();
    EXPECT_EQ(combo.Menu().IsVisible(), 1u);
    EXPECT_EQ(combo.pCombo->GetMenu().IsOpen(), 1u);
    const OZRect rcBox = combo.pCombo->GetAbsoluteRect();
    EXPECT_EQ(combo.Menu().GetBounds()->left, rcBox.left);
    EXPECT_EQ(combo.Menu().GetBounds()->top, rcBox.bottom);
    // The drop-down takes the focus when it opens, so the keys that follow are meant for it and
    // not for the box.
    EXPECT_EQ(combo.piTop->pFocused, &combo.Menu());
    combo.Menu().Show(0);
    EXPECT_EQ(combo.pCombo->GetMenu().IsOpen(), 0u);

    // Near the bottom right corner: its bottom is the form's, its right edge the form's.
    combo.pCombo->SetBounds(330, 280, 120, 24);
    // The box would reach 330 + 120 = 450 across and 280 + 24 = 304 down, past the 400 x 300 form
    // both ways, so the drop-down has to move on both axes.
    combo.Press();
    const OZRect& rc = *combo.Menu().GetBounds();
    EXPECT_EQ(rc.bottom, 299);
    EXPECT_EQ(rc.right, 399);
    // A right press opens nothing.
    combo.Menu().Show(0);
    // The drop-down was hidden just before, so if it were visible now the right press must have
    // opened it.
    combo.pCombo->MouseDown(OZPoint(5, 5), OZModifiers(2, 0, 0, 0));
    EXPECT_EQ(combo.Menu().IsVisible(), 0u);
}

TEST(ComboBox, ClickChoosesWithoutClearingTheCurrentEntryOrRunningItsCommand)
{
    COMBO combo;
    auto piCommand = NewListener<COUNTER>();
    // The command is there only to prove that it is not run: its counter must still be 0 after the
    // click.
    combo.Entry(1)->SetCommand(OZAutoInterface<IEvent>(piCommand.PObject()), 5);
    combo.Press();
    // Hovering moves the selection without choosing.
    combo.Entry(0)->MouseMove(OZPoint(3, 3), OZModifiers());
    EXPECT_TRUE(combo.piText->vValues.empty());
    combo.Click(1);
    EXPECT_EQ(combo.piText->vValues, std::vector<OZStrW>{L"Mid"});
    EXPECT_EQ(combo.pCombo->GetText(), L"Mid");
    EXPECT_EQ(combo.Menu().IsVisible(), 0u);
    EXPECT_EQ(piCommand->n, 0u);
    // The choice outlives the closing of the list, so Enter in the reopened drop-down has an entry
    // to act on.
    EXPECT_EQ(combo.Menu().GetList().GetCurrent(), combo.Entry(1));
    EXPECT_EQ(combo.Entry(1)->IsSelected(), 1u);

    // The same entry again only closes the drop-down.
    combo.Press();
    // Enter goes to the drop-down, not the box, and picks the current entry Mid. As Mid is chosen
    // already, the list closes and the listener count stays at 1.
    combo.Menu().KeyUp(OZKey(VK_RETURN, 0), OZModifiers());
    EXPECT_EQ(combo.Menu().IsVisible(), 0u);
    EXPECT_EQ(combo.piText->vValues.size(), 1u);
}

TEST(ComboBox, ArrowKeysOnTheClosedBoxChooseAtOnce)
{
    COMBO combo;
    // Nothing is chosen at the start, so the first Down lands on the first entry instead of
    // skipping it.
    combo.pCombo->KeyDown(OZKey(VK_DOWN, 0), OZModifiers());
    EXPECT_EQ(combo.piText->vValues, std::vector<OZStrW>{L"Low"});
    combo.pCombo->KeyDown(OZKey(VK_DOWN, 0), OZModifiers());
    // End jumps to High, the last entry, and Up then steps back to Mid. Each move fires once,
    // which gives the four texts expected below.
    combo.pCombo->KeyDown(OZKey(VK_END, 0), OZModifiers());
    combo.pCombo->KeyDown(OZKey(VK_UP, 0), OZModifiers());
    EXPECT_EQ(combo.piText->vValues, (std::vector<OZStrW>{L"Low", L"Mid", L"High", L"Mid"}));
    EXPECT_EQ(combo.pCombo->GetText(), L"Mid");
    EXPECT_EQ(combo.Menu().IsVisible(), 0u) << "choosing by key opens nothing";
}

TEST(ComboBox, ListenersGetTheRichestArgumentsTheirKindTakes)
{
    COMBO combo;
    auto piPair = NewListener<PAIRLOG>();
    auto piId = NewListener<OZValueListener<uint64_t>>();
    auto piPlain = NewListener<COUNTER>();
    // All three are passed as plain IEvent, so the combo box itself has to find out which
    // arguments each one can take: the pair, the id alone or none.
    for (IEvent* p : std::initializer_list<IEvent*>{piPair.PObject(), piId.PObject(), piPlain.PObject()})
        combo.pCombo->AddListener(OZAutoInterface<IEvent>(p));
    EXPECT_EQ(combo.pCombo->SelectById(30), 1u);
    EXPECT_EQ(piPair->vsTexts, std::vector<OZStrW>{L"High"});
    EXPECT_EQ(piPair->vnIds, std::vector<uint64_t>{30});
    EXPECT_EQ(piId->vValues, std::vector<uint64_t>{30});
    EXPECT_EQ(piPlain->n, 1u);
    EXPECT_EQ(combo.pCombo->GetText(), L"High");
    // An unknown id returns 0 and fires nothing, so the plain counter stays at 1.
    EXPECT_EQ(combo.pCombo->SelectById(99), 0u);
    EXPECT_EQ(piPlain->n, 1u);
}

TEST(ComboBox, ChosenEntryTakesTheSelectionColourAndThePreviousOneLosesIt)
{
    CLEAN clean;
    // Two entries of 18 need 36, more than the maximum of 30, so the height is cut to 30.
    GuiTest::SKINNED<OZComboBox> skin("<combo rect=\"10 10 100 20\" itemsselcolor=\"ffff0000\" itemsheight=\"18\""
                                      " maxheight=\"30\"><item text=\"a\"/><item text=\"b\"/></combo>");
    OZComboBox* pCombo = skin.pControl;
    EXPECT_EQ(pCombo->GetSelColor(), 0xFFFF0000u);
    EXPECT_EQ(pCombo->GetMenu().GetItemsHeight(), 18);
    EXPECT_EQ(pCombo->GetMenu().GetBounds()->height, 30) << "two entries of 18 reach the maximum";
    const auto Entry = [&](size_t i) { return dynamic_cast<OZMenuItem*>(pCombo->GetMenu().GetList().GetItems()[i]); };
    const uint32_t nNormal = Entry(0)->GetCaptionPara()._nColor;
    // If the normal colour were already the selection colour, the checks below could not show a
    // change.
    ASSERT_NE(nNormal, 0xFFFF0000u);
    pCombo->KeyDown(OZKey(VK_DOWN, 0), OZModifiers());
    EXPECT_EQ(Entry(0)->GetCaptionPara()._nColor, 0xFFFF0000u);
    pCombo->KeyDown(OZKey(VK_DOWN, 0), OZModifiers());
    EXPECT_EQ(Entry(1)->GetCaptionPara()._nColor, 0xFFFF0000u);
    // The earlier entry must get back the colour it had before it was chosen.
    EXPECT_EQ(Entry(0)->GetCaptionPara()._nColor, nNormal);
}

TEST(ComboBox, DropDownBackgroundIsStretchedOverTheWholeDropDown)
{
    // The picture is a small tile: cropped, only 16 x 16 of it showed and the entries floated.
    COMBO combo;
    // The tile is much smaller than the drop-down of 60 high, so a stretched and an unstretched
    // picture give different rectangles.
    combo.ui.piWinGL->GetServer().SetImageSize(L"tile", 16, 16);
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<combo rect=\"20 30 120 24\" itemsheight=\"20\" dropdownbkgnd=\"tile\"/>"));
    combo.pCombo->ReadSkin(doc.GetRoot(), nullptr);
    combo.pCombo->Open();
    OZFrame& rFrame = combo.Menu().GetFrame();
    EXPECT_EQ(rFrame.GetFit(), static_cast<uint32_t>(OZImage::kStretch));
    rFrame.Validate();
    const OZRect& rcMenu = *combo.Menu().GetBounds();
    // Reading the skin into a filled box keeps its entries: three of 20 make 60.
    EXPECT_EQ(rcMenu.height, 60);
    // The rectangle starts at (0, 0) because it is in the drop-down's own coordinates, not the
    // form's.
    EXPECT_EQ(rFrame.GetDrawRect(), OZRect(0, 0, rcMenu.width, rcMenu.height));
}

TEST(ComboBox, IconIsTheArrowAtTheBoxsRightEnd)
{
    // Centred as a button's icon, the arrow stood over the chosen entry's text.
    COMBO combo;
    combo.ui.piWinGL->GetServer().SetImageSize(L"arrow", 12, 12);
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<combo rect=\"20 30 120 24\" icon=\"arrow\"/>"));
    combo.pCombo->ReadSkin(doc.GetRoot(), nullptr);
    combo.pCombo->Validate();
    // The left edge is 120 - 12 = 108 and the top is (24 - 12) / 2 = 6. Centred across the box it
    // would start at 54.
    EXPECT_EQ(combo.pCombo->GetIconRect(), OZRect(108, 6, 12, 12));
}

TEST(ComboBox, ClearLeavesNoTextNoEntriesAndNoChoice)
{
    COMBO combo;
    // An entry is chosen first, so that Clear has a text and a choice to remove.
    combo.pCombo->SelectById(20);
    ASSERT_EQ(combo.pCombo->GetText(), L"Mid");
    combo.pCombo->Clear();
    EXPECT_EQ(combo.pCombo->GetText(), L"");
    EXPECT_TRUE(combo.Menu().GetList().GetItems().empty());
    // The entries are gone, so a chosen entry kept here would point to one no longer in the list.
    EXPECT_EQ(combo.pCombo->GetMenu().GetChosen(), nullptr);
    combo.pCombo->GetMenu().AddItems({{L"Again", 1}});
    EXPECT_EQ(combo.pCombo->SelectById(1), 1u);
    EXPECT_EQ(combo.pCombo->GetText(), L"Again");
    // A text event drives the shown text.
    combo.pCombo->Fire(OZStrW(L"Shown"), 0);
    EXPECT_EQ(combo.pCombo->GetText(), L"Shown");
}

TEST(ComboBox, BoxBuiltBeforeItsFormAttachesItsDropDownWhenItOpens)
{
    COMBO combo;
    // This panel belongs to no form at first, so the box inside it has none to attach its
    // drop-down to.
    auto piPanel = GuiTest::NewRoot<OZControl>();
    auto* pLate = GuiTest::NewChild<OZComboBox>(piPanel.PObject());
    pLate->GetMenu().SetItemsHeight(20);
    pLate->GetMenu().ItemAdd(L"x");
    EXPECT_EQ(pLate->GetMenu().GetParentForm(), nullptr);
    pLate->MouseDown(OZPoint(1, 1), kLeft);   // no form yet: nothing opens
    EXPECT_EQ(pLate->GetMenu().IsVisible(), 0u);
    // Adding the panel to the form's client gives the box a form after it was built. The next
    // press must find it, where the first press found none.
    combo.piTop->GetFrame().GetClient()->ChildAdd(piPanel.PObject());
    pLate->SetBounds(50, 50, 80, 20);
    pLate->MouseDown(OZPoint(1, 1), kLeft);
    EXPECT_EQ(pLate->GetMenu().GetParentForm(), combo.piTop.PObject());
    EXPECT_EQ(pLate->GetMenu().IsVisible(), 1u);
}

}   // namespace
