/*
 * Stores controls and handlers by name in two maps per context, with every access made under that
 * context's lock. The static functions work on the shared handler context, except that LookupIn
 * can be pointed at another. Replaced or removed handlers are moved out of the map first and
 * released only after the lock is left.
 */
#include "core/objects/OZWinUIContext.h"

#include "core/system/OZStartupOrder.h"

// Built at the first start-up level, so start-up code of any later level may register.
OZWinUIContext OZWinUIContext::_sDefault OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZWinUIContext OZWinUIContext::_sNames OZ_STARTUP(OZ_STARTUP_CORE_FIRST);

OZWinUIContext::OZWinUIContext()
{
    InitializeCriticalSection(&_csLock);
    _mapControls.max_load_factor(1.0f);
    _mapHandlers.max_load_factor(1.0f);
}

OZWinUIContext::~OZWinUIContext()
{
    DeleteCriticalSection(&_csLock);
    // The maps go after this body: handlers are released, controls are not (plain pointers).
}

void OZWinUIContext::RegisterControl(const std::string& arg_sName, OZControl* arg_pControl)
{
    if (arg_sName.empty() || !arg_pControl)
        return;
    OZLock lock(_csLock);
    _mapControls[arg_sName] = arg_pControl;
}

// The map is keyed by name, so finding a control means walking all of it; the walk goes on after a
// match because one control may hold several names.
void OZWinUIContext::UnregisterControl(const OZControl* arg_pControl)
{
    OZLock lock(_csLock);
    for (auto it = _mapControls.begin(); it != _mapControls.end();)
    {
        // erase returns the next valid iterator, so only the other branch advances.
        if (it->second == arg_pControl)
            it = _mapControls.erase(it);
        else
            ++it;
    }
}

void OZWinUIContext::RegisterHandler(const std::string& arg_sName, const OZAutoInterface<IEvent>& arg_piHandler)
{
    OZAutoInterface<IEvent> piOld;   // released outside the lock: a handler's destructor may look names up
    {
        OZLock lock(_csLock);
        OZAutoInterface<IEvent>& rpiEntry = _mapHandlers[arg_sName];
        // The move leaves the entry empty, so the assignment below has no old handler to release
        // under the lock.
        piOld = std::move(rpiEntry);
        rpiEntry = arg_piHandler;
    }
}

void OZWinUIContext::UnregisterHandler(const std::string& arg_sName)
{
    // Declared outside the locked block so that it is destroyed after the lock is gone.
    OZAutoInterface<IEvent> piOld;
    {
        OZLock lock(_csLock);
        auto it = _mapHandlers.find(arg_sName);
        if (it == _mapHandlers.end())
            return;
        // Must come before erase, which would otherwise destroy the entry's reference while the
        // lock is held.
        piOld = std::move(it->second);
        _mapHandlers.erase(it);
    }
}

void OZWinUIContext::Register(const std::string& arg_sName, const OZAutoInterface<IEvent>& arg_piHandler)
{
    _sNames.RegisterHandler(arg_sName, arg_piHandler);
}

void OZWinUIContext::Unregister(const std::string& arg_sName)
{
    _sNames.UnregisterHandler(arg_sName);
}

OZAutoInterface<IEvent> OZWinUIContext::Lookup(const std::string& arg_sName)
{
    return _sNames._FindHandler(arg_sName);
}

OZAutoInterface<IEvent> OZWinUIContext::LookupIn(const std::string& arg_sName, OZWinUIContext* arg_pContext)
{
    // A given context is searched alone: a name missing there is not looked up in _sNames.
    return (arg_pContext ? arg_pContext : &_sNames)->_FindHandler(arg_sName);
}

OZAutoInterface<IEvent> OZWinUIContext::_FindHandler(const std::string& arg_sName)
{
    OZLock lock(_csLock);
    auto it = _mapHandlers.find(arg_sName);
    // The returned copy is made before the lock is left, so an owned handler gains its reference
    // before another thread can unregister it.
    return it == _mapHandlers.end() ? OZAutoInterface<IEvent>() : it->second;
}
