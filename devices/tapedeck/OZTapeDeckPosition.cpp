// The tape deck's play position, loop limits and time read-outs (UI thread). The play head takes
// the new values through its mailbox; the bar and the read-outs show them at once.
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "devices/tapedeck/OZTrackBarEx.h"
#include "gui/controls/OZSSEG.h"

#include <cmath>

namespace {

// The integer part of length x fraction, in 32-bit floating point; 0 for NaN or a negative fraction.
uint64_t FramesOf(uint64_t arg_nLength, float arg_fFraction)
{
    const float fFrames = static_cast<float>(arg_nLength) * arg_fFraction;
    return std::isfinite(fFrames) && fFrames > 0.0f ? static_cast<uint64_t>(fFrames) : 0;
}

}   // namespace

void OZTapeDeck::_SetPosition(uint64_t arg_nFrame)
{
    _head.PostPosition(arg_nFrame);
    const OZPlayHead::HEAD sHead = _head.Get();
    const float fValue = sHead.nLength ? static_cast<float>(sHead.nPosition) / static_cast<float>(sHead.nLength) : 0.0f;
    // The bar keeps the value within its limits; moving it here tells nobody (it is no seek).
    if (_pBar)
        _pBar->SetValue(fValue, 1);
    _ShowTime(1);
}

void OZTapeDeck::_ShowTime(uint32_t arg_nPoint)
{
    const OZPlayHead::HEAD sHead = _head.Get();
    uint64_t nFrames = 0;
    OZSSEG* apDisplays[3] = {};
    switch (arg_nPoint)
    {
    case 0:
        nFrames = sHead.nStart;
        apDisplays[0] = _ssegBeginMin.Cached(), apDisplays[1] = _ssegBeginSec.Cached();
        apDisplays[2] = _ssegBeginMsec.Cached();
        break;
    case 1:
        nFrames = sHead.nPosition;
        apDisplays[0] = _ssegMin.Cached(), apDisplays[1] = _ssegSec.Cached(), apDisplays[2] = _ssegMsec.Cached();
        break;
    case 2:
    case 3:
        nFrames = arg_nPoint == 2 ? sHead.nEnd : sHead.nLength;
        apDisplays[0] = _ssegEndMin.Cached(), apDisplays[1] = _ssegEndSec.Cached();
        apDisplays[2] = _ssegEndMsec.Cached();
        break;
    default: return;
    }
    // Times are shown at the engine's rate, at which the file plays.
    const uint32_t nRate = _SampleRate();
    int32_t anShown[3] = {};
    if (nRate != 0)
    {
        const uint64_t nMs = nFrames * 1000ull / nRate;
        const uint64_t nSeconds = nMs / 1000ull;
        anShown[0] = static_cast<int32_t>(nSeconds / 60ull);
        anShown[1] = static_cast<int32_t>(nSeconds % 60ull);
        anShown[2] = static_cast<int32_t>((nMs - nSeconds * 1000ull) / 10ull);
    }
    for (uint32_t i = 0; i < 3; ++i)
    {
        if (apDisplays[i])
            apDisplays[i]->SetNumber(anShown[i]);
    }
    if (arg_nPoint >= 2 && _pEngine)
        _pEngine->Transport().Update();
}

void OZTapeDeck::_OnPosition(float arg_fValue)
{
    // A limit moved past the head keeps the bar's value within the limits: the head itself stays
    // where it plays.
    if (_pBar && _pBar->IsKeepingValue())
        return;
    _SetPosition(FramesOf(_head.Get().nLength, arg_fValue));
}

void OZTapeDeck::_OnLimit1(float arg_fValue)
{
    float fLimit = arg_fValue;
    if (_pBar)
    {
        _pBar->SetLimit1(arg_fValue);
        fLimit = _pBar->GetLimit1();
    }
    _head.PostStart(FramesOf(_head.Get().nLength, fLimit));
    _ShowTime(0);
}

void OZTapeDeck::_OnLimit2(float arg_fValue)
{
    float fLimit = arg_fValue;
    if (_pBar)
    {
        _pBar->SetLimit2(arg_fValue);
        fLimit = _pBar->GetLimit2();
    }
    _head.PostEnd(FramesOf(_head.Get().nLength, fLimit));
    _ShowTime(2);
}
