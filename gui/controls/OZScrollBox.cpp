/*
 * Scrolls a plane of child controls behind a box by moving the children themselves, and turns the
 * input of its two bars into scroll positions. Requests arrive as fractions from 0 to 1; they
 * become a pixel offset at once, or a glide whose ticks come back through OnAnimation, and both
 * ways end in _SetOffset. The offset, the content size and the children's bounds belong together:
 * a scrolled child's bounds already contain the offset, so measuring has to take it out again.
 * After a change of the content or the box, the offsets are clamped first and the bars told
 * afterwards, because the fractions are computed from the offsets.
 */
#include "gui/controls/OZScrollBox.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZDamage.h"
#include "gui/OZSkin.h"

#include <algorithm>
#include <cmath>

namespace {

template <class T> OZAutoInterface<IEvent> MakeAdapter(OZScrollBox* arg_pBox)
{
    // A new adapter starts with its creator's reference. The holder takes its own, so the
    // creator's is dropped here and the returned holder alone keeps the adapter alive.
    T* pAdapter = new T(arg_pBox);
    OZAutoInterface<IEvent> piAdapter(pAdapter);
    pAdapter->Release();
    return piAdapter;
}

float Clamp01(float arg_f)
{
    // The result is later multiplied and cast to int32_t, which is undefined for a NaN, so none
    // may get past this point.
    if (std::isnan(arg_f))
        return 0.0f;
    // For example 1.3 becomes 1 and -0.1 becomes 0, so callers may add a step to a position
    // without checking the ends.
    return std::min(1.0f, std::max(0.0f, arg_f));
}

}   // namespace

// ------------------------------------------------------------------ adapters

void OZScrollBox::OZOnElementKey::Fire(const OZKey& arg_rKey, uint64_t arg_nUserValue)
{
    // The user value is the bar's address stored as an integer; the box compares it with its own
    // bars to choose the axis.
    _pBox->_OnElementKey(arg_rKey, reinterpret_cast<OZScrollBar*>(static_cast<uintptr_t>(arg_nUserValue)));
}

void OZScrollBox::OZOnElementWheel::Fire(int32_t arg_nDelta, uint64_t arg_nUserValue)
{
    _pBox->_OnElementWheel(arg_nDelta, reinterpret_cast<OZScrollBar*>(static_cast<uintptr_t>(arg_nUserValue)));
}

void OZScrollBox::OZOnElementClickHorz::Fire(uint64_t arg_nUserValue)
{
    // With the step at 0.1 and the position at 0.5, the previous button asks for 0.4 and the next
    // one for 0.6. The position is where the content is now, so a click during a glide counts from
    // there and not from the glide's target.
    const float fStep = _pBox->_fStepX;
    _pBox->ScrollHorzTo(_pBox->GetHorzPos() + (arg_nUserValue ? -fStep : fStep));
}

void OZScrollBox::OZOnElementClickVert::Fire(uint64_t arg_nUserValue)
{
    const float fStep = _pBox->_fStepY;
    _pBox->ScrollVertTo(_pBox->GetVertPos() + (arg_nUserValue ? -fStep : fStep));
}

void OZScrollBox::OZOnScroll::Fire(float arg_fFraction, uint64_t arg_nUserValue)
{
    // A dragged handle takes the same path as a click, so it too glides when the scroll animation
    // has a duration, and the bar gets its position back from _ScrollTo.
    if (arg_nUserValue)
        _pBox->ScrollHorzTo(arg_fFraction);
    else
        _pBox->ScrollVertTo(arg_fFraction);
}

// ------------------------------------------------------------------ life

OZScrollBox::OZScrollBox(OZControl* arg_pParent)
    : OZImage(arg_pParent),
      _piOnKey(MakeAdapter<OZOnElementKey>(this)),
      _piOnWheel(MakeAdapter<OZOnElementWheel>(this)),
      _piOnClickHorz(MakeAdapter<OZOnElementClickHorz>(this)),
      _piOnClickVert(MakeAdapter<OZOnElementClickVert>(this)),
      _piOnScroll(MakeAdapter<OZOnScroll>(this))
{
    // Unlike a plain picture the box passes the mouse on to its content and its bars.
    SetEnabled(1);
    // The listeners were made in the initialiser list because the bars take them here.
    _pHorzBar = new OZScrollBar(1, _piOnScroll, _piOnKey, _piOnWheel, _piOnClickHorz);
    _pVertBar = new OZScrollBar(0, _piOnScroll, _piOnKey, _piOnWheel, _piOnClickVert);
    // ChildAdd visits both bars, and the vertical one has no parent yet during this first call;
    // the parent test there skips it.
    ChildAdd(_pHorzBar);
    ChildAdd(_pVertBar);
    // Gives up the creation references. From here on the child list owns the bars and the two
    // members are plain pointers.
    _pHorzBar->Release();
    _pVertBar->Release();
    Invalidate();
}

