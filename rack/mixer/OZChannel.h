#pragma once
// One of the mixer's 32 channels: its strip (volume fader, balance and send knobs, the input, mute,
// solo and fx switches with their lamps, two meters and the number read-out), at most one rack,
// which the rack list owns, and the list of the channel's sends to other channels. The strip mirrors
// the switches and knobs of the rack's input and output modules: either side's change sets both, and
// a set that changes nothing tells nobody, which ends the echo.
//
// In each audio buffer a channel with a rack runs once every channel that sends to it has delivered:
// its rack adds the driver input to what the senders added to the rack's working pair, processes and
// outputs it; then the channel adds the pair, scaled by each send's gain, to the input modules of
// the channels it sends to, and clears the pair for the next buffer.
//
//     rack/mixer/OZChannel.cpp        construction, strip, mirroring, colour, menu, drops
//     rack/mixer/OZChannelSends.cpp   the audio path, the sends and the reachability walk
//
// Invariants: no send names the channel itself, a target occurs at most once in a channel's sends,
// the sends of all channels form no cycle (SetSend refuses what would break these), and a channel's
// expected count equals the number of send records of all channels that name it.
//
// Threads: Process runs on the audio thread; everything else on the UI thread (the setters also on
// the MIDI input thread, through the controls' thread-safe setters). What the audio thread reads is
// atomic (rack, counters, gains) or changed only inside the audio layer's Lock: the send list's
// length and the expected counts. The send list holds room for 31 records from construction, so an
// edit inside the Lock never allocates.
#include "audio/OZAudioEngine.h"
#include "core/objects/OZWinUIContext.h"
#include "gui/OZColor.h"
#include "gui/OZDragDrop.h"
#include "gui/controls/OZPalette.h"
#include "rack/bindings/OZVControl.h"
#include "rack/device/IDevice.h"

#include <atomic>
#include <cstdint>

class OZBattery;
class OZContainer;
class OZMenu;
class OZMixer;
class OZPeakMeter;
class OZRack;
class OZSSEG;
class OZXmlElement;

class OZChannel : public OZPalette::IOnColor, public OZWinUIContext
{
public:
    // One send: the receiving channel's index and the gain its pair is added with. The gain may
    // change while the audio thread reads it; the target never changes.
    struct SEND
    {
        SEND(uint32_t arg_nTarget, float arg_fGain) : nTarget(arg_nTarget), fGain(arg_fGain) {}
        SEND(const SEND& arg_rOther) : nTarget(arg_rOther.nTarget), fGain(arg_rOther.fGain.load()) {}
        SEND& operator=(const SEND& arg_rOther)
        {
            nTarget = arg_rOther.nTarget;
            fGain.store(arg_rOther.fGain.load());
            return *this;
        }

        uint32_t nTarget;
        std::atomic<float> fGain;
    };

    // The strip's persisted part: eight value bindings in the channel's registry (in this order in
    // the binding list), the sends in the order they were made, and the colour.
    struct STRIPSTATE
    {
        STRIPSTATE();

        OZVProtoControl::LIST vpBindings;
        OZVCTrack trackVol;         // "vol", 1.0
        OZVCWheel wheelPan;         // "pan", 0.5
        OZVCWheel wheelSend;        // "send", 0.0
        OZVCBtnSwitch switchInL;    // "inl", 0
        OZVCBtnSwitch switchInR;    // "inr", 0
        OZVCBtnSwitch switchMute;   // "mute", 0
        OZVCBtnSwitch switchSolo;   // "solo", 0
        OZVCBtnSwitch switchFx;     // "fx", 0
        OZVector<SEND> vSends;
        uint32_t nColor = 0;      // packed AARRGGBB
        uint32_t bColorSet = 0;   // 1 while the strip has a colour of its own
    };

    /** Builds the strip from the mixer skin's "channelstyle" element as a child of the parent (the
        mixer's strip holder), registering its named controls in the channel's own registry, and
        connects it. The select event (may be empty) hears presses on the strip, the channel as
        user value. */
    OZChannel(OZMixer* arg_pMixer, OZBattery* arg_pBattery, OZAudioEngine* arg_pEngine, uint32_t arg_nIndex,
              const OZAutoInterface<IEvent>& arg_piSelect, const OZXmlElement& arg_rStripStyle, OZControl* arg_pParent);
    virtual ~OZChannel();
    OZChannel(const OZChannel&) = delete;
    OZChannel& operator=(const OZChannel&) = delete;

