#include "rack/actions/OZActDeviceAddState.h"

#include "core/log/OZLog.h"
#include "gui/controls/OZContainer.h"
#include "rack/OZRack.h"
#include "rack/device/OZDeviceFactory.h"

OZActDeviceAddState::OZActDeviceAddState(OZBattery* arg_pOwner, const OZStrW& arg_sRackId,
                                         const IDevice::IState* arg_piState, uint32_t arg_nIndex, IDevice* arg_piBuilt)
    : _sRackId(arg_sRackId),
      _pOwner(arg_pOwner),
      _nIndex(arg_nIndex),
      _piState(OZDeviceFactory::CloneState(arg_piState)),
      _piBuilt(arg_piBuilt)
{
    Actions::Do(this);
}

OZActDeviceAddState::~OZActDeviceAddState()
{
    if (_piBuilt)
        _piBuilt->Destroy();   // never inserted (its rack was gone)
    delete _piState;
}

IDevice* OZActDeviceAddState::Build(OZRack* arg_pRack, const IDevice::IState* arg_piState)
{
    if (!arg_pRack || !OZ_CHECK(arg_piState, L"Invalid Device State", L"OZActDeviceAddState::Build"))
        return nullptr;
    const IDevice::EVENTS events = arg_pRack->DeviceEvents();
    // Built before the add is recorded, yet what building does (a state's expansion) belongs to the
    // add, as it does when a redo builds the device: nothing it records becomes an entry of its own.
    const uint32_t bWasExecuting = Actions::_sHistory.bExecuting;
    Actions::_sHistory.bExecuting = 1;
    IDevice* piDevice = IDevice::Create(arg_pRack->GetEngine(), arg_piState, arg_pRack->GetPanel(), &events);
    Actions::_sHistory.bExecuting = bWasExecuting;
    if (!piDevice)
        OZLog::Write(0, L"The device could not be built: nothing added", L"OZActDeviceAddState::Build", __LINE__,
                     OZLog::kWarning);
    return piDevice;
}

void OZActDeviceAddState::_Execute()
{
    // A device the handle names still stands in a rack: a second one would duplicate it.
    if (_piHandle->GetRack())
        return;
    OZRack* pRack = OZRack::Find(_sRackId);
    _piHandle->Set(nullptr);
    _bMade = false;
    if (!pRack)
        return;
    IDevice* piDevice = _piBuilt ? _piBuilt : Build(pRack, _piState);
    _piBuilt = nullptr;
    if (!piDevice)
        return;
    _piHandle->Set(piDevice);
    _bMade = true;
    pRack->_DeviceInsert(piDevice, _nIndex);
    piDevice->Release();   // the rack holds it
    if (pRack->GetEngine())
        pRack->GetEngine()->Transport().Update();
}

void OZActDeviceAddState::Undo()
{
    // The device goes from whichever rack holds it now (a move may have taken it elsewhere). The
    // delete action it makes shares the handle, and leaves it naming nothing. A device that did not
    // come back (its rack was built again without it) has nothing standing in for it.
    OZRack* pRack = _piHandle->GetRack();
    _bUndidNothing = pRack == nullptr && _bMade;
    if (pRack)
    {
        // The redo brings the device back as it goes now, and with what it holds: a state read from a
        // file names its take only, a name that may name another take by the time of the redo.
        const IDevice::IState* piLive = _piHandle->Get()->GetState();
        if (IDevice::IState* piNow = piLive ? OZDeviceFactory::CloneState(piLive) : nullptr)
        {
            delete _piState;
            _piState = piNow;
        }
        pRack->DeviceDelete(_piHandle->Get());
        _bMade = false;
    }
    else
        OZLog::Write(0, L"The device added is in no rack: nothing undone", L"OZActDeviceAddState::Undo", __LINE__,
                     OZLog::kWarning);
    _piHandle->Set(nullptr);
}

void OZActDeviceAddState::Redo()
{
    if (_bUndidNothing)
    {
        _bUndidNothing = false;
        return;
    }
    _Execute();
}
