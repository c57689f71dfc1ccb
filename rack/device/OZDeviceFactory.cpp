// The device factory: states from elements and files, devices from states, over the registration
// table that the device families fill.
#include "rack/device/OZDeviceFactory.h"

#include "app/OZApplication.h"
#include "app/OZApplicationAsset.h"
#include "core/files/OZDocumentFolder.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLoadReport.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"
#include "core/undo/OZActions.h"
#include "gui/controls/OZMessageBox.h"
#include "rack/device/OZDevice.h"

#include <algorithm>

namespace {

// The function-local static is built on the first call, so a registrar that runs during start-up
// can add its row whatever the order of the globals. The table is complete before that registrar's
// constructor ends and is therefore destroyed after it, which lets ~OZRow still call Remove.
OZVector<OZDeviceFactory::ROW>& Table()
{
    static OZVector<OZDeviceFactory::ROW> s_vRows;
    return s_vRows;
}

// The line number comes in as an argument because __LINE__ written here would give this line for
// every entry.
void Log(const OZStrW& arg_sText, uint32_t arg_nLine, uint32_t arg_nKind)
{
    OZLog::Write(0, arg_sText, L"IDevice::Create", arg_nLine, arg_nKind);
}

const wchar_t* YesNo(uint32_t arg_bFlag)
{
    return arg_bFlag ? L"Yes" : L"No";
}

// The ten lines that tell what came up.
void LogDevice(OZDevice& arg_rDevice)
{
    // The position in this table is the nType value, so a name inserted in the middle would
    // relabel those behind it.
    static const wchar_t* const s_apszTypes[] = {L"Undef",    L"FX",       L"Instrument", L"Analysis",
                                                 L"Surround", L"Dynamics", L"Reverb",     L"Spacializer",
                                                 L"Router",   L"Recorder", L"EQ",         L"Filter"};
    static const wchar_t* const s_apszKinds[] = {L"Undef", L"VST2", L"VST3", L"DX", L"OZ", L"ReWire"};
    const IDevice::INFO* pInfo = arg_rDevice.GetInfo();
    if (!pInfo)
        return;
    Log(L"Device added: " + pInfo->sName, __LINE__, OZLog::kPlain);
    // A type beyond the table leaves out its line instead of reading past the end: with twelve
    // names, 11 logs "Filter" and 12 logs nothing.
    if (pInfo->nType < sizeof(s_apszTypes) / sizeof(s_apszTypes[0]))
        Log(OZStrW(L"Device Type: ") + s_apszTypes[pInfo->nType], __LINE__, OZLog::kPlain);
    const uint32_t nKind = arg_rDevice.GetInterface();
    if (nKind < sizeof(s_apszKinds) / sizeof(s_apszKinds[0]))
        Log(OZStrW(L"Device Interface: ") + s_apszKinds[nKind], __LINE__, OZLog::kPlain);
    Log(L"Device Vendor: " + pInfo->sVendor, __LINE__, OZLog::kPlain);
    Log(L"Device URL: " + pInfo->sUrl, __LINE__, OZLog::kPlain);
    Log(L"Device Inputs: " + OZString::UIntToStr(pInfo->nInputs), __LINE__, OZLog::kPlain);
    Log(L"Device Outputs: " + OZString::UIntToStr(pInfo->nOutputs), __LINE__, OZLog::kPlain);
    Log(OZStrW(L"Device MIDI-In: ") + YesNo(pInfo->bMidiIn), __LINE__, OZLog::kPlain);
    Log(OZStrW(L"Device Panel: ") + YesNo(pInfo->bPanel), __LINE__, OZLog::kPlain);
    Log(OZStrW(L"Device Can 64-bit: ") + YesNo(pInfo->b64Bit), __LINE__, OZLog::kPlain);
}

}   // namespace

// ------------------------------------------------------------------ the table

void OZDeviceFactory::Add(const ROW& arg_rRow)
{
    OZVector<ROW>& rvRows = Table();
    // upper_bound stops at the first row with a greater key, so equal keys keep the order in which
    // they were added. With rows 100, 300, 300 a new 300 goes in at index 3, behind its equals.
    const auto it = std::upper_bound(rvRows.begin(), rvRows.end(), arg_rRow.nOrder,
                                     [](int32_t arg_nOrder, const ROW& arg_r) { return arg_nOrder < arg_r.nOrder; });
    // Inserting can move rows, so a ROW pointer from FindByType or FindByState must not be kept
    // across Add or Remove.
    rvRows.insert(it, arg_rRow);
}

void OZDeviceFactory::Remove(int32_t arg_nOrder, IDevice* (*arg_pfnCreate)(OZAudioEngine*, const IDevice::IState*,
                                                                           OZControl*, const IDevice::EVENTS*))
{
    OZVector<ROW>& rvRows = Table();
    // Key and construction must both match, because several rows may share one key, as
    // kOrderOthers allows. No match leaves the table as it was.
    rvRows.erase(std::remove_if(
                     rvRows.begin(), rvRows.end(),
                     [&](const ROW& arg_r) { return arg_r.nOrder == arg_nOrder && arg_r.pfnCreate == arg_pfnCreate; }),
                 rvRows.end());
}

const OZVector<OZDeviceFactory::ROW>& OZDeviceFactory::Rows()
{
    return Table();
}

