#pragma once
// The base of every device: the device's own registry of control and handler names, its state, its
// link to the audio engine (driver switches and sample-rate changes reach every device), the five
// device events, the panel built from the device's skin, the context menu and the colour, and the
// saves of the "device" element and the device file.
//
//     rack/device/OZDevice.cpp        construction, lifecycle, events, the slots' base behaviour
//     rack/device/OZDevicePanel.cpp   the panel, the context menu and the colour
//     rack/device/OZDeviceSave.cpp    the "device" element and the device file
//
// Lifecycle: a device comes from the device factory, which discards it unless its valid flag is set
// (the concrete class sets it when it came up completely); a rack holds it and calls Destroy when it
// lets it go, and the device is released after the current UI message. A device that dies, or that
// leaves its rack without a new container, takes its panel out of the container.
//
// Threads: Process runs on the audio thread; everything else on the UI thread. The audio thread
// reads only what the UI thread resolved when the device was built (bindings, meters).
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"
#include "core/objects/OZWinUIContext.h"
#include "core/threads/OZThread.h"
#include "gui/IDestroy.h"
#include "gui/OZColor.h"
#include "gui/OZInputTypes.h"
#include "gui/controls/OZPalette.h"
#include "rack/device/IDevice.h"

#include <cstdint>

class OZContainer;
class OZMenu;
class OZPeakMeter;
class OZSize;

