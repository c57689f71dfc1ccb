#pragma once
// The common base of the plug-in hosts (VST 2, VST 3, DirectX, ReWire). It answers every operation
// of WINAL::IAudioPlugin with a default, so each technology overrides only what it supports, and
// keeps what they all share: the description record, the sub-plugin list, the MIDI-in selection,
// the parameter listeners and the editor window.
//
// Threads: Process runs on the audio thread, everything else on the UI thread. The base takes no
// lock; callers keep the audio thread out around structural changes. The MIDI-in selection is read
// by Process and is therefore atomic.
#include "audio/OZWinALObject.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/OZParamListeners.h"
#include "plugins/OZPluginEditorWindow.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

class OZAudioPlugin : public WINAL::IAudioPlugin, public OZWinALObject
{
public:
    /** The parameter listeners: walked without a lock on whatever thread the plug-in reports a change. */
    using LISTENERS = OZParamListeners;

    /** What a count a plug-in reports is of, for the line that tells it was cut. */
    enum COUNTKIND : uint32_t
    {
        kCountChannels,
        kCountBuses,
        kCountClasses,
        kCountSubPlugins,
        kCountPrograms,
        kCountParameters,
        kCountEvents,
        kCountPins,
        kCountMediaTypes,
    };

    /** A host of the module at the rate (0 counts as 44100); not valid until its technology loads. */
    OZAudioPlugin(const OZStrW& arg_sPath, uint32_t arg_nSampleRate);
    ~OZAudioPlugin() override;
    OZAudioPlugin(const OZAudioPlugin&) = delete;
    OZAudioPlugin& operator=(const OZAudioPlugin&) = delete;

    /** Non-zero once the technology's loading succeeded. */
    uint32_t IsValid() const { return _bValid; }
    /** Why the loading failed, in the user's language; empty when the host knows no more than that. */
    const OZStrW& FailureGet() const { return _sFailure; }

    const INFO& PathGet() override;
    void Process(const WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                 const OZAudioEngine::TIMEINFO& arg_rsTime) override;
    OZVector<OZStrW> PresetsGet() override;
    void PresetSet(int32_t arg_nPreset) override;
    int32_t PresetGet() override;
    OZVector<PARAM> ParamGetAll() override;
    void ParamSet(uint32_t arg_nIndex, float arg_fValue) override;
    void ParamSetAll(const VALUES& arg_rsValues) override;
    OZStrW ParamDisplayGet(uint32_t arg_nIndex) override;
    void OnParamListen(const OZAutoInterface<IOnParam>& arg_piListener, uint64_t arg_nCookie,
                       uint32_t arg_bRemove) override;
    void SampleRateSet(uint32_t arg_nSampleRate) override;
    OZSharedBuffer StateGet() override;
    void StateSet(const OZSharedBuffer& arg_rsState) override;
    PANEL PanelGet() override;
    uint32_t PanelSet(const POSITION& arg_rsPosition, HWND arg_hwndParent) override;
    POSITION PanelPosGet(uint32_t arg_bInternal) override;
    void PanelPosSet(const POSITION& arg_rsInternal, const POSITION& arg_rsExternal) override;
    uint32_t MidiInChannelMaxGet() override;
    uint32_t MidiOutChannelMaxGet() override;
    void MidiInDeviceSet(int32_t arg_nPort) override;
    void MidiInChannelSet(int32_t arg_nChannel) override;
    OZVector<SUBPLUGIN> SubPluginsGet() override;
    uint32_t SubPluginSet(const OZStrW& arg_sName) override;
    const OZStrW& NameGet() override;

    /** Adds the listener with its cookie (one reference taken) unless the same object is listed. */
    static void _ListenerAdd(LISTENERS& arg_rsList, const OZAutoInterface<IOnParam>& arg_piListener,
                             uint64_t arg_nCookie);
    /** Takes the entry of the same object out and releases it; nothing when it is absent. A
        notification under way skips it from then on; one on another thread is waited for. */
    static void _ListenerRemove(LISTENERS& arg_rsList, const IOnParam* arg_piListener);

