#include "rack/OZRack.h"

#include "core/log/OZLog.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZLoadProgress.h"
#include "gui/OZSkinFiles.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZContainer.h"
#include "rack/actions/OZActDeviceAddState.h"
#include "rack/actions/OZActDeviceDelete.h"
#include "rack/actions/OZDeviceHandle.h"
#include "rack/mixer/OZChannel.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include <algorithm>
#include <utility>

namespace {

// The settings-store id of the rack list's skin, which holds the rack panel's "rackstyle".
const uint32_t kRackListSkin = 0;

void AddHook(OZEventList& arg_rList, const OZAutoInterface<IEvent>* arg_ppiHook, uint64_t arg_nUserValue)
{
    if (arg_ppiHook && arg_ppiHook->IsValid())
        arg_rList.Add(*arg_ppiHook, arg_nUserValue);
}

}   // namespace

// ------------------------------------------------------------------ construction

OZRack::OZRack(OZBattery* arg_pOwner, OZAudioEngine* arg_pEngine, const HOOKS& arg_rHooks, OZChannel* arg_pChannel,
               const OZVector<const IDevice::IState*>* arg_pvpiStates, const OZStrW& arg_sId)
    : Actions::OZUnique(arg_sId),
      _pChannel(arg_pChannel),
      _list(arg_pEngine),
      _hooks(arg_rHooks),
      _pOwner(arg_pOwner),
      _pEngine(arg_pEngine)
{
    const OZXmlDocument doc = OZSkinFiles::Read(kRackListSkin);
    OZControl* pBattery = OZWinUIContext::_sDefault.GetControl<OZControl>("battery");
    OZControl* pLast = OZControl::CreateControls(doc.GetRoot().FirstChild("rackstyle"), pBattery, nullptr);
    _pPanel = dynamic_cast<OZContainer*>(pLast);
    if (_pPanel && pBattery)
        _pPanel->AddRef();   // the battery's list holds the other reference
    else if (!_pPanel && pLast && !pBattery)
        pLast->Release();
    OZ_CHECK(_pPanel, L"Invalid Rack Skin", L"OZRack::OZRack");

    _piSizeHook = OZWinUIContext::Lookup("racksize");
    if (_pPanel)
    {
        const uint64_t nSelf = reinterpret_cast<uintptr_t>(this);
        AddHook(_pPanel->_evMouseDown, _hooks.ppiMouseDown, nSelf);
        AddHook(_pPanel->_evMouseUp, _hooks.ppiMouseUp, 0);
        AddHook(_pPanel->_evDragMove, _hooks.ppiDragMove, 0);
        AddHook(_pPanel->_evKeyDown, _hooks.ppiKeyDown, nSelf);
    }
    _ConnectPanel();

    if (arg_pvpiStates && !arg_pvpiStates->empty())
    {
        uint32_t nIndex = 0;
        for (const IDevice::IState* piState : *arg_pvpiStates)
        {
            if (OZLoadProgress::GivenUp())
                break;
            if (_CreateDevice(piState, nIndex))
                ++nIndex;
            OZLoadProgress::Step();
        }
    }
    _EnsureModules();
    // Stacked and timed once, not once a device: both walk every device there is.
    _bBuilding = false;
    Layout();
    if (_pEngine)
        _pEngine->Transport().Update();
    if (_list.Size() >= 2)
    {
        _pInput = dynamic_cast<OZInput*>(_list[0]);
        _pOutput = dynamic_cast<OZOutput*>(_list[_list.Size() - 1]);
    }
    // A rack saved bypassed comes back bypassed: the strip that takes it copies this over.
    if (_pOutput)
        _bFx.store(_pOutput->GetOutputState().switchFx.GetValue() > 0 ? 1 : 0);
    OZ_CHECK(_pInput && _pOutput, L"Invalid Rack Modules", L"OZRack::OZRack");
    if (_pInput && _pOutput && _pChannel)
    {
        _pInput->ConnectChannel(_pChannel);
        _pOutput->ConnectChannel(_pChannel);
    }
    // Built: nobody could reach the list so far, so its devices came without the layer's lock.
    _list.SetShared(true);
}

void OZRack::_DetachChannel()
{
    OZChannel* pChannel = _pChannel;
    if (!pChannel)
        return;
    _pChannel = nullptr;
    if (_pInput && _pOutput)
    {
        _pInput->DisconnectChannel(pChannel);
        _pOutput->DisconnectChannel(pChannel);
    }
    pChannel->_OnRackDetached(this);
}

bool OZRack::_CreateDevice(const IDevice::IState* arg_piState, uint32_t arg_nIndex)
{
    const IDevice::EVENTS events = DeviceEvents();
    IDevice* piDevice = IDevice::Create(_pEngine, arg_piState, _pPanel, &events);
    if (!piDevice)
        return false;
    _DeviceInsert(piDevice, arg_nIndex);
    piDevice->Release();   // the list holds it
    return true;
}

bool OZRack::_IsModule(const IDevice* arg_piDevice)
{
    return dynamic_cast<const OZInput*>(arg_piDevice) || dynamic_cast<const OZOutput*>(arg_piDevice);
}

