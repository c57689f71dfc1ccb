/*
 * Runs a scroll bar made of two end buttons and a draggable handle, converting between a scroll
 * fraction and the handle's place. SetPosition turns content size and fraction into the handle's
 * length and start, and hides the bar when the content fits the view. A drag goes the other way:
 * _OnHandleDrag fires a fraction into the scroll event but leaves the handle where it is until
 * SetPosition is called. Both subtract the button sizes that SetThickness sets, so the thickness
 * comes first.
 */
#include "gui/controls/OZScrollBar.h"

#include "core/objects/OZMethod.h"
#include "gui/OZSkin.h"

#include <cmath>

namespace {

// Where the handle stood when the current drag began (one drag at a time in the process).
OZPoint g_ptDragStart;

}   // namespace

void OZScrollBar::OZHandle::OnMouseLeave(const OZModifiers& arg_rModifiers)
{
    // While dragged the pointer often slips off the thumb: it keeps its pressed look.
    if (_pCaptured == this)
        return;
    OZButton::OnMouseLeave(arg_rModifiers);
}

OZScrollBar::OZScrollBar(uint32_t arg_bHorizontal, const OZAutoInterface<IEvent>& arg_piScroll,
                         const OZAutoInterface<IEvent>& arg_piKey, const OZAutoInterface<IEvent>& arg_piWheel,
                         const OZAutoInterface<IEvent>& arg_piClick)
    : OZImage(nullptr),
      _bHorizontal(arg_bHorizontal ? 1 : 0),
      _pPrev(new OZButton(this)),
      _pNext(new OZButton(this)),
      _pHandle(new OZHandle(this)),
      _piScroll(arg_piScroll)
{
    // The child lists hold the parts.
    _pPrev->Release();
    _pNext->Release();
    _pHandle->Release();
    SetEnabled(1);
    SetVisible(0);

    // The number registered with the click tells the buttons apart: 1 for the previous one, 0 for
    // the next.
    _pPrev->_evClick.Add(arg_piClick, 1);
    _pNext->_evClick.Add(arg_piClick, 0);
    // Key and wheel handlers are registered with the bar's address, the same for all three parts:
    // it identifies the bar, not the part.
    const uint64_t nSelf = reinterpret_cast<uintptr_t>(this);
    for (OZButton* pPart : {_pPrev, _pNext, static_cast<OZButton*>(_pHandle)})
    {
        pPart->_evKeyDown.Add(arg_piKey, nSelf);
        pPart->_evMouseWheel.Add(arg_piWheel, nSelf);
    }
    OZMethodValue2<OZScrollBar, const OZSize&, uint32_t>::Connect(_pHandle->_evDragMove, this,
                                                                  &OZScrollBar::_OnHandleDrag);

    _SetAlign(this, _bHorizontal ? kAlignBottom : kAlignRight);
    _SetAlign(_pPrev, _bHorizontal ? kAlignLeft : kAlignTop);
    _SetAlign(_pNext, _bHorizontal ? kAlignRight : kAlignBottom);
}

void OZScrollBar::_SetAlign(OZControl* arg_pControl, uint32_t arg_nAlign)
{
    // An unchanged alignment returns here and costs no new layout.
    if (arg_pControl->GetAlign() == arg_nAlign)
        return;
    arg_pControl->SetAlign(arg_nAlign);
    arg_pControl->Layout();
}

OZButton* OZScrollBar::GetPart(uint32_t arg_nPart) const
{
    switch (arg_nPart)
    {
    case kPrev: return _pPrev;
    case kNext: return _pNext;
    case kHandle: return _pHandle;
    default: return nullptr;
    }
}

void OZScrollBar::SetThickness(int32_t arg_nThickness)
{
    if (!_pParent)
        return;
    const OZRect rcParent = *_pParent->GetBounds();
    const int32_t t = arg_nThickness;
    if (_bHorizontal)
    {
        // The bar is placed before its parts, because the next button's position is computed from
        // the bar's own new bounds.
        Place(0, rcParent.height - t, rcParent.width, t);
        _pPrev->Place(0, 0, t, t);
        _pNext->Place(_rcBounds.width - t, 0, t, t);
        _pHandle->Place(t, 0, t, t);
    }
    else
    {
        Place(rcParent.width - t, 0, t, rcParent.height);
        _pPrev->Place(0, 0, t, t);
        _pNext->Place(0, _rcBounds.height - t, t, t);
        _pHandle->Place(0, t, t, t);
    }
}

