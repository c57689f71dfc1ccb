// The MIDI-learn link table of OZMIDI: its storage, its spin word and the operations on it.
#include "rack/midi/OZMIDI.h"

#include "core/objects/OZEvent.h"
#include "core/system/OZStartupOrder.h"
#include "gui/OZControl.h"

#include <windows.h>

#include <algorithm>
#include <unordered_map>

OZMIDI::LinkTable OZMIDI::_sLearnTable OZ_STARTUP(OZ_STARTUP_RACK)(OZMIDI::kEntries);
std::atomic<uint32_t> OZMIDI::LinkLock{0};

namespace {

// The destroy hook of linked controls: a dying control leaves every entry before it is freed.
class OZUnlinkHook : public IEventValue1<OZControl*>
{
public:
    using IEventValue1<OZControl*>::Fire;
    void Fire(OZControl* arg_pControl, uint64_t) override { OZMIDI::Unlink(arg_pControl); }
};

// One hook for every control: an event list lists an object once, so each control gets it once.
// It lives as long as any control lists it (the lists count it).
const OZAutoInterface<IEvent>& UnlinkHook()
{
    static const OZAutoInterface<IEvent> s_piHook = [] {
        OZUnlinkHook* pHook = new OZUnlinkHook();
        OZAutoInterface<IEvent> piHook(pHook);
        pHook->Release();
        return piHook;
    }();
    return s_piHook;
}

// The entries each control is in, so that a control's link is found without walking the whole
// table (a mixer save asks for every control's). Kept under the link lock together with the table;
// never destroyed, as controls that die late still leave it.
std::unordered_map<const OZControl*, OZVector<uint32_t>>& EntriesOf()
{
    static auto* s_pEntries = new std::unordered_map<const OZControl*, OZVector<uint32_t>>();
    return *s_pEntries;
}

void ForgetEntry(const OZControl* arg_pControl, uint32_t arg_nIndex)
{
    auto it = EntriesOf().find(arg_pControl);
    if (it == EntriesOf().end())
        return;
    OZVector<uint32_t>& rvnIndexes = it->second;
    rvnIndexes.erase(std::remove(rvnIndexes.begin(), rvnIndexes.end(), arg_nIndex), rvnIndexes.end());
    if (rvnIndexes.empty())
        EntriesOf().erase(it);
}

// What the MIDI threads walk: for each entry an unchanging copy of it (null for an empty entry),
// replaced whole by the writers, so a dispatch never waits for a writer. A writer frees the copies it
// replaced, and lets a control go, only once every dispatch that may still hold them has ended.
std::atomic<const OZVector<OZControl*>*> g_apPublished[OZMIDI::kEntries];
// Dispatches in progress, counted by the epoch's parity at their start.
std::atomic<uint32_t> g_nEpoch{0};
std::atomic<uint32_t> g_anReaders[2];
// This thread's own dispatches in progress: an edit made inside one (a control whose last reference a
// dispatch let go) must not wait for itself.
thread_local uint32_t t_anMine[2];
// Copies replaced by such an edit: this thread's dispatch may still walk them; freed when it ends.
thread_local OZVector<const OZVector<OZControl*>*>* t_pvpLater = nullptr;

// The unlink of a control that lost its last reference, before any of it is torn down.
void UnlinkBeforeDelete(OZControl* arg_pControl)
{
    OZMIDI::Unlink(arg_pControl);
}

}   // namespace

// Collects the copies a table edit replaces; frees them when every dispatch that began before the
// edit has ended. The caller holds the spin word, so writers come one at a time.
class OZMIDI::OZTableEdit
{
public:
    OZTableEdit() = default;
    OZTableEdit(const OZTableEdit&) = delete;
    OZTableEdit& operator=(const OZTableEdit&) = delete;
    ~OZTableEdit()
    {
        if (_vpReplaced.empty())
            return;
        // Dispatches that start from here on count on the other side and see the new copies; wait
        // for those that started before. They only set values, so this is short.
        const uint32_t nOld = g_nEpoch.fetch_add(1) & 1;
        for (uint32_t nSpins = 0; g_anReaders[nOld].load() != t_anMine[nOld]; ++nSpins)
        {
            if (nSpins < 64)
                YieldProcessor();
            else
                SwitchToThread();
        }
        if (t_anMine[0] + t_anMine[1])
        {
            if (!t_pvpLater)
                t_pvpLater = new OZVector<const OZVector<OZControl*>*>();
            t_pvpLater->insert(t_pvpLater->end(), _vpReplaced.begin(), _vpReplaced.end());
            return;
        }
        for (const OZVector<OZControl*>* pvpCopy : _vpReplaced)
            delete pvpCopy;
    }
    // Publishes a new copy of the entry at the index.
    void Publish(uint32_t arg_nIndex)
    {
        const OZVector<OZControl*>& rvpEntry = _sLearnTable[arg_nIndex];
        const OZVector<OZControl*>* pvpNew = rvpEntry.empty() ? nullptr : new OZVector<OZControl*>(rvpEntry);
        _vpReplaced.push_back(g_apPublished[arg_nIndex].exchange(pvpNew));
    }

private:
    OZVector<const OZVector<OZControl*>*> _vpReplaced;
};

OZMIDI::OZDispatchScope::OZDispatchScope()
{
    for (;;)
    {
        const uint32_t nEpoch = g_nEpoch.load();
        g_anReaders[nEpoch & 1].fetch_add(1);
        // Counted on the side a writer that turns the epoch from now on waits for; a writer that
        // turned it meanwhile has published before, so try again on the new side.
        if (g_nEpoch.load() == nEpoch)
        {
            _nSide = nEpoch & 1;
            ++t_anMine[_nSide];
            return;
        }
        g_anReaders[nEpoch & 1].fetch_sub(1);
    }
}

