#pragma once
// The registry of names that one skin-built object uses: its controls by skin id and its named
// handlers, both guarded by the context's own critical section, so lookups may come from another
// thread than the one that registered. Two program-wide instances: _sDefault (objects built
// without a context of their own) and _sNames (the named handlers of the application).
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"

#include <windows.h>

#include <string>
#include <unordered_map>

class OZControl;   // the GUI's control base; only GetControl's instantiations need it complete

class OZWinUIContext
{
public:
    OZWinUIContext();
    ~OZWinUIContext();
    OZWinUIContext(const OZWinUIContext&) = delete;
    OZWinUIContext& operator=(const OZWinUIContext&) = delete;

    // The control registered under the name, viewed as T; null when the name is unknown or the
    // control is of another class.
    template <class T> T* GetControl(const std::string& arg_sName)
    {
        OZLock lock(_csLock);   // the cast too: the control cannot unregister meanwhile
        auto it = _mapControls.find(arg_sName);
        return it == _mapControls.end() ? nullptr : dynamic_cast<T*>(it->second);
    }

    // Enters a control under its skin id (a plain pointer: the map never releases it). A later
    // control with the same id takes the name over.
    void RegisterControl(const std::string& arg_sName, OZControl* arg_pControl);
    // Removes every name under which the control is registered (a dying control calls it).
    void UnregisterControl(const OZControl* arg_pControl);

    // Enters a handler in this context's own handler map; an entry of the same name releases the
    // handler it held.
    void RegisterHandler(const std::string& arg_sName, const OZAutoInterface<IEvent>& arg_piHandler);
    void UnregisterHandler(const std::string& arg_sName);

    // Program-wide handlers: find or create the entry by name in _sNames; storing a new handler
    // releases the old one.
    static void Register(const std::string& arg_sName, const OZAutoInterface<IEvent>& arg_piHandler);
    static void Unregister(const std::string& arg_sName);
    // The handler named in _sNames (a new reference), or {null, 1}.
    static OZAutoInterface<IEvent> Lookup(const std::string& arg_sName);
    // The handler named in the context's own map, or in _sNames when no context is given.
    static OZAutoInterface<IEvent> LookupIn(const std::string& arg_sName, OZWinUIContext* arg_pContext);

    static OZWinUIContext _sDefault;
    static OZWinUIContext _sNames;

private:
    // Holds the critical section for one scope.
    class OZLock
    {
    public:
        explicit OZLock(CRITICAL_SECTION& arg_rcs) : _rcs(arg_rcs) { EnterCriticalSection(&_rcs); }
        ~OZLock() { LeaveCriticalSection(&_rcs); }
        OZLock(const OZLock&) = delete;
        OZLock& operator=(const OZLock&) = delete;

    private:
        CRITICAL_SECTION& _rcs;
    };

    OZAutoInterface<IEvent> _FindHandler(const std::string& arg_sName);

    CRITICAL_SECTION _csLock;
    std::unordered_map<std::string, OZControl*> _mapControls;
    std::unordered_map<std::string, OZAutoInterface<IEvent>> _mapHandlers;
};

// A lazily resolved handle on one named control of a context (of _sDefault when none is given).
// A failed lookup is not cached: the next Get looks again.
template <class T> class OZControlRef
{
public:
    OZControlRef(OZWinUIContext* arg_pContext, const std::string& arg_sName)
        : _pContext(arg_pContext ? arg_pContext : &OZWinUIContext::_sDefault), _sName(arg_sName)
    {
    }

    T* Get()
    {
        if (!_pControl)
            _pControl = _pContext->GetControl<T>(_sName);
        return _pControl;
    }
    T* operator->() { return Get(); }
    // The control found so far, looking nothing up (the audio thread reads handles resolved earlier).
    T* Cached() const { return _pControl; }

private:
    OZWinUIContext* _pContext;
    std::string _sName;
    T* _pControl = nullptr;
};