    // ---- the audio path (OZChannelSends.cpp) ----
    /** [audio thread] Runs the channel for this buffer: 1 when it ran, 0 when a sender has not
        delivered yet (try again in a later pass). With arg_bWithoutMissing the channel runs at once
        without the sends still missing (the pass loop's way out when no channel can run). */
    int Process(WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                const OZAudioEngine::TIMEINFO& arg_rTime, uint32_t arg_bWithoutMissing = 0);
    /** [audio thread] The start of a buffer: not run, nothing arrived. */
    void _StartBuffer()
    {
        _bDone.store(0, std::memory_order_relaxed);
        _nArrived.store(0, std::memory_order_relaxed);
    }
    uint32_t IsDone() const { return _bDone.load(std::memory_order_relaxed); }

    // ---- sends ----
    /** Creates (even with gain 0), changes or, with gain exactly 0, removes the send to the target.
        A new send to the channel itself, to an index outside the mixer or to a channel from which
        sends lead back here is refused, and so is a gain that is no number: nothing changes.
        Answers 1 when the send list is as asked. */
    uint32_t SetSend(uint32_t arg_nTarget, float arg_fGain);
    /** 1 when no chain of sends leads from this channel to the target, else 0. */
    int NotReaching(uint32_t arg_nTarget) const;
    /** The gain of the send to the target, 0 when there is none. */
    float GetSend(uint32_t arg_nTarget) const;
    const OZVector<SEND>& GetSends() const { return _state.vSends; }
    uint32_t GetExpectedSends() const { return _nExpected.load(); }
    /** Only while the audio thread is kept out (the layer locked): the mixer's clear and the loader
        set the counts to match the send records. */
    void _SetExpectedSends(uint32_t arg_nCount) { _nExpected.store(arg_nCount); }

    // ---- the strip's values, mirrored with the rack's modules ----
    void SetMute(int arg_nValue);
    void SetFx(int arg_nValue);
    void SetInputL(int arg_nValue);
    void SetInputR(int arg_nValue);
    /** The strip's and the output module's solo switch; the output module stays silent while
        another channel is soloed (silenced). */
    void SetSolo(int arg_nSolo, int arg_nSilenced);
    void SetVolume(float arg_fValue);
    void SetPan(float arg_fValue);
    void SetSendLevel(float arg_fValue);
    /** The eight controls back to their defaults (listeners told), then no sends (the targets'
        expected counts follow). */
    void ResetState();

    // ---- the rack ----
    // What a rack joining or leaving changes on the strip besides the rack itself, all of it saved
    // with the channel: the switches it brings and the colour. The rack actions put it back exactly
    // when they are undone and redone.
    struct RACKMARKS
    {
        int nInL = 0;
        int nInR = 0;
        int nMute = 0;
        int nFx = 0;
        uint32_t nColor = 0;
        uint32_t bColorSet = 0;
    };
    RACKMARKS GetRackMarks() const;
    /** Puts the marks an action left back: each mark that still stood as the action left it
        (arg_rWas, taken before the undo or redo moved the rack, equals arg_rLeft there) becomes
        arg_rTo's; one the user changed since stays as it is. The switches only with arg_bSwitches
        (a rack that joins brings its own); their listeners are told. */
    void PutBackRackMarks(const RACKMARKS& arg_rWas, const RACKMARKS& arg_rLeft, const RACKMARKS& arg_rTo,
                          bool arg_bSwitches);
    /** The rack becomes the channel's, with the channel's whole state at once, before the audio
        thread runs it: the strip takes the modules' input, mute and fx switches; the output module
        takes the strip's volume and balance and the mixer's solo (its switch shows the channel's
        solo, silenced while another channel is soloed), the input module the strip's send level
        (its knob shown where the strip's is).
        Then the number shows, and with the setting "autocolorchannels" on a strip without a colour
        of its own gets a random one. Every way a rack joins (insert, rack file, undo, redo, project
        load) ends here. */
    void _OnRackAttached(OZRack* arg_pRack);
    /** The rack (when it is the channel's) is gone: no rack, the number blank, the skin's colour
        back. The audio thread may still be in the rack: its owner waits it out (Lock and Unlock of
        the audio layer) before destroying it. */
    void _OnRackDetached(OZRack* arg_pRack);
    /** [inside the audio layer's Lock] The channel stops running the rack when it is its own; the
        rest of the detach (the rack's _DetachChannel, which calls _OnRackDetached) follows after
        the Lock. The clears take all racks from the pass this way in one bracket. */
    void _ForgetRack(OZRack* arg_pRack)
    {
        OZRack* pExpected = arg_pRack;
        _pRack.compare_exchange_strong(pExpected, nullptr);
    }
    OZRack* GetRack() const { return _pRack.load(); }

