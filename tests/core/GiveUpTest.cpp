// Work a start can give up: it runs where it is asked for without a question in force, apart with
// one; a start given up goes on at once and the work cleans up after itself exactly once, also when
// the question and the work's end meet.
#include "core/system/OZGiveUp.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>

TEST(GiveUp, WithoutAQuestionTheWorkRunsHereAndIsAlwaysTaken)
{
    const DWORD nHere = GetCurrentThreadId();
    DWORD nRanOn = 0;
    EXPECT_FALSE(OZGiveUp::Asked());
    EXPECT_TRUE(OZGiveUp::Run([&] { nRanOn = GetCurrentThreadId(); }, [] { FAIL() << "nothing was left"; }));
    EXPECT_EQ(nRanOn, nHere);
}

TEST(GiveUp, AStartGivenUpGoesOnAndTheWorkCleansUpOnceByItself)
{
    std::atomic<bool> bAsked{false};
    const HANDLE hRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const auto pnLeft = std::make_shared<std::atomic<int>>(0);
    const auto pnRanOn = std::make_shared<std::atomic<DWORD>>(0);
    {
        OZGiveUp giveUp([&] { return bAsked.load(); });
        // Already asked: the work is not even begun.
        bAsked = true;
        EXPECT_TRUE(OZGiveUp::Asked());
        EXPECT_FALSE(OZGiveUp::Run([] { FAIL() << "work begun for a start given up"; }, [] {}));
        bAsked = false;
        // Asked while the work runs: the start goes on with the work still held.
        std::atomic<bool>* pbAsked = &bAsked;
        const bool bTaken = OZGiveUp::Run(
            [hRelease, pnRanOn, pbAsked] {
                pnRanOn->store(GetCurrentThreadId());
                pbAsked->store(true);
                WaitForSingleObject(hRelease, 20000);
            },
            [pnLeft] { pnLeft->fetch_add(1); });
        EXPECT_FALSE(bTaken);
        EXPECT_EQ(pnLeft->load(), 0) << "the clean-up ran before the work ended";
    }
    EXPECT_FALSE(OZGiveUp::Asked()) << "the question outlived its scope";
    EXPECT_NE(pnRanOn->load(), GetCurrentThreadId());
    SetEvent(hRelease);
    for (int i = 0; i < 2000 && pnLeft->load() == 0; ++i)
        Sleep(1);
    Sleep(20);
    EXPECT_EQ(pnLeft->load(), 1);
    CloseHandle(hRelease);
}

// The question answered just as the work ends, many times over: either the start takes the results
// and nothing is cleaned up, or it gave them up and they are cleaned up once; never both or neither.
TEST(GiveUp, AQuestionMeetingTheWorksEndTakesOrLeavesTheResultsNeverBoth)
{
    for (int nRun = 0; nRun < 100; ++nRun)
    {
        SCOPED_TRACE(nRun);
        const auto pnLeft = std::make_shared<std::atomic<int>>(0);
        const auto pbEnded = std::make_shared<std::atomic<bool>>(false);
        std::atomic<int> nAsks{0};
        bool bTaken = false;
        {
            // True from the second look on: the work, a spin of about that long, ends near it.
            OZGiveUp giveUp([&] { return nAsks.fetch_add(1) >= 1; });
            bTaken = OZGiveUp::Run(
                [pbEnded, nRun] {
                    const ULONGLONG nEnd = GetTickCount64() + 5 + static_cast<ULONGLONG>(nRun % 15);
                    while (GetTickCount64() < nEnd)
                        ;
                    pbEnded->store(true);
                },
                [pnLeft] { pnLeft->fetch_add(1); });
        }
        if (bTaken)
        {
            EXPECT_TRUE(pbEnded->load()) << "results taken before the work ended";
        }
        for (int i = 0; i < 2000 && !bTaken && pnLeft->load() == 0; ++i)
            Sleep(1);
        EXPECT_EQ(pnLeft->load(), bTaken ? 0 : 1);
    }
}
