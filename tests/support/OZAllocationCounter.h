#pragma once
// Counts the heap calls of one thread while a test has it armed, so that audio-thread code can be
// shown to allocate and release nothing:
//     EXPECT_NO_ALLOCATION(model.ProcessReplace(...));
// Counted are every form of the global operator new and delete (replaced in this file's source) and
// the C runtime's malloc family (malloc, calloc, realloc, free, _aligned_malloc/_realloc/_free,
// _strdup, _wcsdup): the program's import table entries for them are pointed at counting wrappers
// before main, so calls from the program and from every library linked into it are seen. Calls made
// inside other DLLs are not.
//
// Unarmed, the wrappers only read one atomic and pass the call on: nothing else changes. Arming is
// per thread: allocations of other threads are not counted while one thread is armed. Counters nest;
// an inner counter keeps its calls to itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace OZTest {

class OZAllocationCounter
{
public:
    // What the calling thread did while armed.
    struct COUNTS
    {
        uint64_t nNew = 0;      // operator new, new[], nothrow and aligned forms
        uint64_t nDelete = 0;   // operator delete, delete[], sized, nothrow and aligned forms (non-null)
        uint64_t nMalloc = 0;   // malloc, calloc, realloc, _aligned_malloc, _aligned_realloc, _strdup, _wcsdup
        uint64_t nFree = 0;     // free, _aligned_free (non-null)
    };

    // Arms the calling thread.
    OZAllocationCounter();
    // Disarms, if still armed.
    ~OZAllocationCounter();
    OZAllocationCounter(const OZAllocationCounter&) = delete;
    OZAllocationCounter& operator=(const OZAllocationCounter&) = delete;

    // Stops counting; the counts stay readable. Must run on the arming thread.
    void Disarm();

    const COUNTS& Counts() const { return _sCounts; }
    // All counted calls: any of them on an audio path is a fault.
    uint64_t Total() const { return _sCounts.nNew + _sCounts.nDelete + _sCounts.nMalloc + _sCounts.nFree; }
    // "2 new, 0 delete, 1 malloc-family, 0 free"
    std::string Describe() const;

    // Whether the malloc family is counted (its import entries were found and redirected).
    static bool IsMallocCounted();

private:
    COUNTS _sCounts;
    void* _pPrevious = nullptr;
    bool _bArmed = false;
};

}   // namespace OZTest

// Runs the statement with the calling thread's counter armed and fails the test (not fatally) when
// anything on it allocated or released heap memory.
#define EXPECT_NO_ALLOCATION(statement)                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        ::OZTest::OZAllocationCounter ozAllocationCounter_;                                                            \
        statement;                                                                                                     \
        ozAllocationCounter_.Disarm();                                                                                 \
        EXPECT_EQ(ozAllocationCounter_.Total(), 0u) << ozAllocationCounter_.Describe() << " during: " << #statement;   \
    } while (0)
