#pragma once
// The animated look that most controls and in-window forms draw themselves with: a material of six
// textures (named in the skin), and opacity, angle, scale and translation that move between an off
// and an on target. The owner runs its own animator and steps the look on each tick.
#include "WinGL/WinGLMaterial.h"
#include "core/objects/OZMorph.h"
#include "core/text/OZStrW.h"
#include "gui/OZAnimPoint.h"
#include "gui/OZQuad.h"
#include "gui/OZSkinName.h"

#include <cstdint>

class IRenderer;
class OZXmlElement;

class OZAnimStyle
{
public:
    // Texture slots, in the order of the names and of the effects' samplers.
    enum : uint32_t
    {
        kAmbient = 0,
        kDiffuse = 1,
        kSpecular = 2,
        kNormal = 3,
        kReflection = 4,
        kDisplacement = 5,
    };

    explicit OZAnimStyle(float arg_fOpacity = 1.0f);

    // 0 and no change for a look without an ambient and a diffuse name. Immediate: every value jumps
    // to its on or off target. Animated: each value's start becomes its current value and its target
    // the on or off one.
    uint32_t Switch(uint32_t arg_bOn, uint32_t arg_bImmediate);
    // The values at progress t; answers the current translation.
    OZPoint Step(float arg_fT);
    // Draws into the quad with the material's opacity x factor x current opacity; nothing at 0 and
    // nothing without an ambient or diffuse texture. The material's opacity is unchanged afterwards.
    void Draw(const OZQuad& arg_rQuad, float arg_fFactor);
    // The six names and the colour record from one skin key (the element, else the style element);
    // answers whether a name changed.
    bool ReadMaps(const OZXmlElement& arg_rElement, const char* arg_pszKey, const OZXmlElement* arg_pStyle);

    // Draws a material (its diffuse texture, else its ambient one) into a copy of the quad that is
    // scaled about the scale anchor, moved, and tilted and turned by a non-zero angle about the
    // rotation anchor. The opacity is the material's x factor; nothing at 0. The material's opacity
    // is put back afterwards, clamped to [0, 1].
    static void DrawMaterial(WINGL::MATERIAL& arg_rMaterial, const OZQuad& arg_rQuad, float arg_fFactor,
                             float arg_fScaleX, float arg_fScaleY, int32_t arg_nTransX, int32_t arg_nTransY,
                             float arg_fAngle, uint32_t arg_nScaleAnchor, uint32_t arg_nRotateAnchor);

    WINGL::MATERIAL material;
    uint64_t nReserved = 0;
    OZSkinName asNames[6];
    float fScaleOffX = 1.0f, fScaleOffY = 1.0f;
    float fScaleOnX = 1.0f, fScaleOnY = 1.0f;
    float fAngleOff = 0.0f, fAngleOn = 0.0f;
    float fAlphaOff = 0.0f, fAlphaOn = 1.0f;
    int32_t nTransOffX = 0, nTransOffY = 0;
    int32_t nTransOnX = 0, nTransOnY = 0;
    uint32_t nScaleAnchor = 4;
    uint32_t nRotateAnchor = 4;
    IOnMorph* piAlphaLaw = nullptr;   // not counted
    float fAlphaStart, fAlpha, fAlphaTarget;
    IOnMorph* piAngleLaw = nullptr;
    float fAngleStart = 0.0f, fAngle = 0.0f, fAngleTarget = 0.0f;
    OZAnimVec2 vScale;
    OZAnimPoint ptTrans;
};

class OZMaterial
{
public:
    // Each of the look's six names becomes the texture of that name at its natural size, from the
    // surface server of the holder's device; nothing without a holder or device.
    static void Load(OZAnimStyle& arg_rLook, const IRenderer* arg_piRenderer);
    // The same for one material and its six names.
    static void Load(WINGL::MATERIAL& arg_rMaterial, const OZSkinName* arg_psNames, const IRenderer* arg_piRenderer);
};
