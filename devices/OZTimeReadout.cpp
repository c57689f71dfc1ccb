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

OZTimeReadout::DIGITS OZTimeReadout::PositionDigitsGet() const
{
    DIGITS sDigits;
    sDigits.nMinutes = _nMinutes.load(std::memory_order_acquire);
    sDigits.nSeconds = _nSeconds.load(std::memory_order_acquire);
    sDigits.nHundredths = _nHundredths.load(std::memory_order_acquire);
    return sDigits;
}

OZTimeReadout::DIGITS OZTimeReadout::TotalDigitsGet() const
{
    DIGITS sDigits;
    sDigits.nMinutes = _nTotalMinutes.load(std::memory_order_acquire);
    sDigits.nSeconds = _nTotalSeconds.load(std::memory_order_acquire);
    sDigits.nHundredths = _nTotalHundredths.load(std::memory_order_acquire);
    return sDigits;
}

void OZTimeReadout::Update()
{
    OZAudioTime sLongest;
    if (_piMaxTimes)
        _piMaxTimes->MaxTimesGet(sLongest);
    _sLongest = sLongest;
    _nLength.store(sLongest.nSamples, std::memory_order_release);
    _nTotalMinutes.store(sLongest.nMinutes, std::memory_order_release);
    _nTotalSeconds.store(sLongest.nSeconds, std::memory_order_release);
    _nTotalHundredths.store(static_cast<uint32_t>((sLongest.nMilliseconds % 1000ull) / 10ull),
                            std::memory_order_release);
    SetPosition(PositionGet());
}

int OZTimeReadout::SetPosition(uint64_t arg_nPosition)
{
    _nPosition.store(arg_nPosition, std::memory_order_release);
    const DIGITS sDigits = DigitsOf(arg_nPosition, SampleRateGet());
    _nMinutes.store(sDigits.nMinutes, std::memory_order_release);
    _nSeconds.store(sDigits.nSeconds, std::memory_order_release);
    _nHundredths.store(sDigits.nHundredths, std::memory_order_release);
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
