/*
 * Switches the mixer between two channels fixed at construction, so undo and redo give the same
 * result however often they alternate, whatever is selected meanwhile.
 */
#include "rack/actions/OZActSelectChannel.h"

#include "rack/mixer/OZMixer.h"

OZActSelectChannel::OZActSelectChannel(OZMixer* arg_pMixer, OZChannel* arg_pPrevious, OZChannel* arg_pChannel,
                                       uint32_t arg_bAnimate)
    : _pMixer(arg_pMixer), _pPrevious(arg_pPrevious), _pChannel(arg_pChannel), _bAnimate(arg_bAnimate)
{
    Actions::Do(this);
}

void OZActSelectChannel::Undo()
{
    _pMixer->_Select(_pPrevious, _bAnimate);
}

void OZActSelectChannel::Redo()
{
    _pMixer->_Select(_pChannel, _bAnimate);
}
