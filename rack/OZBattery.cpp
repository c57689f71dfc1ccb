// The rack list: construction, its named handlers, selection, and adding, deleting and clearing
// racks.
#include "rack/OZBattery.h"

#include "app/OZApplication.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZClipboard.h"
#include "core/text/OZGuid.h"
#include "gui/OZDockable.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZLamp.h"
#include "gui/controls/OZMessageBox.h"
#include "rack/actions/OZActRackAdd.h"
#include "rack/actions/OZActRackDel.h"
#include "rack/clipboard/OZDeviceClipboard.h"
#include "rack/mixer/OZChannel.h"

#include <algorithm>

namespace {

// The glide: 750 ms on a sine curve that overshoots a little before it settles.
const uint32_t kGlideDuration = 750;
const float kGlideOvershoot = 1.05f;

// Whether the rack holds more than its two modules.
bool HoldsDevices(const OZRack* arg_pRack)
{
    // The device list counts the two modules too: a rack with 2 entries holds nothing of the
    // user's, one with 3 holds one device.
    return arg_pRack && arg_pRack->GetDevices().Size() > 2;
}

// Whether the rack's panel is in its selected state.
bool IsMarked(const OZRack* arg_pRack)
{
    // Reads the mark that SelectRack puts on the panel, not _pSelected; a rack without a panel is
    // never marked.
    return arg_pRack && arg_pRack->GetPanel() && arg_pRack->GetPanel()->GetState() == 1;
}

}   // namespace

// ------------------------------------------------------------------ the nested events

void OZBattery::OZOnRacksDown::Fire(const OZModifiers& arg_rModifiers, uint64_t arg_nUserValue)
{
    // An exact comparison: a left press together with another button gives a different value and
    // lets the glide run on.
    if (arg_rModifiers.nButtons == 1)
        _pBattery->GetGlide().Stop();
    // The user value is the pressed rack's address. Zero picks no channel, though a left press has
    // stopped the glide by then.
    if (auto* pRack = reinterpret_cast<OZRack*>(static_cast<uintptr_t>(arg_nUserValue)))
        _pBattery->_SelectChannelOf(pRack);
}

void OZBattery::OZOnRacksDragMove::Fire(const OZSize& arg_rOffset, uint32_t arg_bFirst, uint64_t)
{
    // Offsets count from the press, not from the last move, so the row's left edge is recorded
    // once and each offset is added to it. From -120, offsets 30 and then 50 place the row at -90
    // and then -70.
    if (arg_bFirst)
    {
        const OZVector<OZRack*>& rvpRacks = _pBattery->_vpRacks;
        _pBattery->_nDragOrigin =
            rvpRacks.empty() || !rvpRacks.front()->GetPanel() ? 0 : rvpRacks.front()->GetPanel()->GetBounds()->left;
    }
    _pBattery->_bRowDrag = 1;
    _pBattery->_MoveRacksTo(_pBattery->_nDragOrigin + arg_rOffset.width);
}

void OZBattery::OZOnRacksRelease::Fire(uint64_t)
{
    // A plain click never set the flag, so it does not snap and the channel picked by the press
    // stands.
    if (!_pBattery->_bRowDrag)
        return;
    _pBattery->_bRowDrag = 0;
    _pBattery->_SnapToNearest();
}

void OZBattery::OZOnDeviceSelect::Fire(uint64_t arg_nUserValue)
{
    // The address is only compared, never followed, so a value that matches no listed device
    // simply deselects all of them.
    const auto* piPressed = reinterpret_cast<const IDevice*>(static_cast<uintptr_t>(arg_nUserValue));
    for (OZRack* pRack : _pBattery->_vpRacks)
    {
        // Walks a copy of the device list, so the loop stays valid even if a selection change
        // alters the rack's own list.
        for (IDevice* piDevice : OZVector<IDevice*>(pRack->GetDevices().Devices()))
            piDevice->SetSelected(piDevice == piPressed ? 1 : 0);
    }
}

// ------------------------------------------------------------------ construction

