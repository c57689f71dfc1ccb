#pragma once
// MIDI learn: the process-wide table that links MIDI Control Changes to controls, and the hub that
// listens to the MIDI input ports, runs the learn dialog, drives the linked controls, blinks the MIDI
// activity lamp, queues the messages for the audio callback and hosts the MIDI monitor, which shows
// the last 128.
//
//     rack/midi/OZMIDILinkTable.cpp   the table, its spin word and its operations
//     rack/midi/OZMIDIHub.cpp         the hub: ports, dispatch, learn, monitor, ring
//     rack/midi/OZMIDIMonitor.cpp     the monitor panel that lists the ring's messages
//
// The table has one entry per (input port, MIDI channel, controller) for the ports 0 to 7: 8 x 16 x
// 128 = 16384 vectors of control pointers, at index (port x 16 + channel) x 128 + controller. An
// entry lists its controls in the order they were linked; a control may stand in several entries.
// The table takes no reference on its controls: a linked control carries a destroy hook that takes
// it out of every entry before it dies.
//
// Threads: every table operation takes the spin word LinkLock for its whole table access, so the
// operations may come from any thread except a MIDI thread, which never waits on another. Each edit
// also publishes an unchanging copy of every entry it changes; the dispatch on a MIDI thread walks
// those copies without the spin word, and an edit returns only once no dispatch that began before
// it is still running. So a control unlinked (a linked control unlinks itself as soon as its last
// reference goes, before any of it is torn down) is never reached again, and only the editing thread
// waits, for a dispatch that just sets a few values.
//
// The hub's OnMIDI runs on the system's MIDI callback threads (one per port, possibly). There it only
// filters, lights the lamp, writes the ring and sets linked wheels, track bars and switches through
// their thread-safe setters, so the controls' listeners run later on the UI thread. A linked button's
// click and the learn step go to the UI thread by a post, which checks there that the control is
// still linked (or still the learn target) and reads Shift from the UI thread's keyboard state.
// Called on the UI thread itself, OnMIDI fires the value controls with no word held, each checked
// again just before, so a listener may reach the table. Writers of the ring take
// turns on a flag of their own; the audio callback reads it.
#include "audio/OZAudioEngine.h"
#include "audio/midi/OZMidiDevice.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZUIPost.h"

#include <atomic>
#include <cstdint>
#include <string>

class OZControl;
class OZMIDIMonitor;
class OZForm;
class OZFormGL;

class OZMIDI : public MIDI::OZDevice::IOnMIDI, public OZWinUIContext
{
public:
    // Table dimensions: a link is valid only inside them.
    enum : uint32_t
    {
        kDevices = 8,
        kChannels = 16,
        kControllers = 128,
        kEntries = kDevices * kChannels * kControllers,
        kNoDevice = 0xFFFFFFFF,
    };

    // One link: the MIDI input port, the MIDI channel and the controller number. A device of
    // kNoDevice means "not linked"; the empty link is {kNoDevice, 0, 0}.
    struct LINK
    {
        uint32_t nDevice = kNoDevice;
        uint32_t nChannel = 0;
        uint32_t nController = 0;

        bool IsLinked() const { return nDevice != kNoDevice; }
        bool operator==(const LINK& arg_r) const
        {
            return nDevice == arg_r.nDevice && nChannel == arg_r.nChannel && nController == arg_r.nController;
        }
        bool operator!=(const LINK& arg_r) const { return !(*this == arg_r); }
    };

    using LinkTable = OZVector<OZVector<OZControl*>>;

    // The link when it lies inside the table, else the empty link: files and ports beyond the
    // table's range must never index past it.
    static LINK Checked(const LINK& arg_rLink);
    // The entry index of a valid link: (device x 16 + channel) x 128 + controller.
    static uint32_t IndexOf(const LINK& arg_rLink)
    {
        return (arg_rLink.nDevice * kChannels + arg_rLink.nChannel) * kControllers + arg_rLink.nController;
    }

    /** Enters the control under the link. Nothing for an empty link or one outside the table. A
        control already in the entry changes nothing; otherwise, unless arg_bKeep is set, the entry
        is emptied first, then the control is appended and given the destroy hook (once). */
    static void SetLink(OZControl* arg_pControl, const LINK& arg_rLink, uint32_t arg_bKeep);
    /** The control's link, or the empty link. Scans the whole table with the controller outermost,
        then the channel, then the device; the last find wins, so a control linked several times
        reports its link with the highest controller, then the highest channel. */
    static LINK GetLink(const OZControl* arg_pControl);
    /** A link read from the attribute arg_sName as "device channel controller 0". Empty for an
        empty element or name, a missing attribute, a device of -1, and any link outside the table. */
    static LINK LoadLink(const OZXmlElement& arg_rElement, const std::string& arg_sName);
    /** Empties every entry (a project is closed). */
    static void ClearLinks();
    /** Removes the control from every entry that holds it; the entries keep their other controls in
        order. The destroy hook and the control menu's reset call it. */
    static void Unlink(OZControl* arg_pControl);

