/*
 * Builds a form's title bar: it makes buttons on demand, wires their clicks to the owning form and
 * keeps the title clear of them. The colour and icon setters go through CreateButton, so styling a
 * button also creates and binds it. SetBackgrounds only stores the two appearances; ShowActive
 * copies one into _lookBack and marks it for loading, and Paint draws it.
 */
#include "gui/controls/OZCaption.h"

#include "core/objects/OZMethod.h"
#include "gui/OZForm.h"

#include <algorithm>

using OZCaptionMethod = OZMethod<OZCaption>;

OZCaption::OZCapBtn::OZCapBtn(OZCaption* arg_pCaption) : OZButton(arg_pCaption)
{
    _bCapture = 0;
    SetAnchors(kAnchorRight | kAnchorVCenter);
}

OZCaption::OZCaption(OZControl* arg_pParent, OZForm* arg_pForm) : OZGroup(arg_pParent), _pForm(arg_pForm)
{
    SetAnchors(kAnchorLeft | kAnchorRight);
    // The title keeps to the middle of the bar's height, as the caption buttons do, whatever the
    // bar's height and the font's.
    _pTitle->SetAnchors(kAnchorLeft | kAnchorVCenter);
}

OZCaption::OZCapBtn* OZCaption::CreateButton(uint32_t arg_nKind)
{
    // An unknown kind gives null, which the setters below test, so they ignore it.
    if (arg_nKind > kMinimize)
        return nullptr;
    if (!_apButtons[arg_nKind])
    {
        _apButtons[arg_nKind] = new OZCapBtn(this);
        _apButtons[arg_nKind]->Release();   // the child list holds it
    }
    OZEventList& rClick = _apButtons[arg_nKind]->_evClick;
    switch (arg_nKind)
    {
    case kClose: OZCaptionMethod::Connect(rClick, this, &OZCaption::_Close); break;
    case kMaximize:
        OZCaptionMethod::Connect(rClick, this, &OZCaption::_MaximizeOrRestore);
        OZCaptionMethod::Connect(_evMouseDouble, this, &OZCaption::_MaximizeOrRestore);
        break;
    default: OZCaptionMethod::Connect(rClick, this, &OZCaption::_Minimize); break;
    }
    return _apButtons[arg_nKind];
}

void OZCaption::_Close()
{
    if (_pForm)
        _pForm->Close();
}

void OZCaption::_MaximizeOrRestore()
{
    if (!_pForm)
        return;
    if (_pForm->GetState() != OZForm::kMaximized)
        _pForm->Maximize();
    else
        _pForm->Restore();
}

void OZCaption::_Minimize()
{
    if (_pForm)
        _pForm->Minimize();
}

void OZCaption::FitTitle()
{
    // Starting from the text's full width lets a title that was cut earlier grow again when the
    // bar widens.
    _pTitle->FitToText();
    int32_t nRight = _rcBounds.width;
    for (OZCapBtn* pButton : _apButtons)
        if (pButton && pButton->IsVisible())
            nRight = std::min(nRight, pButton->GetBounds()->left);
    const OZRect rc = *_pTitle->GetBounds();
    // In a bar 400 wide with buttons at 376, 352 and 328, nRight is 328. A title at 8 that needs
    // 350 would end at 358, so it is placed 320 wide. The lower limit of 0 covers a bar too narrow
    // for any title.
    if (rc.left + rc.width > nRight)
        _pTitle->Place(rc.left, rc.top, std::max(0, nRight - rc.left), rc.height);
}

void OZCaption::OnSize(int32_t, int32_t)
{
    FitTitle();
}

void OZCaption::SetBackgrounds(const OZStrW& arg_sInactive, const OZSkinColors& arg_rInactive,
                               const OZStrW& arg_sActive, const OZSkinColors& arg_rActive)
{
    _sInactive = arg_sInactive;
    _colorsInactive = arg_rInactive;
    _sActive = arg_sActive;
    _colorsActive = arg_rActive;
}

void OZCaption::ShowActive(uint32_t arg_bActive)
{
    _lookBack.asNames[OZAnimStyle::kDiffuse] = GetBackgroundName(arg_bActive);
    GetBackgroundColors(arg_bActive).CopyTo(_lookBack.material);
    _nDirty |= kDirtyImage;
    Invalidate();
}

void OZCaption::SetButtonColors(const OZSkinColors& arg_rColors, uint32_t arg_nState, uint32_t arg_nKind)
{
    if (OZCapBtn* pButton = CreateButton(arg_nKind))
        pButton->SetColors(arg_rColors, arg_nState);
}

void OZCaption::SetButtonIcon(const OZStrW& arg_sName, uint32_t arg_nKind)
{
    if (OZCapBtn* pButton = CreateButton(arg_nKind))
        pButton->SetIcon(arg_sName, OZAnimStyle::kDiffuse, OZButton::kDef, 4);
}

void OZCaption::Paint(uint32_t)
{
    const WINGL::MATERIAL& rMaterial = _lookBack.material;
    // Without a loaded picture the bar draws no background, even if colours are set.
    if (!rMaterial.textures[OZAnimStyle::kDiffuse] && !rMaterial.textures[OZAnimStyle::kAmbient])
        return;
    _lookBack.Draw(OZQuad(_rcBounds.left, _rcBounds.top, _rcBounds.width, _rcBounds.height), GetTotalAlpha());
}

OZRect OZCaption::GetAbsoluteRect()
{
    return _rcBounds;
}
