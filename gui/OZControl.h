#pragma once
// The base of every control: a node of the retained UI tree that owns its children, lays itself out
// against its parent (limits, dock modes, anchors), draws itself and its children, animates its
// opacity, position and size, and passes requests it cannot answer (redraw, focus, hints, cursor
// position, its form) up to its parent.
//
// Threads: the tree is built, laid out and drawn on the UI thread; child and shadow lists change
// only inside the UI lock. Invalidate may be called from any thread: it only walks parents and sets
// flags.
#include "WinGL/IFxBase.h"
#include "core/objects/OZDragDropData.h"
#include "core/threads/OZAnimator.h"
#include "gui/OZAnimPoint.h"
#include "gui/OZDragDrop.h"
#include "gui/OZWinUIObject.h"

#include <windows.h>

#include <cstdint>
#include <atomic>
#include <memory>
#include <string>

class OZDamage;
class OZForm;
class OZMenu;
class OZWinUIContext;
class OZXmlElement;

class OZControl : public OZWinUIObject, public OZAnimator::IOnAnimation
{
public:
    // With a parent, the parent's ChildAdd takes this control.
    explicit OZControl(OZControl* arg_pParent = nullptr);
    ~OZControl() override;

    // ---- operations of the UI object ----
    void Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget, const OZPoint& arg_ptOffset) override;
    void SetBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) override;
    void KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void Render(uint32_t arg_nTime) override;
    void Layout() override;
    void Place(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) override;
    void MouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) override;

    // ---- operations of the control ----
    // Draws the control's own look; the children are drawn after it.
    virtual void Paint(uint32_t) {}
    virtual void OnMouseDouble(const OZPoint&, const OZModifiers&) {}
    // A control with no wheel listeners of its own passes the wheel on to its parent control, so the
    // wheel reaches the nearest control under the pointer that takes it.
    virtual void OnMouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers);
    // The control's own answer to a drag over it (0 refuses).
    virtual uint32_t DragOver(IDragDropData*, const OZPoint&) { return 0; }
    virtual void DragLeave(IDragDropData*) {}
    virtual void Drop(IDragDropData*, const OZPoint&) {}
    virtual void OnFocus(uint32_t) {}
    // Asks for a redraw up the parent chain. Safe from any thread: no lock, allocation or system call.
    virtual void Invalidate();
    // Asks for a redraw of the control's own bounds only: its look changed, while its place, size,
    // visibility and children did not (a level, a number, a trace). Any thread, as Invalidate. A
    // control that casts a shadow asks for a whole redraw instead.
    void InvalidateLook();
    // [UI thread] Adds the bounds (in its form's coordinates) of every control here and inside
    // whose look changed since the last call, and clears their marks.
    void _CollectLook(OZDamage& arg_rDamage);
    virtual void SetFocus(OZControl* arg_pControl);
    virtual void KillFocus(OZControl* arg_pControl);
    // An empty text is replaced by the control's own hint and flag.
    virtual void ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate,
                          const OZPoint* arg_pPoint);
    virtual void HideHint();
    virtual void DrawShadow(uint32_t) {}
    // The cursor position in the form's coordinates; 0 without a form above.
    virtual uint32_t GetCursorPos(OZPoint& arg_rPoint, uint32_t arg_bFlag);
    virtual void OnDrag(const OZSize&, uint32_t, const OZModifiers&) {}
    // The control's press ended without a release (given up): what the press or its drag changed
    // while under way (a pressed look, a hidden cursor) goes back. Nothing acts.
    virtual void OnPressGivenUp() {}
    virtual void ChildAdd(OZControl* arg_pChild);
    virtual void SetEnabled(uint32_t arg_bEnabled);
    // Takes (1) or gives up (0) the keyboard focus of the control's frame.
    virtual void Capture(uint32_t arg_bOn);
    // The form above (with the flag, the topmost one); null without one.
    virtual OZForm* GetForm(uint32_t arg_bTopmost);
    // The common skin keys of every control, read from the element with the style element as
    // fall-back; handler names are looked up in the name context (the program-wide one when null).
    virtual void ReadAttributes(const OZXmlElement& arg_rStyle, const OZXmlElement& arg_rElement,
                                OZWinUIContext* arg_pContext);
    // Builds the child controls of a skin element through the control factory.
    virtual void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext);
    virtual OZRect GetAbsoluteRect();
    virtual void SetHint(const OZStrW& arg_sText, uint32_t arg_bFlag);

    // ---- drag and drop, context menu ----
    // The accept code of the tree under the point for a dragged object (0 refuses); the control that
    // answers, or the innermost one asked last, becomes the drag target.
    uint32_t DragFind(IDragDropData* arg_pData, const OZPoint& arg_rPoint);
    // Delivers a drop to this control and then to the topmost child under the point.
    void DragDrop(IDragDropData* arg_pData, const OZPoint& arg_rPoint);
    // The drag target, if any, is left: it and its drag-leave listeners (given the data) are told, so
    // that what it showed for the drag goes. The OS window calls it when the drag leaves the window
    // or ends.
    static void LeaveDragTarget(IDragDropData* arg_pData);
    // The press under way ends without a release (given up): the pressed control lets go, detects no
    // drag until the next press, and undoes what its press showed (OnPressGivenUp).
    static void CancelPress();
    // The pointer left the window of the hovered control without a move elsewhere: the control is
    // left (its hover look goes) and its hint, shown or still to come, goes with it.
    static void LeaveHover();

    // ---- control factory ----
    // Builds a control for each child element of the element by its tag, attaches it to the parent,
    // registers its "id" in the context (the default context when null) and lets it read its element.
    // Answers the control built for the last child element (null when its tag is unknown or there
    // is none): with a parent a borrowed pointer, without one the caller takes over its reference.
    static OZControl* CreateControls(const OZXmlElement& arg_rElement, OZControl* arg_pParent,
                                     OZWinUIContext* arg_pContext);
    // The control of a skin tag, made with the parent; null for a tag the factory does not know.
    static OZControl* CreateControl(const std::string& arg_sTag, const OZXmlElement& arg_rElement,
                                    OZControl* arg_pParent);

    // ---- tree ----
    void ChildRemove(OZControl* arg_pChild);
    // As ChildRemove for each of the controls that is a child of this one (the others are left
    // alone), in one pass over the child list with one redraw request: emptying a control of
    // thousands of children stays linear. The children are released in their order in the list.
    void ChildrenRemove(const OZVector<OZControl*>& arg_rvpChildren);
    // [UI thread] The owner lets the control and everything inside it go for good (a device or rack
    // that dies, before it releases its panel): each leaves the MIDI links, waiting out a dispatch
    // that may still reach it, and its registry, and value notifications still queued for it skip
    // the listeners. A control that a queued notification keeps alive past its owner then reaches
    // nothing of the owner's, and the MIDI thread stops reaching it while the owner is still whole.
    void Retire();
    uint32_t IsRetired() const { return _bRetired.load(std::memory_order_relaxed); }
    void ChildToBack(OZControl* arg_pChild);
    // The shadow list: a child of this control that casts a shadow is listed once (UI lock held).
    void _ShadowAdd(OZControl* arg_pChild);
    void _ShadowRemove(OZControl* arg_pChild);
    // The control's opacity times that of every ancestor.
    float GetTotalAlpha() const;

    // ---- visibility, opacity, position ----
    void SetVisible(uint32_t arg_bVisible);
    void SetAlpha(float arg_fAlpha);
    void MoveTo(int32_t arg_nX, int32_t arg_nY);

    // Each takes over settings and listeners of the given animator and listens to it itself; the
    // previous animator is copied into arg_pPrevious when given.
    void SetAnimShow(const OZAnimator& arg_rAnimator, OZAnimator* arg_pPrevious = nullptr);
    void SetAnimMove(const OZAnimator& arg_rAnimator, OZAnimator* arg_pPrevious = nullptr);
    void SetAnimSize(const OZAnimator& arg_rAnimator, OZAnimator* arg_pPrevious = nullptr);
    // An animator the control never took is made here, stopped and without a duration.
    OZAnimator& GetAnimShow() { return _Made(_pAnimShow); }
    OZAnimator& GetAnimMove() { return _Made(_pAnimMove); }
    OZAnimator& GetAnimSize() { return _Made(_pAnimSize); }

    // One step of one of the control's animators (the user value is that animator's address).
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;

    const OZStrW& GetHint() const { return _sHint; }
    uint32_t GetHintFlag() const { return _bHintFlag; }
    uint32_t IsFocused() const { return _bFocused; }
    void SetFocused(uint32_t arg_bFocused) { _bFocused = arg_bFocused; }
    uint32_t CanCapture() const { return _bCapture; }
    uint32_t IsDragging() const { return _bDragging; }
    uint32_t HasShadow() const { return _bShadow; }
    void SetShadow(uint32_t arg_bShadow) { _bShadow = arg_bShadow; }
    HCURSOR GetCursor() const { return _hCursor; }
    const OZSize& GetDragThreshold() const { return _szDragThreshold; }
    void SetFx(const OZAutoInterface<WINGL::IFxBase>& arg_piFx) { _piFx = arg_piFx; }
    size_t GetShadowCount() const { return _vpShadows.size(); }
    OZControl* GetShadow(size_t arg_nIndex) const { return _vpShadows[arg_nIndex]; }

    // [UI thread, inside a release's hook and listeners] Whether the release under way acts on this
    // control: its press began here, was not given up, and is let go over it. What a release does
    // for the user (a click, a switch, a pick) asks it; what only ends the press does not.
    uint32_t IsReleaseActing() const { return _pActing == this ? 1 : 0; }
    // A point in the coordinates of the control's form in those of its outermost form (the OS
    // window's client area).
    OZPoint InOutermostForm(const OZPoint& arg_rPoint) { return _InOutermostForm(arg_rPoint); }

    // The controls under the pointer, pressed, and under a dragged object; null for none.
    static OZControl* _pHovered;
    // The control a release acts on while its hook and listeners run; null otherwise.
    static OZControl* _pActing;
    static OZControl* _pCaptured;
    static OZControl* _pDragTarget;

    OZEventList _evMouseDouble;
    OZEventList _evMouseWheel;
    // A table that names controls without a reference and is read on other threads (MIDI learn)
    // marks the control and sets the hook: the control leaves that table when its last reference
    // goes, before any of its parts is torn down.
    using PFNUNLINK = void (*)(OZControl* arg_pControl);
    static std::atomic<PFNUNLINK> _spfnUnlink;
    std::atomic<uint32_t> _bLinked{0};
    std::atomic<uint32_t> _bRetired{0};

    OZEventList _evDragMove;
    OZEventList _evDragLeave;
    OZEventList _evMenu;

