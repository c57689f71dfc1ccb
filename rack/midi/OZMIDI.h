#pragma once
// MIDI learn: the process-wide table that links MIDI Control Changes to controls.
//
// The table has one entry per (input port, MIDI channel, controller) for the ports 0 to 7: 8 x 16 x
// 128 = 16384 vectors of control pointers, at index (port x 16 + channel) x 128 + controller. An
// entry lists its controls in the order they were linked; a control may stand in several entries.
// The table takes no reference on its controls: a linked control carries a destroy hook that takes
// it out of every entry before it dies.
//
// Threads: every table operation takes the spin word LinkLock for its whole table access, so the
// operations may come from any thread; none of them allocates while another thread waits on the
// word for longer than one vector edit.
#include "core/xml/OZXmlElement.h"

#include <atomic>
#include <cstdint>
#include <string>

class OZControl;

class OZMIDI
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
};
