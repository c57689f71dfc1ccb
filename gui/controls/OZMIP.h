#pragma once
// A multi-image picture: one frame of a frame strip, chosen by a value from 0 to 1, centred in the
// control; it can also play its frames in a loop. The base of knobs, screws and read-out digits.
#include "core/objects/OZEvent.h"
#include "gui/controls/OZShadowCast.h"

#include <atomic>
#include <cstdint>

// The valued event is a virtual base: the wheel above it is also a float editor (IEditor.h).
class OZMIP : public OZShadowCast, public virtual IEventValue1<float>
{
public:
    // Made disabled: it takes no mouse input unless the skin or a derived class enables it.
    explicit OZMIP(OZControl* arg_pParent = nullptr);

    // Clamped to [0, 1]; an unchanged value or NaN does nothing. Listeners are not called.
    void SetValue(float arg_fValue);
    float GetValue() const { return _fValue.load(); }
    // The name of one map of the strip; a changed name reloads the strip and redraws.
    void SetImage(const OZStrW& arg_sName, uint32_t arg_nMap);
    // The value from an event.
    using IEventValue1<float>::Fire;
    void Fire(float arg_fValue, uint64_t) override { SetValue(arg_fValue); }

    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    void SetPlay(uint32_t arg_bPlay) { _bPlay = arg_bPlay; }
    uint32_t GetFrameCounter() const { return _nFrame; }
    const OZRect& GetPictureRect() const { return _rcPicture; }
    OZAnimStyle& GetLook() { return _look; }

protected:
    // The strip: the diffuse texture, else the ambient one; null before loading.
    WINGL::ISurface* _Texture() const;

    OZAnimStyle _look{1.0f};
    OZRect _rcPicture;
    uint32_t _bPlay = 0;
    std::atomic<float> _fValue{0.0f};   // read by the audio thread, set from other threads too
    uint32_t _nFrame = 0;
};
