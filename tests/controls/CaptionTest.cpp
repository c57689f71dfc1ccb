// The caption bar: its buttons are made once and bound once, and they close, maximise or restore,
// and minimise the owning form; double-clicking the bar maximises or restores it.
#include "gui/GuiTestSupport.h"
#include "gui/OZForm.h"
#include "gui/controls/OZCaption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GuiTest::NewRoot;

namespace {

// A form that only records the window operations.
class OZRecordingForm : public OZForm
{
public:
    OZRecordingForm() : OZForm(nullptr, "", 0) {}
    uint32_t Close() override
    {
        vsCalls.push_back("close");
        return 1;
    }
    void Maximize() override
    {
        // No base method is called here, so the state must be set by hand. Without it the form
        // would still count as normal after the first click, and a second click could not be told
        // from the first.
        _nState = kMaximized;
        vsCalls.push_back("maximize");
    }
    void Minimize() override
    {
        _nState = kMinimized;
        vsCalls.push_back("minimize");
    }
    void Restore() override
    {
        _nState = kNormal;
        vsCalls.push_back("restore");
    }
    std::vector<std::string> vsCalls;
};

TEST(Caption, ButtonsAreMadeAndBoundOnce)
{
    OZRecordingForm* pForm = new OZRecordingForm();
    auto piParent = NewRoot();
    piParent->SetBounds(0, 0, 300, 200);
    OZCaption* pCaption = new OZCaption(piParent.PObject(), pForm);
    // The parent passed to the constructor holds the caption, so the reference from new can go at
    // once. The pointer stays usable only while piParent lives.
    pCaption->Release();
    EXPECT_EQ(pCaption->GetAnchors(), 5u);

    OZCaption::OZCapBtn* pMax = pCaption->CreateButton(OZCaption::kMaximize);
    ASSERT_NE(pMax, nullptr);
    // A second request for the same kind gives back the first button. If it bound the click again,
    // the listener count checked below would be 2.
    EXPECT_EQ(pCaption->CreateButton(OZCaption::kMaximize), pMax);
    EXPECT_EQ(pCaption->CreateButton(7), nullptr);
    EXPECT_EQ(pMax->_evClick.GetCount(), 1u);
    EXPECT_EQ(pCaption->_evMouseDouble.GetCount(), 1u);
    EXPECT_EQ(pMax->CanCapture(), 0u);
    EXPECT_EQ(pMax->GetAnchors(), 4u | 16u);
    EXPECT_EQ(pCaption->GetChildCount(), 2u);   // the title and the button

    // Each step starts from the state the last one left: normal to maximised, back to normal, then
    // maximised again by the double click.
    pMax->Click();
    pMax->Click();
    pCaption->MouseDouble(OZPoint(1, 1), OZModifiers(1, 0, 0, 0));
    pCaption->CreateButton(OZCaption::kClose)->Click();
    // No minimise button was asked for before, so setting its icon has to make and bind it, or the
    // next line would have no button to click.
    pCaption->SetButtonIcon(L"min", OZCaption::kMinimize);
    pCaption->GetButton(OZCaption::kMinimize)->Click();
    EXPECT_EQ(pForm->vsCalls, (std::vector<std::string>{"maximize", "restore", "maximize", "close", "minimize"}));
    EXPECT_EQ(pCaption->GetButton(OZCaption::kMinimize)->GetIconLook().GetMapName(OZAnimStyle::kDiffuse, 0), L"min");
    // Released only after the last click, because the buttons call into the form.
    pForm->Release();
}

TEST(Caption, LiesInFormCoordinatesAndFollowsItsParentsWidth)
{
    auto piParent = NewRoot();
    piParent->SetBounds(0, 0, 300, 200);
    OZControl* pInner = GuiTest::NewChild<OZControl>(piParent.PObject());
    pInner->SetBounds(50, 60, 200, 100);
    OZCaption* pCaption = new OZCaption(nullptr, nullptr);
    pCaption->SetBounds(4, 4, 192, 20);
    pInner->ChildAdd(pCaption);
    pCaption->Release();
    // The parent lies at (50, 60), yet its offset is not added; with it the caption would be at
    // (54, 64).
    EXPECT_EQ(pCaption->GetAbsoluteRect(), OZRect(4, 4, 192, 20));
    pInner->SetBounds(50, 60, 260, 100);
    // The parent grows by 60, from 200 to 260, so the width goes from 192 to 252 and the right
    // margin stays 4.
    EXPECT_EQ(pCaption->GetBounds()->width, 252);
    // Without a form the buttons do nothing.
    pCaption->CreateButton(OZCaption::kClose)->Click();
}

TEST(Caption, TitleKeepsToTheMiddleOfTheBarsHeight)
{
    auto piParent = NewRoot();
    piParent->SetBounds(0, 0, 300, 200);
    OZCaption* pCaption = new OZCaption(piParent.PObject(), nullptr);
    pCaption->Release();   // the parent holds it
    pCaption->SetBounds(0, 0, 300, 30);
    OZLabel* pTitle = pCaption->GetTitle();
    pTitle->SetText(L"Norvane");
    // Copied, not referenced, since the later checks need the height from before the bar and the
    // text change.
    const OZRect rcTitle = *pTitle->GetBounds();
    ASSERT_GT(rcTitle.height, 10);
    EXPECT_EQ(rcTitle.left, 0);
    EXPECT_EQ(rcTitle.top, OZWinUI::CenterOffset(30, rcTitle.height));
    // A higher bar, a longer title: still in the middle.
    pCaption->SetBounds(0, 0, 300, 50);
    EXPECT_EQ(pTitle->GetBounds()->top, OZWinUI::CenterOffset(50, rcTitle.height));
    pTitle->SetText(L"Norvane - a longer title");
    EXPECT_EQ(pTitle->GetBounds()->top, OZWinUI::CenterOffset(50, rcTitle.height));
}

}   // namespace
