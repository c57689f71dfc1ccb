/*
 * Keeps one ReWire mixer for several hosts through static state: a host count, the library handle
 * with its call table, and a mark for a mixer that could not be closed. Open tests these in that
 * order, so sharing comes first, then taking over, then a fresh load. Close undoes the work only
 * when the count falls to 0. Each successful Open needs one Close.
 */
#include "plugins/rewire/OZReWireMixer.h"

#include "core/system/OZRegistry.h"
#include "core/threads/OZTimer.h"

#include <windows.h>

#include <cstring>

std::atomic<uint32_t> OZReWireMixer::_snOpenCount{0};
ReWire::FUNCTIONS OZReWireMixer::_sCalls = {};
void* OZReWireMixer::_shLibrary = nullptr;
bool OZReWireMixer::_sbLeftOpen = false;
OZTimer* OZReWireMixer::_spIdle = nullptr;

namespace {

// Gives the library its idle time on the UI thread.
class OZReWireIdle : public OZTimer::IOnTimer, public virtual OZInterface
{
public:
    void OnTimer(uint32_t, uint64_t) override
    {
        // With no host the call table may be cleared, and RWMIdle would then be a null pointer.
        if (OZReWireMixer::OpenCount() != 0)
            OZReWireMixer::Calls().RWMIdle();
    }
};

}   // namespace

ReWire::ReWireError OZReWireMixer::Open(uint32_t arg_nSampleRate)
{
    if (_snOpenCount.load() != 0)
    {
        ++_snOpenCount;
        return ReWire::kReWireError_NoError;
    }
    if (_sbLeftOpen)
    {
        // The last Close stopped the idle timer, so it starts again here; the mixer keeps its
        // earlier rate.
        _sbLeftOpen = false;
        _IdleStart();
        ++_snOpenCount;
        return ReWire::kReWireError_NoError;
    }
    // Reached after RWMClose failed: this call unloads and answers the error, so the next Open
    // starts afresh.
    if (_shLibrary)
    {
        _Unload();
        return ReWire::kReWireError_AlreadyResolved;
    }
    if (!_Load())
    {
        _Unload();
        return ReWire::kReWireError_LibraryMissing;
    }
    const ReWire::OPENINFO sInfo = {sizeof(ReWire::OPENINFO), ReWire::kReWireMixerMode, arg_nSampleRate,
                                    ReWire::kReWireMaxFrames};
    const ReWire::ReWireError nError = _sCalls.RWMOpen(ReWire::kReWireMixerRevision, &sInfo);
    if (nError != ReWire::kReWireError_NoError)
    {
        _Unload();
        return nError;
    }
    _IdleStart();
    ++_snOpenCount;
    return ReWire::kReWireError_NoError;
}

OZReWireMixer::CLOSERESULT OZReWireMixer::Close()
{
    if (_snOpenCount.load() == 0)
        return kNotOpen;
    if (--_snOpenCount != 0)
        return kShared;
    _IdleStop();
    // A library that keeps refusing would hang the program at exit: the wait is bounded.
    ReWire::ReWireBool bOk = 0;
    // Counts only the pauses: refusals at 0, 100, up to 5000 ms make 51 questions and 50 sleeps,
    // all blocking the caller.
    for (uint32_t nWaited = 0;; nWaited += kClosePoll)
    {
        if (_sCalls.RWMIsCloseOK(&bOk) != ReWire::kReWireError_NoError)
            bOk = 0;
        if (bOk || nWaited >= kCloseWait)
            break;
        Sleep(kClosePoll);
    }
    if (!bOk)
    {
        _sbLeftOpen = true;
        return kRefused;
    }
    if (_sCalls.RWMClose() != ReWire::kReWireError_NoError)
        return kCloseFailed;
    _Unload();
    return kClosed;
}

bool OZReWireMixer::_Load()
{
    OZStrW sPath;
    if (!OZRegistry::GetString(HKEY_LOCAL_MACHINE, ReWire::kRegistryKey, ReWire::kRegistryValue, sPath))
        return false;
    // Libraries the ReWire library needs are looked for beside it.
    HMODULE hLibrary = LoadLibraryExW(sPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!hLibrary)
        return false;
    _shLibrary = hLibrary;
    // Filled locally first, so a missing export never leaves _sCalls half set.
    void* apCalls[ReWire::kFunctionCount] = {};
    for (size_t i = 0; i < ReWire::kFunctionCount; ++i)
    {
        apCalls[i] = reinterpret_cast<void*>(GetProcAddress(hLibrary, ReWire::kExportNames[i]));
        if (!apCalls[i])
            return false;
    }
    // Checks only the size; kExportNames must also follow the field order of FUNCTIONS.
    static_assert(sizeof(apCalls) == sizeof(_sCalls), "one pointer per call");
    memcpy(&_sCalls, apCalls, sizeof(_sCalls));
    return true;
}

void OZReWireMixer::_Unload()
{
    // Also cleans up after a failed _Load, with or without a library handle.
    _sCalls = {};
    if (_shLibrary)
        FreeLibrary(static_cast<HMODULE>(_shLibrary));
    _shLibrary = nullptr;
}

void OZReWireMixer::_IdleStart()
{
    if (!_spIdle)
    {
        auto* pListener = new OZReWireIdle;
        _spIdle = new OZTimer(kIdleInterval, OZAutoInterface<OZTimer::IOnTimer>(pListener), 0);
        pListener->Release();
    }
    _spIdle->Start(0);
}

void OZReWireMixer::_IdleStop()
{
    delete _spIdle;
    _spIdle = nullptr;
}
