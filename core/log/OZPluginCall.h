#pragma once
// A call of the host into a plug-in under way, for the crash path: the host marks each call (a
// dispatcher call, a process call, a parameter, a VST 3 interface call) with one of these on its
// stack, and a crash on any thread names in the log the plug-in and the call it was in. Cheap and
// safe on the audio thread: the call is noted in a fixed table of fixed-size records with atomics,
// without a lock or an allocation. Calls beyond the table's size go unnoted. A plug-in named by its
// path (before it has told its name) is noted by its file's name, and a name longer than the record
// keeps its end: a folder's head names no plug-in.
#include "core/text/OZStrW.h"

#include <cstdint>

class OZPluginCall
{
public:
    static constexpr int32_t kNoOpcode = INT32_MIN;
    static constexpr uint32_t kNameChars = 64;
    static constexpr uint32_t kCalls = 64;

    // arg_pszCall names the call and must live as long as the program's module (a literal);
    // arg_nOpcode is a dispatcher's opcode, shown when the call has no name of its own.
    OZPluginCall(const OZStrW& arg_sPlugin, const wchar_t* arg_pszCall, int32_t arg_nOpcode = kNoOpcode);
    ~OZPluginCall();
    OZPluginCall(const OZPluginCall&) = delete;
    OZPluginCall& operator=(const OZPluginCall&) = delete;

    // A copy of one call under way.
    struct CALL
    {
        uint32_t nThread;
        uint64_t nOrder;   // calls begun later have larger numbers (a nested call follows its caller)
        wchar_t szPlugin[kNameChars];
        const wchar_t* pszCall;
        int32_t nOpcode;
    };
    // True when this thread is inside a marked call (the crash path takes what fails there).
    static bool OnThisThread();

    // Copies the calls under way, in the order they began, into the array; answers how many. No lock,
    // no allocation (the crash path): a call that ends meanwhile may come out torn, never unsafe.
    static uint32_t Snapshot(CALL* arg_pCalls, uint32_t arg_nMax);

private:
    uint32_t _nSlot;
};