    // ---- the "channel" element (OZChannelXml.cpp) ----
    /** Appends the channel's "channel" element, with its rack, to the element (the "mixer"). */
    void SavePreset(OZXmlElement& arg_rElement);
    /** Appends the "channel" element without the rack: "app", "ver", the eight values (each with its
        link when MIDI-linked), "color" when set, one "send" child per send; answers it. */
    OZXmlElement SaveXml(OZXmlElement& arg_rElement);
    /** Configures the channel from a checked "channel" element of a cleared mixer: its rack, then
        LoadSends, the colour, and the expected counts of its targets. */
    void LoadXml(const OZXmlElement& arg_rElement);
    /** The values (each applied to its control, listeners told, then its link), the colour and the
        send records. */
    void LoadSends(const OZXmlElement& arg_rElement);

    // ---- the rack's file and the strip's drops (OZChannelRack.cpp) ----
    /** Gives the channel a new rack built from the states (null: the two modules) when it has none;
        1 when a rack was made. */
    int RackAdd(const OZVector<const IDevice::IState*>* arg_pvpiStates = nullptr);
    /** Replaces the channel's rack by the one in the rack file (an empty path asks for the file). The
        file is read and checked first: a file that does not load leaves the rack as it was, logs the
        file and the reason, and with arg_bShowError tells the user ("error_cantloadfile"). 1 when the
        rack was replaced. */
    int RackLoad(const OZStrW& arg_sPath, uint32_t arg_bShowError = 1);
    /** RackLoad of the path once the current message (a drop) has returned. */
    void _PostRackLoad(const OZStrW& arg_sPath);
    /** A dying channel's posted loads are dropped. */
    static void _ForgetPostedLoads(const OZChannel* arg_pChannel);
    /** The menus' "rack_load": asks for a rack file. */
    void _OnRackLoadCommand();
    /** A dropped file list: its first rack file replaces the rack (after the drop has returned). */
    void _OnDrop(IDragDropData* arg_pData, const OZPoint& arg_rPoint);

    // ---- colour, menu, drops ----
    /** The palette's colour (or, with reset, the skin's) becomes the strip's. */
    void OnColor(const OZColor& arg_rColor, int32_t arg_bReset) override;
    /** A new context menu for the strip (one reference handed over). */
    void PopupMenu(OZMenu** arg_ppMenu);
    /** Accepts a dragged file list that holds a rack file. */
    void _OnDragOver(const DRAGDROPSTRUCT& arg_rsDrag, int32_t& arg_rnAccept);

    // ---- access ----
    uint32_t GetIndex() const { return _nIndex; }
    OZMixer* GetMixer() const { return _pMixer; }
    OZBattery* GetBattery() const { return _pBattery; }
    OZAudioEngine* GetEngine() const { return _pEngine; }
    OZContainer* GetPanel() const { return _pPanel; }
    STRIPSTATE& GetState() { return _state; }
    const OZColor& GetDefaultColor() const { return _colorDefault; }
    /** The strip's meters (null when the skin lacks them): the output module feeds them. */
    OZPeakMeter* GetMeterL();
    OZPeakMeter* GetMeterR();
    OZSSEG* GetNumber();

private:
    // The files a strip takes: rack files.
    static const wchar_t* const kRackExtensions;

    // The rack's element in the channel's, and the rack from it (OZChannelXml.cpp).
    void _SaveRack(OZRack* arg_pRack, OZXmlElement& arg_rElement);
    void _LoadRack(const OZXmlElement& arg_rElement);
    // Removes every send in one guarded edit; the targets' expected counts follow.
    void _ClearSends();
    // Connects the strip's controls to the setters and the global handlers (construction step 7).
    void _ConnectStrip();
    // The colour the panel shows, from its background material.
    OZColor _PanelColor() const;
    // The palette on the strip's form.
    void _OnColorSet();

    OZMixer* _pMixer;
    OZBattery* _pBattery;
    OZAudioEngine* _pEngine;
    STRIPSTATE _state;
    uint32_t _nIndex;
    std::atomic<OZRack*> _pRack{nullptr};
    std::atomic<uint32_t> _bDone{0};
    std::atomic<uint32_t> _nExpected{0};
    std::atomic<uint32_t> _nArrived{0};
    OZColor _colorDefault;
    OZContainer* _pPanel = nullptr;   // holds one reference
    OZControlRef<OZPeakMeter> _peakL;
    OZControlRef<OZPeakMeter> _peakR;
    OZControlRef<OZSSEG> _num;
};
