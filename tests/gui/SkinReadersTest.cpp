// The skin's value syntax: every reader's value table, read from XML text.
#include "gui/OZColor.h"
#include "gui/OZSkin.h"

#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

namespace {

// An element parsed from text; the document lives as long as the holder.
class ELEMENT
{
public:
    // EXPECT rather than ASSERT, since a fatal assertion returns from the function and cannot be
    // used in a constructor. Text that does not parse is reported and the test goes on.
    explicit ELEMENT(const std::string& arg_sText)
    {
        _doc = OZXmlDocument::New();
        EXPECT_TRUE(_doc.Parse(arg_sText)) << arg_sText;
    }
    OZXmlElement Get() const { return _doc.GetRoot(); }

private:
    OZXmlDocument _doc;
};

// Named values, paragraphs and the remembered rectangle are static in OZSkin, so the fixture
// clears it on both sides of each test and no test sees another's entries.
class SkinReaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OZSkin::Clear();
        // The star is part of the key: an attribute holding "*width" finds this entry and reads as
        // 42.
        OZSkin::ValueEntry("*width") = 42;
        // The colour does not fit a positive int32_t; the cast keeps its bits, which the colour
        // test reads back as alpha 128 and red 255.
        OZSkin::ValueEntry("*red") = static_cast<int32_t>(0x80ff0000u);
    }
    void TearDown() override { OZSkin::Clear(); }
};

TEST_F(SkinReaders, IntsAlignsAndAnchors)
{
    struct CASE
    {
        const char* pszElement;
        const char* pszStyle;
        int32_t nInt;   // "n", default -1
        uint32_t nAlign;
        uint32_t nAnchors;
    };
    // The element's own attribute comes first, then the style's, then the default: n is 7 from the
    // style in the fourth row and -1 when neither has it. An unknown star name is not a missing
    // one and gives 0. Digits are read up to the first other character, so "12abc" is 12. Anchor
    // words add up: "lr" gives 5, "tb" 10, "hc vc" 48.
    const CASE aCases[] = {
        {"<e n=\"12\" align=\"lb\" anchors=\"lr\"/>", "<s/>", 12, 1, 5},
        {"<e n=\"*width\" anchors=\"hc vc\"/>", "<s/>", 42, 0, 48},
        {"<e n=\"*unknown\" align=\"p\"/>", "<s/>", 0, 5, 0},
        {"<e/>", "<s n=\"7\" align=\"bt\" anchors=\"tb\"/>", 7, 2, 10},
        {"<e align=\"r\"/>", "<s align=\"l\"/>", -1, 3, 0},
        {"<e n=\"12abc\" align=\"x\" anchors=\"\"/>", "<s/>", 12, 0, 0},
        {"<e/>", "<s/>", -1, 0, 0},
    };
    for (const CASE& c : aCases)
    {
        ELEMENT e(c.pszElement), s(c.pszStyle);
        // Kept in a variable because the readers take the style by address, which a returned
        // temporary does not have.
        const OZXmlElement style = s.Get();
        EXPECT_EQ(OZSkin::ReadInt(e.Get(), "n", &style, -1), c.nInt) << c.pszElement;
        EXPECT_EQ(OZSkin::ReadAlign(e.Get(), &style), c.nAlign) << c.pszElement;
        EXPECT_EQ(OZSkin::ReadAnchors(e.Get(), &style), c.nAnchors) << c.pszElement;
    }
}

