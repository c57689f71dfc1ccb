/*
 * Lets a form draw itself into a surface of its own and composites that surface onto its parent as
 * a quad with opacity, scale, shift and rotation. Show and SetShow pick the values to reach from
 * the show style; Show starts four animators, whose ticks come back through OnAnimation and move
 * the current values. Render positions the quad, has Paint bring the surface up to date, then
 * draws the shadow and the surface over it. Paint redraws everything after an invalidation or
 * resize, otherwise only the parts that _CollectLook gathered in _damage. Size and shadow picture
 * changes merely set bits in _nDirty, which Validate works off at the next paint.
 */
#include "gui/OZFormGL.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZDamage.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

#include <algorithm>

namespace {

// The animator's address serves as its listener's user value, and OnAnimation compares addresses
// to learn which one ticked. This holds because the animators are members of _show, whose address
// stays the same for the form's whole life, even when SetShow assigns new contents.
uint64_t UserValueOf(const OZAnimator& arg_rAnimator)
{
    return reinterpret_cast<uintptr_t>(&arg_rAnimator);
}

float Clamp01(float arg_fValue)
{
    return arg_fValue < 0.0f ? 0.0f : (arg_fValue > 1.0f ? 1.0f : arg_fValue);
}

}   // namespace

OZFormGL::OZFormGL(OZForm* arg_pParent, const std::string& arg_sName, uint32_t arg_bAsChild)
    : OZForm(arg_pParent, arg_sName, arg_bAsChild)
{
    // Assigning _show to itself changes nothing here; the call is made to add the listeners and to
    // take the resting values of the default style.
    SetShow(_show);
}

OZFormGL::~OZFormGL()
{
    // The animators report to this form, so they are stopped before the members that their ticks
    // write are destroyed.
    _show.animAlpha.Stop();
    _show.animScale.Stop();
    _show.animAngle.Stop();
    _show.animTrans.Stop();
}

// ------------------------------------------------------------------ show style

void OZFormGL::SetShow(const OZShowStyle& arg_rShow)
{
    // The assignment comes first because it overwrites the animators. The listeners are then added
    // to the form's own copies, whose addresses OnAnimation compares, not to those in the
    // argument.
    _show = arg_rShow;
    for (OZAnimator* pAnimator : {&_show.animAlpha, &_show.animScale, &_show.animAngle, &_show.animTrans})
        pAnimator->AddListener(OZAutoInterface<IOnAnimation>(this, 0), UserValueOf(*pAnimator));
    const bool bOn = _bVisible != 0;
    // No animation runs here: angle, scale, shift and opacity jump to the style's resting values
    // for the current visibility. Start and target are set equal, so nothing remains to be
    // interpolated.
    _fAngleStart = _fAngle = _fAngleTarget = bOn ? _show.fAngleOn : _show.fAngleOff;
    _vScale.Set(bOn ? _show.fScaleOnX : _show.fScaleOffX, bOn ? _show.fScaleOnY : _show.fScaleOffY);
    _ptTrans.Set(bOn ? _show.nTransOnX : _show.nTransOffX, bOn ? _show.nTransOnY : _show.nTransOffY);
    _fAlphaStart = _fAlpha = _fAlphaTarget = bOn ? _show.fAlphaOn : _show.fAlphaOff;
    Invalidate();
}

void OZFormGL::SetShadow(const OZStrW& arg_sName, int32_t arg_nAltitude, OZLamp* arg_pLamp)
{
    _piLamp = OZAutoInterface<OZLamp>(arg_pLamp);
    _nAltitude = arg_nAltitude;
    // Only another picture name needs a reload. The bit defers it to Validate, which has the
    // renderer at hand during Paint.
    if (arg_sName != _lookShadow.asNames[OZAnimStyle::kDiffuse])
    {
        _lookShadow.asNames[OZAnimStyle::kDiffuse] = arg_sName;
        _nDirty |= kDirtyImage;
        Invalidate();
    }
}

