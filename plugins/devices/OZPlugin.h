#pragma once
// The rack device that wraps one hosted plug-in. It loads the plug-in its state names through
// WINAL::LoadPlugin, builds its panel from the kind's skin, gives the plug-in back its sub-plugin,
// preset, parameter values or state chunk and its editor window, and runs it inside the rack: the
// rack's stereo pair goes into the chosen plug-in inputs, the two chosen outputs come back through
// the device's balance, dry/wet mix, volume and meters. Everything plug-in specific goes through
// WINAL::IAudioPlugin.
//
//     plugins/devices/OZPlugin.cpp          construction, set-up, editors, sub-plugins, state, selectors
//     plugins/devices/OZPluginProcess.cpp   the audio path
//     plugins/devices/OZPluginMidiIn.cpp    the preset list and the MIDI-in panel
//     plugins/devices/OZPluginState.h/.cpp  the persistent state
//
// The concrete devices are OZVST2 and OZVST3 (through OZVST), OZDX and OZReWire; the device factory
// picks one by the dynamic type of the state.
//
// Every change of what its state saves marks the project: the user's choices on the panel (channel
// selectors, MIDI input, presets, sub-plugins, the generic panel's sliders) touch the undo history on
// the UI thread, and every change the plug-in reports of itself (its editor, its automation, on any
// thread) is counted at once and shown by a post to the UI thread.
//
// Threads: Process runs on the audio thread and reads only what the UI thread resolved at set-up
// (bindings, meters) and 32-bit atomics (selections, instrument flag); it allocates nothing and
// handles buffers longer than the blocks in pieces. Everything else runs on the UI thread. The block
// vectors change only at set-up, under the audio layer's Lock (a sub-plugin switch, or the plug-in
// changing its channel counts, which its host tells on the UI thread) and at a driver switch. The
// output blocks are cleared before each process call: an output the plug-in does not write is silence.
#include "plugins/IAudioPlugin.h"
#include "rack/device/OZDevice.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

class OZDockable;
class OZTrackBar;

class OZPlugin : public OZDevice
{
public:
    class OZState;   // plugins/devices/OZPluginState.h

    // The settings-store ids of the panel skins (skins\default\devices\...).
    static constexpr uint32_t kSkinVST2 = 16;
    static constexpr uint32_t kSkinVST3 = 17;
    static constexpr uint32_t kSkinDX = 18;
    static constexpr uint32_t kSkinReWire = 19;

    // The base part of the device's own event objects: the device they serve.
    class OZPlugEvent
    {
    public:
        explicit OZPlugEvent(OZPlugin* arg_pPlugin) : _pPlugin(arg_pPlugin) {}

    protected:
        OZPlugin* _pPlugin;
    };
    // The port combo box's choice: the entry's id (-1 any, -2 none, else the port index).
    class OZOnMidiInSwitchDevice : public IEventValue1<unsigned long long>, public OZPlugEvent
    {
    public:
        using OZPlugEvent::OZPlugEvent;
        using IEventValue1<unsigned long long>::Fire;
        void Fire(unsigned long long arg_nId, uint64_t) override;
    };

    // The channel selector a wheel event belongs to (the user value of its delegate).
    enum eSelector : uint32_t
    {
        eSelectorInL = 0,
        eSelectorInR = 1,
        eSelectorOutL = 2,
        eSelectorOutR = 3,
    };

    /** The state (a copy made by the concrete class) is taken over. For the kinds VST2, VST3 and
        ReWire the whole device comes up here: panel, plug-in, set-up and the valid flag. For any other
        kind only the common part is built and the concrete class does the rest. */
    OZPlugin(uint32_t arg_nInterface, OZAudioEngine* arg_pEngine, OZControl* arg_pParent, OZState* arg_pState,
             const IDevice::EVENTS* arg_pEvents);
    ~OZPlugin() override;

    // ---- IDevice ----
    /** [audio thread] The routing, the plug-in and the device's balance, mix, volume and meters. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;
    /** Shows the editor owned by the window found at set-up (the show flag is not used). */
    void PanelShow(uint32_t) override { PanelShow(_hwndEditorParent); }
    /** Shows the plug-in's editor owned by the window; without one, or with Shift held, the generic
        parameter panel (devices that have one). */
    void PanelShow(HWND arg_hwndParent);
    /** The state, brought up to date with the live plug-in (chunk, editor windows). */
    IDevice::IState* GetState() override;
    void StateUpdate() override;
    void PresetSet(uint64_t arg_nPreset) override;
    /** Loads the named sub-plugin under the audio layer's lock; on success the panel follows it.
        Non-zero on success; the name is stored either way. */
    uint32_t SubPluginSet(const OZStrW& arg_sName) override;
    /** Sizes the plug-in's blocks for the current channel counts and passes the layer's rate on. */
    void OnEngineSwitch(const OZAudioEngine& arg_rEngine) override;
    /** The plug-in's description record. */
    const IDevice::INFO* GetInfo() override;
    /** Volume, balance and mix back to their defaults; the power switch applied again. */
    void Reset() override;
    void SampleRateSet(uint32_t arg_nSampleRate) override;
    /** The generic parameter panel, built on first use; none here (OZVST builds one). */
    virtual OZDockable* _CreatePanel() { return nullptr; }
    /** The generic panel shows the plug-in's values again; nothing here (OZVST has one). */
    virtual void _ParamsReread() {}

