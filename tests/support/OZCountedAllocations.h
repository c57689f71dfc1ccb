#pragma once
// Counts the allocations of one thread: the test program's operator new and delete are replaced, and
// every allocation made on the armed thread is counted. Tests arm the thread around the code that must
// not allocate (an audio-thread call). One source file of the program, which allocates nothing itself,
// defines OZ_COUNTED_ALLOCATIONS_REPLACE before including this header: the replacements exist once per
// program, and apart from the code that uses them, so the compiler does not pair them up itself.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

class OZCountedAllocations
{
public:
    /** Counts from zero on the calling thread until Disarm. */
    static void Arm()
    {
        Count() = 0;
        Thread() = GetCurrentThreadId();
    }
    static void Disarm() { Thread() = 0; }
    static uint64_t Counted() { return Count().load(); }

    static void* Allocate(size_t arg_nSize)
    {
        const DWORD nArmed = Thread().load(std::memory_order_relaxed);
        if (nArmed && nArmed == GetCurrentThreadId())
            Count().fetch_add(1, std::memory_order_relaxed);
        return std::malloc(arg_nSize ? arg_nSize : 1);
    }

private:
    static std::atomic<DWORD>& Thread()
    {
        static std::atomic<DWORD> s_nThread{0};
        return s_nThread;
    }
    static std::atomic<uint64_t>& Count()
    {
        static std::atomic<uint64_t> s_nCount{0};
        return s_nCount;
    }
};

#ifdef OZ_COUNTED_ALLOCATIONS_REPLACE
void* operator new(size_t arg_nSize)
{
    void* p = OZCountedAllocations::Allocate(arg_nSize);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void* operator new[](size_t arg_nSize)
{
    return operator new(arg_nSize);
}
void* operator new(size_t arg_nSize, const std::nothrow_t&) noexcept
{
    return OZCountedAllocations::Allocate(arg_nSize);
}
void* operator new[](size_t arg_nSize, const std::nothrow_t&) noexcept
{
    return OZCountedAllocations::Allocate(arg_nSize);
}
void operator delete(void* arg_p) noexcept
{
    std::free(arg_p);
}
void operator delete[](void* arg_p) noexcept
{
    std::free(arg_p);
}
void operator delete(void* arg_p, size_t) noexcept
{
    std::free(arg_p);
}
void operator delete[](void* arg_p, size_t) noexcept
{
    std::free(arg_p);
}
#endif