void OZFormGL::Show(uint32_t arg_bVisible, uint32_t arg_bNotify)
{
    // Reduced to 0 or 1 so that the comparison works for every non-zero flag: a 4 passed to a
    // visible form counts as no change.
    arg_bVisible = arg_bVisible ? 1 : 0;
    if (arg_bVisible == _bVisible)
        return;
    _bVisible = arg_bVisible;
    if (arg_bNotify)
    {
        if (arg_bVisible)
            SetFocus(this);
        else
            KillFocus(this);
    }
    const bool bOn = arg_bVisible != 0;
    bool bAnimated = false;

    // Each of the four values follows the same pattern: the start is the value shown now, not the
    // opposite resting value. A form hidden while its fade-in stands at 0.4 therefore fades from
    // 0.4 without a jump. Where Start answers 0, nothing will tick, so the value goes to its
    // target at once.
    _fAngleTarget = bOn ? _show.fAngleOn : _show.fAngleOff;
    _fAngleStart = _fAngle;
    if (_show.animAngle.Start(0, 0))
        bAnimated = true;
    else
        _fAngleStart = _fAngle = _fAngleTarget;

    _vScale.fTargetX = bOn ? _show.fScaleOnX : _show.fScaleOffX;
    _vScale.fTargetY = bOn ? _show.fScaleOnY : _show.fScaleOffY;
    _vScale.fStartX = _vScale.fCurX;
    _vScale.fStartY = _vScale.fCurY;
    if (_show.animScale.Start(0, 0))
        bAnimated = true;
    else
        _vScale.Set(_vScale.fTargetX, _vScale.fTargetY);

    _fAlphaTarget = bOn ? _show.fAlphaOn : _show.fAlphaOff;
    _fAlphaStart = _fAlpha;
    if (_show.animAlpha.Start(0, 0))
        bAnimated = true;
    else
    {
        // Opacity alone decides when visibility is reported: here at once if it is not animated,
        // otherwise from OnAnimation when the fade ends. Each change is thus announced after the
        // opacity has arrived.
        _fAlphaStart = _fAlpha = _fAlphaTarget;
        OnVisible(arg_bVisible);
        _evVisible.Fire<int32_t>(static_cast<int32_t>(arg_bVisible));
    }

    _ptTrans.nTargetX = bOn ? _show.nTransOnX : _show.nTransOffX;
    _ptTrans.nTargetY = bOn ? _show.nTransOnY : _show.nTransOffY;
    _ptTrans.nStartX = _ptTrans.nCurX;
    _ptTrans.nStartY = _ptTrans.nCurY;
    if (_show.animTrans.Start(0, 0))
        bAnimated = true;
    else
        _ptTrans.Set(_ptTrans.nTargetX, _ptTrans.nTargetY);

    // With an animator running, its ticks ask for the repaint and its end checks for release. With
    // none running no tick will come, so both are done here.
    if (!bAnimated)
    {
        Invalidate();
        _ReleaseIfGone();
    }
}

void OZFormGL::_ReleaseIfGone()
{
    // Only once every part of the hide animation has ended: whichever of them ends last.
    if (_bVisible || !_bReleaseHidden)
        return;
    for (const OZAnimator* pAnimator : {&_show.animAlpha, &_show.animScale, &_show.animAngle, &_show.animTrans})
    {
        if (pAnimator->IsRunning())
            return;
    }
    // The release is deferred because this runs inside the form's own Show or OnAnimation, which
    // must be able to return through a living object.
    OZWinUI::ReleaseLater(this);
}

void OZFormGL::OnAnimation(float arg_fValue, uint64_t arg_nUserValue)
{
    const float t = arg_fValue;
    // The animator that ends has stopped before its last tick arrives here.
    const bool bEnded = t == 0.0f || t == 1.0f;
    if (arg_nUserValue == UserValueOf(_show.animAngle))
    {
        // Linear between start and target: from 10 to 50 at t = 0.25 gives 20. A law, if set, adds
        // its offset on top, so the value may leave the range between the two.
        _fAngle = _fAngleStart + (_fAngleTarget - _fAngleStart) * t;
        if (_piAngleLaw)
            _fAngle += _piAngleLaw->GetOffset(t);
        Invalidate();
    }
    else if (arg_nUserValue == UserValueOf(_show.animScale))
    {
        _vScale.Step(t);
        Invalidate();
    }
    else if (arg_nUserValue == UserValueOf(_show.animTrans))
    {
        _ptTrans.Step(t);
        Invalidate();
    }
    else if (arg_nUserValue == UserValueOf(_show.animAlpha))
    {
        _fAlpha = _fAlphaStart + (_fAlphaTarget - _fAlphaStart) * t;
        if (_piAlphaLaw)
            _fAlpha += _piAlphaLaw->GetOffset(t);
        Invalidate();
        if (bEnded)
        {
            // Reports the visibility as it is now, after _fAlpha has taken its last value.
            OnVisible(_bVisible);
            _evVisible.Fire<int32_t>(static_cast<int32_t>(_bVisible));
        }
    }
    else
        return;
    // Each animator that ends comes through here. If the fade ends while the scale still runs,
    // _ReleaseIfGone finds the scale running and returns; the scale's own last tick then releases
    // the form.
    if (bEnded)
        _ReleaseIfGone();
}

