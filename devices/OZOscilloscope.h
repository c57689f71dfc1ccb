#pragma once
// "OZ Oscilloscope": leaves the audio untouched, draws the left and right channel of every block as
// curves on the panel's display and feeds each channel's peak to the level meters. Per channel
// three wheels set how many blocks the curve spans (1 to the display's "maxblocks"), the vertical
// scale and the vertical position; while the sync switch is on, turning a wheel turns its twin of
// the other channel too. The panel's settings part opens and closes through an undoable action, and
// the device keeps its colour and expanded flag in its files.
//
// Threads: the value handlers (UI thread, or the MIDI input thread) set the display's block counts,
// scales and offsets; Process (audio thread) pushes blocks into the display, which fences its own
// history, and feeds the meters.
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <cstdint>

class OZDisplay;
class OZWheel;

class OZOscilloscope : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\oscilloscope.xml.
    static constexpr uint32_t kSkinId = 23;
    // The handlers' channel values: 1 the left wheels, 0 the right ones.
    static constexpr uint32_t kLeft = 1;
    static constexpr uint32_t kRight = 0;

    // Wheels "scalex_l" (0), "scaley_l" (0.5), "offsety_l" (0.75), "scalex_r" (0), "scaley_r" (0.5),
    // "offsety_r" (0.25) and the switch "btn_sync" (0). Written: type "oscilloscope", power,
    // btn_sync, the six wheels, "expanded" and, with a user colour, "color".
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCWheel wheelScaleXL;
        OZVCWheel wheelScaleYL;
        OZVCWheel wheelOffsetYL;
        OZVCWheel wheelScaleXR;
        OZVCWheel wheelScaleYR;
        OZVCWheel wheelOffsetYR;
        OZVCBtnSwitch switchSync;
    };

    static OZStrW GetDisplayName();
    /** The blocks a curve spans at a wheel value: trunc((maxblocks - 1) v + 1), v within [0, 1]. */
    static uint32_t BlocksOf(float arg_fValue, uint32_t arg_nMaxBlocks);

    OZOscilloscope(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                   const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] Block 0 to the display's channel 0 and the left meter, block 1 to channel 1
        and the right meter; the blocks are not changed. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;
    /** Opens or closes the settings part through an undoable action (one history entry each). */
    void Expand() override;

    OZState& GetScopeState() { return *static_cast<OZState*>(_piState); }
    OZDisplay* GetDisplay() const { return _display.Cached(); }

    // The value handlers: the wheel value and the channel (kLeft, kRight).
    void OnScaleX(float arg_fValue, uint32_t arg_nChannel);
    void OnScaleY(float arg_fValue, uint32_t arg_nChannel);
    void OnOffsetY(float arg_fValue, uint32_t arg_nChannel);

private:
    // The wheels of one kind: [0] the left one, [1] the right one.
    using PAIR = OZVCWheel* [2];
    // With sync on, both wheels of the kind to the value (each then runs its own handler); then
    // the handler's own wheel.
    void _Couple(PAIR& arg_rWheels, float arg_fValue, uint32_t arg_nChannel);
    // The display's channel of a handler channel: 0 for the left wheels, 1 for the right.
    static uint32_t _DisplayChannel(uint32_t arg_nChannel) { return arg_nChannel == kLeft ? 0 : 1; }

    mutable OZControlRef<OZDisplay> _display;
    PAIR _apScaleX;
    PAIR _apScaleY;
    PAIR _apOffsetY;
    OZDeviceFrame::OZSubscriptions _subscriptions;
};
