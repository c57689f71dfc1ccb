#pragma once
// Morphs: a value that glides from a start to a target on an animator, and the per-axis laws that
// add an offset to the glide (a bounce, a sway) as a function of the progress.
#include "core/threads/OZAnimator.h"
#include "core/objects/OZInterface.h"

#include <cstdint>

// A per-axis law: the offset added to an interpolated value at progress t.
class IOnMorph : public virtual OZInterface
{
public:
    virtual float GetOffset(float arg_fT) = 0;
};

// A two-axis value (T has integer members x and y, as OZPoint) gliding from its start to its target
// on a 250 ms sine animation. Each step sets the current value and tells the listener.
template <class T> class OZMorphPointClass2 : public virtual OZInterface, public OZAnimator::IOnAnimation
{
public:
    class IOnMorph : public virtual OZInterface
    {
    public:
        virtual void OnMorph(OZMorphPointClass2& arg_rMorph) = 0;
    };

    // Start, current and target all take the initial value; no axis laws. The listener is not
    // counted: it owns the morph.
    OZMorphPointClass2(IOnMorph* arg_pListener, const T& arg_tInitial)
        : _pListener(arg_pListener),
          _tStart(arg_tInitial),
          _tCurrent(arg_tInitial),
          _tTarget(arg_tInitial),
          _animator(250, OZAutoInterface<OZAnimator::IOnAnimation>(this, 0), 1.0f, OZAnimator::kSine)
    {
    }
    ~OZMorphPointClass2() override = default;
    OZMorphPointClass2(const OZMorphPointClass2&) = delete;
    OZMorphPointClass2& operator=(const OZMorphPointClass2&) = delete;

    const T& GetStart() const { return _tStart; }
    const T& GetCurrent() const { return _tCurrent; }
    const T& GetTarget() const { return _tTarget; }
    void SetStart(const T& arg_tValue) { _tStart = arg_tValue; }
    void SetCurrent(const T& arg_tValue) { _tCurrent = arg_tValue; }
    void SetTarget(const T& arg_tValue) { _tTarget = arg_tValue; }
    // Laws (not counted; null for none) whose offset at the progress is added to each axis.
    void SetLaws(::IOnMorph* arg_pLawX, ::IOnMorph* arg_pLawY)
    {
        _pLawX = arg_pLawX;
        _pLawY = arg_pLawY;
    }
    OZAnimator& GetAnimator() { return _animator; }

    // Sets the value at progress t and tells the listener: start + (target - start) * t per axis,
    // truncated towards zero, plus each axis law's offset, truncated.
    void Step(float arg_fT)
    {
        _tCurrent.x = _Axis(_tStart.x, _tTarget.x, arg_fT, _pLawX);
        _tCurrent.y = _Axis(_tStart.y, _tTarget.y, arg_fT, _pLawY);
        if (_pListener)
            _pListener->OnMorph(*this);
    }

    void OnAnimation(float arg_fValue, uint64_t) override { Step(arg_fValue); }

private:
    static int32_t _Axis(int32_t arg_nStart, int32_t arg_nTarget, float arg_fT, ::IOnMorph* arg_pLaw)
    {
        int32_t nValue = static_cast<int32_t>(static_cast<float>(arg_nTarget - arg_nStart) * arg_fT +
                                              static_cast<float>(arg_nStart));
        if (arg_pLaw)
            nValue += static_cast<int32_t>(arg_pLaw->GetOffset(arg_fT));
        return nValue;
    }

    IOnMorph* _pListener;
    ::IOnMorph* _pLawX = nullptr;
    ::IOnMorph* _pLawY = nullptr;
    T _tStart;
    T _tCurrent;
    T _tTarget;
    OZAnimator _animator;
};