// ------------------------------------------------------------------ bounds and states

void OZFormGL::SetBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight)
{
    const uint32_t nChanged = _WriteBounds(arg_nX, arg_nY, arg_nWidth, arg_nHeight, 0);
    // Read after the write, and through GetBounds, so that a maximised form reports its maximised
    // rectangle.
    const OZRect& rc = *GetBounds();
    if (nChanged & kMoved)
    {
        // The parent shows the surface somewhere else: it composites again.
        if (OZForm* pParent = GetParentForm())
            pParent->Invalidate();
        _evMove.Fire<const OZPoint&>(OZPoint(rc.left, rc.top));
    }
    if (nChanged & kSized)
        _OnResized();
}

void OZFormGL::_OnResized()
{
    const OZRect& rc = *GetBounds();
    // The surface is resized only at the next Paint. The children are laid out before the event
    // fires, so its handlers find them in their new places.
    _nDirty |= kDirtySize;
    OnSize(rc.width, rc.height);
    LayoutChildren();
    _evSize.Fire<const OZSize&>(OZSize(rc.width, rc.height));
}

void OZFormGL::Maximize()
{
    // The state is switched first because it selects which rectangle is written and answered; the
    // normal bounds stay untouched for Restore.
    _nState = kMaximized;
    if (OZForm* pParent = GetParentForm())
    {
        const OZRect& rcClient = *pParent->GetFrame().GetClient()->GetBounds();
        // The form is enlarged by its border on every side, which puts the border outside the
        // parent's client area. With a border of 4 and a client area of 800 x 600 it is placed at
        // (-4, -4) with 808 x 608.
        Place(-_nBorder, -_nBorder, rcClient.width + 2 * _nBorder, rcClient.height + 2 * _nBorder);
    }
    // Called whether or not Place changed anything, since the new state alone makes GetBounds
    // answer another rectangle.
    _OnResized();
}

void OZFormGL::Minimize()
{
    _nState = kMinimized;
    Show(0, 1);
}

void OZFormGL::Restore()
{
    if (_nState != kMaximized)
        return;
    // Switching the state is enough to bring back the normal bounds, which were kept apart while
    // the form was maximised.
    _nState = kNormal;
    _OnResized();
}

// ------------------------------------------------------------------ surface and drawing

void OZFormGL::Validate()
{
    if (_nDirty & (kDirtyAll | kDirtyImage))
        OZMaterial::Load(_lookShadow, _piRenderer.PObject());
    if ((_nDirty & (kDirtyAll | kDirtySize)) && _piRenderer)
    {
        const OZRect& rc = *GetBounds();
        // An empty form gets no surface; Paint and Render both cope with a null one.
        if (rc.width > 0 && rc.height > 0)
        {
            if (!_piSurface)
                _piRenderer->CreateSurface(_piSurface, static_cast<uint32_t>(rc.width),
                                           static_cast<uint32_t>(rc.height));
            if (_piSurface)
                _piSurface->Resize(rc.width, rc.height, 1);
        }
    }
    _nDirty = 0;
}

const OZForm* OZFormGL::OZOnlyInside::_spForm = nullptr;

// While a form is set, only that form and those inside it draw; the walk up the parents finds out
// whether this one belongs to them. With none set, everything draws.
bool OZFormGL::OZOnlyInside::Draws(const OZForm* arg_pForm)
{
    if (!_spForm)
        return true;
    for (const OZWinUIObject* pObject = arg_pForm; pObject; pObject = pObject->GetParent())
    {
        if (pObject == _spForm)
            return true;
    }
    return false;
}