void OZRack::_EnsureModules()
{
    // Modules anywhere but at their ends leave; then missing ones are made.
    const OZVector<IDevice*> vpiDevices = _list.Devices();
    for (size_t i = 0; i < vpiDevices.size(); ++i)
    {
        IDevice* piDevice = vpiDevices[i];
        const bool bInputFirst = i == 0 && dynamic_cast<OZInput*>(piDevice);
        const bool bOutputLast = i + 1 == vpiDevices.size() && dynamic_cast<OZOutput*>(piDevice);
        if (_IsModule(piDevice) && !bInputFirst && !bOutputLast)
        {
            _Detach(piDevice);
            piDevice->Destroy();
        }
    }
    if (_list.Size() == 0 || !dynamic_cast<OZInput*>(_list[0]))
    {
        const OZInput::OZState state;
        _CreateDevice(&state, 0);
    }
    if (_list.Size() == 0 || !dynamic_cast<OZOutput*>(_list[_list.Size() - 1]))
    {
        const OZOutput::OZState state;
        _CreateDevice(&state, static_cast<uint32_t>(_list.Size()));
    }
}

OZRack::~OZRack()
{
    // A rack destroyed while still its channel's leaves no pointer behind in the channel, and may still
    // be under the audio thread: its list empties inside the layer's lock. A rack that had left its
    // channel before was taken off the audio path in a bracket then, and needs none.
    _list.SetShared(_pChannel != nullptr);
    _DetachChannel();
    const OZVector<IDevice*> vpiDevices = _list.Devices();
    _list.Clear();
    for (IDevice* piDevice : vpiDevices)
    {
        piDevice->SetRack(nullptr, nullptr);
        OZDeviceHandle::Forget(piDevice);   // the history keeps no device of a rack that is gone
        piDevice->Release();
    }
    if (_pPanel)
    {
        // The panel goes for good; the panels of the devices that live on have left it.
        _pPanel->Retire();
        // The panel's listeners name this rack: they go with it.
        _pPanel->_evMenu.Clear();
        _pPanel->_evDragOver.Clear();
        _pPanel->_evDragLeave.Clear();
        _pPanel->_evDrop.Clear();
        if (auto* pParent = dynamic_cast<OZControl*>(_pPanel->GetParent()))
            pParent->ChildRemove(_pPanel);
        _pPanel->Release();
        _pPanel = nullptr;
    }
    _piSizeHook = nullptr;
    OZWinUI::ForgetRelease(this);
}

OZRack* OZRack::Find(const OZStrW& arg_sId)
{
    return dynamic_cast<OZRack*>(Actions::OZUnique::Find(arg_sId));
}

IDevice::EVENTS OZRack::DeviceEvents() const
{
    IDevice::EVENTS events;
    events.ppiSelect = _hooks.ppiDeviceSelect;
    events.ppiSecond = _hooks.ppiDeviceSecond;
    events.ppiKey = _hooks.ppiDeviceKey;
    return events;
}

// ------------------------------------------------------------------ audio

WINAL::OZAudioBlocks& OZRack::Process(WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                                      const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!_pInput || !_pOutput)
        return _vNone;
    // The module's own operation (its device slot, which takes the blocks as changeable, does nothing).
    WINAL::OZAudioBlocks& rvWork = _pInput->Process(std::as_const(arg_rvInputs), arg_rTime);
    if (_bFx.load(std::memory_order_relaxed))
    {
        const OZVector<IDevice*>& rvpiDevices = _list.Devices();
        for (size_t i = 1; i + 1 < rvpiDevices.size(); ++i)
            rvpiDevices[i]->Process(rvWork, arg_rTime);
    }
    _pOutput->Process(rvWork, arg_rvOutputs, arg_rTime);
    return rvWork;
}

// ------------------------------------------------------------------ the list

void OZRack::_DeviceInsert(IDevice* arg_piDevice, uint32_t arg_nIndex)
{
    if (!arg_piDevice)
        return;
    const size_t nPosition = _list.Find(arg_piDevice);
    if (nPosition < _list.Size() && nPosition == arg_nIndex)
        return;
    // The modules stay where the rack put them, and no module joins another rack.
    if (_IsModule(arg_piDevice) && _pInput)
        return;
    if (nPosition < _list.Size())
    {
        // A move within this rack: the place counts in the list without the device, as for a device
        // that comes from elsewhere; the device never leaves the list meanwhile.
        const size_t nCount = _list.Size() - 1;
        size_t nTo = nCount == 0 ? 0 : nCount - 1;
        if (arg_nIndex != kLast)
        {
            size_t nIndex = arg_nIndex;
            if (_pInput && nCount >= 2)
                nIndex = std::min(std::max<size_t>(nIndex, 1), nCount - 1);
            nTo = std::min(nIndex, nCount);
        }
        _list.Move(nPosition, nTo);
        Layout();
        return;
    }
    const OZAutoInterface<IDevice> piKeep(arg_piDevice);   // alive while it leaves its old rack
    arg_piDevice->SetRack(this, _pPanel);
    const size_t nCount = _list.Size();
    if (arg_nIndex != kLast)
    {
        // Once the modules stand at the ends, every device lands between them, moved or new.
        size_t nIndex = arg_nIndex;
        if (_pInput && nCount >= 2)
            nIndex = std::min(std::max<size_t>(nIndex, 1), nCount - 1);
        _list.Insert(std::min(nIndex, nCount), arg_piDevice);
    }
    else if (nCount == 0)
        _list.AppendUnguarded(arg_piDevice);
    else
        _list.Insert(nCount - 1, arg_piDevice);
    arg_piDevice->AddRef();   // the list's
    Layout();
}