    // ---- access ----
    OZState& GetPluginState();
    const OZAutoInterface<WINAL::IAudioPlugin>& GetPlugin() const { return _aiAudioPlugin; }
    OZDockable* GetGenericPanel() const { return _piGenericPanel.PObject(); }
    const OZVector<OZTrackBar*>& GetParamControls() const { return _vpParamControls; }
    uint32_t IsInstrument() const { return _bInstrument.load(std::memory_order_relaxed); }
    uint32_t GetInputCount() const { return _nInputCount; }
    uint32_t GetOutputCount() const { return _nOutputCount; }
    const WINAL::OZAudioBlocks& GetInputBlocks() const { return _vInputs; }
    const WINAL::OZAudioBlocks& GetOutputBlocks() const { return _vOutputs; }
    /** The window that owns the plug-in's editor (the OS window holding the panel), or null. */
    HWND GetEditorParent() const { return _hwndEditorParent; }

protected:
    // The technology WINAL::LoadPlugin takes for an interface kind.
    static uint32_t _TechnologyOf(uint32_t arg_nInterface);

    /** Loads the plug-in of the state's path at the layer's rate; non-zero when it loaded. */
    uint32_t _CreatePlugin(uint32_t arg_eAPI);
    /** Gives the loaded plug-in its state back and builds the panel around it. */
    void _Setup();
    /** Everything that follows the current sub-plugin: name, presets, selectors, MIDI-in panel and
        blocks. */
    void _PresetMenuBuild();
    void _PresetListBuild();
    void _ChannelSelectorsBuild();
    void _OnChannelSelector(float arg_fValue, eSelector arg_eSelector);
    // The semicolons between the left and right read-outs of each side.
    void _SelectorSemicolonsUpdate();
    // The selection the panel shows for selector 0-3: none for a side without channels whose
    // selections are still the defaults (kept for the channels to come, nothing to show meanwhile).
    int32_t _ShownSelection(uint32_t arg_nSelector);
    // The MIDI-in panel (plugins/devices/OZPluginMidiIn.cpp).
    void _MidiInPanelBuild();
    void _MidiInDeviceSelect(uint64_t arg_nId);
    void _OnMidiChannelWheel(float arg_fValue);
    void _MidiInChannelSelect(uint32_t arg_nChannel);
    static int32_t _MidiInPortIndex(const OZStrW& arg_sName);
    /** Whether the state names a sub-plugin that the plug-in did not take (no longer offered, or it
        failed to start); no name, "-" and the "none" entry name none. */
    bool _SubPluginMissing(const OZStrW& arg_sName) const;
    /** The state's volume, balance and mix wheels, resolved on the panel (Process reads them). */
    void _WheelsResolve();
    /** The state's colour, or a random one when devices are coloured automatically. */
    void _ColorApply();
    /** Destroys the generic panel and forgets it (and the parameter controls in it). */
    virtual void _PanelDestroy();
    // The editor button's click: the user value is the editor's owner window.
    void _OnShowPanel(HWND arg_hwndParent);

    // The audio path of one piece of at most one block (plugins/devices/OZPluginProcess.cpp).
    void _ProcessPiece(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime,
                       uint32_t arg_nOffset, float* arg_pfPeaks);
    // The transport record of the piece from the offset on, its MIDI events re-based into the
    // device's own list.
    void _PieceTime(const OZAudioEngine::TIMEINFO& arg_rTime, uint32_t arg_nOffset, uint32_t arg_nFrames,
                    OZAudioEngine::TIMEINFO& arg_rPiece);
    /** Enters the device as the host's shape listener, or takes it out. */
    void _ShapeListen(bool arg_bListen);
    /** Enters the relay that marks the project for every change the plug-in reports of itself, or
        takes it out (when that returns, no other thread is inside it any more). */
    void _ParamTouchListen(bool arg_bListen);
    /** [UI thread] The plug-in changed its channel counts after it started: the blocks follow, swapped
        in under the audio layer's lock, then the selectors. */
    void _OnPluginShape();

    OZAutoInterface<WINAL::IAudioPlugin> _aiAudioPlugin;
    WINAL::OZAudioBlocks _vInputs;
    WINAL::OZAudioBlocks _vOutputs;
    OZVector<OZTrackBar*> _vpParamControls;        // the generic panel's sliders (its children)
    OZAutoInterface<OZDockable> _piGenericPanel;   // its parent form holds the other reference
    uint32_t _nInputCount = 0;
    uint32_t _nOutputCount = 0;
    OZOnMidiInSwitchDevice _evMidiInSwitch;
    std::atomic<uint32_t> _bInstrument{0};
    HWND _hwndEditorParent = nullptr;
    // Marks the project for the plug-in's own changes (OZPlugin.cpp).
    class OZParamTouch;
    OZAutoInterface<OZParamTouch> _piParamTouch;
    // The state was read for a sub-plugin the plug-in did not take: saves write it as it was read
    // (chunk, preset, values, sub-plugin name) until a sub-plugin chosen later loads.
    uint32_t _bStateHeld = 0;

private:
    void _OnCopyKey();

    // The MIDI events of one piece of a long buffer, re-based to the piece.
    OZAudioEngine::MIDIEVENT _asPieceEvents[128] = {};
    OZAudioEngine::MIDIEVENTS _sPieceEvents;
};