void OZFormGL::Paint(uint32_t arg_nTime)
{
    // Tested before the flag and the damage are touched, so a form left out keeps its pending work
    // for a later frame.
    if (!OZOnlyInside::Draws(this))
        return;
    // Reading and clearing are one atomic step, because Invalidate may come from another thread. A
    // request that arrives during the painting sets the flag again and is served by the next
    // paint.
    bool bAll = _bRedraw.exchange(0, std::memory_order_relaxed) != 0;
    if (!bAll && _damage.IsEmpty())
        return;
    // A surface made or resized anew holds nothing to keep.
    bAll = bAll || (_nDirty & (kDirtyAll | kDirtySize)) != 0;
    // Must follow the computation of bAll, which reads the bits that Validate clears.
    if (_nDirty != 0)
        Validate();
    if (!_piSurface)
    {
        _damage.Clear();
        return;
    }
    WINGL::IWinGL* piWinGL = _piRenderer ? _piRenderer->GetWinGL() : nullptr;
    const OZRect& rc = *GetBounds();
    _damage.ClipTo(rc.width, rc.height);
    _piSurface->BeginRender(1, 1);
    // Drawing parts relies on the rest of the surface still holding the previous frame. Where that
    // is not assured, or the damage covers everything, the whole surface is cleared and drawn.
    if (bAll || _damage.IsAll() || !piWinGL || !piWinGL->KeepsFrames())
    {
        // The whole surface, also inside a frame of the parent that draws only some parts.
        const OZPaintLimit whole(piWinGL, nullptr);
        _piSurface->Clear();
        OZForm::Paint(arg_nTime);
    }
    else
    {
        // Each part from the back: everything that reaches it, clipped to it.
        for (size_t i = 0; i < _damage.GetCount(); ++i)
        {
            const OZPaintLimit part(piWinGL, &_damage.GetPart(i));
            piWinGL->ClearRect(_damage.GetPart(i));
            OZForm::Paint(arg_nTime);
        }
    }
    _piSurface->EndRender();
    _damage.Clear();
}

void OZFormGL::_CollectLook(OZDamage& arg_rDamage)
{
    // Collected separately because the parts are in this form's coordinates: they go into _damage
    // for its own surface first, and are then converted for the parent's.
    OZDamage own;
    OZForm::_CollectLook(own);
    if (own.IsEmpty())
        return;
    if (own.IsAll())
        _damage.SetAll();
    for (size_t i = 0; i < own.GetCount(); ++i)
        _damage.Add(own.GetPart(i));
    // A form not drawn now changes nothing on its parent; its surface catches up when it shows.
    OZForm* pParent = GetParentForm();
    if (!pParent || _fAlpha == 0.0f)
        return;
    // Only an unscaled, unshifted, unrotated composite without an effect shows each part at a
    // plain offset on the parent. In every other case the parent is asked to draw everything.
    const bool bPlain = _vScale.fCurX == 1.0f && _vScale.fCurY == 1.0f && _ptTrans.nCurX == 0 && _ptTrans.nCurY == 0 &&
                        _fAngle == 0.0f && !_piFx;
    if (!bPlain || own.IsAll())
    {
        arg_rDamage.SetAll();
        return;
    }
    OZRect rcOnParent;
    pParent->MapToForm(rcOnParent, *GetBounds(), _bAsChild ? 0 : 1);
    for (size_t i = 0; i < own.GetCount(); ++i)
    {
        const OZRect& rcPart = own.GetPart(i);
        // Cut to the form's size before the offset is added. For a form at (100, 50) of 200 x 100,
        // the part (190, 10) of 20 x 20 shrinks to 10 x 20 and lands at (290, 60) on the parent.
        const OZRect rcInside = OZDamage::Intersect(rcPart, OZRect(0, 0, rcOnParent.width, rcOnParent.height));
        arg_rDamage.Add(
            OZRect(rcOnParent.left + rcInside.left, rcOnParent.top + rcInside.top, rcInside.width, rcInside.height));
    }
}

float OZFormGL::TotalAlpha() const
{
    float fAlpha = _fAlpha;
    for (const OZWinUIObject* pAncestor = _pParent; pAncestor; pAncestor = pAncestor->GetParent())
        fAlpha *= pAncestor->GetAlpha();
    // Clamped because the opacity law may push _fAlpha below 0 or above 1 during a fade.
    return Clamp01(fAlpha);
}

// The composite, its shadow and GetReach all go through this one sequence, so the tests for what a
// frame reaches agree with what is drawn.
void OZFormGL::_Transform(OZQuad& arg_rQuad) const
{
    arg_rQuad.Scale(_vScale.fCurX, _vScale.fCurY, _show.nScaleAnchor);
    if (_ptTrans.nCurX != 0 || _ptTrans.nCurY != 0)
        arg_rQuad.Translate(_ptTrans.nCurX, _ptTrans.nCurY);
    if (_fAngle != 0.0f)
        arg_rQuad.Rotate(_fAngle, _show.nRotateAnchor);
}

