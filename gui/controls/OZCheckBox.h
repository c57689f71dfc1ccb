#pragma once
// The on/off box of settings forms, device panels and check lists: a button whose click toggles an
// int value, shown as its "off" (def) or "on" (pre) background picture, and its "off" or "on" mark
// (an empty box, a ticked one) at the left, with the caption over them.
// Pointer hover and press change no picture. Owners read, set and follow the value through its
// on/off editor face.
//
// Threads: the value may be set from any thread. Off the UI thread the look switches at once and the
// value listeners are called later on the UI thread, with the value as it is then.
#include "gui/IEditor.h"
#include "gui/OZUIPost.h"
#include "gui/controls/OZButton.h"

#include <atomic>
#include <cstdint>

class OZCheckBox : public OZButton, public IEditorBOOL
{
public:
    explicit OZCheckBox(OZControl* arg_pParent = nullptr);

    // Stores the value (compared as integers: 1 and 2 differ), shows "on" for any non-zero value and
    // calls the value listeners; an unchanged value does nothing.
    void SetValue(int32_t arg_nValue);

    // ---- on/off editor ----
    int GetValue() const override { return _nValue.load(); }
    void Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue, uint32_t arg_bRemove) override;
    using IEventValue1<int>::Fire;
    void Fire(int arg_nValue, uint64_t) override { SetValue(arg_nValue); }

    // ---- hooks of the button ----
    void OnMouseEnter(const OZModifiers&) override {}
    void OnMouseLeave(const OZModifiers&) override {}
    void OnMouseDown(const OZPoint&, const OZModifiers&) override {}
    void OnMouseUp(const OZPoint&, const OZModifiers&) override {}
    void OnPressGivenUp() override {}
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    // Toggles the value: 0 becomes 1, anything else 0.
    void Click() override;

    OZEventList _evValue;

private:
    static void _Notify(IInterface* arg_piSelf);

    std::atomic<int32_t> _nValue{0};
    OZUIPost _postNotify{&OZCheckBox::_Notify};
};