void OZRack::DeviceAdd(const OZVector<IDevice*>& arg_rvpiDevices, uint32_t arg_nIndex)
{
    if (arg_rvpiDevices.empty())
    {
        OZLog::Write(0, L"arg_rvpiDevices -> Invalid Device Vector", L"OZRack::DeviceAdd", __LINE__, OZLog::kError);
        return;
    }
    uint32_t nIndex = arg_nIndex;
    for (IDevice* piDevice : arg_rvpiDevices)
    {
        _DeviceInsert(piDevice, nIndex);
        if (nIndex != kLast)
            ++nIndex;
    }
    // A move is no undo step, but the racks' order is what a save writes.
    Actions::Touch();
}

IDevice* OZRack::DeviceAdd(const IDevice::IState* arg_piState, uint32_t arg_nIndex)
{
    // Made before anything is recorded: a device that does not come up (a ReWire device without its
    // application) leaves no history entry, and so no modified mark.
    IDevice* piBuilt = OZActDeviceAddState::Build(this, arg_piState);
    if (!piBuilt)
        return nullptr;
    OZActDeviceAddState* piAction = new OZActDeviceAddState(_pOwner, GetUniqueId(), arg_piState, arg_nIndex, piBuilt);
    IDevice* piDevice = piAction->GetDevice();
    piAction->Release();   // the history keeps its own
    return piDevice;
}

void OZRack::DeviceAdd(const OZVector<const IDevice::IState*>& arg_rvpiStates, uint32_t arg_nIndex)
{
    if (arg_rvpiStates.empty())
    {
        OZLog::Write(0, L"arg_rvpiStates -> Invalid Device States", L"OZRack::DeviceAdd", __LINE__, OZLog::kError);
        return;
    }
    // Devices pasted or dropped together come and go together.
    const Actions::OZStep step;
    uint32_t nIndex = arg_nIndex;
    for (const IDevice::IState* piState : arg_rvpiStates)
    {
        DeviceAdd(piState, nIndex);
        if (nIndex != kLast)
            ++nIndex;
    }
}

void OZRack::DeviceRemove(IDevice* arg_piDevice)
{
    const size_t nPosition = _list.Find(arg_piDevice);
    if (nPosition >= _list.Size())
        return;
    _list.Erase(nPosition);
    arg_piDevice->Release();   // the list's
    Layout();
}

void OZRack::_Detach(IDevice* arg_piDevice)
{
    const size_t nPosition = _list.Find(arg_piDevice);
    if (nPosition >= _list.Size())
        return;
    _list.Erase(nPosition);
    arg_piDevice->SetRack(nullptr, nullptr);   // no longer listed: only the panel leaves
    Layout();
}

void OZRack::DeviceDelete(IDevice* arg_piDevice)
{
    if (!arg_piDevice || _IsModule(arg_piDevice) || _list.Find(arg_piDevice) >= _list.Size())
        return;
    OZActDeviceDelete* piAction = new OZActDeviceDelete(this, arg_piDevice);
    piAction->Release();   // the history keeps its own
}

void OZRack::Clear()
{
    if (!_pInput || !_pOutput)
        return;
    const OZVector<IDevice*> vpiDevices = _list.Devices();
    _list.Assign({_pInput, _pOutput});
    for (IDevice* piDevice : vpiDevices)
    {
        if (_IsModule(piDevice))
            continue;
        piDevice->SetRack(nullptr, nullptr);
        OZDeviceHandle::Forget(piDevice);   // no undo brings it back: the history lets it go
        piDevice->Destroy();                // the list's reference goes to the release queue
    }
    Layout();
}

void OZRack::Layout()
{
    if (_bBuilding)
        return;
    int32_t nY = 0;
    for (IDevice* piDevice : _list.Devices())
    {
        piDevice->SetTop(nY);
        nY += piDevice->GetHeight();
    }
    _nHeight = static_cast<uint32_t>(nY);
    if (_piSizeHook)
        _piSizeHook->Fire(0);
}

OZVector<IDevice*> OZRack::GetSelectedDevices()
{
    OZVector<IDevice*> vpiSelected;
    for (IDevice* piDevice : OZVector<IDevice*>(_list.Devices()))
    {
        if (!_IsModule(piDevice) && piDevice->IsSelected())
            vpiSelected.push_back(piDevice);
    }
    return vpiSelected;
}

void OZRack::DeleteSelected()
{
    const Actions::OZStep step;
    for (IDevice* piDevice : GetSelectedDevices())
        DeviceDelete(piDevice);
}