OZScrollBox::~OZScrollBox()
{
    // The glides stop first, so that no tick moves children while the box is being taken apart.
    _tweenX.anim.Stop();
    _tweenY.anim.Stop();
    OZScrollBar* pHorz = _pHorzBar;
    OZScrollBar* pVert = _pVertBar;
    // Cleared before the removals: _UpdateBars and ChildAdd test these pointers, so a call set off
    // by a removal skips the bars instead of reaching one that is gone.
    _pHorzBar = _pVertBar = nullptr;
    ChildRemove(pHorz);
    ChildRemove(pVert);
}

// ------------------------------------------------------------------ extent and offsets

void OZScrollBox::SetExtent(const OZSize* arg_pSize)
{
    // A given size is taken even when the extent is fixed. Null with a fixed extent keeps the old
    // size and only refreshes the bars.
    if (arg_pSize)
        _szContent = *arg_pSize;
    else if (!_bExtentFixed)
    {
        // Measuring starts from zero so that the content can also shrink; with no visible children
        // it stays 0 x 0.
        _szContent = OZSize(0, 0);
        for (OZWinUIObject* pChild : _vpChildren)
        {
            // The bars lie along the box's own edges, so counting them would tie the content size
            // to the box.
            if (_IsBar(pChild) || !pChild->IsVisible())
                continue;
            const OZRect& rc = *pChild->GetBounds();
            // Takes the offset out to get the unscrolled position; right and bottom are inclusive,
            // hence the 1. A child with its right edge at 149 while the offset is -50 reaches to a
            // width of 200.
            _szContent.width = std::max(_szContent.width, rc.right - _nOffsetX + 1);
            _szContent.height = std::max(_szContent.height, rc.bottom - _nOffsetY + 1);
        }
    }
    _UpdateBars();
}

void OZScrollBox::_SetOffset(uint32_t arg_bHorizontal, int32_t arg_nOffset)
{
    const int32_t nView = arg_bHorizontal ? _rcBounds.width : _rcBounds.height;
    const int32_t nContent = arg_bHorizontal ? _szContent.width : _szContent.height;
    // Offsets run from 0 down to view minus content. With a view of 100 and content of 300 the
    // lowest is -200, so -250 becomes -200. Content that fits goes back to 0.
    const int32_t nNew = nContent > nView ? std::max(arg_nOffset, nView - nContent) : 0;
    int32_t& rnOffset = arg_bHorizontal ? _nOffsetX : _nOffsetY;
    if (nNew == rnOffset)
        return;
    // The children already stand at the old offset, so they move by the difference only.
    const int32_t nDelta = nNew - rnOffset;
    // Walks a copy, so that a change of the child list set off by a move does not break the loop.
    const OZVector<OZWinUIObject*> vpChildren = _vpChildren;
    for (OZWinUIObject* pChild : vpChildren)
    {
        auto* pControl = dynamic_cast<OZControl*>(pChild);
        // The bars keep their place at the edges while the content passes under them.
        if (!pControl || _IsBar(pChild))
            continue;
        const OZRect& rc = *pControl->GetBounds();
        if (arg_bHorizontal)
            pControl->MoveTo(rc.left + nDelta, rc.top);
        else
            pControl->MoveTo(rc.left, rc.top + nDelta);
    }
    rnOffset = nNew;
}

void OZScrollBox::_SetOffsetX(int32_t arg_nOffset)
{
    _SetOffset(1, arg_nOffset);
}

void OZScrollBox::_SetOffsetY(int32_t arg_nOffset)
{
    _SetOffset(0, arg_nOffset);
}

float OZScrollBox::GetHorzPos() const
{
    // Equality belongs here too: it would make the divisor below zero.
    if (_rcBounds.width >= _szContent.width)
        return 0.0f;
    // Offset and divisor are both negative or the offset is zero: -50 / (100 - 300) gives 0.25.
    return static_cast<float>(_nOffsetX) / static_cast<float>(_rcBounds.width - _szContent.width);
}

