#include "core/threads/OZAnimator.h"

#include "core/system/OZClock.h"
#include "core/threads/OZTimerListener.h"
#include "core/threads/OZTimerSink.h"

#include <cmath>

using OZOnAnimationEntry = OZTimerListener<OZAnimator::IOnAnimation>;

namespace {

const uint32_t kTickMilliseconds = 10;
// The curve's half turn, as the animations of the skins were tuned with it.
const float kHalfTurn = 3.141592f;

}   // namespace

OZAnimator::OZAnimator(uint32_t arg_nDuration, const OZAutoInterface<IOnAnimation>& arg_piListener, float arg_fK,
                       uint32_t arg_nMode)
    : _fK(arg_fK >= 1.0f ? arg_fK : 1.0f), _nMode(arg_nMode), _nDuration(arg_nDuration)
{
    // sin(phase) = 1 / k: the sine curve ends at exactly 1 whatever its overshoot.
    _fPhase = kHalfTurn - asinf(1.0f / _fK);
    AddListener(arg_piListener, 0);
}

OZAnimator::~OZAnimator()
{
    Stop();
    if (_pbDestroyed)
        *_pbDestroyed = true;
}

OZAnimator& OZAnimator::operator=(const OZAnimator& arg_rOther)
{
    if (this == &arg_rOther)
        return *this;
    Stop();
    _fValue = arg_rOther._fValue;
    _fK = arg_rOther._fK;
    _fPhase = arg_rOther._fPhase;
    _nMode = arg_rOther._nMode;
    _nDuration = arg_rOther._nDuration;
    _nStartTime = arg_rOther._nStartTime;
    _bReverse = arg_rOther._bReverse;
    _bLoop = arg_rOther._bLoop;
    _evListeners = arg_rOther._evListeners;   // the entries are shared, each holding its listener
    return *this;
}

bool OZAnimator::Start(uint32_t arg_bReverse, uint32_t arg_bLoop)
{
    if (_nDuration == 0)
    {
        Stop();
        return false;
    }
    _bReverse = arg_bReverse;
    _bLoop = arg_bLoop;
    _fValue = arg_bReverse ? 1.0f : 0.0f;
    _nStartTime = OZClock::Milliseconds();
    _bRunning =
        OZTimerSink::SetTimer(OZTimerSink::kAnimator, this, kTickMilliseconds, &OZAnimator::_TimerProc, &_hwndSink) ? 1
                                                                                                                    : 0;
    return _bRunning != 0;
}

void OZAnimator::Stop()
{
    if (_hwndSink)
        OZTimerSink::KillTimer(_hwndSink, this);
    _bRunning = 0;
}

void OZAnimator::AddListener(const OZAutoInterface<IOnAnimation>& arg_piListener, uint64_t arg_nUserValue)
{
    OZOnAnimationEntry::Add(_evListeners, arg_piListener, arg_nUserValue);
}

float OZAnimator::ValueAt(float arg_fT) const
{
    float fValue = arg_fT;
    if (arg_fT >= 1.0f)
        fValue = 1.0f;
    else if (_nMode == kSine)
        fValue = _fK * sinf(arg_fT * _fPhase);
    else if (_nMode == kCosine)
        fValue = _fK * cosf(arg_fT * _fPhase);
    return _bReverse ? 1.0f - fValue : fValue;
}

void CALLBACK OZAnimator::_TimerProc(HWND arg_hwnd, UINT, UINT_PTR arg_nId, DWORD)
{
    if (!OZTimerSink::IsLive(arg_hwnd, reinterpret_cast<const void*>(arg_nId)))
        return;
    reinterpret_cast<OZAnimator*>(arg_nId)->_Tick();
}

void OZAnimator::_Tick()
{
    // The start was taken from the program's clock, so the tick's time is too (the timer message's own
    // time comes from another clock and may lie just before the start). The difference is unsigned:
    // the clock wraps after 49.7 days.
    const uint32_t nNow = OZClock::Milliseconds();
    const float fT = static_cast<float>(static_cast<uint32_t>(nNow - _nStartTime)) / static_cast<float>(_nDuration);
    if (fT >= 1.0f)
    {
        if (_bLoop)
            _nStartTime = nNow;
        else
            Stop();
    }
    _fValue = ValueAt(fT);

    const float fValue = _fValue;
    OZOnAnimationEntry::FireEach(_evListeners, _pbDestroyed, [fValue](IOnAnimation* arg_pListener, uint64_t arg_nUser) {
        arg_pListener->OnAnimation(fValue, arg_nUser);
    });
}
