#pragma once
// The slider: a track picture stretched over the control and a handle (a push button child) that is
// dragged along it, horizontal (left to right) or vertical (bottom to top), showing a float value.
// Keys and wheel turns reach the track bar through its handle, which takes the keyboard focus.
// Derived sliders narrow the range through the minimum and maximum and add handles of their own.
//
// Threads: the audio and MIDI threads set values too. Off the UI thread a value is stored
// atomically; the next paint places the handle, and only a set that is not silent posts a message
// for the UI thread to tell the listeners.
#include "core/objects/OZEventList.h"
#include "gui/IEditor.h"
#include "gui/OZHint.h"
#include "gui/OZUIPost.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZImage.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

class OZLamp;
class OZSkinColors;

class OZTrackBar : public OZImage, public virtual IEditorFLOAT
{
public:
    // The dragged knob: a push button that keeps its look while it is dragged and ends the drag on
    // release. Derived sliders make their extra handles with it too.
    class OZHandle : public OZButton
    {
    public:
        explicit OZHandle(OZControl* arg_pParent);
        void OnMouseLeave(const OZModifiers& arg_rModifiers) override;
        void OnMouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
        void OnPressGivenUp() override;
        void SetCursorShape(HCURSOR arg_hCursor) { _hCursor = arg_hCursor; }

    private:
        void _EndDrag();
    };

    // The drag state all track bars share: one drag at a time.
    struct DRAGSTATE
    {
        POINT ptSaved;          // the cursor where the drag started
        uint32_t bHidden;       // the cursor is hidden until the release
        OZPoint ptStart;        // the handle's position at the start
        OZPoint ptCorrection;   // added to the saved cursor position on release
    };

    // The largest drag sensitivity a skin may give, either way ("sense"; 1 moves the handle with the
    // pointer).
    static constexpr float kMaxSense = 100.0f;

    explicit OZTrackBar(uint32_t arg_bHorizontal = 1, OZControl* arg_pParent = nullptr);
    ~OZTrackBar() override;

    // Clamped to [minimum, maximum] (NaN gives the minimum); an unchanged value does nothing. Else the
    // value is stored, the handle placed and, unless silent, the value listeners told.
    void SetValue(float arg_fValue, uint32_t arg_bSilent);
    float GetValue() const override { return _fValue.load(std::memory_order_relaxed); }
    void Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue, uint32_t arg_bRemove) override;
    using IEventValue1<float>::Fire;
    void Fire(float arg_fValue, uint64_t) override { SetValue(arg_fValue, 0); }
    // Moves the handle to the place of the current value (UI thread).
    void PlaceHandle();

    // ---- hooks of the control ----
    void OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void OnSize(int32_t arg_nWidth, int32_t arg_nHeight) override;
    void Paint(uint32_t arg_nTime) override;
    void OnMouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate,
                  const OZPoint* arg_pPoint) override;
    void SetEnabled(uint32_t arg_bEnabled) override;
    void Capture(uint32_t arg_bOn) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    // ---- the handle's looks ----
    // One map name (0..5) of the handle's background for a state (0 def, 1 ovr, 2 pre, 3 focus).
    virtual void SetHandleBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap);
    virtual void SetHandleColors(const OZSkinColors& arg_rColors, uint32_t arg_nState);
    virtual void SetHandleShadow(const OZStrW& arg_sPicture, int32_t arg_nAltitude, OZLamp* arg_pLamp);
    virtual void SetHandleAnim(const OZAnimator& arg_rAnimation);

    OZHandle* GetHandle() const { return _pHandle; }
    uint32_t IsHorizontal() const { return _bHorizontal; }
    float GetDefault() const { return _fDefault; }
    float GetSense() const { return _fSense; }
    // The value a double-click restores, clamped to [0, 1] (NaN gives 0).
    void SetDefault(float arg_fValue)
    {
        _fDefault = arg_fValue > 0.0f ? (arg_fValue < 1.0f ? arg_fValue : 1.0f) : 0.0f;
    }
    float GetMinimum() const { return _fMinimum; }
    float GetMaximum() const { return _fMaximum; }
    const OZPoint& GetMargins() const { return _ptMargins; }
    static const DRAGSTATE& GetDragState() { return _sDrag; }
    // The law that turns the value into the hint text (none: the plain hint).
    void SetHintLaw(const OZAutoInterface<OZHint::OZLaw>& arg_piLaw) { _piHintLaw = arg_piLaw; }
    const OZAutoInterface<OZHint::OZLaw>& GetHintLaw() const { return _piHintLaw; }

    OZEventList _evValue;

protected:
    void _OnHandleDrag(const OZSize& arg_rOffset, uint32_t arg_bStart);
    void _OnHandleWheel(int32_t arg_nDelta);
    // The listeners get the value (valued listeners) or the plain fire.
    void _Notify(float arg_fValue);
    // The value hint at once, when there is a hint law.
    void _ShowValueHint();
    bool _HasLaw() const { return _piHintLaw.IsValid(); }
    // Places the handle and tells the listeners when another thread asked for it.
    void _TakeOverPending();
    static void _OnPosted(IInterface* arg_piSelf);

    OZHandle* _pHandle;   // a child: the child list holds its reference
    std::atomic<float> _fValue{1.0f};
    float _fDefault = 1.0f;
    float _fMinimum = 0.0f;
    float _fMaximum = 1.0f;
    float _fStep = 0.1f;
    OZPoint _ptMargins;   // leading (x) and trailing (y) margin of the handle's travel
    float _fSense = 1.0f;
    uint32_t _bHorizontal;
    OZAutoInterface<OZHint::OZLaw> _piHintLaw;
    // Work handed from other threads to the UI thread: the handle's place (next paint or post) and
    // the listeners (post).
    std::atomic<uint32_t> _bPlacePending{0};
    std::atomic<uint32_t> _bNotifyPending{0};
    OZUIPost _postPending{&OZTrackBar::_OnPosted};

    static DRAGSTATE _sDrag;
};
