#pragma once
// The on/off push button of the skins: power, mute, solo, send, fx and input switches, and the tabs
// of tab controls. Its pressed look stands for "on": a left press (or Enter) on an off switch turns it
// on at once, and the release of a second full press over it turns it off. Hover changes nothing and
// the button's click listeners never run. It keeps an int value (any value above 0 is on) and tells
// every change to its value listeners. It also keeps a second caption aside that can be swapped in
// (a blinking caption).
//
// Threads: the value may be set from any thread (MIDI learn drives switches from the MIDI input
// thread). Off the UI thread the look switches at once and the value listeners are called later on
// the UI thread, with the value as it is then.
#include "gui/IEditor.h"
#include "gui/OZUIPost.h"
#include "gui/controls/OZButton.h"

#include <atomic>
#include <cstdint>

class OZButtonSwitch : public OZButton, public IEditorBOOL
{
public:
    explicit OZButtonSwitch(OZControl* arg_pParent = nullptr);

    // Stores the value as given (2 stays 2), shows the pressed look for a value above 0 and the
    // default look otherwise, and calls the value listeners; an unchanged value does nothing.
    void SetValue(int32_t arg_nValue);
    // The value a reset restores (a device's binding gives it the parameter's default).
    void SetDefault(int32_t arg_nValue) { _nDefault = arg_nValue; }
    int32_t GetDefault() const { return _nDefault; }
    // Swaps the caption with the caption kept aside (empty at first) and redraws.
    void SwapCaption();
    const OZStrW& GetStashedCaption() const { return _sCaptionStash; }

    // ---- on/off editor ----
    int GetValue() const override { return _nValue.load(); }
    void Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue, uint32_t arg_bRemove) override;
    using IEventValue1<int>::Fire;
    void Fire(int arg_nValue, uint64_t) override { SetValue(arg_nValue); }

    // ---- hooks of the button ----
    void OnMouseEnter(const OZModifiers&) override {}
    void OnMouseLeave(const OZModifiers&) override {}
    void OnMouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void OnMouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void OnPressGivenUp() override;
    void OnKeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void OnKeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void Click() override {}

    OZEventList _evValue;

protected:
    // Turns an off switch on at the press; the release that follows leaves it on.
    void _PressOn();

private:
    static void _Notify(IInterface* arg_piSelf);

    std::atomic<int32_t> _nValue{0};
    int32_t _nDefault = 0;
    uint32_t _bJustOn = 0;   // set by the press that switched it on, cleared by the release after it
    OZStrW _sCaptionStash;
    OZUIPost _postNotify{&OZButtonSwitch::_Notify};
};
