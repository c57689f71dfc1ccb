#pragma once
// A control whose children lie on a plane larger than itself and are brought into view by
// scrolling. Scrolling moves every child except the two bars by the change of the offset; drawing
// clips the children to the box. Base of the list view and of the tab control's pages.
#include "core/objects/OZEvent.h"
#include "core/threads/OZAnimator.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZScrollBar.h"

#include <cstdint>

class OZSkinColors;

class OZScrollBox : public OZImage
{
public:
    // The listeners the bars call; each points back to its box.
    class OZScrollBoxEvent
    {
    public:
        explicit OZScrollBoxEvent(OZScrollBox* arg_pBox) : _pBox(arg_pBox) {}

    protected:
        OZScrollBox* _pBox;
    };
    class OZOnElementKey : public IEventValue1<const OZKey&>, public OZScrollBoxEvent
    {
    public:
        using OZScrollBoxEvent::OZScrollBoxEvent;
        using IEventValue1<const OZKey&>::Fire;
        void Fire(const OZKey& arg_rKey, uint64_t arg_nUserValue) override;
    };
    class OZOnElementWheel : public IEventValue1<int32_t>, public OZScrollBoxEvent
    {
    public:
        using OZScrollBoxEvent::OZScrollBoxEvent;
        using IEventValue1<int32_t>::Fire;
        void Fire(int32_t arg_nDelta, uint64_t arg_nUserValue) override;
    };
    class OZOnElementClickHorz : public IEvent, public OZScrollBoxEvent
    {
    public:
        using OZScrollBoxEvent::OZScrollBoxEvent;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZOnElementClickVert : public IEvent, public OZScrollBoxEvent
    {
    public:
        using OZScrollBoxEvent::OZScrollBoxEvent;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZOnScroll : public IEventValue1<float>, public OZScrollBoxEvent
    {
    public:
        using OZScrollBoxEvent::OZScrollBoxEvent;
        using IEventValue1<float>::Fire;
        void Fire(float arg_fFraction, uint64_t arg_nUserValue) override;
    };

    explicit OZScrollBox(OZControl* arg_pParent = nullptr);
    ~OZScrollBox() override;

    // With a size the content takes it; without one the content is measured from the visible
    // children unless the extent is fixed. Then the bars follow.
    void SetExtent(const OZSize* arg_pSize);
    // Scroll to a position fraction, clamped to [0, 1] (a NaN counts as 0); animated when the
    // scroll animation has a duration.
    void ScrollHorzTo(float arg_fFraction);
    void ScrollVertTo(float arg_fFraction);
    // Offset / (box - content) while the content is larger than the box, else 0.
    float GetHorzPos() const;
    float GetVertPos() const;
    // Moves the content to the offset, clamped to the range; nothing when it does not change.
    void _SetOffsetX(int32_t arg_nOffset);
    void _SetOffsetY(int32_t arg_nOffset);
    // Re-clamps both offsets and gives each bar the content size and its fraction.
    void _UpdateBars();

    void OnSize(int32_t arg_nWidth, int32_t arg_nHeight) override;
    // The wheel over the box scrolls it as over its vertical bar (its horizontal one when only the
    // width overflows); a box with nothing to scroll passes it on.
    void OnMouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) override;
    void Render(uint32_t arg_nTime) override;
    // The bars stay last in the child list, drawn above the content.
    void ChildAdd(OZControl* arg_pChild) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;

    // ---- looks of both bars (one bar where a bar is named: 0 horizontal, 1 vertical) ----
    void SetThickness(int32_t arg_nThickness);
    void SetBarsBackground(const OZStrW& arg_sName, uint32_t arg_nMap);
    void SetBarsColors(const OZSkinColors& arg_rColors);
    void SetPartBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nPart, uint32_t arg_nMap);
    void SetPartColors(const OZSkinColors& arg_rColors, uint32_t arg_nState, uint32_t arg_nPart);
    void SetPartIcon(const OZStrW& arg_sName, uint32_t arg_nPart, uint32_t arg_nBar, uint32_t arg_nMap);
    void SetIconColors(const OZSkinColors& arg_rColors, uint32_t arg_nPart, uint32_t arg_nBar);
    void SetScrollAnim(const OZAnimator& arg_rAnimation);
    void SetBarsShowAnim(const OZAnimator& arg_rAnimation);
    void SetPartsAnim(const OZAnimator& arg_rAnimation);
    void SetBarsAllowed(uint32_t arg_bHorizontal, uint32_t arg_bVertical);
    void SetMinHandles(int32_t arg_nHorizontal, int32_t arg_nVertical);

    void SetExtentFixed(uint32_t arg_bFixed) { _bExtentFixed = arg_bFixed; }
    uint32_t IsExtentFixed() const { return _bExtentFixed; }
    const OZSize& GetExtent() const { return _szContent; }
    int32_t GetOffsetX() const { return _nOffsetX; }
    int32_t GetOffsetY() const { return _nOffsetY; }
    OZScrollBar* GetHorzBar() const { return _pHorzBar; }
    OZScrollBar* GetVertBar() const { return _pVertBar; }
    OZAnimator& GetScrollAnim(uint32_t arg_bHorizontal) { return arg_bHorizontal ? _tweenX.anim : _tweenY.anim; }

    void _OnElementKey(const OZKey& arg_rKey, OZScrollBar* arg_pBar);
    void _OnElementWheel(int32_t arg_nDelta, OZScrollBar* arg_pBar);

protected:
    // One axis's scroll glide: fractions from start to target.
    struct TWEEN
    {
        float fStart = 0.0f, fCur = 0.0f, fTarget = 0.0f;
        OZAnimator anim{0, nullptr, 1.0f, OZAnimator::kSine};
    };

    bool _IsBar(const OZWinUIObject* arg_pChild) const { return arg_pChild == _pHorzBar || arg_pChild == _pVertBar; }
    void _ScrollTo(uint32_t arg_bHorizontal, float arg_fFraction);
    void _SetOffset(uint32_t arg_bHorizontal, int32_t arg_nOffset);
    // The bars' looks from a "scroll" style element; materials and colours from the first element,
    // else the style. The list's rules: the minimum handles default to 0 and the icons take their
    // diffuse map only.
    void _ReadScrollStyle(const OZXmlElement& arg_rScroll, const OZXmlElement& arg_rFirst, uint32_t arg_bListRules);

    OZAutoInterface<IEvent> _piOnKey;
    OZAutoInterface<IEvent> _piOnWheel;
    OZAutoInterface<IEvent> _piOnClickHorz;
    OZAutoInterface<IEvent> _piOnClickVert;
    OZAutoInterface<IEvent> _piOnScroll;
    OZScrollBar* _pHorzBar = nullptr;   // children of the box
    OZScrollBar* _pVertBar = nullptr;
    int32_t _nOffsetX = 0;
    int32_t _nOffsetY = 0;
    OZSize _szContent;
    TWEEN _tweenX;
    TWEEN _tweenY;
    float _fStepX = 0.1f;
    float _fStepY = 0.1f;
    uint32_t _bExtentFixed = 0;
};
