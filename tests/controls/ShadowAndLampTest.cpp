// Lamps and shadows: the lamp registry, the perspective shadow quad, the projected shadow and the
// degenerate lamp positions.
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZLamp.h"
#include "gui/controls/OZShadowCast.h"

#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

#include <cmath>

using GuiTest::NewChild;
using GuiTest::NewRoot;

namespace {

OZAutoInterface<OZLamp> NewLamp(const std::string& arg_sName, int32_t arg_nX, int32_t arg_nY, int32_t arg_nHeight = 100)
{
    OZLamp* pLamp = new OZLamp(arg_sName);
    pLamp->_nX = arg_nX;
    pLamp->_nY = arg_nY;
    pLamp->_nHeight = arg_nHeight;
    OZAutoInterface<OZLamp> piLamp(pLamp);
    pLamp->Release();
    return piLamp;
}

TEST(Lamp, RegistryKeepsTheLatestLampOfANameAndForgetsTheNameWithAnyOfThem)
{
    auto piFirst = NewLamp("main", 0, 0);
    EXPECT_EQ(OZLamp::_Find("main"), piFirst.PObject());
    {
        auto piSecond = NewLamp("main", 5, 5);
        EXPECT_EQ(OZLamp::_Find("main"), piSecond.PObject());
    }
    EXPECT_EQ(OZLamp::_Find("main"), nullptr);
    auto piNameless = NewLamp("", 0, 0);
    EXPECT_EQ(OZLamp::_Find(""), nullptr);
}

TEST(Lamp, ShadowQuadStretchesAwayFromTheLampByTheAltitude)
{
    // A 100 x 40 control at (0, 0): centre (50, 20); the lamp 120 pixels above the centre.
    auto piLamp = NewLamp("", 50, -100);
    const OZRect rc(0, 0, 100, 40);
    const OZQuad flat = piLamp->ShadowQuad(rc, 0);
    EXPECT_NEAR(flat.topLeft.x, 0, 1);
    EXPECT_NEAR(flat.topLeft.y, 20, 1);
    EXPECT_NEAR(flat.bottomLeft.x, 100, 1);
    EXPECT_EQ(flat.topRight.x, flat.topLeft.x);   // far edge on the near edge
    EXPECT_EQ(flat.topRight.y, flat.topLeft.y);
    EXPECT_EQ(flat.bottomRight.y, flat.bottomLeft.y);
    EXPECT_EQ(flat.height, 0);
    EXPECT_FLOAT_EQ(flat.fSin, 1.0f);

    const OZQuad raised = piLamp->ShadowQuad(rc, 50);   // f = 50 / 50 = 1
    // Each end of the far edge lies as far beyond the near edge as the near edge lies from the lamp.
    EXPECT_NEAR(raised.topRight.y - raised.topLeft.y, raised.topLeft.y - (-100), 1);
    EXPECT_NEAR(raised.bottomRight.y - raised.bottomLeft.y, raised.bottomLeft.y - (-100), 1);
    EXPECT_NEAR(raised.topRight.x, raised.topLeft.x - (50 - raised.topLeft.x), 1);
}

TEST(Lamp, DegenerateLampPositionsGiveAFiniteQuad)
{
    // The lamp exactly at the centre counts as straight above it; at the lamp's height the far edge
    // stays on the near edge.
    auto piLamp = NewLamp("", 50, 20);
    const OZQuad centred = piLamp->ShadowQuad(OZRect(0, 0, 100, 40), 10);
    auto piAbove = NewLamp("", 50, -100);
    const OZQuad above = piAbove->ShadowQuad(OZRect(0, 0, 100, 40), 0);
    EXPECT_EQ(centred.topLeft.x, above.topLeft.x);
    EXPECT_EQ(centred.bottomLeft.x, above.bottomLeft.x);
    EXPECT_EQ(centred.topLeft.y, above.topLeft.y);
    for (int32_t nAltitude : {100, 150})
    {
        const OZQuad high = piAbove->ShadowQuad(OZRect(0, 0, 100, 40), nAltitude);
        EXPECT_EQ(high.topRight.y, high.topLeft.y) << nAltitude;
    }
}

TEST(ShadowCast, ProjectedShadowTable)
{
    auto piLamp = NewLamp("", 60, 45, 100);   // above the centre of (10, 20, 101, 51)
    const OZRect rc(10, 20, 101, 51);
    struct CASE
    {
        int32_t nAltitude;
        OZRect rcOut;
    };
    // f = a / (100 - a): each edge moves away from the lamp by its distance x f; at or above the lamp
    // the rectangle stays as it is.
    const CASE aCases[] = {{0, OZRect(10, 20, 101, 51)},
                           {50, OZRect(-40, -5, 201, 101)},
                           {20, OZRect(-2, 13, 125, 64)},
                           {100, OZRect(10, 20, 101, 51)},
                           {130, OZRect(10, 20, 101, 51)}};
    for (const CASE& c : aCases)
        EXPECT_EQ(OZShadowCast::ProjectShadow(rc, *piLamp, c.nAltitude), c.rcOut) << c.nAltitude;
}

TEST(ShadowCast, LampNameDecidesShadowListAndDrawing)
{
    GuiTest::FAKEUI ui;
    auto piLamp = NewLamp("desk", 50, -50);
    auto piTop = NewRoot();
    OZControl* pPanel = NewChild<OZControl>(piTop.PObject());
    pPanel->SetBounds(0, 0, 200, 100);
    OZShadowCast* pCaster = NewChild<OZShadowCast>(pPanel);
    pCaster->SetBounds(20, 20, 40, 40);
    piTop->SetRenderer(ui.piRenderer);

    struct CASE
    {
        const char* pszElement;
        size_t nShadows;   // in the parent's list
        size_t nDraws;
    };
    const CASE aCases[] = {
        {"<c lamp=\"desk\" altitude=\"10\" shadow=\"drop\"/>", 1, 1},
        {"<c lamp=\"nowhere\" altitude=\"10\" shadow=\"drop\"/>", 0, 0},
        {"<c lamp=\"desk\" altitude=\"100\" shadow=\"drop\"/>", 1, 0},   // at the lamp's height: no shadow
        {"<c lamp=\"desk\" altitude=\"10\"/>", 1, 0},                    // no picture
    };
    for (const CASE& c : aCases)
    {
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Parse(c.pszElement));
        pCaster->ReadAttributes(doc.GetRoot(), doc.GetRoot(), nullptr);
        EXPECT_EQ(pPanel->GetShadowCount(), c.nShadows) << c.pszElement;
        ui.piWinGL->vCalls.clear();
        pPanel->Render(0);
        const auto vDraws = ui.piWinGL->CallsOf("Draw");
        EXPECT_EQ(vDraws.size(), c.nDraws) << c.pszElement;
        if (!vDraws.empty())
        {
            EXPECT_EQ(vDraws[0].sSurface, L"drop");
        }
    }
    EXPECT_EQ(pCaster->GetLamp(), piLamp.PObject());
}

}   // namespace
