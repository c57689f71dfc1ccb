#include "plugins/OZParamListeners.h"

OZParamListeners::~OZParamListeners()
{
    Clear();
    // Nothing walks any more: the last snapshot and whatever waited go now.
    for (WALK& rsWalk : _asWalks)
    {
        while (rsWalk.pSnapshot.load() && rsWalk.nThread.load() != GetCurrentThreadId())
            SwitchToThread();
    }
    delete _pCurrent.exchange(nullptr);
    for (SNAPSHOT* pSnapshot : _vpRetired)
        delete pSnapshot;
    for (ENTRY* pEntry : _vpRemoved)
        delete pEntry;
}

size_t OZParamListeners::Count() const
{
    const SNAPSHOT* pCurrent = _pCurrent.load();
    return pCurrent ? pCurrent->vpEntries.size() : 0;
}

bool OZParamListeners::Contains(const WINAL::IAudioPlugin::IOnParam* arg_piListener) const
{
    const SNAPSHOT* pCurrent = _pCurrent.load();
    if (!pCurrent)
        return false;
    for (const ENTRY* pEntry : pCurrent->vpEntries)
    {
        if (pEntry->piListener.PObject() == arg_piListener)
            return true;
    }
    return false;
}

void OZParamListeners::Add(const OZAutoInterface<WINAL::IAudioPlugin::IOnParam>& arg_piListener, uint64_t arg_nCookie)
{
    if (!arg_piListener.IsValid() || Contains(arg_piListener.PObject()))
        return;
    auto* pEntry = new ENTRY;
    pEntry->piListener = OZAutoInterface<WINAL::IAudioPlugin::IOnParam>(arg_piListener.PObject());   // counted
    pEntry->nCookie = arg_nCookie;
    auto* pNew = new SNAPSHOT;
    if (const SNAPSHOT* pCurrent = _pCurrent.load())
        pNew->vpEntries = pCurrent->vpEntries;
    pNew->vpEntries.push_back(pEntry);
    _Publish(pNew);
    _Collect();
}

void OZParamListeners::Remove(const WINAL::IAudioPlugin::IOnParam* arg_piListener)
{
    const SNAPSHOT* pCurrent = _pCurrent.load();
    if (!pCurrent || !arg_piListener)
        return;
    auto* pNew = new SNAPSHOT;
    ENTRY* pRemoved = nullptr;
    for (ENTRY* pEntry : pCurrent->vpEntries)
    {
        if (!pRemoved && pEntry->piListener.PObject() == arg_piListener)
            pRemoved = pEntry;
        else
            pNew->vpEntries.push_back(pEntry);
    }
    if (!pRemoved)
    {
        delete pNew;
        return;
    }
    // Walks under way skip it from now on; the entry lives until none can reach it.
    pRemoved->bRemoved.store(1);
    _vpRemoved.push_back(pRemoved);
    _Publish(pNew);
    _WaitForOtherWalks();
    _Collect();
}

void OZParamListeners::Clear()
{
    while (const size_t nCount = Count())
        Remove(_pCurrent.load()->vpEntries[nCount - 1]->piListener.PObject());
}

void OZParamListeners::_Publish(SNAPSHOT* arg_pNew)
{
    _nWriter.store(GetCurrentThreadId());
    SNAPSHOT* pOld = _pCurrent.exchange(arg_pNew);
    if (pOld)
        _vpRetired.push_back(pOld);
}

bool OZParamListeners::_IsRetiredInUse(bool arg_bOwnThread) const
{
    const SNAPSHOT* pCurrent = _pCurrent.load();
    const DWORD nSelf = GetCurrentThreadId();
    for (const WALK& rsWalk : _asWalks)
    {
        const SNAPSHOT* pSnapshot = rsWalk.pSnapshot.load();
        if (!pSnapshot || pSnapshot == pCurrent)
            continue;
        if (arg_bOwnThread || rsWalk.nThread.load() != nSelf)
            return true;
    }
    return false;
}

void OZParamListeners::_WaitForOtherWalks() const
{
    // A notification is short: the UI thread may wait for one, the audio thread never waits.
    while (_IsRetiredInUse(false))
        SwitchToThread();
}

void OZParamListeners::_Collect()
{
    if ((_vpRetired.empty() && _vpRemoved.empty()) || _IsRetiredInUse(true))
        return;
    // Released outside the lists: a listener that dies may come back to them.
    OZVector<SNAPSHOT*> vpRetired;
    OZVector<ENTRY*> vpRemoved;
    vpRetired.swap(_vpRetired);
    vpRemoved.swap(_vpRemoved);
    for (SNAPSHOT* pSnapshot : vpRetired)
        delete pSnapshot;
    for (ENTRY* pEntry : vpRemoved)
        delete pEntry;
}

void OZParamListeners::Notify(uint32_t arg_nIndex, float arg_fValue)
{
    const DWORD nSelf = GetCurrentThreadId();
    WALK* psWalk = nullptr;
    for (WALK& rsWalk : _asWalks)
    {
        DWORD nFree = 0;
        if (rsWalk.nThread.compare_exchange_strong(nFree, nSelf))
        {
            psWalk = &rsWalk;
            break;
        }
    }
    if (!psWalk)
        return;   // more notifications at once than anyone makes: this one is dropped
    // Announce the snapshot before reading it; a writer that replaced it meanwhile is seen on the
    // second look.
    const SNAPSHOT* pSnapshot = _pCurrent.load();
    for (;;)
    {
        psWalk->pSnapshot.store(pSnapshot);
        const SNAPSHOT* pAgain = _pCurrent.load();
        if (pAgain == pSnapshot)
            break;
        pSnapshot = pAgain;
    }
    if (pSnapshot)
    {
        for (const ENTRY* pEntry : pSnapshot->vpEntries)
        {
            if (!pEntry->bRemoved.load())
                pEntry->piListener->OnParam(arg_nIndex, arg_fValue, pEntry->nCookie);
        }
    }
    psWalk->pSnapshot.store(nullptr);
    psWalk->nThread.store(0);
    // A listener that changed the list from inside this walk left the old snapshot to this thread,
    // which is the writer's: it goes once nothing reads it.
    if (_nWriter.load() == nSelf)
        _Collect();
}
