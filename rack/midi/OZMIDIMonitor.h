#pragma once
// The MIDI monitor: a dockable panel that lists the messages the hub received, one line each, oldest
// at the top and newest at the bottom, as many as the hub's ring holds (128). A line reads
//
//     B0 07 7F   Keystation   Ch 1   Control Change 7 = 127
//
// the raw bytes, the input port's name, the MIDI channel (1 to 16) and the message in words. The list
// follows the newest line while the user has it scrolled to its end; scrolled up, it stays put.
//
// Threads: the hub asks for a refresh from the MIDI thread (a coalesced post: no lock, no allocation);
// the list is read from the ring and changed on the UI thread only. The ring is only read here, so the
// audio callback's read position is untouched. A record the writer may be overwriting while it is
// copied is recognised by the ring's message count and skipped.
//
// The panel is the registry of its own skin's controls, so that they never name a registry that died
// before them (the panel may outlive the hub in its parent's child list for a while).
#include "gui/OZDockable.h"
#include "gui/OZUIPost.h"
#include "rack/midi/OZMIDI.h"

#include <cstdint>
#include <deque>

class OZListView;

class OZMIDIMonitor : public OZWinUIContext, public OZDockable
{
public:
    enum : uint32_t
    {
        kLines = OZMIDI::kRingSize,
    };

    /** Built by the hub on the UI thread. The skin is read when the panel first shows: the product
        makes the hub before it loads the skin's styles. */
    OZMIDIMonitor(OZForm* arg_pParent, OZMIDI* arg_pHub);

    /** [any thread] The ring has new messages: the list catches up on the UI thread. */
    void RequestRefresh() { _post.Request(this); }
    /** [UI thread] Brings the list up to the ring when the panel is shown: the messages written since
        the last look (at most the ring's worth), the oldest lines dropped beyond kLines. */
    void Refresh();
    /** [UI thread] The hub is going: the ring is no longer read. */
    void Detach() { _pHub = nullptr; }

    /** Shown, the panel reads its skin if it has none yet and catches up with the ring. */
    void Show(uint32_t arg_bVisible, uint32_t arg_bNotify) override;

    /** One line of the list for a message of the named port (an empty name: the port's number). */
    static OZStrW FormatMessage(const OZMIDI::MESSAGE& arg_rMessage, const OZStrW& arg_sPort);

    OZListView* GetList() const { return _pList; }
    const std::deque<OZStrW>& GetLines() const { return _dqLines; }

private:
    // Reads the skin "midimon.xml" beside the learn form's (once), its controls registered here; the
    // list is the control "midimon_list".
    void _Build();
    // Shows the lines in the list's items, adding items as needed.
    void _Show();
    static void _OnPosted(IInterface* arg_piSelf);

    OZMIDI* _pHub;                  // not counted: the hub owns the panel and detaches it before it goes
    OZListView* _pList = nullptr;   // the form's child list holds it
    uint32_t _bBuilt = 0;
    uint32_t _nSeen = 0;   // the ring's message count when the list last caught up
    std::deque<OZStrW> _dqLines;
    OZUIPost _post{&OZMIDIMonitor::_OnPosted};
};