    // The entry of a link: a copy of its controls (empty for a link outside the table).
    static OZVector<OZControl*> EntryOf(const LINK& arg_rLink);

    static LinkTable _sLearnTable;
    static std::atomic<uint32_t> LinkLock;

    // ---- the hub ----

    // One monitored message, laid out as the audio callback's MIDI event: {short message, port, 0}.
    using MESSAGE = OZAudioEngine::MIDIEVENT;
    enum : uint32_t
    {
        kRingSize = 128,
        // Linked buttons clicked by messages not yet handled on the UI thread; more are dropped.
        kClickQueue = 64,
        // The skin file of the learn form in the settings store.
        kSkinMidiLearn = 9,
    };

    /** Builds the hub on the UI thread: the monitor "midimon" as a dockable of the main form, the
        ring emptied and the handler "midimon" in the hub's registry. The system's MIDI ports are
        neither asked for nor opened. The main form may be null (no monitor parent, learn centred on
        nothing). */
    explicit OZMIDI(OZForm* arg_pMainForm);
    /** Closes every port first, so no message arrives while the hub goes. */
    ~OZMIDI() override;
    OZMIDI(const OZMIDI&) = delete;
    OZMIDI& operator=(const OZMIDI&) = delete;

    /** [MIDI callback thread, or the UI thread] One short message of an input port. */
    void OnMIDI(uint32_t arg_nPort, const uint32_t& arg_rnMessage, uint64_t arg_nUserValue) override;
    /** Runs the learn dialog for the control: the next Control Change of ports 0 to 7 links it (Shift
        held keeps the controller's other controls); closing the form links nothing. UI thread. */
    void _OnLearn(OZControl* arg_pControl);
    /** Closes every open port, opens the named ones and listens to them; the first call also writes
        one log line per system MIDI port. Links made before stand and take effect as messages come.
        UI thread. */
    void OpenPorts(const OZVector<OZStrW>& arg_vsNames);
    /** The handler "midimon": shows the monitor. */
    void ShowMonitor();
    /** The path of a form skin of the hub's beside the learn form's registered skin, else in the
        default skin beside the program. */
    static OZStrW FormSkinPath(const OZStrW& arg_sFileName);

    /** The delegates the control menu uses for "midi_learn" and "midi_reset" (a control as value). */
    const OZAutoInterface<IEvent>& GetLearnEvent() const { return _piLearn; }
    const OZAutoInterface<IEvent>& GetResetEvent() const { return _piReset; }
    OZMIDIMonitor* GetMonitor() const { return _piMonitor.PObject(); }
    OZFormGL* GetLearnForm() const { return _pLearnForm; }
    OZControl* GetLearnTarget() const { return _pTarget.load(std::memory_order_acquire); }
    MIDI::OZDevice& GetPorts() { return _ports; }

    /** [the audio callback; one reader] The messages written since the last call, as one run of the
        ring: from the read position to the write position, or to the ring's end when the writer has
        wrapped (the rest comes with the next call). The read position moves past them. */
    void ReadEvents(OZAudioEngine::MIDIEVENTS& arg_rEvents);
    /** [the audio callback; one reader] The same run, copied into the caller's buffer before the
        read position moves, so the writer may reuse the ring's slots while the block still uses
        the events. The events point into the copy. Allocates nothing, takes no lock. */
    void ReadEvents(OZAudioEngine::MIDIEVENTS& arg_rEvents, MESSAGE (&arg_aCopy)[kRingSize]);
    /** The audio callback's ring and its positions. It holds kRingSize - 1 unread messages: one that
        finds it full is dropped and counted, and the MIDI thread goes on. */
    const MESSAGE* GetRing() const { return _aRing; }
    uint32_t GetRingWrite() const { return _nRingWrite.load(std::memory_order_acquire); }
    uint32_t GetRingRead() const { return _nRingRead.load(std::memory_order_relaxed); }
    /** How many messages the full ring dropped since the hub was built; the UI thread logs each new
        count. */
    uint32_t GetDropped() const { return _nDropped.load(std::memory_order_relaxed); }
    /** The last kRingSize messages for the monitor, kept whether or not the callback reads them. */
    const MESSAGE* GetHistory() const { return _aHistory; }
    /** How many messages entered the history since the hub was built (modulo 2^32); the newest is
        at this count minus 1, modulo kRingSize. */
    uint32_t GetHistoryTotal() const { return _nHistoryTotal.load(std::memory_order_acquire); }
    /** The count including a message being written now: a reader that copied records after reading
        GetHistoryTotal reads this after its copy (with an acquire fence before) to know which records
        may have been written over meanwhile. */
    uint32_t GetHistoryClaimed() const { return _nHistoryClaimed.load(std::memory_order_relaxed); }

private:
    // Holds the spin word for one scope: compare-and-exchange 0 -> 1 until it succeeds, then 0.
    class OZLinkLock
    {
    public:
        OZLinkLock();
        ~OZLinkLock() { LinkLock.store(0, std::memory_order_release); }
        OZLinkLock(const OZLinkLock&) = delete;
        OZLinkLock& operator=(const OZLinkLock&) = delete;
    };

