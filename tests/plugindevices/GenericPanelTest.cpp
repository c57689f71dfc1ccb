// The VST device's generic parameter panel: one row per parameter, at most five showing; a slider
// sets its parameter once; a change the plug-in reports from another thread moves the slider on the
// UI thread only, once, and is not sent back; a single parameter scrolls to the top; where the
// panel opens; and a learnt MIDI link that survives saving and loading with the panel closed.
#include "core/objects/OZMethod.h"
#include "gui/OZDockable.h"
#include "gui/controls/OZScrollBox.h"
#include "gui/controls/OZTrackBar.h"
#include "rack/midi/OZMIDI.h"
#include "support/OZTestPump.h"

#include "PluginDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace {

// Counts a slider's value events.
struct OZValueCount
{
    void OnValue(float arg_fValue)
    {
        ++nFired;
        fLast = arg_fValue;
    }
    int nFired = 0;
    float fLast = -1.0f;
};

int32_t PanelHeightFor(OZDockable& arg_rPanel, const OZVector<OZTrackBar*>& arg_rvpSliders, uint32_t arg_nRows)
{
    auto* pRow = dynamic_cast<OZControl*>(arg_rvpSliders.back()->GetParent());
    // The slider may sit deeper in its row: the row is the scroll box's child.
    while (pRow && pRow->GetParent() && !dynamic_cast<OZScrollBox*>(pRow->GetParent()) &&
           dynamic_cast<OZControl*>(pRow->GetParent()))
    {
        auto* pUp = dynamic_cast<OZControl*>(pRow->GetParent());
        if (dynamic_cast<OZScrollBox*>(pUp->GetParent()))
        {
            pRow = pUp;
            break;
        }
        pRow = pUp;
    }
    return arg_rPanel.GetFrame().GetCaption()->GetBounds()->height +
           static_cast<int32_t>(arg_nRows) * pRow->GetBounds()->height + 2 * arg_rPanel.GetBorder();
}

}   // namespace

TEST(GenericPanel, SevenParametersShowFiveRowsAndThreeShowThree)
{
    struct CASE
    {
        const wchar_t* pszVariant;
        size_t nParams;
        uint32_t nRows;
    };
    const CASE asCases[] = {{L"Params7", 7, 5}, {L"Gain", 3, 3}};
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(testing::Message() << rCase.nParams << " parameters");
        Vst2Test::OZTestModule module{rCase.pszVariant};
        PluginDeviceTest::OZPluginHarness harness;
        // A new device of a plug-in without an editor opens the generic panel.
        auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(rCase.pszVariant));
        ASSERT_TRUE(piDevice);
        OZDockable* pPanel = piDevice->GetGenericPanel();
        ASSERT_NE(pPanel, nullptr);
        EXPECT_TRUE(pPanel->IsVisible());
        const OZVector<OZTrackBar*>& vpSliders = piDevice->GetParamControls();
        ASSERT_EQ(vpSliders.size(), rCase.nParams);
        ASSERT_EQ(piDevice->GetValueLabels().size(), rCase.nParams);
        for (size_t i = 0; i < rCase.nParams; ++i)
        {
            ASSERT_NE(vpSliders[i], nullptr) << i;
            ASSERT_NE(piDevice->GetValueLabels()[i], nullptr) << i;
            EXPECT_FLOAT_EQ(vpSliders[i]->GetValue(),
                            static_cast<float>(piDevice->GetPlugin()->ParamGetAll()[i].fValue));
            EXPECT_EQ(piDevice->GetValueLabels()[i]->GetText(),
                      piDevice->GetPlugin()->ParamDisplayGet(static_cast<uint32_t>(i)));
        }
        EXPECT_EQ(pPanel->GetBounds()->height, PanelHeightFor(*pPanel, vpSliders, rCase.nRows));
        EXPECT_EQ(pPanel->GetFrame().GetCaption()->GetTitle()->GetText(), piDevice->GetPlugin()->PathGet().sName);
        // Never placed: centred on the form.
        const OZRect rc = *pPanel->GetBounds();
        EXPECT_EQ(rc.left, static_cast<int32_t>((900 - rc.width) * 0.5 + 0.5));
        EXPECT_EQ(rc.top, static_cast<int32_t>((700 - rc.height) * 0.5 + 0.5));
    }
}

