#pragma once
// The rack list: the racks of all mixer channels side by side in one dockable window, in the order
// of their channels. It owns the racks (one reference each, from the rack's creation), glides the
// row to centre the selected rack, lets the user drag the row, selects devices across racks, and
// answers the rack and device commands of its tool bar through named handlers. Racks come and go
// through undoable actions (OZActRackAdd, OZActRackDel); the device clipboard and drag payloads are
// in rack/clipboard/.
//
//     rack/OZBattery.cpp          construction, handlers, selection, deleting and clearing racks
//     rack/OZBatteryView.cpp      layout, row drag, snap, glide, lamp, shading, menu, background
//     rack/OZBatteryDevices.cpp   device copy, cut, drag, delete and the transport fan-out
//
// Invariants: the racks are sorted by their channels' indices (equal indices keep their arrival
// order); a rack is listed at most once; the selected rack, when set, is listed.
//
// Threads: UI thread only, except DevicesSeek, which the audio callback also calls. The audio thread
// reaches the racks through the channels, so every change of the rack vector is bracketed by the
// audio layer's Lock and Unlock, and racks die only after the bracket.
#include "audio/OZAudioEngine.h"
#include "core/objects/OZAudioTime.h"
#include "core/objects/OZEvent.h"
#include "core/objects/OZGeometry.h"
#include "core/objects/OZInterface.h"
#include "core/objects/OZMorph.h"
#include "core/objects/OZWinUIContext.h"
#include "core/text/OZStrW.h"
#include "core/threads/OZAnimator.h"
#include "gui/OZDragDrop.h"
#include "gui/OZInputTypes.h"
#include "rack/OZRack.h"
#include "rack/device/IDevice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

class OZChannel;
class OZControl;
class OZDockable;
class OZForm;
class OZImage;
class OZLamp;
class OZMenu;
class OZScrollBox;

namespace WINGL {
class IFxPhong;
}

class OZBattery : public OZAnimator::IOnAnimation, public OZMorphPointClass2<OZPoint>::IOnMorph
{
public:
    // The base of the nested events: they hold the rack list (not counted; it owns them).
    class OZBatteryEvent
    {
    public:
        explicit OZBatteryEvent(OZBattery* arg_pBattery) : _pBattery(arg_pBattery) {}

    protected:
        OZBattery* _pBattery;
    };
    // A press on the racks: a left press stops the glide; a press on a rack picks its channel.
    class OZOnRacksDown : public IEventValue1<const OZModifiers&>, public OZBatteryEvent
    {
    public:
        using OZBatteryEvent::OZBatteryEvent;
        using IEventValue1<const OZModifiers&>::Fire;
        void Fire(const OZModifiers& arg_rModifiers, uint64_t arg_nUserValue) override;
    };
    // The row dragged sideways (offset from the press, first-move flag).
    class OZOnRacksDragMove : public IEventValue2<const OZSize&, uint32_t>, public OZBatteryEvent
    {
    public:
        using OZBatteryEvent::OZBatteryEvent;
        using IEventValue2<const OZSize&, uint32_t>::Fire;
        void Fire(const OZSize& arg_rOffset, uint32_t arg_bFirst, uint64_t arg_nUserValue) override;
    };
    // The release after a row drag snaps to the nearest rack.
    class OZOnRacksRelease : public IEvent, public OZBatteryEvent
    {
    public:
        using OZBatteryEvent::OZBatteryEvent;
        void Fire(uint64_t arg_nUserValue) override;
    };
    // A device's panel was pressed (the device as user value): it alone is selected.
    class OZOnDeviceSelect : public IEvent, public OZBatteryEvent
    {
    public:
        using OZBatteryEvent::OZBatteryEvent;
        void Fire(uint64_t arg_nUserValue) override;
    };
    // Keys on device panels and rack panels: nothing yet.
    class OZOnDeviceKey : public IEventValue1<const OZKey&>, public OZBatteryEvent
    {
    public:
        using OZBatteryEvent::OZBatteryEvent;
        using IEventValue1<const OZKey&>::Fire;
        void Fire(const OZKey&, uint64_t) override {}
    };
    class OZOnRackKey : public IEventValue1<const OZKey&>, public OZBatteryEvent
    {
    public:
        using OZBatteryEvent::OZBatteryEvent;
        using IEventValue1<const OZKey&>::Fire;
        void Fire(const OZKey&, uint64_t) override {}
    };

    /** Builds the dockable form "battery" under the parent (none without a parent), the events, the
        glide animator and the lamp, and registers the rack list's named handlers. The channel-select
        event (may be empty) hears which channel the user picked (the channel as value); the device
        hook reaches every device of every rack unchanged. */
    OZBattery(OZForm* arg_pParent, OZForm* arg_pMainWindow, OZAudioEngine* arg_pEngine,
              const OZAutoInterface<IEvent>& arg_piChannelSelect, const OZAutoInterface<IEvent>& arg_piDeviceHook);
    /** Clears the racks, unregisters its handlers, and lets the form go. */
    ~OZBattery() override;
    OZBattery(const OZBattery&) = delete;
    OZBattery& operator=(const OZBattery&) = delete;

