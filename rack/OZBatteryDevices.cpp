// The rack list's device commands (copy, cut, delete, drag, and the device menu's paste and
// replace) and the transport fan-out to every device of every rack.
#include "core/system/OZClipboard.h"
#include "core/undo/OZActions.h"
#include "gui/OZDockable.h"
#include "rack/OZBattery.h"
#include "rack/clipboard/OZDeviceClipboard.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include <windows.h>

#include <algorithm>

// Walks the racks in order and appends each rack's selection, so the result follows rack order
// and, within a rack, device order. OZRack leaves its input and output modules out, so copy, cut
// and drag do not receive them.
OZVector<IDevice*> OZBattery::GetSelectedDevices() const
{
    OZVector<IDevice*> vpiSelected;
    for (OZRack* pRack : _vpRacks)
    {
        const OZVector<IDevice*> vpiRack = pRack->GetSelectedDevices();
        vpiSelected.insert(vpiSelected.end(), vpiRack.begin(), vpiRack.end());
    }
    return vpiSelected;
}

bool OZBattery::HoldsDevice(const IDevice* arg_piDevice) const
{
    for (OZRack* pRack : _vpRacks)
    {
        // Find returns Size() for a device that is not listed, so a smaller index means a hit. The
        // pointer is only compared, not followed.
        if (pRack->GetDevices().Find(const_cast<IDevice*>(arg_piDevice)) < pRack->GetDevices().Size())
            return true;
    }
    return false;
}

namespace {

// A device whose GetState gives null is left out, so the result can be shorter than the selection,
// or empty.
OZVector<const IDevice::IState*> StatesOf(const OZVector<IDevice*>& arg_rvpiDevices)
{
    OZVector<const IDevice::IState*> vpiStates;
    for (IDevice* piDevice : arg_rvpiDevices)
    {
        if (const IDevice::IState* piState = piDevice->GetState())
            vpiStates.push_back(piState);
    }
    return vpiStates;
}

}   // namespace

void OZBattery::CopySelected()
{
    // Copy puts states on the clipboard, where cut puts the device pointers themselves;
    // ReplaceWithPaste tells the two apart by container type.
    Clipboard::Set(new Clipboard::OZContainer<OZVector<const IDevice::IState*>>(StatesOf(GetSelectedDevices())));
}

void OZBattery::CutSelected()
{
    // Cutting only notes which devices are meant. They stay listed in their racks here.
    VPDevice sDevices;
    sDevices.vpiDevices = GetSelectedDevices();
    Clipboard::Set(new Clipboard::OZContainer<VPDevice>(sDevices));
}

void OZBattery::DeleteSelected()
{
    // One Delete, one undo step, whatever racks the devices were in.
    const Actions::OZStep step;
    // Loops over a copy of the rack list, so the loop does not depend on _vpRacks staying
    // unchanged during the deletes.
    for (OZRack* pRack : OZVector<OZRack*>(_vpRacks))
        pRack->DeleteSelected();
}

OZRack* OZBattery::_RackHolding(const IDevice* arg_piDevice) const
{
    if (!arg_piDevice)
        return nullptr;
    for (OZRack* pRack : _vpRacks)
    {
        if (pRack->GetDevices().Find(arg_piDevice) < pRack->GetDevices().Size())
            return pRack;
    }
    return nullptr;
}

// Pastes directly behind the device: one at index 2 gives paste index 3. A device that no rack
// lists, or null, does nothing.
void OZBattery::PasteAfter(IDevice* arg_piDevice)
{
    // The pointer is only compared until a rack is found to list it.
    if (OZRack* pRack = _RackHolding(arg_piDevice))
        pRack->Paste(static_cast<uint32_t>(pRack->GetDevices().Find(arg_piDevice) + 1));
}

