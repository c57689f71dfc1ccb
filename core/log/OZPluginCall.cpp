#include "core/log/OZPluginCall.h"

#include <windows.h>

#include <atomic>

namespace {

constexpr uint32_t kFree = 0;
constexpr uint32_t kFilling = ~0u;   // claimed, being written

struct OZCallSlot
{
    std::atomic<uint32_t> nThread{kFree};   // the calling thread's id once written
    std::atomic<uint64_t> nOrder{0};
    wchar_t szPlugin[OZPluginCall::kNameChars] = {};
    std::atomic<const wchar_t*> pszCall{nullptr};
    std::atomic<int32_t> nOpcode{0};
};

OZCallSlot g_aCalls[OZPluginCall::kCalls];
std::atomic<uint64_t> g_nOrder{0};

// A path names the plug-in by its file's name (a VST 3 bundle's module is named as the bundle is);
// a name that does not fit keeps its end, marked as cut. A name without a backslash or a drive is a
// plug-in's own, which may hold a slash ("Amp/Cab").
void NoteName(const OZStrW& arg_sName, wchar_t* arg_pszRecord)
{
    const size_t nLength = arg_sName.size();
    bool bPath = nLength >= 2 && arg_sName[1] == L':';
    for (size_t c = 0; c < nLength && !bPath; ++c)
        bPath = arg_sName[c] == L'\\';
    size_t nStart = 0;
    if (bPath)
    {
        for (size_t c = 0; c < nLength; ++c)
        {
            if (arg_sName[c] == L'\\' || arg_sName[c] == L'/' || (c == 1 && arg_sName[c] == L':'))
                nStart = c + 1;
        }
    }
    constexpr size_t kFits = OZPluginCall::kNameChars - 1;
    size_t nOut = 0;
    if (nLength - nStart > kFits)
    {
        for (; nOut < 3; ++nOut)
            arg_pszRecord[nOut] = L'.';
        nStart = nLength - (kFits - nOut);
    }
    for (size_t c = nStart; c < nLength; ++c)
        arg_pszRecord[nOut++] = arg_sName[c];
    arg_pszRecord[nOut] = 0;
}

}   // namespace

OZPluginCall::OZPluginCall(const OZStrW& arg_sPlugin, const wchar_t* arg_pszCall, int32_t arg_nOpcode) : _nSlot(kCalls)
{
    for (uint32_t i = 0; i < kCalls; ++i)
    {
        uint32_t nFree = kFree;
        if (!g_aCalls[i].nThread.compare_exchange_strong(nFree, kFilling, std::memory_order_acquire))
            continue;
        OZCallSlot& rSlot = g_aCalls[i];
        NoteName(arg_sPlugin, rSlot.szPlugin);
        rSlot.pszCall.store(arg_pszCall, std::memory_order_relaxed);
        rSlot.nOpcode.store(arg_nOpcode, std::memory_order_relaxed);
        rSlot.nOrder.store(g_nOrder.fetch_add(1, std::memory_order_relaxed), std::memory_order_relaxed);
        rSlot.nThread.store(GetCurrentThreadId(), std::memory_order_release);
        _nSlot = i;
        return;
    }
}

OZPluginCall::~OZPluginCall()
{
    if (_nSlot < kCalls)
        g_aCalls[_nSlot].nThread.store(kFree, std::memory_order_release);
}

bool OZPluginCall::OnThisThread()
{
    const uint32_t nThread = GetCurrentThreadId();
    for (const OZCallSlot& rSlot : g_aCalls)
    {
        if (rSlot.nThread.load(std::memory_order_acquire) == nThread)
            return true;
    }
    return false;
}

uint32_t OZPluginCall::Snapshot(CALL* arg_pCalls, uint32_t arg_nMax)
{
    uint32_t nCount = 0;
    for (uint32_t i = 0; i < kCalls && nCount < arg_nMax; ++i)
    {
        const OZCallSlot& rSlot = g_aCalls[i];
        const uint32_t nThread = rSlot.nThread.load(std::memory_order_acquire);
        if (nThread == kFree || nThread == kFilling)
            continue;
        CALL& rCall = arg_pCalls[nCount++];
        rCall.nThread = nThread;
        rCall.nOrder = rSlot.nOrder.load(std::memory_order_relaxed);
        for (uint32_t c = 0; c < kNameChars; ++c)
            rCall.szPlugin[c] = rSlot.szPlugin[c];
        rCall.szPlugin[kNameChars - 1] = 0;
        rCall.pszCall = rSlot.pszCall.load(std::memory_order_relaxed);
        rCall.nOpcode = rSlot.nOpcode.load(std::memory_order_relaxed);
    }
    // In the order the calls began (insertion sort: a few entries, no allocation).
    for (uint32_t i = 1; i < nCount; ++i)
    {
        for (uint32_t j = i; j > 0 && arg_pCalls[j - 1].nOrder > arg_pCalls[j].nOrder; --j)
        {
            const CALL sSwap = arg_pCalls[j];
            arg_pCalls[j] = arg_pCalls[j - 1];
            arg_pCalls[j - 1] = sSwap;
        }
    }
    return nCount;
}
