// The device base: construction, lifecycle, the device events and the slots' base behaviour.
#include "rack/device/OZDevice.h"

#include "core/objects/OZMethod.h"
#include "core/undo/OZActions.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZPeakMeter.h"
#include "rack/OZRack.h"
#include "rack/device/OZDeviceState.h"

namespace {

// The handler names a device's skin can use, besides the global ones it copies.
const char kDeviceDrag[] = "device_drag";
const char kDeviceSelect[] = "device_select";
const char kExpand[] = "expand";
const char kControlMenu[] = "controlmenu";

// The embedded events are referenced from the device's own lists; a plain counted view of one.
OZAutoInterface<IEvent> ViewOf(IEvent& arg_rEvent)
{
    return OZAutoInterface<IEvent>(&arg_rEvent);
}

}   // namespace

// ------------------------------------------------------------------ events

void OZDevice::OZOnPreset::Fire(unsigned long long arg_nValue, uint64_t)
{
    _pDevice->PresetSet(arg_nValue);
    // The program picked in the device's menu is saved with it, and so are the values it brought.
    Actions::Touch();
}

void OZDevice::OZOnSubPlugin::Fire(const OZStrW& arg_sName, uint64_t)
{
    _pDevice->SubPluginSet(arg_sName);
    Actions::Touch();
}

void OZDevice::OZOnDelete::Fire(const OZModifiers& arg_rModifiers, uint64_t)
{
    // The left button alone, let go over the screw its press began on (a press dragged off the screw
    // tells of its end too); the release pass frees the device after this handler.
    if (arg_rModifiers.nButtons == 1 && OZControl::_pActing && _pDevice->_pRack)
        _pDevice->_pRack->DeviceDelete(_pDevice);
}

void OZDevice::OZOnReset::Fire(uint64_t)
{
    _pDevice->Reset();
}

void OZDevice::OZOnMouseDown::Fire(uint64_t)
{
    const OZAutoInterface<IEvent>* ppiSelect = _pDevice->_events.ppiSelect;
    if (ppiSelect && ppiSelect->IsValid())
        (*ppiSelect)->Fire(reinterpret_cast<uintptr_t>(static_cast<IDevice*>(_pDevice)));
}

// ------------------------------------------------------------------ lifecycle

OZDevice::OZDevice(uint32_t arg_nInterface, OZAudioEngine* arg_pEngine, IDevice::IState* arg_piState,
                   const IDevice::EVENTS* arg_pEvents)
    : _piState(arg_piState),
      _pEngine(arg_pEngine),
      _evPreset(this),
      _evSubPlugin(this),
      _evDelete(this),
      _evReset(this),
      _evMouseDown(this),
      _nInterface(arg_nInterface),
      _peakL(this, "peakl"),
      _peakR(this, "peakr")
{
    if (_pEngine)
    {
        // A new device has no listener there yet: it is added without looking through the engine's
        // lists, which hold every device of every rack.
        using OZEngineListener = OZMethodValue1<OZDevice, const OZAudioEngine&>;
        _piEngineSwitch = OZEngineListener::Create(this, &OZDevice::_OnEngineSwitch);
        _pEngine->SwitchEvent().Add(_piEngineSwitch);
        _piSampleRate = OZEngineListener::Create(this, &OZDevice::_OnSampleRate);
        _pEngine->RateEvent().Add(_piSampleRate);
    }
    if (arg_pEvents)
        _events = *arg_pEvents;

    if (OZAutoInterface<IEvent> piDrag = OZWinUIContext::Lookup(kDeviceDrag))
        RegisterHandler(kDeviceDrag, piDrag);
    RegisterHandler(kDeviceSelect, ViewOf(_evMouseDown));
    RegisterHandler(kExpand, OZMethod<OZDevice>::Create(this, &OZDevice::Expand));
    if (OZAutoInterface<IEvent> piMenu = OZWinUIContext::Lookup(kControlMenu))
        RegisterHandler(kControlMenu, piMenu);
}

OZDevice::~OZDevice()
{
    // The panel goes for good: nothing that still holds one of its controls (a queued notification)
    // reaches this device, its state or its names through it.
    if (_pPanel)
        _pPanel->Retire();
    delete _piState;
    _piState = nullptr;
    if (_pEngine)
    {
        _pEngine->SwitchEvent().Remove(_piEngineSwitch);
        _pEngine->RateEvent().Remove(_piSampleRate);
    }
    _piEngineSwitch = nullptr;
    _piSampleRate = nullptr;
    _PanelOut();
    if (_pPanel)
    {
        OZContainer* pPanel = _pPanel;
        _pPanel = nullptr;
        pPanel->Release();
    }
    // The handler map holds the embedded events: it is emptied while they still live.
    for (const char* pszName : {kDeviceDrag, kDeviceSelect, kExpand, kControlMenu})
        UnregisterHandler(pszName);
    OZWinUI::ForgetRelease(this);
}

void OZDevice::Destroy()
{
    OZWinUI::ReleaseLater(this);
}

void OZDevice::OnThread(uint64_t arg_nUserValue)
{
    if (arg_nUserValue)
        delete reinterpret_cast<OZInterface*>(static_cast<uintptr_t>(arg_nUserValue));
}

void OZDevice::_OnEngineSwitch(const OZAudioEngine& arg_rEngine)
{
    OnEngineSwitch(arg_rEngine);
}

void OZDevice::_OnSampleRate(const OZAudioEngine& arg_rEngine)
{
    SampleRateSet(arg_rEngine.AL().SampleRate());
}

// ------------------------------------------------------------------ slots

void OZDevice::SetTop(int32_t arg_nY)
{
    if (_pPanel)
        _pPanel->MoveTo(_pPanel->GetBounds()->left, arg_nY);
}

int32_t OZDevice::GetWidth()
{
    return _pPanel ? _pPanel->GetBounds()->width : 0;
}

int32_t OZDevice::GetHeight()
{
    return _pPanel ? _pPanel->GetBounds()->height : 0;
}

void OZDevice::SetRack(OZRack* arg_pRack, OZControl* arg_pContainer)
{
    // The old rack forgets the device first (its list's reference goes; the caller holds one).
    if (OZRack* pOld = _pRack)
    {
        _pRack = nullptr;
        pOld->DeviceRemove(this);
        if (!arg_pRack)
            _bRetired = 1;
    }
    _pRack = arg_pRack;
    if (arg_pRack)
        _bRetired = 0;
    if (!_pPanel)
        return;
    if (arg_pContainer)
        arg_pContainer->ChildAdd(_pPanel);
    else
        _PanelOut();
}

void OZDevice::SetSelected(uint32_t arg_bSelected)
{
    if (_pPanel)
        _pPanel->SetState(arg_bSelected ? 1 : 0);
}

uint32_t OZDevice::IsSelected()
{
    return _pPanel && _pPanel->GetState() != 0 ? 1 : 0;
}

OZDevice::OZDeviceState& OZDevice::GetDeviceState()
{
    return *static_cast<OZDeviceState*>(_piState);
}

uint32_t OZDevice::IsPowerOn()
{
    const OZVCBtnSwitch& rPower = GetDeviceState().GetPower();
    return !rPower.IsResolved() || rPower.GetValue() > 0 ? 1 : 0;
}

void OZDevice::_PanelOut()
{
    if (!_pPanel)
        return;
    if (auto* pParent = dynamic_cast<OZControl*>(_pPanel->GetParent()))
        pParent->ChildRemove(_pPanel);
}
