/*
 * Moves a look between its off and on values and draws its material with the result. Switch sets
 * each value's start and target, Step turns a progress into current values, and Draw hands those
 * to DrawMaterial, which works on a copy of the quad. ReadMaps stores only names and colours, so
 * OZMaterial::Load has to run after it for new names to become textures.
 */
#include "gui/OZAnimStyle.h"

#include "core/xml/OZXmlElement.h"
#include "gui/IRenderer.h"
#include "gui/OZSkin.h"

#include <algorithm>

namespace {

float Clamp01(float arg_f)
{
    return std::min(std::max(arg_f, 0.0f), 1.0f);
}

}   // namespace

OZAnimStyle::OZAnimStyle(float arg_fOpacity)
    : fAlphaStart(arg_fOpacity), fAlpha(arg_fOpacity), fAlphaTarget(arg_fOpacity)
{
}

uint32_t OZAnimStyle::Switch(uint32_t arg_bOn, uint32_t arg_bImmediate)
{
    // DrawMaterial picks its surface from these two slots alone, so a look that names neither has
    // nothing to animate.
    if (asNames[kAmbient].empty() && asNames[kDiffuse].empty())
        return 0;
    const float fAlphaTo = arg_bOn ? fAlphaOn : fAlphaOff;
    const float fAngleTo = arg_bOn ? fAngleOn : fAngleOff;
    const float fScaleToX = arg_bOn ? fScaleOnX : fScaleOffX;
    const float fScaleToY = arg_bOn ? fScaleOnY : fScaleOffY;
    const int32_t nTransToX = arg_bOn ? nTransOnX : nTransOffX;
    const int32_t nTransToY = arg_bOn ? nTransOnY : nTransOffY;
    if (arg_bImmediate)
    {
        fAlphaStart = fAlpha = fAlphaTarget = fAlphaTo;
        ptTrans.Set(nTransToX, nTransToY);
        fAngleStart = fAngle = fAngleTarget = fAngleTo;
        vScale.Set(fScaleToX, fScaleToY);
        return 1;
    }
    // Starting from the current value keeps a reversal smooth: switched off at opacity 0.4 on the
    // way to 1, the look runs from 0.4 to fAlphaOff without a jump. The current values stay as
    // they are until the next Step.
    fAlphaStart = fAlpha;
    fAlphaTarget = fAlphaTo;
    ptTrans.nStartX = ptTrans.nCurX, ptTrans.nStartY = ptTrans.nCurY;
    ptTrans.nTargetX = nTransToX, ptTrans.nTargetY = nTransToY;
    fAngleStart = fAngle;
    fAngleTarget = fAngleTo;
    vScale.fStartX = vScale.fCurX, vScale.fStartY = vScale.fCurY;
    vScale.fTargetX = fScaleToX, vScale.fTargetY = fScaleToY;
    return 1;
}

OZPoint OZAnimStyle::Step(float arg_fT)
{
    // From 0.2 to 1.0, progress 0.25 gives 0.4. A law's offset can carry the sum outside 0 to 1;
    // it is clamped only in DrawMaterial.
    fAlpha = fAlphaStart + (fAlphaTarget - fAlphaStart) * arg_fT;
    if (piAlphaLaw)
        fAlpha += piAlphaLaw->GetOffset(arg_fT);
    vScale.Step(arg_fT);
    fAngle = fAngleStart + (fAngleTarget - fAngleStart) * arg_fT;
    if (piAngleLaw)
        fAngle += piAngleLaw->GetOffset(arg_fT);
    ptTrans.Step(arg_fT);
    return OZPoint(ptTrans.nCurX, ptTrans.nCurY);
}

void OZAnimStyle::Draw(const OZQuad& arg_rQuad, float arg_fFactor)
{
    DrawMaterial(material, arg_rQuad, arg_fFactor * fAlpha, vScale.fCurX, vScale.fCurY, ptTrans.nCurX, ptTrans.nCurY,
                 fAngle, nScaleAnchor, nRotateAnchor);
}

bool OZAnimStyle::ReadMaps(const OZXmlElement& arg_rElement, const char* arg_pszKey, const OZXmlElement* arg_pStyle)
{
    bool bChanged = false;
    OZStrW asRead[6];
    OZSkin::ReadMaterial(arg_rElement, asRead, arg_pszKey, arg_pStyle);
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (asRead[i] != asNames[i])
        {
            asNames[i] = asRead[i];
            bChanged = true;
        }
    }
    OZSkinColors colors;
    OZSkin::ReadColors(arg_rElement, colors, arg_pszKey, arg_pStyle);
    // Colours are copied even when no name changed, and the answer does not report them.
    colors.CopyTo(material);
    return bChanged;
}

void OZAnimStyle::DrawMaterial(WINGL::MATERIAL& arg_rMaterial, const OZQuad& arg_rQuad, float arg_fFactor,
                               float arg_fScaleX, float arg_fScaleY, int32_t arg_nTransX, int32_t arg_nTransY,
                               float arg_fAngle, uint32_t arg_nScaleAnchor, uint32_t arg_nRotateAnchor)
{
    WINGL::ISurface* piImage = arg_rMaterial.textures[kDiffuse].PObject();
    if (!piImage)
        piImage = arg_rMaterial.textures[kAmbient].PObject();
    if (!piImage)
        return;
    const float fSaved = arg_rMaterial.color[3];
    const float fOpacity = fSaved * arg_fFactor;
    if (fOpacity == 0.0f)
        return;
    // The surface gets its opacity through the material, so the product is written there for this
    // one call: 0.5 with a factor of 0.8 draws at 0.4. The returns above come before this write
    // and have nothing to put back.
    arg_rMaterial.color[3] = Clamp01(fOpacity);

    OZQuad quad(arg_rQuad);
    quad.Scale(arg_fScaleX, arg_fScaleY, arg_nScaleAnchor);
    if (arg_nTransX != 0 || arg_nTransY != 0)
        quad.Translate(arg_nTransX, arg_nTransY);
    if (arg_fAngle != 0.0f)
    {
        // The angle acts on the quad as already scaled and moved.
        quad.Tilt(arg_fAngle, arg_nRotateAnchor);
        quad.Rotate(arg_fAngle, arg_nRotateAnchor);
    }
    piImage->Draw(quad, &arg_rMaterial);
    arg_rMaterial.color[3] = Clamp01(fSaved);
}

void OZMaterial::Load(OZAnimStyle& arg_rLook, const IRenderer* arg_piRenderer)
{
    Load(arg_rLook.material, arg_rLook.asNames, arg_piRenderer);
}

void OZMaterial::Load(WINGL::MATERIAL& arg_rMaterial, const OZSkinName* arg_psNames, const IRenderer* arg_piRenderer)
{
    if (!arg_piRenderer)
        return;
    WINGL::ISurfaceServer* piServer = arg_piRenderer->GetSurfaceServer();
    if (!piServer)
        return;
    // Every slot is overwritten here, while the returns above leave the old textures in place.
    for (uint32_t i = 0; i < 6; ++i)
        arg_rMaterial.textures[i] = piServer->Query(arg_psNames[i], -1, -1);
}
