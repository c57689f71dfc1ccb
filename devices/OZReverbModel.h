#pragma once
// The sound of the reverb device: per channel eight parallel feedback comb filters with a one-pole
// low-pass in their feedback, followed by four all-pass filters in series. Both channels are fed
// from the same mono sum; the right channel's delay lines are 23 samples longer, which makes the
// two sides differ. The delay lengths are fixed in samples, whatever the sample rate.
//
// Threads: ProcessReplace runs on the audio thread and allocates nothing (the delay lines are part
// of the object); every comb output, filter store and all-pass read whose exponent bits are all 0 is
// set to 0, so the decaying tail never runs into denormal arithmetic. The setters and Update run on
// the UI thread while ProcessReplace may run: a block may mix old and new values, each one float.
#include <cstdint>

class OZReverbModel
{
public:
    static constexpr int kCombs = 8;
    static constexpr int kAllPasses = 4;
    static constexpr int kStereoSpread = 23;
    static constexpr int kCombLengths[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr int kAllPassLengths[kAllPasses] = {556, 441, 341, 225};

    struct Comb
    {
        float fFeedback;
        float fFilterStore;   // the low-pass memory
        float fDamp1;
        float fDamp2;
        float* pfLine;
        int32_t nLength;
        int32_t nPosition;
    };

    struct AllPass
    {
        float fFeedback;   // always 0.5
        float* pfLine;
        int32_t nLength;
        int32_t nPosition;
    };

    /** Wet 1.0, room size 0.84, damping 0.2, dry 0, width 1.0; every line silent. */
    OZReverbModel();
    // The filters point into the object's own lines.
    OZReverbModel(const OZReverbModel&) = delete;
    OZReverbModel& operator=(const OZReverbModel&) = delete;

    /** Derives the output gains and gives every comb the room size as feedback and the damping. */
    void Update();
    /** Silences every delay line and every comb's low-pass memory: nothing sounds afterwards until
        new input arrives. */
    void Mute();
    /** Runs arg_nFrames frames; nothing for a count below 1. Outputs replace what they held. An input
        sample that is NaN or infinite counts as 0, and a network whose output stops being finite
        (overflow) is muted, so the model always recovers. */
    void ProcessReplace(const float* arg_pfInL, const float* arg_pfInR, float* arg_pfOutL, float* arg_pfOutR,
                        int32_t arg_nFrames);

    // The values the device sets; all but the dry level take effect at Update.
    void SetWet(float arg_fWet) { _fWet = arg_fWet; }
    void SetDry(float arg_fDry) { _fDry = arg_fDry; }
    void SetRoomSize(float arg_fRoomSize) { _fRoomSize = arg_fRoomSize; }
    void SetDamp(float arg_fDamp) { _fDamp = arg_fDamp; }
    void SetWidth(float arg_fWidth) { _fWidth = arg_fWidth; }
    float GetWet() const { return _fWet; }
    float GetDry() const { return _fDry; }
    float GetRoomSize() const { return _fRoomSize; }
    float GetDamp() const { return _fDamp; }
    float GetWidth() const { return _fWidth; }
    float GetWet1() const { return _fWet1; }
    float GetWet2() const { return _fWet2; }

    const Comb& GetComb(int arg_nChannel, int arg_nIndex) const
    {
        return arg_nChannel == 0 ? _asCombL[arg_nIndex] : _asCombR[arg_nIndex];
    }
    const AllPass& GetAllPass(int arg_nChannel, int arg_nIndex) const
    {
        return arg_nChannel == 0 ? _asAllPassL[arg_nIndex] : _asAllPassR[arg_nIndex];
    }

private:
    float _fGain;
    float _fRoomSize;
    float _fRoomSize1;
    float _fDamp;
    float _fDamp1;
    float _fWet;
    float _fWet1;
    float _fWet2;
    float _fDry;
    float _fWidth;
    Comb _asCombL[kCombs];
    Comb _asCombR[kCombs];
    AllPass _asAllPassL[kAllPasses];
    AllPass _asAllPassR[kAllPasses];
    // The 24 delay lines one after the other, each exactly as long as its filter.
    float _afLines[2 * (1116 + 1188 + 1277 + 1356 + 1422 + 1491 + 1557 + 1617 + 556 + 441 + 341 + 225) +
                   kStereoSpread * 2 * (kCombs + kAllPasses)];
};
