#pragma once
// The mixer: the product's docked panel that shows the 32 channel strips side by side and owns them,
// their exclusive solo, the active channel (whose sends the strips' "send" knobs show and edit, and
// whose rack the rack list centres), the lighting of the strips, and the pass loop through which the
// product's audio callback runs every channel once per buffer in an order that respects the sends
// between channels. It saves and loads itself inside the project ("mixer" element).
//
//     rack/mixer/OZMixer.cpp       construction, form, selection, sends, solo, clear, light, pass loop
//     rack/mixer/OZMixerRacks.cpp  the rack list's part: Insert, the selected rack, checking racks
//     rack/mixer/OZMixerXml.cpp    the "mixer" element: save, check and load
//
// Threads: Process runs on the audio thread; everything else on the UI thread (MIDI-linked knobs and
// switches reach the "send" and "solo" handlers there too, their listeners being called on the UI
// thread). The channel list is sized for 32 channels before any is made and grows only by
// publishing its count, so the audio thread never sees it reallocate; the mixer's teardown takes the
// channels from the audio thread (count 0 inside the audio layer's Lock) before deleting them.
#include "app/OZProductForm.h"
#include "audio/OZAudioEngine.h"
#include "core/objects/OZGeometry.h"
#include "core/objects/OZInterface.h"
#include "core/objects/OZMorph.h"
#include "core/objects/OZWinUIContext.h"
#include "core/undo/OZActions.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

class OZBattery;
class OZChannel;
class OZControl;
class OZForm;
class OZLamp;
class OZOutput;
class OZXmlElement;

namespace WINGL {
class IFxPhong;
}

class OZMixer : public OZProductForm, public OZMorphPointClass2<OZPoint>::IOnMorph
{
public:
    // The channel count; a send names an index below it.
    static constexpr uint32_t kChannels = 32;

    // The base of the mixer's nested events: they hold the mixer (not counted; it owns them).
    class OZMixerEvent
    {
    public:
        explicit OZMixerEvent(OZMixer* arg_pMixer) : _pMixer(arg_pMixer) {}

    protected:
        OZMixer* _pMixer;
    };
    // A channel picked: with a value (channel, animate) from the rack list; plainly, as the strips'
    // mouse-down lists fire it, with the channel as user value (animated).
    class OZOnChannelSelect : public IEventValue1<OZChannel*>, public OZMixerEvent
    {
    public:
        using OZMixerEvent::OZMixerEvent;
        using IEventValue1<OZChannel*>::Fire;
        void Fire(uint64_t arg_nUserValue) override;
        void Fire(OZChannel* arg_pChannel, uint64_t arg_nUserValue) override;
    };

    /** Builds the mixer's parts: the dockable form "mixer" under the parent (with its command
        "mixer"), the select event, the lamp "mixer", the light point, and the global handlers
        "rack_add", "solo" and "send". The device hook (the MIDI hub's learn event, may be empty)
        reaches every device of every rack through the rack list. */
    OZMixer(OZForm* arg_pParent, OZAudioEngine* arg_pEngine, const OZAutoInterface<IEvent>& arg_piDeviceHook);
    /** Takes the channels from the audio thread, deletes them, and unregisters what it registered. */
    ~OZMixer() override;
    OZMixer(const OZMixer&) = delete;
    OZMixer& operator=(const OZMixer&) = delete;

    /** The strip effect, the form's skin (skin file 1), and the 32 channels from its "channelstyle"
        element in the control "mixer"; then the strips are laid out. Only once. */
    void BuildForm() override;
    /** Makes the 32 channels, index 0 to 31, their strips from the "channelstyle" element as
        children of the strip holder. Only once. */
    void BuildChannels(const OZXmlElement& arg_rStripStyle, OZControl* arg_pParent);
    /** The strips side by side from x = 0, each at its own size; the holder's extent follows. */
    void LayoutChannels();