OZBattery::OZBattery(OZForm* arg_pParent, OZForm* arg_pMainWindow, OZAudioEngine* arg_pEngine,
                     const OZAutoInterface<IEvent>& arg_piChannelSelect,
                     const OZAutoInterface<IEvent>& arg_piDeviceHook)
    : _pEngine(arg_pEngine),
      _piChannelSelect(arg_piChannelSelect),
      _piDeviceHook(arg_piDeviceHook),
      _pMainWindow(arg_pMainWindow)
{
    if (arg_pParent)
        _pForm = new OZDockable(arg_pParent, "battery");   // the reference is the rack list's

    // The 1 makes the holder count a reference of its own; the Release after it drops the one from
    // new, which leaves the member as the holder. The events and the lamp below follow the same
    // pattern.
    _piRacksDown = OZAutoInterface<IEvent>(new OZOnRacksDown(this), 1);
    _piRacksDown->Release();
    _piRacksDragMove = OZAutoInterface<IEvent>(new OZOnRacksDragMove(this), 1);
    _piRacksDragMove->Release();
    _piRacksRelease = OZAutoInterface<IEvent>(new OZOnRacksRelease(this), 1);
    _piRacksRelease->Release();
    _piDeviceSelect = OZAutoInterface<IEvent>(new OZOnDeviceSelect(this), 1);
    _piDeviceSelect->Release();
    _piDeviceKey = OZAutoInterface<IEvent>(new OZOnDeviceKey(this), 1);
    _piDeviceKey->Release();
    _piRackKey = OZAutoInterface<IEvent>(new OZOnRackKey(this), 1);
    _piRackKey->Release();

    // The hooks store the addresses of these members, not the events themselves, so the rack list
    // must stay in place and outlive every rack made with them.
    _hooks.ppiMouseDown = &_piRacksDown;
    _hooks.ppiDragMove = &_piRacksDragMove;
    _hooks.ppiMouseUp = &_piRacksRelease;
    _hooks.ppiUnused = &_piChannelSelect;
    _hooks.ppiDeviceSecond = &_piDeviceHook;
    _hooks.ppiDeviceSelect = &_piDeviceSelect;
    _hooks.ppiDeviceKey = &_piDeviceKey;
    _hooks.ppiKeyDown = &_piRackKey;

    // The animator names the rack list without counting it: the rack list owns the animator.
    _pGlide = std::make_unique<OZAnimator>(kGlideDuration, OZAutoInterface<OZAnimator::IOnAnimation>(this, 0),
                                           kGlideOvershoot, OZAnimator::kSine);
    _piLamp = OZAutoInterface<OZLamp>(new OZLamp("battery"), 1);
    _piLamp->Release();

    struct HANDLER
    {
        const char* pszName;
        OZAutoInterface<IEvent> piHandler;
    };
    const HANDLER aHandlers[] = {
        {"rack_del", OZMethod<OZBattery>::Create(this, &OZBattery::_OnRackDel)},
        {"rack_clr", OZMethod<OZBattery>::Create(this, &OZBattery::RackClear)},
        {"rack_prev", OZMethod<OZBattery>::Create(this, &OZBattery::_OnRackPrev)},
        {"rack_next", OZMethod<OZBattery>::Create(this, &OZBattery::_OnRackNext)},
        {"battery", OZMethod<OZBattery>::Create(this, &OZBattery::Show)},
        {"device_drag", OZMethodValue1<OZBattery, uint32_t>::Create(this, &OZBattery::_OnDeviceDragStart)},
        {"device_copy", OZMethod<OZBattery>::Create(this, &OZBattery::CopySelected)},
        {"device_cut", OZMethod<OZBattery>::Create(this, &OZBattery::CutSelected)},
        {"device_del", OZMethod<OZBattery>::Create(this, &OZBattery::DeleteSelected)},
        {"show_lamp", OZMethod<OZBattery>::Create(this, &OZBattery::ToggleLamp)},
        {"racksize", OZMethod<OZBattery>::Create(this, &OZBattery::Layout)},
        // The device menu's copy and cut are the rack list's.
        {"devcopy", OZMethod<OZBattery>::Create(this, &OZBattery::CopySelected)},
        {"devcut", OZMethod<OZBattery>::Create(this, &OZBattery::CutSelected)},
        // The device menu hands over the device it was opened on.
        {"device_paste", OZMethod<OZBattery, IDevice*>::Create(this, &OZBattery::PasteAfter)},
        {"device_replace", OZMethod<OZBattery, IDevice*>::Create(this, &OZBattery::ReplaceWithPaste)},
    };
    // Each handler is also kept in _vHandlers, because the destructor needs the object, not just
    // the name, to tell its own registration from a later one.
    for (const HANDLER& rHandler : aHandlers)
    {
        OZWinUIContext::Register(rHandler.pszName, rHandler.piHandler);
        _vHandlers.emplace_back(rHandler.pszName, rHandler.piHandler);
    }
    if (_pForm)
        OZMethod<OZBattery>::Connect(_pForm->_evSize, this, &OZBattery::_OnFormSize);
}

