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

// An LED built from a skin element in a panel, with the renderer set and its pictures loaded.
struct LEDTREE
{
    explicit LEDTREE(const std::string& arg_sElement)
    {
        OZSkin::Clear();
        OZXmlDocument styles = OZXmlDocument::New();
        EXPECT_TRUE(styles.Parse(kStyles));
        OZSkin::LoadStyles(styles.GetRoot());
        ui.piWinGL->GetServer().SetImageSize(L"off", 20, 20);
        ui.piWinGL->GetServer().SetImageSize(L"on", 20, 20);
        piTop = NewRoot();
        pPanel = NewChild<OZControl>(piTop.PObject());
        pPanel->SetBounds(0, 0, 200, 100);
        pLED = NewChild<OZLED>(pPanel);
        pLED->SetBounds(30, 40, 25, 24);
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Parse(arg_sElement));
        pLED->ReadSkin(doc.GetRoot(), nullptr);
        piTop->SetRenderer(ui.piRenderer);
        pLED->Validate();
    }
    ~LEDTREE() { OZSkin::Clear(); }

    // The opacities the last paint drew the off and on pictures with (0 when not drawn).
    std::pair<float, float> Paint()
    {
        ui.piWinGL->vCalls.clear();
        pPanel->Render(0);
        std::pair<float, float> result(0.0f, 0.0f);
        for (const auto& rCall : ui.piWinGL->CallsOf("Draw"))
            (rCall.sSurface == L"off" ? result.first : result.second) = rCall.fOpacity;
        return result;
    }
    void Step(float arg_fT) { pLED->OnAnimation(arg_fT, reinterpret_cast<uintptr_t>(&pLED->GetAnimState())); }

    GuiTest::FAKEUI ui;
    OZAutoInterface<GuiTest::OZCountingControl> piTop;
    OZControl* pPanel;
    OZLED* pLED;
};

TEST(LED, IsCentredAndDisabled)
{
    LEDTREE tree("<led imgOff=\"off\" imgOn=\"on\"/>");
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
        const char* pszElement;
        float fOnAfterSwitch;    // the on picture's opacity right after SetState(1)
        float fOffAfterSwitch;   // the off picture's opacity right after SetState(0), once fully on
        bool bFadesIn;
    };
    const CASE aCases[] = {
        {"<led imgOff=\"off\" imgOn=\"on\" anim=\"fade\"/>", 0.0f, 0.0f, true},
        {"<led imgOff=\"off\" imgOn=\"on\" animOff=\"fade\"/>", 1.0f, 0.0f, false},
        {"<led imgOff=\"off\" imgOn=\"on\" anim=\"unknown\" animOff=\"fade\"/>", 1.0f, 0.0f, false},
        {"<led imgOff=\"off\" imgOn=\"on\"/>", 1.0f, 1.0f, false},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszElement);
        LEDTREE tree(c.pszElement);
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
    LEDTREE tree("<led imgOff=\"off\" imgOn=\"on\" anim=\"fade\"/>");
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
    LEDTREE tree("<led imgOff=\"off\" imgOn=\"on\" animOff=\"fade\" autoReset=\"true\"/>");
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
    LEDTREE tree("<led imgOff=\"off\" imgOn=\"on\" switch=\"true\"/>");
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
    LEDTREE tree("<led imgOff=\"off\" imgOn=\"on\" anim=\"fade\"/>");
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