OZMIDI::OZDispatchScope::~OZDispatchScope()
{
    --t_anMine[_nSide];
    g_anReaders[_nSide].fetch_sub(1);
    if (t_pvpLater && !(t_anMine[0] + t_anMine[1]))
    {
        for (const OZVector<OZControl*>* pvpCopy : *t_pvpLater)
            delete pvpCopy;
        delete t_pvpLater;
        t_pvpLater = nullptr;
    }
}

const OZVector<OZControl*>* OZMIDI::OZDispatchScope::Entry(const LINK& arg_rLink) const
{
    return g_apPublished[IndexOf(arg_rLink)].load();
}

OZMIDI::OZLinkLock::OZLinkLock()
{
    uint32_t nSpins = 0;
    for (;;)
    {
        uint32_t nFree = 0;
        if (LinkLock.compare_exchange_weak(nFree, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        // The holder only walks or edits one entry: pause first, then give the processor away.
        if (++nSpins < 64)
            YieldProcessor();
        else
            SwitchToThread();
    }
}

OZMIDI::LINK OZMIDI::Checked(const LINK& arg_rLink)
{
    if (arg_rLink.nDevice >= kDevices || arg_rLink.nChannel >= kChannels || arg_rLink.nController >= kControllers)
        return LINK();
    return arg_rLink;
}

void OZMIDI::SetLink(OZControl* arg_pControl, const LINK& arg_rLink, uint32_t arg_bKeep)
{
    const LINK link = Checked(arg_rLink);
    // A retired control's owner is going: it takes no new links.
    if (!arg_pControl || !link.IsLinked() || arg_pControl->IsRetired())
        return;
    OZControl::_spfnUnlink.store(&UnlinkBeforeDelete);
    OZLinkLock lock;
    OZTableEdit edit;
    const uint32_t nIndex = IndexOf(link);
    OZVector<OZControl*>& rvpEntry = _sLearnTable[nIndex];
    if (std::find(rvpEntry.begin(), rvpEntry.end(), arg_pControl) != rvpEntry.end())
        return;
    if (!arg_bKeep)
    {
        for (const OZControl* pOther : rvpEntry)
            ForgetEntry(pOther, nIndex);
        rvpEntry.clear();
    }
    rvpEntry.push_back(arg_pControl);
    EntriesOf()[arg_pControl].push_back(nIndex);
    edit.Publish(nIndex);
    arg_pControl->_bLinked.store(1);
    // Also for a control that dies without its count reaching 0 (one deleted directly).
    arg_pControl->_evDestroy.Add(UnlinkHook(), 0);
}

OZMIDI::LINK OZMIDI::GetLink(const OZControl* arg_pControl)
{
    LINK found;
    if (!arg_pControl)
        return found;
    OZLinkLock lock;
    const auto it = EntriesOf().find(arg_pControl);
    if (it == EntriesOf().end())
        return found;
    // As a walk of the table with the controller outermost, then the channel, then the device would
    // find it: the highest controller, then the highest channel, and there the lowest device.
    for (const uint32_t nIndex : it->second)
    {
        const LINK link{nIndex / (kChannels * kControllers), (nIndex / kControllers) % kChannels,
                        nIndex % kControllers};
        const bool bLater =
            !found.IsLinked() || link.nController > found.nController ||
            (link.nController == found.nController &&
             (link.nChannel > found.nChannel || (link.nChannel == found.nChannel && link.nDevice < found.nDevice)));
        if (bLater)
            found = link;
    }
    return found;
}

OZMIDI::LINK OZMIDI::LoadLink(const OZXmlElement& arg_rElement, const std::string& arg_sName)
{
    if (!arg_rElement.IsValid() || arg_sName.empty())
        return LINK();
    const OZRect rc = arg_rElement.GetAttrRect(arg_sName.c_str(), nullptr, OZRect(-1, 0, 0, 0));
    const LINK link{static_cast<uint32_t>(rc.left), static_cast<uint32_t>(rc.top), static_cast<uint32_t>(rc.width)};
    return Checked(link);
}

void OZMIDI::ClearLinks()
{
    OZLinkLock lock;
    OZTableEdit edit;
    for (const auto& rEntries : EntriesOf())
    {
        for (const uint32_t nIndex : rEntries.second)
        {
            if (_sLearnTable[nIndex].empty())
                continue;
            _sLearnTable[nIndex].clear();
            edit.Publish(nIndex);
        }
    }
    EntriesOf().clear();
}

void OZMIDI::Unlink(OZControl* arg_pControl)
{
    if (!arg_pControl)
        return;
    OZLinkLock lock;
    const auto itEntries = EntriesOf().find(arg_pControl);
    if (itEntries == EntriesOf().end())
        return;
    // Returns only when no dispatch can still reach the control.
    OZTableEdit edit;
    for (const uint32_t nIndex : itEntries->second)
    {
        OZVector<OZControl*>& rvpEntry = _sLearnTable[nIndex];
        const auto it = std::find(rvpEntry.begin(), rvpEntry.end(), arg_pControl);
        if (it == rvpEntry.end())
            continue;
        rvpEntry.erase(it);
        edit.Publish(nIndex);
    }
    EntriesOf().erase(itEntries);
}

OZVector<OZControl*> OZMIDI::EntryOf(const LINK& arg_rLink)
{
    const LINK link = Checked(arg_rLink);
    if (!link.IsLinked())
        return OZVector<OZControl*>();
    OZLinkLock lock;
    return _sLearnTable[IndexOf(link)];
}