void OZBattery::ReplaceWithPaste(IDevice* arg_piDevice)
{
    OZRack* pRack = _RackHolding(arg_piDevice);
    // The input and output modules cannot be replaced: DeviceDelete refuses them, so the paste
    // would only add devices.
    if (!pRack || arg_piDevice == static_cast<IDevice*>(pRack->GetInput()) ||
        arg_piDevice == static_cast<IDevice*>(pRack->GetOutput()))
        return;
    // With nothing to paste the device stays; cut devices that include this one would lose it.
    Clipboard::IData* pData = Clipboard::Get();
    // A null pData fails both casts and ends in the final return, as does any other kind of
    // content.
    if (auto* pStates = dynamic_cast<Clipboard::OZContainer<OZVector<const IDevice::IState*>>*>(pData))
    {
        if (pStates->GetStates().empty())
            return;
    }
    else if (auto* pMove = dynamic_cast<Clipboard::OZContainer<VPDevice>*>(pData))
    {
        const OZVector<IDevice*> vpiLive = pMove->Live();
        if (vpiLive.empty() || std::find(vpiLive.begin(), vpiLive.end(), arg_piDevice) != vpiLive.end())
            return;
    }
    else
        return;
    const Actions::OZStep step;
    // Paste comes first, while the old device still marks the place. With it at index 2, new
    // devices go in from 3, and the delete then moves them up to start at 2.
    pRack->Paste(static_cast<uint32_t>(pRack->GetDevices().Find(arg_piDevice) + 1));
    pRack->DeviceDelete(arg_piDevice);
}

// Builds the same two forms as the clipboard: states for a copy, device pointers for a move. The
// caller owns the returned reference and must release it.
IDragDropData* OZBattery::_NewDragPayload(uint32_t arg_bCopy) const
{
    if (arg_bCopy)
        return new OZDragDropData<OZVector<const IDevice::IState*>>(StatesOf(GetSelectedDevices()));
    VPDevice sDevices;
    sDevices.vpiDevices = GetSelectedDevices();
    return new OZDragDropData<VPDevice>(sDevices);
}

void OZBattery::_OnDeviceDragStart(uint32_t arg_bFirst)
{
    // The skin fires the handler on every move of a drag; only its first move starts one.
    if (!arg_bFirst || !_pForm)
        return;
    OZForm* pOuter = _pForm;
    while (pOuter->GetParentForm())
        pOuter = pOuter->GetParentForm();
    // GetKeyState sets the high bit while a key is down, which makes the value negative. Shift is
    // read once, at the start, so pressing or letting it go later does not change the payload.
    IDragDropData* piPayload = _NewDragPayload(GetKeyState(VK_SHIFT) < 0 ? 1 : 0);
    pOuter->DragStart(piPayload, nullptr);
    piPayload->Release();
}

// ------------------------------------------------------------------ the transport

void OZBattery::DevicesPlay(uint32_t arg_bPlay)
{
    // Devices() includes the input and output modules, so they get the transport calls too.
    for (OZRack* pRack : _vpRacks)
        for (IDevice* piDevice : pRack->GetDevices().Devices())
            piDevice->Play(arg_bPlay);
}

void OZBattery::DevicesStop()
{
    for (OZRack* pRack : _vpRacks)
        for (IDevice* piDevice : pRack->GetDevices().Devices())
            piDevice->Stop();
}

void OZBattery::DevicesRecord(uint32_t arg_bRecord)
{
    for (OZRack* pRack : _vpRacks)
        for (IDevice* piDevice : pRack->GetDevices().Devices())
            piDevice->Record(arg_bRecord);
}

void OZBattery::DevicesSync(uint32_t arg_bSync)
{
    for (OZRack* pRack : _vpRacks)
        for (IDevice* piDevice : pRack->GetDevices().Devices())
            piDevice->Sync(arg_bSync);
}

void OZBattery::DevicesSeek(uint64_t arg_nPosition)
{
    // Also on the audio thread: the vectors change only while it is kept out.
    for (OZRack* pRack : _vpRacks)
        for (IDevice* piDevice : pRack->GetDevices().Devices())
            piDevice->Seek(arg_nPosition);
}

// Finds the record with the most samples, first within each rack and then across racks, and copies
// it whole. The comparison is strict, so the first of equals stays. The caller's old value is
// overwritten, and without devices the result is a default record.
void OZBattery::GetMaxTimes(OZAudioTime& arg_rTimes)
{
    arg_rTimes = OZAudioTime();
    for (OZRack* pRack : _vpRacks)
    {
        OZAudioTime rackBest;
        for (IDevice* piDevice : pRack->GetDevices().Devices())
        {
            OZAudioTime times;
            piDevice->GetTimes(times);
            if (times.nSamples > rackBest.nSamples)
                rackBest = times;
        }
        if (rackBest.nSamples > arg_rTimes.nSamples)
            arg_rTimes = rackBest;
    }
}
