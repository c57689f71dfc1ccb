#pragma once
// The bar a scroll box keeps along its bottom (horizontal) or right (vertical) edge: a picture with
// a previous button at one end, a next button at the other and a dragged handle between them. It
// scrolls nothing itself: clicks, keys, wheel turns and handle drags go to the listeners its owner
// gave it, and the owner tells it where the handle goes and whether it may show.
#include "core/objects/OZEvent.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZImage.h"

#include <cstdint>

class OZSkinColors;

class OZScrollBar : public OZImage
{
public:
    // Part numbers of the setters.
    enum : uint32_t
    {
        kPrev = 0,
        kNext = 1,
        kHandle = 2,
    };

    // The thumb: while it is being dragged a mouse leave keeps its pressed look.
    class OZHandle : public OZButton
    {
    public:
        explicit OZHandle(OZControl* arg_pParent = nullptr) : OZButton(arg_pParent) {}
        void OnMouseLeave(const OZModifiers& arg_rModifiers) override;
    };

    // The scroll listener takes the handle's position fraction (IEventValue1<float>, user value the
    // horizontal flag); the key and wheel listeners are added to all three parts with the bar as
    // user value; the click listener to the previous button with 1 and to the next one with 0.
    OZScrollBar(uint32_t arg_bHorizontal, const OZAutoInterface<IEvent>& arg_piScroll,
                const OZAutoInterface<IEvent>& arg_piKey, const OZAutoInterface<IEvent>& arg_piWheel,
                const OZAutoInterface<IEvent>& arg_piClick);

    // Lays the bar along its parent's edge and its parts inside it; nothing without a parent.
    void SetThickness(int32_t arg_nThickness);
    // Sizes and moves the handle for content of that size at that fraction, and shows the bar when
    // the content is larger than the parent on the bar's axis; hides it otherwise.
    void SetPosition(const OZSize& arg_rContent, float arg_fFraction);
    // State 0 def, 1 ovr, 2 pre, 3 focus; part 0 previous, 1 next, 2 handle.
    void SetPartColors(const OZSkinColors& arg_rColors, uint32_t arg_nState, uint32_t arg_nPart);
    // Into every state of the part's icon look.
    void SetPartIconColors(const OZSkinColors& arg_rColors, uint32_t arg_nPart);

    // The part button of that number, null for another number.
    OZButton* GetPart(uint32_t arg_nPart) const;
    uint32_t IsHorizontal() const { return _bHorizontal; }
    uint32_t IsAllowed() const { return _bAllowed; }
    void SetAllowed(uint32_t arg_bAllowed) { _bAllowed = arg_bAllowed; }
    int32_t GetMinHandle() const { return _nMinHandle; }
    void SetMinHandle(int32_t arg_nLength) { _nMinHandle = arg_nLength; }

    // A drag of the handle by the cursor's offset from the press point.
    void _OnHandleDrag(const OZSize& arg_rOffset, uint32_t arg_bStart);

private:
    void _SetAlign(OZControl* arg_pControl, uint32_t arg_nAlign);

    uint32_t _bHorizontal;
    OZButton* _pPrev;   // the parts are children of the bar and die with it
    OZButton* _pNext;
    OZHandle* _pHandle;
    OZAutoInterface<IEvent> _piScroll;
    uint32_t _bAllowed = 1;
    int32_t _nMinHandle = 0;
};