    // ---- selection ----
    /** Records and performs the selection of the channel as an undoable action; the channel active
        already is only selected again (its rack shown), with nothing recorded. */
    void SelectChannel(OZChannel* arg_pChannel, uint32_t arg_bAnimate);
    /** Makes the channel the active one: its strip selected, every strip's send knob showing (and,
        where a send from it would close no cycle, offering) its send to that strip; the rack list
        selects its rack. Null changes nothing. */
    void _Select(OZChannel* arg_pChannel, uint32_t arg_bAnimate);
    OZChannel* GetActiveChannel() const { return _pActive; }

    // ---- commands ----
    /** Insert: gives the active channel a rack, or the first rack-less channel from there on
        (channel 0 when none is left), and selects it. */
    void RackAdd();
    /** [audio thread: no] Exclusive solo: the channel's solo is the value and every other channel's
        solo goes off; while the value is on, every other channel's output module is silenced (its
        sends keep flowing). The switch changes it makes come back here and are ignored. */
    void Solo(int arg_nValue, OZChannel* arg_pChannel);
    /** The channel whose solo is on (the strips hold the mixer's solo), or null. */
    OZChannel* GetSoloed() const;
    /** Whether the channel's send knobs (the strip's and its rack's input module's) show with the
        active channel given: where that channel may send to it (it is another channel, and reaches
        the active one through no chain of sends); with none active, as the strip's knob stands. A
        rack that joins shows its knob as the strip does. */
    uint32_t _ShowsSend(OZChannel* arg_pChannel, OZChannel* arg_pActive);
    /** The mixer's solo as it stands reaches the output module of a rack that joins the channel:
        its solo switch shows the channel's, and it is silenced while another channel is soloed. The
        switch it moves starts no solo pass. */
    void _SoloReach(OZChannel* arg_pChannel, OZOutput* arg_pOutput);
    /** The "send" handler: the active channel's send to the target takes the knob's value. A new
        send that the channel cannot make (to itself, outside the mixer, closing a cycle) is refused,
        so a knob the mixer hid (driven by MIDI) changes no send. */
    void _OnSend(float arg_fValue, unsigned long arg_nTarget);
    /** Empties the mixer for a new or closed project: no active channel, no send anywhere, every
        expected count 0 and no rack (one bracket of the audio layer's Lock); then the racks die and
        the strips go back to their defaults. */
    void Clear();

    // ---- the project's "mixer" element (OZMixerXml.cpp) ----
    /** Appends the "mixer" element with the 32 channels to the project element. */
    void Save(OZXmlElement& arg_rElement) { SaveXml(arg_rElement); }
    void SaveXml(OZXmlElement& arg_rElement);
    /** Whether the project element's "mixer" child (none is fine) can be loaded: at most 32
        channels, sends to 0-31 other than the channel itself, one per target, "mix" a number in
        [0, 1], no cycle, and racks that the rack reader accepts. The reason of a refusal goes to
        arg_psReason. Changes nothing. */
    static bool Check(const OZXmlElement& arg_rProject, OZStrW* arg_psReason = nullptr);
    /** Loads the project element's "mixer" child into the cleared mixer after Check; a refused
        element changes nothing and writes one error line. 1 when loaded (or when there is none).
        The load runs under a load hold: the audio thread hears the mixer only once it is whole. */
    int Load(const OZXmlElement& arg_rProject);

