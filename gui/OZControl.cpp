#include "gui/OZControl.h"

#include "core/objects/OZWinUIContext.h"
#include "core/system/OZClock.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZDamage.h"
#include "gui/OZPlaceCache.h"
#include "gui/OZWinUI.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

OZControl* OZControl::_pHovered = nullptr;
OZControl* OZControl::_pCaptured = nullptr;
OZControl* OZControl::_pDragTarget = nullptr;
OZControl* OZControl::_pActing = nullptr;
std::atomic<OZControl::PFNUNLINK> OZControl::_spfnUnlink{nullptr};

namespace {

int32_t Clamp(int32_t arg_nValue, int32_t arg_nMin, int32_t arg_nMax)
{
    return arg_nValue < arg_nMin ? arg_nMin : std::min(arg_nValue, arg_nMax);
}

uint64_t UserValueOf(const OZAnimator& arg_rAnimator)
{
    return reinterpret_cast<uintptr_t>(&arg_rAnimator);
}

// 0 for an animator not made: no listener was given that user value.
uint64_t UserValueOf(const std::unique_ptr<OZAnimator>& arg_rpAnimator)
{
    return reinterpret_cast<uintptr_t>(arg_rpAnimator.get());
}

uint32_t DurationOf(const std::unique_ptr<OZAnimator>& arg_rpAnimator)
{
    return arg_rpAnimator ? arg_rpAnimator->GetDuration() : 0;
}

// An animator that never ticks, with the settings of one made for a control: taking it changes
// nothing a control not yet holding one shows.
bool IsIdleDefault(const OZAnimator& arg_rAnimator)
{
    return arg_rAnimator.GetDuration() == 0 && arg_rAnimator.GetMode() == OZAnimator::kSine &&
           arg_rAnimator.GetK() == 1.0f && arg_rAnimator.GetValue() == 0.0f && !arg_rAnimator.IsReversed() &&
           !arg_rAnimator.IsLooping();
}

}   // namespace

OZControl::OZControl(OZControl* arg_pParent)
    : _pSelf(this), _hCursor(OZWinUI::SystemCursor(32512)), _nThreadId(GetCurrentThreadId())
{
    if (arg_pParent)
        arg_pParent->ChildAdd(this);
}

OZControl::~OZControl()
{
    _evDestroy.Fire<OZControl*>(this);
    if (!_vpChildren.empty())
    {
        OZVector<OZControl*> vpChildren;
        vpChildren.reserve(_vpChildren.size());
        for (OZWinUIObject* pChild : _vpChildren)
        {
            if (auto* pControl = dynamic_cast<OZControl*>(pChild))
                vpChildren.push_back(pControl);
        }
        ChildrenRemove(vpChildren);
    }
    if (OZControl* pParent = _ParentControl())
        pParent->ChildRemove(this);
    // A dead control leaves no name behind.
    if (_pRegistry)
        _pRegistry->UnregisterControl(this);
    // The trackers never name a dead control.
    if (_pHovered == this)
        _pHovered = nullptr;
    if (_pCaptured == this)
        _pCaptured = nullptr;
    if (_pDragTarget == this)
        _pDragTarget = nullptr;
    if (_pActing == this)
        _pActing = nullptr;
    for (const std::unique_ptr<OZAnimator>* ppAnimator : {&_pAnimShow, &_pAnimMove, &_pAnimSize})
    {
        if (*ppAnimator)
            (*ppAnimator)->Stop();
    }
}

void OZControl::_BeforeDelete()
{
    if (!_bLinked.exchange(0))
        return;
    if (PFNUNLINK pfnUnlink = _spfnUnlink.load())
        pfnUnlink(this);
}

void OZControl::Retire()
{
    _bRetired.store(1, std::memory_order_relaxed);
    if (_bLinked.exchange(0))
    {
        if (PFNUNLINK pfnUnlink = _spfnUnlink.load())
            pfnUnlink(this);
    }
    if (_pRegistry)
    {
        _pRegistry->UnregisterControl(this);
        _pRegistry = nullptr;
    }
    for (OZWinUIObject* pChild : _vpChildren)
    {
        if (auto* pControl = dynamic_cast<OZControl*>(pChild))
            pControl->Retire();
    }
}