TEST(GenericPanel, ASliderSetsItsParameterOnce)
{
    Vst2Test::OZTestModule module{L"Params7"};
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Params7"));
    ASSERT_TRUE(piDevice);
    ASSERT_EQ(piDevice->GetParamControls().size(), 7u);
    const uint32_t nSets = module.Log().nSetParameterCalls;
    piDevice->GetParamControls()[5]->SetValue(0.625f, 0);
    EXPECT_EQ(module.Log().nSetParameterCalls, nSets + 1);
    EXPECT_FLOAT_EQ(static_cast<float>(piDevice->GetPlugin()->ParamGetAll()[5].fValue), 0.625f);
    EXPECT_EQ(piDevice->GetValueLabels()[5]->GetText(), piDevice->GetPlugin()->ParamDisplayGet(5));
}

TEST(GenericPanel, APresetChangeShowsTheValuesThePluginTookWithoutAnEcho)
{
    Vst2Test::OZTestModule module{L"Params7"};
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Params7"));
    ASSERT_TRUE(piDevice);
    ASSERT_EQ(piDevice->GetParamControls().size(), 7u);
    // Program 2 sets the first parameter to 0.1 without reporting it; program 0 back to 0.5.
    for (const float fExpected : {0.1f, 0.5f})
    {
        SCOPED_TRACE(fExpected);
        const uint32_t nSets = module.Log().nSetParameterCalls;
        piDevice->PresetSet(fExpected == 0.1f ? 2 : 0);
        EXPECT_FLOAT_EQ(static_cast<float>(piDevice->GetPlugin()->ParamGetAll()[0].fValue), fExpected);
        EXPECT_FLOAT_EQ(piDevice->GetParamControls()[0]->GetValue(), fExpected);
        EXPECT_EQ(piDevice->GetValueLabels()[0]->GetText(), piDevice->GetPlugin()->ParamDisplayGet(0));
        EXPECT_EQ(module.Log().nSetParameterCalls, nSets);
    }
}

TEST(GenericPanel, AutomationFromAnotherThreadMovesTheSliderOnTheUIThreadWithoutAnEcho)
{
    Vst2Test::OZTestModule module{L"Params7"};
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Params7"));
    ASSERT_TRUE(piDevice);
    OZTrackBar* pSlider = piDevice->GetParamControls()[6];
    ASSERT_NE(pSlider, nullptr);
    const float fBefore = pSlider->GetValue();
    OZValueCount count;
    pSlider->Listen(OZMethodValue1<OZValueCount, float>::Create(&count, &OZValueCount::OnValue), 0, 0);
    const uint32_t nSets = module.Log().nSetParameterCalls;

    // Three reports in a burst, as a plug-in's process call makes them.
    std::thread automation([&] {
        module.CallHost(audioMasterAutomate, 6, 0, nullptr, 0.1f);
        module.CallHost(audioMasterAutomate, 6, 0, nullptr, 0.2f);
        module.CallHost(audioMasterAutomate, 6, 0, nullptr, 0.875f);
    });
    automation.join();
    EXPECT_FLOAT_EQ(pSlider->GetValue(), fBefore);   // nothing moved off the UI thread
    EXPECT_EQ(count.nFired, 0);

    OZTestPump::PumpPending();
    DeviceTest::OZDeviceHarness::ReleasePass();
    EXPECT_FLOAT_EQ(pSlider->GetValue(), 0.875f);
    EXPECT_EQ(count.nFired, 1);
    EXPECT_EQ(module.Log().nSetParameterCalls, nSets);   // not sent back to the plug-in
    // The last row came into view.
    ASSERT_NE(piDevice->GetParamArea(), nullptr);
    EXPECT_FLOAT_EQ(piDevice->GetParamArea()->GetVertPos(), 1.0f);

    // A report on the UI thread moves the slider at once, still without an echo.
    module.CallHost(audioMasterAutomate, 0, 0, nullptr, 0.3f);
    EXPECT_FLOAT_EQ(piDevice->GetParamControls()[0]->GetValue(), 0.3f);
    EXPECT_EQ(module.Log().nSetParameterCalls, nSets);
    EXPECT_FLOAT_EQ(piDevice->GetParamArea()->GetVertPos(), 0.0f);
    // Indexes beyond the sliders are ignored.
    module.CallHost(audioMasterAutomate, 7, 0, nullptr, 0.3f);
    module.CallHost(audioMasterAutomate, -1, 0, nullptr, 0.3f);
}

