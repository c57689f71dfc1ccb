#pragma once
// The look of a control part with N pictures of which one is shown at a time, cross-faded when it
// changes (button backgrounds and icons, LEDs, list items, scroll-bar parts). Every state has its
// own material, colours, show targets and animated values; selecting a state sends it to its "on"
// targets and every other state to its "off" targets. The owner runs the animator that steps it.
#include "WinGL/WinGLMaterial.h"
#include "core/objects/OZMorph.h"
#include "core/text/OZStrW.h"
#include "gui/OZAnimPoint.h"
#include "gui/OZAnimStyle.h"
#include "gui/OZQuad.h"
#include "gui/OZSkinName.h"
#include "gui/OZSkin.h"

#include <cstdint>

class IRenderer;

template <uint32_t N> class OZStateStyle
{
public:
    static_assert(N > 0, "a look has at least one state");

    // One state's material and a reserved 64-bit field.
    struct ENTRY
    {
        WINGL::MATERIAL material;
        uint64_t nReserved = 0;
    };
    // One state's off and on targets.
    struct SHOW
    {
        float fScaleOffX = 1.0f, fScaleOffY = 1.0f;
        float fScaleOnX = 1.0f, fScaleOnY = 1.0f;
        float fAngleOff = 0.0f, fAngleOn = 0.0f;
        float fAlphaOff = 0.0f, fAlphaOn = 1.0f;
        int32_t nTransOffX = 0, nTransOffY = 0;
        int32_t nTransOnX = 0, nTransOnY = 0;
        uint32_t nScaleAnchor = 4;
        uint32_t nRotateAnchor = 4;
    };
    // A float gliding from start to target, with an optional law (not counted).
    struct ANIMFLOAT
    {
        IOnMorph* piLaw = nullptr;
        float fStart = 0.0f, fCur = 0.0f, fTarget = 0.0f;

        void Set(float arg_f) { fStart = fCur = fTarget = arg_f; }
        void Step(float arg_fT)
        {
            fCur = fStart + (fTarget - fStart) * arg_fT;
            if (piLaw)
                fCur += piLaw->GetOffset(arg_fT);
        }
        void Retarget(float arg_fTarget, uint32_t arg_bAtOnce)
        {
            if (arg_bAtOnce)
                Set(arg_fTarget);
            else
                fStart = fCur, fTarget = arg_fTarget;
        }
    };

    // State 0 starts at the given opacity, every other state at 0.
    explicit OZStateStyle(float arg_fAlpha = 1.0f) { aAlpha[0].Set(arg_fAlpha); }

    // Answers whether the name changed (the owner then marks its images dirty and redraws).
    bool SetMapName(const OZStrW& arg_sName, uint32_t arg_nMap, uint32_t arg_nState)
    {
        OZSkinName& rName = asNames[arg_nMap + 6 * arg_nState];
        if (rName == arg_sName)
            return false;
        rName = arg_sName;
        return true;
    }
    const OZStrW& GetMapName(uint32_t arg_nMap, uint32_t arg_nState) const
    {
        return asNames[arg_nMap + 6 * arg_nState].Str();
    }

    void SetColors(const OZSkinColors& arg_rColors, uint32_t arg_nState)
    {
        arg_rColors.CopyTo(aEntries[arg_nState].material);
    }

    // Every state's textures, taken again by name; nothing without a renderer.
    void Load(const IRenderer* arg_piRenderer)
    {
        if (!arg_piRenderer)
            return;
        for (uint32_t s = 0; s < N; ++s)
            OZMaterial::Load(aEntries[s].material, &asNames[6 * s], arg_piRenderer);
    }

    // A state has a picture when it names an ambient or a diffuse texture.
    bool HasPicture(uint32_t arg_nState) const
    {
        return arg_nState < N && (!GetMapName(OZAnimStyle::kAmbient, arg_nState).empty() ||
                                  !GetMapName(OZAnimStyle::kDiffuse, arg_nState).empty());
    }

    // False, changing nothing, for a state without a picture. At once the values jump; otherwise
    // they glide from where they are when the owner steps the look.
    bool Select(uint32_t arg_nState, uint32_t arg_bAtOnce)
    {
        if (!HasPicture(arg_nState))
            return false;
        for (uint32_t s = 0; s < N; ++s)
            _Retarget(s, s == arg_nState, arg_bAtOnce);
        return true;
    }

    // Sends state 1 alone to its off targets.
    bool Unselect(uint32_t arg_bAtOnce)
    {
        if (N < 2 || !HasPicture(1))
            return false;
        _Retarget(1, false, arg_bAtOnce);
        return true;
    }

    void Step(float arg_fT)
    {
        for (uint32_t s = 0; s < N; ++s)
        {
            aAlpha[s].Step(arg_fT);
            aAngle[s].Step(arg_fT);
            aScale[s].Step(arg_fT);
            aTrans[s].Step(arg_fT);
        }
    }

    // Every state with a loaded texture, in state order, at its colour's alpha x opacity x its
    // current alpha.
    void Draw(const OZQuad& arg_rQuad, float arg_fOpacity)
    {
        for (uint32_t s = 0; s < N; ++s)
        {
            const SHOW& rShow = aShows[s];
            OZAnimStyle::DrawMaterial(aEntries[s].material, arg_rQuad, arg_fOpacity * aAlpha[s].fCur, aScale[s].fCurX,
                                      aScale[s].fCurY, aTrans[s].nCurX, aTrans[s].nCurY, aAngle[s].fCur,
                                      rShow.nScaleAnchor, rShow.nRotateAnchor);
        }
    }

    ENTRY aEntries[N];
    OZSkinName asNames[6 * N];
    SHOW aShows[N];
    ANIMFLOAT aAlpha[N];
    ANIMFLOAT aAngle[N];
    OZAnimVec2 aScale[N];
    OZAnimPoint aTrans[N];

private:
    void _Retarget(uint32_t arg_nState, bool arg_bOn, uint32_t arg_bAtOnce)
    {
        const SHOW& rShow = aShows[arg_nState];
        aAlpha[arg_nState].Retarget(arg_bOn ? rShow.fAlphaOn : rShow.fAlphaOff, arg_bAtOnce);
        aAngle[arg_nState].Retarget(arg_bOn ? rShow.fAngleOn : rShow.fAngleOff, arg_bAtOnce);
        const float fScaleX = arg_bOn ? rShow.fScaleOnX : rShow.fScaleOffX;
        const float fScaleY = arg_bOn ? rShow.fScaleOnY : rShow.fScaleOffY;
        const int32_t nTransX = arg_bOn ? rShow.nTransOnX : rShow.nTransOffX;
        const int32_t nTransY = arg_bOn ? rShow.nTransOnY : rShow.nTransOffY;
        OZAnimVec2& rScale = aScale[arg_nState];
        OZAnimPoint& rTrans = aTrans[arg_nState];
        if (arg_bAtOnce)
        {
            rScale.Set(fScaleX, fScaleY);
            rTrans.Set(nTransX, nTransY);
            return;
        }
        rScale.fStartX = rScale.fCurX, rScale.fStartY = rScale.fCurY;
        rScale.fTargetX = fScaleX, rScale.fTargetY = fScaleY;
        rTrans.nStartX = rTrans.nCurX, rTrans.nStartY = rTrans.nCurY;
        rTrans.nTargetX = nTransX, rTrans.nTargetY = nTransY;
    }
};
