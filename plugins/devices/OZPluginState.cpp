// The plug-in device state: new states, reading and writing the "device" element, the MIDI links.
#include "plugins/devices/OZPluginState.h"

#include "core/files/OZDocumentFolder.h"
#include "core/text/OZBase64.h"
#include "core/text/OZGuid.h"
#include "core/text/OZString.h"
#include "gui/controls/OZTrackBar.h"

#include <algorithm>
#include <cmath>

namespace {

// Element attribute names of the three wheels. The constructor for a new state and the one that
// reads a file use the same constants, so a wheel that was never loaded is still saved under the
// name a later read looks for.
const char kVol[] = "vol";
const char kPan[] = "pan";
const char kMix[] = "mix";

std::string NewGuid()
{
    return OZString::WideToMultiByte(OZGuid::NewString(), OZString::kEncodingAnsi);
}

// "editorintvis" and "editorextvis": absent keeps the default, else on for "true" (any case) or "1".
int32_t ReadVisibility(const OZXmlElement& arg_rElement, const char* arg_pszName, int32_t arg_nDefault)
{
    return OZVBinding::ReadValue(arg_rElement, arg_pszName, static_cast<int>(arg_nDefault));
}

// The plug-in's file: for the types that live in one (a VST 2 library, a VST 3 module or bundle) a
// path relative to the file being read is its file's; the other types name their plug-in otherwise.
OZStrW PluginPathOf(const OZXmlElement& arg_rElement)
{
    // The path is resolved on reading only; WriteXml stores sPath as it stands. An element without
    // a type keeps its path untouched, as does the ReWire device's pseudo path, which names no
    // file.
    const OZStrW sPath = arg_rElement.GetAttrStrW("path");
    const std::string sType = arg_rElement.GetAttrStr("type");
    return sType == "vst2" || sType == "vst3" ? OZDocumentFolder::WholePath(sPath) : sPath;
}

uint32_t CountChildren(const OZXmlElement& arg_rElement, const char* arg_pszName)
{
    uint32_t nCount = 0;
    for (OZXmlElement child = arg_rElement.FirstChild(arg_pszName); child.IsValid();
         child = child.NextSibling(arg_pszName))
        ++nCount;
    return nCount;
}

// The parameter links as "midilink" children: the link as "device channel controller 0", then the
// parameter index. Records without a link are not written.
void MidiLinksXml(const OZVector<OZPlugin::OZState::PARAMLINK>& arg_rvLinks, OZXmlElement& arg_rElement)
{
    for (const OZPlugin::OZState::PARAMLINK& rLink : arg_rvLinks)
    {
        if (!rLink.link.IsLinked())
            continue;
        OZXmlElement link = OZXmlElement::Create("midilink");
        link.SetAttrRect("value",
                         OZRect(static_cast<int32_t>(rLink.link.nDevice), static_cast<int32_t>(rLink.link.nChannel),
                                static_cast<int32_t>(rLink.link.nController), 0));
        link.SetAttrInt("index", static_cast<int32_t>(rLink.nIndex));
        arg_rElement.AppendChild(link);
    }
}

}   // namespace

// Every selection still has its initial value here, so both routing sides are marked as defaults
// and the device may fit them to the plug-in's channels. The read constructor leaves
// nRoutingDefault at 0, which makes selections from a file count as the user's choice.
OZPlugin::OZState::OZState(const OZStrW& arg_sPath)
    : sPath(arg_sPath),
      sGuid(NewGuid()),
      wheelVol(kVol, 1.0f, 1.0f, OZMIDI::LINK(), &_vpBindings),
      wheelPan(kPan, 0.5f, 0.5f, OZMIDI::LINK(), &_vpBindings),
      wheelMix(kMix, 1.0f, 1.0f, OZMIDI::LINK(), &_vpBindings),
      nRoutingDefault(kRoutingDefaultBoth)
{
}

