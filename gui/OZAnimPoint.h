#pragma once
// Values that glide between a start and a target as an animation steps them: an integer pair (a
// position or size) and a float pair (a scale), each axis with an optional law whose offset at the
// progress is added.
#include "core/objects/OZMorph.h"

#include <cstdint>

class OZAnimPoint
{
public:
    // current = (target - start) * t + start per axis, truncated toward zero, plus the axis law's
    // offset (truncated).
    void Step(float arg_fT)
    {
        nCurX = _Axis(nStartX, nTargetX, arg_fT, piLawX);
        nCurY = _Axis(nStartY, nTargetY, arg_fT, piLawY);
    }
    // Start, current and target all take the value.
    void Set(int32_t arg_nX, int32_t arg_nY)
    {
        nStartX = nCurX = nTargetX = arg_nX;
        nStartY = nCurY = nTargetY = arg_nY;
    }

    IOnMorph* piLawX = nullptr;   // not counted
    IOnMorph* piLawY = nullptr;
    int32_t nStartX = 0, nStartY = 0;
    int32_t nCurX = 0, nCurY = 0;
    int32_t nTargetX = 0, nTargetY = 0;

private:
    static int32_t _Axis(int32_t arg_nStart, int32_t arg_nTarget, float arg_fT, IOnMorph* arg_piLaw)
    {
        int32_t nValue = static_cast<int32_t>(static_cast<float>(arg_nTarget - arg_nStart) * arg_fT +
                                              static_cast<float>(arg_nStart));
        if (arg_piLaw)
            nValue += static_cast<int32_t>(arg_piLaw->GetOffset(arg_fT));
        return nValue;
    }
};

class OZAnimVec2
{
public:
    // current = start + (target - start) * t per axis, as floats, plus the axis law's offset.
    void Step(float arg_fT)
    {
        fCurX = fStartX + (fTargetX - fStartX) * arg_fT;
        fCurY = fStartY + (fTargetY - fStartY) * arg_fT;
        if (piLawX)
            fCurX += piLawX->GetOffset(arg_fT);
        if (piLawY)
            fCurY += piLawY->GetOffset(arg_fT);
    }
    void Set(float arg_fX, float arg_fY)
    {
        fStartX = fCurX = fTargetX = arg_fX;
        fStartY = fCurY = fTargetY = arg_fY;
    }

    IOnMorph* piLawX = nullptr;   // not counted
    IOnMorph* piLawY = nullptr;
    float fStartX = 1.0f, fStartY = 1.0f;
    float fCurX = 1.0f, fCurY = 1.0f;
    float fTargetX = 1.0f, fTargetY = 1.0f;
};
