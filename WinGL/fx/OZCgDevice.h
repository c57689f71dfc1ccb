#pragma once
// The effect state of one device (a Direct3D device or an OpenGL context): the effect runtime's
// context with that device attached, and the effects compiled on it, which every strategy of the
// device shares. Back ends live side by side (product windows, plug-in editors), so each device
// has its own: a second device never takes another's programs or buffers away.
//
// The state lives while any strategy of its device does. The first strategy makes the context and
// attaches the device; when the last one goes, the device is detached and the context destroyed
// with everything made on the device. Strategies of different devices may come and go on
// different threads; one device's strategies stay on one thread.
#include "cg/cg.h"

#include <cstdint>
#include <map>
#include <string>

namespace WINGL {

class OZCgDevice
{
public:
    // Detaches the device from the context before the context is destroyed.
    using DETACH = void (*)(CGcontext);

    // The state of the device, counting one more strategy; arg_rbFirst tells whether it was made
    // now (the caller then makes the context and attaches the device).
    static OZCgDevice* Acquire(const void* arg_pDevice, bool& arg_rbFirst);
    // The state of the device while it has one; null otherwise.
    static OZCgDevice* Find(const void* arg_pDevice);
    // One strategy less; the last one detaches the device and destroys the context.
    void Release();

    CGcontext GetContext() const { return _cgContext; }
    // The context made by the first strategy (null when it could not be made).
    void _SetContext(CGcontext arg_cgContext, DETACH arg_pfnDetach);

    // The effect compiled from the source of this key (the resource's or the file's name) in this
    // version (a file's time and size), counting one more user; null when there is none yet.
    CGeffect UseEffect(const std::string& arg_sKey, const std::string& arg_sVersion);
    // Stores a newly compiled effect as the one of its key, with its first user. An effect of an
    // older version it replaces (its file changed) goes with its last user.
    void KeepEffect(const std::string& arg_sKey, const std::string& arg_sVersion, CGeffect arg_cgEffect);
    // One user less. Effects of the current sources stay for the next user.
    void ReleaseEffect(CGeffect arg_cgEffect);
    // The effects the context holds.
    size_t GetEffectCount() const { return _mUsers.size(); }
    uint32_t GetStrategyCount() const { return _nStrategies; }

private:
    explicit OZCgDevice(const void* arg_pDevice) : _pDevice(arg_pDevice) {}
    ~OZCgDevice();

    const void* _pDevice;
    CGcontext _cgContext = nullptr;
    DETACH _pfnDetach = nullptr;
    uint32_t _nStrategies = 0;
    struct CURRENT
    {
        std::string sVersion;
        CGeffect cgEffect;
    };
    std::map<std::string, CURRENT> _mCurrent;   // key to its latest effect
    std::map<CGeffect, uint32_t> _mUsers;       // every effect held, with its users
};

}   // namespace WINGL
