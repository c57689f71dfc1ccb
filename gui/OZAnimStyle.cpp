#include "gui/OZAnimStyle.h"

#include "gui/IRenderer.h"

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
    WINGL::ISurface* piImage = material.textures[kDiffuse].PObject();
    if (!piImage)
        piImage = material.textures[kAmbient].PObject();
    if (!piImage)
        return;
    const float fSaved = material.color[3];
    const float fOpacity = fSaved * arg_fFactor * fAlpha;
    if (fOpacity == 0.0f)
        return;
    material.color[3] = Clamp01(fOpacity);

    OZQuad quad(arg_rQuad);
    quad.Scale(vScale.fCurX, vScale.fCurY, nScaleAnchor);
    if (ptTrans.nCurX != 0 || ptTrans.nCurY != 0)
        quad.Translate(ptTrans.nCurX, ptTrans.nCurY);
    if (fAngle != 0.0f)
    {
        quad.Tilt(fAngle, nRotateAnchor);
        quad.Rotate(fAngle, nRotateAnchor);
    }
    piImage->Draw(quad, &material);
    material.color[3] = Clamp01(fSaved);
}

void OZMaterial::Load(OZAnimStyle& arg_rLook, const IRenderer* arg_piRenderer)
{
    if (!arg_piRenderer)
        return;
    WINGL::ISurfaceServer* piServer = arg_piRenderer->GetSurfaceServer();
    if (!piServer)
        return;
    for (uint32_t i = 0; i < 6; ++i)
        arg_rLook.material.textures[i] = piServer->Query(arg_rLook.asNames[i], -1, -1);
}