TEST_F(SkinReaders, RectanglesWithPrefixesAndTheRememberedRectangle)
{
    const OZRect rcParent(0, 0, 200, 100);
    const OZRect rcDefault(1, 2, 3, 4);
    struct CASE
    {
        const char* pszRect;
        bool bParent;
        OZRect rcOut;
    };
    // The order of the rows matters: each "pr" row starts from the rectangle read just before it.
    // In the 200 by 100 parent "pw-5" as a position leaves 5 free at the right, 200 - 5 - 40 =
    // 155, while "pw-20" as a width is 200 - 20 = 180. "pc0" centres: (200 - 50) / 2 = 75 and (100
    // - 50) / 2 = 25. "ph-30" gives 100 - 30 = 70.
    const CASE aCases[] = {
        {"10 10 pw-20 24", true, OZRect(10, 10, 180, 24)},
        {"pw-5 0 40 20", true, OZRect(155, 0, 40, 20)},
        {"pc0 pc0 50 50", true, OZRect(75, 25, 50, 50)},
        {"pr4 0 30 20", true, OZRect(75 + 50 + 4, 0, 30, 20)},   // after the previous rectangle
        {"0 pr2 10 ph-30", true, OZRect(0, 20 + 2, 10, 70)},     // below it
        {"5 5 30", true, OZRect(5, 5, 0, 30)},                   // the last token is the height
        {"  7   8  9  10", true, OZRect(7, 8, 9, 10)},
        {"1 2 3 4 ", true, OZRect(1, 2, 3, 0)},               // ends with a blank: height 0
        {"1 2 3 4 5 6", true, OZRect(1, 2, 3, 6)},            // further tokens are dropped
        {"pw-5 ph-5 pw0 ph0", false, OZRect(-5, -5, 0, 0)},   // no parent: prefixes only blank
        {"abc 2 3 4", true, OZRect(0, 2, 3, 4)},
        {"", true, rcDefault},
    };
    for (const CASE& c : aCases)
    {
        ELEMENT e(std::string("<e rect=\"") + c.pszRect + "\"/>");
        EXPECT_EQ(OZSkin::ReadRect(e.Get(), rcDefault, c.bParent ? &rcParent : nullptr), c.rcOut) << c.pszRect;
        // What is remembered is one past the right and bottom edges. It is updated by every row,
        // also by the empty attribute, which stores the edges of the default rectangle.
        EXPECT_EQ(OZSkin::_snLastRight, c.rcOut.right + 1);
        EXPECT_EQ(OZSkin::_snLastBottom, c.rcOut.bottom + 1);
    }
    // A missing attribute gives the default just as an empty one does.
    ELEMENT none("<e/>");
    EXPECT_EQ(OZSkin::ReadRect(none.Get(), rcDefault, &rcParent), rcDefault);
}

TEST_F(SkinReaders, Animations)
{
    struct CASE
    {
        const char* pszElement;
        uint32_t nMode;
        uint32_t nDuration;
        float fK;
    };
    // An unknown law and a missing one both read as sine, a missing time as 0 and a missing excess
    // as 1. The time may be a named value.
    const CASE aCases[] = {
        {"<a law=\"sine\" time=\"250\" excess=\"1.5\"/>", OZAnimator::kSine, 250, 1.5f},
        {"<a law=\"cosine\" time=\"*width\"/>", OZAnimator::kCosine, 42, 1.0f},
        {"<a law=\"linear\"/>", OZAnimator::kLinear, 0, 1.0f},
        {"<a law=\"bounce\" time=\"10\"/>", OZAnimator::kSine, 10, 1.0f},
        {"<a/>", OZAnimator::kSine, 0, 1.0f},
    };
    for (const CASE& c : aCases)
    {
        ELEMENT e(c.pszElement);
        // Starts with 999 and 3.0, which no row expects, so a field the reader leaves alone makes
        // the row fail.
        OZAnimator anim(999, nullptr, 3.0f, OZAnimator::kLinear);
        OZSkin::ReadAnim(e.Get(), anim);
        EXPECT_EQ(anim.GetMode(), c.nMode) << c.pszElement;
        EXPECT_EQ(anim.GetDuration(), c.nDuration) << c.pszElement;
        EXPECT_FLOAT_EQ(anim.GetK(), c.fK) << c.pszElement;
    }
}

TEST_F(SkinReaders, ShowStyles)
{
    ELEMENT e("<show alphaon=\"0.5\" angleoff=\"-90\" angleon=\"180\" transon=\"-4 6\" scaleon=\"2 3\"/>");
    OZShowStyle show;
    show.fAlphaOff = 0.9f;   // reading starts from the defaults
    OZSkin::ReadShow(e.Get(), show);
    EXPECT_FLOAT_EQ(show.fAlphaOff, 0.0f);
    EXPECT_FLOAT_EQ(show.fAlphaOn, 0.5f);
    // Degrees become radians with 3.14 for pi: -90 * 3.14 / 180 = -1.57. The comparison allows
    // only a few rounding steps, so a more exact pi would fail here.
    EXPECT_FLOAT_EQ(show.fAngleOff, -1.57f);
    EXPECT_FLOAT_EQ(show.fAngleOn, 3.14f);
    EXPECT_EQ(show.nTransOnX, -4);
    EXPECT_EQ(show.nTransOnY, 6);
    EXPECT_FLOAT_EQ(show.fScaleOnX, 2.0f);
    EXPECT_FLOAT_EQ(show.fScaleOnY, 3.0f);
    // Attributes that are not given keep their defaults: scale 1 here, and no duration for the
    // animation below.
    EXPECT_FLOAT_EQ(show.fScaleOffX, 1.0f);
    EXPECT_EQ(show.animScale.GetDuration(), 0u);
}

