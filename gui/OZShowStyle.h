#pragma once
// A show style: how a form, menu, hint or drag image appears and disappears. Off and on targets of
// scale, angle, opacity and translation, the anchor points of scaling and turning, and one animator
// for each of the four values.
#include "core/threads/OZAnimator.h"

#include <cstdint>

class OZShowStyle
{
public:
    OZShowStyle() = default;
    OZShowStyle(const OZShowStyle& arg_rOther) { *this = arg_rOther; }
    OZShowStyle& operator=(const OZShowStyle& arg_rOther)
    {
        if (this == &arg_rOther)
            return *this;
        fScaleOffX = arg_rOther.fScaleOffX, fScaleOffY = arg_rOther.fScaleOffY;
        fScaleOnX = arg_rOther.fScaleOnX, fScaleOnY = arg_rOther.fScaleOnY;
        fAngleOff = arg_rOther.fAngleOff, fAngleOn = arg_rOther.fAngleOn;
        fAlphaOff = arg_rOther.fAlphaOff, fAlphaOn = arg_rOther.fAlphaOn;
        nTransOffX = arg_rOther.nTransOffX, nTransOffY = arg_rOther.nTransOffY;
        nTransOnX = arg_rOther.nTransOnX, nTransOnY = arg_rOther.nTransOnY;
        for (int i = 0; i < 5; ++i)
            apReserved[i] = arg_rOther.apReserved[i];
        nScaleAnchor = arg_rOther.nScaleAnchor, nRotateAnchor = arg_rOther.nRotateAnchor;
        animAlpha = arg_rOther.animAlpha;
        animScale = arg_rOther.animScale;
        animAngle = arg_rOther.animAngle;
        animTrans = arg_rOther.animTrans;
        return *this;
    }

    float fScaleOffX = 1.0f, fScaleOffY = 1.0f;
    float fScaleOnX = 1.0f, fScaleOnY = 1.0f;
    float fAngleOff = 0.0f, fAngleOn = 0.0f;   // radians
    float fAlphaOff = 0.0f, fAlphaOn = 1.0f;
    int32_t nTransOffX = 0, nTransOffY = 0;
    int32_t nTransOnX = 0, nTransOnY = 0;
    void* apReserved[5] = {};    // null in every style the skin produces
    uint32_t nScaleAnchor = 4;   // the centre
    uint32_t nRotateAnchor = 4;
    OZAnimator animAlpha{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAnimator animScale{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAnimator animAngle{0, nullptr, 1.0f, OZAnimator::kSine};
    OZAnimator animTrans{0, nullptr, 1.0f, OZAnimator::kSine};
};