protected:
    // Marks of a changed look: the control's own, and one somewhere inside.
    enum : uint32_t
    {
        kLookSelf = 1,
        kLookInside = 2,
    };
    // A control inside changed its look: marked here and passed up to the form.
    virtual void _LookInside();

    void _BeforeDelete() override;
    // The parent when it is a control (forms answer through their frame).
    OZControl* _ParentControl() const;
    // Records the distances to the parent's edges that anchored layout keeps.
    void _TakeAnchors();
    // Draws the shadows, then the children, that show at least 2 x 2 pixels inside this control;
    // in a frame that draws only some parts, a child whose reach misses the part is left out whole.
    void _DrawChildren(uint32_t arg_nTime);
    // Where this control and every control drawn inside it stand on the form (their union), worked
    // out again only once some place changed. A shadow inside makes it unbounded.
    const OZRect& _Reach();
    // Leaving, releasing and dropping the pointer trackers that name the control.
    void _HoverEnter(const OZModifiers& arg_rModifiers);
    void _HoverLeave(const OZModifiers& arg_rModifiers);
    void _Detach();
    // The pointer trackers alone: hover (with its leave), press and drag target.
    void _LeaveTrackers();
    // Whether the point (in the control's coordinates) lies over the control, visible and enabled.
    bool _IsOver(const OZPoint& arg_rPoint) const;
    // The last visible, enabled child whose bounds hold the point; null for none.
    OZControl* _ChildAt(const OZPoint& arg_rPoint) const;
    void _MakeDragTarget(IDragDropData* arg_pData);
    // A point in the coordinates of the control's form (those of GetAbsoluteRect) in those of the
    // outermost form, where hints are placed; unchanged without a form.
    OZPoint _InOutermostForm(const OZPoint& arg_rPoint);
    // Asks the menu listeners for a context menu, else the parent.
    void _ContextMenu(const OZPoint& arg_rPoint);
    // 1 on the thread that made the control (its UI thread): only there may animators start.
    uint32_t _IsOwnThread() const { return GetCurrentThreadId() == _nThreadId ? 1 : 0; }
    // One of the control's animators takes over another's settings and listens to it, with its own
    // address as the user value (OnAnimation tells them apart by it).
    void _TakeAnimator(OZAnimator& arg_rMember, const OZAnimator& arg_rAnimator, OZAnimator* arg_pPrevious);
    // The visibility change taking effect: listeners, and the release of a control hidden for good.
    void _VisibleDone();
    // Most controls never animate their showing, place or size: those animators are made only when
    // the control takes one that can tick, or when asked for.
    static OZAnimator& _Made(std::unique_ptr<OZAnimator>& arg_rpAnimator);
    void _TakeAnimator(std::unique_ptr<OZAnimator>& arg_rpMember, const OZAnimator& arg_rAnimator,
                       OZAnimator* arg_pPrevious);

    OZControl* _pSelf;
    uint32_t _bFocused = 0;
    OZVector<OZControl*> _vpShadows;
    uint32_t _bCapture = 0;
    uint32_t _bDragging = 0;
    HCURSOR _hCursor;
    OZAnimPoint _apMove;
    OZAnimPoint _apSize;
    std::unique_ptr<OZAnimator> _pAnimShow;   // null until made, as the two below
    std::unique_ptr<OZAnimator> _pAnimMove;
    std::unique_ptr<OZAnimator> _pAnimSize;
    OZStrW _sHint;
    uint32_t _bHintFlag = 1;
    OZAutoInterface<WINGL::IFxBase> _piFx;
    uint32_t _bShadow = 0;
    OZPoint _ptPress;
    OZSize _szDragThreshold;
    DWORD _nThreadId;
    OZWinUIContext* _pRegistry = nullptr;   // where the factory registered the control's id
    std::atomic<uint32_t> _nLook{0};        // kLookSelf, kLookInside; any thread sets, the UI thread takes
    OZRect _rcReach;
    uint32_t _nReachAt = 0;   // OZPlaceCache::Count() when _rcReach was worked out; 0 never
};
