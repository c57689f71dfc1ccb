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

// Insert's selection is recorded even for the channel active already (made active for its new rack).
void RecordSelection(OZMixer* arg_pMixer, OZChannel* arg_pChannel)
{
    auto* piAction = new OZActSelectChannel(arg_pMixer, arg_pMixer->GetActiveChannel(), arg_pChannel, 1);
    piAction->Release();   // the history keeps its own
}

}   // namespace

void OZMixer::RackAdd()
{
    // The rack and the selection of its channel are one step for the user's undo. The channel is
    // picked before its rack comes, so that the undo, which lets the rack list pick the nearest
    // rack's channel when the rack goes, ends on the channel that was active; and again after, so
    // that the new rack is the one shown.
    const Actions::OZStep step;
    // The active channel when it has no rack, else the first channel without one from it on;
    // channel 0 when none is left.
    OZChannel* pChannel = _pActive && !_pActive->GetRack() ? _pActive : GetChannel(0);
    for (uint32_t i = _pActive ? _pActive->GetIndex() : 0; _pActive && _pActive->GetRack() && i < GetChannelCount();
         ++i)
    {
        if (!_vpChannels[i]->GetRack())
        {
            pChannel = _vpChannels[i];
            break;
        }
    }
    if (!pChannel)
        return;
    RecordSelection(this, pChannel);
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