OZBattery::~OZBattery()
{
    // The animator calls back into this object through an uncounted pointer, so it stops before
    // anything it would touch is taken apart.
    _pGlide->Stop();
    Clear();
    // Cut devices must not outlive the racks' world: a device payload leaves the clipboard.
    if (dynamic_cast<Clipboard::OZContainer<VPDevice>*>(Clipboard::Get()))
        Clipboard::Set(nullptr);
    for (const auto& rHandler : _vHandlers)
    {
        // A handler registered later under the same name stays.
        if (OZWinUIContext::Lookup(rHandler.first).PObject() == rHandler.second.PObject())
            OZWinUIContext::Unregister(rHandler.first);
    }
    // Nothing that may outlive the rack list keeps a listener that names it.
    if (_pBox)
    {
        OZMethod<OZBattery>::Disconnect(_pBox->_evSize, this, &OZBattery::_OnResize);
        OZMethodValue1<OZBattery, OZMenu**>::Disconnect(_pBox->_evMenu, this, &OZBattery::PopupMenu);
        OZMethodValue2<OZBattery, const DRAGDROPSTRUCT&, int32_t&>::Disconnect(_pBox->_evDragOver, this,
                                                                               &OZBattery::_OnDragOverImage);
        OZMethodValue2<OZBattery, IDragDropData*, const OZPoint&>::Disconnect(_pBox->_evDrop, this,
                                                                              &OZBattery::_OnDropImage);
        // These three were made as event objects rather than bound methods, so they are removed by
        // pointer.
        _pBox->_evMouseDown.Remove(_piRacksDown.PObject());
        _pBox->_evDragMove.Remove(_piRacksDragMove.PObject());
        _pBox->_evMouseUp.Remove(_piRacksRelease.PObject());
    }
    if (_pLampControl)
    {
        OZMethod<OZBattery>::Disconnect(_pLampControl->_evMouseDown, this, &OZBattery::_OnLampPress);
        OZMethod<OZBattery>::Disconnect(_pLampControl->_evMouseUp, this, &OZBattery::_OnLampRelease);
        OZMethodValue2<OZBattery, const OZSize&, uint32_t>::Disconnect(_pLampControl->_evDragMove, this,
                                                                       &OZBattery::_OnLampDrag);
    }
    if (_pForm)
    {
        OZMethod<OZBattery>::Disconnect(_pForm->_evSize, this, &OZBattery::_OnFormSize);
        // The form leaves its parent's children before the rack list gives up its own reference.
        if (OZForm* pParent = _pForm->GetParentForm())
            pParent->ChildRemove(_pForm);
        _pForm->Release();
        _pForm = nullptr;
    }
}

OZControl* OZBattery::GetBox()
{
    // Only a found control is remembered; while none exists, each call looks again and may answer
    // null.
    if (!_pBox)
        _pBox = OZWinUIContext::_sDefault.GetControl<OZControl>("battery");
    return _pBox;
}

// ------------------------------------------------------------------ racks

OZRack* OZBattery::RackAdd(OZChannel* arg_pChannel, const OZVector<const IDevice::IState*>* arg_pvpiStates,
                           const OZStrW& arg_sId)
{
    OZActRackAdd* piAction = new OZActRackAdd(this, arg_pChannel, arg_pvpiStates, arg_sId);
    // Read before the Release below, while this reference still keeps the action alive.
    OZRack* pRack = piAction->GetRack();
    piAction->Release();   // the history keeps its own
    return pRack;
}

