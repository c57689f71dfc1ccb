#include "core/threads/OZAnimator.h"
#include "core/threads/OZTimer.h"

#include "support/OZTestPump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

// A plain message loop, as the clocks see one.
using OZTestPump::PumpFor;
using OZTestPump::PumpUntil;

namespace {

class OZOnTick : public virtual OZInterface, public OZTimer::IOnTimer
{
public:
    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override
    {
        ++nCalls;
        nLastInterval = arg_nInterval;
        nLastUser = arg_nUserValue;
        if (fOnTimer)
            fOnTimer();
    }
    int nCalls = 0;
    uint32_t nLastInterval = 0;
    uint64_t nLastUser = 0;
    std::function<void()> fOnTimer;
};

class OZOnStep : public virtual OZInterface, public OZAnimator::IOnAnimation
{
public:
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override
    {
        vfValues.push_back(arg_fValue);
        nLastUser = arg_nUserValue;
        if (fOnStep)
            fOnStep(arg_fValue);
    }
    OZVector<float> vfValues;
    uint64_t nLastUser = 0;
    std::function<void(float)> fOnStep;
};

template <class T> OZAutoInterface<T> Make()
{
    T* p = new T;
    OZAutoInterface<T> pi(p);
    p->Release();
    return pi;
}

TEST(Timer, OneShotRestartedFromItsListenerFiresAgain)
{
    auto piTick = Make<OZOnTick>();
    OZTimer timer(20, piTick, 7);
    piTick->fOnTimer = [&] {
        EXPECT_FALSE(timer.IsRunning());   // stopped before the listeners run
        if (piTick->nCalls < 3)
            timer.Start(1);
    };
    timer.Start(1);
    ASSERT_TRUE(timer.IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return piTick->nCalls >= 3; }));
    EXPECT_EQ(piTick->nLastInterval, 20u);
    EXPECT_EQ(piTick->nLastUser, 7u);
    PumpFor(100);
    EXPECT_EQ(piTick->nCalls, 3);   // not re-armed the third time: it stays stopped
    EXPECT_FALSE(timer.IsRunning());
}

TEST(Timer, PeriodicStaysPeriodicAndIntervalChangesKeepTheKind)
{
    auto piTick = Make<OZOnTick>();
    OZTimer timer(15, piTick, 0);
    timer.Start(0);
    timer.Start(1);   // already running: the one-shot flag is not taken
    EXPECT_FALSE(timer.IsOneShot());
    ASSERT_TRUE(PumpUntil([&] { return piTick->nCalls >= 3; }));
    EXPECT_TRUE(timer.IsRunning());

    timer.SetInterval(25);   // restarts, still periodic
    const int nBefore = piTick->nCalls;
    ASSERT_TRUE(PumpUntil([&] { return piTick->nCalls >= nBefore + 2; }));
    EXPECT_EQ(piTick->nLastInterval, 25u);

    // The same interval again is no change: were the timer restarted by each call (every pass of
    // the loop, far more often than its period), it would never tick.
    timer.SetInterval(200);
    const int nSame = piTick->nCalls;
    ASSERT_TRUE(PumpUntil([&] {
        timer.SetInterval(200);
        return piTick->nCalls >= nSame + 2;
    }));

    timer.SetInterval(0);   // a zero interval leaves it stopped
    EXPECT_FALSE(timer.IsRunning());
    timer.Start(0);
    EXPECT_FALSE(timer.IsRunning());
    const int nStopped = piTick->nCalls;
    PumpFor(80);
    EXPECT_EQ(piTick->nCalls, nStopped);
}

TEST(Timer, ListenersAreListedOnceAndMayDestroyTheTimer)
{
    auto piFirst = Make<OZOnTick>();
    auto piSecond = Make<OZOnTick>();
    auto* pTimer = new OZTimer(10, piFirst, 1);
    pTimer->AddListener(piFirst, 2);   // the same object again: its first user value stays
    pTimer->AddListener(piSecond, 3);
    piFirst->fOnTimer = [&] {
        delete pTimer;   // the firing must stop here, not walk a dead list
        pTimer = nullptr;
    };
    pTimer->Start(0);
    ASSERT_TRUE(PumpUntil([&] { return pTimer == nullptr; }));
    PumpFor(60);
    EXPECT_EQ(piFirst->nCalls, 1);
    EXPECT_EQ(piFirst->nLastUser, 1u);
    EXPECT_EQ(piSecond->nCalls, 0);
}

