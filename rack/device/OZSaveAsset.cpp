/*
 * Scopes must end in reverse order, since each restores the pointer it found.
 */
#include "rack/device/OZSaveAsset.h"

OZApplication::ASSET* OZSaveAsset::_spCurrent = nullptr;

OZSaveAsset::OZSaveAsset(OZApplication::ASSET& arg_rAsset) : _pOuter(_spCurrent)
{
    _spCurrent = &arg_rAsset;
}

OZSaveAsset::~OZSaveAsset()
{
    _spCurrent = _pOuter;
}