    /** Connects the scroll box "battery" (menu, presses, row drag, release, size, background drops)
        once the main window is built. */
    void ConnectEvents();

    // ---- racks ----
    /** A new rack for the channel through an undoable add (its id: a new rack's GUID, or the id of a
        rack being rebuilt); answers it. The caller attaches it to the channel. */
    OZRack* RackAdd(OZChannel* arg_pChannel, const OZVector<const IDevice::IState*>* arg_pvpiStates,
                    const OZStrW& arg_sId);
    /** Deletes the rack through an undoable delete, asking first when it holds devices (unless
        arg_bAsk is 0); 0 when the user said no, else 1 (also for null). */
    int RackDelete(OZRack* arg_pRack, uint32_t arg_bAsk = 1);
    /** Clears the selected racks that hold devices, after one question. */
    void RackClear();
    /** Removes and destroys every rack; call with the audio thread kept out of the channels or with
        the racks' channels no longer run (the mixer's clear and teardown). */
    void Clear();
    /** [inside the audio layer's Lock] Clear's first step: nothing selected, the racks leave the
        vector (into arg_rvpRacks, which must be empty) and their channels' pointers; allocates
        nothing. The mixer's clear runs it in its own bracket. */
    void _TakeRacks(OZVector<OZRack*>& arg_rvpRacks);
    /** Clear's second step, after the Lock: the racks detach from their channels (modules, number,
        colour) and die. */
    void _ReleaseRacks(OZVector<OZRack*>& arg_rvpRacks);
    /** The mixer's answer to a channel selection: the rack's panel is marked, the rack selected, and
        with arg_bAnimate the row glides to centre it. Null changes nothing. */
    void SelectRack(OZRack* arg_pRack, uint32_t arg_bAnimate);
    OZRack* GetSelectedRack() const { return _pSelected; }
    const OZVector<OZRack*>& GetRacks() const { return _vpRacks; }
    OZAudioEngine* GetEngine() const { return _pEngine; }
    /** The hooks every rack is made with. */
    const OZRack::HOOKS& GetHooks() const { return _hooks; }

    // ---- the actions' steps ----
    /** Puts a rack into the vector at its channel's place (under the layer's Lock), then lays out and
        packs the row. */
    void _RackInsert(OZRack* arg_pRack);
    /** Takes a rack out: not selected any more, detached from its channel, queued for release, and
        out of the vector (under the layer's Lock). */
    void _RackRemove(OZRack* arg_pRack);

    // ---- devices (OZBatteryDevices.cpp) ----
    /** The selected devices' states (cloned) go to the clipboard; nothing selected empties it. */
    void CopySelected();
    /** The selected devices go to the clipboard for moving. */
    void CutSelected();
    /** Every rack deletes its selected devices. */
    void DeleteSelected();
    /** "device_paste" from a device's menu: what the clipboard holds goes in right after that
        device (before the output module at the latest). */
    void PasteAfter(IDevice* arg_piDevice);
    /** "device_replace" from a device's menu: pastes after that device, then deletes it; a module
        is not replaced. */
    void ReplaceWithPaste(IDevice* arg_piDevice);
    /** "device_drag": on a drag's first move, drags the selected devices (Shift: copies of them). */
    void _OnDeviceDragStart(uint32_t arg_bFirst);
    /** A new drag payload of the selected devices: copies of their states, or the devices to move
        (one reference for the caller). */
    IDragDropData* _NewDragPayload(uint32_t arg_bCopy) const;
    /** The selected devices of all racks: racks in list order, devices in rack order. */
    OZVector<IDevice*> GetSelectedDevices() const;
    /** Whether the device is listed in one of the racks. */
    bool HoldsDevice(const IDevice* arg_piDevice) const;
    void DevicesPlay(uint32_t arg_bPlay);
    void DevicesStop();
    void DevicesRecord(uint32_t arg_bRecord);
    void DevicesSync(uint32_t arg_bSync);
    /** [any thread] Also called from the audio callback. */
    void DevicesSeek(uint64_t arg_nPosition);
    /** The device time record with the largest length over all devices (length 0 when none has
        one); a later device wins only with a strictly larger length. */
    void GetMaxTimes(OZAudioTime& arg_rTimes);

