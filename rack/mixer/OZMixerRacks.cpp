// The mixer's part in the rack list: the Insert command, the rack of the selected channel, and the
// check of a channel element's rack.
#include "rack/mixer/OZMixer.h"

#include "app/OZApplication.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlElement.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/actions/OZActSelectChannel.h"
#include "rack/mixer/OZChannel.h"

#include <string>

namespace {

// Insert's selection is recorded even for the channel active already (made active for its new rack):
// it is the step that undo takes back first.
void RecordSelection(OZMixer* arg_pMixer, OZChannel* arg_pChannel)
{
    auto* piAction = new OZActSelectChannel(arg_pMixer, arg_pMixer->GetActiveChannel(), arg_pChannel, 1);
    piAction->Release();   // the history keeps its own
}

}   // namespace

void OZMixer::RackAdd()
{
    // The rack and the selection of its channel are one step for the user's undo.
    const Actions::OZStep step;
    if (_pActive && _pActive->RackAdd())
    {
        RecordSelection(this, _pActive);
        return;
    }
    // The first channel without a rack from the active one on; channel 0 when none is left.
    OZChannel* pChannel = GetChannel(0);
    for (uint32_t i = _pActive ? _pActive->GetIndex() : 0; _pActive && i < GetChannelCount(); ++i)
    {
        if (!_vpChannels[i]->GetRack())
        {
            pChannel = _vpChannels[i];
            break;
        }
    }
    if (!pChannel)
        return;
    _pActive = pChannel;
    pChannel->RackAdd();
    RecordSelection(this, pChannel);
}

void OZMixer::_SelectRackOf(OZChannel* arg_pChannel, uint32_t arg_bAnimate)
{
    if (_pBattery)
        _pBattery->SelectRack(arg_pChannel ? arg_pChannel->GetRack() : nullptr, arg_bAnimate);
}

OZStrW OZMixer::_CheckRack(const OZXmlElement& arg_rChannel)
{
    const OZXmlElement rack = arg_rChannel.FirstChild("rack");
    // Another application's rack reads as the two modules alone.
    if (!rack.IsValid() || rack.GetAttrStrW("app") != OZApplication::kAppId)
        return OZStrW();
    OZVector<std::string> vsTypes;
    for (OZXmlElement device = rack.FirstChild("device"); device.IsValid(); device = device.NextSibling("device"))
        vsTypes.push_back(device.GetAttrStr("type"));
    if (vsTypes.size() < 2 || vsTypes.front() != "input" || vsTypes.back() != "output")
        return L"a rack that does not start with an input and end with an output module";
    for (size_t i = 1; i + 1 < vsTypes.size(); ++i)
    {
        if (vsTypes[i] == "input" || vsTypes[i] == "output")
            return L"a rack with a module between its devices";
    }
    return OZStrW();
}
