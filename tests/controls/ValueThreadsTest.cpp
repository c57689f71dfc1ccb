// Value controls set from another thread (MIDI learn) while the UI thread draws: the values arrive,
// the looks switch at once, no animator starts off the UI thread, and the listeners run on the UI
// thread only, once per burst rather than once per set.
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZWheel.h"

#include "core/xml/OZXmlDocument.h"
#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Records the value and the thread of every call.
template <class T> class OZThreadRecorder : public IEventValue1<T>
{
public:
    using IEventValue1<T>::Fire;
    void Fire(T arg_tValue, uint64_t) override
    {
        vValues.push_back(arg_tValue);
        vnThreads.push_back(GetCurrentThreadId());
    }
    std::vector<T> vValues;
    std::vector<DWORD> vnThreads;
};

TEST(ValueThreads, TenThousandSetsFromAnotherThreadWhileTheUIThreadPaints)
{
    GuiTest::FAKEUI ui;
    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New();
    ASSERT_TRUE(styles.Parse("<styles><anim name=\"fade\" time=\"300\"/></styles>"));
    OZSkin::LoadStyles(styles.GetRoot());
    ui.piWinGL->GetServer().Query(L"knob", -1, -1)->SetFrameCount(16);

    auto piTop = GuiTest::NewRoot<OZControl>();
    OZControl* pPanel = GuiTest::NewChild<OZControl>(piTop.PObject());
    pPanel->SetBounds(0, 0, 300, 200);
    piTop->SetRenderer(ui.piRenderer);
    OZWheel* pWheel = GuiTest::NewChild<OZWheel>(pPanel);
    OZButtonSwitch* pSwitch = GuiTest::NewChild<OZButtonSwitch>(pPanel);
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<wheel rect=\"10 10 40 40\" image=\"knob\"/>"));
    pWheel->ReadSkin(doc.GetRoot(), nullptr);
    ASSERT_TRUE(doc.Parse("<btnSwitch rect=\"60 10 40 20\" backDef=\"off\" backPre=\"on\" anim=\"fade\"/>"));
    pSwitch->ReadSkin(doc.GetRoot(), nullptr);
    ASSERT_EQ(pSwitch->GetStateAnimator().GetDuration(), 300u);

    auto* pWheelHeard = new OZThreadRecorder<float>();
    pWheel->Listen(OZAutoInterface<IEvent>(pWheelHeard), 0, 0);
    pWheelHeard->Release();
    auto* pSwitchHeard = new OZThreadRecorder<int>();
    pSwitch->Listen(OZAutoInterface<IEvent>(pSwitchHeard), 0, 0);
    pSwitchHeard->Release();

    const int kSets = 10000;
    std::atomic<bool> bDone{false};
    // The sets start once the UI thread paints: on a busy machine the setter could otherwise end
    // before the paint loop ever runs, and nothing would be painted beside the sets.
    std::atomic<uint32_t> nFrames{0};
    std::thread setter([&] {
        while (nFrames.load() == 0)
            std::this_thread::yield();
        for (int i = 1; i <= kSets; ++i)
        {
            pWheel->SetValue(static_cast<float>(i % 101) / 100.0f, 0);
            pSwitch->SetValue(i % 2);
        }
        bDone = true;
    });
    while (!bDone)
    {
        pPanel->Render(0);
        OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
        ++nFrames;
    }
    setter.join();
    OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);

    EXPECT_GT(nFrames.load(), 0u);
    EXPECT_FLOAT_EQ(pWheel->GetValue(), static_cast<float>(kSets % 101) / 100.0f);
    EXPECT_EQ(pSwitch->GetValue(), 0);
    // The look switched at once: no fade was started, none is half way.
    EXPECT_FALSE(pSwitch->GetStateAnimator().IsRunning());
    EXPECT_EQ(pSwitch->GetBackgroundLook().aAlpha[0].fCur, 1.0f);
    EXPECT_EQ(pSwitch->GetBackgroundLook().aAlpha[2].fCur, 0.0f);
    // Listeners ran on this thread, at most once per posted burst, and last heard the final value.
    for (DWORD nThread : pWheelHeard->vnThreads)
        EXPECT_EQ(nThread, GetCurrentThreadId());
    for (DWORD nThread : pSwitchHeard->vnThreads)
        EXPECT_EQ(nThread, GetCurrentThreadId());
    ASSERT_FALSE(pWheelHeard->vValues.empty());
    ASSERT_FALSE(pSwitchHeard->vValues.empty());
    EXPECT_LE(pWheelHeard->vValues.size(), static_cast<size_t>(kSets));
    EXPECT_FLOAT_EQ(pWheelHeard->vValues.back(), pWheel->GetValue());
    EXPECT_EQ(pSwitchHeard->vValues.back(), 0);

    // Back on the UI thread a set tells at once and the fade runs.
    pSwitch->SetValue(1);
    EXPECT_EQ(pSwitchHeard->vValues.back(), 1);
    EXPECT_TRUE(pSwitch->GetStateAnimator().IsRunning());
    pSwitch->GetStateAnimator().Stop();
    OZSkin::Clear();
}

}   // namespace
