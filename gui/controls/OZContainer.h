#pragma once
// The skinned panel that holds other controls, built from its skin element's children. It shows a
// background and a "frame" overlay that fades in and out with its on/off state (a device panel shows
// its selection this way); listeners watch the state.
#include "core/objects/OZEventList.h"
#include "core/threads/OZAnimator.h"
#include "gui/OZAnimStyle.h"
#include "gui/controls/OZShadowCast.h"

#include <cstdint>

class OZContainer : public OZShadowCast
{
public:
    explicit OZContainer(OZControl* arg_pParent = nullptr);

    // A new state switches the frame on (non-zero) or off and tells the state listeners.
    void SetState(int32_t arg_nState);
    int32_t GetState() const { return _nState; }

    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;

    OZAnimStyle& GetBackground() { return _lookBack; }
    OZAnimStyle& GetFrame() { return _lookFrame; }
    OZAnimator& GetFrameAnimator() { return _animFrame; }

    // Valued listeners get the state, others their user value.
    OZEventList _evState;

protected:
    OZAnimStyle _lookBack{1.0f};
    OZAnimStyle _lookFrame{0.0f};
    float _fDisabled = 0.5f;   // opacity factor while disabled
    int32_t _nState = 0;
    OZAnimator _animFrame{0, nullptr, 1.0f, OZAnimator::kSine};
};
