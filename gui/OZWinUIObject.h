#pragma once
// The common root of every control and every form: the renderer holder, the parent, the bounds with
// their limits, visibility, enabled state and opacity, dock and anchor settings, dirty bits, the
// child list, key shortcuts and the listener lists. Layout, drawing and input are declared here and
// done by the control base and the forms in their own ways.
#include "WinGL/IRenderTarget.h"
#include "core/objects/OZEventList.h"
#include "core/objects/OZGeometry.h"
#include "core/objects/OZMorph.h"
#include "core/text/OZStrW.h"
#include "gui/IDestroy.h"
#include "gui/IDrawable.h"
#include "gui/IRenderer.h"
#include "gui/OZInputTypes.h"

#include <cstdint>
#include <cstddef>
#include <limits>

static_assert(offsetof(OZRect, height) == offsetof(OZRect, width) + sizeof(int32_t) && sizeof(OZSize) == 8,
              "a rectangle's width and height pair reads as a size");

class OZWinUIObject : public IDrawable, public IDestroy
{
public:
    // Anchor bits.
    enum : uint32_t
    {
        kAnchorLeft = 1,
        kAnchorTop = 2,
        kAnchorRight = 4,
        kAnchorBottom = 8,
        kAnchorVCenter = 16,
        kAnchorHCenter = 32,
    };
    // Dock modes.
    enum : uint32_t
    {
        kAlignNone = 0,
        kAlignLeft = 1,
        kAlignTop = 2,
        kAlignRight = 3,
        kAlignBottom = 4,
        kAlignFill = 5,
    };
    // Dirty bits: everything, the size; derived classes use 4 and 8 for their own rebuilds.
    enum : uint32_t
    {
        kDirtyAll = 1,
        kDirtySize = 2,
        kDirtyImage = 4,
        kDirtyText = 8,
    };

    OZWinUIObject();
    ~OZWinUIObject() override;
    OZWinUIObject(const OZWinUIObject&) = delete;
    OZWinUIObject& operator=(const OZWinUIObject&) = delete;