// Missing attributes do not always give the values of a new state: an absent preset reads as 0
// instead of -1, and absent editor positions read as 0, 0 instead of -1, -1. The MIDI channel is
// clamped, so 99 becomes 15 and -7 becomes -1 (any channel). The stereo selections are taken
// unchecked, because the audio path looks them up against the plug-in's real channels and treats
// an index outside them as none.
OZPlugin::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement),
      sPath(PluginPathOf(arg_rElement)),
      sGuid(arg_rElement.GetAttrStr("guid")),
      wheelVol(kVol, arg_rElement, 1.0f, &_vpBindings),
      wheelPan(kPan, arg_rElement, 0.5f, &_vpBindings),
      wheelMix(kMix, arg_rElement, 1.0f, &_vpBindings),
      nPreset(arg_rElement.GetAttrInt("preset", nullptr, 0)),
      sSubPluginName(arg_rElement.GetAttrStrW("subpluginname")),
      nEditorIntVis(ReadVisibility(arg_rElement, "editorintvis", -1)),
      nEditorExtVis(ReadVisibility(arg_rElement, "editorextvis", 1)),
      ptEditorIntPos(arg_rElement.GetAttrPoint("editorintpos", nullptr, OZPoint(0, 0))),
      ptEditorExtPos(arg_rElement.GetAttrPoint("editorextpos", nullptr, OZPoint(0, 0))),
      sMidiInDevice(arg_rElement.GetAttrStrW("midiin_device")),
      nMidiInChannel(std::clamp(arg_rElement.GetAttrIntExact("midiin_channel", -1), -1, 15)),
      nStereoInL(arg_rElement.GetAttrIntExact("stereoinl", 0)),
      nStereoInR(arg_rElement.GetAttrIntExact("stereoinr", 1)),
      nStereoOutL(arg_rElement.GetAttrIntExact("stereooutl", 0)),
      nStereoOutR(arg_rElement.GetAttrIntExact("stereooutr", 1))
{
    // The generic panel is created with this guid as its name, so a state must not stay without
    // one.
    if (sGuid.empty())
        sGuid = NewGuid();

    const OZXmlElement chunk = arg_rElement.FirstChild("preset");
    if (chunk.IsValid())
    {
        // The plug-in's own state; text that decodes to nothing leaves the chunk empty, and the
        // parameter values are then not read either.
        const std::string sBytes = OZBase64::Decode(chunk.GetText());
        // The decoded bytes are local to this block, so the chunk needs a buffer of its own.
        if (!sBytes.empty())
            sChunk = OZSharedBuffer::Copy(sBytes.data(), sBytes.size());
    }
    else
    {
        // The count comes from the file: below 0 reads as 0, and it never exceeds the values the
        // file holds (surplus "param" children are ignored).
        const int32_t nParams = arg_rElement.GetAttrInt("params", nullptr, 0);
        const uint32_t nChildren = CountChildren(arg_rElement, "param");
        // The smaller number wins: with three "param" children, params="5" gives 3 values,
        // params="2" gives 2 and params="-1" gives none. Without the bound, a count of two billion
        // in a damaged file would ask for about 8 GB before a single value is read.
        const uint32_t nCount = nParams > 0 ? std::min(static_cast<uint32_t>(nParams), nChildren) : 0;
        vfParams.assign(nCount, 0.0f);
        uint32_t k = 0;
        for (OZXmlElement param = arg_rElement.FirstChild("param"); param.IsValid() && k < nCount;
             param = param.NextSibling("param"), ++k)
        {
            const float fValue = param.GetAttrFloat("value", nullptr, 0.0f);
            // NaN and infinity become 0, so they never get into the parameter values. The slot is
            // still used up, since a value's position is its parameter index.
            vfParams[k] = std::isfinite(fValue) ? fValue : 0.0f;
        }
    }

    for (OZXmlElement link = arg_rElement.FirstChild("midilink"); link.IsValid(); link = link.NextSibling("midilink"))
    {
        // A link without an index belongs to no parameter and is skipped; -1 is also the index
        // MidiLinkAdd refuses.
        const int32_t nIndex = link.GetAttrInt("index", nullptr, -1);
        if (nIndex != -1)
            MidiLinkAdd(OZMIDI::LoadLink(link, "value"), static_cast<uint32_t>(nIndex));
    }
}