OZQuad OZFormGL::CompositeQuad()
{
    OZRect rc = *GetBounds();
    // A child form is offset by the parent's frame, a client form by its client control; a form
    // without a parent keeps its bounds as they are.
    if (OZForm* pParent = GetParentForm())
        pParent->MapToForm(rc, *GetBounds(), _bAsChild ? 0 : 1);
    OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    _Transform(quad);
    return quad;
}

namespace {

// The rectangle around a quad's corners; false for a tilted quad, drawn in perspective.
bool FlatBounds(const OZQuad& arg_rQuad, OZRect& arg_rBounds)
{
    const WINGL::POINT3I* apCorners[] = {&arg_rQuad.topLeft, &arg_rQuad.topRight, &arg_rQuad.bottomLeft,
                                         &arg_rQuad.bottomRight};
    int32_t nLeft = apCorners[0]->x, nRight = nLeft, nTop = apCorners[0]->y, nBottom = nTop;
    for (const WINGL::POINT3I* pCorner : apCorners)
    {
        // One corner out of the plane is enough. The output is left unwritten then, so callers
        // have to test the answer before they use it.
        if (pCorner->z != 0)
            return false;
        nLeft = std::min(nLeft, pCorner->x);
        nRight = std::max(nRight, pCorner->x);
        nTop = std::min(nTop, pCorner->y);
        nBottom = std::max(nBottom, pCorner->y);
    }
    // Corners count as pixels inside the quad, hence the added 1: x from 10 to 19 is a width of
    // 10.
    arg_rBounds = OZRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
    return true;
}

// In a frame that draws only some parts: whether a flat quad lies wholly away from the part under
// way (a tilted one is never left out).
bool MissesLimit(const OZQuad& arg_rQuad)
{
    if (!OZPaintLimit::IsActive())
        return false;
    OZRect rcBounds;
    return FlatBounds(arg_rQuad, rcBounds) && !OZPaintLimit::Reaches(rcBounds);
}

}   // namespace

// Answers false when there is nothing to cast: no lamp, or neither a diffuse nor an ambient
// picture loaded. Otherwise the lamp derives the quad from the untransformed rectangle and the
// altitude, and the form's transform is applied afterwards.
bool OZFormGL::_ShadowQuad(const OZRect& arg_rRect, OZQuad& arg_rQuad) const
{
    if (!_piLamp)
        return false;
    const WINGL::MATERIAL& rMaterial = _lookShadow.material;
    if (!rMaterial.textures[OZAnimStyle::kDiffuse] && !rMaterial.textures[OZAnimStyle::kAmbient])
        return false;
    arg_rQuad = _piLamp->ShadowQuad(arg_rRect, _nAltitude);
    _Transform(arg_rQuad);
    return true;
}

void OZFormGL::_DrawShadow(const OZRect& arg_rRect, float arg_fOpacity)
{
    OZQuad quad;
    if (!_ShadowQuad(arg_rRect, quad) || MissesLimit(quad))
        return;
    _lookShadow.Draw(quad, arg_fOpacity);
}

// The area on the parent that the composite and its shadow cover together. False means that one of
// them is tilted and has no flat rectangle; the output may then hold the composite alone and must
// not be used.
bool OZFormGL::GetReach(OZRect& arg_rReach)
{
    OZRect rc = *GetBounds();
    if (OZForm* pParent = GetParentForm())
        pParent->MapToForm(rc, *GetBounds(), _bAsChild ? 0 : 1);
    OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    _Transform(quad);
    if (!FlatBounds(quad, arg_rReach))
        return false;
    OZQuad quadShadow;
    OZRect rcShadow;
    if (_ShadowQuad(rc, quadShadow))
    {
        if (!FlatBounds(quadShadow, rcShadow))
            return false;
        arg_rReach = OZDamage::Union(arg_rReach, rcShadow);
    }
    return true;
}