int OZBattery::RackDelete(OZRack* arg_pRack, uint32_t arg_bAsk)
{
    if (!arg_pRack)
        return 1;
    // A rack that is no longer listed counts as deleted, so a repeated call makes no second
    // action. The search compares addresses only and does not touch the rack.
    if (std::find(_vpRacks.begin(), _vpRacks.end(), arg_pRack) == _vpRacks.end())
        return 1;
    // A rack with just its modules goes without a question. A no returns before anything has
    // changed.
    if (arg_bAsk && HoldsDevices(arg_pRack) && !_Ask(L"rack_confirm_del"))
        return 0;
    // The action is given the id, not the pointer, since a rebuilt rack is a new object that can
    // carry the same id.
    OZActRackDel* piAction = new OZActRackDel(this, arg_pRack->GetUniqueId());
    piAction->Release();   // the history keeps its own
    // Packing closes the gap first, because the snap compares the racks' centres and needs their
    // final places. The snap then picks a neighbour, as removing the selected rack leaves nothing
    // selected.
    _PlaceRacks();
    _SnapToNearest();
    return 1;
}

void OZBattery::RackClear()
{
    bool bAsked = false;
    // A copy keeps the loop's iterators valid if the list changes while the question is open or a
    // rack is being cleared.
    for (OZRack* pRack : OZVector<OZRack*>(_vpRacks))
    {
        if (!IsMarked(pRack) || !HoldsDevices(pRack))
            continue;
        // Asked at the first rack that qualifies and before any is cleared, so a no leaves all of
        // them untouched. Three marked racks, two of them with devices, give one question and two
        // clears.
        if (!bAsked)
        {
            bAsked = true;
            if (!_Ask(L"rack_confirm_clr"))
                return;
        }
        pRack->Clear();
    }
}

void OZBattery::Clear()
{
    // Every channel forgets its rack in one bracket: no buffer runs some racks of the list without
    // the others, and the audio thread is out of all of them once Unlock returns.
    OZVector<OZRack*> vpRacks;
    // Without an engine there is no audio layer to keep out, and the same steps run without the
    // bracket.
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
        piLayer->Lock();
    _TakeRacks(vpRacks);
    if (piLayer)
        piLayer->Unlock();
    // Must follow Unlock: destroying racks inside the bracket would hold up the audio callback for
    // as long as it takes.
    _ReleaseRacks(vpRacks);
}

void OZBattery::_TakeRacks(OZVector<OZRack*>& arg_rvpRacks)
{
    _pSelected = nullptr;
    // The swap allocates nothing and empties the list in one step. Anything already in
    // arg_rvpRacks would end up in the list, hence the rule that it comes in empty.
    arg_rvpRacks.swap(_vpRacks);
    for (OZRack* pRack : arg_rvpRacks)
    {
        // Only the channel's pointer is cut here; the rack's own side follows in _ReleaseRacks,
        // outside the Lock.
        if (OZChannel* pChannel = pRack->GetChannel())
            pChannel->_ForgetRack(pRack);
    }
}

void OZBattery::_ReleaseRacks(OZVector<OZRack*>& arg_rvpRacks)
{
    // A loop of its own, so that every rack is detached before the first one is released.
    for (OZRack* pRack : arg_rvpRacks)
        pRack->_DetachChannel();
    for (OZRack* pRack : arg_rvpRacks)
    {
        OZWinUI::ForgetRelease(pRack);
        // Gives back the vector's reference, which the swap in _TakeRacks carried over to this
        // list.
        pRack->Release();
    }
    arg_rvpRacks.clear();
}

void OZBattery::_RackInsert(OZRack* arg_pRack)
{
    // A rack without a channel gets the largest index and so sorts to the end of the row.
    const uint32_t nIndex = arg_pRack->GetChannel() ? arg_pRack->GetChannel()->GetIndex() : 0xFFFFFFFF;
    auto it = std::find_if(_vpRacks.begin(), _vpRacks.end(), [nIndex](const OZRack* arg_pOther) {
        const uint32_t nOther = arg_pOther->GetChannel() ? arg_pOther->GetChannel()->GetIndex() : 0xFFFFFFFF;
        // Strictly greater keeps equal indices in order of arrival: with 0, 2, 2, 5 listed, a new
        // 2 stops at the 5 and goes in at place 3, after both others.
        return nOther > nIndex;
    });
    // The place is kept as a number because the reserve below may move the storage and invalidate
    // the iterator.
    const size_t nAt = static_cast<size_t>(it - _vpRacks.begin());
    _vpRacks.reserve(_vpRacks.size() + 1);   // no allocation inside the bracket
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
        piLayer->Lock();
    // Counts nothing: the reference from the rack's creation becomes the vector's.
    _vpRacks.insert(_vpRacks.begin() + static_cast<std::ptrdiff_t>(nAt), arg_pRack);
    if (piLayer)
        piLayer->Unlock();
    Layout();
    _PlaceRacks();
}

