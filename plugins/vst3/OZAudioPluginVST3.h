#pragma once
// The VST 3 host: loads a module, lists its audio classes as sub-plugins, creates and initialises the
// chosen class (component, audio processor, edit controller, view), runs it on the audio thread with
// a process context, parameter queues and MIDI events, and gives the plug-in device its parameters,
// state, editor window and restart handling. The host itself is the host application the plug-in is
// initialised with.
//
// Every count the plug-in reports (classes, buses, channels, parameters) is bounded by the plug-in
// limits; a cut is logged once, and a plug-in whose cut would leave it unusable is refused.
//
// Parameters: the user is offered the automatable ones that are neither hidden, read-only nor the
// program change, indexed in the plug-in's order; every parameter that is not read-only has a queue
// going in, so that the plug-in's own edits and MIDI controllers it maps reach its processor too.
//
// Channel counts: the main buses' counts are read when the class starts and again when it restarts
// with kIoChanged and after it was activated again; changes are applied on the UI thread under the
// owner word, then the device is told to follow. Outputs beyond the plug-in's count are silence.
//
// Threads: Process runs on the audio thread and allocates nothing: the event list, the queues, the
// channel pointers and the process records are sized when the class is initialised and only
// rewritten per block. Everything else, the idle timer and the plug-in's edit calls run on the UI
// thread and write the queues' values, which are atomics, without a lock. The plug-in device keeps the
// audio thread out around SubPluginSet, SampleRateSet and StateSet. StateGet may hand waiting values to
// the processor itself when no audio runs (the device tells whether its engine runs its callback):
// an atomic owner word keeps that call and the audio thread's blocks apart without either waiting on
// the other.
#include "core/threads/OZTimer.h"
#include "plugins/OZAudioPlugin.h"
#include "plugins/vst3/OZVst3Host.h"
#include "vst3/Vst3Abi.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class OZAudioPluginVST3 : public OZAudioPlugin, public OZTimer::IOnTimer, public OZVst3Host
{
public:
    /** Loads the module; with one audio class that class is initialised at once, with two or more
        the host waits for SubPluginSet. The valid flag tells whether that worked. */
    OZAudioPluginVST3(const OZStrW& arg_sPath, uint32_t arg_nSampleRate);
    ~OZAudioPluginVST3() override;

    void Process(const WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                 const OZAudioEngine::TIMEINFO& arg_rsTime) override;
    /** The host keeps no presets. */
    OZVector<OZStrW> PresetsGet() override;
    /** One record per parameter offered to the user: title, units, current value. */
    OZVector<PARAM> ParamGetAll() override;
    /** The offered parameter at that index takes the value: the controller at once, the processor
        with the next block. */
    void ParamSet(uint32_t arg_nIndex, float arg_fValue) override;
    OZStrW ParamDisplayGet(uint32_t arg_nIndex) override;
    /** A changed rate runs the plug-in's processing set-up again with it. */
    void SampleRateSet(uint32_t arg_nSampleRate) override;
    /** The component's and the controller's states joined: u32 A, A bytes, u32 B, B bytes. Values
        still waiting for the processor reach it first. */
    OZSharedBuffer StateGet() override;
    /** Hands both parts back; a chunk whose sizes do not fit is logged and ignored. The parameter
        values are read again from the controller, and values waiting for the processor are dropped. */
    void StateSet(const OZSharedBuffer& arg_rsState) override;
    PANEL PanelGet() override;
    uint32_t PanelSet(const POSITION& arg_rsPosition, HWND arg_hwndParent) override;
    uint32_t SubPluginSet(const OZStrW& arg_sName) override;
    /** [UI thread] How the host learns whether blocks can come: the device answers whether its
        engine runs its callback and the device is on. Without it (or empty) no audio is taken to run;
        with it, blocks come while one began within the last few block lengths. */
    void BlocksComeSet(std::function<bool()> arg_fnBlocksCome) { _fnBlocksCome = std::move(arg_fnBlocksCome); }
    /** [UI thread] Values waiting for the processor reach it now unless blocks come (the host
        suspended processing, say): in a short silent block, kept apart from any process call. */
    void PendingApply();

    /** The plug-in's frame for its view: resizeView sizes the editor window. */
    class OZPlugFrame : public Steinberg::IPlugFrame
    {
    public:
        explicit OZPlugFrame(OZAudioPluginVST3* arg_pHost) : _pHost(arg_pHost) {}
        Steinberg::tresult queryInterface(const Steinberg::TUID, void** arg_ppObject) override;
        Steinberg::uint32 addRef() override { return 1; }
        Steinberg::uint32 release() override { return 1; }
        Steinberg::tresult resizeView(Steinberg::IPlugView* arg_piView, Steinberg::ViewRect* arg_psNewSize) override;

    private:
        OZAudioPluginVST3* _pHost;
    };

    /** The component handler: the plug-in's editor reports edits and restarts through it. */
    class OZOnPlugEdit : public Steinberg::Vst::IComponentHandler
    {
    public:
        explicit OZOnPlugEdit(OZAudioPluginVST3* arg_pHost) : _pHost(arg_pHost) {}
        Steinberg::tresult queryInterface(const Steinberg::TUID, void** arg_ppObject) override;
        Steinberg::uint32 addRef() override { return 1; }
        Steinberg::uint32 release() override { return 1; }
        Steinberg::tresult beginEdit(Steinberg::Vst::ParamID) override { return Steinberg::kNotImplemented; }
        Steinberg::tresult performEdit(Steinberg::Vst::ParamID arg_nId, Steinberg::Vst::ParamValue arg_fValue) override;
        Steinberg::tresult endEdit(Steinberg::Vst::ParamID) override { return Steinberg::kNotImplemented; }
        Steinberg::tresult restartComponent(Steinberg::int32 arg_nFlags) override;

    private:
        OZAudioPluginVST3* _pHost;
    };

protected:
    void OnTimer(uint32_t, uint64_t) override { _OnIdleTimer(); }

    /** Loads the module and takes its factory; 1 on success. */
    uint32_t _Load(const OZStrW& arg_sPath);
    /** Unloads any class, then creates and starts the class named arg_sName (the only audio class
        when the module has one, class 0 when it lists none); 1 on success. */
    uint32_t _Init(const OZStrW& arg_sName);
    /** Stops and lets go of the class; the module and its factory stay. */
    void _Unload();
    bool _EditorWindowCreate(HWND arg_hwndParent);
    /** Every 20 ms on the UI thread: read-only values the plug-in wrote, and values its MIDI
        controllers set, reach its controller; the listeners hear of offered ones. */
    void _OnIdleTimer();
    Steinberg::tresult _OnParamEdit(Steinberg::Vst::ParamID arg_nId, Steinberg::Vst::ParamValue arg_fValue);
    /** On the UI thread the restart runs at once; from any other thread it is noted and runs with
        the next idle tick. Each flag of a call runs. The answer is kResultOk when the host acts on a
        flag of the call (the values, the buses, the controller map), kNotImplemented when it only logs. */
    Steinberg::tresult _OnRestartComponent(Steinberg::int32 arg_nFlags);
    /** UI thread: what a restart of each of those flags does, the lowest first. */
    void _RestartsRun(uint32_t arg_nFlags);
    /** UI thread: what a restart of that one flag does. */
    void _RestartRun(Steinberg::int32 arg_nFlag);
    /** [UI thread] The channel vectors and the description record for these counts; no block may run. */
    void _ChannelsApply(size_t arg_nInputs, size_t arg_nOutputs);
    /** [UI thread] The main buses' channel counts read again (the plug-in arranged its buses anew):
        changed counts are applied under the gate, then the shape listener is told. */
    void _BusesReread();
    /** Logs an error or warning entry: the text, then the plug-in's name in double quotes. */
    void _LogFailure(const wchar_t* arg_pszText, const wchar_t* arg_pszSource, uint32_t arg_nLine,
                     uint32_t arg_nKind) const;
    /** One block of at most the largest block length, from the channel pointers at the offset. */
    void _ProcessPiece(uint32_t arg_nOffset, uint32_t arg_nFrames, const OZAudioEngine::TIMEINFO& arg_rsTime);
    /** The processor's call over the piece's channel pointers; the offset places the piece in time. */
    void _ProcessRun(uint32_t arg_nFrames, uint32_t arg_nOffset, const OZAudioEngine::TIMEINFO& arg_rsTime);
    /** The MIDI events of the piece [offset, offset + frames) into the event list, at their frames
        within the piece; controllers the plug-in maps become points of its parameter queues. */
    void _EventsFill(const OZAudioEngine::TIMEINFO& arg_rsTime, uint32_t arg_nOffset, uint32_t arg_nFrames);
    /** Values waiting for the processor go with the next block when audio runs (the device says its
        engine runs its callback and a block began within the last few block lengths), else to it
        in a short silent block. */
    void _ParamsFlush();
    /** [UI thread] Whether blocks come now: the device says so and one began lately. */
    bool _BlocksCome() const;
    /** Step 17: the parameter queues and the parameters offered. */
    void _ParamsBuild();
    /** Which queue each MIDI controller of each channel goes to, as the controller maps them. */
    void _MidiMapBuild();
    /** Every queue going in takes the controller's value; listeners hear of offered values that
        changed. arg_bToProcessor: changed values go to the processor too, else waiting ones are dropped. */
    void _ValuesReread(bool arg_bToProcessor);
    /** A count the plug-in reported, at least 0 and at most the limit; a cut is logged as a warning
        naming the call and what it counts. */
    int32_t _CountBound(int32_t arg_nCount, uint32_t arg_nLimit, const wchar_t* arg_pszCall, const wchar_t* arg_pszWhat,
                        const wchar_t* arg_pszSource) const;

    Steinberg::ExitModuleProc _ExitDll = nullptr;
    HMODULE _hModule = nullptr;
    Steinberg::IPluginFactory* _piVst3Factory = nullptr;
    Steinberg::Vst::IComponent* _piVst3ProcessorComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* _piVst3AudioProcessor = nullptr;
    Steinberg::Vst::IEditController* _piVst3EditController = nullptr;
    Steinberg::IPlugView* _piVst3EditorView = nullptr;
    Steinberg::Vst::IConnectionPoint* _piVst3ConnectionPointComponent = nullptr;
    Steinberg::Vst::IConnectionPoint* _piVst3ConnectionPointController = nullptr;
    std::vector<float*> _vpfInputs;
    std::vector<float*> _vpfOutputs;
    OZPlugFrame _iPlugFrame{this};
    OZOnPlugEdit _iOnPlugEdit{this};
    OZParamChanges _sParamsIn{true};   // every parameter that is not read-only
    OZParamChanges _sParamsOut;        // the read-only parameters the plug-in writes back
    OZTimer _timerIdle;
    EVENTLIST _sEvents;

    /** A parameter offered to the user: its queue going in and its index in the plug-in's numbering. */
    struct OFFERED
    {
        uint32_t nQueue;
        Steinberg::int32 nPluginIndex;
    };
    std::vector<OFFERED> _vsOffered;

    // MIDI controllers the plug-in maps to parameters: per channel and controller number the queue
    // going in, -1 for none. Written on the UI thread while blocks may read it.
    static constexpr uint32_t kMidiMapSize = 16 * Steinberg::Vst::kCountCtrlNumber;
    Steinberg::Vst::IMidiMapping* _piVst3MidiMapping = nullptr;
    std::atomic<int32_t> _anMidiMap[kMidiMapSize];
    std::atomic<uint32_t> _bMidiMapped{0};

    // Who calls the processor: 0 nobody, 1 the audio thread, 2 a flush from the UI thread.
    enum : uint32_t
    {
        kOwnerNone = 0,
        kOwnerAudio = 1,
        kOwnerFlush = 2,
        kOwnerShape = 3,   // the UI thread changes the channel vectors
    };
    std::atomic<uint32_t> _nProcessOwner{kOwnerNone};
    std::atomic<uint32_t> _nBlocksDone{0};   // blocks the audio thread finished
    std::function<bool()> _fnBlocksCome;     // UI thread
    // The last block the audio thread began: when (performance counter ticks, 0: none yet) and how
    // long it was in microseconds. The state waits for a block only while they still come.
    std::atomic<int64_t> _nLastBlockTicks{0};
    std::atomic<uint32_t> _nLastBlockMicros{0};
    // Blocks come while one began within this many of their lengths, and at least this long.
    static constexpr int64_t kBlocksComeLengths = 8;
    static constexpr int64_t kBlocksComeLeastMicros = 100000;
    // How long the state waits for a block, in 1 ms steps, at most: a block comes within a buffer's
    // time, however long the buffers; past this the stream has stopped or never reaches the plug-in.
    static constexpr int kBlockWaitTries = 1000;
    // Restart flags asked for off the UI thread, every bit of every call, for the idle timer.
    std::atomic<uint32_t> _nRestartsPending{0};
    static constexpr uint32_t kRestartsKnown = (Steinberg::Vst::kIoTitlesChanged << 1) - 1;
    const DWORD _nUiThreadId = GetCurrentThreadId();   // the thread that made the host

    uint32_t _bControllerSeparate = 0;   // the controller is an object of its own, not the component
    uint32_t _bViewAttached = 0;         // the view accepted the editor window
    uint32_t _bMainInput = 0;            // a main audio input bus was activated
    uint32_t _bMainOutput = 0;
    int32_t _anMainBus[2] = {-1, -1};   // the main audio bus's index by direction, -1: none
    bool _bLatencyLogged = false;       // kLatencyChanged is logged once per plug-in
    Steinberg::Vst::AudioBusBuffers _sInputBus{};
    Steinberg::Vst::AudioBusBuffers _sOutputBus{};
    Steinberg::Vst::ProcessContext _sContext{};
    Steinberg::Vst::ProcessData _sData{};
    std::vector<float*> _vpfPieceInputs;   // the channel pointers of a piece of a long block
    std::vector<float*> _vpfPieceOutputs;
    // The block that carries edits to the processor when no audio runs: its frames, and its buffers
    // (every input, then every output), sized with the channels.
    static constexpr uint32_t kFlushFrames = 32;
    std::vector<float> _vfFlushBuffers;
};
