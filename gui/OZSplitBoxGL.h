#pragma once
// A form that divides its area between two part forms at a ratio from 0 to 1, either one above the
// other (horizontal handle, part 0 on top) or side by side (vertical handle, part 0 on the left),
// with a handle between them that the user drags. Docking builds its layouts from split boxes, and a
// workspace keeps each one as a "splitform" element holding the forms of its parts.
//
// UI thread only; moves in the parents' child lists take the UI lock.
#include "core/objects/OZEventList.h"
#include "gui/OZForm.h"
#include "gui/controls/OZButton.h"

#include <cstdint>

class OZAnimator;
class OZSkinColors;
class OZXmlElement;

class OZSplitBoxGL : public OZForm
{
public:
    // The handle between the parts: a button whose thickness is its height (horizontal) or width.
    class OZSplitter : public OZButton
    {
    public:
        OZSplitter(uint32_t arg_bHorizontal, OZSplitBoxGL* arg_pBox, OZControl* arg_pParent);

        // Keeps the handle's position; sets its height (horizontal) or width.
        void SetThickness(int32_t arg_nPixels);
        // While the handle holds the mouse it keeps its pressed look when the pointer leaves it.
        void OnMouseLeave(const OZModifiers& arg_rModifiers) override;
        // The box's bounds mapped into form coordinates by the box's parent, plus the handle's own
        // left and top; empty without a parent.
        OZRect GetAbsoluteRect() override;

        uint32_t IsHorizontal() const { return _bHorizontal; }
        HCURSOR GetCursor() const { return _hCursor; }

    private:
        uint32_t _bHorizontal;
        OZSplitBoxGL* _pBox;   // not counted: the box owns the handle
    };

    // One of the two part forms: maps rectangles through its own position up to the box.
    class OZContainer : public OZForm
    {
    public:
        explicit OZContainer(OZSplitBoxGL* arg_pBox);
        void MapToForm(OZRect& arg_rOut, const OZRect& arg_rRect, uint32_t arg_bClient) override;
    };

    OZSplitBoxGL(uint32_t arg_bHorizontal, OZForm* arg_pParent);
    ~OZSplitBoxGL() override;

    // ---- operations of the form ----
    // The box has no surface of its own: its parts draw into the target of the nearest form that has
    // one, so a rectangle maps on through the box's own place in its parent.
    void MapToForm(OZRect& arg_rOut, const OZRect& arg_rRect, uint32_t arg_bClient) override;
    // Lays the box out again with its current ratio.
    void OnSize(int32_t arg_nWidth, int32_t arg_nHeight) override;
    // State 2, drawn beneath its siblings, over the parent's client area widened by the border.
    void Maximize() override;
    // Appends a "splitform" element holding the parts' states.
    void SaveState(OZXmlElement& arg_rParent) override;
    // Puts a form into part 0 or 1, maximised there (nothing for null, the box itself or a form that
    // holds the box).
    virtual void PartAdd(OZForm* arg_pForm, uint32_t arg_nPart);
    // Takes a form out of part 1 (non-zero index) or part 0.
    virtual void PartRemove(OZForm* arg_pForm, uint32_t arg_nPart);

    // Clamps the ratio to [0, 1] (NaN counts as 0), places the handle and the parts, then calls the
    // split listeners with the box and the ratio.
    void SetSplit(float arg_fRatio);
    float GetSplit() const { return _fSplit; }
    uint32_t IsHorizontal() const { return _bHorizontal; }
    OZSplitter* GetSplitter() const { return _pSplitter; }
    OZContainer* GetPart(uint32_t arg_nPart) const { return arg_nPart ? _pPart1 : _pPart0; }

    // ---- handle styling ----
    void SetSplitterBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap);
    void SetSplitterColors(const OZSkinColors& arg_rColors, uint32_t arg_nState);
    void SetSplitterAnim(const OZAnimator& arg_rAnimation);
    void SetSplitterThickness(int32_t arg_nPixels);
    // The handle's look from the styles element "splitters" of that name: "backDef", "backOvr",
    // "backPre", "anim" and "thickness".
    void StyleSplitter(const std::string& arg_sStyle);

    // Rebuilds a split box from its "splitform" element under the parent: "horz", "style", "bounds",
    // "state", "split" and "visible"; the named forms of its parts are found by id among the living
    // forms (a form that would hold its own box is left where it is), nested "splitform" elements
    // become split boxes again. The parent's list holds the only reference to the answer; null for
    // an element of another tag.
    static OZSplitBoxGL* FromState(const OZXmlElement& arg_rElement, OZForm* arg_pParent, uint32_t arg_bAsChild);

    // Listeners of (box, ratio), called after every layout.
    OZEventList _evSplit;

protected:
    // A box of the element's "horz", "style" and "bounds", held by the caller's reference.
    static OZSplitBoxGL* _Made(const OZXmlElement& arg_rElement);
    // Docks the parts the element names, then takes its "state", "split" and "visible".
    void _ReadParts(const OZXmlElement& arg_rElement);
    // The handle's drags: the first one remembers where the handle was.
    void _OnSplitterDrag(const OZSize& arg_rOffset, uint32_t arg_bStart);

    uint32_t _bHorizontal;
    OZSplitter* _pSplitter;   // a child of the frame: its list holds the reference
    OZContainer* _pPart0;     // client forms of the box: its list holds their references
    OZContainer* _pPart1;
    float _fSplit = 0.0f;

    // Where the handle stood when the current drag began; one value for all boxes.
    static OZPoint _sptDragStart;
};