// The wheels are tied to this object's own _vpBindings, not to the source's, so the copy does not
// depend on the source's lifetime. The guid is copied as well, so both states name the same panel.
// Atomics cannot be copied, hence the four separate loads; they are not one snapshot if a
// selection changes in between.
OZPlugin::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther),
      sType(arg_rOther.sType),
      sPath(arg_rOther.sPath),
      sGuid(arg_rOther.sGuid),
      wheelVol(arg_rOther.wheelVol, &_vpBindings),
      wheelPan(arg_rOther.wheelPan, &_vpBindings),
      wheelMix(arg_rOther.wheelMix, &_vpBindings),
      nPreset(arg_rOther.nPreset),
      sSubPluginName(arg_rOther.sSubPluginName),
      vfParams(arg_rOther.vfParams),
      vParamLinks(arg_rOther.vParamLinks),
      sChunk(arg_rOther.sChunk),
      nEditorIntVis(arg_rOther.nEditorIntVis),
      nEditorExtVis(arg_rOther.nEditorExtVis),
      ptEditorIntPos(arg_rOther.ptEditorIntPos),
      ptEditorExtPos(arg_rOther.ptEditorExtPos),
      sMidiInDevice(arg_rOther.sMidiInDevice),
      nMidiInChannel(arg_rOther.nMidiInChannel),
      nStereoInL(arg_rOther.nStereoInL.load()),
      nStereoInR(arg_rOther.nStereoInR.load()),
      nStereoOutL(arg_rOther.nStereoOutL.load()),
      nStereoOutR(arg_rOther.nStereoOutR.load()),
      nRoutingDefault(arg_rOther.nRoutingDefault)
{
}

OZPlugin::OZState::~OZState() = default;

OZPlugin::OZState* OZPlugin::OZState::OZStateFromPath(const OZStrW& arg_sPath)
{
    return new OZState(arg_sPath);
}

OZPlugin::OZState* OZPlugin::OZState::OZStateFromXml(const OZXmlElement& arg_rElement)
{
    return new OZState(arg_rElement);
}

OZStrW OZPlugin::OZState::PathOf(const IDevice::IState* arg_piState)
{
    // The cast yields null for a null pointer as well as for another kind of state, so both give
    // an empty path.
    const auto* pState = dynamic_cast<const OZState*>(arg_piState);
    return pState ? pState->sPath : OZStrW();
}

