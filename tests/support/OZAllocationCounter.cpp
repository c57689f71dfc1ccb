/*
 * Counts the heap calls a thread makes while an OZAllocationCounter is armed on it. Two routes
 * lead to the counts: the replaced operators new and delete, and wrappers written over the
 * program's import entries for the malloc family. g_Install sets up the thread-local slot and the
 * wrappers during static initialisation; a counter then puts its own counts into the slot, where
 * Armed() finds them. Wrappers and operators always pass the request on, counted or not.
 */
#include "support/OZAllocationCounter.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using COUNTS = OZTest::OZAllocationCounter::COUNTS;

// Threads armed at this moment: while 0 no wrapper looks further.
std::atomic<int> g_nArmed{0};
// The thread-local slot that holds an armed thread's counts. The system's slots are used, not
// thread_local: the compiler's thread-local storage allocates on first use, from inside a wrapper.
DWORD g_nSlot = TLS_OUT_OF_INDEXES;
// True when all nine runtime functions were found by name. One that the program does not import
// still passes, as there is no call of it to count.
bool g_bMallocCounted = false;

// Null unless the calling thread itself has a counter. Relaxed order is enough for g_nArmed: a
// thread sees its own increment, and one that reads another thread's value late or early still
// finds its own slot empty.
COUNTS* Armed()
{
    if (g_nArmed.load(std::memory_order_relaxed) == 0 || g_nSlot == TLS_OUT_OF_INDEXES)
        return nullptr;
    // TlsGetValue clears the last error; the code under test may be about to read it.
    const DWORD nError = GetLastError();
    COUNTS* p = static_cast<COUNTS*>(TlsGetValue(g_nSlot));
    SetLastError(nError);
    return p;
}

// ------------------------------------------------------------------ the malloc family
using PFNMALLOC = void*(__cdecl*)(size_t);
using PFNCALLOC = void*(__cdecl*)(size_t, size_t);
using PFNREALLOC = void*(__cdecl*)(void*, size_t);
using PFNFREE = void(__cdecl*)(void*);
using PFNALIGNEDMALLOC = void*(__cdecl*)(size_t, size_t);
using PFNALIGNEDREALLOC = void*(__cdecl*)(void*, size_t, size_t);
using PFNSTRDUP = char*(__cdecl*)(const char*);
using PFNWCSDUP = wchar_t*(__cdecl*)(const wchar_t*);

// The runtime's own functions (null until found: the plain calls are used then).
PFNMALLOC g_pfnMalloc = nullptr;
PFNCALLOC g_pfnCalloc = nullptr;
PFNREALLOC g_pfnRealloc = nullptr;
PFNFREE g_pfnFree = nullptr;
PFNALIGNEDMALLOC g_pfnAlignedMalloc = nullptr;
PFNALIGNEDREALLOC g_pfnAlignedRealloc = nullptr;
PFNFREE g_pfnAlignedFree = nullptr;
PFNSTRDUP g_pfnStrdup = nullptr;
PFNWCSDUP g_pfnWcsdup = nullptr;

// One more call of a kind on an armed thread.
void Count(uint64_t COUNTS::*arg_pnKind)
{
    if (COUNTS* p = Armed())
        ++(p->*arg_pnKind);
}

// Each call counts once, before it is made, so a failed allocation is counted too.
void CountMalloc()
{
    Count(&COUNTS::nMalloc);
}

// Releasing null is no call of the heap.
void CountFree(void* arg_p)
{
    if (arg_p)
        Count(&COUNTS::nFree);
}

// Calls through the saved pointer, not by name: the import entry for malloc now leads here, so a
// plain malloc would call this wrapper again without end. The same holds for the other wrappers.
void* __cdecl HookMalloc(size_t arg_n)
{
    CountMalloc();
    return g_pfnMalloc(arg_n);
}

void* __cdecl HookCalloc(size_t arg_nCount, size_t arg_nSize)
{
    CountMalloc();
    return g_pfnCalloc(arg_nCount, arg_nSize);
}

// Counted as an allocation only, even where the runtime moves or frees the old block. A malloc, a
// realloc and a free therefore give nMalloc 2 and nFree 1, so the two need not be equal when
// nothing leaks.
void* __cdecl HookRealloc(void* arg_p, size_t arg_n)
{
    CountMalloc();
    return g_pfnRealloc(arg_p, arg_n);
}