void OZBattery::_RackRemove(OZRack* arg_pRack)
{
    auto it = std::find(_vpRacks.begin(), _vpRacks.end(), arg_pRack);
    // An unlisted rack is left alone; going on would release a reference the vector does not hold.
    if (it == _vpRacks.end())
        return;
    // Keeps the rule that the selected rack is a listed one.
    if (_pSelected == arg_pRack)
        _pSelected = nullptr;
    // The audio thread reaches racks through their channels, so the link is cut before the rack is
    // queued to die.
    arg_pRack->_DetachChannel();
    // The vector's reference goes to the release queue: the rack dies after the current message.
    OZWinUI::ReleaseLater(arg_pRack);
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
        piLayer->Lock();
    // The iterator dates from the search above, so no step in between may change the vector.
    _vpRacks.erase(it);
    if (piLayer)
        piLayer->Unlock();
    // Its panel leaves the row at once, not when the rack dies.
    if (OZContainer* pPanel = arg_pRack->GetPanel())
        pPanel->SetVisible(0);
}

// ------------------------------------------------------------------ selection

void OZBattery::SelectRack(OZRack* arg_pRack, uint32_t arg_bAnimate)
{
    if (!arg_pRack)
        return;
    // Rewrites the mark on every panel, so at most one stays marked. The rack must be listed, or
    // no panel is marked while _pSelected points outside the row.
    for (OZRack* pRack : _vpRacks)
    {
        if (OZContainer* pPanel = pRack->GetPanel())
            pPanel->SetState(pRack == arg_pRack ? 1 : 0);
    }
    _pSelected = arg_pRack;
    // Comes after _pSelected is set, since the glide aims at that rack. With 0 the mark changes
    // and the row stays where it is.
    if (arg_bAnimate)
        _CentreSelected();
}

void OZBattery::_SelectChannelOf(OZRack* arg_pRack)
{
    // Only reports the pick: the panel is marked later, when the mixer answers through SelectRack.
    // An event typed for a channel gets it as its value, any other gets the address as user value;
    // a rack without a channel still fires, with null.
    if (arg_pRack && _piChannelSelect.IsValid())
    {
        if (auto* piSelect = dynamic_cast<IEventValue1<OZChannel*>*>(_piChannelSelect.PObject()))
            piSelect->Fire(arg_pRack->GetChannel(), 0);
        else
            _piChannelSelect->Fire(reinterpret_cast<uintptr_t>(arg_pRack->GetChannel()));
    }
}

void OZBattery::_OnRackNext()
{
    if (_vpRacks.empty())
        return;
    auto it = std::find(_vpRacks.begin(), _vpRacks.end(), _pSelected);
    // With nothing selected the step starts at the first rack. There is no wrapping: from the
    // second of three racks it goes to the third, and from there it stays and reports the same
    // channel again.
    if (!_pSelected)
        _pSelected = _vpRacks.front();
    else if (it != _vpRacks.end() && it + 1 != _vpRacks.end())
        _pSelected = *(it + 1);
    _SelectChannelOf(_pSelected);
}

void OZBattery::_OnRackPrev()
{
    if (_vpRacks.empty())
        return;
    auto it = std::find(_vpRacks.begin(), _vpRacks.end(), _pSelected);
    // With nothing selected this also starts at the first rack, not the last, and at the first
    // rack it stays put.
    if (!_pSelected)
        _pSelected = _vpRacks.front();
    else if (it != _vpRacks.end() && it != _vpRacks.begin())
        _pSelected = *(it - 1);
    _SelectChannelOf(_pSelected);
}

void OZBattery::_OnRackDel()
{
    for (OZRack* pRack : _vpRacks)
    {
        if (IsMarked(pRack))
        {
            // Returns right after the first marked rack, because RackDelete changes the vector
            // this loop is walking.
            RackDelete(pRack);
            return;
        }
    }
}

bool OZBattery::_Ask(const wchar_t* arg_pszKey)
{
    const int32_t nAnswer = OZMessageBox(1 | 2, OZLoc::Text(arg_pszKey), OZApplication::_sProductName, 2);
    // Only the answer 1 is a yes; whatever else the box returns counts as a no, so callers change
    // nothing.
    return nAnswer == 1;
}