// Children are appended and existing ones are not removed, so the element should arrive without
// any; a second call on the same element would add the parameters or the chunk, and the links,
// again.
void OZPlugin::OZState::WriteXml(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", sType);
    wheelVol.Save(arg_rElement);
    wheelPan.Save(arg_rElement);
    wheelMix.Save(arg_rElement);
    _power.Save(arg_rElement);
    arg_rElement.SetAttrStr("guid", sGuid);
    arg_rElement.SetAttrStrW("path", sPath);
    arg_rElement.SetAttrInt("preset", nPreset);
    arg_rElement.SetAttrStrW("subpluginname", sSubPluginName);
    arg_rElement.SetAttrPoint("editorintpos", ptEditorIntPos);
    arg_rElement.SetAttrPoint("editorextpos", ptEditorExtPos);
    arg_rElement.SetAttrBool("expanded", GetExpanded() != 0);
    arg_rElement.SetAttrInt("stereoinl", nStereoInL.load());
    arg_rElement.SetAttrInt("stereoinr", nStereoInR.load());
    arg_rElement.SetAttrInt("stereooutl", nStereoOutL.load());
    arg_rElement.SetAttrInt("stereooutr", nStereoOutR.load());
    arg_rElement.SetAttrStrW("midiin_device", sMidiInDevice);
    arg_rElement.SetAttrInt("midiin_channel", nMidiInChannel);
    // A boolean attribute has no third value: -1 would be written as true. Leaving it out makes
    // the read constructor fall back to -1, so "not decided" survives a save.
    if (nEditorIntVis != -1)
        arg_rElement.SetAttrBool("editorintvis", nEditorIntVis != 0);
    if (nEditorExtVis != -1)
        arg_rElement.SetAttrBool("editorextvis", nEditorExtVis != 0);
    if (HasColor())
        arg_rElement.SetAttrHex("color", GetColor());

    // The chunk takes precedence, and values in vfParams are not saved beside it. The read
    // constructor decides the same way, by whether a "preset" child exists.
    if (sChunk.IsEmpty())
    {
        arg_rElement.SetAttrInt("params", static_cast<int32_t>(vfParams.size()));
        for (float fValue : vfParams)
        {
            OZXmlElement param = OZXmlElement::Create("param");
            param.SetAttrDouble("value", fValue);
            arg_rElement.AppendChild(param);
        }
    }
    else
    {
        OZXmlElement chunk = OZXmlElement::Create("preset");
        chunk.AddText(OZBase64::Encode(sChunk.Data(), sChunk.Size()));
        arg_rElement.AppendChild(chunk);
    }
    MidiLinksXml(vParamLinks, arg_rElement);
}

void OZPlugin::OZState::MidiLinkAdd(const OZMIDI::LINK& arg_rLink, uint32_t arg_nIndex)
{
    // This is -1 as an unsigned number, the mark for no parameter.
    if (arg_nIndex == 0xFFFFFFFF)
        return;
    PARAMLINK sLink;
    sLink.link = arg_rLink;
    sLink.nIndex = arg_nIndex;
    // Duplicates are not looked for. With two entries for one index, a panel row takes the first
    // that is linked.
    vParamLinks.push_back(sLink);
}

// Rebuilds vParamLinks in two steps: keep the links of rows not made yet, then add what the made
// sliders hold now. With sliders at 0 and 2, none at 1, and stored links for 0, 1 and 5, only link
// 1 is kept; 0 is read afresh from its slider, and 5 goes because it lies beyond the controls.
void OZPlugin::OZState::MidiLinksCollect(const OZVector<OZTrackBar*>& arg_rvpControls)
{
    // Links read from a file survive until the generic panel exists.
    if (arg_rvpControls.empty())
        return;
    // A parameter without a slider (its row not made yet) keeps the link it had.
    OZVector<PARAMLINK> vKept;
    // A made slider's old link is left out on purpose: the user may have changed or removed it,
    // and keeping it would bring back a removed link or leave two for one parameter.
    for (const PARAMLINK& rLink : vParamLinks)
    {
        if (rLink.nIndex < arg_rvpControls.size() && !arg_rvpControls[rLink.nIndex])
            vKept.push_back(rLink);
    }
    // The swap has to come before the loop below, because MidiLinkAdd appends to vParamLinks.
    vParamLinks.swap(vKept);
    for (size_t i = 0; i < arg_rvpControls.size(); ++i)
    {
        if (!arg_rvpControls[i])
            continue;
        const OZMIDI::LINK link = OZMIDI::GetLink(arg_rvpControls[i]);
        if (link.IsLinked())
            MidiLinkAdd(link, static_cast<uint32_t>(i));
    }
}

bool OZPlugin::OZState::HasMidiLinks() const
{
    // The list's size is not enough, since MidiLinkAdd also stores entries that name no input.
    for (const PARAMLINK& rLink : vParamLinks)
    {
        if (rLink.link.IsLinked())
            return true;
    }
    return false;
}