TEST_F(SkinReaders, FontsAlignmentAndEffects)
{
    struct CASE
    {
        const char* pszAttributes;
        uint32_t nFormat;
        uint32_t nFlags;
        uint32_t nStyle;
    };
    // Without an effect the flags are 2, the same bit "shadowblur" gives. "shadowsharp" puts 1 in
    // its place, and "shadownone" leaves neither, even after "shadowsharp". The case words add 4
    // or 8 beside the shadow. Each fontStyle letter is a bit of its own: "i" alone is 2, all four
    // are 15.
    const CASE aCases[] = {
        {"align=\"hc vc\"", 37, 2, 0},
        {"align=\"b\"", 40, 2, 0},
        {"align=\"r w\"", 18, 2, 0},
        {"align=\"... file\"", 32768 + 16384, 2, 0},
        {"align=\"l t\"", 0, 2, 0},
        {"effect=\"shadowsharp\"", 0, 1, 0},
        {"effect=\"shadowsharp shadownone\"", 0, 0, 0},
        {"effect=\"shadowblur uppercase\"", 0, 2 | 4, 0},
        {"effect=\"shadownone lowercase\"", 0, 8, 0},
        {"fontStyle=\"bius\"", 0, 2, 15},
        {"fontStyle=\"i\"", 0, 2, 2},
    };
    for (const CASE& c : aCases)
    {
        ELEMENT e(std::string("<para ") + c.pszAttributes + "/>");
        // A fresh paragraph for each row, so that no flag of an earlier row can make a later one
        // pass.
        OZParaStyle para;
        OZSkin::ReadFont(e.Get(), para);
        EXPECT_EQ(para._nFormat, c.nFormat) << c.pszAttributes;
        EXPECT_EQ(para._nFlags, c.nFlags) << c.pszAttributes;
        EXPECT_EQ(para._oFont.GetStyle(), c.nStyle) << c.pszAttributes;
    }

    ELEMENT full("<para fontScale=\"1.5\" color=\"ff204060\" margins=\"1 2 3 4\" fontName=\"Courier New\" "
                 "antiAliasing=\"false\"/>");
    OZParaStyle para;
    OZSkin::ReadFont(full.Get(), para);
    EXPECT_FLOAT_EQ(para._oFont.GetSize(), 1.5f);
    EXPECT_EQ(para._oFont.GetQuality(), 0u);
    EXPECT_EQ(para._oFont.GetFace(), L"Courier New");
    EXPECT_EQ(para._nColor, 0xff204060u);
    EXPECT_EQ(para._rcMargins.left, 1);
    EXPECT_EQ(para._rcMargins.top, 2);
    EXPECT_EQ(para._rcMargins.width, 3);    // right inset
    EXPECT_EQ(para._rcMargins.height, 4);   // bottom inset
    EXPECT_EQ(para._rcText, OZRect());
    EXPECT_TRUE(para._sText.empty());

    // Read into the paragraph just filled, on purpose: colour, quality, face and margins must all
    // go back to their defaults rather than keep the values of the full element.
    ELEMENT bare("<para/>");
    OZSkin::ReadFont(bare.Get(), para);
    EXPECT_EQ(para._nColor, 0u);
    EXPECT_EQ(para._oFont.GetQuality(), 1u);
    EXPECT_EQ(para._oFont.GetFace(), OZFont::GetDefaultFace());
    EXPECT_EQ(para._rcMargins, OZRect());
}

TEST_F(SkinReaders, ParagraphSourcesInOrder)
{
    OZSkin::ParaEntry("named")._nColor = 0xff000001;
    OZSkin::ParaEntry("styled")._nColor = 0xff000003;
    // The entry under this name is the last resort, used when neither element nor style gives a
    // paragraph.
    OZSkin::ParaEntry("null")._nColor = 0xff000005;
    struct CASE
    {
        const char* pszElement;
        const char* pszStyle;
        uint32_t nColor;
        uint32_t bNull;
    };
    // Each of the first three rows also offers a source of lower rank, so the colour shows which
    // one won: the element's named paragraph, its own child, the style's named one, the style's
    // child. The result is 1 only when the "null" entry had to serve.
    const CASE aCases[] = {
        {"<e para=\"named\"><para color=\"ff000002\"/></e>", "<s para=\"styled\"/>", 0xff000001, 0},
        {"<e><para color=\"ff000002\"/></e>", "<s para=\"styled\"/>", 0xff000002, 0},
        {"<e/>", "<s para=\"styled\"><para color=\"ff000004\"/></s>", 0xff000003, 0},
        {"<e/>", "<s><para color=\"ff000004\"/></s>", 0xff000004, 0},
        {"<e/>", "<s/>", 0xff000005, 1},
    };
    for (const CASE& c : aCases)
    {
        ELEMENT e(c.pszElement), s(c.pszStyle);
        const OZXmlElement style = s.Get();
        OZParaStyle para;
        EXPECT_EQ(OZSkin::ReadPara(para, e.Get(), &style), c.bNull) << c.pszElement << c.pszStyle;
        EXPECT_EQ(para._nColor, c.nColor) << c.pszElement << c.pszStyle;
    }
}