class OZDevice : public IDevice,
                 public IDestroy,
                 public OZThread::IOnThread,
                 public OZPalette::IOnColor,
                 public OZWinUIContext
{
public:
    class OZDeviceState;   // rack/device/OZDeviceState.h

    // Panel flags of _BuildPanel.
    enum : uint32_t
    {
        kPanelClipLeds = 1,   // "ledClipL"/"ledClipR" become the clip lamps of "peakl"/"peakr"
        kPanelPowerLed = 2,   // "led_power" follows the state's "power" switch
    };

    // ---- the five device events: small listeners embedded in the device ----
    // They live and die with the device; the lists that hold them only count them.
    class OZDeviceEvent
    {
    public:
        explicit OZDeviceEvent(OZDevice* arg_pDevice) : _pDevice(arg_pDevice) {}

    protected:
        OZDevice* _pDevice;
    };
    // Chooses a preset: PresetSet with the value.
    class OZOnPreset : public IEventValue1<unsigned long long>, public OZDeviceEvent
    {
    public:
        using OZDeviceEvent::OZDeviceEvent;
        using IEventValue1<unsigned long long>::Fire;
        void Fire(unsigned long long arg_nValue, uint64_t) override;
    };
    // Chooses a sub-plug-in: SubPluginSet with the name.
    class OZOnSubPlugin : public IEventValue1<const OZStrW&>, public OZDeviceEvent
    {
    public:
        using OZDeviceEvent::OZDeviceEvent;
        using IEventValue1<const OZStrW&>::Fire;
        void Fire(const OZStrW& arg_sName, uint64_t) override;
    };
    // A screw's release: with the left button alone the device leaves its rack through an undoable
    // delete; any other buttons do nothing.
    class OZOnDelete : public IEventValue1<const OZModifiers&>, public OZDeviceEvent
    {
    public:
        using OZDeviceEvent::OZDeviceEvent;
        using IEventValue1<const OZModifiers&>::Fire;
        void Fire(const OZModifiers& arg_rModifiers, uint64_t) override;
    };
    // Reset.
    class OZOnReset : public IEvent, public OZDeviceEvent
    {
    public:
        using OZDeviceEvent::OZDeviceEvent;
        void Fire(uint64_t) override;
    };
    // A press on the panel: the owner's selection hook hears the device.
    class OZOnMouseDown : public IEvent, public OZDeviceEvent
    {
    public:
        using OZDeviceEvent::OZDeviceEvent;
        void Fire(uint64_t) override;
    };

    /** Takes the state over (deleted with the device), copies the events and connects to the
        engine's driver-switch and sample-rate events. The panel is built by the concrete class. */
    OZDevice(uint32_t arg_nInterface, OZAudioEngine* arg_pEngine, IDevice::IState* arg_piState,
             const IDevice::EVENTS* arg_pEvents);
    ~OZDevice() override;
    OZDevice(const OZDevice&) = delete;
    OZDevice& operator=(const OZDevice&) = delete;

    // ---- IDevice ----
    void SetTop(int32_t arg_nY) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    void Destroy() override;
    void PanelShow(uint32_t) override {}
    void Save(OZXmlElement* arg_pElement) override;
    void SetRack(OZRack* arg_pRack, OZControl* arg_pContainer) override;
    void SetSelected(uint32_t arg_bSelected) override;
    uint32_t IsSelected() override;
    IDevice::IState* GetState() override { return _piState; }
    void Play(uint32_t) override {}
    void Stop() override {}
    void Record(uint32_t) override {}
    void Sync(uint32_t) override {}
    void Seek(uint64_t) override {}
    uint32_t GetInterface() override { return _nInterface; }
    bool SaveToFile(const OZStrW& arg_sPath) override;
    void GetTimes(OZAudioTime& arg_rTime) override { arg_rTime = OZAudioTime(); }

    // ---- the device base's own slots, in this order ----
    /** A new context menu (one reference handed over): copy, cut, paste, replace, delete, colour,
        save. Devices that add entries override it. */
    virtual OZMenu* _OnPopupMenu();
    /** Brings the state up to date with the device before a save (plug-in devices). */
    virtual void StateUpdate() {}
    /** Appends the device's "device" element (with "app" and "ver") to the element, writing it
        directly into the element's document; files embedded by the state go into the asset that
        the save in progress writes (OZSaveAsset). */
    virtual void SaveXml(OZXmlElement& arg_rElement);
    virtual void PresetSet(uint64_t) {}
    virtual uint32_t SubPluginSet(const OZStrW&) { return 0; }
    virtual void OnEngineSwitch(const OZAudioEngine&) {}
    virtual const IDevice::INFO* GetInfo() = 0;
    virtual void Reset() {}
    virtual void SampleRateSet(uint32_t) {}
    virtual void Expand() {}

    // ---- OZThread::IOnThread, OZPalette::IOnColor ----
    /** Deletes the object whose address the value is (when not 0). */
    void OnThread(uint64_t arg_nUserValue) override;
    /** Stores the colour (or, with reset, forgets it and takes the skin's) and tints the panel. */
    void OnColor(const OZColor& arg_rColor, int32_t arg_bReset) override;

    /** Called once the device is completely built (the device factory does, right after the
        constructor): what the panel builder leaves to the complete device happens here, which is
        expanding the panel of a state saved expanded (a constructor cannot reach the device class's
        own Expand). */
    void OnCreated();

    // ---- access ----
    OZContainer* GetPanel() const { return _pPanel; }
    OZAudioEngine* GetEngine() const { return _pEngine; }
    OZRack* GetRack() const { return _pRack; }
    /** 1 once the device left its rack for none (deleted, its rack gone), until a rack takes it. */
    uint32_t IsRetired() const { return _bRetired; }
    uint32_t IsValid() const { return _bValid; }
    /** For a device that did not come up: why, in the user's language (a plug-in host's answer);
        empty when nothing more is known. */
    const OZStrW& GetFailure() const { return _sFailure; }
    const OZColor& GetDefaultColor() const { return _colorDefault; }
    const IDevice::EVENTS& GetEvents() const { return _events; }
    OZOnPreset& GetPresetEvent() { return _evPreset; }
    OZOnSubPlugin& GetSubPluginEvent() { return _evSubPlugin; }
    OZOnDelete& GetDeleteEvent() { return _evDelete; }
    OZOnReset& GetResetEvent() { return _evReset; }
    OZOnMouseDown& GetMouseDownEvent() { return _evMouseDown; }
    /** The common part of the device's state. */
    OZDeviceState& GetDeviceState();
    /** [any thread] Whether the device processes: its "power" switch, or on when the panel has
        none. */
    uint32_t IsPowerOn();
    /** [any thread] The panel's meters, found when the panel was built (null when the skin lacks
        them): Process feeds them without a lookup. */
    OZPeakMeter* GetMeterL() const { return _pMeterL; }
    OZPeakMeter* GetMeterR() const { return _pMeterR; }

protected:
    /** Builds the panel from the skin file registered under the id, as a child of the parent (see
        OZDevicePanel.cpp). Concrete devices call it from their constructors. */
    void _BuildPanel(uint32_t arg_nSkinId, OZControl* arg_pParent, uint32_t arg_nFlags);

    // Engine events.
    void _OnEngineSwitch(const OZAudioEngine& arg_rEngine);
    void _OnSampleRate(const OZAudioEngine& arg_rEngine);

    IDevice::IState* _piState;   // owned
    OZAudioEngine* _pEngine;
    OZRack* _pRack = nullptr;
    uint32_t _bValid = 0;
    OZStrW _sFailure;
    OZAutoInterface<IEvent> _piEngineSwitch;
    OZAutoInterface<IEvent> _piSampleRate;
    OZColor _colorDefault;
    OZOnPreset _evPreset;
    OZOnSubPlugin _evSubPlugin;
    OZOnDelete _evDelete;
    OZOnReset _evReset;
    OZOnMouseDown _evMouseDown;
    IDevice::EVENTS _events;
    uint32_t _nInterface;
    OZContainer* _pPanel = nullptr;   // the panel; holds one reference
    OZControlRef<OZPeakMeter> _peakL;
    OZControlRef<OZPeakMeter> _peakR;

private:
    // Panel listeners and menu commands (OZDevicePanel.cpp).
    void _OnMenu(OZMenu** arg_ppMenu);
    void _OnPanelSize(const OZSize& arg_rSize);
    void _OnColorSet();
    void _OnSaveCommand();
    // The panel leaves whatever control holds it.
    void _PanelOut();

    OZPeakMeter* _pMeterL = nullptr;
    OZPeakMeter* _pMeterR = nullptr;
    uint32_t _bExpandOnCreate = 0;
    uint32_t _bRetired = 0;
};