float OZScrollBox::GetVertPos() const
{
    if (_rcBounds.height >= _szContent.height)
        return 0.0f;
    return static_cast<float>(_nOffsetY) / static_cast<float>(_rcBounds.height - _szContent.height);
}

void OZScrollBox::_UpdateBars()
{
    // Passing the current offset back in clamps it to the present sizes. If the content shrinks
    // from 300 to 150 in a view of 100, an offset of -200 becomes -50.
    _SetOffsetX(_nOffsetX);
    _SetOffsetY(_nOffsetY);
    if (_pHorzBar)
        _pHorzBar->SetPosition(_szContent, GetHorzPos());
    if (_pVertBar)
        _pVertBar->SetPosition(_szContent, GetVertPos());
}

void OZScrollBox::_ScrollTo(uint32_t arg_bHorizontal, float arg_fFraction)
{
    const float f = Clamp01(arg_fFraction);
    TWEEN& rTween = arg_bHorizontal ? _tweenX : _tweenY;
    if (rTween.anim.GetDuration() != 0)
    {
        // Starts from the position reached so far, so a new request during a glide takes over
        // without a jump.
        rTween.fStart = rTween.fCur = arg_bHorizontal ? GetHorzPos() : GetVertPos();
        rTween.fTarget = f;
        rTween.anim.Start(0, 0);
    }
    else
    {
        // Zero or negative while the content overflows: a range of -200 at 0.25 gives an offset of
        // -50. The cast drops the fraction of a pixel. When the content fits, the range may be
        // positive, and _SetOffset then makes the offset 0.
        const int32_t nRange =
            arg_bHorizontal ? _rcBounds.width - _szContent.width : _rcBounds.height - _szContent.height;
        _SetOffset(arg_bHorizontal, static_cast<int32_t>(static_cast<float>(nRange) * f));
    }
    // The bar gets the requested fraction, not the glide's current one, so its handle is placed
    // for the target while the content is still on its way.
    if (OZScrollBar* pBar = arg_bHorizontal ? _pHorzBar : _pVertBar)
        pBar->SetPosition(_szContent, f);
}

void OZScrollBox::ScrollHorzTo(float arg_fFraction)
{
    _ScrollTo(1, arg_fFraction);
}

void OZScrollBox::ScrollVertTo(float arg_fFraction)
{
    _ScrollTo(0, arg_fFraction);
}

void OZScrollBox::OnAnimation(float arg_fValue, uint64_t arg_nUserValue)
{
    // The base sees each tick too, since its own animations come through the same callback.
    OZImage::OnAnimation(arg_fValue, arg_nUserValue);
    for (uint32_t bHorizontal : {1u, 0u})
    {
        TWEEN& rTween = bHorizontal ? _tweenX : _tweenY;
        // The user value is the address of the animator that ticked, which tells the two axes
        // apart.
        if (arg_nUserValue != reinterpret_cast<uintptr_t>(&rTween.anim))
            continue;
        // Blends from start to target: from 0.2 to 0.6 at a value of 0.5 gives 0.4.
        rTween.fCur = rTween.fStart + (rTween.fTarget - rTween.fStart) * arg_fValue;
        // Worked out anew at each tick, so a glide follows a change of the box or content size
        // made while it runs.
        const int32_t nRange = bHorizontal ? _rcBounds.width - _szContent.width : _rcBounds.height - _szContent.height;
        _SetOffset(bHorizontal, static_cast<int32_t>(static_cast<float>(nRange) * rTween.fCur));
    }
}

// ------------------------------------------------------------------ input from the bars

void OZScrollBox::_OnElementKey(const OZKey& arg_rKey, OZScrollBar* arg_pBar)
{
    // A null bar, or one that is not the horizontal bar, counts as vertical.
    const bool bHorz = arg_pBar && arg_pBar == _pHorzBar;
    const float fPos = bHorz ? GetHorzPos() : GetVertPos();
    const float fStep = bHorz ? _fStepX : _fStepY;
    float fTarget;
    switch (arg_rKey.nCode)
    {
    // Up, down and the page keys act only on the vertical bar, left and right only on the
    // horizontal one. Home, End, plus and minus work on both. The target may lie outside 0 to 1
    // here, as _ScrollTo clamps it.
    case VK_PRIOR:
    case VK_UP:
        if (bHorz)
            return;
        fTarget = fPos - fStep;
        break;
    case VK_NEXT:
    case VK_DOWN:
        if (bHorz)
            return;
        fTarget = fPos + fStep;
        break;
    case VK_END: fTarget = 1.0f; break;
    case VK_HOME: fTarget = 0.0f; break;
    case VK_LEFT:
        if (!bHorz)
            return;
        fTarget = fPos - fStep;
        break;
    case VK_RIGHT:
        if (!bHorz)
            return;
        fTarget = fPos + fStep;
        break;
    case VK_ADD: fTarget = fPos + fStep; break;
    case VK_SUBTRACT: fTarget = fPos - fStep; break;
    default: return;
    }
    _ScrollTo(bHorz ? 1 : 0, fTarget);
}

