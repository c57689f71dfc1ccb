// The allocation counter that audio-thread tests arm: what it counts, that it counts only the armed
// thread, and that it fails a test.
#include "support/OZAllocationCounter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

using OZTest::OZAllocationCounter;

namespace {

// Keeps a pointer the optimiser would otherwise drop together with its allocation.
void* volatile g_pKeep = nullptr;

// An alignment of 64 is above what plain operator new guarantees, so a new expression for this
// type selects the aligned overloads, a separate form to count.
struct alignas(64) OZWide
{
    float af[16];
};

}   // namespace

TEST(AllocationCounter, CountsEveryFormOnTheArmedThread)
{
    // The malloc-family rows below mean nothing if those calls are not intercepted, so the test
    // stops here in that case.
    ASSERT_TRUE(OZAllocationCounter::IsMallocCounted());
    const struct
    {
        const char* pszName;
        std::function<void()> fnCall;
        // In the order new, delete, malloc, free. The rows for new expect 0 in the last two
        // places, so memory that operator new gets from malloc must not be counted twice.
        OZAllocationCounter::COUNTS sExpected;
    } asCases[] = {
        {"new/delete", [] { delete static_cast<int*>(g_pKeep = new int(3)); }, {1, 1, 0, 0}},
        {"new[]/delete[]", [] { delete[] static_cast<char*>(g_pKeep = new char[40]); }, {1, 1, 0, 0}},
        {"nothrow new", [] { delete static_cast<int*>(g_pKeep = new (std::nothrow) int); }, {1, 1, 0, 0}},
        {"aligned new", [] { delete static_cast<OZWide*>(g_pKeep = new OZWide); }, {1, 1, 0, 0}},
        {"vector growth",
         [] {
             // Sized at construction, the vector allocates once and frees once when the lambda
             // returns. The pointer kept from it is not read afterwards.
             std::vector<int> v(100);
             g_pKeep = v.data();
         },
         {1, 1, 0, 0}},
        {"malloc/free", [] { std::free(g_pKeep = std::malloc(16)); }, {0, 0, 1, 1}},
        {"calloc", [] { std::free(g_pKeep = std::calloc(4, 4)); }, {0, 0, 1, 1}},
        {"realloc", [] { std::free(g_pKeep = std::realloc(nullptr, 8)); }, {0, 0, 1, 1}},
        {"_aligned_malloc", [] { _aligned_free(g_pKeep = _aligned_malloc(64, 16)); }, {0, 0, 1, 1}},
        {"_strdup", [] { std::free(g_pKeep = _strdup("norvane")); }, {0, 0, 1, 1}},
        {"_wcsdup", [] { std::free(g_pKeep = _wcsdup(L"norvane")); }, {0, 0, 1, 1}},
        {"free(nullptr)", [] { std::free(nullptr); }, {0, 0, 0, 0}},
        {"no heap", [] { g_pKeep = nullptr; }, {0, 0, 0, 0}},
    };
    for (const auto& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszName);
        // Counting starts at construction, so the counter comes after the trace message, whose own
        // allocations would otherwise be included.
        OZAllocationCounter counter;
        rCase.fnCall();
        // Disarmed before the checks, so that anything the test framework allocates stays out of
        // the counts.
        counter.Disarm();
        EXPECT_EQ(counter.Counts().nNew, rCase.sExpected.nNew);
        EXPECT_EQ(counter.Counts().nDelete, rCase.sExpected.nDelete);
        EXPECT_EQ(counter.Counts().nMalloc, rCase.sExpected.nMalloc);
        EXPECT_EQ(counter.Counts().nFree, rCase.sExpected.nFree);
    }
    // Disarmed, nothing more is counted.
    OZAllocationCounter counter;
    counter.Disarm();
    delete static_cast<int*>(g_pKeep = new int(1));
    EXPECT_EQ(counter.Total(), 0u);
}

// Another thread allocating while this one is armed is not counted; a nested counter keeps its calls.
TEST(AllocationCounter, PerThreadAndNested)
{
    // The handshake: 0 makes the other thread wait, 1 lets it allocate, 2 says it is done. It also
    // keeps the two threads from writing g_pKeep at the same time.
    std::atomic<int> nStep{0};
    // Started before the outer counter is armed, because creating a thread can allocate on this
    // one.
    std::thread other([&] {
        while (nStep.load() != 1)
            std::this_thread::yield();
        // With the malloc and free below this makes 202 calls, all while the outer counter is
        // armed on the main thread. Any leak between threads would show in its total.
        for (int i = 0; i < 100; ++i)
            delete static_cast<int*>(g_pKeep = new int(i));
        std::free(g_pKeep = std::malloc(32));
        nStep.store(2);
    });
    OZAllocationCounter outer;
    nStep.store(1);
    while (nStep.load() != 2)
        std::this_thread::yield();
    {
        // Takes over counting on this thread: the malloc and free below belong to it, and the
        // outer total must still be 0 at the end.
        OZAllocationCounter inner;
        std::free(g_pKeep = std::malloc(8));
        inner.Disarm();
        EXPECT_EQ(inner.Counts().nMalloc, 1u);
    }
    // Comes before the join and the check, so only the handshake and the nested block fall within
    // the outer counter's armed time.
    outer.Disarm();
    other.join();
    EXPECT_EQ(outer.Total(), 0u) << outer.Describe();
}

TEST(AllocationCounter, FailsTheTestOnAllocation)
{
    // The outer macro passes only if the statement inside produces exactly one non-fatal failure
    // containing the given text. A string of 100 characters is too long for the small-string
    // buffer, so it needs the heap.
    EXPECT_NONFATAL_FAILURE(EXPECT_NO_ALLOCATION({
                                std::string s(100, 'x');
                                g_pKeep = &s[0];
                            }),
                            "1 new, 1 delete");
    EXPECT_NONFATAL_FAILURE(EXPECT_NO_ALLOCATION(std::free(g_pKeep = std::malloc(1))), "1 malloc-family, 1 free");
    // The opposite case: a plain assignment does not allocate, so the macro must report no
    // failure.
    EXPECT_NO_ALLOCATION(g_pKeep = nullptr);
}
