// The channel's "channel" element inside the project's "mixer" element.
#include "app/OZApplicationAsset.h"
#include "core/xml/OZXmlElement.h"
#include "rack/AcceptAppTag.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <cmath>

namespace {

// Walks the whole sibling chain, so the cost grows with the number of children. A parent without
// children gives back an element that is not valid.
OZXmlElement LastChild(const OZXmlElement& arg_rParent)
{
    OZXmlElement last;
    for (OZXmlElement child = arg_rParent.FirstChild(); child.IsValid(); child = child.NextSibling())
        last = child;
    return last;
}

}   // namespace

// Writes the strip and its sends but no rack, and returns the new element so that SavePreset can
// put the rack inside it.
OZXmlElement OZChannel::SaveXml(OZXmlElement& arg_rElement)
{
    {
        // A new asset's root carries "app" and "ver"; the element is written in the parent's document.
        OZApplication::ASSET channel = OZApplication::ASSET::New("channel", OZStrW());
        arg_rElement.AppendChild(channel.Root());
    }
    // The element just appended is the last child, so nothing else may be appended to the parent
    // in between.
    OZXmlElement element = LastChild(arg_rElement);
    STRIPSTATE& rState = _state;
    for (OZVProtoControl* pBinding :
         {static_cast<OZVProtoControl*>(&rState.trackVol), static_cast<OZVProtoControl*>(&rState.wheelPan),
          static_cast<OZVProtoControl*>(&rState.switchInL), static_cast<OZVProtoControl*>(&rState.switchInR),
          static_cast<OZVProtoControl*>(&rState.switchMute), static_cast<OZVProtoControl*>(&rState.switchSolo),
          static_cast<OZVProtoControl*>(&rState.switchFx), static_cast<OZVProtoControl*>(&rState.wheelSend)})
        pBinding->Save(element);
    if (rState.bColorSet)
        element.SetAttrHex("color", rState.nColor);
    // Written in list order, which is also the order Process serves the sends in.
    for (const SEND& rSend : rState.vSends)
    {
        OZXmlElement send = OZXmlElement::Create("send");
        send.SetAttrFloat("mix", rSend.fGain.load());
        send.SetAttrInt("index", static_cast<int32_t>(rSend.nTarget));
        element.AppendChild(send);
    }
    return element;
}

void OZChannel::SavePreset(OZXmlElement& arg_rElement)
{
    OZXmlElement element = SaveXml(arg_rElement);
    if (OZRack* pRack = GetRack())
        _SaveRack(pRack, element);
}

void OZChannel::LoadXml(const OZXmlElement& arg_rElement)
{
    if (!arg_rElement.IsValid())
        return;
    // The rack comes first: the values LoadSends sets afterwards then find its modules there to
    // receive them.
    _LoadRack(arg_rElement);
    LoadSends(arg_rElement);
    if (_state.bColorSet)
    {
        const uint32_t n = _state.nColor;
        // The top byte goes last: 0xFF804000 gives 128/255, 64/255, 0 and 1.
        OnColor(OZColor(static_cast<float>(n >> 16 & 0xFF) / 255.0f, static_cast<float>(n >> 8 & 0xFF) / 255.0f,
                        static_cast<float>(n & 0xFF) / 255.0f, static_cast<float>(n >> 24 & 0xFF) / 255.0f),
                0);
    }
}

// Adds to the send list without emptying it, so the channel is expected to arrive with no sends.
void OZChannel::LoadSends(const OZXmlElement& arg_rElement)
{
    // Each value reaches its control, whose listeners carry it on (the rack's modules, the solo).
    for (OZVProtoControl* pBinding : _state.vpBindings)
        pBinding->Load(arg_rElement);
    // Without the attribute, the colour and its flag stay as they were.
    if (!arg_rElement.GetAttrStr("color").empty())
    {
        _state.nColor = arg_rElement.GetAttrHex("color", nullptr, _state.nColor);
        _state.bColorSet = 1;
    }
    // The mixer checked the element first: the records name other channels, once each, without a
    // cycle, so they are taken as they stand.
    OZVector<SEND> vSends;
    // Parsed into a local list first, which keeps the XML work outside the audio layer's Lock.
    for (OZXmlElement send = arg_rElement.FirstChild("send"); send.IsValid(); send = send.NextSibling("send"))
        vSends.emplace_back(static_cast<uint32_t>(send.GetAttrInt("index", nullptr, 0)),
                            send.GetAttrFloat("mix", nullptr, 0.0f));
    if (vSends.empty())
        return;
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
        piLayer->Lock();
    for (const SEND& rSend : vSends)
    {
        OZChannel* pTarget = _pMixer ? _pMixer->GetChannel(rSend.nTarget) : nullptr;
        // Stopping at the capacity means push_back never reallocates the list.
        if (!pTarget || pTarget == this || _state.vSends.size() >= _state.vSends.capacity())
            continue;
        _state.vSends.push_back(rSend);
        // The count must match the sends: a target with a rack waits until as many arrived as
        // expected. If two channels send to it, it expects 2.
        pTarget->_nExpected.fetch_add(1);
    }
    if (piLayer)
        piLayer->Unlock();
}

void OZChannel::_SaveRack(OZRack* arg_pRack, OZXmlElement& arg_rElement)
{
    arg_pRack->SaveToFile(&arg_rElement);
}

// RackAdd refuses a channel that already has a rack, so this fills only an empty one.
void OZChannel::_LoadRack(const OZXmlElement& arg_rElement)
{
    OZXmlElement rack = arg_rElement.FirstChild("rack");
    if (!rack.IsValid())
        return;
    // Another application's rack arrives empty: the reader logs it and the rack has only its modules.
    const OZXmlElement accepted = AcceptAppTag(rack);
    OZVector<IDevice::IState*> vpiStates = OZRack::CreateState(accepted);
    const OZVector<const IDevice::IState*> vpiConst(vpiStates.begin(), vpiStates.end());
    RackAdd(&vpiConst);
    // The states still belong to this method after RackAdd, whether or not a rack was made.
    for (IDevice::IState* piState : vpiStates)
        delete piState;
}
