#pragma once
// A rack: the chain of devices of one mixer channel, from its input module to its output module,
// with the user's devices between them processing the channel's stereo pair in order. The rack owns
// its devices (one reference each) and stacks their panels in its own panel; it registers under a
// unique identifier, so undo actions find it again after the rack list rebuilt it.
//
// Invariants: once built, the list holds the input module first and the output module last (a rack
// built from states without them gets default ones, and modules elsewhere are dropped); the modules
// never leave, move or get selected; every listed device has this rack as its rack and its panel in
// the rack's panel, stacked from y = 0 in list order.
//
// Threads: Process runs on the audio thread; everything else on the UI thread. Every list edit is a
// guarded edit of OZDeviceList: only pointers move inside the audio layer's lock; devices are made,
// destroyed and re-stacked outside it.
#include "core/objects/OZWinUIContext.h"
#include "core/undo/OZActions.h"
#include "gui/IDestroy.h"
#include "rack/OZDeviceList.h"
#include "rack/device/IDevice.h"

#include <atomic>
#include <cstdint>

class OZBattery;
class OZChannel;
class OZContainer;
class OZInput;
class OZOutput;

class OZRack : public IDestroy, public OZWinUIContext, public Actions::OZUnique
{
public:
    // The place before the output module.
    static constexpr uint32_t kLast = 0xFFFFFFFF;

    // The owner's hooks, eight listener handles the rack list keeps alive while the rack lives (null
    // or empty: none).
    struct HOOKS
    {
        const OZAutoInterface<IEvent>* ppiMouseDown = nullptr;      // the panel's presses, the rack as user value
        const OZAutoInterface<IEvent>* ppiDragMove = nullptr;       // the panel's drags
        const OZAutoInterface<IEvent>* ppiMouseUp = nullptr;        // the panel's releases
        const OZAutoInterface<IEvent>* ppiUnused = nullptr;         // the rack list's own
        const OZAutoInterface<IEvent>* ppiDeviceSecond = nullptr;   // every device's second hook
        const OZAutoInterface<IEvent>* ppiDeviceSelect = nullptr;   // every device's selection hook
        const OZAutoInterface<IEvent>* ppiDeviceKey = nullptr;      // every device's key hook
        const OZAutoInterface<IEvent>* ppiKeyDown = nullptr;        // the panel's keys, the rack as user value
    };

    /** Builds the panel from the "rackstyle" of the rack list's skin (id 0) inside the control
        "battery", then the devices from the states in order (none: the two modules). */
    OZRack(OZBattery* arg_pOwner, OZAudioEngine* arg_pEngine, const HOOKS& arg_rHooks, OZChannel* arg_pChannel,
           const OZVector<const IDevice::IState*>* arg_pvpiStates, const OZStrW& arg_sId);
    ~OZRack() override;
    OZRack(const OZRack&) = delete;
    OZRack& operator=(const OZRack&) = delete;

    /** [audio thread] The input module fills the working pair, the devices between the modules run
        on it while fx is on, the output module writes it to the driver; answers the working pair. */
    WINAL::OZAudioBlocks& Process(WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                                  const OZAudioEngine::TIMEINFO& arg_rTime);

    /** Puts a device (new, or moved from any rack, this one included) at the index; kLast: before the
        output module. A device already at that index changes nothing. The modules are refused. */
    void _DeviceInsert(IDevice* arg_piDevice, uint32_t arg_nIndex);
    /** Inserts existing devices from the index on (advancing unless kLast). */
    void DeviceAdd(const OZVector<IDevice*>& arg_rvpiDevices, uint32_t arg_nIndex);
    /** A new device from the state, through an undoable add; answers it (null when none came up). */
    IDevice* DeviceAdd(const IDevice::IState* arg_piState, uint32_t arg_nIndex);
    /** New devices from the states, each through its own undoable add. */
    void DeviceAdd(const OZVector<const IDevice::IState*>& arg_rvpiStates, uint32_t arg_nIndex);
    /** Takes the device out of the list without destroying it, then re-stacks. */
    void DeviceRemove(IDevice* arg_piDevice);
    /** Deletes the device through an undoable delete (not the modules). */
    void DeviceDelete(IDevice* arg_piDevice);
    /** Destroys every device between the modules at once (no undo entry). */
    void Clear();
    /** Re-stacks the panels and tells the rack list ("racksize"). */
    void Layout();
    /** The selected devices in list order (never the modules). */
    OZVector<IDevice*> GetSelectedDevices();
    /** Deletes every selected device, each through its own undoable delete. */
    void DeleteSelected();

    /** For the delete action: takes the device out of the list, out of the rack and out of the
        panel, and re-stacks; the list's reference goes to the caller. */
    void _Detach(IDevice* arg_piDevice);

    /** The rack list lets the rack go: the channel forgets it (blank number, its own colour back)
        and the modules stop telling the channel. */
    void _DetachChannel();

    /** The fx switch: while 0 only the two modules run. */
    void SetFx(uint32_t arg_bFx) { _bFx.store(arg_bFx ? 1 : 0); }
    uint32_t GetFx() const { return _bFx.load(); }

    const OZDeviceList& GetDevices() const { return _list; }
    OZContainer* GetPanel() const { return _pPanel; }
    OZAudioEngine* GetEngine() const { return _pEngine; }
    OZBattery* GetOwner() const { return _pOwner; }
    OZChannel* GetChannel() const { return _pChannel; }
    OZInput* GetInput() const { return _pInput; }
    OZOutput* GetOutput() const { return _pOutput; }
    /** The sum of the panel heights at the last re-stack. */
    uint32_t GetHeight() const { return _nHeight; }
    /** The hooks every device of this rack is made with. */
    IDevice::EVENTS DeviceEvents() const;
    /** The rack registered under the identifier; null when none is. */
    static OZRack* Find(const OZStrW& arg_sId);

private:
    // A device made and inserted at the index; answers whether one came up.
    bool _CreateDevice(const IDevice::IState* arg_piState, uint32_t arg_nIndex);
    // Drops misplaced modules and adds missing ones.
    void _EnsureModules();
    // The module test.
    static bool _IsModule(const IDevice* arg_piDevice);

    OZChannel* _pChannel;   // null once detached
    OZDeviceList _list;
    HOOKS _hooks;
    std::atomic<uint32_t> _bFx{1};
    OZInput* _pInput = nullptr;
    OZOutput* _pOutput = nullptr;
    OZContainer* _pPanel = nullptr;   // holds one reference
    OZBattery* _pOwner;
    OZAutoInterface<IEvent> _piSizeHook;
    uint32_t _nHeight = 0;
    OZAudioEngine* _pEngine;
    WINAL::OZAudioBlocks _vNone;   // what Process answers for a rack whose modules could not be made
};
