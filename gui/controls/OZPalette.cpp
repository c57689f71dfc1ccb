/*
 * Turns three wheels into one colour and passes each change straight on to the receiver. Building
 * reads the skin and connects the wheels before the constructor sets them, so the starting colour
 * runs through the same handler as a user's change. That handler reads the three wheels afresh,
 * then updates captions, tints and sample before it reports.
 */
#include "gui/controls/OZPalette.h"

#include "core/objects/OZMethod.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZModalPhase.h"
#include "gui/controls/OZWheel.h"

#include <cmath>
#include <string>

namespace {

float Clamp01(float arg_fValue)
{
    // NaN fails both comparisons and would pass through unchanged, so it is caught first and
    // becomes 0.
    return std::isnan(arg_fValue) ? 0.0f : (arg_fValue < 0.0f ? 0.0f : (arg_fValue > 1.0f ? 1.0f : arg_fValue));
}

// The colour of a look's material.
void Tint(OZAnimStyle& arg_rLook, const OZColor& arg_rColor)
{
    arg_rLook.material.color[0] = arg_rColor.fRed;
    arg_rLook.material.color[1] = arg_rColor.fGreen;
    arg_rLook.material.color[2] = arg_rColor.fBlue;
    arg_rLook.material.color[3] = arg_rColor.fAlpha;
}

// A component as the 0 to 255 text of a group's caption.
void Caption(OZGroup* arg_pGroup, float arg_fValue)
{
    // The cast cuts the fraction off: 0.5 gives 127.5 and shows 127.
    if (arg_pGroup && arg_pGroup->GetTitle())
        arg_pGroup->GetTitle()->SetText(std::to_wstring(static_cast<int32_t>(arg_fValue * 255.0f)));
}

}   // namespace

OZColor OZPalette::Clamped(float arg_fAlpha, float arg_fRed, float arg_fGreen, float arg_fBlue)
{
    // Alpha comes first in the parameters here but last in the colour's constructor.
    return OZColor(Clamp01(arg_fRed), Clamp01(arg_fGreen), Clamp01(arg_fBlue), Clamp01(arg_fAlpha));
}

OZPalette::OZPalette(OZForm* arg_pParent, IOnColor* arg_piOnColor, const OZColor& arg_rColor)
    : OZFormPopup(arg_pParent), _piOnColor(arg_piOnColor)
{
    _Build();
    // The receiver is called during construction, and the first reports carry a part-set mix: red
    // is already new while green and blue still have their earlier values.
    if (OZWheel* pRed = _wheelRed.Get())
        pRed->SetValue(arg_rColor.fRed, 0);
    if (OZWheel* pGreen = _wheelGreen.Get())
        pGreen->SetValue(arg_rColor.fGreen, 0);
    if (OZWheel* pBlue = _wheelBlue.Get())
        pBlue->SetValue(arg_rColor.fBlue, 0);
    OZPoint ptMouse;
    if (arg_pParent)
        arg_pParent->GetCursorPos(ptMouse, 0);
    PopupAt(ptMouse.x + 16, ptMouse.y + 16);
}

void OZPalette::_Build()
{
    OZXmlDocument doc = OZXmlDocument::New();
    doc.Load(OZModalPhase::SkinPath(OZModalPhase::kFileColor));
    ReadSkin(doc.GetRoot(), nullptr);
    for (OZWheel* pWheel : {_wheelRed.Get(), _wheelGreen.Get(), _wheelBlue.Get()})
    {
        if (pWheel)
            OZMethod<OZPalette>::Connect(pWheel->_evValue, this, &OZPalette::_OnColorChanged);
    }
    if (auto* pReset = OZWinUIContext::_sDefault.GetControl<OZButton>("color_reset"))
        OZMethod<OZPalette>::Connect(pReset->_evClick, this, &OZPalette::_OnColorReset);
    SetReleaseHidden(1);
}

void OZPalette::_OnColorChanged()
{
    OZWheel* pRed = _wheelRed.Get();
    OZWheel* pGreen = _wheelGreen.Get();
    OZWheel* pBlue = _wheelBlue.Get();
    // A wheel the skin does not supply counts as 0, so the mix still works without it.
    const float r = pRed ? pRed->GetValue() : 0.0f;
    const float g = pGreen ? pGreen->GetValue() : 0.0f;
    const float b = pBlue ? pBlue->GetValue() : 0.0f;
    Caption(_groupRed.Get(), r);
    Caption(_groupGreen.Get(), g);
    Caption(_groupBlue.Get(), b);
    // Each wheel is tinted with its own component alone: a red value of 0.5 makes its wheel (0.5,
    // 0, 0), whatever the other two hold.
    const std::pair<OZWheel*, OZColor> aTints[] = {{pRed, Clamped(1.0f, r, 0.0f, 0.0f)},
                                                   {pGreen, Clamped(1.0f, 0.0f, g, 0.0f)},
                                                   {pBlue, Clamped(1.0f, 0.0f, 0.0f, b)}};
    for (const auto& rTint : aTints)
    {
        if (rTint.first)
        {
            Tint(rTint.first->GetLook(), rTint.second);
            rTint.first->Invalidate();
        }
    }
    const OZColor color = Clamped(1.0f, r, g, b);
    if (OZImage* pSample = _sample.Get())
    {
        Tint(pSample->GetLook(), color);
        pSample->Invalidate();
    }
    if (_piOnColor)
        _piOnColor->OnColor(color, 0);
}

void OZPalette::_OnColorReset()
{
    if (_piOnColor)
        _piOnColor->OnColor(OZColor(1.0f, 1.0f, 1.0f, 1.0f), 1);
    // Hiding comes last because a hidden popup is released: no member may be used after it.
    Show(0, 1);
}