void OZScrollBar::SetPosition(const OZSize& arg_rContent, float arg_fFraction)
{
    // This return leaves the visibility as it was, unlike the one below, which hides the bar.
    if (!_bAllowed || !_pParent)
        return;
    const OZRect rcParent = *_pParent->GetBounds();
    const int32_t nView = _bHorizontal ? rcParent.width : rcParent.height;
    const int32_t nContent = _bHorizontal ? arg_rContent.width : arg_rContent.height;
    if (nView == 0 || nContent == 0 || nView >= nContent)
    {
        SetVisible(0);
        return;
    }
    // A fraction that is not a number puts the handle at the start rather than nowhere.
    const double f = std::isnan(arg_fFraction) ? 0.0 : static_cast<double>(arg_fFraction);
    const OZRect& rcPrev = *_pPrev->GetBounds();
    const OZRect& rcNext = *_pNext->GetBounds();
    const int32_t nPrev = _bHorizontal ? rcPrev.width : rcPrev.height;
    const int32_t nNext = _bHorizontal ? rcNext.width : rcNext.height;
    const int32_t nTrack = nView - nNext - nPrev;
    // The handle takes the share of the track that the view takes of the content. With a view of
    // 200, content of 800 and buttons of 16, the track is 168 and the handle 42. The product is
    // formed in double, since two large ints could overflow.
    int32_t nLength = static_cast<int32_t>(static_cast<double>(nTrack) * nView / nContent);
    if (nLength < _nMinHandle)
        nLength = _nMinHandle;
    // The fraction spreads over the track left free by the handle, then skips the previous button.
    // Continuing the example, 0.5 gives (168 - 42) * 0.5 + 16 = 79.
    const int32_t nStart = static_cast<int32_t>(static_cast<double>(nTrack - nLength) * f + nPrev);
    const OZRect& rcHandle = *_pHandle->GetBounds();
    if (_bHorizontal)
        _pHandle->Place(nStart, 0, nLength, rcHandle.height);
    else
        _pHandle->Place(0, nStart, rcHandle.width, nLength);
    SetVisible(1);
}

void OZScrollBar::SetPartColors(const OZSkinColors& arg_rColors, uint32_t arg_nState, uint32_t arg_nPart)
{
    if (OZButton* pPart = GetPart(arg_nPart))
        pPart->SetColors(arg_rColors, arg_nState);
}

void OZScrollBar::SetPartIconColors(const OZSkinColors& arg_rColors, uint32_t arg_nPart)
{
    // Null for an unknown part number, which is then ignored.
    OZButton* pPart = GetPart(arg_nPart);
    if (!pPart)
        return;
    for (uint32_t s = 0; s < 3; ++s)
        pPart->GetIconLook().SetColors(arg_rColors, s);
    pPart->Invalidate();
}

void OZScrollBar::_OnHandleDrag(const OZSize& arg_rOffset, uint32_t arg_bStart)
{
    const OZRect& rcHandle = *_pHandle->GetBounds();
    // Offsets count from the start of the drag, while SetPosition may move the handle in between;
    // adding them to its current place would count the movement twice.
    if (arg_bStart)
        g_ptDragStart = OZPoint(rcHandle.left, rcHandle.top);
    const OZRect& rcPrev = *_pPrev->GetBounds();
    const OZRect& rcNext = *_pNext->GetBounds();
    int32_t nPos, nTrack;
    if (_bHorizontal)
    {
        // The inverse of SetPosition: a handle of 42 that started at 79 and was dragged by 21
        // gives 79 - 16 + 21 = 84 on a free track of 200 - 16 - 16 - 42 = 126, so about 0.67 is
        // fired.
        nPos = g_ptDragStart.x - rcPrev.width + arg_rOffset.width;
        nTrack = _rcBounds.width - rcNext.width - rcPrev.width - rcHandle.width;
    }
    else
    {
        nPos = g_ptDragStart.y - rcPrev.height + arg_rOffset.height;
        nTrack = _rcBounds.height - rcNext.height - rcPrev.height - rcHandle.height;
    }
    // A handle that fills its track has nowhere to go: no fraction (it would be infinite or NaN).
    if (nTrack <= 0)
        return;
    // An event that does not take a float value is skipped. The second argument tells the receiver
    // which axis to scroll: 1 for horizontal, 0 for vertical.
    if (auto* piScroll = dynamic_cast<IEventValue1<float>*>(_piScroll.PObject()))
        piScroll->Fire(static_cast<float>(nPos) / static_cast<float>(nTrack), _bHorizontal);
}
