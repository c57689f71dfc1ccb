#include "devices/tapedeck/OZTapeDeckState.h"

#include "app/OZApplicationAsset.h"
#include "core/files/OZDocumentFolder.h"
#include "core/files/OZFileSystem.h"
#include "core/text/OZString.h"
#include "devices/tapedeck/OZTrackBarEx.h"
#include "rack/device/OZSaveAsset.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

const float kVol = 1.0f;
const float kPan = 0.5f;
const float kRecThreshold = 0.1f;

// A limit from the element: absent, unreadable, non-finite or outside [0, 1] takes the default.
float ReadLimit(const OZXmlElement& arg_rElement, const char* arg_pszName, float arg_fDefault)
{
    const std::string sText = arg_rElement.GetAttrStr(arg_pszName);
    if (sText.empty())
        return arg_fDefault;
    char* pszEnd = nullptr;
    const float fValue = std::strtof(sText.c_str(), &pszEnd);
    if (pszEnd == sText.c_str())
        return arg_fDefault;
    return std::isfinite(fValue) && fValue >= 0.0f && fValue <= 1.0f ? fValue : arg_fDefault;
}

// A take's name as the document being read gives it. A plain name is an embedded file's; where the
// document embeds none of that name (a file written by hand or by another program, or saved with
// Emb off by one that wrote plain names) it is the file beside the document, never one in whatever
// folder is current.
OZStrW ReadTakeName(const OZStrW& arg_sName)
{
    if (OZFileSystem::IsEntryName(arg_sName) && OZApplication::ASSET::FindFile(arg_sName))
        return arg_sName;
    return OZDocumentFolder::WholePath(arg_sName);
}

}   // namespace