    // ---- the view (OZBatteryView.cpp) ----
    /** "racksize": every rack panel as tall as the tallest rack (at least the box) from the common
        top; the box scrolls vertically over that height. */
    void Layout();
    /** "battery": shows the form and gives it the focus. */
    void Show();
    /** "show_lamp": shows the lamp control when hidden, else hides it. */
    void ToggleLamp();
    /** Places the lamp from its relative position in the form; a position outside the form (or no
        number) is brought inside first, and the lamp's centre stays inside the view. */
    void LampUpdate();
    /** The point nearest the lamp's centre that lies inside the view (the form's client area); the
        point itself while the view has no size. */
    OZPoint _LampInside(const OZPoint& arg_rCentre) const;
    /** The light of the racks' shading and the lamp at the point. */
    void _PlaceLight(const OZPoint& arg_rCentre);
    /** The effects, the form's skin (skin file 0) and the lamp control. */
    void _SetupShading();
    /** The rack list's context menu (one reference handed over). */
    void PopupMenu(OZMenu** arg_ppMenu);
    /** With an empty path asks for a picture; then sets it through an undoable action (an empty path
        too, from a cancelled dialog). */
    void SetBackground(const OZStrW& arg_sPath);
    /** The menu's "Background..." entry: asks for a picture (menu commands carry no path). */
    void _AskBackground();
    /** The action's step: the path becomes the background picture. */
    void _ApplyBackground(const OZStrW& arg_sPath);
    const OZStrW& GetBackground() const { return _sBackground; }
    /** A dragged file list with a picture is accepted as background. */
    void _OnDragOverImage(const DRAGDROPSTRUCT& arg_rsDrag, int32_t& arg_rnAccept);
    void _OnDropImage(IDragDropData* arg_pData, const OZPoint& arg_rPoint);
    /** The row from x on: racks edge to edge, each panel keeping its top. */
    void _MoveRacksTo(int32_t arg_nX);
    /** Packs the racks edge to edge from the first panel's left. */
    void _PlaceRacks();
    /** Picks the rack whose centre is nearest the box's centre (the earliest on ties). */
    void _SnapToNearest();
    /** Starts the glide that centres the selected rack. */
    void _CentreSelected();
    /** The glide's target for the selected rack at that index in a box of that width. */
    static int32_t _GlideTarget(int32_t arg_nBoxWidth, int32_t arg_nPanelWidth, size_t arg_nIndex);
    /** The lamp dragged by the offset from its place at the drag's start, its centre kept inside the
        view. */
    void _OnLampDrag(const OZSize& arg_rOffset, uint32_t arg_bFirst);
    /** A press on the lamp starts a gesture that has not moved it yet. */
    void _OnLampPress();
    /** A click on the lamp hides it; the end of a drag that moved it, or a release elsewhere, does
        nothing more. */
    void _OnLampRelease();
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;
    void OnMorph(OZMorphPointClass2<OZPoint>& arg_rMorph) override;

    // The glide's animator and positions (start, current, target), for the view and its tests.
    OZAnimator& GetGlide() { return *_pGlide; }
    int32_t GetGlideStart() const { return _nScrollStart; }
    int32_t GetGlideTarget() const { return _nScrollTarget; }
    uint32_t IsRowDragging() const { return _bRowDrag; }
    OZLamp& GetLamp() { return *_piLamp; }
    OZImage* GetLampControl() const { return _pLampControl; }
    OZDockable* GetForm() const { return _pForm; }
    // The lamp's place as fractions of the form's width and height (the workspace keeps them).
    float _fLampX = 0.5f;
    float _fLampY = 0.0f;

    // ---- selection steps ----
    void _OnRackNext();
    void _OnRackPrev();
    void _OnRackDel();

    /** The control "battery" (the scroll box holding the rack panels); null before it exists. */
    OZControl* GetBox();

private:
    // The rack that lists the device, or null (a device gone since its menu was built).
    OZRack* _RackHolding(const IDevice* arg_piDevice) const;
    // Fires the channel-select event with the rack's channel.
    void _SelectChannelOf(OZRack* arg_pRack);
    // Asks Yes or No (default No) with the text of the key; 1 for Yes.
    static bool _Ask(const wchar_t* arg_pszKey);
    // The scroll box's size changed.
    void _OnResize();
    // The form's size changed.
    void _OnFormSize();

    OZDockable* _pForm = nullptr;   // holds one reference
    OZVector<OZRack*> _vpRacks;     // one reference each
    OZAudioEngine* _pEngine;
    OZRack* _pSelected = nullptr;
    OZAutoInterface<IEvent> _piChannelSelect;
    OZAutoInterface<IEvent> _piRacksDown;
    OZAutoInterface<IEvent> _piRacksDragMove;
    OZAutoInterface<IEvent> _piRacksRelease;
    OZAutoInterface<IEvent> _piDeviceSelect;
    OZAutoInterface<IEvent> _piDeviceKey;
    OZAutoInterface<IEvent> _piRackKey;
    OZAutoInterface<IEvent> _piDeviceHook;
    OZRack::HOOKS _hooks;
    std::unique_ptr<OZAnimator> _pGlide;
    int32_t _nScrollStart = 0;
    int32_t _nScrollCurrent = 0;
    int32_t _nScrollTarget = 0;
    int32_t _nDragOrigin = 0;
    OZAutoInterface<WINGL::IFxPhong> _piPhong;
    OZAutoInterface<WINGL::IFxPhong> _piPhong3d;
    OZAutoInterface<OZLamp> _piLamp;
    uint32_t _bRowDrag = 0;
    OZForm* _pMainWindow;
    OZControl* _pBox = nullptr;   // resolved on first use
    OZStrW _sBackground;
    OZImage* _pLampControl = nullptr;   // the form's client holds it
    OZPoint _ptLampOrigin;
    uint32_t _bLampDragged = 0;                                             // the lamp's press under way became a drag
    OZVector<std::pair<std::string, OZAutoInterface<IEvent>>> _vHandlers;   // what this rack list registered
};
