#pragma once
// The rack device: every built-in processor, meter, analyser, tape deck, input and output module and
// hosted plug-in is an IDevice. A device owns its persistent state (IState) and a panel built from
// its skin; it lives in one rack at a time, which calls Process on the audio thread. The slots below
// keep this order: device classes of every family override them.
//
// Threads: Process runs on the audio thread while the rack's list is stable; everything else runs
// on the UI thread.
#include "audio/OZAudioBlock.h"
#include "audio/OZAudioEngine.h"
#include "core/objects/OZAudioTime.h"
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"
#include "rack/OZDeviceInfo.h"

#include <cstdint>

class OZControl;
class OZRack;
class OZXmlElement;

class IDevice : public virtual OZInterface
{
public:
    using INFO = OZDeviceInfo;

    // Interface kinds (GetInterface).
    enum : uint32_t
    {
        kInterfaceUndef = 0,
        kInterfaceVST2 = 1,
        kInterfaceVST3 = 2,
        kInterfaceDX = 3,
        kInterfaceOZ = 4,   // the built-in devices
        kInterfaceReWire = 5,
    };

    // The owner's hooks, handed to every device constructor and copied by the device. Each points at
    // a listener handle the owner (the rack) keeps alive while the device lives; a null pointer or an
    // empty handle is no hook.
    struct EVENTS
    {
        // Fired (plain Fire, the device as user value) when the panel is pressed.
        const OZAutoInterface<IEvent>* ppiSelect = nullptr;
        // Kept for the device classes; the base does not use it.
        const OZAutoInterface<IEvent>* ppiSecond = nullptr;
        // Added to the panel's key-down listeners with the device as user value.
        const OZAutoInterface<IEvent>* ppiKey = nullptr;
    };

    // Everything a device persists. States are created from XML, from files or by default
    // constructors; a device copies the state it is made from and owns its copy.
    class IState
    {
    public:
        virtual ~IState() = default;
        // Writes the state's attributes into its "device" element.
        virtual void Save(OZXmlElement& arg_rElement) = 0;
        // 1 for a state whose panel is expanded (plug-in states); the rack sizes its drop marker by it.
        virtual uint32_t IsExpanded() const { return 0; }
    };

    // ---- the device's slots, in this order ----
    /** [audio thread] Processes the rack's working pair in place. */
    virtual void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) = 0;
    /** Places the panel at y inside the rack, keeping its left edge. */
    virtual void SetTop(int32_t arg_nY) = 0;
    virtual int32_t GetWidth() = 0;
    /** The panel's height; racks stack panels by it. */
    virtual int32_t GetHeight() = 0;
    /** Schedules the device's release after the current UI message. */
    virtual void Destroy() = 0;
    /** Shows the device's own editor window (plug-in devices). */
    virtual void PanelShow(uint32_t arg_bShow) = 0;
    /** With an element appends the device to it; with none saves a device file chosen in a dialog. */
    virtual void Save(OZXmlElement* arg_pElement) = 0;
    /** Moves the device into the rack and its panel into the container (none: the panel leaves its
        parent). */
    virtual void SetRack(OZRack* arg_pRack, OZControl* arg_pContainer) = 0;
    virtual void SetSelected(uint32_t arg_bSelected) = 0;
    virtual uint32_t IsSelected() = 0;
    virtual IState* GetState() = 0;
    virtual void Play(uint32_t arg_bPlay) = 0;
    virtual void Stop() = 0;
    virtual void Record(uint32_t arg_bRecord) = 0;
    virtual void Sync(uint32_t arg_bSync) = 0;
    virtual void Seek(uint64_t arg_nPosition) = 0;
    virtual uint32_t GetInterface() = 0;
    /** Writes a device file; false (logged, the old file kept) when it could not be written. */
    virtual bool SaveToFile(const OZStrW& arg_sPath) = 0;
    /** The device's media time (length); the transport shows the longest over all devices. */
    virtual void GetTimes(OZAudioTime& arg_rTime) = 0;

    // ---- the device factory (rack/device/OZDeviceFactory.cpp, over its registration table) ----
    /** The state of the class that the element's "type" names, or null; the caller owns it. */
    static IState* CreateState(const OZXmlElement& arg_rElement);
    /** The state of a device file, or a tape-deck state for a media file; null otherwise. */
    static IState* CreateStateFromFile(const OZStrW& arg_sPath);
    /** The device of the state's class (the state is copied), holding one reference, or null. */
    static IDevice* Create(OZAudioEngine* arg_pEngine, const IState* arg_piState, OZControl* arg_pParent,
                           const EVENTS* arg_pEvents);

protected:
    ~IDevice() override = default;
};
