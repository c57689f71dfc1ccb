#pragma once
// A fraction from 0 to 1 shown as a stripe growing inside a background picture, with a caption
// rendered into a texture on top. A pure output control, fed by firing a float into it.
//
// Threads: values and captions come from the audio and worker threads too. The value is an atomic
// float; a caption from another thread is handed over under a small lock and taken over by the UI
// thread at its next paint.
#include "core/objects/OZEvent.h"
#include "gui/OZAnimStyle.h"
#include "gui/OZControl.h"
#include "gui/OZParaStyle.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class OZProgressBar : public OZControl, public IEventValue1<float>
{
public:
    // Made disabled: it takes no input.
    explicit OZProgressBar(OZControl* arg_pParent = nullptr);

    // Clamped to [0, 1]; an unchanged value or NaN does nothing. No listeners are told.
    using IEventValue1<float>::Fire;
    void Fire(float arg_fValue, uint64_t) override;
    float GetValue() const { return _fValue.load(std::memory_order_relaxed); }
    // A new caption (case flags applied); the same text again does nothing. Any thread.
    void SetText(const OZStrW& arg_sText);
    // The last caption set (any thread).
    OZStrW GetText();
    // The style's font and settings; a style without text keeps the caption.
    void SetPara(const OZParaStyle& arg_rStyle);

    void SetHorizontal(uint32_t arg_bHorizontal) { _bHorizontal = arg_bHorizontal; }
    void SetReflect(uint32_t arg_bReflect) { _bReflect = arg_bReflect; }

    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    const OZParaStyle& GetCaption() const { return _caption; }
    OZAnimStyle& GetBackgroundLook() { return _lookBack; }
    OZAnimStyle& GetStripeLook() { return _lookStripe; }
    OZAnimStyle& GetTextLook() { return _lookText; }

private:
    uint32_t _TextMap() const { return _bAmbientText ? OZAnimStyle::kAmbient : OZAnimStyle::kDiffuse; }
    // Takes over a caption another thread set; answers whether there was one.
    bool _TakeText();

    OZParaStyle _caption;   // UI thread
    OZAnimStyle _lookBack{1.0f};
    OZAnimStyle _lookStripe{1.0f};
    OZAnimStyle _lookText{1.0f};
    std::atomic<float> _fValue{0.0f};
    uint32_t _bHorizontal = 1;
    uint32_t _bAmbientText = 0;
    uint32_t _bReflect = 0;
    std::mutex _mxText;       // guards the two below
    OZStrW _sText;            // the caption last set, from any thread
    uint32_t _bTextNew = 0;   // set until the UI thread took it over
    std::atomic<uint32_t> _bTextPending{0};
};
