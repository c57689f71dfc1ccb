// Track bars: handle placement by orientation, drags past the ends with the cursor correction,
// keys by orientation, the value clipboard, a minimum set by a derived slider, defaults without a
// skin, firing, the value hint's place, and values set from another thread.
#include "controls/ReadoutTestSupport.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZClipboard.h"
#include "core/system/OZSystemClipboard.h"
#include "gui/OZForm.h"
#include "gui/OZHint.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "support/OZTestImportPatch.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

namespace {

const char* const kStyles = "<styles><track name=\"h\" handleSize=\"20 10\" handleConstraints=\"5 5\"/>"
                            "<track name=\"v\" handleSize=\"10 20\" handleConstraints=\"5 5\"/>"
                            "<track name=\"full\" handleSize=\"200 10\"/></styles>";

using TRACK = GuiTest::BUILT<OZTrackBar>;

// Counts the values it is told.
class OZValueLog : public IEventValue1<float>
{
public:
    using IEventValue1<float>::Fire;
    void Fire(float arg_fValue, uint64_t) override
    {
        vfValues.push_back(arg_fValue);
        vnThreads.push_back(GetCurrentThreadId());
    }
    std::vector<float> vfValues;
    std::vector<DWORD> vnThreads;
};

OZAutoInterface<OZValueLog> Listen(OZTrackBar& arg_rTrack)
{
    OZAutoInterface<OZValueLog> piLog(new OZValueLog());
    piLog->Release();
    arg_rTrack.Listen(OZAutoInterface<IEvent>(static_cast<IEvent*>(piLog.PObject())), 0, 0);
    return piLog;
}

OZPoint HandleAt(const OZTrackBar& arg_rTrack)
{
    const OZRect rc = *arg_rTrack.GetHandle()->GetBounds();
    return OZPoint(rc.left, rc.top);
}

void Drag(OZTrackBar& arg_rTrack, int32_t arg_nDx, int32_t arg_nDy, uint32_t arg_bStart)
{
    arg_rTrack.GetHandle()->_evDragMove.Fire<const OZSize&, uint32_t>(OZSize(arg_nDx, arg_nDy), arg_bStart);
}

void Release(OZTrackBar& arg_rTrack)
{
    arg_rTrack.GetHandle()->OnMouseUp(OZPoint(), OZModifiers(1, 0, 0, 0));
}

// A slider that narrows the range from below, as loop-limit sliders do.
class OZLimitedTrack : public OZTrackBar
{
public:
    explicit OZLimitedTrack(OZControl* arg_pParent) : OZTrackBar(1, arg_pParent) { _fMinimum = 0.3f; }
};

TEST(TrackBar, HandlePlacement)
{
    const struct
    {
        const char* pszElement;
        float fValue;
        OZPoint ptHandle;
    } aCases[] = {
        {"<track style=\"h\" rect=\"0 0 200 30\"/>", 0.0f, OZPoint(5, 10)},
        {"<track style=\"h\" rect=\"0 0 200 30\"/>", 1.0f, OZPoint(175, 10)},
        {"<track style=\"h\" rect=\"0 0 200 30\"/>", 0.5f, OZPoint(90, 10)},
        {"<track style=\"v\" horz=\"false\" rect=\"0 0 30 200\"/>", 1.0f, OZPoint(10, 5)},
        {"<track style=\"v\" horz=\"false\" rect=\"0 0 30 200\"/>", 0.0f, OZPoint(10, 175)},
        {"<track style=\"v\" horz=\"false\" rect=\"0 0 30 200\"/>", 0.5f, OZPoint(10, 90)},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.pszElement << " " << c.fValue);
        TRACK track(c.pszElement, nullptr, kStyles);
        track.p->SetValue(c.fValue == 0.0f ? 1.0f : 0.0f, 1);
        track.p->SetValue(c.fValue, 1);
        EXPECT_EQ(HandleAt(*track.p), c.ptHandle);
        // A new size places the handle again.
        track.p->SetBounds(0, 0, track.p->GetBounds()->width, track.p->GetBounds()->height);
        EXPECT_EQ(HandleAt(*track.p), c.ptHandle);
    }
}