void OZFormGL::Render(uint32_t arg_nTime)
{
    if (_fAlpha == 0.0f || !_pParent || !_piRenderer)
        return;
    OZRect rc = *GetBounds();
    GetParentForm()->MapToForm(rc, *GetBounds(), _bAsChild ? 0 : 1);
    OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    _Transform(quad);
    // A frame of parts that neither the composite nor its shadow reaches leaves the surface as it
    // is, with what it has to draw again, for a frame that reaches it.
    OZQuad quadShadow;
    if (MissesLimit(quad) && (!_ShadowQuad(rc, quadShadow) || MissesLimit(quadShadow)))
        return;
    // Paint comes first because it may create the surface that is drawn below, and the shadow
    // precedes the composite so that it lies underneath.
    Paint(arg_nTime);
    const float fOpacity = TotalAlpha();
    _DrawShadow(rc, fOpacity);
    if (!_piSurface)
        return;
    _fOpacity = fOpacity;
    // The shadow alone may reach the part under way, in which case the composite is skipped. The
    // return stands before the effect begins, so Begin is always matched by End.
    if (MissesLimit(quad))
        return;
    if (_piFx)
        _piFx->Begin();
    _matComposite.textures[OZAnimStyle::kDiffuse] = _piSurface;
    _matComposite.color[3] = fOpacity;
    _piSurface->Draw(quad, &_matComposite);
    if (_piFx)
        _piFx->End();
}

void OZFormGL::Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget, const OZPoint& arg_ptOffset)
{
    if (!arg_piTarget || !_piSurface)
        return;
    const OZRect& rc = *GetBounds();
    // The material is shared with Render, so its opacity is put back after the half-transparent
    // drawing. The surface is shown as last painted, without the form's scale, shift or rotation.
    const float fSaved = _matComposite.color[3];
    _matComposite.textures[OZAnimStyle::kDiffuse] = _piSurface;
    _matComposite.color[3] = 0.5f;
    _piSurface->Draw(OZQuad(arg_ptOffset.x, arg_ptOffset.y, rc.width, rc.height), &_matComposite);
    _matComposite.color[3] = fSaved;
}

// ------------------------------------------------------------------ skin

void OZFormGL::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZForm::ReadSkin(arg_rElement, arg_pContext);
    OZXmlElement style;
    OZSkin::FindStyle(style, "form", arg_rElement.GetAttrStr("style"), arg_rElement);
    OZLamp* pLamp = OZLamp::_Find(style.GetAttrStr("lamp"));
    const int32_t nAltitude = OZSkin::ReadInt(style, "altitude", nullptr, 0);
    OZStrW asShadow[6];
    OZSkin::ReadMaterial(arg_rElement, asShadow, "shadow", &style);
    // Only the diffuse name of the shadow material is used. The lamp and the altitude come from
    // the style, while the picture and colours are read from the element with the style passed
    // along.
    SetShadow(asShadow[OZAnimStyle::kDiffuse], nAltitude, pLamp);
    OZSkinColors colors;
    OZSkin::ReadColors(arg_rElement, colors, "shadow", &style);
    colors.CopyTo(_lookShadow.material);
    _piFx = OZSkin::FindFx(arg_rElement.GetAttrStr("fx"));
    // Puts the form straight into the resting values of the show style it has just been given, and
    // asks for a repaint.
    SetShow(OZSkin::FindShow(style.GetAttrStr("show")));
}

// ------------------------------------------------------------------ popup

OZFormPopup::OZFormPopup(OZForm* arg_pParent) : OZFormGL(arg_pParent, "", 1)
{
    // A popup begins hidden and appears through PopupAt. It is a child form, so it lies over the
    // whole parent and is not clipped to the client area.
    Show(0, 1);
}

void OZFormPopup::OnDeactivate()
{
    Show(0, 1);
}

void OZFormPopup::PopupAt(int32_t arg_nX, int32_t arg_nY)
{
    const OZRect& rc = *GetBounds();
    OZForm* pParent = GetParentForm();
    const OZRect rcParent = pParent ? *pParent->GetBounds() : OZRect();
    // Keeps the popup inside the parent: a negative position becomes 0, and one too far right or
    // down is pulled back. With a parent 800 wide and a popup 200 wide, x = 700 becomes 600.
    // Without a parent only the lower limit applies.
    const auto Fit = [pParent](int32_t arg_nValue, int32_t arg_nRoom, int32_t arg_nSize) {
        if (arg_nValue < 0)
            return 0;
        return pParent ? std::min(arg_nValue, arg_nRoom - arg_nSize) : arg_nValue;
    };
    // Moved before it is shown, so it appears in its place; for a popup already visible, Show
    // returns at once and only the move takes effect.
    MoveTo(Fit(arg_nX, rcParent.width, rc.width), Fit(arg_nY, rcParent.height, rc.height));
    Show(1, 1);
}