    /** [UI thread] Who is told, on the UI thread, that the plug-in's channel counts in the description
        record changed after it started (the device, to follow with its blocks); empty for nobody. */
    void ShapeListen(std::function<void()> arg_fnChanged) { _fnShapeChanged = std::move(arg_fnChanged); }

    /** Whether every byte of the range can be read (committed, readable, no guard page): memory a
        plug-in points at is checked before it is copied. */
    static bool _IsReadable(const void* arg_pData, uint64_t arg_nSize);

protected:
    /** Tells every listener that the plug-in changed parameter arg_nIndex to arg_fValue. The listeners
        are held during the walk, so one may remove itself. No lock, no allocation: the audio thread
        may call it while the UI thread adds or removes listeners. */
    void _ListenersNotify(uint32_t arg_nIndex, float arg_fValue);

    /** A count the plug-in reports, limited to arg_nLimit (negative counts are 0). The first cut of
        each kind is logged as a warning from arg_pszSource, naming the plug-in. UI thread. */
    uint32_t _CountBounded(int64_t arg_nCount, uint32_t arg_nLimit, COUNTKIND arg_eKind, const wchar_t* arg_pszSource);
    /** Logs, the first time for its kind, that a count was cut to arg_nLimit; arg_sCount tells the
        count the plug-in reported (empty when it never ended). */
    void _CountCutLog(COUNTKIND arg_eKind, uint32_t arg_nLimit, const OZStrW& arg_sCount, const wchar_t* arg_pszSource);
    /** The plug-in's name between double quotes, as failure lines end. */
    OZStrW _QuotedName() const;
    /** [audio thread] Silence in the first arg_nFrames frames of every output block: a host with
        nothing to run must not leave a block's old samples to be played again. */
    static void _OutputsSilence(WINAL::OZAudioBlocks& arg_rvOutputs, uint32_t arg_nFrames);
    /** Why the plug-in's shape keeps it silent: it plays, it has no outputs, or it claims more
        channels than any host gives. */
    enum eShapeSilence : uint32_t
    {
        kShapePlays = 0,
        kShapeNoOutputs = 1,
        kShapeTooMany = 2,
    };
    /** [UI thread] Notes the shape's reason for silence; true when a reason begins (the caller logs
        it then, so a plug-in that keeps saying the same is logged once each time it falls silent). */
    bool _ShapeSilenceBegins(eShapeSilence arg_eReason)
    {
        const bool bBegins = arg_eReason != kShapePlays && arg_eReason != _eShapeSilence;
        _eShapeSilence = arg_eReason;
        return bBegins;
    }
    /** Logs that the plug-in has no outputs now: it is silent until it has some again. */
    void _NoOutputsLog(const wchar_t* arg_pszSource) const;
    /** [UI thread] Tells the shape listener that the description record's channel counts changed. */
    void _ShapeChanged()
    {
        if (_fnShapeChanged)
            _fnShapeChanged();
    }

    uint32_t _bValid = 0;
    OZStrW _sFailure;
    uint32_t _nSampleRate = 44100;
    LISTENERS _sListeners;
    std::atomic<uint32_t> _nMidiInChannelMax{15};
    std::atomic<uint32_t> _nMidiOutChannelMax{15};
    std::atomic<int32_t> _nMidiInPort{-1};      // -1 every port, -2 none, else that port
    std::atomic<int32_t> _nMidiInChannel{-1};   // -1 every channel, else 0..15
    OZVector<SUBPLUGIN> _vSubPlugins;
    OZStrW _sSubPluginName;
    INFO _sInfo;
    OZPluginEditorWindow _sEditor;                // created on the first PanelSet of a technology with editors
    uint32_t _nCutsLogged = 0;                    // one bit per COUNTKIND whose cut was logged
    eShapeSilence _eShapeSilence = kShapePlays;   // UI thread
    std::function<void()> _fnShapeChanged;        // UI thread
};