TEST(TrackBar, DragPastTheEndsGivesExactlyTheEndsAndCorrectsTheCursor)
{
    TRACK track("<track style=\"h\" rect=\"0 0 200 30\" value=\"0.5\"/>", nullptr, kStyles);
    const auto piLog = Listen(*track.p);
    Drag(*track.p, 1000, 3, 1);
    EXPECT_EQ(track.p->GetValue(), 1.0f);
    EXPECT_EQ(OZTrackBar::GetDragState().bHidden, 1u);
    EXPECT_EQ(OZTrackBar::GetDragState().ptCorrection.x, 0);   // stopped at the end: no correction
    Drag(*track.p, -34, 0, 0);
    EXPECT_FLOAT_EQ(track.p->GetValue(), 0.3f);   // 90 - 34 = 56: (56 - 5) / 170
    EXPECT_EQ(OZTrackBar::GetDragState().ptCorrection.x, -34);
    Drag(*track.p, -1000, 0, 0);
    EXPECT_EQ(track.p->GetValue(), 0.0f);
    EXPECT_EQ(HandleAt(*track.p), OZPoint(5, 10));
    EXPECT_EQ(OZTrackBar::GetDragState().ptCorrection.x, -34);   // back next to the end, not beyond
    EXPECT_EQ(piLog->vfValues, (std::vector<float>{1.0f, 51.0f / 170.0f, 0.0f}));
    Release(*track.p);
    EXPECT_EQ(OZTrackBar::GetDragState().bHidden, 0u);
}

TEST(TrackBar, DragWithoutTravelChangesNothing)
{
    TRACK track("<track style=\"full\" rect=\"0 0 200 30\" value=\"0.5\"/>", nullptr, kStyles);
    const auto piLog = Listen(*track.p);
    Drag(*track.p, 50, 0, 1);
    Drag(*track.p, -50, 0, 0);
    Release(*track.p);
    EXPECT_EQ(track.p->GetValue(), 0.5f);
    EXPECT_TRUE(piLog->vfValues.empty());
}

TEST(TrackBar, KeysFollowTheOrientation)
{
    const struct
    {
        uint32_t nKey;
        float fHorizontal;   // the value after the key, from 0.5
        float fVertical;
    } aCases[] = {
        {VK_RIGHT, 0.6f, 0.5f}, {VK_LEFT, 0.4f, 0.5f}, {VK_UP, 0.5f, 0.6f},     {VK_DOWN, 0.5f, 0.4f},
        {VK_PRIOR, 0.6f, 0.6f}, {VK_NEXT, 0.4f, 0.4f}, {VK_ADD, 0.6f, 0.6f},    {VK_SUBTRACT, 0.4f, 0.4f},
        {VK_END, 1.0f, 1.0f},   {VK_HOME, 0.0f, 0.0f}, {VK_RETURN, 0.5f, 0.5f},
    };
    for (const bool bHorizontal : {true, false})
    {
        TRACK track(bHorizontal ? "<track style=\"h\" rect=\"0 0 200 30\"/>"
                                : "<track style=\"v\" horz=\"false\" rect=\"0 0 30 200\"/>",
                    nullptr, kStyles);
        for (const auto& c : aCases)
        {
            SCOPED_TRACE(testing::Message() << (bHorizontal ? "horizontal " : "vertical ") << c.nKey);
            track.p->SetValue(0.5f, 1);
            track.p->GetHandle()->KeyDown(OZKey(c.nKey, 0), OZModifiers());   // keys reach it through its handle
            EXPECT_FLOAT_EQ(track.p->GetValue(), bHorizontal ? c.fHorizontal : c.fVertical);
        }
        track.p->SetValue(0.5f, 1);
        track.p->GetHandle()->MouseWheel(-240, OZModifiers());
        EXPECT_FLOAT_EQ(track.p->GetValue(), 0.3f);
    }
}

