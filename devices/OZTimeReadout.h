#pragma once
// The transport's time display block: the play position and the length of the longest material in
// the racks, shown as minutes, seconds and hundredths on the main window's seven-segment fields,
// with the position also on the transport's position bar. The audio engine owns one.
//
// Threads: SetPosition runs on the audio thread (the callback's transport advance) and on the UI
// thread (seek, stop). The values live in atomics; the controls are written only on the UI thread,
// at once when the change comes from there and at the next Refresh otherwise, so the audio thread
// never touches the GUI. Update asks every rack for its devices' material, which only the UI thread
// may do: off it, Update only marks the total stale and the next Refresh recomputes it. The main
// form's fields are looked up by name whenever they are shown: nothing is shown while the form
// does not exist, and a form that went away leaves nothing behind.
#include "audio/IAudioMaxTimes.h"
#include "core/objects/OZAudioTime.h"
#include "core/objects/OZWinUIContext.h"

#include <atomic>
#include <cstdint>

class OZSSEG;
class OZButtonSwitch;
class OZTrackBar;

class OZTimeReadout
{
public:
    /** Transport status bits (the status word that every block's time record carries). */
    enum : uint32_t
    {
        kStatusChanged = 2,
        kStatusRunning = 4,
        kStatusRecording = 8,
        kStatusCycle = 16,
    };

    /** A time as the readout shows it. */
    struct DIGITS
    {
        uint32_t nMinutes = 0;
        uint32_t nSeconds = 0;
        uint32_t nHundredths = 0;
    };

    /** Position 0, length zero, rate 44100, the handles on the program-wide context. UI thread. */
    explicit OZTimeReadout(IAudioMaxTimes* arg_piMaxTimes);
    virtual ~OZTimeReadout() = default;
    OZTimeReadout(const OZTimeReadout&) = delete;
    OZTimeReadout& operator=(const OZTimeReadout&) = delete;

    /** [UI thread] Asks the hook for the longest material, shows it as the total, then shows the
        position again so the bar follows the new length. Off the UI thread: marks the total stale. */
    void Update();
    /** Stores and shows the position (frames). Answers 0 at the end of the material (a length that
        is not 0, reached, while the transport does not record), else 1: a synced deck that records
        grows the length in step, and is never cut or rewound. */
    int SetPosition(uint64_t arg_nPosition);
    /** [UI thread] Recomputes a stale total and shows what changed on other threads since the last
        showing. */
    void Refresh();
    /** 1 while an Update off the UI thread waits for Refresh. */
    uint32_t IsTotalStale() const { return _bTotalStale.load(std::memory_order_acquire); }

    uint64_t PositionGet() const { return _nPosition.load(std::memory_order_acquire); }
    uint32_t SampleRateGet() const { return _nSampleRate.load(std::memory_order_acquire); }
    /** The callback stores each block's rate while the transport runs. */
    void SampleRateSet(uint32_t arg_nSampleRate) { _nSampleRate.store(arg_nSampleRate, std::memory_order_release); }
    /** Length of the longest material in samples, as the last Update found it. */
    uint64_t LengthGet() const { return _nLength.load(std::memory_order_acquire); }

    /** The shown position and total, and the bar's value (position / length, 0 without a length). */
    DIGITS PositionDigitsGet() const { return _sPosition.Load(); }
    DIGITS TotalDigitsGet() const { return _sTotal.Load(); }
    float SeekGet() const { return _fSeek.load(std::memory_order_acquire); }

    /** minutes, seconds and hundredths of a position at a rate (all 0 at rate 0). */
    static DIGITS DigitsOf(uint64_t arg_nSamples, uint32_t arg_nSampleRate);

    // ---- Transport state kept here by the product (the readout's own operations leave it) ----
    std::atomic<uint32_t> nStatus{0};   // kStatus bits; the callback clears kStatusChanged per block
    std::atomic<uint32_t> bPlaying{0};
    std::atomic<uint32_t> bRecording{0};
    std::atomic<uint32_t> bCycle{0};

protected:
    /** [UI thread] Writes the shown values into the controls. */
    virtual void _Show();

private:
    // A shown time, written by whichever thread changed it and read by the UI thread.
    class OZSharedDigits
    {
    public:
        void Store(const DIGITS& arg_rsDigits)
        {
            _nMinutes.store(arg_rsDigits.nMinutes, std::memory_order_release);
            _nSeconds.store(arg_rsDigits.nSeconds, std::memory_order_release);
            _nHundredths.store(arg_rsDigits.nHundredths, std::memory_order_release);
        }
        DIGITS Load() const
        {
            DIGITS sDigits;
            sDigits.nMinutes = _nMinutes.load(std::memory_order_acquire);
            sDigits.nSeconds = _nSeconds.load(std::memory_order_acquire);
            sDigits.nHundredths = _nHundredths.load(std::memory_order_acquire);
            return sDigits;
        }

    private:
        std::atomic<uint32_t> _nMinutes{0};
        std::atomic<uint32_t> _nSeconds{0};
        std::atomic<uint32_t> _nHundredths{0};
    };

    OZAudioTime _sLongest;
    std::atomic<uint64_t> _nPosition{0};
    std::atomic<uint32_t> _nSampleRate{44100};
    IAudioMaxTimes* _piMaxTimes;

    OZControlRef<OZSSEG> _ctlMin;
    OZControlRef<OZSSEG> _ctlSec;
    OZControlRef<OZSSEG> _ctlMsec;
    OZControlRef<OZSSEG> _ctlTotalMin;
    OZControlRef<OZSSEG> _ctlTotalSec;
    OZControlRef<OZSSEG> _ctlTotalMsec;
    OZControlRef<OZButtonSwitch> _ctlPlay;
    OZControlRef<OZButtonSwitch> _ctlStop;
    OZControlRef<OZButtonSwitch> _ctlRec;
    OZControlRef<OZButtonSwitch> _ctlSync;
    OZControlRef<OZTrackBar> _ctlSeek;

    // What the controls show, computed by whichever thread changed it.
    std::atomic<uint64_t> _nLength{0};
    OZSharedDigits _sPosition;
    OZSharedDigits _sTotal;
    std::atomic<float> _fSeek{0.0f};
    std::atomic<uint32_t> _bDirty{0};
    std::atomic<uint32_t> _bTotalStale{0};
    uint32_t _nUiThreadId;
};