OZControl* OZControl::_ParentControl() const
{
    return dynamic_cast<OZControl*>(_pParent);
}

// ------------------------------------------------------------------ tree

void OZControl::ChildAdd(OZControl* arg_pChild)
{
    // A control without a parent stands in no list of children (every new one): the search of a list
    // that may hold thousands is left to a control that already has a parent.
    if (!arg_pChild ||
        (arg_pChild->_pParent && std::find(_vpChildren.begin(), _vpChildren.end(), arg_pChild) != _vpChildren.end()))
        return;
    arg_pChild->AddRef();
    if (OZControl* pOldParent = arg_pChild->_ParentControl())
    {
        pOldParent->_ShadowRemove(arg_pChild);
        pOldParent->ChildRemove(arg_pChild);
    }
    arg_pChild->_pParent = this;
    arg_pChild->SetRenderer(_piRenderer);
    {
        OZWinUI::OZLock lock;
        _vpChildren.push_back(arg_pChild);
    }
    OZPlaceCache::Moved();
    _ShadowAdd(arg_pChild);
    if (arg_pChild->_nAlign != kAlignNone || arg_pChild->_nAnchors != 0)
    {
        arg_pChild->_TakeAnchors();
        arg_pChild->Layout();
    }
}

void OZControl::ChildRemove(OZControl* arg_pChild)
{
    // From the back: children removed last-first (a list emptied) then cost one step each.
    auto it = std::find(_vpChildren.rbegin(), _vpChildren.rend(), arg_pChild);
    if (!arg_pChild || it == _vpChildren.rend())
        return;
    {
        OZWinUI::OZLock lock;
        _vpChildren.erase(std::next(it).base());
    }
    OZPlaceCache::Moved();
    // The hint of a control that goes, or of one inside it, goes with it (while the way up to the
    // window still stands).
    for (OZControl* p = _pHovered; p; p = p->_ParentControl())
    {
        if (p == arg_pChild)
        {
            _pHovered->HideHint();
            break;
        }
    }
    arg_pChild->_Detach();
    _ShadowRemove(arg_pChild);
    // A removed child that lives on (moved elsewhere, or held by someone) must not reach this
    // control again through its old parent pointer.
    if (arg_pChild->_pParent == this)
        arg_pChild->_pParent = nullptr;
    arg_pChild->Release();
}

namespace {

// The focus mark on the control or on anything inside it: the frame marks the one control that holds
// the keys, so only such a child has a focus to give up.
bool HoldsFocus(const OZControl* arg_pControl)
{
    if (arg_pControl->IsFocused())
        return true;
    for (size_t i = 0; i < arg_pControl->GetChildCount(); ++i)
    {
        const auto* pChild = dynamic_cast<const OZControl*>(arg_pControl->GetChild(i));
        if (pChild && HoldsFocus(pChild))
            return true;
    }
    return false;
}

}   // namespace