TEST_F(SkinReaders, MaterialsBySuffix)
{
    struct CASE
    {
        const char* pszElement;
        const char* pszStyle;
        const wchar_t* apszNames[6];   // ambient, diffuse, specular, normal, reflection, displacement
    };
    // A token without a suffix goes to the diffuse slot, and one with an unknown suffix shows up
    // in no slot. In the last row "a" and then " b" both go to diffuse, and the later one stays.
    // Rectangles differ here: they skip repeated blanks.
    const CASE aCases[] = {
        {"<e m=\"knob\"/>", "<s/>", {L"", L"knob", L"", L"", L"", L""}},
        {"<e m=\"base:ambi bump:norm\"/>", "<s/>", {L"base", L"", L"", L"bump", L"", L""}},
        {"<e m=\"a:diff b:spec c:refl d:disp\"/>", "<s/>", {L"", L"a", L"b", L"", L"c", L"d"}},
        {"<e m=\"a:what b\"/>", "<s/>", {L"", L"b", L"", L"", L"", L""}},
        {"<e/>", "<s m=\"styled\"/>", {L"", L"styled", L"", L"", L"", L""}},
        {"<e m=\"a  b\"/>", "<s/>", {L"", L" b", L"", L"", L"", L""}},   // a doubled blank starts the token
    };
    for (const CASE& c : aCases)
    {
        ELEMENT e(c.pszElement), s(c.pszStyle);
        const OZXmlElement style = s.Get();
        // Filled beforehand to prove that the reader empties the slots an element does not name.
        OZStrW asNames[6] = {L"x", L"x", L"x", L"x", L"x", L"x"};
        OZSkin::ReadMaterial(e.Get(), asNames, "m", &style);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(asNames[i], c.apszNames[i]) << c.pszElement << " slot " << i;
    }
}

TEST_F(SkinReaders, ColoursBySuffix)
{
    struct CASE
    {
        const char* pszValue;
        float afOut[8];   // red, green, blue, alpha, Kd, Ks, Kes, Kr
    };
    // Unlike material names, values without a suffix are ignored, so the third row leaves all
    // eight fields at 1. Colours are alpha, red, green and blue bytes divided by 255: ff102030
    // gives alpha 1 and red 16 / 255.
    const CASE aCases[] = {
        {"ff102030:color", {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f, 1, 1, 1, 1}},
        {"*red:color 0.5:Kd 0.25:Ks 2:Kes 0.1:Kr", {1.0f, 0.0f, 0.0f, 128 / 255.0f, 0.5f, 0.25f, 2.0f, 0.1f}},
        {"0.5 ff000000", {1, 1, 1, 1, 1, 1, 1, 1}},
        {"", {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const CASE& c : aCases)
    {
        ELEMENT e(std::string("<e c=\"") + c.pszValue + "\"/>");
        OZSkinColors colors;
        // Must be back at 1 where no Kd is given; the reader starts from defaults, not from what
        // the caller had.
        colors.fKd = 7.0f;
        OZSkin::ReadColors(e.Get(), colors, "c", nullptr);
        const float afGot[8] = {colors.fRed, colors.fGreen, colors.fBlue, colors.fAlpha,
                                colors.fKd,  colors.fKs,    colors.fKes,  colors.fKr};
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ(afGot[i], c.afOut[i]) << c.pszValue << " field " << i;
    }
}

TEST(Color, FromARGBSplitsTheChannels)
{
    // Alpha is the top byte: 80 is 128, ff is 255, 40 is 64 and 00 is 0. Dividing by 255 and not
    // 256 makes a full channel exactly 1.
    const OZColor color = OZColor::FromARGB(0x80ff4000u);
    EXPECT_FLOAT_EQ(color.fAlpha, 128 / 255.0f);
    EXPECT_FLOAT_EQ(color.fRed, 1.0f);
    EXPECT_FLOAT_EQ(color.fGreen, 64 / 255.0f);
    EXPECT_FLOAT_EQ(color.fBlue, 0.0f);
}

}   // namespace
