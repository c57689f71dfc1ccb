#pragma once
// The host of one VST 2 plug-in module: loads the module, lists a shell's sub-plugins and loads the
// one chosen, prepares and opens the effect, runs it on the audio thread with the transport's time
// information and the block's MIDI events, and gives the plug-in device its programs, parameters,
// state chunk, editor window and idle calls. Calls from the plug-in arrive through OZVst2Host.
//
// Threads: Process (and the callbacks the plug-in makes from it) on the audio thread, allocating
// nothing: the event records, the event list, the channel pointers (for as many channels as a
// plug-in may claim) and a spare channel of each direction are prepared beforehand. Everything else on
// the UI thread; the plug-in device keeps the audio thread out around sub-plugin switches.
//
// Channel counts: a plug-in may change them when it resumes and at any time after, telling the host
// through audioMasterIOChanged. Each block gives the plug-in as many channels as it claims at the
// block's start (blocks the caller lacks are spares), and every other pointer up to the limit is a
// spare too, for a plug-in whose thread raises its counts during the call; the description record
// takes the counts after
// the resume and, after IOChanged, on the next idle tick on the UI thread, where the device is told
// to follow. Outputs beyond the plug-in's count are silence.
#include "core/threads/OZTimer.h"
#include "plugins/OZAudioPlugin.h"
#include "plugins/OZPluginTime.h"
#include "plugins/vst2/OZVst2Host.h"
#include "vst2/Vst2Abi.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class OZAudioPluginVST2 : public OZAudioPlugin, public OZVst2Host, public OZTimer::IOnTimer
{
public:
    /** The most events one block passes to the plug-in. */
    static constexpr uint32_t kMaxEvents = 128;
    /** The block size the plug-in is prepared for (and is told when it asks); longer blocks are
        processed in pieces. */
    static constexpr uint32_t kBlockSize = 16384;

    /** Loads the module; the host is valid when the effect (or a shell's list) came up. */
    OZAudioPluginVST2(const OZStrW& arg_sPath, uint32_t arg_nSampleRate);
    ~OZAudioPluginVST2() override;

    void Process(const WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                 const OZAudioEngine::TIMEINFO& arg_rsTime) override;
    OZVector<OZStrW> PresetsGet() override;
    void PresetSet(int32_t arg_nPreset) override;
    int32_t PresetGet() override;
    OZVector<PARAM> ParamGetAll() override;
    void ParamSet(uint32_t arg_nIndex, float arg_fValue) override;
    void ParamSetAll(const VALUES& arg_rsValues) override;
    OZStrW ParamDisplayGet(uint32_t arg_nIndex) override;
    void SampleRateSet(uint32_t arg_nSampleRate) override;
    OZSharedBuffer StateGet() override;
    void StateSet(const OZSharedBuffer& arg_rsState) override;
    PANEL PanelGet() override;
    uint32_t PanelSet(const POSITION& arg_rsPosition, HWND arg_hwndParent) override;
    POSITION PanelPosGet(uint32_t arg_bInternal) override;
    void PanelPosSet(const POSITION& arg_rsInternal, const POSITION& arg_rsExternal) override;
    uint32_t SubPluginSet(const OZStrW& arg_sName) override;

    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;

    /** The effect, null when none is loaded (for tests and the device's diagnostics). */
    AEffect* Effect() const { return _psVst2AEffect; }
    /** The device type of a plug-in category; arg_nUnchanged for categories that name none. */
    static uint32_t DeviceTypeOfCategory(intptr_t arg_nCategory, uint32_t arg_nUnchanged);
    /** The time information flags of a transport record's status bits. */
    static int32_t TimeInfoFlags(uint32_t arg_nStatus);

protected:
    intptr_t _AudioMasterAutomate(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterVersion(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterCurrentId(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterPinConnected(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterWantMidi(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterGetTime(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterTempoAt(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterIOChanged(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterNeedIdle(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterSizeWindow(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterGetSampleRate(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterGetBlockSize(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterWillReplaceOrAccumulate(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterGetCurrentProcessLevel(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterGetVendorString(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterGetProductString(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterGetVendorVersion(AEffect*, int32_t, intptr_t, void*, float) override;
    intptr_t _AudioMasterCanDo(AEffect*, int32_t, intptr_t, void*, float) override;

private:
    // The event list as the protocol passes it: a header followed by kMaxEvents pointers.
    struct EVENTLIST
    {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[kMaxEvents];
    };

    uint32_t _Load(const OZStrW& arg_rszDllPath);
    uint32_t _LoadPluginOrSubPlugin(const OZStrW& arg_sName);
    uint32_t _Init();
    void _NameRead();
    /** Whether the effect's channel counts are within the limits; logs the refusal when not. */
    bool _ChannelsWithinLimits() const;
    /** [UI thread] The description record takes the effect's channel counts (bounded); true when
        they changed. */
    bool _ShapeRead();
    /** The time information of the transport: each field within the format's contract, each flag
        set only where its field keeps it. */
    void _TimeFill(const OZPluginTime::TRANSPORT& arg_rsTransport, uint32_t arg_nStatus);
    /** The time information of a stopped transport at its start: valid before the first block. */
    void _TimeRest();
    void _Unload();
    void _EditorWindowCreate(HWND arg_hwndParent);
    void _OnIdleTimer();
    /** [audio thread] The first arg_nCount pointers at the piece of the caller's blocks (the spare
        where a block is missing or short), the ones an earlier piece set beyond them back at the
        spare. */
    static void _PointersSet(OZVector<float*>& arg_rvpfPointers, uint32_t& arg_rnPointed, uint32_t arg_nCount,
                             const WINAL::OZAudioBlocks& arg_rvBlocks, float* arg_pfSpare, uint32_t arg_nOffset,
                             uint32_t arg_nFrames);
    void _ProcessPiece(const WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                       const OZAudioEngine::TIMEINFO& arg_rsTime, uint32_t arg_nOffset, uint32_t arg_nFrames);
    intptr_t _Dispatch(int32_t arg_nOpcode, int32_t arg_nIndex = 0, intptr_t arg_nValue = 0, void* arg_pPtr = nullptr,
                       float arg_fOpt = 0.0f);
    AEffect& _Effect() const { return *_psVst2AEffect; }
    // Whether an effect with a setParameter function is loaded; logs the warning under the caller's
    // name when the function is missing.
    bool _CanSetParameter(const wchar_t* arg_pszSource);
    /** The index names a parameter of the plug-in's current count. */
    bool _ParamExists(uint32_t arg_nIndex) const;
    /** Whether the plug-in asks for that capability for the first time. Not the audio thread. */
    bool _CanDoFirstAsked(const char* arg_pszCanDo);
    // The effect's program and parameter counts, bounded (the first cut of each is logged).
    uint32_t _ProgramCount(const wchar_t* arg_pszSource);
    uint32_t _ParamCount(const wchar_t* arg_pszSource);

    HMODULE _hModule = nullptr;
    AEffect* _psVst2AEffect = nullptr;
    // kMaxChannels pointers, the first _nPieceInputs at the caller's blocks (or the spare), every
    // other one at the spare once the effect is initialised.
    OZVector<float*> _vpfInputs;
    OZVector<float*> _vpfOutputs;   // likewise
    uint32_t _nPieceInputs = 0;     // the counts of the block under way (audio thread)
    uint32_t _nPieceOutputs = 0;
    uint32_t _nPointedInputs = 0;   // entries the last piece set (audio thread)
    uint32_t _nPointedOutputs = 0;
    OZVector<float> _vfSpareIn;   // kBlockSize frames each, made when the effect is initialised
    OZVector<float> _vfSpareOut;
    std::atomic<uint32_t> _bRunning{0};        // an initialised effect may process
    std::atomic<uint32_t> _bShapePending{0};   // IOChanged came; the idle tick reads the counts
    POSITION _sEditorIntPos{0, 1};
    POSITION _sEditorExtPos{0, 1};
    OZTimer _timerIdle;
    VstTimeInfo _sTimeInfo = {};
    uint32_t _nShellId = 0;
    // The capabilities the plug-in asked for that the host lacks, each logged the first time.
    std::mutex _mtxCanDo;
    std::vector<std::string> _vsCanDoAsked;
    EVENTLIST _sEvents = {};
    VstMidiEvent _asMidiEvents[kMaxEvents] = {};
    VstPluginMainProc _dllMain = nullptr;
};
