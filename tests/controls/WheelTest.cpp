// The wheel: clamping, drag from the start value with the cursor hidden and put back, keys, wheel
// notches, copy and paste through the program's clipboard, the double-click default, the frame a
// value shows, and the value hint through a law.
#include "support/OZTestListeners.h"
#include "gui/GuiTestSupport.h"
#include "support/OZTestPointer.h"
#include "gui/controls/OZWheel.h"

#include "core/system/OZClipboard.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZForm.h"
#include "gui/OZFrame.h"
#include "gui/OZHint.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <limits>
#include <string>

using GuiTest::SKINNED;
using ValueTest::OZRecorder;

namespace {

const OZModifiers kLeft(1, 0, 0, 0);
const OZModifiers kCtrl(0, 1, 0, 0);

// A 40 x 40 wheel at (10, 10) whose knob and mark strips have the given frame count (20 x 20 each).
struct WHEELTREE : public SKINNED<OZWheel>
{
    explicit WHEELTREE(const std::string& arg_sKeys = "", uint32_t arg_nFrames = 64)
        : SKINNED("<wheel rect=\"10 10 40 40\" image=\"knob\" imageMark=\"mark\" " + arg_sKeys + "/>", "<styles/>",
                  [arg_nFrames](GuiTest::OZFakeWinGL& arg_rWinGL) {
                      for (const wchar_t* pszName : {L"knob", L"mark"})
                      {
                          auto piStrip = arg_rWinGL.GetServer().Query(pszName, -1, -1);
                          piStrip->SetFrameCount(arg_nFrames);
                          piStrip->SetFrameWidth(20);
                          piStrip->SetFrameHeight(20);
                      }
                  }),
          piValues(ValueTest::New<OZRecorder<float>>())
    {
        pControl->Listen(piValues, 5, 0);
    }
    OZWheel* operator->() { return pControl; }
    OZAutoInterface<OZRecorder<float>> piValues;
};

TEST(Wheel, SetValueClampsAndTellsOnlyChanges)
{
    struct CASE
    {
        float fSet, fStored;
        bool bTold;
    };
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const CASE aCases[] = {{0.5f, 0.5f, true},  {0.5f, 0.5f, false}, {1.7f, 1.0f, true}, {1.2f, 1.0f, false},
                           {-0.2f, 0.0f, true}, {0.3f, 0.3f, true},  {fNaN, 0.0f, true}};
    WHEELTREE wheel;
    for (const CASE& c : aCases)
    {
        const size_t nBefore = wheel.piValues->vValues.size();
        const uint32_t nRedraws = wheel.piTop->nInvalidates;
        wheel->SetValue(c.fSet, 0);
        EXPECT_EQ(wheel->GetValue(), c.fStored) << c.fSet;
        EXPECT_EQ(wheel.piValues->vValues.size(), nBefore + (c.bTold ? 1 : 0)) << c.fSet;
        EXPECT_EQ(wheel.piTop->nInvalidates > nRedraws, c.bTold) << c.fSet;
    }
    EXPECT_EQ(wheel.piValues->vnUsers.back(), 5u);
    wheel->SetValue(0.9f, 1);   // silent: stored, nobody told
    EXPECT_EQ(wheel->GetValue(), 0.9f);
    EXPECT_EQ(wheel.piValues->vValues.back(), 0.0f);
}

TEST(Wheel, DragMovesFromTheStartValueAndPutsTheCursorBack)
{
    struct STEP
    {
        int32_t nDy;
        float fValue;
    };
    // Upwards raises; past the range it stops at 1 and, back inside, follows the start again.
    const STEP aSteps[] = {{-100, 0.75f}, {-300, 1.0f}, {-120, 0.85f}, {60, 0.0f}, {20, 0.15f}};
    // Both places near the screen's bottom right, where no other test program shows a window: the
    // pointer over another program's window is reported again whenever that program reads its
    // display events, which can put it back long after the test moved it.
    const int32_t kStartX = GetSystemMetrics(SM_CXSCREEN) - 180, kStartY = GetSystemMetrics(SM_CYSCREEN) - 120;
    const int32_t kAwayX = GetSystemMetrics(SM_CXSCREEN) - 20, kAwayY = GetSystemMetrics(SM_CYSCREEN) - 20;
    std::vector<float> vfValues;
    size_t nTold = 0;
    int nShownBefore = 0, nShownDragging = 0, nShownAfter = 0;
    POINT ptAfter = {};
    float fAfterRelease = 0.0f;
    const bool bSteady = GuiTest::WithSteadyPointer([&] {
        WHEELTREE wheel("value=\"0.25\"");
        vfValues.clear();
        bool bStayed = GuiTest::PutPointer(kStartX, kStartY);
        nShownBefore = ShowCursor(TRUE) - 1;
        ShowCursor(FALSE);
        for (size_t i = 0; i < sizeof(aSteps) / sizeof(aSteps[0]); ++i)
        {
            wheel->OnDrag(OZSize(3, aSteps[i].nDy), i == 0 ? 1 : 0, kLeft);
            vfValues.push_back(wheel->GetValue());
        }
        bStayed = bStayed && GuiTest::PointerIs(kStartX, kStartY);
        nTold = wheel.piValues->vValues.size();
        nShownDragging = ShowCursor(TRUE) - 1;
        ShowCursor(FALSE);

        // Moved away before the release; the release puts it back. A late report of either move can
        // put it where the other left it: only a run where it stays where the release put it counts.
        bStayed = bStayed && GuiTest::PutPointer(kAwayX, kAwayY);
        wheel->OnMouseUp(OZPoint(0, 0), kLeft);
        GetCursorPos(&ptAfter);
        nShownAfter = ShowCursor(TRUE) - 1;
        ShowCursor(FALSE);
        fAfterRelease = wheel->GetValue();
        return bStayed && GuiTest::PointerStays(kStartX, kStartY);
    });
    ASSERT_TRUE(bSteady) << "in no run did the pointer stay where the test put it and the release put it back; "
                         << "the last release left it at " << ptAfter.x << ", " << ptAfter.y;
    for (size_t i = 0; i < vfValues.size(); ++i)
        EXPECT_NEAR(vfValues[i], aSteps[i].fValue, 1e-6f) << aSteps[i].nDy;
    EXPECT_EQ(nTold, 5u);   // every move is told
    EXPECT_EQ(nShownDragging, nShownBefore - 1);
    EXPECT_EQ(ptAfter.x, kStartX);
    EXPECT_EQ(ptAfter.y, kStartY);
    EXPECT_EQ(nShownAfter, nShownBefore);
    EXPECT_NEAR(fAfterRelease, 0.15f, 1e-6f);   // the release changes no value

    // A sense of 0.5 needs twice the way.
    WHEELTREE slow("value=\"0.25\" sense=\"0.5\"");
    slow->OnDrag(OZSize(0, -100), 1, kLeft);
    EXPECT_NEAR(slow->GetValue(), 0.5f, 1e-6f);
    slow->OnMouseUp(OZPoint(0, 0), kLeft);
}

TEST(Wheel, KeysStepTheValue)
{
    struct CASE
    {
        uint32_t nKey;
        OZModifiers modifiers;
        float fValue;
    };
    const OZModifiers kNone, kShift(0, 0, 1, 0), kAlt(0, 0, 0, 1);
    const CASE aCases[] = {
        {VK_PRIOR, kNone, 0.6f}, {VK_UP, kShift, 0.6f},  {VK_RIGHT, kAlt, 0.6f}, {VK_ADD, kNone, 0.6f},
        {VK_NEXT, kNone, 0.4f},  {VK_LEFT, kNone, 0.4f}, {VK_DOWN, kNone, 0.4f}, {VK_SUBTRACT, kNone, 0.4f},
        {VK_END, kNone, 1.0f},   {VK_HOME, kNone, 0.0f}, {'C', kNone, 0.5f},     {'V', kNone, 0.5f},
        {VK_SPACE, kNone, 0.5f},
    };
    WHEELTREE wheel;
    for (const CASE& c : aCases)
    {
        wheel->SetValue(0.5f, 0);
        wheel->KeyDown(OZKey(c.nKey, 0), c.modifiers);
        EXPECT_NEAR(wheel->GetValue(), c.fValue, 1e-6f) << c.nKey;
    }
    wheel->SetValue(0.95f, 0);
    wheel->KeyDown(OZKey(VK_UP, 0), OZModifiers());
    EXPECT_EQ(wheel->GetValue(), 1.0f);
}

TEST(Wheel, NotchesStepWithoutTheBaseWheelListeners)
{
    WHEELTREE wheel("value=\"0.5\"");
    auto piBaseWheel = ValueTest::New<ValueTest::OZPlainCounter>();
    wheel->_evMouseWheel.Add(piBaseWheel, 0);
    for (int i = 0; i < 3; ++i)
        wheel->MouseWheel(120, OZModifiers());
    EXPECT_NEAR(wheel->GetValue(), 0.8f, 1e-6f);
    wheel->MouseWheel(-60, OZModifiers());   // half a notch back
    EXPECT_NEAR(wheel->GetValue(), 0.75f, 1e-6f);
    EXPECT_TRUE(piBaseWheel->vnUsers.empty());
}

TEST(Wheel, CopyOnOnePasteOnAnother)
{
    WHEELTREE source("value=\"0.3\"");
    WHEELTREE target("value=\"0.9\"");
    Clipboard::Set(nullptr);
    target->KeyDown(OZKey('V', 0), kCtrl);   // an empty clipboard pastes nothing
    EXPECT_EQ(target->GetValue(), 0.9f);
    source->KeyDown(OZKey('C', 0), kCtrl);
    ASSERT_NE(Clipboard::GetFloat(), nullptr);
    target->KeyDown(OZKey('V', 0), OZModifiers());   // V alone does nothing
    EXPECT_EQ(target->GetValue(), 0.9f);
    target->KeyDown(OZKey('V', 0), kCtrl);
    EXPECT_EQ(target->GetValue(), 0.3f);
    Clipboard::Set(new Clipboard::OZContainer<int>(1));   // not a float: nothing
    target->SetValue(0.6f, 0);
    target->KeyDown(OZKey('V', 0), kCtrl);
    EXPECT_EQ(target->GetValue(), 0.6f);
    Clipboard::Set(nullptr);
}

TEST(Wheel, LeftDoubleClickRestoresTheDefault)
{
    struct CASE
    {
        const char* pszKeys;
        float fValue, fDefault;
    };
    const CASE aCases[] = {{"value=\"0.4\" valueDef=\"0.7\"", 0.4f, 0.7f},
                           {"value=\"0.4\"", 0.4f, 0.4f},   // no default given: the value
                           {"valueDef=\"2.5\"", 0.0f, 1.0f},
                           {"value=\"-3\" valueDef=\"-1\"", 0.0f, 0.0f}};
    for (const CASE& c : aCases)
    {
        WHEELTREE wheel(c.pszKeys);
        EXPECT_EQ(wheel->GetValue(), c.fValue) << c.pszKeys;
        EXPECT_EQ(wheel->GetDefault(), c.fDefault) << c.pszKeys;
    }
    WHEELTREE wheel("value=\"0.4\" valueDef=\"0.7\"");
    wheel->SetValue(0.1f, 0);
    wheel->MouseDouble(OZPoint(5, 5), OZModifiers(4, 0, 0, 0));
    wheel->MouseDouble(OZPoint(5, 5), OZModifiers(16, 0, 0, 0));
    EXPECT_EQ(wheel->GetValue(), 0.1f);
    wheel->MouseDouble(OZPoint(5, 5), kLeft);
    EXPECT_EQ(wheel->GetValue(), 0.7f);
}

TEST(Wheel, FrameIsTheTruncatedValueAndDisabledHalvesTheOpacity)
{
    struct CASE
    {
        float fValue;
        uint32_t nFrame;
    };
    const CASE aCases[] = {{0.0f, 0}, {0.5f, 31}, {0.999f, 62}, {1.0f, 63}};
    WHEELTREE wheel("enabled=\"false\"");
    auto piKnob = wheel.ui.piWinGL->GetServer().Query(L"knob", -1, -1);
    auto piMark = wheel.ui.piWinGL->GetServer().Query(L"mark", -1, -1);
    for (const CASE& c : aCases)
    {
        wheel->SetValue(c.fValue, 0);
        const auto vDraws = wheel.Paint();
        ASSERT_EQ(vDraws.size(), 2u);   // knob, then mark, centred: (40 - 20) / 2 = 10 into the wheel
        EXPECT_EQ(vDraws[0].sSurface, L"knob");
        EXPECT_EQ(vDraws[1].sSurface, L"mark");
        EXPECT_EQ(vDraws[0].oQuad.topLeft.x, 20);
        EXPECT_FLOAT_EQ(vDraws[0].fOpacity, 0.5f);
        EXPECT_EQ(piKnob->GetFrame(), c.nFrame) << c.fValue;
        EXPECT_EQ(piMark->GetFrame(), c.nFrame) << c.fValue;
    }
}

TEST(Wheel, FocusPictureIsCentredAndShownWhileFocused)
{
    WHEELTREE wheel("imageFoc=\"on\"");   // 20 x 20 in the 40 x 40 wheel
    EXPECT_EQ(wheel->GetFocusRect(), OZRect(10, 10, 20, 20));
    EXPECT_EQ(wheel.Paint().size(), 2u);   // at alpha 0 the focus picture is not drawn
    wheel->OnFocus(1);
    auto vDraws = wheel.Paint();
    ASSERT_EQ(vDraws.size(), 3u);
    EXPECT_EQ(vDraws[2].sSurface, L"on");
    EXPECT_EQ(vDraws[2].oQuad.topLeft.x, 20);
    wheel->OnFocus(0);
    EXPECT_EQ(wheel.Paint().size(), 2u);

    // With an animation the picture fades in on the focus animator's ticks.
    wheel->GetFocusAnimator() = OZAnimator(200, nullptr, 1.0f, OZAnimator::kLinear);
    wheel->GetFocusAnimator().AddListener(OZAutoInterface<OZAnimator::IOnAnimation>(wheel.pControl, 0),
                                          reinterpret_cast<uintptr_t>(&wheel->GetFocusAnimator()));
    wheel->OnFocus(1);
    EXPECT_TRUE(wheel->GetFocusAnimator().IsRunning());
    EXPECT_EQ(wheel->GetFocusLook().fAlpha, 0.0f);
    wheel->OnAnimation(0.5f, reinterpret_cast<uintptr_t>(&wheel->GetFocusAnimator()));
    EXPECT_FLOAT_EQ(wheel->GetFocusLook().fAlpha, 0.5f);
    wheel->GetFocusAnimator().Stop();
}

// ---- value hint ----

class OZPercentLaw : public OZHint::OZLaw
{
public:
    OZStrW ToText(OZControl* arg_pControl, float arg_fValue) override
    {
        return arg_pControl->GetHint() + L" " + std::to_wstring(static_cast<int>(std::lround(arg_fValue * 100)));
    }
};

// A form that records the hints its controls ask for instead of showing them.
class OZHintForm : public OZForm
{
public:
    using OZForm::OZForm;
    void ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate,
                  const OZPoint* arg_pPoint) override
    {
        vsTexts.push_back(arg_sText);
        vnFlags.push_back(arg_bFlag);
        vbImmediate.push_back(arg_bImmediate);
        vptPoints.push_back(arg_pPoint ? *arg_pPoint : OZPoint(-1, -1));
    }
    std::vector<OZStrW> vsTexts;
    std::vector<uint32_t> vnFlags, vbImmediate;
    std::vector<OZPoint> vptPoints;
};