void __cdecl HookFree(void* arg_p)
{
    CountFree(arg_p);
    g_pfnFree(arg_p);
}

void* __cdecl HookAlignedMalloc(size_t arg_n, size_t arg_nAlignment)
{
    CountMalloc();
    return g_pfnAlignedMalloc(arg_n, arg_nAlignment);
}

void* __cdecl HookAlignedRealloc(void* arg_p, size_t arg_n, size_t arg_nAlignment)
{
    CountMalloc();
    return g_pfnAlignedRealloc(arg_p, arg_n, arg_nAlignment);
}

void __cdecl HookAlignedFree(void* arg_p)
{
    CountFree(arg_p);
    g_pfnAlignedFree(arg_p);
}

// The runtime's own allocation for the copy does not pass through the program's import table, so a
// duplicate counts once.
char* __cdecl HookStrdup(const char* arg_psz)
{
    CountMalloc();
    return g_pfnStrdup(arg_psz);
}

wchar_t* __cdecl HookWcsdup(const wchar_t* arg_psz)
{
    CountMalloc();
    return g_pfnWcsdup(arg_psz);
}

// Points every import table entry of the program that holds arg_pOriginal at arg_pWrapper.
int Redirect(void* arg_pOriginal, void* arg_pWrapper)
{
    // A null name gives the program's own module. Other modules have their own import tables,
    // which stay as they are, so malloc calls made inside a DLL are not counted.
    auto* pBase = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(pBase);
    const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& rDir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (rDir.VirtualAddress == 0)
        return 0;
    int nRedirected = 0;
    // The descriptors end with one whose Name is 0, and each slot array with a zero slot. The
    // loader has already filled the slots with addresses, so comparing addresses finds the
    // function under whichever DLL it is listed.
    for (auto* pImport = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(pBase + rDir.VirtualAddress);
         pImport->Name != 0; ++pImport)
    {
        for (auto* pSlot = reinterpret_cast<ULONG_PTR*>(pBase + pImport->FirstThunk); *pSlot != 0; ++pSlot)
        {
            if (*pSlot != reinterpret_cast<ULONG_PTR>(arg_pOriginal))
                continue;
            DWORD nProtect = 0;
            // The table may lie in read-only memory, so the slot is made writable just for the
            // store. A slot that cannot be changed keeps the original and its calls go uncounted.
            if (!VirtualProtect(pSlot, sizeof(*pSlot), PAGE_READWRITE, &nProtect))
                continue;
            *pSlot = reinterpret_cast<ULONG_PTR>(arg_pWrapper);
            // The last argument must not be null even though the old value is no longer wanted,
            // hence nProtect in both places.
            VirtualProtect(pSlot, sizeof(*pSlot), nProtect, &nProtect);
            ++nRedirected;
        }
    }
    return nRedirected;
}

// Saves the original before redirecting, as the wrapper calls it at once. A name that is not found
// leaves the pointer null and no entry changed.
template <class PFN> bool Hook(HMODULE arg_hRuntime, const char* arg_pszName, PFN& arg_rpfnOriginal, PFN arg_pfnWrapper)
{
    arg_rpfnOriginal = reinterpret_cast<PFN>(reinterpret_cast<void*>(GetProcAddress(arg_hRuntime, arg_pszName)));
    if (!arg_rpfnOriginal)
        return false;
    Redirect(reinterpret_cast<void*>(arg_rpfnOriginal), reinterpret_cast<void*>(arg_pfnWrapper));
    return true;
}