TEST(TrackBar, CopyAndPasteGoThroughTheValueClipboardKnobsShare)
{
    // The user's text on the system clipboard stays as it was.
    HWND hwnd = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_TRUE(OpenClipboard(hwnd));
    EmptyClipboard();
    CloseClipboard();
    OZSystemClipboard::SetText(L"the user's text");
    Clipboard::Set(nullptr);

    TRACK track("<track style=\"h\" rect=\"0 0 200 30\" value=\"0.7\"/>", nullptr, kStyles);
    const OZModifiers kCtrl(0, 1, 0, 0);
    track.p->GetHandle()->KeyDown(OZKey('C', 0), kCtrl);
    EXPECT_EQ(OZSystemClipboard::GetText(), L"the user's text");
    ASSERT_NE(Clipboard::GetFloat(), nullptr);
    EXPECT_FLOAT_EQ(*Clipboard::GetFloat(), 0.7f);

    // A knob's copy pastes into the bar, and the bar's into a knob.
    OZWheel* pWheel = GuiTest::NewChild<OZWheel>(track.pPanel);
    pWheel->KeyDown(OZKey('V', 0), kCtrl);
    EXPECT_FLOAT_EQ(pWheel->GetValue(), 0.7f);
    pWheel->SetValue(0.2f, 1);
    pWheel->KeyDown(OZKey('C', 0), kCtrl);
    track.p->GetHandle()->KeyDown(OZKey('V', 0), kCtrl);
    EXPECT_FLOAT_EQ(track.p->GetValue(), 0.2f);
    // Nothing but a float: the paste does nothing.
    Clipboard::Set(new Clipboard::OZContainer<int>(1));
    track.p->GetHandle()->KeyDown(OZKey('V', 0), kCtrl);
    EXPECT_FLOAT_EQ(track.p->GetValue(), 0.2f);
    Clipboard::Set(nullptr);
    DestroyWindow(hwnd);
}

TEST(TrackBar, MinimumOfADerivedSlider)
{
    TRACK track("", nullptr, kStyles);
    OZLimitedTrack* pTrack = GuiTest::NewChild<OZLimitedTrack>(track.pPanel);
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<track style=\"h\" rect=\"0 0 200 30\" value=\"0.6\"/>"));
    pTrack->ReadSkin(doc.GetRoot(), nullptr);
    pTrack->GetHandle()->KeyDown(OZKey(VK_HOME, 0), OZModifiers());
    EXPECT_FLOAT_EQ(pTrack->GetValue(), 0.3f);
    pTrack->SetValue(0.6f, 1);
    Drag(*pTrack, -1000, 0, 1);
    Release(*pTrack);
    EXPECT_FLOAT_EQ(pTrack->GetValue(), 0.3f);
    pTrack->SetValue(std::numeric_limits<float>::quiet_NaN(), 1);
    EXPECT_FLOAT_EQ(pTrack->GetValue(), 0.3f);
}

TEST(TrackBar, WithoutSkinShowsOneAndDoubleClickRestoresIt)
{
    TRACK track("", nullptr, kStyles);
    OZTrackBar* pTrack = new OZTrackBar(1, track.pPanel);
    pTrack->Release();   // the panel holds it
    EXPECT_EQ(pTrack->GetValue(), 1.0f);
    EXPECT_EQ(pTrack->IsEnabled(), 1u);
    pTrack->SetValue(0.2f, 0);
    pTrack->GetHandle()->MouseDouble(OZPoint(), OZModifiers(4, 0, 0, 0));   // right button: nothing
    EXPECT_FLOAT_EQ(pTrack->GetValue(), 0.2f);
    pTrack->GetHandle()->MouseDouble(OZPoint(), OZModifiers(1, 0, 0, 0));
    EXPECT_EQ(pTrack->GetValue(), 1.0f);
}

TEST(TrackBar, FiringMovesTheHandleAndTellsTheListeners)
{
    TRACK track("<track style=\"h\" rect=\"0 0 200 30\"/>", nullptr, kStyles);
    const auto piLog = Listen(*track.p);
    OZEventList source;
    source.Add(OZAutoInterface<IEvent>(static_cast<IEvent*>(static_cast<IEditorFLOAT*>(track.p))));
    source.Fire<float>(0.5f);
    EXPECT_EQ(HandleAt(*track.p), OZPoint(90, 10));
    source.Fire<float>(0.5f);   // unchanged: nobody is told
    source.Fire<float>(7.0f);   // clamped
    EXPECT_EQ(piLog->vfValues, (std::vector<float>{0.5f, 1.0f}));
    track.p->SetValue(0.25f, 1);   // silent
    EXPECT_EQ(piLog->vfValues.size(), 2u);
}