// Windows reports 120 for one wheel notch, so a notch moves one step and a delta of 60 half a
// step. The vertical sign is reversed because its fraction grows downwards.
void OZScrollBox::_OnElementWheel(int32_t arg_nDelta, OZScrollBar* arg_pBar)
{
    // A forward turn scrolls up on the vertical bar and right on the horizontal one.
    if (arg_pBar && arg_pBar == _pHorzBar)
        ScrollHorzTo(GetHorzPos() + static_cast<float>(arg_nDelta) * _fStepX / 120.0f);
    else
        ScrollVertTo(GetVertPos() - static_cast<float>(arg_nDelta) * _fStepY / 120.0f);
}

void OZScrollBox::OnMouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers)
{
    // The sizes decide, not whether a bar shows, so a box whose bars are not allowed still scrolls
    // with the wheel.
    if (_szContent.height > _rcBounds.height)
        _OnElementWheel(arg_nDelta, _pVertBar);
    else if (_szContent.width > _rcBounds.width)
        _OnElementWheel(arg_nDelta, _pHorzBar);
    else
        OZImage::OnMouseWheel(arg_nDelta, arg_rModifiers);
}

// ------------------------------------------------------------------ tree and drawing

void OZScrollBox::OnSize(int32_t, int32_t)
{
    // A new box size moves the limits of the offset: with content of 300, growing from 100 to 250
    // raises the lowest offset from -200 to -50. With a fixed extent only this clamping and the
    // bars are renewed.
    SetExtent(nullptr);
}

void OZScrollBox::ChildAdd(OZControl* arg_pChild)
{
    if (!arg_pChild)
        return;
    OZControl::ChildAdd(arg_pChild);
    // The added child would otherwise cover the bars. The vertical bar is raised second and so
    // ends above the horizontal one.
    for (OZScrollBar* pBar : {_pHorzBar, _pVertBar})
    {
        if (pBar && pBar->GetParent())
            pBar->GetParent()->ChildToFront(pBar);
    }
}

void OZScrollBox::Render(uint32_t arg_nTime)
{
    // Returns before Validate, so pending changes stay marked until the box can be drawn.
    if (_fAlpha == 0.0f || !_pParent || !_piRenderer)
        return;
    if (_nDirty != 0)
        Validate();
    // The effect encloses the box's picture and its children; Begin and End must stay paired, so
    // nothing may return between them.
    if (_piFx)
        _piFx->Begin();
    Paint(arg_nTime);
    {
        // The children draw only inside the view, and those that cannot reach it are not walked at
        // all: a rack list of thousands of devices draws only the few it shows.
        const OZRect rcView = OZPaintLimit::Cut(GetAbsoluteRect());
        // The limit holds for this block only and ends before the effect is closed. The bars are
        // children as well and are cut to the same view.
        const OZPaintLimit view(_piRenderer->GetWinGL(), &rcView);
        _DrawChildren(arg_nTime);
    }
    if (_piFx)
        _piFx->End();
}

// ------------------------------------------------------------------ bar looks

void OZScrollBox::SetThickness(int32_t arg_nThickness)
{
    // Both bars exist from the constructor to the destructor, so the setters from here on use them
    // without a null test.
    _pHorzBar->SetThickness(arg_nThickness);
    _pVertBar->SetThickness(arg_nThickness);
}

void OZScrollBox::SetBarsBackground(const OZStrW& arg_sName, uint32_t arg_nMap)
{
    _pHorzBar->SetImage(arg_sName, kStretch, arg_nMap);
    _pVertBar->SetImage(arg_sName, kStretch, arg_nMap);
}

