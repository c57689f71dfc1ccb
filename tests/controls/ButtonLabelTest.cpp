// Buttons (state machine, keyboard, icon layout, caption texture, language keys) and labels and
// groups (autosize, rendering only on change, ambient map, title fitting).
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZLabel.h"

#include "WinGL/cpu/OZSurfaceCPU.h"

#include "core/xml/OZXmlDocument.h"
#include "gui/OZDC.h"
#include "gui/OZSkin.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <utility>

using GuiTest::NewChild;
using GuiTest::NewRoot;
using GuiTest::Shown;
using GuiTest::SKINNED;

namespace {

// The first field tells the buttons apart: 1 is the left one, which clicks, and 4 in kRight is the
// right one, which must change neither look nor count.
const OZModifiers kLeft(1, 0, 0, 0);
const OZModifiers kRight(4, 0, 0, 0);

// A click listener that only counts, so a test can tell one click from two. The user value it is
// fired with is ignored.
struct CLICKS : public IEvent
{
    void Fire(uint64_t) override { ++n; }
    int n = 0;
};

// The rectangle spans x 10 to 90 and y 10 to 30, so the tests' point (20, 20) is over the button
// and (200, 150) and (190, 140) are not. Shown() gives 0, 1 and 2 for the def, ovr and pre
// pictures, for the background and the icon alike.
const char* const kButton =
    "<btn rect=\"10 10 80 20\" backDef=\"def\" backOvr=\"ovr\" backPre=\"pre\" icon=\"idef\" iconOvr=\"iovr\" "
    "iconPre=\"ipre\"/>";

TEST(Button, PointerStateMachine)
{
    // What must hold after the action. nClicks is the running total since the start of the table,
    // not the clicks of that one step.
    struct STEP
    {
        const char* pszAction;
        int nBack, nIcon, nClicks;
    };
    // Enter, press, release over it (click; the icon keeps pre), leave; press, release outside.
    const STEP aSteps[] = {
        {"enter", 1, 1, 0}, {"press", 2, 2, 0},       {"release", 1, 2, 1},       {"leave", 0, 0, 1},
        {"enter", 1, 1, 1}, {"press", 2, 2, 1},       {"leave", 0, 0, 1},         {"release-outside", 0, 0, 1},
        {"enter", 1, 1, 1}, {"right-press", 1, 1, 1}, {"right-release", 1, 1, 1},
    };
    SKINNED<OZButton> button(kButton);
    CLICKS* pClicks = new CLICKS();
    button.pControl->AddClickListener(OZAutoInterface<IEvent>(pClicks));
    // Gives up the test's own reference. The button's listener list keeps the object alive, so
    // pClicks may be read only as long as the button exists.
    pClicks->Release();
    // Most pointer events go in through the panel, which passes them to the control under the
    // point.
    OZControl* pPanel = button.pPanel;
    for (const STEP& step : aSteps)
    {
        const std::string sAction = step.pszAction;
        if (sAction == "enter")
            pPanel->MouseMove(OZPoint(20, 20), OZModifiers());
        else if (sAction == "leave")
            pPanel->MouseMove(OZPoint(200, 150), OZModifiers());
        else if (sAction == "press")
            pPanel->MouseDown(OZPoint(20, 20), kLeft);
        else if (sAction == "release")
            pPanel->MouseUp(OZPoint(20, 20), kLeft);
        else if (sAction == "release-outside")
            button.pControl->MouseUp(OZPoint(190, 140), kLeft);   // the pressed control gets the release
        else if (sAction == "right-press")
            pPanel->MouseDown(OZPoint(20, 20), kRight);
        else if (sAction == "right-release")
            pPanel->MouseUp(OZPoint(20, 20), kRight);
        EXPECT_EQ(Shown(button.pControl->GetBackgroundLook()), step.nBack) << sAction;
        EXPECT_EQ(Shown(button.pControl->GetIconLook()), step.nIcon) << sAction;
        EXPECT_EQ(pClicks->n, step.nClicks) << sAction;
    }
}

TEST(Button, EnterClicksOnceWhereverThePointerIs)
{
    SKINNED<OZButton> button(kButton);
    CLICKS* pClicks = new CLICKS();
    button.pControl->AddClickListener(OZAutoInterface<IEvent>(pClicks));
    pClicks->Release();
    // No pointer move came first, so the pressed picture shown next comes from the key alone.
    button.pControl->KeyDown(OZKey(VK_RETURN, 0), OZModifiers());
    EXPECT_EQ(Shown(button.pControl->GetBackgroundLook()), 2);
    button.pControl->KeyUp(OZKey(VK_RETURN, 0), OZModifiers());
    EXPECT_EQ(pClicks->n, 1);
    // With the pointer over it too, the key's release clicks once.
    button.pPanel->MouseMove(OZPoint(20, 20), OZModifiers());
    button.pControl->KeyDown(OZKey(VK_RETURN, 0), OZModifiers());
    button.pControl->KeyUp(OZKey(VK_RETURN, 0), OZModifiers());
    EXPECT_EQ(pClicks->n, 2);
    // A release of Space with no press before it: the count must stay at 2.
    button.pControl->KeyUp(OZKey(VK_SPACE, 0), OZModifiers());
    EXPECT_EQ(pClicks->n, 2);
}

TEST(Button, AnimationCrossFadesAndDisabledHalvesTheOpacity)
{
    OZSkin::Clear();
    SKINNED<OZButton> button(kButton);
    // With an animation set, a change of state no longer switches the picture at once, unlike in
    // the state table above.
    button.pControl->SetAnim(OZAnimator(200, nullptr, 1.0f, OZAnimator::kLinear));
    button.pPanel->MouseMove(OZPoint(20, 20), OZModifiers());
    EXPECT_EQ(Shown(button.pControl->GetBackgroundLook()), 0);   // the fade has not stepped
    // The test steps the fade by hand instead of waiting for a timer. The address of the state
    // animator tells the control which animation is meant. Half way along a linear curve, the
    // hover picture (index 1) has an alpha of 0.5.
    button.pControl->OnAnimation(0.5f, reinterpret_cast<uintptr_t>(&button.pControl->GetStateAnimator()));
    EXPECT_FLOAT_EQ(button.pControl->GetBackgroundLook().aAlpha[1].fCur, 0.5f);

    SKINNED<OZButton> disabled("<btn rect=\"10 10 80 20\" backDef=\"def\" enabled=\"false\"/>");
    const auto vDraws = disabled.Paint();
    // No icon and no text, so the background is the only draw and its opacity can be checked
    // alone.
    ASSERT_EQ(vDraws.size(), 1u);
    EXPECT_FLOAT_EQ(vDraws[0].fOpacity, 0.5f);
    // At zero alpha the button issues no draw at all, not a fully transparent one.
    disabled.pControl->SetAlpha(0.0f);
    EXPECT_TRUE(disabled.Paint().empty());
}

TEST(Button, IconLayoutByAlignmentCode)
{
    SKINNED<OZButton> button("<btn rect=\"0 0 80 20\" icon=\"ico\"/>");   // the icon is 16 x 16
    struct CASE
    {
        uint32_t nAlign;
        int32_t nLeft, nTop;
    };
    // The code is three times the column plus the row. Across, the 16 pixel icon in 80 pixels goes
    // to 0, 32 or 64; down, in 20 pixels, to 0, 2 or 4. Code 5 is column 1, row 2: (32, 4).
    const CASE aCases[] = {{0, 0, 0},  {1, 0, 2},  {2, 0, 4},  {3, 32, 0}, {4, 32, 2},
                           {5, 32, 4}, {6, 64, 0}, {7, 64, 2}, {8, 64, 4}};
    for (const CASE& c : aCases)
    {
        button.pControl->SetIcon(L"ico", 1, 0, c.nAlign);
        EXPECT_EQ(button.pControl->GetIconRect(), OZRect(c.nLeft, c.nTop, 16, 16)) << c.nAlign;
    }
    button.pControl->SetIcon(L"ico", 1, 0, 9);   // outside 0..8: unchanged
    EXPECT_EQ(button.pControl->GetIconRect(), OZRect(64, 4, 16, 16));
    // Back to the centred code, since the refused 9 left the icon at the bottom right.
    button.pControl->SetIcon(L"ico", 1, 0, 4);
    button.pControl->SetIconSize(100, 40);                                // larger than the button: centred over it
    // The -9.5 fits (80 - 100 + 1) / 2 across and (20 - 40 + 1) / 2 down. The same sum for the 16
    // x 16 icon gives 32.5 and 2.5, cut to the 32 and 2 of the table.
    EXPECT_EQ(button.pControl->GetIconRect(), OZRect(-9, -9, 100, 40));   // -9.5 truncated toward zero
}

TEST(Button, CaptionTextureOnlyForText)
{
    SKINNED<OZButton> button("<btn rect=\"0 0 80 20\" backDef=\"def\"/>");
    button.Paint();
    EXPECT_EQ(button.ui.piWinGL->CountOf("CreateSurfaceSized"), 0u);
    button.pControl->SetText(L"Play");
    button.Paint();
    const auto vMade = button.ui.piWinGL->CallsOf("CreateSurfaceSized");
    // One texture, as large as the whole button (80 x 20) and not as the text.
    ASSERT_EQ(vMade.size(), 1u);
    EXPECT_EQ(vMade[0].anValues[0], 80);
    EXPECT_EQ(vMade[0].anValues[1], 20);
    const auto vTexts = button.ui.piWinGL->CallsOf("DrawText");
    ASSERT_EQ(vTexts.size(), 1u);
    EXPECT_EQ(vTexts[0].sSurface, L"Play");
    EXPECT_EQ(button.Paint().size(), 2u);   // background and caption

    // The text attribute is a language key, while SetText takes the words themselves. A key
    // without an entry comes out wrapped in NL-> and !, so a missing text can be seen.
    SKINNED<OZButton> keyed("<btn rect=\"0 0 80 20\" text=\"no_such_key\"/>");
    EXPECT_EQ(keyed.pControl->GetText(), L"NL->no_such_key!");
}

TEST(Label, AutosizeAndRenderingOnlyOnChange)
{
    SKINNED<OZLabel> fixed("<label rect=\"0 0 50 10\"/>");
    fixed.pControl->SetText(L"A rather long text");
    // Without autosize the text does not touch the bounds, however long it is.
    EXPECT_EQ(*fixed.pControl->GetBounds(), OZRect(0, 0, 50, 10));
    fixed.Paint();
    EXPECT_EQ(fixed.ui.piWinGL->CountOf("DrawText"), 1u);
    fixed.pControl->SetText(L"A rather long text");
    // The recorded calls cover the latest Paint only, so the count below is 0 and not still the 1
    // of the first Paint.
    fixed.Paint();
    EXPECT_EQ(fixed.ui.piWinGL->CountOf("DrawText"), 0u);   // same text: not rendered again

    // The 1 x 1 size is only a start: autosize replaces it and keeps the position (5, 6).
    SKINNED<OZLabel> sized("<label rect=\"5 6 1 1\" autosize=\"true\"/>");
    sized.pControl->SetText(L"Measured");
    OZDC dc;
    OZFont font;
    OZRect rcText;
    OZFont::MeasureText(rcText, L"Measured", font.GetHandle(), 1, 0, dc);
    // One pixel for the drawn rectangle's inclusive right edge.
    EXPECT_EQ(*sized.pControl->GetBounds(), OZRect(5, 6, rcText.width + 1, rcText.height));
    sized.pControl->SetText(L"Measured and more");
    EXPECT_GT(sized.pControl->GetBounds()->width, rcText.width);
}

TEST(Label, AutosizedLabelIsAsHighAsTheFontsLineWhateverItsVerticalAlignment)
{
    // A vertically centred or bottom-aligned paragraph measured with its placement flags comes
    // back about half as high: titles and group captions were cut.
    for (const char* pszAlign : {"", "vc", "b", "hc vc", "w vc", "vc ..."})
    {
        SCOPED_TRACE(pszAlign);
        // One paragraph style for each alignment; nothing else differs, so the height must come
        // out the same in all six rounds.
        const std::string sStyles = std::string("<styles><para name=\"p\" fontName=\"Tahoma\" fontScale=\"1.5\" "
                                                "color=\"ffffffff\" align=\"") +
                                    pszAlign + "\"/></styles>";
        SKINNED<OZLabel> label("<label rect=\"5 6 1 1\" para=\"p\" autosize=\"true\"/>", sStyles);
        label.pControl->SetText(L"Norvane gjpqy");
        OZFont font = label.pControl->GetParaStyle()._oFont;
        // The expected height comes from the font alone, so the alignment flags cannot distort it
        // as they could distort a measured paragraph.
        const int32_t nLine = GuiTest::LineHeight(font.GetHandle());
        // Rules out an empty or tiny line height, with which the comparison below would prove
        // little.
        EXPECT_GT(nLine, 12);
        EXPECT_EQ(label.pControl->GetBounds()->height, nLine + 2);

        // The group's title takes the group's paragraph style and must follow the same height
        // rule.
        SKINNED<OZGroup> group("<group rect=\"0 0 200 100\" para=\"p\" text=\"title_key\"/>", sStyles);
        EXPECT_EQ(group.pControl->GetTitle()->GetBounds()->height, nLine + 2);
    }
}

TEST(Label, AmbientRendersIntoTheAmbientMap)
{
    SKINNED<OZLabel> label("<label rect=\"0 0 50 10\" ambient=\"true\"/>");
    label.pControl->SetText(L"x");
    label.Paint();
    // The attribute picks the texture slot: the rendered text goes to the ambient one and the
    // diffuse one stays empty.
    EXPECT_TRUE(label.pControl->GetLook().material.textures[OZAnimStyle::kAmbient]);
    EXPECT_FALSE(label.pControl->GetLook().material.textures[OZAnimStyle::kDiffuse]);
}

TEST(Group, TitleIsAlwaysFittedToItsText)
{
    // The element asks for no autosize, yet the title is fitted.
    SKINNED<OZGroup> group("<group rect=\"0 0 200 100\" text=\"title_key\"/>");
    OZLabel* pTitle = group.pControl->GetTitle();
    EXPECT_EQ(pTitle->GetText(), L"NL->title_key!");
    OZDC dc;
    OZFont font;
    OZRect rcText;
    OZFont::MeasureText(rcText, L"NL->title_key!", font.GetHandle(), 1, 0, dc);
    EXPECT_EQ(pTitle->GetBounds()->width, rcText.width + 1);
    EXPECT_EQ(pTitle->GetBounds()->height, rcText.height);
    EXPECT_EQ(pTitle->GetParent(), group.pControl);
}

// The default skin's group caption (Tahoma, 0.85, centred vertically, margins 5 2 5 0).
const char* const kCaptionStyles = "<styles><para name=\"caption\" fontName=\"Tahoma\" fontScale=\"0.85\" "
                                   "color=\"ffc8d0d8\" align=\"vc\" margins=\"5 2 5 0\" effect=\"shadownone\"/>"
                                   "</styles>";

// The columns that hold ink when the text is drawn as a label draws it into a field of that width.
std::pair<int32_t, int32_t> InkColumns(const OZParaStyle& arg_rPara, int32_t arg_nWidth, int32_t arg_nHeight)
{
    // The style is copied into the text to draw, so the caller's style keeps its own rectangle.
    OZText oText = arg_rPara;
    oText._rcText = OZRect(0, 0, arg_nWidth, arg_nHeight);
    OZAutoInterface<WINGL::OZSurfaceCPU> piField(new WINGL::OZSurfaceCPU(nullptr, arg_nWidth, arg_nHeight));
    // The smart pointer holds its own reference, so dropping the first one leaves it the sole
    // owner and the surface goes when the function returns.
    piField->Release();
    // Empties the surface first, so that a pixel with any alpha afterwards is ink.
    piField->Clear();
    piField->DrawText(oText);
    int32_t nFirst = -1, nLast = -1;
    for (int32_t x = 0; x < arg_nWidth; ++x)
        for (int32_t y = 0; y < arg_nHeight; ++y)
            if (piField->GetPixels()[static_cast<size_t>(y) * piField->GetPitch() + x] >> 24)
            {
                // Columns are visited from left to right: the first hit is kept, and the last is
                // overwritten by each later one.
                nFirst = nFirst < 0 ? x : nFirst;
                nLast = x;
            }
    // Both are -1 when nothing was drawn, so callers check the first column before they trust a
    // comparison.
    return {nFirst, nLast};
}

TEST(Label, AnAutosizedLabelShowsItsLastLetterWhole)
{
    // Fitted to the measured text, the drawn text lost the right edge of its last letter ("Shell
    // Sub Two" read "Shell Sub Twc"): what the field shows must be what a wide field shows.
    for (const wchar_t* pszText : {L"Shell Sub Two", L"Shell Sub One", L"Test Gain", L"Wow", L"Params 7"})
    {
        SCOPED_TRACE(std::string(pszText, pszText + wcslen(pszText)));
        SKINNED<OZLabel> label("<label rect=\"0 0 1 1\" para=\"caption\" autosize=\"true\"/>", kCaptionStyles);
        label.pControl->SetText(pszText);
        const OZRect rcField = *label.pControl->GetBounds();
        const auto inField = InkColumns(label.pControl->GetParaStyle(), rcField.width, rcField.height);
        // The caption style sets no horizontal alignment, so the 40 extra pixels all lie to the
        // right and the ink starts in the same column in both fields. Centred text would shift and
        // could not be compared this way.
        const auto inWide = InkColumns(label.pControl->GetParaStyle(), rcField.width + 40, rcField.height);
        // Two empty fields would compare equal, so there must be ink first.
        ASSERT_GE(inWide.first, 0);
        EXPECT_EQ(inField, inWide) << "field " << rcField.width;
    }
}

TEST(Group, ATitleLongerThanTheGroupEndsInAnEllipsisInsideIt)
{
    SKINNED<OZGroup> group("<group rect=\"0 0 200 100\" para=\"caption\"/>", kCaptionStyles);
    OZLabel* pTitle = group.pControl->GetTitle();
    // The caption style does not ask for an ellipsis; the group adds the flag to its title.
    EXPECT_NE(pTitle->GetParaStyle()._nFormat & DT_END_ELLIPSIS, 0u);
    pTitle->SetText(L"Shell Sub Two");
    const int32_t nFitted = pTitle->GetBounds()->width;
    // Shows that the group's width did not limit the title here, so nFitted is the width of the
    // text itself.
    EXPECT_LT(nFitted, 200);

    // Narrower than the title, then a longer title: the field stays inside the group, and the
    // drawn text ends in an ellipsis there instead of a cut letter.
    group.pControl->SetBounds(0, 0, 50, 100);
    // The resize alone narrows the title, before any new text is set.
    EXPECT_EQ(pTitle->GetBounds()->width, 50);
    pTitle->SetText(L"A plug-in with a rather long name");
    EXPECT_EQ(pTitle->GetBounds()->width, 50);
    OZDC dc;
    OZRect rcText;
    // The copy carries the ellipsis flag along, so InkColumns cuts the text as the title does.
    OZParaStyle oPara = pTitle->GetParaStyle();
    OZFont::MeasureText(rcText, L"A plug-in with a rather long name", oPara._oFont.GetHandle(), 1, 0, dc);
    EXPECT_GT(rcText.width, 50);
    const auto ink = InkColumns(oPara, 50, pTitle->GetBounds()->height);
    EXPECT_GE(ink.first, 0);
    // The right margin is 5, so the last ink must lie left of column 45. A letter cut off by the
    // field would run on to the edge.
    EXPECT_LT(ink.second, 50 - oPara._rcMargins.width);

    // Room again: the whole title.
    group.pControl->SetBounds(0, 0, 200, 100);
    pTitle->SetText(L"Shell Sub Two");
    // Neither the narrow group nor the long name may leave a trace in the width.
    EXPECT_EQ(pTitle->GetBounds()->width, nFitted);
}

}   // namespace
