#pragma once
// "OZ Slim Reverb": replaces the rack's pair with a mix of the dry input and the reverberation of
// OZReverbModel. Five wheels set the dry level (0 to 2), the wet level (0 to 3), the room size
// (feedback 0.7 to 0.98), the damping (0 to 0.4) and the stereo width; five read-outs show them
// (dry and wet in whole decibels, blank at silence; the others in percent).
//
// Threads: the value handlers (UI thread, or the MIDI input thread) write the model's gains and
// feedback while Process (audio thread) runs: a block may mix old and new values, each one float.
// The model's delay lines keep the tail across blocks and across power off and on.
#include "devices/OZDeviceFrame.h"
#include "devices/OZReverbModel.h"
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <cstdint>

class OZSSEG;

class OZReverb : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\reverb.xml.
    static constexpr uint32_t kSkinId = 36;

    // "dry" (0), "wet" (1/3), "roomSize" (0.5), "damp" (0.5), "width" (1.0), all wheels. Written:
    // type "reverb", power, then the five in this order.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCWheel wheelDry;
        OZVCWheel wheelWet;
        OZVCWheel wheelRoomSize;
        OZVCWheel wheelDamp;
        OZVCWheel wheelWidth;
    };

    static OZStrW GetDisplayName();
    /** The decibels a level read-out shows: trunc(20 log10(x) + 0.5), toward zero. Only for x > 0. */
    static int32_t DecibelsOf(float arg_fLevel);

    OZReverb(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
             const IDevice::EVENTS* arg_pEvents);

    /** [audio thread] Reverberates the pair in place. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

    OZState& GetReverbState() { return *static_cast<OZState*>(_piState); }
    const OZReverbModel& GetModel() const { return _model; }

    // The value handlers (wheel values 0..1).
    void OnDry(float arg_fValue);
    void OnWet(float arg_fValue);
    void OnRoomSize(float arg_fValue);
    void OnDamp(float arg_fValue);
    void OnWidth(float arg_fValue);

private:
    OZReverbModel _model;
    float _afWorkL[OZDeviceFrame::kMaxPiece] = {};
    float _afWorkR[OZDeviceFrame::kMaxPiece] = {};
    OZControlRef<OZSSEG> _ssegWet;
    OZControlRef<OZSSEG> _ssegDry;
    OZControlRef<OZSSEG> _ssegDamp;
    OZControlRef<OZSSEG> _ssegRoomSize;
    OZControlRef<OZSSEG> _ssegWidth;
    OZDeviceFrame::OZSubscriptions _subscriptions;
};