// Before main: the slot, then the import entries. Each original is found before any entry is
// redirected, so no wrapper runs without its original.
struct OZInstall
{
    OZInstall()
    {
        // Without a slot nothing is redirected, Armed() answers null and all counts stay 0.
        g_nSlot = TlsAlloc();
        if (g_nSlot == TLS_OUT_OF_INDEXES)
            return;
        // Finds the runtime only if it is already loaded. Otherwise new and delete are still
        // counted, but the malloc family is not.
        const HMODULE hRuntime = GetModuleHandleW(L"msvcrt.dll");
        if (!hRuntime)
            return;
        bool b = Hook(hRuntime, "malloc", g_pfnMalloc, &HookMalloc);
        // Hook() stands left of && so that it runs even after an earlier one failed; the other way
        // round, one missing name would leave the rest unhooked.
        b = Hook(hRuntime, "calloc", g_pfnCalloc, &HookCalloc) && b;
        b = Hook(hRuntime, "realloc", g_pfnRealloc, &HookRealloc) && b;
        b = Hook(hRuntime, "free", g_pfnFree, &HookFree) && b;
        b = Hook(hRuntime, "_aligned_malloc", g_pfnAlignedMalloc, &HookAlignedMalloc) && b;
        b = Hook(hRuntime, "_aligned_realloc", g_pfnAlignedRealloc, &HookAlignedRealloc) && b;
        b = Hook(hRuntime, "_aligned_free", g_pfnAlignedFree, &HookAlignedFree) && b;
        b = Hook(hRuntime, "_strdup", g_pfnStrdup, &HookStrdup) && b;
        b = Hook(hRuntime, "_wcsdup", g_pfnWcsdup, &HookWcsdup) && b;
        g_bMallocCounted = b;
    }
};
// Static objects built earlier may already use new: the slot and the function pointers have their
// constant initial values by then, so those calls go uncounted to the plain functions.
OZInstall g_Install;

// ------------------------------------------------------------------ operator new and delete
// The runtime's functions are called directly, so that one new counts once.
void* RawMalloc(size_t arg_n)
{
    // A null pointer means Hook() has not redirected malloc, so the plain call does not reach a
    // wrapper and is not counted a second time.
    return g_pfnMalloc ? g_pfnMalloc(arg_n) : std::malloc(arg_n);
}

void RawFree(void* arg_p)
{
    if (g_pfnFree)
        g_pfnFree(arg_p);
    else
        std::free(arg_p);
}

void* RawAlignedMalloc(size_t arg_n, size_t arg_nAlignment)
{
    return g_pfnAlignedMalloc ? g_pfnAlignedMalloc(arg_n, arg_nAlignment) : _aligned_malloc(arg_n, arg_nAlignment);
}

void RawAlignedFree(void* arg_p)
{
    if (g_pfnAlignedFree)
        g_pfnAlignedFree(arg_p);
    else
        _aligned_free(arg_p);
}

void CountNew()
{
    Count(&COUNTS::nNew);
}

void CountDelete(void* arg_p)
{
    if (arg_p)
        Count(&COUNTS::nDelete);
}

// As the standard library's: retry through the new handler (the program's stops on failure), else
// throw, or answer null for the nothrow forms.
template <class ALLOCATE> void* NewWith(size_t arg_n, bool arg_bThrow, ALLOCATE arg_fnAllocate)
{
    // Outside the loop, so one request counts once however often it is retried.
    CountNew();
    // new must give a non-null pointer for size 0 as well, while malloc(0) may answer null, which
    // the loop would take for a failure.
    if (arg_n == 0)
        arg_n = 1;
    for (;;)
    {
        if (void* p = arg_fnAllocate(arg_n))
            return p;
        // Read anew in each round, because a handler may install another one or remove itself.
        std::new_handler pfnHandler = std::get_new_handler();
        if (!pfnHandler)
        {
            if (arg_bThrow)
                throw std::bad_alloc();
            return nullptr;
        }
        pfnHandler();
    }
}

void* NewBytes(size_t arg_n, bool arg_bThrow)
{
    return NewWith(arg_n, arg_bThrow, [](size_t arg_nBytes) { return RawMalloc(arg_nBytes); });
}

// Blocks from _aligned_malloc must go back through _aligned_free, so the align_val_t forms of
// delete lead to DeleteAligned() and the others to DeleteBytes().
void* NewAligned(size_t arg_n, std::align_val_t arg_nAlignment, bool arg_bThrow)
{
    return NewWith(arg_n, arg_bThrow, [arg_nAlignment](size_t arg_nBytes) {
        return RawAlignedMalloc(arg_nBytes, static_cast<size_t>(arg_nAlignment));
    });
}

void DeleteBytes(void* arg_p)
{
    CountDelete(arg_p);
    RawFree(arg_p);
}

void DeleteAligned(void* arg_p)
{
    CountDelete(arg_p);
    RawAlignedFree(arg_p);
}

}   // namespace