TEST(Wheel, ValueHintComesFromTheLawAboveTheKnob)
{
    GuiTest::FAKEUI ui;
    OZPercentLaw* pLaw = new OZPercentLaw();
    OZHint::LawEntry("percent") = OZAutoInterface<OZHint::OZLaw>(pLaw);
    pLaw->Release();

    OZHintForm* pForm = new OZHintForm(nullptr, "hints", 0);
    OZAutoInterface<OZHintForm> piForm(pForm);
    pForm->Release();
    pForm->SetBounds(0, 0, 300, 200);
    OZWheel* pWheel = new OZWheel(nullptr);
    pForm->ClientAdd(pWheel);
    pWheel->Release();
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<wheel rect=\"50 60 40 30\" hintLaw=\"percent\" hint=\"gain\" value=\"0.25\"/>"));
    pWheel->ReadSkin(doc.GetRoot(), nullptr);
    ASSERT_TRUE(pWheel->GetHintLaw());
    pForm->vsTexts.clear();

    pWheel->OnDrag(OZSize(0, -50), 1, kLeft);
    pWheel->OnMouseUp(OZPoint(0, 0), kLeft);
    pWheel->MouseDouble(OZPoint(0, 0), kLeft);
    ASSERT_EQ(pForm->vsTexts.size(), 2u);
    EXPECT_EQ(pForm->vsTexts[0], L"NL->gain! 50");   // the hint text is a language key
    EXPECT_EQ(pForm->vsTexts[1], L"NL->gain! 25");   // back at the default
    EXPECT_EQ(pForm->vnFlags[0], 2u);
    EXPECT_EQ(pForm->vbImmediate[0], 1u);
    // Centred, 10 pixels above the knob, moved by the client part's place in the form.
    const OZRect rcWheel = pWheel->GetAbsoluteRect();
    const OZRect* pClient = pForm->GetFrame().GetClient()->GetBounds();
    EXPECT_EQ(pForm->vptPoints[0], OZPoint(rcWheel.left + 20 + pClient->left, rcWheel.top - 10 + pClient->top));

    // Without a law the plain hint passes on unchanged.
    pWheel->SetHintLaw(nullptr);
    pWheel->ShowHint(L"", 1, 0, nullptr);
    ASSERT_EQ(pForm->vsTexts.size(), 3u);
    EXPECT_EQ(pForm->vsTexts[2], L"NL->gain!");
    EXPECT_EQ(pForm->vptPoints[2], OZPoint(-1, -1));
    OZHint::LawEntry("percent") = nullptr;
}

}   // namespace
