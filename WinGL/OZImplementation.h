#pragma once
// The base part through which every graphics object made by a back end holds its back end, so a
// back end outlives what it made. Two kinds of holders do not count: the back end's own window
// surface (it lives inside the back end) and the surfaces cached by its surface server (the cache
// would otherwise keep the back end alive for ever). Cached surfaces that outlive their back end
// are orphaned: their owner becomes null and they draw nothing.
#include "core/objects/OZInterface.h"

#include <cstdint>

namespace WINGL {

class OZWinGL;

class OZImplementation : public virtual OZInterface
{
public:
    explicit OZImplementation(OZWinGL* arg_pOwner, uint32_t arg_bCounted = 1);
    // Same owner, with a reference of its own.
    OZImplementation(const OZImplementation& arg_rOther);
    OZImplementation& operator=(const OZImplementation&) = delete;
    ~OZImplementation() override;

    // The back end, or null for an object without one (or orphaned).
    OZWinGL* GetOwner() const { return _pOwner; }
    uint32_t IsOwnerCounted() const { return _bCounted; }

    // Gives back this object's reference to its owner; the object no longer keeps it alive.
    void _WeakenOwner();
    // Forgets an uncounted owner that is going away.
    void _OrphanOwner();

private:
    OZWinGL* _pOwner;
    uint32_t _bCounted;
};

}   // namespace WINGL