void OZControl::ChildrenRemove(const OZVector<OZControl*>& arg_rvpChildren)
{
    OZVector<const OZWinUIObject*> vpAsked(arg_rvpChildren.begin(), arg_rvpChildren.end());
    std::sort(vpAsked.begin(), vpAsked.end());
    vpAsked.erase(std::unique(vpAsked.begin(), vpAsked.end()), vpAsked.end());
    const auto Asked = [&vpAsked](const OZWinUIObject* arg_pChild) {
        return std::binary_search(vpAsked.begin(), vpAsked.end(), arg_pChild);
    };
    // Those found leave the list together, in their order.
    OZVector<OZControl*> vpGoing;
    vpGoing.reserve(std::min(vpAsked.size(), _vpChildren.size()));
    {
        OZWinUI::OZLock lock;
        auto itKept = _vpChildren.begin();
        for (OZWinUIObject* pChild : _vpChildren)
        {
            if (Asked(pChild))
                vpGoing.push_back(static_cast<OZControl*>(pChild));
            else
                *itKept++ = pChild;
        }
        _vpChildren.erase(itKept, _vpChildren.end());
    }
    if (vpGoing.empty())
        return;
    OZPlaceCache::Moved();
    // Every control asked for was a child (the usual case): the sorted request names those that go.
    if (vpGoing.size() != vpAsked.size())
    {
        vpAsked.assign(vpGoing.begin(), vpGoing.end());
        std::sort(vpAsked.begin(), vpAsked.end());
    }
    // The hint of a control that goes, or of one inside it, goes with it (while the way up to the
    // window still stands).
    for (OZControl* p = _pHovered; p; p = p->_ParentControl())
    {
        if (Asked(p))
        {
            _pHovered->HideHint();
            break;
        }
    }
    if (!_vpShadows.empty())
    {
        OZWinUI::OZLock lock;
        _vpShadows.erase(
            std::remove_if(_vpShadows.begin(), _vpShadows.end(),
                           [&](OZControl* arg_pShadow) { return arg_pShadow->_pParent == this && Asked(arg_pShadow); }),
            _vpShadows.end());
    }
    // The redraw each child would ask this control for is asked once; then each child is detached
    // and released as ChildRemove does it.
    Invalidate();
    for (OZControl* pChild : vpGoing)
    {
        pChild->_LeaveTrackers();
        if (HoldsFocus(pChild))
            pChild->KillFocus(pChild);
        if (pChild->_pParent == this)
            pChild->_pParent = nullptr;
        pChild->Release();
    }
}

void OZControl::ChildToBack(OZControl* arg_pChild)
{
    auto it = std::find(_vpChildren.begin(), _vpChildren.end(), arg_pChild);
    if (it == _vpChildren.end())
        return;
    OZWinUI::OZLock lock;
    _vpChildren.erase(it);
    _vpChildren.insert(_vpChildren.begin(), arg_pChild);
}

void OZControl::_ShadowAdd(OZControl* arg_pChild)
{
    if (!arg_pChild || arg_pChild->_pParent != this || !arg_pChild->_bShadow ||
        std::find(_vpShadows.begin(), _vpShadows.end(), arg_pChild) != _vpShadows.end())
        return;
    OZWinUI::OZLock lock;
    _vpShadows.push_back(arg_pChild);
    OZPlaceCache::Moved();
}

void OZControl::_ShadowRemove(OZControl* arg_pChild)
{
    if (!arg_pChild || arg_pChild->_pParent != this)
        return;
    auto it = std::find(_vpShadows.begin(), _vpShadows.end(), arg_pChild);
    if (it == _vpShadows.end())
        return;
    OZWinUI::OZLock lock;
    _vpShadows.erase(it);
    OZPlaceCache::Moved();
}

// ------------------------------------------------------------------ requests passed up

void OZControl::Invalidate()
{
    if (OZControl* pParent = _ParentControl())
        pParent->Invalidate();
}

void OZControl::InvalidateLook()
{
    // The shadow lies outside the bounds.
    if (_bShadow)
    {
        Invalidate();
        return;
    }
    _nLook.fetch_or(kLookSelf, std::memory_order_release);
    if (OZControl* pParent = _ParentControl())
        pParent->_LookInside();
}

void OZControl::_LookInside()
{
    _nLook.fetch_or(kLookInside, std::memory_order_release);
    if (OZControl* pParent = _ParentControl())
        pParent->_LookInside();
}

void OZControl::_CollectLook(OZDamage& arg_rDamage)
{
    const uint32_t nLook = _nLook.exchange(0, std::memory_order_acq_rel);
    if (nLook & kLookSelf)
        arg_rDamage.Add(GetAbsoluteRect());
    if (nLook & kLookInside)
    {
        for (OZWinUIObject* pChild : _vpChildren)
            static_cast<OZControl*>(pChild)->_CollectLook(arg_rDamage);
    }
}

