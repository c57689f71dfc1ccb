#pragma once
// The skin's shared vocabulary and its value syntax.
//
// Registries (process-wide, keyed by exact narrow names): named integers, paragraph styles,
// animations and show styles, each with an entry "null" that stands in for every name that is not
// registered; and the shading effects that their owners register (no "null" entry there). The styles
// document's root, whose direct children are the style elements controls look up.
//
// Readers: every control reads its skin element through them. An attribute missing on the element
// is read from the style element, then the default applies. UI thread only.
#include "WinGL/IFxBase.h"
#include "WinGL/WinGLMaterial.h"
#include "core/objects/OZGeometry.h"
#include "core/text/OZStrW.h"
#include "core/threads/OZAnimator.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZParaStyle.h"
#include "gui/OZShowStyle.h"

#include <cstdint>
#include <string>

// A colour and the four lighting coefficients of a material, all 1.0 by default.
class OZSkinColors
{
public:
    float fRed = 1.0f, fGreen = 1.0f, fBlue = 1.0f, fAlpha = 1.0f;
    float fKd = 1.0f, fKs = 1.0f, fKes = 1.0f, fKr = 1.0f;

    // Into a look's material: its colour and its lighting coefficients.
    void CopyTo(WINGL::MATERIAL& arg_rMaterial) const
    {
        arg_rMaterial.color[0] = fRed, arg_rMaterial.color[1] = fGreen, arg_rMaterial.color[2] = fBlue;
        arg_rMaterial.color[3] = fAlpha;
        arg_rMaterial.fKd = fKd, arg_rMaterial.fKs = fKs, arg_rMaterial.fKe = fKes, arg_rMaterial.fKr = fKr;
    }
};

class OZSkin
{
public:
    // ---- styles document and registries ----
    // Keeps its own copy of the root, then registers the root's "value", "para", "anim" and "show"
    // children, one tag after the other, in document order; a name defined twice keeps the last.
    static void LoadStyles(const OZXmlElement& arg_rRoot);
    // The first direct child of the styles root with the tag whose "name" is the name; the default
    // element when tag or name is empty, no styles are loaded or nothing matches.
    static void FindStyle(OZXmlElement& arg_rOut, const char* arg_pszTag, const std::string& arg_sName,
                          const OZXmlElement& arg_rDefault);

    // Entries, created with the defaults when missing.
    static OZParaStyle& ParaEntry(const std::string& arg_sName);
    static OZAnimator& AnimEntry(const std::string& arg_sName);
    static OZShowStyle& ShowEntry(const std::string& arg_sName);
    static int32_t& ValueEntry(const std::string& arg_sName);
    // Lookups that never fail: the "null" entry stands in (the flag tells, when asked for).
    static OZParaStyle& FindPara(const std::string& arg_sName, uint32_t* arg_pbNull = nullptr);
    static OZAnimator& FindAnim(const std::string& arg_sName, uint32_t* arg_pbNull = nullptr);
    static OZShowStyle& FindShow(const std::string& arg_sName);
    static int32_t FindValue(const std::string& arg_sName);
    // A counted copy of the effect registered under the name; empty when none is.
    static OZAutoInterface<WINGL::IFxBase> FindFx(const std::string& arg_sName);
    // The owner of a shading sets it up under a name; an empty effect takes the name out.
    static void RegisterFx(const std::string& arg_sName, const OZAutoInterface<WINGL::IFxBase>& arg_piFx);
    // Takes out every effect: each holds the back end that made it, which must go with its window.
    static void ClearEffects();
    // Empties every registry and drops the styles root (a new skin, tests).
    static void Clear();

    // ---- attribute readers ----
    // "*name" is a named integer; anything else a decimal integer.
    static int32_t ReadInt(const OZXmlElement& arg_rElement, const char* arg_pszName, const OZXmlElement* arg_pStyle,
                           int32_t arg_nDefault);
    // A float key that must lie within [minimum, maximum]: a value outside is logged under the
    // reader's name and becomes the nearer bound; a value that is no number keeps the default.
    static float ReadFloatWithin(const OZXmlElement& arg_rElement, const char* arg_pszName,
                                 const OZXmlElement* arg_pStyle, float arg_fDefault, float arg_fMinimum,
                                 float arg_fMaximum, const wchar_t* arg_pszReader);
    // Dock mode from "align": the first of l, t, r, b, p found (1 to 5), else 0.
    static uint32_t ReadAlign(const OZXmlElement& arg_rElement, const OZXmlElement* arg_pStyle);
    // Anchor bits from "anchors": l 1, t 2, r 4, b 8, vc 16, hc 32.
    static uint32_t ReadAnchors(const OZXmlElement& arg_rElement, const OZXmlElement* arg_pStyle);
    // "rect" of the element: "x y width height" with the prefixes pw, ph, pc and pr; remembers the
    // result's right and bottom edges for the next "pr".
    static OZRect ReadRect(const OZXmlElement& arg_rElement, const OZRect& arg_rDefault, const OZRect* arg_pParent);
    // "law", "time" and "excess" of the element.
    static void ReadAnim(const OZXmlElement& arg_rElement, OZAnimator& arg_rOut);
    static void ReadShow(const OZXmlElement& arg_rElement, OZShowStyle& arg_rOut);
    // A paragraph style from the element's own font and text keys.
    static void ReadFont(const OZXmlElement& arg_rElement, OZParaStyle& arg_rOut);
    // The element's paragraph style from the first source there is: its "para" attribute, its "para"
    // child, the style's attribute, the style's child, else "null" (then 1 is answered).
    static uint32_t ReadPara(OZParaStyle& arg_rOut, const OZXmlElement& arg_rElement, const OZXmlElement* arg_pStyle);
    // Texture names by suffix (:diff :spec :refl :norm :disp :ambi; none is diffuse), in the look's
    // slot order: ambient, diffuse, specular, normal, reflection, displacement.
    static void ReadMaterial(const OZXmlElement& arg_rElement, OZStrW arg_asNames[6], const char* arg_pszName,
                             const OZXmlElement* arg_pStyle);
    // Colour and coefficients by suffix (:color :Kd :Ks :Kes :Kr).
    static void ReadColors(const OZXmlElement& arg_rElement, OZSkinColors& arg_rOut, const char* arg_pszName,
                           const OZXmlElement* arg_pStyle);

    // The right edge + 1 and bottom edge + 1 of the last rectangle read.
    static int32_t _snLastRight;
    static int32_t _snLastBottom;
};