const OZDeviceFactory::ROW* OZDeviceFactory::FindByType(const std::string& arg_sType)
{
    if (arg_sType.empty())
        return nullptr;
    for (const ROW& rRow : Table())
    {
        // Rows without a key or without pfnFromXml are passed over, which is why CreateState calls
        // pfnFromXml of the found row without testing it.
        if (rRow.pszType && rRow.pfnFromXml && arg_sType == rRow.pszType)
            return &rRow;
    }
    return nullptr;
}

const OZDeviceFactory::ROW* OZDeviceFactory::FindByState(const IDevice::IState* arg_piState)
{
    if (!arg_piState)
        return nullptr;
    for (const ROW& rRow : Table())
    {
        // The first match ends the search. A state class derived from the one at key 600 also
        // passes that row's test, so its own row needs a lower key, such as 300, to be found.
        if (rRow.pfnIsState && rRow.pfnIsState(arg_piState))
            return &rRow;
    }
    return nullptr;
}

IDevice::IState* OZDeviceFactory::CloneState(const IDevice::IState* arg_piState)
{
    const ROW* pRow = FindByState(arg_piState);
    // The row must be that of the state's own class: OZRow's Clone copies as the row's State, and
    // a base class's row would cut off the derived part.
    return pRow && pRow->pfnClone ? pRow->pfnClone(arg_piState) : nullptr;
}

// ------------------------------------------------------------------ IDevice's factory

IDevice::IState* IDevice::CreateState(const OZXmlElement& arg_riXmlState)
{
    if (!arg_riXmlState.IsValid())
    {
        OZLog::Write(0, L"arg_riXmlState -> Invalid Device XML", L"IDevice::CreateState", __LINE__, OZLog::kError);
        return nullptr;
    }
    const OZDeviceFactory::ROW* pRow = OZDeviceFactory::FindByType(arg_riXmlState.GetAttrStr("type"));
    return pRow ? pRow->pfnFromXml(arg_riXmlState) : nullptr;
}

IDevice::IState* IDevice::CreateStateFromFile(const OZStrW& arg_sPath)
{
    if (OZFileSystem::HasExtension(arg_sPath, L".nxd.nsd"))
    {
        OZApplication::ASSET asset = OZApplication::ASSET::Read(arg_sPath);
        // Embedded files leave the container only for a device this program can build, and a device
        // whose take cannot be brought back is not made without it.
        if (asset.Root().IsValid() && OZDeviceFactory::FindByType(asset.Root().GetAttrStr("type")) &&
            !asset.ExtractFiles())
        {
            OZLog::Write(0,
                         L"Device file not loaded: \"" + arg_sPath + L"\": its embedded audio could not be extracted",
                         L"IDevice::CreateStateFromFile", __LINE__, OZLog::kError);
            return nullptr;
        }
        // A name inside the file that is not whole is relative to the file.
        const OZDocumentFolder names(arg_sPath);
        // An unreadable file or an unknown type also gets here, with nothing extracted, and
        // CreateState answers null for both.
        return CreateState(asset.Root());
    }
    for (const OZDeviceFactory::ROW& rRow : OZDeviceFactory::Rows())
    {
        // The first row that lists the extension decides: if its pfnFromFile gives null, no later
        // row is tried.
        if (rRow.pfnExtensions && rRow.pfnFromFile && OZFileSystem::HasExtension(arg_sPath, rRow.pfnExtensions()))
            return rRow.pfnFromFile(arg_sPath);
    }
    return nullptr;
}

IDevice* IDevice::Create(OZAudioEngine* arg_pEngine, const IState* arg_piState, OZControl* arg_pParent,
                         const EVENTS* arg_pEvents)
{
    const OZDeviceFactory::ROW* pRow = OZDeviceFactory::FindByState(arg_piState);
    if (!pRow || !pRow->pfnCreate)
        return nullptr;
    // Both pointers are declared outside the block because they are needed after the own-changes
    // guard has ended.
    IDevice* piDevice = nullptr;
    OZDevice* pDevice = nullptr;
    {
        // A device built from a state writes that state: what its building sets (a stored colour,
        // its controls' values) is no change of the project.
        const Actions::OZOwnChanges own;
        piDevice = pRow->pfnCreate(arg_pEngine, arg_piState, arg_pParent, arg_pEvents);
        // The cast gives null for a null device and for one not derived from OZDevice; both count
        // as failures below.
        pDevice = dynamic_cast<OZDevice*>(piDevice);
        if (pDevice && pDevice->IsValid())
            pDevice->OnCreated();
    }
    if (pDevice && pDevice->IsValid())
    {
        LogDevice(*pDevice);
        return piDevice;
    }
    // The device knows why it did not come up; it goes now.
    const OZStrW sFailure = pDevice ? pDevice->GetFailure() : OZStrW();
    // The failure text was copied beforehand because GetFailure returns a reference into the
    // device, which this release may delete.
    if (piDevice)
        piDevice->Release();
    if (pRow->bPlugin)
    {
        // The path is asked of the state, since the device has already been released.
        const OZStrW sPath = pRow->pfnPluginPath ? pRow->pfnPluginPath(arg_piState) : OZStrW();
        Log(L"piDevice -> Can't create Device \"" + sPath + L"\"", __LINE__, OZLog::kError);
        // Inside a load the loader lists every loss in one message.
        const OZStrW sText = sFailure.empty() ? OZLoc::Text(L"error_cantloadplugin", sPath)
                                              : OZLoc::Text(L"error_cantloadplugin_why", sPath, sFailure);
        // The message box appears only when the load report did not take the text.
        if (!OZLoadReport::Add(sText))
            OZMessageBox(4, sText, OZApplication::_sProductName, 4);
    }
    return nullptr;
}
