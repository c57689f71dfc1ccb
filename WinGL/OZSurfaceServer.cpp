/*
 * Loads surfaces by name through a replaceable loader and keeps them in a cache. Query fills the
 * cache and registers the server as a destruction listener on each OZSurface it loads; Fire then
 * drops the entry when such a surface dies. _Shutdown undoes both and cuts the remaining surfaces
 * off from the back end.
 */
#include "WinGL/OZSurfaceServer.h"

#include "WinGL/OZSurface.h"
#include "WinGL/OZWinGL.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"

namespace WINGL {

OZSurfaceServer::OZSurfaceServer(OZWinGL* arg_pOwner) : _pOwner(arg_pOwner), _pLoader(this)
{
}

OZSurfaceServer::~OZSurfaceServer()
{
    _Shutdown();
}

void OZSurfaceServer::_Shutdown()
{
    // Detached first: a surface dying below must not find a half-emptied cache.
    CACHE mCache;
    mCache.swap(_mCache);
    for (auto& rEntry : mCache)
    {
        // A custom loader may return a surface that is not an OZSurface; it has no listener entry
        // to remove and is simply released.
        OZSurface* pSurface = dynamic_cast<OZSurface*>(rEntry.second.PObject());
        if (!pSurface)
            continue;
        // Removed before the release below, since the surface holds an uncounted pointer to this
        // server and may outlive it.
        pSurface->GetDestroyEvent().Remove(static_cast<IEvent*>(this));
        if (pSurface->GetOwner() == _pOwner && !pSurface->IsOwnerCounted())
            pSurface->_LoseOwner();
    }
    mCache.clear();
}

OZAutoInterface<ISurface> OZSurfaceServer::Query(const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (arg_sName.empty())
        return {};
    // The name alone is the key: a later query with another size gets the surface that was loaded
    // first.
    OZAutoInterface<ISurface>& rEntry = _mCache[arg_sName];
    if (rEntry.IsValid())
        return rEntry;

    OZAutoInterface<ISurface> piSurface = _pLoader->OnLoad(_pOwner, &_vsImageFiles, arg_sName, arg_nWidth, arg_nHeight);
    if (!piSurface.IsValid())
    {
        OZLog::Write(0, OZStrW(L"aiSurface -> Can't load Surface for \"") + arg_sName + L"\"",
                     L"OZSurfaceServer::Query", __LINE__, OZLog::kWarning);
        // The entry may have moved while the loader ran (a loader may query other names).
        _mCache[arg_sName] = OZAutoInterface<ISurface>();
        return {};
    }
    if (OZSurface* pSurface = dynamic_cast<OZSurface*>(piSurface.PObject()))
    {
        // The value is the address as an ISurface, the form Fire compares with the cached pointer;
        // another base of the same object could have a different address.
        pSurface->GetDestroyEvent().Add(OZAutoInterface<IEvent>(static_cast<IEvent*>(this), 0),
                                        reinterpret_cast<uint64_t>(static_cast<ISurface*>(pSurface)));
        // The cache must not keep its own back end alive.
        if (pSurface->GetOwner() == _pOwner)
            pSurface->_WeakenForCache();
    }
    _mCache[arg_sName] = piSurface;
    return piSurface;
}

void OZSurfaceServer::Fire(uint64_t arg_nUserValue)
{
    for (auto it = _mCache.begin(); it != _mCache.end(); ++it)
    {
        if (reinterpret_cast<uint64_t>(it->second.PObject()) != arg_nUserValue)
            continue;
        // The surface is being destroyed: forget it without releasing it again.
        it->second.Detach();
        _mCache.erase(it);
        return;
    }
}

// The record's text is both input and output: prefix "Btn" and candidate "BtnOK" leave "btnok" in
// it, so it must be set again before another search. An empty prefix matches any candidate.
uint32_t OZSurfaceServer::_MatchPrefix(const OZStrW* arg_psCandidate, PREFIXSEARCH* arg_pSearch)
{
    if (!arg_psCandidate || !arg_pSearch || !arg_pSearch->psText)
        return 1;
    const OZStrW sCandidate = OZString::ToLower(*arg_psCandidate);
    const OZStrW sPrefix = OZString::ToLower(*arg_pSearch->psText);
    if (sCandidate.compare(0, sPrefix.size(), sPrefix) != 0)
        return 1;
    *arg_pSearch->psText = sCandidate;
    arg_pSearch->bFound = 1;
    return 0;
}

// Reading stops at the first character that is not a digit: "-12px" gives -12, and " 5" gives 0
// because blanks are not skipped.
int32_t OZSurfaceServer::_ParseInt(const std::string& arg_sText)
{
    size_t i = 0;
    bool bNegative = false;
    if (i < arg_sText.size() && (arg_sText[i] == '-' || arg_sText[i] == '+'))
        bNegative = arg_sText[i++] == '-';
    int64_t nValue = 0;
    for (; i < arg_sText.size() && arg_sText[i] >= '0' && arg_sText[i] <= '9'; ++i)
    {
        nValue = nValue * 10 + (arg_sText[i] - '0');
        // The limit is one above INT32_MAX so that the lowest negative value still fits:
        // "-3000000000" gives -2147483648, while "3000000000" is cut to 2147483647 below.
        if (nValue > 0x80000000LL)
            nValue = 0x80000000LL;   // saturate; skin numbers are small
    }
    if (bNegative)
        nValue = -nValue;
    if (nValue > INT32_MAX)
        nValue = INT32_MAX;
    return static_cast<int32_t>(nValue);
}

}   // namespace WINGL