void OZControl::SetFocus(OZControl* arg_pControl)
{
    if (OZControl* pParent = _ParentControl())
        pParent->SetFocus(arg_pControl);
}

void OZControl::KillFocus(OZControl* arg_pControl)
{
    if (OZControl* pParent = _ParentControl())
        pParent->KillFocus(arg_pControl);
}

void OZControl::ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate,
                         const OZPoint* arg_pPoint)
{
    OZControl* pParent = _ParentControl();
    if (!pParent)
        return;
    if (arg_sText.empty())
        pParent->ShowHint(_sHint, _bHintFlag, arg_bImmediate, arg_pPoint);
    else
        pParent->ShowHint(arg_sText, arg_bFlag, arg_bImmediate, arg_pPoint);
}

void OZControl::HideHint()
{
    if (OZControl* pParent = _ParentControl())
        pParent->HideHint();
}

uint32_t OZControl::GetCursorPos(OZPoint& arg_rPoint, uint32_t arg_bFlag)
{
    OZControl* pParent = _ParentControl();
    return pParent ? pParent->GetCursorPos(arg_rPoint, arg_bFlag) : 0;
}

OZForm* OZControl::GetForm(uint32_t arg_bTopmost)
{
    OZControl* pParent = _ParentControl();
    return pParent ? pParent->GetForm(arg_bTopmost) : nullptr;
}

void OZControl::SetHint(const OZStrW& arg_sText, uint32_t arg_bFlag)
{
    const bool bChanged = arg_sText != _sHint || arg_bFlag != _bHintFlag;
    _sHint = arg_sText;
    _bHintFlag = arg_bFlag;
    if (!bChanged || !_pHovered)
        return;
    // The hint of the control under the pointer, up or on its way, takes the new text: the old one
    // goes at once, the new one comes after the usual delay. A control without a hint of its own
    // shows the nearest one above it (a deck's buttons show the deck's), so that one follows too.
    OZControl* pShown = _pHovered;
    while (pShown && pShown != this && pShown->_sHint.empty())
        pShown = pShown->_ParentControl();
    if (pShown != this)
        return;
    OZControl* pHovered = _pHovered;
    pHovered->HideHint();
    pHovered->ShowHint(pHovered->_sHint, pHovered->_bHintFlag, 0, nullptr);
}

void OZControl::Capture(uint32_t arg_bOn)
{
    OZControl* pParent = _ParentControl();
    if (!pParent)
        return;
    if (!arg_bOn)
        pParent->KillFocus(this);
    else if (_bVisible && _bEnabled && _bCapture)
        pParent->SetFocus(this);
}

void OZControl::SetEnabled(uint32_t arg_bEnabled)
{
    if (arg_bEnabled == _bEnabled)
        return;
    _bEnabled = arg_bEnabled;
    if (!arg_bEnabled)
        Capture(0);
    Invalidate();
}

// ------------------------------------------------------------------ layout

void OZControl::SetBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
{
    int32_t nX = Clamp(arg_nX, _nMinX, _nMaxX);
    int32_t nY = Clamp(arg_nY, _nMinY, _nMaxY);
    int32_t nWidth = Clamp(arg_nWidth, _nMinW, _nMaxW);
    int32_t nHeight = Clamp(arg_nHeight, _nMinH, _nMaxH);

    if (_pParent)
        _ApplyDock(*_pParent->GetBounds(), nX, nY, nWidth, nHeight);

    const bool bMoved = nX != _rcBounds.left || nY != _rcBounds.top;
    const bool bSized = nWidth != _rcBounds.width || nHeight != _rcBounds.height;
    _rcBounds = OZRect(nX, nY, nWidth, nHeight);
    if (bMoved || bSized)
        OZPlaceCache::Moved();
    if (bMoved)
    {
        Invalidate();
        _evMove.Fire<const OZPoint&>(OZPoint(nX, nY));
    }
    if (bSized)
    {
        _nDirty |= kDirtySize;
        Invalidate();
        const OZVector<OZWinUIObject*> vpChildren = _vpChildren;
        for (OZWinUIObject* pChild : vpChildren)
            pChild->Layout();
        OnSize(nWidth, nHeight);
        _evSize.Fire<const OZSize&>(OZSize(nWidth, nHeight));
    }
}

