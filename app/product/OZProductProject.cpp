// The project document: what a new project holds, and the "project" element's attributes, mixer and
// workspace, written, checked and read.
#include "app/OZApplication.h"
#include "app/OZSettings.h"
#include "app/product/OZProduct.h"
#include "core/files/OZDocumentFolder.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/system/OZSystem.h"
#include "core/text/OZString.h"
#include "core/xml/OZXmlElement.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "gui/OZLoadProgress.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/midi/OZMIDI.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

namespace {

// The attribute as a finite number; the default when it is absent, not a number or not finite.
double ReadNumber(const OZXmlElement& arg_rElement, const char* arg_pszName, double arg_dDefault)
{
    const std::string sText = arg_rElement.GetAttrStr(arg_pszName);
    if (sText.empty())
        return arg_dDefault;
    char* pEnd = nullptr;
    const double dValue = std::strtod(sText.c_str(), &pEnd);
    if (pEnd == sText.c_str() || !std::isfinite(dValue))
        return arg_dDefault;
    return dValue;
}

bool IsOfferedRate(double arg_dRate)
{
    for (uint32_t nRate : OZSettings::kSampleRates)
    {
        if (arg_dRate == static_cast<double>(nRate))
            return true;
    }
    return false;
}

// A rack this application wrote: another application's rack reads as its two modules alone.
bool IsOwnRack(const OZXmlElement& arg_rRack)
{
    return arg_rRack.IsValid() && arg_rRack.GetAttrStrW("app") == OZApplication::kAppId;
}

// Plug-ins that live in a file (or a bundle folder) the project names.
bool NamesPluginFile(const std::string& arg_sType)
{
    return arg_sType == "vst2" || arg_sType == "vst3";
}

// Whether the element holds more split boxes than the limit, counted without recursion (a hostile
// file may nest deeply) and stopping at the first one too many.
bool TooManySplitBoxes(const OZXmlElement& arg_rElement, uint32_t arg_nLimit)
{
    uint32_t nCount = 0;
    OZVector<OZXmlElement> vStack;
    vStack.push_back(arg_rElement);
    while (!vStack.empty())
    {
        const OZXmlElement element = vStack.back();
        vStack.pop_back();
        for (OZXmlElement child = element.FirstChild(); child.IsValid(); child = child.NextSibling())
        {
            if (child.GetName() == "splitform" && ++nCount > arg_nLimit)
                return true;
            vStack.push_back(child);
        }
    }
    return false;
}

OZStrW Quoted(const OZStrW& arg_sText)
{
    return L"\"" + arg_sText + L"\"";
}

// The longest path Windows takes, in UTF-16 characters.
constexpr size_t kMaxPath = 32767;

// Whether any element holds a path attribute longer than Windows allows: such a path names no file,
// and working with megabytes of it stalls the program. Walked without recursion.
bool HoldsOverlongPath(const OZXmlElement& arg_rElement)
{
    OZVector<OZXmlElement> vStack;
    vStack.push_back(arg_rElement);
    while (!vStack.empty())
    {
        const OZXmlElement element = vStack.back();
        vStack.pop_back();
        for (const char* pszName : {"path", "background"})
        {
            // UTF-8 takes at least as many bytes as UTF-16 takes characters, and at most three times as
            // many: only lengths between the two need the conversion, which costs as much again.
            const size_t nBytes = element.GetAttrStr(pszName).size();
            if (nBytes > 3 * kMaxPath || (nBytes > kMaxPath && element.GetAttrStrW(pszName).size() > kMaxPath))
                return true;
        }
        for (OZXmlElement child = element.FirstChild(); child.IsValid(); child = child.NextSibling())
            vStack.push_back(child);
    }
    return false;
}

}   // namespace

void OZProduct::_OnAppProjNew()
{
    // The audio thread hears the new project once it is whole: its rack on the driver and rate the
    // settings name, with its tape deck.
    const OZMixer::OZLoadHold hold(_pMixer);
    SetTempo(120.0);
    SetSignature(4.0, 4.0);
    _pMixer->RackAdd();
    // Inside a host the engine stays on the host's layer: Switch does nothing there.
    _engine.Switch(OZSettings::GetDriver(), static_cast<uint32_t>(OZSettings::GetSampleRate()),
                   static_cast<uint32_t>(OZSettings::GetAudioBuffer()));
    _WorkSpaceUserRestore();

    OZTapeDeck::OZState* pState = new (std::nothrow) OZTapeDeck::OZState(OZStrW());
    if (!pState)
        OZSystem::OutOfMemory();
    if (OZBattery* pBattery = _pMixer->GetBattery())
    {
        if (OZRack* pRack = pBattery->GetSelectedRack())
        {
            pRack->DeviceAdd(static_cast<const IDevice::IState*>(pState), OZRack::kLast);
            _RouteNewRackToHost(pRack);
        }
    }
    delete pState;
    _bUserWorkspace = 1;
}

void OZProduct::_OnAppProjClose()
{
    OZMIDI::ClearLinks();
    _pMixer->Clear();
}