// A law that writes the value as a percentage.
class OZPercentLaw : public OZHint::OZLaw
{
public:
    OZStrW ToText(OZControl*, float arg_fValue) override
    {
        return std::to_wstring(static_cast<int>(std::lround(arg_fValue * 100))) + L" %";
    }
};

// The outermost form: records the hints that reach it instead of showing them.
class OZHintRecorder : public OZForm
{
public:
    OZHintRecorder() : OZForm(nullptr, std::string(), 0) {}
    void ShowHint(const OZStrW& arg_sText, uint32_t, uint32_t, const OZPoint* arg_pPoint) override
    {
        vsTexts.push_back(arg_sText);
        vptPoints.push_back(arg_pPoint ? *arg_pPoint : OZPoint(-1, -1));
    }
    std::vector<OZStrW> vsTexts;
    std::vector<OZPoint> vptPoints;
};

TEST(TrackBar, ValueHintsOfBarsAndKnobsSitBesideThemInTheOutermostForm)
{
    // A panel with a caption and a border inside a window with its own: the hint's point takes the
    // panel's place and both client areas' places once each.
    GuiTest::FAKEUI ui;
    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse(kStyles));
    OZSkin::LoadStyles(styles.GetRoot());
    auto* pLaw = new OZPercentLaw();
    OZHint::LawEntry("percent") = OZAutoInterface<OZHint::OZLaw>(pLaw);
    pLaw->Release();
    auto* pTop = new OZHintRecorder();
    OZAutoInterface<OZHintRecorder> piTop(pTop);
    pTop->Release();
    pTop->SetBounds(0, 0, 500, 400);
    pTop->SetBorder(4);
    pTop->GetFrame().Layout(20, 0, 0, 0);
    auto* pPanel = new OZForm(pTop, std::string(), 0);
    pPanel->Release();   // the top's list holds it
    pPanel->SetBounds(50, 40, 300, 200);
    pPanel->SetBorder(3);
    pPanel->GetFrame().Layout(16, 0, 0, 0);
    const OZRect rcTopClient = *pTop->GetFrame().GetClient()->GetBounds();
    ASSERT_EQ(rcTopClient.left, 4);
    ASSERT_EQ(rcTopClient.top, 24);
    const OZPoint ptPanel(50 + 4, 40 + 24);   // the panel's form origin in the top's coordinates

    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<client><track id=\"bar\" style=\"h\" rect=\"10 10 200 30\" hintLaw=\"percent\"/>"
                          "<track id=\"fader\" style=\"v\" horz=\"false\" rect=\"220 10 30 150\" hintLaw=\"percent\"/>"
                          "<wheel id=\"knob\" rect=\"260 40 30 30\" hintLaw=\"percent\"/></client>"));
    OZWinUIContext context;
    OZControl::CreateControls(doc.GetRoot(), pPanel->GetFrame().GetClient(), &context);
    auto* pBar = context.GetControl<OZTrackBar>("bar");
    auto* pFader = context.GetControl<OZTrackBar>("fader");
    auto* pKnob = context.GetControl<OZWheel>("knob");
    ASSERT_TRUE(pBar && pFader && pKnob);

    const OZModifiers kLeftButton(1, 0, 0, 0);
    pBar->OnMouseDouble(OZPoint(), kLeftButton);
    pFader->OnMouseDouble(OZPoint(), kLeftButton);
    pKnob->MouseDouble(OZPoint(), kLeftButton);
    ASSERT_EQ(pTop->vptPoints.size(), 3u);
    EXPECT_EQ(pTop->vsTexts[0], L"100 %");
    // Centred below the bar's handle, above the fader's handle, above the knob.
    const OZRect rcBar = pBar->GetHandle()->GetAbsoluteRect();
    const OZRect rcFader = pFader->GetHandle()->GetAbsoluteRect();
    const OZRect rcKnob = pKnob->GetAbsoluteRect();
    EXPECT_EQ(pTop->vptPoints[0], OZPoint(ptPanel.x + rcBar.right - rcBar.width / 2, ptPanel.y + rcBar.bottom + 10));
    EXPECT_EQ(pTop->vptPoints[1], OZPoint(ptPanel.x + rcFader.left + rcFader.width / 2, ptPanel.y + rcFader.top - 10));
    EXPECT_EQ(pTop->vptPoints[2], OZPoint(ptPanel.x + rcKnob.left + 15, ptPanel.y + rcKnob.top - 10));
    // The panel's own client place is in the absolute rectangles already: the knob's top lies
    // 19 + 40 below the panel's origin.
    EXPECT_EQ(rcKnob.top, 3 + 16 + 40);
    OZHint::LawEntry("percent") = nullptr;
    OZSkin::Clear();
}