void OZControl::Layout()
{
    if (!_pParent)
        return;
    const OZRect rcParent = *_pParent->GetBounds();
    if (_nAnchors != 0)
    {
        const OZRect rc = _AnchoredIn(rcParent);
        SetBounds(rc.left, rc.top, rc.width, rc.height);
        return;
    }
    switch (_nAlign)
    {
    case kAlignLeft: SetBounds(0, 0, _rcBounds.width, rcParent.height); break;
    case kAlignTop: SetBounds(0, 0, rcParent.width, _rcBounds.height); break;
    case kAlignRight: SetBounds(rcParent.width - _rcBounds.width, 0, _rcBounds.width, rcParent.height); break;
    case kAlignBottom: SetBounds(0, rcParent.height - _rcBounds.height, rcParent.width, _rcBounds.height); break;
    case kAlignFill: SetBounds(0, 0, rcParent.width, rcParent.height); break;
    default: break;
    }
}

void OZControl::_TakeAnchors()
{
    if (_nAnchors != 0 && _pParent)
        _TakeAnchorsIn(*_pParent->GetBounds());
}

void OZControl::Place(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (DurationOf(_pAnimMove) == 0 && DurationOf(_pAnimSize) == 0)
    {
        SetBounds(arg_nX, arg_nY, arg_nWidth, arg_nHeight);
        _TakeAnchors();
        return;
    }
    if (arg_nX != _apMove.nTargetX || arg_nY != _apMove.nTargetY)
    {
        _apMove.nStartX = _apMove.nCurX;
        _apMove.nStartY = _apMove.nCurY;
        _apMove.nTargetX = arg_nX;
        _apMove.nTargetY = arg_nY;
        if (_pAnimMove)
            _pAnimMove->Start(0, 0);
    }
    if (arg_nWidth != _apSize.nTargetX || arg_nHeight != _apSize.nTargetY)
    {
        _apSize.nStartX = _apSize.nCurX;
        _apSize.nStartY = _apSize.nCurY;
        _apSize.nTargetX = arg_nWidth;
        _apSize.nTargetY = arg_nHeight;
        if (_pAnimSize)
            _pAnimSize->Start(0, 0);
    }
}

void OZControl::MoveTo(int32_t arg_nX, int32_t arg_nY)
{
    Place(arg_nX, arg_nY, _rcBounds.width, _rcBounds.height);
}

void OZControl::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (arg_rElement.IsValid())
        CreateControls(arg_rElement, this, arg_pContext);
}

float OZControl::GetTotalAlpha() const
{
    float fAlpha = _fAlpha;
    for (const OZWinUIObject* pAncestor = _pParent; pAncestor; pAncestor = pAncestor->GetParent())
        fAlpha *= pAncestor->GetAlpha();
    return fAlpha;
}

OZRect OZControl::GetAbsoluteRect()
{
    OZRect rcPlace;
    if (OZPlaceCache::Find(this, rcPlace))
        return rcPlace;
    OZPoint ptOrigin;
    if (OZControl* pParent = _ParentControl())
    {
        const OZRect rcParent = pParent->GetAbsoluteRect();
        ptOrigin = OZPoint(rcParent.left, rcParent.top);
    }
    rcPlace = OZRect(ptOrigin.x + _rcBounds.left, ptOrigin.y + _rcBounds.top, _rcBounds.width, _rcBounds.height);
    OZPlaceCache::Keep(this, rcPlace);
    return rcPlace;
}

// ------------------------------------------------------------------ visibility and animation

void OZControl::SetAlpha(float arg_fAlpha)
{
    if (arg_fAlpha == _fAlpha)
        return;
    _fAlphaStart = _fAlpha = _fAlphaTarget = arg_fAlpha;
    Invalidate();
}

