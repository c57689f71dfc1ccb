#pragma once
// A 10 ms animation clock of the UI thread: turns the time elapsed since its start into a value on a
// linear, sine or cosine curve and hands it to its listeners. The sine curve with an overshoot k
// above 1 rises past k and settles back to exactly 1. Start, stop and destroy it on the thread that
// runs it.
#include "core/objects/OZEventList.h"
#include "core/objects/OZInterface.h"

#include <windows.h>

#include <cstdint>

class OZAnimator
{
public:
    class IOnAnimation : public virtual OZInterface
    {
    public:
        virtual void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) = 0;
    };

    enum : uint32_t
    {
        kLinear = 0,
        kSine = 1,
        kCosine = 2,
    };

    // A stopped animator with value 0. The listener, when given, is added with user value 0. k is
    // the overshoot factor; values below 1 (for which the curve is undefined) count as 1.
    OZAnimator(uint32_t arg_nDuration, const OZAutoInterface<IOnAnimation>& arg_piListener, float arg_fK,
               uint32_t arg_nMode);
    ~OZAnimator();
    OZAnimator(const OZAnimator&) = delete;
    // Takes over every setting (duration, curve, k, phase, value, reverse and loop flags, start time)
    // and the listener list of another animator (a skin template). This animator is stopped first and
    // stays stopped: a template's running flag describes a system timer this copy does not have.
    OZAnimator& operator=(const OZAnimator& arg_rOther);

    // Starts from the beginning (restarts when running): the value becomes 0, or 1 reversed, and
    // ticks every 10 ms follow. A duration of 0 only stops it and answers false; so does a failure
    // to set the system timer.
    bool Start(uint32_t arg_bReverse, uint32_t arg_bLoop);
    // Stops the ticks; the value stays where it was.
    void Stop();
    void AddListener(const OZAutoInterface<IOnAnimation>& arg_piListener, uint64_t arg_nUserValue);

    bool IsRunning() const { return _bRunning != 0; }
    float GetValue() const { return _fValue; }
    float GetK() const { return _fK; }
    uint32_t GetMode() const { return _nMode; }
    uint32_t GetDuration() const { return _nDuration; }
    bool IsReversed() const { return _bReverse != 0; }
    bool IsLooping() const { return _bLoop != 0; }

    // The curve's value at progress t (elapsed / duration): what one tick delivers. From t = 1 on it
    // is exactly 1; reversed it is 1 minus that.
    float ValueAt(float arg_fT) const;

private:
    static void CALLBACK _TimerProc(HWND arg_hwnd, UINT arg_nMessage, UINT_PTR arg_nId, DWORD arg_nTime);
    void _Tick();

    uint32_t _bRunning = 0;
    float _fValue = 0.0f;
    float _fK;
    float _fPhase;
    uint32_t _nMode;
    uint32_t _nDuration;
    uint32_t _nStartTime = 0;
    uint32_t _bReverse = 0;
    uint32_t _bLoop = 0;
    OZEventList _evListeners;       // each entry holds one listener (OZTimerListener)
    HWND _hwndSink = nullptr;       // the sink window the ticks are set on
    bool* _pbDestroyed = nullptr;   // while firing: the flag a listener's destruction of the animator sets
};