OZTapeDeck::OZState::OZState(const OZStrW& arg_sPath)
    : wheelVol("vol", kVol, kVol, OZMIDI::LINK(), &_vpBindings),
      wheelPan("pan", kPan, kPan, OZMIDI::LINK(), &_vpBindings),
      wheelRecThreshold("recthreshold", kRecThreshold, kRecThreshold, OZMIDI::LINK(), &_vpBindings),
      switchPlay("play", 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchRec("rec", 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchLoop("loop", 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchSync("sync", 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchEmbed("embed", 0, 0, OZMIDI::LINK(), &_vpBindings),
      trackPos("pos", 0.0f, 0.0f, OZMIDI::LINK(), &_vpBindings),
      switchOverdub("overdub", 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchAutoRec("autorec", 0, 0, OZMIDI::LINK(), &_vpBindings),
      sPath(arg_sPath)
{
}

OZTapeDeck::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement),
      wheelVol("vol", arg_rElement, kVol, &_vpBindings),
      wheelPan("pan", arg_rElement, kPan, &_vpBindings),
      wheelRecThreshold("recthreshold", arg_rElement, kRecThreshold, &_vpBindings),
      switchPlay("play", arg_rElement, 0, &_vpBindings),
      switchRec("rec", arg_rElement, 0, &_vpBindings),
      switchLoop("loop", arg_rElement, 0, &_vpBindings),
      switchSync("sync", arg_rElement, 0, &_vpBindings),
      switchEmbed("embed", arg_rElement, 0, &_vpBindings),
      trackPos("pos", arg_rElement, 0.0f, &_vpBindings),
      switchOverdub("overdub", arg_rElement, 0, &_vpBindings),
      switchAutoRec("autorec", arg_rElement, 0, &_vpBindings),
      fBegin(ReadLimit(arg_rElement, "begin", 0.0f)),
      fEnd(ReadLimit(arg_rElement, "end", 1.0f)),
      // A path relative to the file being read is its file's, whatever the current folder.
      sPath(ReadTakeName(arg_rElement.GetAttrStrW("path")))
{
    // Routing outside -1..1 selects nothing; a value that is no number reads as none written.
    const int32_t nOutR = arg_rElement.GetAttrIntExact("stereooutr", 1);
    const int32_t nOutL = arg_rElement.GetAttrIntExact("stereooutl", 0);
    nStereoOutR.store(nOutR >= -1 && nOutR <= 1 ? nOutR : -1);
    nStereoOutL.store(nOutL >= -1 && nOutL <= 1 ? nOutL : -1);
}

OZTapeDeck::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther),
      fileNull(arg_rOther.fileNull),
      wheelVol(arg_rOther.wheelVol, &_vpBindings),
      wheelPan(arg_rOther.wheelPan, &_vpBindings),
      wheelRecThreshold(arg_rOther.wheelRecThreshold, &_vpBindings),
      switchPlay(arg_rOther.switchPlay, &_vpBindings),
      switchRec(arg_rOther.switchRec, &_vpBindings),
      switchLoop(arg_rOther.switchLoop, &_vpBindings),
      switchSync(arg_rOther.switchSync, &_vpBindings),
      switchEmbed(arg_rOther.switchEmbed, &_vpBindings),
      trackPos(arg_rOther.trackPos, &_vpBindings),
      switchOverdub(arg_rOther.switchOverdub, &_vpBindings),
      switchAutoRec(arg_rOther.switchAutoRec, &_vpBindings),
      nStereoOutL(arg_rOther.nStereoOutL.load()),
      nStereoOutR(arg_rOther.nStereoOutR.load()),
      piFile(arg_rOther.piFile),
      fBegin(arg_rOther.fBegin),
      fEnd(arg_rOther.fEnd),
      sPath(arg_rOther.sPath)
{
    // The limits of a bound bar are the live ones.
    OZVCTrack& rOtherPos = const_cast<OZVCTrack&>(arg_rOther.trackPos);
    if (rOtherPos.IsResolved())
    {
        if (auto* pBar = dynamic_cast<OZTapeDeck::OZTrackBarEx*>(rOtherPos.GetControl()))
        {
            fBegin = pBar->GetMinimum();
            fEnd = pBar->GetMaximum();
        }
    }
}

void OZTapeDeck::OZState::Save(OZXmlElement& arg_rElement)
{
    WriteXml(arg_rElement, OZSaveAsset::Current());
}

void OZTapeDeck::OZState::WriteXml(OZXmlElement& arg_rElement, OZApplication::ASSET* arg_pContainer)
{
    // A recording whose end is not in its file yet: the save must not claim it.
    if (!sUnwritten.empty() && arg_pContainer)
        arg_pContainer->Fail(sUnwritten);
    arg_rElement.SetAttrStr("type", "tapedeck");
    wheelVol.Save(arg_rElement);
    wheelPan.Save(arg_rElement);
    _power.Save(arg_rElement);
    switchPlay.Save(arg_rElement);
    switchRec.Save(arg_rElement);
    switchLoop.Save(arg_rElement);
    switchSync.Save(arg_rElement);
    trackPos.Save(arg_rElement);
    switchEmbed.Save(arg_rElement);
    switchOverdub.Save(arg_rElement);
    switchAutoRec.Save(arg_rElement);
    wheelRecThreshold.Save(arg_rElement);
    arg_rElement.SetAttrBool("expanded", _bExpanded != 0);
    arg_rElement.SetAttrInt("stereooutl", nStereoOutL.load());
    arg_rElement.SetAttrInt("stereooutr", nStereoOutR.load());
    float fBeginNow = fBegin, fEndNow = fEnd;
    if (auto* pBar = dynamic_cast<OZTapeDeck::OZTrackBarEx*>(trackPos.GetControl()))
    {
        fBeginNow = pBar->GetMinimum();
        fEndNow = pBar->GetMaximum();
    }
    arg_rElement.SetAttrFloat("begin", fBeginNow);
    arg_rElement.SetAttrFloat("end", fEndNow);
    if (_bHasColor)
        arg_rElement.SetAttrHex("color", _nColor);
    arg_rElement.SetAttrStrW("path", _PathToWrite(arg_pContainer));
}

OZStrW OZTapeDeck::OZState::_PathToWrite(OZApplication::ASSET* arg_pContainer)
{
    // No file loaded (its load failed, its drive is missing): the path it was given, so that the
    // next save does not forget the audio.
    if (!HasFile())
        return sPath;
    // A new recording that holds nothing yet: the deck built from the file starts a new one.
    WINAL::IAudioFile& rFile = File();
    if (sPath.empty() && rFile.TimeGet(3).nSamples == 0)
        return OZStrW();
    if (switchEmbed.GetValue() <= 0 || !arg_pContainer)
        return rFile.PathGet();
    const OZStrW sName = rFile.AssetAdd(*arg_pContainer);
    // The document would name audio it does not hold: the whole save fails instead.
    if (sName.empty())
        arg_pContainer->Fail(L"the audio of \"" + rFile.PathGet() + L"\" can't be embedded");
    return sName;
}
