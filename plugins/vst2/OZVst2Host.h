#pragma once
// The host side of the VST 2 callback: every plug-in calls its host through one C function, which
// finds the host object serving the calling effect and forwards the call to one virtual handler per
// opcode. The handlers here report that the opcode is not implemented; the VST 2 host overrides the
// ones the program supports.
//
// Threads: the callback runs on whatever thread the plug-in calls it from (the UI thread while
// loading, editing and idling, the audio thread while processing). It takes no lock, and logs
// nothing on a host's audio thread.
#include "vst2/Vst2Abi.h"

#include <atomic>
#include <cstdint>

// The handlers of opcodes 0 to 4 and 6 to 49 in opcode order (38, the language, has none).
#define OZ_VST2_HANDLERS(X)                                                                                            \
    X(0, Automate, 1)                                                                                                  \
    X(1, Version, 0)                                                                                                   \
    X(2, CurrentId, 0)                                                                                                 \
    X(3, Idle, 1)                                                                                                      \
    X(4, PinConnected, 1)                                                                                              \
    X(6, WantMidi, 1)                                                                                                  \
    X(7, GetTime, 1)                                                                                                   \
    X(8, ProcessEvents, 1)                                                                                             \
    X(9, SetTime, 1)                                                                                                   \
    X(10, TempoAt, 1)                                                                                                  \
    X(11, GetNumAutomatableParameters, 0)                                                                              \
    X(12, GetParameterQuantization, 1)                                                                                 \
    X(13, IOChanged, 1)                                                                                                \
    X(14, NeedIdle, 1)                                                                                                 \
    X(15, SizeWindow, 1)                                                                                               \
    X(16, GetSampleRate, 1)                                                                                            \
    X(17, GetBlockSize, 1)                                                                                             \
    X(18, GetInputLatency, 1)                                                                                          \
    X(19, GetOutputLatency, 1)                                                                                         \
    X(20, GetPreviousPlug, 0)                                                                                          \
    X(21, GetNextPlug, 0)                                                                                              \
    X(22, WillReplaceOrAccumulate, 1)                                                                                  \
    X(23, GetCurrentProcessLevel, 1)                                                                                   \
    X(24, GetAutomationState, 1)                                                                                       \
    X(25, OfflineStart, 1)                                                                                             \
    X(26, OfflineRead, 1)                                                                                              \
    X(27, OfflineWrite, 1)                                                                                             \
    X(28, OfflineGetCurrentPass, 1)                                                                                    \
    X(29, OfflineGetCurrentMetaPass, 1)                                                                                \
    X(30, SetOutputSampleRate, 1)                                                                                      \
    X(31, GetOutputSpeakerArrangement, 1)                                                                              \
    X(32, GetVendorString, 0)                                                                                          \
    X(33, GetProductString, 0)                                                                                         \
    X(34, GetVendorVersion, 0)                                                                                         \
    X(35, VendorSpecific, 1)                                                                                           \
    X(36, SetIcon, 0)                                                                                                  \
    X(37, CanDo, 0)                                                                                                    \
    X(39, OpenWindow, 1)                                                                                               \
    X(40, CloseWindow, 1)                                                                                              \
    X(41, GetDirectory, 1)                                                                                             \
    X(42, UpdateDisplay, 1)                                                                                            \
    X(43, BeginEdit, 1)                                                                                                \
    X(44, EndEdit, 1)                                                                                                  \
    X(45, OpenFileSelector, 1)                                                                                         \
    X(46, CloseFileSelector, 1)                                                                                        \
    X(47, EditFile, 1)                                                                                                 \
    X(48, GetChunkFile, 1)                                                                                             \
    X(49, GetInputSpeakerArrangement, 1)

class OZVst2Host
{
public:
    OZVst2Host() = default;
    virtual ~OZVst2Host();
    OZVst2Host(const OZVst2Host&) = delete;
    OZVst2Host& operator=(const OZVst2Host&) = delete;

    /** The function handed to every plug-in entry point. The host is the one bound to the effect
        (resvd1), else the host whose entry call is under way on the calling thread; a call that has
        neither, and any call of a closed effect, is answered by the default handlers. */
    static intptr_t AudioMasterCallback(AEffect* arg_psEffect, int32_t arg_nOpcode, int32_t arg_nIndex,
                                        intptr_t arg_nValue, void* arg_pPtr, float arg_fOpt);

    /** Calls a module's entry point for this host: calls made from inside it on this thread (before
        the effect exists) reach this host, and the effect it answers is bound to this host at once. */
    AEffect* _CallEntry(VstPluginMainProc arg_pfnEntry);

    /** The host whose entry call is under way on the calling thread, null otherwise. */
    static OZVst2Host* Loading();

    /** What a closed effect's resvd1 holds: no host. A plug-in thread that calls after effClose gets
        the default answers, and no host being loaded meanwhile takes the record for its own. */
    static constexpr intptr_t kClosedEffect = -1;
    /** Marks the effect closed before it is told to close (it may free the record then). */
    static void _Unbind(AEffect* arg_psEffect) { arg_psEffect->resvd1 = kClosedEffect; }

    /** Marks the calling thread as running a host's process call until the scope ends; callbacks on
        it, those that reach no host included, then log nothing. Allocates nothing. */
    class OZProcessScope
    {
    public:
        explicit OZProcessScope(OZVst2Host* arg_pHost);
        ~OZProcessScope();
        OZProcessScope(const OZProcessScope&) = delete;
        OZProcessScope& operator=(const OZProcessScope&) = delete;

    private:
        void* _pOuter;
    };

protected:
#define OZ_VST2_DECLARE(nOpcode, Name, bOnce)                                                                          \
    virtual intptr_t _AudioMaster##Name(AEffect* arg_psEffect, int32_t arg_nIndex, intptr_t arg_nValue,                \
                                        void* arg_pPtr, float arg_fOpt);
    OZ_VST2_HANDLERS(OZ_VST2_DECLARE)
#undef OZ_VST2_DECLARE

    /** Whether the calling thread is inside a host's process call (the audio thread), where nothing
        is logged. */
    bool _OnAudioThread() const;
    /** Logs "Not Implemented: VST2: _AudioMaster<Name>()" once per process or once per host (the
        opcodes a plug-in asks often), as the opcode's handler does, and answers 0. */
    intptr_t _NotImplemented(int32_t arg_nOpcode);
    /** Claims a once-per-process log line: true for the first claim off the audio thread. */
    bool _ClaimOnce(std::atomic<uint32_t>& arg_rbPending) const;

private:
    std::atomic<uint64_t> _nLoggedOpcodes{0};   // the per-host lines written, one bit per opcode

    intptr_t _Route(AEffect* arg_psEffect, int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr,
                    float arg_fOpt);
};
