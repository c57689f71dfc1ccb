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
#include "core/files/OZFS.h"
#include "core/objects/OZWinUIContext.h"
#include "core/undo/OZActions.h"
#include "gui/IDestroy.h"
#include "gui/OZDragDrop.h"
#include "rack/OZDeviceList.h"
#include "rack/device/IDevice.h"

#include <atomic>
#include <cstdint>

class OZBattery;
class OZChannel;
class OZContainer;
class OZImage;
class OZInput;
class OZMenu;
class OZOutput;
class OZXmlElement;

class OZRack : public IDestroy, public OZWinUIContext, public Actions::OZUnique
{
public:
    // The place before the output module.
    static constexpr uint32_t kLast = 0xFFFFFFFF;
    // The most devices (the modules counted) a rack file or a project's rack may hold.
    static constexpr uint32_t kMaxDevices = 256;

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

    // The base of the rack's events: they hold the rack (not counted; it owns them).
    class OZRackEvent
    {
    public:
        explicit OZRackEvent(OZRack* arg_pRack) : _pRack(arg_pRack) {}

    protected:
        OZRack* _pRack;
    };
    // Firing it pastes the clipboard into the rack (Ctrl+V on the rack's panel).
    class OZOnDevicePaste : public IEvent, public OZRackEvent
    {
    public:
        using OZRackEvent::OZRackEvent;
        void Fire(uint64_t arg_nUserValue) override;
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
    /** Inserts existing devices from the index on (advancing unless kLast): a move, which no undo
        step records and which marks the project modified. */
    void DeviceAdd(const OZVector<IDevice*>& arg_rvpiDevices, uint32_t arg_nIndex);
    /** A new device from the state, through an undoable add; answers it. Null when none came up:
        then nothing is recorded. */
    IDevice* DeviceAdd(const IDevice::IState* arg_piState, uint32_t arg_nIndex);
    /** New devices from the states, each through its own undoable add, all of them one undo step. */
    void DeviceAdd(const OZVector<const IDevice::IState*>& arg_rvpiStates, uint32_t arg_nIndex);
    /** Takes the device out of the list without destroying it, then re-stacks. */
    void DeviceRemove(IDevice* arg_piDevice);
    /** Deletes the device through an undoable delete (not the modules). */
    void DeviceDelete(IDevice* arg_piDevice);
    /** Destroys every device between the modules at once (no undo entry). */
    void Clear();
    /** Re-stacks the panels and tells the rack list ("racksize"); nothing while the constructor
        builds the devices, which stacks them once at its end. */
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

    // ---- rack files (OZRackFile.cpp) ----
    /** Appends the rack's "rack" element (its devices' "device" elements in list order) to the
        element, in the element's own document. */
    void SaveXml(OZXmlElement& arg_rElement);
    /** With an element as SaveXml; without one asks for a file and writes a rack file. */
    void SaveToFile(OZXmlElement* arg_pElement);
    /** Writes a rack file at the path; false (logged) when it could not be written. */
    bool _WriteFile(const OZStrW& arg_sPath);
    /** The states of the "device" children of a "rack" element (unknown types skipped); the caller
        owns them. */
    static OZVector<IDevice::IState*> CreateState(const OZXmlElement& arg_riTag);
    /** Reads and checks a rack file: this application's "rack" root, at most kMaxDevices devices,
        the input module first, the output module last and no module between. On success the states (the caller owns
       them) and true; otherwise nothing, the reason, and false. */
    static bool ReadFile(const OZStrW& arg_sPath, OZVector<IDevice::IState*>& arg_rvpiStates, OZStrW& arg_rsReason);

    // ---- drag and drop, menu and paste (OZRackDrag.cpp) ----
    /** Accepts device states, dragged devices and device, rack and media files; shows the insertion
        marker where the drop would insert. */
    void _OnDragOver(const DRAGDROPSTRUCT& arg_rsDrag, int32_t& arg_rnAccept);
    /** The marker goes and the panels close up. */
    void _OnDragLeave();
    /** Adds dropped states and files, moves dropped devices here; a rack file replaces the rack
        (after the drop has returned). */
    void _OnDrop(IDragDropData* arg_pData, const OZPoint& arg_rPoint);
    /** The list index a drop at the point inserts at (between the modules); -1 over the dragged
        device itself. */
    int32_t _InsertIndex(const OZPoint& arg_rPoint, const IDevice* arg_piDragged);
    /** The rack's context menu (one reference handed over). */
    void _OnPopupMenu(OZMenu** arg_ppMenu);
    /** Copied states become new devices at the list index (kLast: before the output module); cut
        devices move there. */
    void Paste(uint32_t arg_nIndex = kLast);
    /** The insertion marker while something is dragged over the rack; null otherwise. */
    OZImage* GetGhost() const { return _pGhost; }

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
    // The menu's "rack_save": asks for a file.
    void _OnSaveCommand();
    // Connects the panel's drag, drop, menu and paste (construction).
    void _ConnectPanel();
    // Re-stacks with a gap of the marker's height before the index, and moves the marker there.
    void _LayoutWithGap(uint32_t arg_nIndex, int32_t arg_nHeight);
    // Whether a device file, rack file or media file (in this order) is among the files; sets the
    // rack-file flag for a rack file.
    static bool _AcceptsFiles(const FS::FILES& arg_rvsFiles, bool& arg_rbRackFile);

    OZChannel* _pChannel;     // null once detached
    bool _bBuilding = true;   // the constructor's devices are being made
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
    OZImage* _pGhost = nullptr;    // the panel's list holds it
    OZAutoInterface<IEvent> _piPaste;
};