void OZProduct::_OnAppProjSave(OZXmlElement& arg_rElement)
{
    // In plug-in mode the current layer is the built-in one: a project saved there names no driver.
    WINAL::IWinAL& riLayer = _engine.AL();
    const WINAL::DRIVER sDriver = riLayer.DriverGet();
    arg_rElement.SetAttrStrW("audiodriver", sDriver.sName);
    arg_rElement.SetAttrInt("audiotype", static_cast<int32_t>(sDriver.nType));
    arg_rElement.SetAttrInt("audiobuffer", static_cast<int32_t>(riLayer.BufferSizesGet().nLength));
    arg_rElement.SetAttrInt("samplerate", static_cast<int32_t>(riLayer.SampleRate()));
    arg_rElement.SetAttrInt("tempo", static_cast<int32_t>(GetTempo()));
    OZWheel* pGain = _wheelMasterGain.Get();
    arg_rElement.SetAttrDouble("mastergain", pGain ? pGain->GetValue() : OZSettings::GetMasterGain());
    arg_rElement.SetAttrDouble("signatureN", GetSignatureN());
    arg_rElement.SetAttrDouble("signatureD", GetSignatureD());
    _pMixer->Save(arg_rElement);
    _WorkSpaceSave(&arg_rElement);
}

bool OZProduct::_OnAppProjCheck(const OZXmlElement& arg_rElement, OZStrW& arg_rsReason)
{
    return _CheckProject(arg_rElement, arg_rsReason, &_sRefusedFile);
}

bool OZProduct::_CheckProject(const OZXmlElement& arg_rElement, OZStrW& arg_rsReason, OZStrW* arg_psFile)
{
    arg_rsReason.clear();
    if (!arg_rElement.IsValid())
    {
        arg_rsReason = L"no project element";
        return false;
    }
    // The program's other documents would load as an empty project, which the next save would
    // write over the user's file.
    const std::string sRoot = arg_rElement.GetName();
    for (const char* pszKind : {"rack", "workspace", "device"})
    {
        if (sRoot == pszKind)
        {
            arg_rsReason = L"a " + OZString::MultiByteToWide(sRoot, OZString::kEncodingUtf8) + L" file, not a project";
            return false;
        }
    }
    if (HoldsOverlongPath(arg_rElement))
    {
        arg_rsReason = L"a path longer than " + std::to_wstring(kMaxPath) + L" characters";
        return false;
    }
    // The rack sizes first: they keep the mixer's own walk over a hostile file short.
    const OZXmlElement mixer = arg_rElement.FirstChild("mixer");
    uint32_t nChannel = 0;
    for (OZXmlElement channel = mixer.IsValid() ? mixer.FirstChild("channel") : OZXmlElement();
         channel.IsValid() && nChannel <= OZMixer::kChannels; channel = channel.NextSibling("channel"), ++nChannel)
    {
        const OZXmlElement rack = channel.FirstChild("rack");
        if (!IsOwnRack(rack))
            continue;
        uint32_t nDevices = 0;
        for (OZXmlElement device = rack.FirstChild("device"); device.IsValid(); device = device.NextSibling("device"))
        {
            if (++nDevices > kMaxRackDevices)
            {
                arg_rsReason = L"channel " + std::to_wstring(nChannel) + L": a rack of more than " +
                               std::to_wstring(kMaxRackDevices) + L" devices";
                return false;
            }
        }
    }
    if (!OZMixer::Check(arg_rElement, &arg_rsReason))
        return false;

    nChannel = 0;
    for (OZXmlElement channel = mixer.IsValid() ? mixer.FirstChild("channel") : OZXmlElement(); channel.IsValid();
         channel = channel.NextSibling("channel"), ++nChannel)
    {
        const OZXmlElement rack = channel.FirstChild("rack");
        if (!IsOwnRack(rack))
            continue;
        const std::wstring sWhere = L"channel " + std::to_wstring(nChannel) + L": ";
        for (OZXmlElement device = rack.FirstChild("device"); device.IsValid(); device = device.NextSibling("device"))
        {
            const std::string sType = device.GetAttrStr("type");
            const OZDeviceFactory::ROW* pRow = OZDeviceFactory::FindByType(sType);
            if (!pRow)
            {
                arg_rsReason = sWhere + L"a device of the unknown type " + Quoted(device.GetAttrStrW("type"));
                return false;
            }
            if (!pRow->bPlugin || !NamesPluginFile(sType))
                continue;
            // Where the device will look: a relative path is the project file's.
            const OZStrW sPath = OZDocumentFolder::WholePath(device.GetAttrStrW("path"));
            if (sPath.empty() || GetFileAttributesW(OZFileSystem::SystemPath(sPath).c_str()) == INVALID_FILE_ATTRIBUTES)
            {
                arg_rsReason = sWhere + L"the plug-in file " + Quoted(sPath) + L" is missing";
                if (arg_psFile)
                    *arg_psFile = sPath;
                return false;
            }
        }
    }

    const OZXmlElement workspace = arg_rElement.FirstChild("workspace");
    if (workspace.IsValid() && TooManySplitBoxes(workspace, kMaxSplitBoxes))
    {
        arg_rsReason = L"a workspace of more than " + std::to_wstring(kMaxSplitBoxes) + L" split boxes";
        return false;
    }
    return true;
}