void OZScrollBox::SetBarsColors(const OZSkinColors& arg_rColors)
{
    for (OZScrollBar* pBar : {_pHorzBar, _pVertBar})
    {
        // Writes straight into the bar's look, which is why the bar has to be invalidated by hand.
        arg_rColors.CopyTo(pBar->GetLook().material);
        pBar->Invalidate();
    }
}

void OZScrollBox::SetPartBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nPart, uint32_t arg_nMap)
{
    for (OZScrollBar* pBar : {_pHorzBar, _pVertBar})
    {
        // An unknown part number yields null and is ignored.
        if (OZButton* pPart = pBar->GetPart(arg_nPart))
            pPart->SetBackground(arg_sName, arg_nState, arg_nMap);
    }
}

void OZScrollBox::SetPartColors(const OZSkinColors& arg_rColors, uint32_t arg_nState, uint32_t arg_nPart)
{
    _pHorzBar->SetPartColors(arg_rColors, arg_nState, arg_nPart);
    _pVertBar->SetPartColors(arg_rColors, arg_nState, arg_nPart);
}

void OZScrollBox::SetPartIcon(const OZStrW& arg_sName, uint32_t arg_nPart, uint32_t arg_nBar, uint32_t arg_nMap)
{
    // A bar number other than 0 or 1 selects no bar, and the call does nothing.
    OZScrollBar* pBar = arg_nBar == 0 ? _pHorzBar : (arg_nBar == 1 ? _pVertBar : nullptr);
    OZButton* pPart = pBar ? pBar->GetPart(arg_nPart) : nullptr;
    if (!pPart)
        return;
    for (uint32_t s = 0; s < 3; ++s)
        pPart->SetIcon(arg_sName, arg_nMap, s, 4);
}

void OZScrollBox::SetIconColors(const OZSkinColors& arg_rColors, uint32_t arg_nPart, uint32_t arg_nBar)
{
    OZScrollBar* pBar = arg_nBar == 0 ? _pHorzBar : (arg_nBar == 1 ? _pVertBar : nullptr);
    if (pBar)
        pBar->SetPartIconColors(arg_rColors, arg_nPart);
}

void OZScrollBox::SetScrollAnim(const OZAnimator& arg_rAnimation)
{
    // Each axis takes the settings into its own animator, so both can glide independently and
    // OnAnimation can still match them by address. A duration of 0 makes scrolling jump.
    _TakeAnimator(_tweenX.anim, arg_rAnimation, nullptr);
    _TakeAnimator(_tweenY.anim, arg_rAnimation, nullptr);
}

void OZScrollBox::SetBarsShowAnim(const OZAnimator& arg_rAnimation)
{
    _pHorzBar->SetAnimShow(arg_rAnimation);
    _pVertBar->SetAnimShow(arg_rAnimation);
}

void OZScrollBox::SetPartsAnim(const OZAnimator& arg_rAnimation)
{
    for (OZScrollBar* pBar : {_pHorzBar, _pVertBar})
    {
        for (uint32_t nPart = 0; nPart < 3; ++nPart)
            pBar->GetPart(nPart)->SetAnim(arg_rAnimation);
    }
}

void OZScrollBox::SetBarsAllowed(uint32_t arg_bHorizontal, uint32_t arg_bVertical)
{
    const uint32_t abAllowed[] = {arg_bHorizontal ? 1u : 0u, arg_bVertical ? 1u : 0u};
    OZScrollBar* const apBars[] = {_pHorzBar, _pVertBar};
    for (int i = 0; i < 2; ++i)
    {
        apBars[i]->SetAllowed(abAllowed[i]);
        // Forbidding a visible bar hides it now. Allowing a hidden one does not show it here,
        // since that depends on the content size, which SetPosition judges.
        if (apBars[i]->IsVisible())
            apBars[i]->SetVisible(abAllowed[i]);
    }
}

void OZScrollBox::SetMinHandles(int32_t arg_nHorizontal, int32_t arg_nVertical)
{
    _pHorzBar->SetMinHandle(arg_nHorizontal);
    _pVertBar->SetMinHandle(arg_nVertical);
}

// ------------------------------------------------------------------ skin