    // A table edit: publishes the entries it changes to the dispatch and, when it ends, waits until
    // no dispatch can still reach what it replaced.
    class OZTableEdit;
    // One dispatch off the UI thread: counted for the writers for its lifetime; it reads the published
    // copies of the entries and never waits.
    class OZDispatchScope
    {
    public:
        OZDispatchScope();
        ~OZDispatchScope();
        OZDispatchScope(const OZDispatchScope&) = delete;
        OZDispatchScope& operator=(const OZDispatchScope&) = delete;
        // The entry's controls as last published, or null for none.
        const OZVector<OZControl*>* Entry(const LINK& arg_rLink) const;

    private:
        uint32_t _nSide = 0;
    };

    // A linked button to click on the UI thread, with the link that reached it.
    struct CLICK
    {
        OZControl* pControl;
        LINK link;
    };

    // The value controls of the entry get the Control Change's value: wheels and track bars value /
    // 127, switches 1 from 64 on; buttons are queued for the UI thread. Off the UI thread it walks the
    // entry's published copy; on it, checks each control again just before firing it.
    void _Dispatch(const LINK& arg_rLink, uint32_t arg_nValue);
    // Fires one value control; 0 for a control that is not a value control.
    static uint32_t _FireValue(OZControl* arg_pControl, uint32_t arg_nValue);
    // Whether the control stands in the link's entry now (takes the spin word).
    static bool _IsLinked(const OZControl* arg_pControl, const LINK& arg_rLink);
    // Queues a button click for the UI thread (the writers take turns for a few instructions).
    void _QueueClick(OZControl* arg_pControl, const LINK& arg_rLink);
    // Appends the message to the history and, unless full, to the ring (writers take turns).
    void _RingWrite(uint32_t arg_nPort, uint32_t arg_nMessage);
    // [UI thread] The posted work: the learn step, then the queued clicks.
    static void _OnPosted(IInterface* arg_piSelf);
    void _FinishLearn();
    void _ReportDropped();
    void _RunClicks();
    // The reset event's body (the control menu's "midi_reset").
    void _OnReset(OZControl* arg_pControl) { Unlink(arg_pControl); }

    OZForm* _pMainForm;
    OZAutoInterface<OZMIDIMonitor> _piMonitor;
    OZFormGL* _pLearnForm = nullptr;
    MIDI::OZDevice _ports;
    OZAutoInterface<IEvent> _piLearn;
    OZAutoInterface<IEvent> _piReset;
    std::atomic<OZControl*> _pTarget{nullptr};
    // A learned Control Change waiting for the UI thread: 0 for none, else 1 << 32 | port << 24 |
    // channel << 16 | controller << 8 | value.
    std::atomic<uint64_t> _nLearned{0};
    MESSAGE _aRing[kRingSize];
    std::atomic<uint32_t> _nRingRead{0};
    std::atomic<uint32_t> _nRingWrite{0};
    std::atomic<uint32_t> _nDropped{0};
    uint32_t _nDroppedShown = 0;   // UI thread
    uint32_t _bPortsListed = 0;    // UI thread: the system's ports have been logged
    MESSAGE _aHistory[kRingSize];
    std::atomic<uint32_t> _nHistoryTotal{0};
    std::atomic<uint32_t> _nHistoryClaimed{0};
    std::atomic<uint32_t> _bRingWriting{0};
    // Clicks queued by dispatches and taken on the UI thread.
    CLICK _aClicks[kClickQueue];
    std::atomic<uint32_t> _nClickWrite{0};
    std::atomic<uint32_t> _nClickRead{0};
    std::atomic<uint32_t> _bClickWriting{0};
    OZControlRef<OZControl> _activity;
    OZUIPost _post{&OZMIDI::_OnPosted};
};
