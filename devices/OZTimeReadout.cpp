#include "devices/OZTimeReadout.h"

#include <windows.h>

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
    const uint64_t nMs = arg_nSamples * 1000ull / arg_nSampleRate;
    const uint64_t nS = nMs / 1000ull;
    sDigits.nMinutes = static_cast<uint32_t>(nS / 60ull);
    sDigits.nSeconds = static_cast<uint32_t>(nS) - sDigits.nMinutes * 60u;
    sDigits.nHundredths = static_cast<uint32_t>((nMs - nS * 1000ull) / 10ull);
    return sDigits;
}

void OZTimeReadout::Update()
{
    OZAudioTime sLongest;
    if (_piMaxTimes)
        _piMaxTimes->MaxTimesGet(sLongest);
    _sLongest = sLongest;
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
    _fSeek.store(nLength ? static_cast<float>(arg_nPosition) / static_cast<float>(nLength) : 0.0f,
                 std::memory_order_release);

    if (GetCurrentThreadId() == _nUiThreadId)
        _Show();
    else
        _bDirty.store(1, std::memory_order_release);
    return 1;
}

void OZTimeReadout::Refresh()
{
    if (_bDirty.exchange(0, std::memory_order_acq_rel))
        _Show();
}

void OZTimeReadout::_Show()
{
    // The seven-segment fields and the position bar are controls of the main window; the program
    // has no control classes for them yet, so there is nothing to write into.
}