TEST(Timer, EachThreadRunsItsTimersOnItsOwnSinkWindow)
{
    // The plug-in runs its UI on a thread of its own: its timers tick there, also after an earlier
    // UI thread has ended.
    for (int nRun = 0; nRun < 2; ++nRun)
    {
        DWORD nFiredOn = 0;
        bool bFired = false;
        std::thread ui([&] {
            auto piTick = Make<OZOnTick>();
            piTick->fOnTimer = [&] {
                nFiredOn = GetCurrentThreadId();
                bFired = true;
            };
            OZTimer timer(10, piTick, 0);
            timer.Start(1);
            bFired = PumpUntil([&] { return bFired; }) && bFired;
            nFiredOn = nFiredOn == GetCurrentThreadId() ? 1 : 0;
        });
        ui.join();
        EXPECT_TRUE(bFired);
        EXPECT_EQ(nFiredOn, 1u);
    }
}

TEST(Animator, CurveValues)
{
    // Linear: t itself; from t = 1 on exactly 1.
    OZAnimator linear(100, nullptr, 1.0f, OZAnimator::kLinear);
    EXPECT_FLOAT_EQ(linear.ValueAt(0.25f), 0.25f);
    EXPECT_EQ(linear.ValueAt(1.0f), 1.0f);
    EXPECT_EQ(linear.ValueAt(3.5f), 1.0f);

    // Sine with k = 1: a quarter sine over the phase 3.141592 - asin(1).
    OZAnimator sine(100, nullptr, 1.0f, OZAnimator::kSine);
    const float fPhase1 = 3.141592f - asinf(1.0f);
    EXPECT_EQ(sine.ValueAt(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(sine.ValueAt(0.5f), sinf(0.5f * fPhase1));

    // Sine with k = 1.05 overshoots to k and comes back to 1 at the end.
    OZAnimator bounce(750, nullptr, 1.05f, OZAnimator::kSine);
    const float fPhase = 3.141592f - asinf(1.0f / 1.05f);
    EXPECT_NEAR(bounce.ValueAt(3.141592f / (2.0f * fPhase)), 1.05f, 1e-5f);
    EXPECT_NEAR(bounce.ValueAt(0.9999f), 1.0f, 1e-3f);
    EXPECT_EQ(bounce.ValueAt(1.0f), 1.0f);

    // Cosine starts at k and falls.
    OZAnimator cosine(100, nullptr, 1.0f, OZAnimator::kCosine);
    EXPECT_EQ(cosine.ValueAt(0.0f), 1.0f);
    EXPECT_LT(cosine.ValueAt(0.5f), 1.0f);

    // An overshoot below 1 counts as 1 rather than making the curve undefined.
    OZAnimator low(100, nullptr, 0.5f, OZAnimator::kSine);
    EXPECT_EQ(low.GetK(), 1.0f);
    EXPECT_FALSE(std::isnan(low.ValueAt(0.5f)));
}

TEST(Animator, SineEndsAtExactlyOneAndStops)
{
    auto piStep = Make<OZOnStep>();
    OZAnimator animator(60, piStep, 1.0f, OZAnimator::kSine);
    ASSERT_TRUE(animator.Start(0, 0));
    EXPECT_EQ(animator.GetValue(), 0.0f);
    ASSERT_TRUE(PumpUntil([&] { return !animator.IsRunning(); }));
    ASSERT_FALSE(piStep->vfValues.empty());
    EXPECT_EQ(piStep->vfValues.back(), 1.0f);
    EXPECT_EQ(animator.GetValue(), 1.0f);
    for (size_t i = 1; i < piStep->vfValues.size(); ++i)
        EXPECT_GE(piStep->vfValues[i], piStep->vfValues[i - 1]);
    const size_t nTicks = piStep->vfValues.size();
    PumpFor(60);
    EXPECT_EQ(piStep->vfValues.size(), nTicks);
}

TEST(Animator, ReversedLinearEndsAtZero)
{
    auto piStep = Make<OZOnStep>();
    OZAnimator animator(50, piStep, 1.0f, OZAnimator::kLinear);
    ASSERT_TRUE(animator.Start(1, 0));
    EXPECT_EQ(animator.GetValue(), 1.0f);
    ASSERT_TRUE(PumpUntil([&] { return !animator.IsRunning(); }));
    ASSERT_FALSE(piStep->vfValues.empty());
    EXPECT_EQ(piStep->vfValues.back(), 0.0f);
    for (float fValue : piStep->vfValues)
    {
        EXPECT_GE(fValue, 0.0f);
        EXPECT_LE(fValue, 1.0f);
    }
}

TEST(Animator, LoopingDeliversOneAndStartsTheNextCycle)
{
    auto piStep = Make<OZOnStep>();
    OZAnimator animator(40, piStep, 1.0f, OZAnimator::kLinear);
    bool bSawEnd = false;
    bool bSawNextCycle = false;
    piStep->fOnStep = [&](float arg_fValue) {
        if (bSawEnd && arg_fValue < 1.0f)
            bSawNextCycle = true;
        if (arg_fValue == 1.0f)
            bSawEnd = true;
    };
    ASSERT_TRUE(animator.Start(0, 1));
    ASSERT_TRUE(PumpUntil([&] { return bSawNextCycle; }));
    EXPECT_TRUE(animator.IsRunning());
    animator.Stop();
    const float fStopped = animator.GetValue();
    EXPECT_FALSE(animator.IsRunning());
    PumpFor(40);
    EXPECT_EQ(animator.GetValue(), fStopped);   // stopping keeps the value
}

TEST(Animator, ZeroDurationNeverStarts)
{
    auto piStep = Make<OZOnStep>();
    OZAnimator finished(20, piStep, 1.0f, OZAnimator::kLinear);
    ASSERT_TRUE(finished.Start(0, 0));
    ASSERT_TRUE(PumpUntil([&] { return !finished.IsRunning(); }));

    OZAnimator off(0, nullptr, 1.0f, OZAnimator::kSine);
    EXPECT_FALSE(off.Start(0, 0));
    EXPECT_FALSE(off.IsRunning());
    EXPECT_EQ(off.GetValue(), 0.0f);

    // A template copied in brings its value and listeners; a zero duration still does not start.
    OZAnimator copy(0, nullptr, 1.0f, OZAnimator::kSine);
    copy = finished;
    EXPECT_EQ(copy.GetValue(), 1.0f);
    EXPECT_EQ(copy.GetDuration(), 20u);
    EXPECT_EQ(copy.GetMode(), OZAnimator::kLinear);
    copy = off;
    EXPECT_FALSE(copy.Start(1, 0));
    EXPECT_EQ(copy.GetValue(), 0.0f);
}

TEST(Animator, TwoAnimatorsRunTogetherWithoutInterfering)
{
    auto piShort = Make<OZOnStep>();
    auto piLong = Make<OZOnStep>();
    OZAnimator shortOne(40, piShort, 1.0f, OZAnimator::kLinear);
    OZAnimator longOne(400, piLong, 1.0f, OZAnimator::kSine);
    longOne.AddListener(piShort, 9);   // a second listener with its own user value
    ASSERT_TRUE(longOne.Start(0, 0));
    ASSERT_TRUE(shortOne.Start(0, 0));
    ASSERT_TRUE(PumpUntil([&] { return !shortOne.IsRunning(); }));
    EXPECT_TRUE(longOne.IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return !longOne.IsRunning(); }));
    EXPECT_EQ(piLong->vfValues.back(), 1.0f);
    EXPECT_EQ(piShort->vfValues.back(), 1.0f);   // the long animator's last tick
    EXPECT_EQ(piShort->nLastUser, 9u);
}

}   // namespace
