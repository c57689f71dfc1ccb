#pragma once
// The level bar of device panels and channel strips: a linear level shown on a decibel scale that
// rises at once and falls back at a fixed rate, an optional peak tick that holds before it falls,
// and a report of levels above full scale to a clip indicator.
//
// Threads: the audio thread calls SetLevel (or fires a level) while the UI thread paints. A level
// only costs a few atomic loads and stores and a redraw request; the fall, the hold and the clip
// report happen at paint time on the UI thread.
#include "core/objects/OZEvent.h"
#include "gui/OZAnimStyle.h"
#include "gui/OZControl.h"

#include <atomic>
#include <cstdint>

class OZPeakMeter : public OZControl, public IEventValue1<float>
{
public:
    // Made disabled: it takes no mouse or keyboard input. Vertical meters grow upwards.
    explicit OZPeakMeter(uint32_t arg_bHorizontal = 0, OZControl* arg_pParent = nullptr);

    // The meter law: 0 for levels at or below 0 (and NaN); else 1 - log10(level) x k within [0, 1].
    // With k = 20 / min_db a level at min_db gives 0 and full scale 1; k = 0 gives 1 for any level.
    static float LevelToPosition(float arg_fLevel, float arg_fK);

    // A new level: raises the bar and the peak tick at once, notes a level above full scale.
    void SetLevel(float arg_fLevel);
    using IEventValue1<float>::Fire;
    void Fire(float arg_fLevel, uint64_t) override { SetLevel(arg_fLevel); }

    // The listener told once per paint after levels above full scale (fired with 1); not counted.
    void SetClipIndicator(IEventValue1<int>* arg_piIndicator) { _piClip = arg_piIndicator; }
    // The bottom of the scale in dB (negative); 0 makes every level full scale.
    void SetMinDb(float arg_fMinDb);
    void SetReleaseTime(uint32_t arg_nMs) { _nRelease = arg_nMs; }
    void SetPeakHold(int32_t arg_nHoldMs, int32_t arg_nTickPx) { _nHoldTime = arg_nHoldMs, _nTick = arg_nTickPx; }
    // The hold time alone (the skin's "peakHoldTime_ms"), keeping the tick.
    void SetHoldTime(int32_t arg_nHoldMs) { _nHoldTime = arg_nHoldMs; }
    int32_t GetHoldTime() const { return _nHoldTime; }
    void SetReflect(uint32_t arg_bReflect) { _bReflect = arg_bReflect; }

    void Validate() override;
    // Draws and lets the bar and the tick fall by the time since the previous paint (ms).
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    float GetPosition() const { return _fPosition.load(std::memory_order_relaxed); }
    float GetPeak() const { return _fPeak.load(std::memory_order_relaxed); }
    uint32_t HasClip() const { return _bClip.load(std::memory_order_relaxed); }
    float GetK() const { return _fK.load(std::memory_order_relaxed); }
    OZAnimStyle& GetBackgroundLook() { return _lookBack; }
    OZAnimStyle& GetStripeLook() { return _lookStripe; }

private:
    // The fall of a position over dt ms: down by dt / release time; a release time of 0 empties it.
    float _Fall(float arg_fPosition, int32_t arg_nDt) const;

    uint32_t _bHorizontal;
    OZAnimStyle _lookBack{1.0f};
    OZAnimStyle _lookStripe{1.0f};
    std::atomic<float> _fPosition{0.0f};
    std::atomic<float> _fPeak{0.0f};
    uint32_t _nRelease = 1000;
    int32_t _nHoldTime = 0;
    std::atomic<int32_t> _nHoldLeft{0};
    int32_t _nTick = 0;
    std::atomic<float> _fK{0.0f};
    uint32_t _nLastPaint = 0;
    uint32_t _bPainted = 0;
    IEventValue1<int>* _piClip = nullptr;
    std::atomic<uint32_t> _bClip{0};
    uint32_t _bReflect = 0;
};
