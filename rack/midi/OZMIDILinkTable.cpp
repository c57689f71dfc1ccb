// The MIDI-learn link table of OZMIDI: its storage, its spin word and the operations on it.
#include "rack/midi/OZMIDI.h"

#include "core/objects/OZEvent.h"
#include "core/system/OZStartupOrder.h"
#include "gui/OZControl.h"

#include <windows.h>

#include <algorithm>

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

}   // namespace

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
    if (!arg_pControl || !link.IsLinked())
        return;
    OZLinkLock lock;
    OZVector<OZControl*>& rvpEntry = _sLearnTable[IndexOf(link)];
    if (std::find(rvpEntry.begin(), rvpEntry.end(), arg_pControl) != rvpEntry.end())
        return;
    if (!arg_bKeep)
        rvpEntry.clear();
    rvpEntry.push_back(arg_pControl);
    arg_pControl->_evDestroy.Add(UnlinkHook(), 0);
}

OZMIDI::LINK OZMIDI::GetLink(const OZControl* arg_pControl)
{
    LINK found;
    if (!arg_pControl)
        return found;
    OZLinkLock lock;
    for (uint32_t nController = 0; nController < kControllers; ++nController)
    {
        for (uint32_t nChannel = 0; nChannel < kChannels; ++nChannel)
        {
            for (uint32_t nDevice = 0; nDevice < kDevices; ++nDevice)
            {
                const LINK link{nDevice, nChannel, nController};
                const OZVector<OZControl*>& rvpEntry = _sLearnTable[IndexOf(link)];
                if (std::find(rvpEntry.begin(), rvpEntry.end(), arg_pControl) != rvpEntry.end())
                {
                    found = link;
                    break;   // the first device of this controller and channel counts
                }
            }
        }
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
    for (OZVector<OZControl*>& rvpEntry : _sLearnTable)
        rvpEntry.clear();
}

void OZMIDI::Unlink(OZControl* arg_pControl)
{
    if (!arg_pControl)
        return;
    OZLinkLock lock;
    for (OZVector<OZControl*>& rvpEntry : _sLearnTable)
    {
        const auto it = std::find(rvpEntry.begin(), rvpEntry.end(), arg_pControl);
        if (it != rvpEntry.end())
            rvpEntry.erase(it);
    }
}

OZVector<OZControl*> OZMIDI::EntryOf(const LINK& arg_rLink)
{
    const LINK link = Checked(arg_rLink);
    if (!link.IsLinked())
        return OZVector<OZControl*>();
    OZLinkLock lock;
    return _sLearnTable[IndexOf(link)];
}