void OZProduct::_OnAppProjLoad(const OZXmlElement& arg_rElement)
{
    if (!arg_rElement.IsValid())
    {
        OZLog::Write(0, L"arg_riTagToLoad -> Invalid Project XML", L"OZProduct::_OnAppProjLoad", __LINE__,
                     OZLog::kError);
        return;
    }

    // The audio thread hears the project once it is whole: from the first block a rack plays, the
    // driver, rate, tempo, signature and the mixer's every channel are the file's.
    const OZMixer::OZLoadHold hold(_pMixer);

    // The master gain is shown, not stored: the setting keeps the user's own.
    if (OZWheel* pGain = _wheelMasterGain.Get())
    {
        const double dGain = std::min(1.0, std::max(0.0, ReadNumber(arg_rElement, "mastergain", pGain->GetValue())));
        if (static_cast<float>(dGain) != pGain->GetValue())
            pGain->SetValue(static_cast<float>(dGain), 1);
    }

    // A project that names no driver (type 0, as one saved inside a host) keeps the current one; a
    // driver or numbers that the audio settings would never offer give way to the settings' own.
    const double dType = ReadNumber(arg_rElement, "audiotype", 0.0);
    if (dType != 0.0)
    {
        WINAL::DRIVER sDriver(arg_rElement.GetAttrStrW("audiodriver"), dType == 2.0   ? WINAL::kDriverDirectSound
                                                                       : dType == 3.0 ? WINAL::kDriverASIO
                                                                                      : WINAL::kDriverNone);
        if (!WINAL::DriverIsSet(sDriver))
            sDriver = OZSettings::GetDriver();
        const double dRate = ReadNumber(arg_rElement, "samplerate", 0.0);
        const double dBuffer = ReadNumber(arg_rElement, "audiobuffer", 0.0);
        const uint32_t nRate =
            IsOfferedRate(dRate) ? static_cast<uint32_t>(dRate) : static_cast<uint32_t>(OZSettings::GetSampleRate());
        const uint32_t nBuffer = dBuffer >= OZSettings::kBufferMin && dBuffer <= OZSettings::kBufferMax
                                     ? static_cast<uint32_t>(dBuffer)
                                     : static_cast<uint32_t>(OZSettings::GetAudioBuffer());
        _engine.Switch(sDriver, nRate, nBuffer);
    }

    // The time the racks' plug-ins will be told, before any rack is built.
    SetTempo(std::trunc(ReadNumber(arg_rElement, "tempo", std::trunc(GetTempo()))));
    const double dDenominator = ReadNumber(arg_rElement, "signatureD", GetSignatureD());
    const double dNumerator = ReadNumber(arg_rElement, "signatureN", GetSignatureN());
    SetSignature(dNumerator, dDenominator);

    // Each device of the racks is one step of the load's progress.
    size_t nSteps = 0;
    const OZXmlElement mixerToCount = arg_rElement.FirstChild("mixer");
    for (OZXmlElement channel = mixerToCount.IsValid() ? mixerToCount.FirstChild("channel") : OZXmlElement();
         channel.IsValid(); channel = channel.NextSibling("channel"))
    {
        const OZXmlElement rack = channel.FirstChild("rack");
        for (OZXmlElement device = IsOwnRack(rack) ? rack.FirstChild("device") : OZXmlElement(); device.IsValid();
             device = device.NextSibling("device"))
            ++nSteps;
    }
    OZLoadProgress::Expect(nSteps);
    _pMixer->Load(arg_rElement);
    // A device that did not come up (a plug-in that fails to load) is missing from its rack: the
    // file still holds its state and must not be overwritten with a project that lacks it.
    const OZXmlElement mixer = arg_rElement.FirstChild("mixer");
    uint32_t nChannel = 0;
    for (OZXmlElement channel = mixer.IsValid() ? mixer.FirstChild("channel") : OZXmlElement(); channel.IsValid();
         channel = channel.NextSibling("channel"), ++nChannel)
    {
        const OZXmlElement rack = channel.FirstChild("rack");
        if (!IsOwnRack(rack))
            continue;
        size_t nDevices = 0;
        for (OZXmlElement device = rack.FirstChild("device"); device.IsValid(); device = device.NextSibling("device"))
            ++nDevices;
        const OZChannel* pChannel = _pMixer->GetChannel(nChannel);
        const OZRack* pRack = pChannel ? pChannel->GetRack() : nullptr;
        if (!pRack || pRack->GetDevices().Size() < nDevices)
            _bProjectIncomplete = 1;
    }

    const OZXmlElement workspace = arg_rElement.FirstChild("workspace");
    _WorkSpaceLoad(OZStrW(), &workspace);
    _bUserWorkspace = 0;
}
