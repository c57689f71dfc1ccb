#pragma once
// The plug-in device for VST plug-ins (OZVST2, OZVST3): on top of the plug-in device it offers the
// generic parameter panel, a dockable window with one row per parameter (name, slider, displayed
// value, units) for plug-ins without an editor of their own, or beside it with Shift. The panel
// and the plug-in follow each other: a slider sets its parameter, and a parameter the plug-in
// changes by itself (its editor, automation) moves the slider, without being sent back. The
// sliders take part in MIDI learn; their links live in the device state.
//
// Threads: a plug-in reports its own changes on any thread (a VST 2 plug-in from its process call,
// on the audio thread). Off the UI thread OnParam only stores the index and value in the panel's
// mailbox, one slot per parameter, and posts; the UI thread then moves the slider, the read-out and
// the scroll position under the guard. Everything else runs on the UI thread.
#include "WinGL/IFxBase.h"
#include "core/threads/OZTimer.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZUIPost.h"
#include "gui/controls/OZLamp.h"
#include "plugins/devices/OZPlugin.h"

#include <atomic>
#include <cstdint>
#include <memory>

class OZLabel;
class OZScrollBox;

class OZVST : public OZPlugin, public WINAL::IAudioPlugin::IOnParam, public OZTimer::IOnTimer
{
public:
    // The settings-store id of skins\default\forms\vst2editor.xml.
    static constexpr uint32_t kSkinEditor = 11;
    // Rows of the panel that show at once; the others scroll into view.
    static constexpr uint32_t kVisibleRows = 5;

    /** The plug-in device (loaded and set up) and, when it came up, the device as the plug-in's
        parameter listener and the generic panel when the state asks for it. */
    OZVST(uint32_t arg_nInterface, OZAudioEngine* arg_pEngine, OZControl* arg_pParent, OZState* arg_pState,
          const IDevice::EVENTS* arg_pEvents);
    ~OZVST() override;

    /** The generic panel, built on first use; null when the plug-in has no parameters. */
    OZDockable* _CreatePanel() override;
    /** Every slider and value label of the panel shows the plug-in's value again. */
    void _ParamsReread() override;
    /** Every 30 ms while a long list of rows is open: the rows that scrolled into view are made. */
    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;
    /** [any thread] The plug-in changed parameter arg_nIndex: the slider follows, on the UI thread. */
    void OnParam(uint32_t arg_nIndex, float arg_fValue, uint64_t arg_nCookie) override;

    // ---- access ----
    const OZVector<OZLabel*>& GetValueLabels() const { return _vpValueLabels; }
    OZScrollBox* GetParamArea() const { return _pParamArea; }
    OZLamp* GetLamp() const { return _piLamp.PObject(); }

protected:
    // The mailbox of changes reported off the UI thread: one slot per parameter of the panel. It is
    // its own counted object so that a posted delivery never outlives what it reads.
    class OZParamMailbox : public OZInterface
    {
    public:
        OZParamMailbox(OZVST* arg_pDevice, uint32_t arg_nSlots);
        /** [any thread] Stores the value (the last one wins) and posts the delivery. */
        void Store(uint32_t arg_nIndex, float arg_fValue);
        /** [UI thread] Hands the stored changes to the device. */
        void Deliver();
        /** Whether the caller runs on the UI thread that made the mailbox. */
        bool IsOwnThread() const { return _post.IsOwnThread(); }
        /** [UI thread] The device is gone or the panel was replaced: nothing is delivered any more. */
        void Detach() { _pDevice = nullptr; }

    private:
        struct SLOT
        {
            std::atomic<uint32_t> bPending{0};
            std::atomic<float> fValue{0.0f};
        };
        static void _OnPosted(IInterface* arg_piSelf);

        OZVST* _pDevice;   // UI thread only
        std::unique_ptr<SLOT[]> _asSlots;
        uint32_t _nSlots;
        OZUIPost _post{&OZParamMailbox::_OnPosted};
    };

    // The listener entered in the plug-in: it holds no reference on the device (the device holds the
    // plug-in) and is taken out before the device goes.
    class OZParamForward : public WINAL::IAudioPlugin::IOnParam
    {
    public:
        explicit OZParamForward(OZVST* arg_pDevice) : _pDevice(arg_pDevice) {}
        void OnParam(uint32_t arg_nIndex, float arg_fValue, uint64_t arg_nCookie) override
        {
            _pDevice->OnParam(arg_nIndex, arg_fValue, arg_nCookie);
        }

    private:
        OZVST* _pDevice;
    };

    /** [UI thread] The slider, read-out and scroll position of parameter arg_nIndex follow the value
        without the change going back to the plug-in. */
    void _ParamShow(uint32_t arg_nIndex, float arg_fValue);
    void _OnParamControl(float arg_fValue, uint32_t arg_nIndex);
    void _ParamLabelUpdate(uint32_t arg_nIndex);
    /** The row of the parameter from the template, at its place in the list; once. */
    void _RowMake(uint32_t arg_nIndex);
    /** The rows the scroll box shows now, made where missing. */
    void _RowsInView();
    void _OnPanelSize();
    void _PanelDestroy() override;
    // Takes the mailbox away after every other thread has left OnParam.
    void _MailboxDrop();

    OZVector<OZLabel*> _vpValueLabels;   // the panel's read-outs (its children)
    OZAutoInterface<WINGL::IFxPhong> _piPhong;
    OZAutoInterface<OZLamp> _piLamp;
    uint32_t _bGuard = 0;
    OZScrollBox* _pParamArea = nullptr;   // the panel's scroll box "params"
    // The rows: made at once up to this count, the others as they come into view.
    static constexpr uint32_t kRowsAtOnce = 64;
    OZXmlDocument _docEditor;                         // holds the row template
    OZXmlElement _rowStyle;                           // "paramstyle"
    OZVector<WINAL::IAudioPlugin::PARAM> _vsParams;   // names, units and the values last shown
    OZVector<uint8_t> _vbRowMade;
    int32_t _nRowHeight = 0;
    int32_t _nRowsOffset = 0;   // the scroll offset the rows were made for
    OZTimer _timerRows;
    OZAutoInterface<OZParamForward> _piForward;
    std::atomic<OZParamMailbox*> _pMailbox{nullptr};   // holds one reference while set
};