    // ---- a load reaches the audio thread whole ----
    /** While a load hold stands, the pass loop runs no channel: no rack is heard and no plug-in is
        told anything, so the audio thread never meets a half-loaded project (racks of channels read
        before the soloed one, the previous project's tempo). The outermost hold waits out the pass
        already under way (the audio layer's Lock and Unlock), so everything the load changes after
        it is heard only from the first block after the last hold ends. Holds nest (the project's
        load holds around the mixer's own); the audio thread never waits on one. */
    void BeginLoadHold();
    void EndLoadHold();
    /** [any thread] Whether a load hold stands. A callback that reads values a load sets besides the
        mixer's (the tempo, the signature) reads this first and runs the pass loop only when it was
        not held: what it reads after is then the loaded project's. */
    bool IsLoadHeld() const { return _nLoadHolds.load(std::memory_order_acquire) != 0; }
    // A load hold for one scope.
    class OZLoadHold
    {
    public:
        explicit OZLoadHold(OZMixer* arg_pMixer) : _pMixer(arg_pMixer)
        {
            if (_pMixer)
                _pMixer->BeginLoadHold();
        }
        ~OZLoadHold()
        {
            if (_pMixer)
                _pMixer->EndLoadHold();
        }
        OZLoadHold(const OZLoadHold&) = delete;
        OZLoadHold& operator=(const OZLoadHold&) = delete;

    private:
        OZMixer* _pMixer;
    };

    // ---- light ----
    /** The light point and the lamp follow the form's top centre. */
    void _OnSize();
    void OnMorph(OZMorphPointClass2<OZPoint>& arg_rMorph) override;

    /** [audio thread] Runs every channel once for this buffer (none while a load hold stands). Each pass offers every
       channel not yet run to OZChannel::Process, in index order, so a channel runs in the pass after the last of its
       senders; the passes repeat until all have run. A pass in which no channel runs ends the loop (only sends that
       form a cycle can cause it), and the channels still waiting run then, in index order, without the sends they miss.
     */
    void Process(WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                 const OZAudioEngine::TIMEINFO& arg_rTime);

    /** [any thread] The channel of the index; null outside the channels made. */
    OZChannel* GetChannel(uint32_t arg_nIndex) const
    {
        return arg_nIndex < _nChannels.load(std::memory_order_acquire) ? _vpChannels[arg_nIndex] : nullptr;
    }
    uint32_t GetChannelCount() const { return _nChannels.load(std::memory_order_acquire); }
    OZAudioEngine* GetEngine() const { return _pEngine; }
    OZBattery* GetBattery() const { return _pBattery; }
    const OZAutoInterface<IEvent>& GetSelectEvent() const { return _piSelect; }
    OZLamp& GetLamp() { return *_piLamp; }
    OZMorphPointClass2<OZPoint>& GetLight() { return *_piLight; }
    /** The control that holds the strips (the scroll box "mixer"); null before the form is built. */
    OZControl* GetStripHolder();

private:
    // The rack list's part (OZMixerRacks.cpp): select the channel's rack (or none).
    void _SelectRackOf(OZChannel* arg_pChannel, uint32_t arg_bAnimate);
    // Why a channel element's "rack" child cannot be loaded; empty when it can (or there is none).
    static OZStrW _CheckRack(const OZXmlElement& arg_rChannel);

    OZVector<OZChannel*> _vpChannels;   // owned; capacity for every channel from construction
    std::atomic<uint32_t> _nChannels{0};
    std::atomic<uint32_t> _nLoadHolds{0};
    OZAudioEngine* _pEngine;
    OZOnChannelSelect* _pSelect;
    OZAutoInterface<IEvent> _piSelect;       // holds the select event
    OZAutoInterface<OZBattery> _piBattery;   // the rack list
    OZBattery* _pBattery = nullptr;
    OZChannel* _pActive = nullptr;
    OZAutoInterface<WINGL::IFxPhong> _piFx;
    OZAutoInterface<OZLamp> _piLamp;
    OZControlRef<OZControl> _strips{nullptr, "mixer"};
    OZAutoInterface<OZMorphPointClass2<OZPoint>> _piLight;
    OZAutoInterface<IEvent> _piDeviceHook;
    OZVector<std::pair<std::string, OZAutoInterface<IEvent>>> _vHandlers;   // what this mixer registered

    // Set while a solo pass runs (process-wide, as the strips' handler is).
    static uint32_t s_bSoloRunning;
};