void OZControl::_VisibleDone()
{
    _evVisible.Fire<int32_t>(static_cast<int32_t>(_bVisible));
    if (!_bVisible && _bReleaseHidden)
        OZWinUI::ReleaseLater(this);
}

void OZControl::SetVisible(uint32_t arg_bVisible)
{
    if (arg_bVisible == _bVisible)
        return;
    if (!arg_bVisible)
        Capture(0);
    _bVisible = arg_bVisible;
    const float fTarget = arg_bVisible ? 1.0f : 0.0f;
    if (DurationOf(_pAnimShow) != 0)
    {
        _fAlphaTarget = fTarget;
        _fAlphaStart = _fAlpha;
        _pAnimShow->Start(0, 0);
        return;
    }
    if (_fAlpha != fTarget)
    {
        _fAlphaStart = _fAlpha = _fAlphaTarget = fTarget;
        Invalidate();
    }
    _VisibleDone();
}

void OZControl::_TakeAnimator(OZAnimator& arg_rMember, const OZAnimator& arg_rAnimator, OZAnimator* arg_pPrevious)
{
    if (arg_pPrevious)
        *arg_pPrevious = arg_rMember;
    arg_rMember = arg_rAnimator;
    // An animator without a duration never ticks, and only taking another animator can give it one:
    // listening to it would only cost each of thousands of list items two pieces of memory more.
    if (arg_rMember.GetDuration() != 0)
        arg_rMember.AddListener(OZAutoInterface<IOnAnimation>(this, 0), UserValueOf(arg_rMember));
}

OZAnimator& OZControl::_Made(std::unique_ptr<OZAnimator>& arg_rpAnimator)
{
    if (!arg_rpAnimator)
        arg_rpAnimator = std::make_unique<OZAnimator>(0, nullptr, 1.0f, OZAnimator::kSine);
    return *arg_rpAnimator;
}

void OZControl::_TakeAnimator(std::unique_ptr<OZAnimator>& arg_rpMember, const OZAnimator& arg_rAnimator,
                              OZAnimator* arg_pPrevious)
{
    if (arg_rpMember || !IsIdleDefault(arg_rAnimator))
    {
        _TakeAnimator(_Made(arg_rpMember), arg_rAnimator, arg_pPrevious);
        return;
    }
    if (arg_pPrevious)
        *arg_pPrevious = OZAnimator(0, nullptr, 1.0f, OZAnimator::kSine);
}

void OZControl::SetAnimShow(const OZAnimator& arg_rAnimator, OZAnimator* arg_pPrevious)
{
    _TakeAnimator(_pAnimShow, arg_rAnimator, arg_pPrevious);
}

void OZControl::SetAnimMove(const OZAnimator& arg_rAnimator, OZAnimator* arg_pPrevious)
{
    _TakeAnimator(_pAnimMove, arg_rAnimator, arg_pPrevious);
}

void OZControl::SetAnimSize(const OZAnimator& arg_rAnimator, OZAnimator* arg_pPrevious)
{
    _TakeAnimator(_pAnimSize, arg_rAnimator, arg_pPrevious);
}

void OZControl::OnAnimation(float arg_fValue, uint64_t arg_nUserValue)
{
    if (arg_nUserValue == UserValueOf(_pAnimShow))
    {
        _fAlpha = _fAlphaStart + (_fAlphaTarget - _fAlphaStart) * arg_fValue;
        if (_piAlphaLaw)
            _fAlpha += _piAlphaLaw->GetOffset(arg_fValue);
        Invalidate();
        if (arg_fValue == 0.0f || arg_fValue == 1.0f)
        {
            OnVisible(_bVisible);
            _VisibleDone();
        }
    }
    else if (arg_nUserValue == UserValueOf(_pAnimMove))
    {
        _apMove.Step(arg_fValue);
        SetBounds(_apMove.nCurX, _apMove.nCurY, _rcBounds.width, _rcBounds.height);
        _TakeAnchors();
    }
    else if (arg_nUserValue == UserValueOf(_pAnimSize))
    {
        _apSize.Step(arg_fValue);
        SetBounds(_rcBounds.left, _rcBounds.top, _apSize.nCurX, _apSize.nCurY);
        _TakeAnchors();
    }
}