TEST(GenericPanel, ASingleParameterScrollsToTheTop)
{
    Vst2Test::OZTestModule module{L"Gain"};
    module.pfnOption(kTestVst2OptionParams, 1);
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
    ASSERT_TRUE(piDevice);
    ASSERT_EQ(piDevice->GetParamControls().size(), 1u);
    piDevice->OnParam(0, 0.4f, 0);
    EXPECT_FLOAT_EQ(piDevice->GetParamControls()[0]->GetValue(), 0.4f);
    EXPECT_FLOAT_EQ(piDevice->GetParamArea()->GetVertPos(), 0.0f);
}

TEST(GenericPanel, ThousandsOfParametersMakeOnlyTheRowsInView)
{
    Vst2Test::OZTestModule module{L"Gain"};
    module.pfnOption(kTestVst2OptionParams, 65536);
    PluginDeviceTest::OZPluginHarness harness;
    auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
    ASSERT_TRUE(piDevice);
    const OZVector<OZTrackBar*>& vpSliders = piDevice->GetParamControls();
    ASSERT_EQ(vpSliders.size(), 65536u);
    auto Made = [&] {
        return static_cast<size_t>(std::count_if(vpSliders.begin(), vpSliders.end(), [](OZTrackBar* p) { return p; }));
    };
    // The first rows are there at once; the list scrolls over all of them.
    const size_t nAtOnce = Made();
    EXPECT_GE(nAtOnce, 5u);
    EXPECT_LE(nAtOnce, 100u);
    OZScrollBox* pArea = piDevice->GetParamArea();
    ASSERT_NE(pArea, nullptr);
    EXPECT_GT(pArea->GetExtent().height, 65536 * 10);

    // A change the plug-in reports far down brings its row into view, made then with the value.
    piDevice->OnParam(65535, 0.3f, 0);
    EXPECT_FLOAT_EQ(pArea->GetVertPos(), 1.0f);
    ASSERT_NE(vpSliders[65535], nullptr);
    EXPECT_FLOAT_EQ(vpSliders[65535]->GetValue(), 0.3f);
    EXPECT_EQ(piDevice->GetValueLabels()[65535]->GetText(), piDevice->GetPlugin()->ParamDisplayGet(65535));
    EXPECT_LE(Made(), nAtOnce + 10);
    // The middle, by its value: made on the way there.
    piDevice->OnParam(30000, 0.6f, 0);
    ASSERT_NE(vpSliders[30000], nullptr);
    EXPECT_FLOAT_EQ(vpSliders[30000]->GetValue(), 0.6f);
}