void* operator new(size_t arg_n)
{
    return NewBytes(arg_n, true);
}
void* operator new[](size_t arg_n)
{
    return NewBytes(arg_n, true);
}
void* operator new(size_t arg_n, const std::nothrow_t&) noexcept
{
    return NewBytes(arg_n, false);
}
void* operator new[](size_t arg_n, const std::nothrow_t&) noexcept
{
    return NewBytes(arg_n, false);
}
void* operator new(size_t arg_n, std::align_val_t arg_nAlignment)
{
    return NewAligned(arg_n, arg_nAlignment, true);
}
void* operator new[](size_t arg_n, std::align_val_t arg_nAlignment)
{
    return NewAligned(arg_n, arg_nAlignment, true);
}
void* operator new(size_t arg_n, std::align_val_t arg_nAlignment, const std::nothrow_t&) noexcept
{
    return NewAligned(arg_n, arg_nAlignment, false);
}
void* operator new[](size_t arg_n, std::align_val_t arg_nAlignment, const std::nothrow_t&) noexcept
{
    return NewAligned(arg_n, arg_nAlignment, false);
}

void operator delete(void* arg_p) noexcept
{
    DeleteBytes(arg_p);
}
void operator delete[](void* arg_p) noexcept
{
    DeleteBytes(arg_p);
}
// The sized forms ignore the size; the heap knows its blocks.
void operator delete(void* arg_p, size_t) noexcept
{
    DeleteBytes(arg_p);
}
void operator delete[](void* arg_p, size_t) noexcept
{
    DeleteBytes(arg_p);
}
// Called by the language when a constructor throws in a new (std::nothrow) expression.
void operator delete(void* arg_p, const std::nothrow_t&) noexcept
{
    DeleteBytes(arg_p);
}
void operator delete[](void* arg_p, const std::nothrow_t&) noexcept
{
    DeleteBytes(arg_p);
}
void operator delete(void* arg_p, std::align_val_t) noexcept
{
    DeleteAligned(arg_p);
}
void operator delete[](void* arg_p, std::align_val_t) noexcept
{
    DeleteAligned(arg_p);
}
void operator delete(void* arg_p, size_t, std::align_val_t) noexcept
{
    DeleteAligned(arg_p);
}
void operator delete[](void* arg_p, size_t, std::align_val_t) noexcept
{
    DeleteAligned(arg_p);
}
void operator delete(void* arg_p, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteAligned(arg_p);
}
void operator delete[](void* arg_p, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteAligned(arg_p);
}

namespace OZTest {

// Keeps the slot's former value, so counters can nest: while an inner one is armed the outer gets
// nothing. Three news before it and two under it give 3 and 2, not 5.
OZAllocationCounter::OZAllocationCounter()
{
    if (g_nSlot == TLS_OUT_OF_INDEXES)
        return;
    _pPrevious = TlsGetValue(g_nSlot);
    TlsSetValue(g_nSlot, &_sCounts);
    g_nArmed.fetch_add(1, std::memory_order_relaxed);
    _bArmed = true;
}

OZAllocationCounter::~OZAllocationCounter()
{
    Disarm();
}

// Must run on the thread that made the counter, since it sets only the calling thread's slot, and
// nested counters must disarm innermost first. A second call does nothing, so the destructor may
// follow an explicit one; the counts stay readable.
void OZAllocationCounter::Disarm()
{
    if (!_bArmed)
        return;
    _bArmed = false;
    TlsSetValue(g_nSlot, _pPrevious);
    g_nArmed.fetch_sub(1, std::memory_order_relaxed);
}

// Building the text may itself allocate and be counted while this counter is armed; after Disarm()
// the numbers stand still.
std::string OZAllocationCounter::Describe() const
{
    return std::to_string(_sCounts.nNew) + " new, " + std::to_string(_sCounts.nDelete) + " delete, " +
           std::to_string(_sCounts.nMalloc) + " malloc-family, " + std::to_string(_sCounts.nFree) + " free";
}

// When false, nMalloc and nFree can miss calls, so a 0 there proves nothing.
bool OZAllocationCounter::IsMallocCounted()
{
    return g_bMallocCounted;
}

}   // namespace OZTest
