// LEDs: switching, fading, auto reset, placement, the plain fire, and switching from a second thread
// while the UI thread paints.
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZLED.h"

#include "core/xml/OZXmlDocument.h"
#include "gui/OZSkin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using GuiTest::NewChild;
using GuiTest::NewRoot;

namespace {

const char* const kStyles = "<styles><anim name=\"fade\" time=\"200\" law=\"linear\"/></styles>";

// An LED of 25 x 24 at (30, 40) in a panel, built from its skin keys.
struct LEDTREE : public GuiTest::SKINNED<OZLED>
{
    explicit LEDTREE(const std::string& arg_sKeys)
        : SKINNED("<led rect=\"30 40 25 24\" " + arg_sKeys + "/>", kStyles), pLED(pControl)
    {
    }
    // The opacities the frame drew the off and on pictures with (0 when not drawn).
    std::pair<float, float> Paint()
    {
        std::pair<float, float> result(0.0f, 0.0f);
        for (const auto& rCall : SKINNED::Paint())
            (rCall.sSurface == L"off" ? result.first : result.second) = rCall.fOpacity;
        return result;
    }
    void Step(float arg_fT) { pLED->OnAnimation(arg_fT, reinterpret_cast<uintptr_t>(&pLED->GetAnimState())); }

    OZLED* pLED;
};

TEST(LED, IsCentredAndDisabled)
{
    LEDTREE tree("imgOff=\"off\" imgOn=\"on\"");
    EXPECT_EQ(tree.pLED->GetPictureRect(), OZRect(3, 2, 20, 20));
    EXPECT_EQ(tree.pLED->IsEnabled(), 0u);
    tree.Paint();
    const auto vDraws = tree.ui.piWinGL->CallsOf("Draw");
    ASSERT_FALSE(vDraws.empty());
    EXPECT_EQ(vDraws[0].oQuad.topLeft.x, 33);
    EXPECT_EQ(vDraws[0].oQuad.topLeft.y, 42);
}

TEST(LED, AnimationKeysDecideHowItSwitches)
{
    struct CASE
    {
        const char* pszKeys;
        float fOnAfterSwitch;    // the on picture's opacity right after SetState(1)
        float fOffAfterSwitch;   // the off picture's opacity right after SetState(0), once fully on
        bool bFadesIn;
    };
    const CASE aCases[] = {
        {"imgOff=\"off\" imgOn=\"on\" anim=\"fade\"", 0.0f, 0.0f, true},
        {"imgOff=\"off\" imgOn=\"on\" animOff=\"fade\"", 1.0f, 0.0f, false},
        {"imgOff=\"off\" imgOn=\"on\" anim=\"unknown\" animOff=\"fade\"", 1.0f, 0.0f, false},
        {"imgOff=\"off\" imgOn=\"on\"", 1.0f, 1.0f, false},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszKeys);
        LEDTREE tree(c.pszKeys);
        tree.pLED->SetState(1);
        EXPECT_FLOAT_EQ(tree.Paint().second, c.fOnAfterSwitch);
        EXPECT_EQ(tree.pLED->GetAnimState().IsRunning(), c.bFadesIn);
        tree.Step(1.0f);
        EXPECT_FLOAT_EQ(tree.Paint().second, 1.0f);
        tree.pLED->SetState(0);
        EXPECT_FLOAT_EQ(tree.Paint().first, c.fOffAfterSwitch);
        tree.Step(0.5f);
        if (c.fOffAfterSwitch == 0.0f)
        {
            EXPECT_FLOAT_EQ(tree.Paint().first, 0.5f);   // fading out
        }
    }
}

TEST(LED, SwitchingToTheSameStateDoesNothing)
{
    LEDTREE tree("imgOff=\"off\" imgOn=\"on\" anim=\"fade\"");
    tree.pLED->SetState(0);
    EXPECT_FALSE(tree.pLED->GetAnimState().IsRunning());
    tree.pLED->SetState(1);
    tree.Step(0.5f);
    tree.pLED->SetState(1);   // the fade goes on from where it is
    EXPECT_FLOAT_EQ(tree.pLED->GetLook().aAlpha[1].fStart, 0.0f);
    EXPECT_FLOAT_EQ(tree.pLED->GetLook().aAlpha[1].fCur, 0.5f);
}

TEST(LED, AutoResetShowsOneFrameOnThenFadesOut)
{
    LEDTREE tree("imgOff=\"off\" imgOn=\"on\" animOff=\"fade\" autoReset=\"true\"");
    tree.pLED->Fire(0);   // the plain fire switches on
    EXPECT_EQ(tree.pLED->GetState(), 1);
    EXPECT_FLOAT_EQ(tree.Paint().second, 1.0f);
    EXPECT_EQ(tree.pLED->GetState(), 0);   // by itself, without a second call
    EXPECT_TRUE(tree.pLED->GetAnimState().IsRunning());
    tree.Step(1.0f);
    EXPECT_FLOAT_EQ(tree.Paint().second, 0.0f);
}

TEST(LED, SkinSwitchAndValueFire)
{
    LEDTREE tree("imgOff=\"off\" imgOn=\"on\" switch=\"true\"");
    EXPECT_EQ(tree.pLED->GetState(), 1);
    OZEventList list;
    list.Add(OZAutoInterface<IEvent>(static_cast<IEvent*>(static_cast<IEventValue1<int>*>(tree.pLED))));
    list.Fire<int>(0);
    EXPECT_EQ(tree.pLED->GetState(), 0);
    list.Fire();
    EXPECT_EQ(tree.pLED->GetState(), 1);
}

TEST(LED, SwitchedFromASecondThreadWhileTheUIThreadPaints)
{
    LEDTREE tree("imgOff=\"off\" imgOn=\"on\" anim=\"fade\"");
    std::atomic<bool> bDone{false};
    std::thread midi([&] {
        for (int i = 0; i < 20000; ++i)
            tree.pLED->SetState(i & 1);
        tree.pLED->SetState(1);
        bDone = true;
    });
    int nPaints = 0;
    while (!bDone || nPaints < 10)
    {
        tree.Paint();
        ++nPaints;
    }
    midi.join();
    // The other thread selected the look at once and started no fade.
    EXPECT_FALSE(tree.pLED->GetAnimState().IsRunning());
    EXPECT_EQ(tree.pLED->GetState(), 1);
    EXPECT_FLOAT_EQ(tree.Paint().second, 1.0f);
    EXPECT_FLOAT_EQ(tree.pLED->GetLook().aAlpha[0].fCur, 0.0f);
}

}   // namespace
