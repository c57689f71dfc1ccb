/*
 * Keeps one shared effect state per device in a registry and counts its strategies and the users
 * of each compiled effect. The registry is guarded by a lock, but the effect maps are not.
 */
#include "WinGL/fx/OZCgDevice.h"

#include <mutex>

namespace WINGL {

namespace {

std::mutex& RegistryLock()
{
    static std::mutex s_oLock;
    return s_oLock;
}

std::map<const void*, OZCgDevice*>& Registry()
{
    static std::map<const void*, OZCgDevice*> s_mDevices;
    return s_mDevices;
}

}   // namespace

OZCgDevice* OZCgDevice::Acquire(const void* arg_pDevice, bool& arg_rbFirst)
{
    std::lock_guard<std::mutex> oLock(RegistryLock());
    // Indexing inserts a null entry for a device not seen before, which is how the first strategy
    // is recognised.
    OZCgDevice*& rpState = Registry()[arg_pDevice];
    arg_rbFirst = rpState == nullptr;
    if (!rpState)
        rpState = new OZCgDevice(arg_pDevice);
    ++rpState->_nStrategies;
    return rpState;
}

OZCgDevice* OZCgDevice::Find(const void* arg_pDevice)
{
    std::lock_guard<std::mutex> oLock(RegistryLock());
    auto it = Registry().find(arg_pDevice);
    return it != Registry().end() ? it->second : nullptr;
}

void OZCgDevice::Release()
{
    {
        std::lock_guard<std::mutex> oLock(RegistryLock());
        if (--_nStrategies != 0)
            return;
        Registry().erase(_pDevice);
    }
    delete this;
}

OZCgDevice::~OZCgDevice()
{
    if (!_cgContext)
        return;
    if (_pfnDetach)
        _pfnDetach(_cgContext);
    cgDestroyContext(_cgContext);
}

void OZCgDevice::_SetContext(CGcontext arg_cgContext, DETACH arg_pfnDetach)
{
    _cgContext = arg_cgContext;
    _pfnDetach = arg_pfnDetach;
}

CGeffect OZCgDevice::UseEffect(const std::string& arg_sKey, const std::string& arg_sVersion)
{
    auto it = _mCurrent.find(arg_sKey);
    if (it == _mCurrent.end() || it->second.sVersion != arg_sVersion)
        return nullptr;
    ++_mUsers[it->second.cgEffect];
    return it->second.cgEffect;
}

void OZCgDevice::KeepEffect(const std::string& arg_sKey, const std::string& arg_sVersion, CGeffect arg_cgEffect)
{
    if (!arg_cgEffect)
        return;
    auto it = _mCurrent.find(arg_sKey);
    if (it != _mCurrent.end())
    {
        const CGeffect cgOld = it->second.cgEffect;
        it->second = CURRENT{arg_sVersion, arg_cgEffect};
        // Nobody uses the replaced effect, so it goes now. With users left it stays in _mUsers,
        // and ReleaseEffect destroys it after the last one.
        if (_mUsers[cgOld] == 0)
        {
            _mUsers.erase(cgOld);
            cgDestroyEffect(cgOld);
        }
    }
    else
        _mCurrent[arg_sKey] = CURRENT{arg_sVersion, arg_cgEffect};
    ++_mUsers[arg_cgEffect];
}

void OZCgDevice::ReleaseEffect(CGeffect arg_cgEffect)
{
    auto it = _mUsers.find(arg_cgEffect);
    if (it == _mUsers.end() || it->second == 0 || --it->second != 0)
        return;
    // An effect that is still current stays with a count of 0, so that the next UseEffect need not
    // compile it again.
    for (const auto& rCurrent : _mCurrent)
    {
        if (rCurrent.second.cgEffect == arg_cgEffect)
            return;
    }
    _mUsers.erase(it);
    cgDestroyEffect(arg_cgEffect);
}

}   // namespace WINGL