void OZScrollBox::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "scrollbox", arg_rElement.GetAttrStr("style"), arg_rElement);
    // The element's own attribute comes first, then the style's.
    SetImage(arg_rElement.GetAttrStrW("bkgnd", &style), kCrop, OZAnimStyle::kDiffuse);

    OZXmlElement scroll;
    OZSkin::FindStyle(scroll, "scroll", arg_rElement.GetAttrStr("scroll", &style), OZXmlElement());
    // Without a valid scroll style the bars keep the looks they have.
    if (scroll.IsValid())
        _ReadScrollStyle(scroll, arg_rElement, 0);
    ReadAttributes(style, arg_rElement, arg_pContext);
    // The current setting is the default, so a missing key changes nothing.
    SetBarsAllowed(arg_rElement.GetAttrBool("horzbar", &style, _pHorzBar->IsAllowed() != 0) ? 1 : 0,
                   arg_rElement.GetAttrBool("vertbar", &style, _pVertBar->IsAllowed() != 0) ? 1 : 0);
    // Calls OZControl's version directly, as the picture and the attributes have been read above.
    OZControl::ReadSkin(arg_rElement, arg_pContext);
    // The content is measured once the children exist.
    SetExtent(nullptr);
}

void OZScrollBox::_ReadScrollStyle(const OZXmlElement& arg_rScroll, const OZXmlElement& arg_rFirst,
                                   uint32_t arg_bListRules)
{
    SetThickness(OZSkin::ReadInt(arg_rScroll, "thickness", nullptr, 0));
    {
        // One name for each texture map; the index is the map number passed on.
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rFirst, asNames, "bkgnd", &arg_rScroll);
        for (uint32_t i = 0; i < 6; ++i)
            SetBarsBackground(asNames[i], i);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rFirst, colors, "bkgnd", &arg_rScroll);
        SetBarsColors(colors);
    }
    // The skin keys cover states 0 and 1 of each part; the pressed and focus looks are not set
    // from here.
    const struct
    {
        const char* pszKey;
        uint32_t nState;
        uint32_t nPart;
    } aParts[] = {{"backDefPrev", 0, OZScrollBar::kPrev},     {"backOvrPrev", 1, OZScrollBar::kPrev},
                  {"backDefNext", 0, OZScrollBar::kNext},     {"backOvrNext", 1, OZScrollBar::kNext},
                  {"backDefHandle", 0, OZScrollBar::kHandle}, {"backOvrHandle", 1, OZScrollBar::kHandle}};
    for (const auto& rPart : aParts)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rFirst, asNames, rPart.pszKey, &arg_rScroll);
        for (uint32_t i = 0; i < 6; ++i)
            SetPartBackground(asNames[i], rPart.nState, rPart.nPart, i);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rFirst, colors, rPart.pszKey, &arg_rScroll);
        SetPartColors(colors, rPart.nState, rPart.nPart);
    }
    // Icons are given per bar, unlike the backgrounds above, which both bars share. The handle has
    // no icon key.
    const struct
    {
        const char* pszKey;
        uint32_t nPart;
        uint32_t nBar;
    } aIcons[] = {{"iconPrevHorz", OZScrollBar::kPrev, 0},
                  {"iconNextHorz", OZScrollBar::kNext, 0},
                  {"iconPrevVert", OZScrollBar::kPrev, 1},
                  {"iconNextVert", OZScrollBar::kNext, 1}};
    for (const auto& rIcon : aIcons)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rFirst, asNames, rIcon.pszKey, &arg_rScroll);
        for (uint32_t i = 0; i < 6; ++i)
        {
            // Under the list's rules the other names are read but not applied, so those maps stay
            // as they were.
            if (!arg_bListRules || i == OZAnimStyle::kDiffuse)
                SetPartIcon(asNames[i], rIcon.nPart, rIcon.nBar, i);
        }
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rFirst, colors, rIcon.pszKey, &arg_rScroll);
        SetIconColors(colors, rIcon.nPart, rIcon.nBar);
    }
    // The animations and handle lengths are looked up in the scroll style alone; the first element
    // cannot override them.
    SetScrollAnim(OZSkin::FindAnim(arg_rScroll.GetAttrStr("animScroll")));
    SetPartsAnim(OZSkin::FindAnim(arg_rScroll.GetAttrStr("animParts")));
    SetBarsShowAnim(OZSkin::FindAnim(arg_rScroll.GetAttrStr("animShow")));
    // Outside the list's rules a missing key keeps the length set earlier.
    SetMinHandles(
        OZSkin::ReadInt(arg_rScroll, "minhandlehorz", nullptr, arg_bListRules ? 0 : _pHorzBar->GetMinHandle()),
        OZSkin::ReadInt(arg_rScroll, "minhandlevert", nullptr, arg_bListRules ? 0 : _pVertBar->GetMinHandle()));
}
