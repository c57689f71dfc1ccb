/*
 * Converts a sample position and the longest material's length into digits and a bar value, and
 * hands them to the controls on the UI thread. SetPosition stores the new values, then either
 * draws at once or raises a flag that Refresh picks up later. Update fetches a new length and ends
 * in SetPosition, so both routes meet in _Show. Values are stored before the flag that announces
 * them, and flags are cleared before the work they stand for, so a change arriving in between is
 * not lost.
 */
#include "devices/OZTimeReadout.h"

#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"

#include <windows.h>

// The constructing thread is remembered as the UI thread, and every later thread test compares
// against it.
OZTimeReadout::OZTimeReadout(IAudioMaxTimes* arg_piMaxTimes)
    : _piMaxTimes(arg_piMaxTimes),
      _ctlMin(nullptr, "trans_min"),
      _ctlSec(nullptr, "trans_sec"),
      _ctlMsec(nullptr, "trans_msec"),
      _ctlTotalMin(nullptr, "transtotal_min"),
      _ctlTotalSec(nullptr, "transtotal_sec"),
      _ctlTotalMsec(nullptr, "transtotal_msec"),
      _ctlPlay(nullptr, "transplay"),
      _ctlStop(nullptr, "transstop"),
      _ctlRec(nullptr, "transrec"),
      _ctlSync(nullptr, "transsync"),
      _ctlSeek(nullptr, "transseek"),
      _nUiThreadId(GetCurrentThreadId())
{
}

OZTimeReadout::DIGITS OZTimeReadout::DigitsOf(uint64_t arg_nSamples, uint32_t arg_nSampleRate)
{
    DIGITS sDigits;
    if (arg_nSampleRate == 0)
        return sDigits;
    // Multiplying before dividing keeps the milliseconds, and each step truncates: 5,000,000
    // samples at 44100 Hz give 113378 ms, shown as 1 min, 53 s and 37 hundredths.
    const uint64_t nMs = arg_nSamples * 1000ull / arg_nSampleRate;
    const uint64_t nS = nMs / 1000ull;
    sDigits.nMinutes = static_cast<uint32_t>(nS / 60ull);
    sDigits.nSeconds = static_cast<uint32_t>(nS) - sDigits.nMinutes * 60u;
    sDigits.nHundredths = static_cast<uint32_t>((nMs - nS * 1000ull) / 10ull);
    return sDigits;
}

void OZTimeReadout::Update()
{
    if (GetCurrentThreadId() != _nUiThreadId)
    {
        _bTotalStale.store(1, std::memory_order_release);
        return;
    }
    // Cleared before the query: a request from another thread meanwhile sets it again, and the
    // next Refresh repeats the work.
    _bTotalStale.store(0, std::memory_order_release);
    OZAudioTime sLongest;
    if (_piMaxTimes)
        _piMaxTimes->MaxTimesGet(sLongest);
    _sLongest = sLongest;
    // Must precede SetPosition below, which reads this length for the bar and the end test.
    _nLength.store(sLongest.nSamples, std::memory_order_release);
    DIGITS sTotal;
    sTotal.nMinutes = sLongest.nMinutes;
    sTotal.nSeconds = sLongest.nSeconds;
    sTotal.nHundredths = static_cast<uint32_t>((sLongest.nMilliseconds % 1000ull) / 10ull);
    _sTotal.Store(sTotal);
    SetPosition(PositionGet());
}

int OZTimeReadout::SetPosition(uint64_t arg_nPosition)
{
    _nPosition.store(arg_nPosition, std::memory_order_release);
    _sPosition.Store(DigitsOf(arg_nPosition, SampleRateGet()));
    const uint64_t nLength = LengthGet();
    // Position 22050 of 88200 gives 0.25; a position past the end gives more than 1, which _Show
    // limits to the bar's range.
    _fSeek.store(nLength ? static_cast<float>(arg_nPosition) / static_cast<float>(nLength) : 0.0f,
                 std::memory_order_release);

    if (GetCurrentThreadId() == _nUiThreadId)
        _Show();
    else
        _bDirty.store(1, std::memory_order_release);
    const bool bEnd = nLength != 0 && arg_nPosition >= nLength;
    const bool bRecords = bRecording.load(std::memory_order_acquire) != 0 ||
                          (nStatus.load(std::memory_order_acquire) & kStatusRecording) != 0;
    return bEnd && !bRecords ? 0 : 1;
}

void OZTimeReadout::Refresh()
{
    // A stale total goes first because Update also redraws the position, which covers a pending
    // _bDirty.
    if (_bTotalStale.load(std::memory_order_acquire))
        Update();
    else if (_bDirty.exchange(0, std::memory_order_acq_rel))
        _Show();
}

void OZTimeReadout::_Show()
{
    _bDirty.store(0, std::memory_order_release);
    OZWinUIContext& rContext = OZWinUIContext::_sDefault;
    const auto Show = [&rContext](const char* arg_pszMin, const char* arg_pszSec, const char* arg_pszMsec,
                                  const DIGITS& arg_rsDigits) {
        if (OZSSEG* pMin = rContext.GetControl<OZSSEG>(arg_pszMin))
            pMin->SetNumber(static_cast<int32_t>(arg_rsDigits.nMinutes));
        if (OZSSEG* pSec = rContext.GetControl<OZSSEG>(arg_pszSec))
            pSec->SetNumber(static_cast<int32_t>(arg_rsDigits.nSeconds));
        if (OZSSEG* pMsec = rContext.GetControl<OZSSEG>(arg_pszMsec))
            pMsec->SetNumber(static_cast<int32_t>(arg_rsDigits.nHundredths));
    };
    Show("trans_min", "trans_sec", "trans_msec", _sPosition.Load());
    Show("transtotal_min", "transtotal_sec", "transtotal_msec", _sTotal.Load());
    if (OZTrackBar* pSeek = rContext.GetControl<OZTrackBar>("transseek"))
    {
        // Within the bar's own range; moving it here tells nobody (it is no seek).
        float fValue = _fSeek.load(std::memory_order_acquire);
        fValue = fValue < pSeek->GetMinimum() ? pSeek->GetMinimum()
                                              : (fValue > pSeek->GetMaximum() ? pSeek->GetMaximum() : fValue);
        // Compared after clamping, so a position beyond the end does not move the bar again.
        if (fValue != pSeek->GetValue())
        {
            pSeek->SetValue(fValue, 1);
            pSeek->PlaceHandle();
        }
    }
}
