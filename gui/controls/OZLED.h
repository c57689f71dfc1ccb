#pragma once
// The on/off indicator of the skins: one of two pictures, cross-faded when it switches, optionally
// switching itself off right after it was drawn on (a blink). Fired with a value it takes that
// state; fired without one it goes on.
//
// Threads: the MIDI input thread and the audio side switch LEDs too. Off the UI thread a switch only
// stores the state, selects the look at once and asks for a redraw: animators start on the UI thread
// alone.
#include "core/objects/OZEvent.h"
#include "core/threads/OZAnimator.h"
#include "gui/OZControl.h"
#include "gui/controls/OZStateStyle.h"

#include <atomic>
#include <cstdint>

class OZLED : public OZControl, public IEventValue1<int>
{
public:
    // Made disabled: it takes no mouse or keyboard input.
    explicit OZLED(OZControl* arg_pParent = nullptr);

    // Any non-zero state is on; an unchanged state does nothing.
    void SetState(int32_t arg_nState);
    int32_t GetState() const { return _nState; }
    // Takes over a registered animation's settings for the switches; with the switch-off-only flag
    // the LED lights up at once and only fades out.
    void SetAnim(const OZAnimator& arg_rAnimation, uint32_t arg_bOffOnly);
    void SetAutoReset(uint32_t arg_bAutoReset) { _bAutoReset = arg_bAutoReset; }

    using IEventValue1<int>::Fire;
    void Fire(int arg_nState, uint64_t) override { SetState(arg_nState); }
    // A fire without a value switches the LED on.
    void Fire(uint64_t) override;

    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;

    OZStateStyle<2>& GetLook() { return _look; }
    OZAnimator& GetAnimState() { return _animState; }
    const OZRect& GetPictureRect() const { return _rcPicture; }

private:
    // Selects the state's picture (at once when asked, or off the UI thread); answers false when the
    // state has no picture.
    bool _Select(uint32_t arg_nState, bool arg_bAtOnce);
    // Starts the fade on the UI thread; otherwise, or when it does not start, asks for a redraw.
    void _StartFade();

    OZStateStyle<2> _look{1.0f};
    std::atomic<int32_t> _nState{0};
    OZRect _rcPicture;
    OZAnimator _animState{0, nullptr, 1.0f, OZAnimator::kSine};
    uint32_t _bOffOnly = 0;
    uint32_t _bAutoReset = 0;
};