TEST(GenericPanel, APanelSavedOpenReopensWhereItWas)
{
    Vst2Test::OZTestModule module{L"Gain"};
    PluginDeviceTest::OZPluginHarness harness;
    std::unique_ptr<IDevice::IState> piSaved;
    {
        auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Gain"));
        ASSERT_TRUE(piDevice);
        ASSERT_NE(piDevice->GetGenericPanel(), nullptr);
        piDevice->GetGenericPanel()->MoveTo(37, 45);
        piDevice->StateUpdate();
        piSaved.reset(PluginDeviceTest::RoundTrip(*piDevice->GetState()));
    }
    DeviceTest::OZDeviceHarness::ReleasePass();
    auto* pSaved = dynamic_cast<OZVST2::OZStateEx*>(piSaved.get());
    ASSERT_NE(pSaved, nullptr);
    EXPECT_EQ(pSaved->nEditorExtVis, 1);
    EXPECT_EQ(pSaved->nEditorIntVis, 0);
    EXPECT_EQ(pSaved->ptEditorExtPos, OZPoint(37, 45));
    auto piDevice = harness.Make<OZVST2>(*pSaved);
    ASSERT_TRUE(piDevice);
    ASSERT_NE(piDevice->GetGenericPanel(), nullptr);
    EXPECT_TRUE(piDevice->GetGenericPanel()->IsVisible());
    EXPECT_EQ(piDevice->GetGenericPanel()->GetBounds()->left, 37);
    EXPECT_EQ(piDevice->GetGenericPanel()->GetBounds()->top, 45);
}

TEST(GenericPanel, ALearntLinkSurvivesSaveAndLoadWithThePanelClosed)
{
    Vst2Test::OZTestModule module{L"Params7"};
    PluginDeviceTest::OZPluginHarness harness;
    OZMIDI::LINK link;
    link.nDevice = 2;
    link.nChannel = 9;
    link.nController = 74;
    std::unique_ptr<IDevice::IState> piSaved;
    {
        auto piDevice = harness.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Params7"));
        ASSERT_TRUE(piDevice);
        ASSERT_EQ(piDevice->GetParamControls().size(), 7u);
        OZMIDI::SetLink(piDevice->GetParamControls()[3], link, 0);
        piDevice->GetGenericPanel()->Show(0, 1);
        piDevice->StateUpdate();
        piSaved.reset(PluginDeviceTest::RoundTrip(*piDevice->GetState()));
    }
    DeviceTest::OZDeviceHarness::ReleasePass();
    auto* pSaved = dynamic_cast<OZVST2::OZStateEx*>(piSaved.get());
    ASSERT_NE(pSaved, nullptr);
    EXPECT_EQ(pSaved->nEditorExtVis, 0);
    ASSERT_EQ(pSaved->vParamLinks.size(), 1u);
    EXPECT_EQ(pSaved->vParamLinks[0].nIndex, 3u);

    // Loaded: the panel is built (hidden) so that the link is live again.
    std::unique_ptr<IDevice::IState> piSecond;
    {
        auto piDevice = harness.Make<OZVST2>(*pSaved);
        ASSERT_TRUE(piDevice);
        ASSERT_NE(piDevice->GetGenericPanel(), nullptr);
        EXPECT_FALSE(piDevice->GetGenericPanel()->IsVisible());
        EXPECT_EQ(OZMIDI::GetLink(piDevice->GetParamControls()[3]), link);
        EXPECT_FALSE(OZMIDI::GetLink(piDevice->GetParamControls()[2]).IsLinked());
        // Saved again without ever opening the panel: the link is still there.
        piDevice->StateUpdate();
        piSecond.reset(PluginDeviceTest::RoundTrip(*piDevice->GetState()));
    }
    DeviceTest::OZDeviceHarness::ReleasePass();
    auto* pSecond = dynamic_cast<OZVST2::OZStateEx*>(piSecond.get());
    ASSERT_NE(pSecond, nullptr);
    ASSERT_EQ(pSecond->vParamLinks.size(), 1u);
    EXPECT_EQ(pSecond->vParamLinks[0].nIndex, 3u);
    EXPECT_EQ(pSecond->vParamLinks[0].link, link);
}
