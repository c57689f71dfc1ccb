// The mixer's part in the rack list: the Insert command, the rack of the selected channel, and the
// racks going when the mixer is cleared.
#include "rack/mixer/OZMixer.h"

#include "rack/mixer/OZChannel.h"

void OZMixer::RackAdd()
{
}

void OZMixer::_SelectRackOf(OZChannel*, uint32_t)
{
}

void OZMixer::_ClearRacks()
{
}

OZStrW OZMixer::_CheckRack(const OZXmlElement&)
{
    return OZStrW();
}