// ------------------------------------------------------------------ drawing

void OZControl::Render(uint32_t arg_nTime)
{
    if (_fAlpha == 0.0f || !_pParent || !_piRenderer)
        return;
    if (_nDirty != 0)
        Validate();
    if (_piFx)
        _piFx->Begin();
    // A frame that draws only some parts of the window leaves out what cannot reach them.
    if (!OZPaintLimit::IsActive() || OZPaintLimit::Reaches(GetAbsoluteRect()))
        Paint(arg_nTime);
    _DrawChildren(arg_nTime);
    if (_piFx)
        _piFx->End();
}

namespace {

// At least 2 x 2 pixels of the child's bounds inside (0, 0) to (width - 1, height - 1) of its parent.
bool ShowsIn(const OZRect& arg_rParent, const OZRect& arg_rc)
{
    const int32_t nLeft = std::max(arg_rc.left, 0);
    const int32_t nRight = std::min(arg_rc.right, arg_rParent.width - 1);
    const int32_t nTop = std::max(arg_rc.top, 0);
    const int32_t nBottom = std::min(arg_rc.bottom, arg_rParent.height - 1);
    return nRight - nLeft + 1 >= 2 && nBottom - nTop + 1 >= 2;
}

}   // namespace

void OZControl::_DrawChildren(uint32_t arg_nTime)
{
    for (size_t i = 0; i < _vpShadows.size(); ++i)
    {
        OZControl* pShadow = _vpShadows[i];
        if (ShowsIn(_rcBounds, *pShadow->GetBounds()))
            pShadow->DrawShadow(arg_nTime);
    }
    // A part of the window far from a whole branch (a strip, a device) costs no walk through it.
    const bool bLimited = OZPaintLimit::IsActive();
    for (size_t i = 0; i < _vpChildren.size() && !OZPaintStop::Now(); ++i)
    {
        auto* pChild = static_cast<OZControl*>(_vpChildren[i]);
        if (ShowsIn(_rcBounds, *pChild->GetBounds()) && (!bLimited || OZPaintLimit::Reaches(pChild->_Reach())))
            pChild->Render(arg_nTime);
    }
}

const OZRect& OZControl::_Reach()
{
    const uint32_t nNow = OZPlaceCache::Count();
    if (_nReachAt == nNow)
        return _rcReach;
    OZRect rcReach = GetAbsoluteRect();
    if (!_vpShadows.empty())
    {
        // A shadow falls wherever its lamp throws it.
        constexpr int32_t kFar = 1 << 28;
        rcReach = OZRect(-kFar, -kFar, 2 * kFar, 2 * kFar);
    }
    else
    {
        // As _DrawChildren walks them.
        for (OZWinUIObject* pObject : _vpChildren)
        {
            auto* pChild = static_cast<OZControl*>(pObject);
            if (ShowsIn(_rcBounds, *pChild->GetBounds()))
                rcReach = OZDamage::Union(rcReach, pChild->_Reach());
        }
    }
    _rcReach = rcReach;
    _nReachAt = nNow;
    return _rcReach;
}

void OZControl::Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget, const OZPoint& arg_ptOffset)
{
    if (!arg_piTarget)
        return;
    if (_nDirty != 0)
        Validate();
    const OZRect rcSaved = _rcBounds;
    OZWinUIObject* pSavedParent = _pParent;
    _rcBounds = OZRect(arg_ptOffset.x, arg_ptOffset.y, rcSaved.width, rcSaved.height);
    _pParent = nullptr;
    OZPlaceCache::Moved();
    const uint32_t nTime = OZClock::Milliseconds();
    Paint(nTime);
    _DrawChildren(nTime);
    _rcBounds = rcSaved;
    _pParent = pSavedParent;
    OZPlaceCache::Moved();
}