    // ---- virtual operations ----
    void Draw(const OZAutoInterface<WINGL::IRenderTarget>&, const OZPoint&) override {}
    // The width and height fields of the bounds, read as a size.
    const OZSize* GetSize() override { return reinterpret_cast<const OZSize*>(&_rcBounds.width); }
    virtual void Validate() { _nDirty = 0; }
    virtual void OnMouseEnter(const OZModifiers&) {}
    virtual void OnMouseLeave(const OZModifiers&) {}
    virtual void OnMouseMove(const OZPoint&, const OZModifiers&) {}
    virtual void OnMouseDown(const OZPoint&, const OZModifiers&) {}
    virtual void OnMouseUp(const OZPoint&, const OZModifiers&) {}
    virtual void OnKeyDown(const OZKey&, const OZModifiers&) {}
    virtual void OnKeyUp(const OZKey&, const OZModifiers&) {}
    virtual void OnSize(int32_t, int32_t) {}
    // Called when a show or hide animation reaches its end.
    virtual void OnVisible(uint32_t) {}
    virtual void SetBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) = 0;
    virtual void KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) = 0;
    virtual void KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) = 0;
    virtual void Render(uint32_t arg_nTime) = 0;
    virtual void Layout() = 0;
    // Stores the holder and hands it to every child.
    virtual void SetRenderer(const OZAutoInterface<IRenderer>& arg_piRenderer);
    virtual const OZRect* GetBounds() { return &_rcBounds; }
    virtual void Place(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) = 0;
    virtual void MouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) = 0;
    virtual void MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) = 0;
    virtual void MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) = 0;
    virtual void MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) = 0;
    virtual void MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) = 0;

    // ---- non-virtual operations ----
    // Appends a copy (an equal record already listed is appended again).
    void ShortcutAdd(const OZShortcut& arg_rShortcut) { _vShortcuts.push_back(arg_rShortcut); }
    void SetBoundsRect(const OZRect& arg_rRect)
    {
        Place(arg_rRect.left, arg_rRect.top, arg_rRect.width, arg_rRect.height);
    }
    void SetSize(const OZSize& arg_rSize) { Place(_rcBounds.left, _rcBounds.top, arg_rSize.width, arg_rSize.height); }
    float GetAlpha() const { return _fAlpha; }
    OZWinUIObject* GetParent() const { return _pParent; }
    void ChildToFront(OZWinUIObject* arg_pChild);

    const OZAutoInterface<IRenderer>& GetRendererHolder() const { return _piRenderer; }
    uint32_t IsVisible() const { return _bVisible; }
    uint32_t IsEnabled() const { return _bEnabled; }
    uint32_t GetDirty() const { return _nDirty; }
    uint32_t GetAnchors() const { return _nAnchors; }
    uint32_t GetAlign() const { return _nAlign; }
    void SetAnchors(uint32_t arg_nAnchors) { _nAnchors = arg_nAnchors; }
    void SetAlign(uint32_t arg_nAlign) { _nAlign = arg_nAlign; }
    void SetReleaseHidden(uint32_t arg_bRelease) { _bReleaseHidden = arg_bRelease; }
    uint32_t IsReleaseHidden() const { return _bReleaseHidden; }
    void SetAlphaLaw(IOnMorph* arg_piLaw) { _piAlphaLaw = arg_piLaw; }
    // Minimum and maximum of x, y, width and height that SetBounds clamps to.
    void SetLimitsX(int32_t arg_nMin, int32_t arg_nMax) { _nMinX = arg_nMin, _nMaxX = arg_nMax; }
    void SetLimitsY(int32_t arg_nMin, int32_t arg_nMax) { _nMinY = arg_nMin, _nMaxY = arg_nMax; }
    void SetLimitsW(int32_t arg_nMin, int32_t arg_nMax) { _nMinW = arg_nMin, _nMaxW = arg_nMax; }
    void SetLimitsH(int32_t arg_nMin, int32_t arg_nMax) { _nMinH = arg_nMin, _nMaxH = arg_nMax; }
    size_t GetChildCount() const { return _vpChildren.size(); }
    OZWinUIObject* GetChild(size_t arg_nIndex) const { return _vpChildren[arg_nIndex]; }
    const OZVector<OZShortcut>& GetShortcuts() const { return _vShortcuts; }

    // The thirteen listener lists (see the fire points in the control base and the forms).
    OZEventList _evMouseEnter;
    OZEventList _evMouseLeave;
    OZEventList _evMouseMove;
    OZEventList _evMouseDown;
    OZEventList _evMouseUp;
    OZEventList _evKeyDown;
    OZEventList _evKeyUp;
    OZEventList _evMove;
    OZEventList _evSize;
    OZEventList _evVisible;
    OZEventList _evDestroy;
    OZEventList _evDragOver;
    OZEventList _evDrop;

protected:
    // The dock and centring rules of SetBounds against the parent's area: with anchors only the
    // centring bits apply, else the dock mode.
    void _ApplyDock(const OZRect& arg_rArea, int32_t& arg_rnX, int32_t& arg_rnY, int32_t& arg_rnWidth,
                    int32_t& arg_rnHeight) const;
    // Records the distances to the area's edges that anchored layout keeps.
    void _TakeAnchorsIn(const OZRect& arg_rArea);
    // The rectangle that the anchors and their recorded distances give in the area.
    OZRect _AnchoredIn(const OZRect& arg_rArea) const;

    static const int32_t kMin = std::numeric_limits<int32_t>::min();
    static const int32_t kMax = std::numeric_limits<int32_t>::max();

    OZAutoInterface<IRenderer> _piRenderer;
    OZWinUIObject* _pParent = nullptr;   // not counted: the parent holds the child
    OZRect _rcBounds;
    uint32_t _bReleaseHidden = 0;
    uint32_t _bVisible = 1;
    uint32_t _bEnabled = 1;
    IOnMorph* _piAlphaLaw = nullptr;
    float _fAlphaStart = 1.0f;
    float _fAlpha = 1.0f;
    float _fAlphaTarget = 1.0f;
    int32_t _nMinX = kMin, _nMaxX = kMax;
    int32_t _nMinY = kMin, _nMaxY = kMax;
    int32_t _nMinW = kMin, _nMaxW = kMax;
    int32_t _nMinH = kMin, _nMaxH = kMax;
    int32_t _nAnchorLeft = 0;
    int32_t _nAnchorTop = 0;
    int32_t _nAnchorRight = 0;
    int32_t _nAnchorBottom = 0;
    uint32_t _nAnchors = 0;
    uint32_t _nAlign = kAlignNone;
    uint32_t _nDirty = kDirtyAll;
    OZVector<OZWinUIObject*> _vpChildren;   // drawing order; each entry holds one reference
    OZVector<OZShortcut> _vShortcuts;
};
