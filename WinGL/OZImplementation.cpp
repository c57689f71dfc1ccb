/*
 * Takes a reference on the owner when a counted holder is made or copied and returns it once,
 * early through _WeakenOwner or else on destruction.
 */
#include "WinGL/OZImplementation.h"

#include "WinGL/OZWinGL.h"

namespace WINGL {

OZImplementation::OZImplementation(OZWinGL* arg_pOwner, uint32_t arg_bCounted)
    : _pOwner(arg_pOwner), _bCounted(arg_pOwner && arg_bCounted ? 1 : 0)
{
    if (_bCounted)
        _pOwner->AddRef();
}

OZImplementation::OZImplementation(const OZImplementation& arg_rOther)
    : OZInterface(arg_rOther), _pOwner(arg_rOther._pOwner), _bCounted(arg_rOther._pOwner ? 1 : 0)
{
    if (_bCounted)
        _pOwner->AddRef();
}

OZImplementation::~OZImplementation()
{
    if (_bCounted && _pOwner)
        _pOwner->Release();
}

void OZImplementation::_WeakenOwner()
{
    if (!_bCounted)
        return;
    // The flag goes down before the release, so code reached from that call already sees an
    // uncounted holder.
    _bCounted = 0;
    _pOwner->Release();
}

void OZImplementation::_OrphanOwner()
{
    if (!_bCounted)
        _pOwner = nullptr;
}

}   // namespace WINGL