TEST(TrackBar, ValueFromAnotherThreadIsPlacedAndToldOnTheUIThread)
{
    TRACK track("<track style=\"h\" rect=\"0 0 200 30\" value=\"0\"/>", nullptr, kStyles);
    const auto piLog = Listen(*track.p);
    std::thread([&] { track.p->SetValue(1.0f, 0); }).join();
    EXPECT_EQ(track.p->GetValue(), 1.0f);
    EXPECT_EQ(HandleAt(*track.p), OZPoint(5, 10));   // not moved by the other thread
    EXPECT_TRUE(piLog->vfValues.empty());
    // The paint places the handle but calls no listener: listeners may change the tree it draws.
    track.Paint();
    EXPECT_EQ(HandleAt(*track.p), OZPoint(175, 10));
    EXPECT_TRUE(piLog->vfValues.empty());
    OZTestPump::PumpPending(OZTestPump::HANDLING::Dispatch);
    EXPECT_EQ(piLog->vfValues, std::vector<float>{1.0f});
    EXPECT_EQ(piLog->vnThreads, std::vector<DWORD>{GetCurrentThreadId()});
}

// Counts the messages posted while it is in place.
std::atomic<int> g_nPosts{0};
BOOL WINAPI CountingPostMessage(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    ++g_nPosts;
    using PFN = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
    static const auto s_pfnReal =
        reinterpret_cast<PFN>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "PostMessageW")));
    return s_pfnReal(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
}

TEST(TrackBar, SilentSetsFromAnotherThreadPostNothing)
{
    // The transport read-outs set their position bar from the audio thread on every block: a post
    // costs that thread far more than the store, and the next paint places the handle anyway.
    TRACK track("<track style=\"h\" rect=\"0 0 200 30\" value=\"0\"/>", nullptr, kStyles);
    const auto piLog = Listen(*track.p);
    g_nPosts = 0;
    {
        OZTestImportPatch patch("user32.dll", "PostMessageW", reinterpret_cast<void*>(&CountingPostMessage));
        ASSERT_TRUE(patch.IsSet());
        std::thread([&] {
            for (int i = 1; i <= 1000; ++i)
                track.p->SetValue(static_cast<float>(i) / 1000.0f, 1);
        }).join();
        EXPECT_EQ(g_nPosts.load(), 0);
        // A set the listeners must hear is posted (once for a burst).
        std::thread([&] {
            track.p->SetValue(0.5f, 0);
            track.p->SetValue(0.25f, 0);
        }).join();
        EXPECT_EQ(g_nPosts.load(), 1);
    }
    track.Paint();
    EXPECT_EQ(HandleAt(*track.p), OZPoint(47, 10));   // 5 + 170 x 0.25
    OZTestPump::PumpPending(OZTestPump::HANDLING::Dispatch);
    EXPECT_EQ(piLog->vfValues, std::vector<float>{0.25f});
}

TEST(TrackBar, ValueFromAnotherThreadReachesListenersOfAHiddenBar)
{
    TRACK track("<track style=\"h\" rect=\"0 0 200 30\" value=\"0\" visible=\"false\"/>", nullptr, kStyles);
    const auto piLog = Listen(*track.p);
    std::thread([&] { track.p->SetValue(0.5f, 0); }).join();
    OZTestPump::PumpPending(OZTestPump::HANDLING::Dispatch);   // without any paint
    EXPECT_EQ(HandleAt(*track.p), OZPoint(90, 10));
    EXPECT_EQ(piLog->vfValues, std::vector<float>{0.5f});
    EXPECT_EQ(piLog->vnThreads, std::vector<DWORD>{GetCurrentThreadId()});
}

}   // namespace
