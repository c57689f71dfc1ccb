/*
 * Turns the attribute text of skin elements into numbers, rectangles, animators, text styles and
 * material settings. Simple values come straight from the element's getters; lists are cut by
 * SkinTokens and sorted by FindSuffix, and rectangles have their own token reader. Names inside
 * values are resolved in the registries at the moment of reading, so the entries must be
 * registered before the elements that use them. ReadRect also leaves its result's edges in two
 * static fields, which makes the order of its calls part of the result.
 */
#include "gui/OZColor.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

#include "core/log/OZLog.h"
#include "core/text/OZString.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

// Both start at 0, so "pr" in the first rectangle read counts from the origin.
int32_t OZSkin::_snLastRight = 0;
int32_t OZSkin::_snLastBottom = 0;

namespace {

// Finds the text anywhere in the value, not as a separate word: "bottom" also holds "t". Values
// tested with single letters must therefore be short codes.
bool Has(const std::string& arg_sValue, const char* arg_pszWord)
{
    return arg_sValue.find(arg_pszWord) != std::string::npos;
}

// Tokens cut at blanks; a blank that would end an empty token starts the next one instead.
OZVector<std::string> SkinTokens(const std::string& arg_sValue)
{
    OZVector<std::string> vTokens;
    std::string sToken;
    for (char c : arg_sValue)
    {
        // Two blanks in "a  b" give "a" and " b": number parsing skips the leading blank, a name
        // keeps it.
        if (c == ' ' && !sToken.empty())
        {
            vTokens.push_back(sToken);
            sToken.clear();
        }
        else
            sToken += c;
    }
    // The last token has no blank after it to push it.
    if (!sToken.empty())
        vTokens.push_back(sToken);
    return vTokens;
}

// The token's name before the first suffix of the list that it holds; -1 when it holds none.
int32_t FindSuffix(const std::string& arg_sToken, const char* const* arg_ppszSuffixes, int32_t arg_nCount,
                   std::string& arg_rsBefore)
{
    // The order of the list decides, not the place in the token. "0.5:Kd" gives "0.5" and the
    // index of ":Kd"; callers tie their slots or cases to that index. Without a match the output
    // string is left untouched.
    for (int32_t i = 0; i < arg_nCount; ++i)
    {
        const size_t nAt = arg_sToken.find(arg_ppszSuffixes[i]);
        if (nAt != std::string::npos)
        {
            arg_rsBefore = arg_sToken.substr(0, nAt);
            return i;
        }
    }
    return -1;
}

// One token of "rect": its prefix flags (the prefix read as blanks) and its number.
struct RECTTOKEN
{
    int32_t nValue = 0;
    // For x and y, pw and ph measure from the parent's far edge; for width and height, from its
    // size. pr continues after the last rectangle and pc centres.
    bool bPw = false, bPh = false, bPr = false, bPc = false;
};

// Strips the prefixes this position allows and reads the rest as a number: "pw-10" sets bPw and
// gives -10. The second letter of arg_pszFirst picks the flag, and null would allow neither pw nor
// ph.
RECTTOKEN ReadRectToken(const std::string& arg_sToken, const char* arg_pszFirst, bool arg_bPr, bool arg_bPc)
{
    RECTTOKEN token;
    const char* psz = arg_sToken.c_str();
    // The comparison stops at the terminator, so a token shorter than two characters never matches
    // and the pointer stays inside the string.
    if (arg_pszFirst && std::strncmp(psz, arg_pszFirst, 2) == 0)
    {
        (arg_pszFirst[1] == 'w' ? token.bPw : token.bPh) = true;
        psz += 2;
    }
    else if (arg_bPr && std::strncmp(psz, "pr", 2) == 0)
    {
        token.bPr = true;
        psz += 2;
    }
    // Tested apart from the prefixes above, so pc may follow one of them, as in "prpc4".
    if (arg_bPc && std::strncmp(psz, "pc", 2) == 0)
    {
        token.bPc = true;
        psz += 2;
    }
    // No digits give 0, so a bare "pw" as width means the parent's full width.
    token.nValue = static_cast<int32_t>(std::strtol(psz, nullptr, 10));
    return token;
}

}   // namespace

int32_t OZSkin::ReadInt(const OZXmlElement& arg_rElement, const char* arg_pszName, const OZXmlElement* arg_pStyle,
                        int32_t arg_nDefault)
{
    // The text is fetched first only to spot a name. The asterisk stays on the name passed to
    // FindValue, and an unregistered name yields the "null" entry, not arg_nDefault.
    const std::string sValue = arg_rElement.GetAttrStr(arg_pszName, arg_pStyle);
    if (!sValue.empty() && sValue[0] == '*')
        return FindValue(sValue);
    return arg_rElement.GetAttrInt(arg_pszName, arg_pStyle, arg_nDefault);
}

float OZSkin::ReadFloatWithin(const OZXmlElement& arg_rElement, const char* arg_pszName, const OZXmlElement* arg_pStyle,
                              float arg_fDefault, float arg_fMinimum, float arg_fMaximum, const wchar_t* arg_pszReader)
{
    const float fValue = arg_rElement.GetAttrFloat(arg_pszName, arg_pStyle, arg_fDefault);
    // NaN fails both comparisons and goes on below, where it must be tested first or it would
    // become the maximum.
    if (fValue >= arg_fMinimum && fValue <= arg_fMaximum)
        return fValue;
    const float fTaken = std::isnan(fValue) ? arg_fDefault : (fValue < arg_fMinimum ? arg_fMinimum : arg_fMaximum);
    const std::string sName = arg_pszName;
    // Widening character by character suits plain ASCII key names.
    const std::wstring sText = L"Skin value \"" + std::wstring(sName.begin(), sName.end()) + L"\" = " +
                               std::to_wstring(fValue) + L" outside " + std::to_wstring(arg_fMinimum) + L" to " +
                               std::to_wstring(arg_fMaximum) + L"; " + std::to_wstring(fTaken) + L" taken";
    OZLog::Write(0, sText, arg_pszReader, __LINE__, OZLog::kWarning);
    return fTaken;
}

uint32_t OZSkin::ReadAlign(const OZXmlElement& arg_rElement, const OZXmlElement* arg_pStyle)
{
    const std::string sValue = arg_rElement.GetAttrStr("align", arg_pStyle);
    const char* const apszLetters[] = {"l", "t", "r", "b", "p"};
    // The order of the letters sets both code and priority: "rt" gives 2, because t is tried
    // before r.
    for (uint32_t i = 0; i < 5; ++i)
    {
        if (Has(sValue, apszLetters[i]))
            return i + 1;
    }
    return 0;
}

uint32_t OZSkin::ReadAnchors(const OZXmlElement& arg_rElement, const OZXmlElement* arg_pStyle)
{
    const std::string sValue = arg_rElement.GetAttrStr("anchors", arg_pStyle);
    // The bits add up, so "lr" gives 5. "vc" and "hc" hold none of the four edge letters and set
    // only their own bit.
    uint32_t nAnchors = 0;
    nAnchors |= Has(sValue, "l") ? 1 : 0;
    nAnchors |= Has(sValue, "t") ? 2 : 0;
    nAnchors |= Has(sValue, "r") ? 4 : 0;
    nAnchors |= Has(sValue, "b") ? 8 : 0;
    nAnchors |= Has(sValue, "vc") ? 16 : 0;
    nAnchors |= Has(sValue, "hc") ? 32 : 0;
    return nAnchors;
}

// Works out the size first, then the position, which may depend on it. In a parent 200 wide,
// "pw-10 5 pw-50 20" gives width 150 and x = -10 + 200 - 150 = 40, so the right side stays 10
// short of the parent's. Only the element itself is asked, never a style.
OZRect OZSkin::ReadRect(const OZXmlElement& arg_rElement, const OZRect& arg_rDefault, const OZRect* arg_pParent)
{
    OZRect rc = arg_rDefault;
    const std::string sValue = arg_rElement.GetAttrStr("rect");
    if (!sValue.empty())
    {
        // Tokens that a blank ends go to x, y and width; what follows the last blank is the height.
        OZVector<std::string> vTokens;
        std::string sToken;
        const size_t nLastBlank = sValue.rfind(' ');
        // A value without blanks is all height, and one ending in a blank has an empty height,
        // read as 0.
        const std::string sHeight = nLastBlank == std::string::npos ? sValue : sValue.substr(nLastBlank + 1);
        if (nLastBlank != std::string::npos)
        {
            for (size_t i = 0; i <= nLastBlank; ++i)
            {
                if (sValue[i] != ' ')
                    sToken += sValue[i];
                else if (!sToken.empty())
                {
                    // Further tokens before the last blank are dropped: "1 2 3 4 5" takes 1, 2, 3
                    // and height 5.
                    if (vTokens.size() < 3)
                        vTokens.push_back(sToken);
                    sToken.clear();
                }
            }
        }
        // Missing tokens become empty ones that read as 0: "10 40" is x 10, y 0, width 0, height
        // 40.
        vTokens.resize(3);
        const RECTTOKEN x = ReadRectToken(vTokens[0], "pw", true, true);
        const RECTTOKEN y = ReadRectToken(vTokens[1], "ph", true, true);
        // Sizes know only pw and ph; pr or pc here would stop the number parsing and give 0.
        const RECTTOKEN w = ReadRectToken(vTokens[2], "pw", false, false);
        const RECTTOKEN h = ReadRectToken(sHeight, "ph", false, false);

        // pr needs no parent: after a stored right edge of 110, "pr5" starts at 115.
        int32_t nX = x.nValue + (x.bPr ? _snLastRight : 0);
        int32_t nY = y.nValue + (y.bPr ? _snLastBottom : 0);
        int32_t nWidth = w.nValue;
        int32_t nHeight = h.nValue;
        // Without a parent, pw, ph and pc have no effect and the bare numbers count.
        if (arg_pParent)
        {
            if (w.bPw)
                nWidth = arg_pParent->width + w.nValue;
            if (h.bPh)
                nHeight = arg_pParent->height + h.nValue;
            // From here on nWidth and nHeight must be final, as centring and far-edge placement
            // both use them.
            if (y.bPc)
                nY += OZWinUI::CenterOffset(arg_pParent->height, nHeight);
            if (x.bPc)
                nX += OZWinUI::CenterOffset(arg_pParent->width, nWidth);
            if (x.bPw)
                nX += arg_pParent->width - nWidth;
            if (y.bPh)
                nY += arg_pParent->height - nHeight;
        }
        rc = OZRect(nX, nY, nWidth, nHeight);
    }
    // Runs for the default rectangle too, so an element without "rect" also moves the point the
    // next "pr" starts from.
    _snLastRight = rc.right + 1;
    _snLastBottom = rc.bottom + 1;
    return rc;
}

void OZSkin::ReadAnim(const OZXmlElement& arg_rElement, OZAnimator& arg_rOut)
{
    const std::string sLaw = arg_rElement.GetAttrStr("law");
    // A missing or unknown law stays sine.
    uint32_t nCurve = OZAnimator::kSine;
    if (sLaw == "cosine")
        nCurve = OZAnimator::kCosine;
    else if (sLaw == "linear")
        nCurve = OZAnimator::kLinear;
    // Read through ReadInt so that the time may be a "*name"; the excess is a plain number only.
    const int32_t nTime = ReadInt(arg_rElement, "time", nullptr, 0);
    const float fExcess = arg_rElement.GetAttrFloat("excess", nullptr, 1.0f);
    // A negative time becomes 0, since the unsigned cast would turn -1 into 4294967295.
    arg_rOut = OZAnimator(static_cast<uint32_t>(nTime < 0 ? 0 : nTime), nullptr, fExcess, nCurve);
}

void OZSkin::ReadShow(const OZXmlElement& arg_rElement, OZShowStyle& arg_rOut)
{
    // Degrees become radians with the factor the skins were tuned with.
    const float kDegrees = 3.14f / 180.0f;
    // Starts from the defaults, so nothing of the caller's earlier style survives.
    arg_rOut = OZShowStyle();
    arg_rOut.fAlphaOff = arg_rElement.GetAttrFloat("alphaoff", nullptr, 0.0f);
    arg_rOut.fAlphaOn = arg_rElement.GetAttrFloat("alphaon", nullptr, 1.0f);
    // The skin gives degrees: 90 becomes 1.57.
    arg_rOut.fAngleOff = arg_rElement.GetAttrFloat("angleoff", nullptr, 0.0f) * kDegrees;
    arg_rOut.fAngleOn = arg_rElement.GetAttrFloat("angleon", nullptr, 0.0f) * kDegrees;
    const OZPoint ptTransOff = arg_rElement.GetAttrPoint("transoff", nullptr, OZPoint(0, 0));
    const OZPoint ptTransOn = arg_rElement.GetAttrPoint("transon", nullptr, OZPoint(0, 0));
    arg_rOut.nTransOffX = ptTransOff.x, arg_rOut.nTransOffY = ptTransOff.y;
    arg_rOut.nTransOnX = ptTransOn.x, arg_rOut.nTransOnY = ptTransOn.y;
    const OZXmlElement::FLOAT2 fScaleOff = arg_rElement.GetAttrFloat2("scaleoff", nullptr, {1.0f, 1.0f});
    const OZXmlElement::FLOAT2 fScaleOn = arg_rElement.GetAttrFloat2("scaleon", nullptr, {1.0f, 1.0f});
    arg_rOut.fScaleOffX = fScaleOff.f0, arg_rOut.fScaleOffY = fScaleOff.f1;
    arg_rOut.fScaleOnX = fScaleOn.f0, arg_rOut.fScaleOnY = fScaleOn.f1;
    // Each row ties a key to a reference into arg_rOut, so the loop below writes straight into the
    // result.
    const struct
    {
        const char* pszKey;
        OZAnimator& rAnimator;
    } aAnims[] = {{"animalpha", arg_rOut.animAlpha},
                  {"animangle", arg_rOut.animAngle},
                  {"animscale", arg_rOut.animScale},
                  {"animtrans", arg_rOut.animTrans}};
    for (const auto& rAnim : aAnims)
    {
        const std::string sName = arg_rElement.GetAttrStr(rAnim.pszKey);
        // Without the attribute the default animator stays; an unregistered name brings in the
        // "null" animation instead.
        if (!sName.empty())
            rAnim.rAnimator = FindAnim(sName);
    }
}

void OZSkin::ReadFont(const OZXmlElement& arg_rElement, OZParaStyle& arg_rOut)
{
    const float fScale = arg_rElement.GetAttrFloat("fontScale", nullptr, 1.0f);
    const std::string sStyle = arg_rElement.GetAttrStr("fontStyle");
    uint32_t nStyle = 0;
    nStyle |= Has(sStyle, "b") ? static_cast<uint32_t>(OZFont::kBold) : 0u;
    nStyle |= Has(sStyle, "i") ? static_cast<uint32_t>(OZFont::kItalic) : 0u;
    nStyle |= Has(sStyle, "u") ? static_cast<uint32_t>(OZFont::kUnderline) : 0u;
    nStyle |= Has(sStyle, "s") ? static_cast<uint32_t>(OZFont::kStrikeOut) : 0u;

    const std::string sAlign = arg_rElement.GetAttrStr("align");
    // Left and top are DT_LEFT and DT_TOP, both 0, so they need no letters here. "vc hc" gives
    // centring both ways plus the single-line bit.
    uint32_t nFormat = 0;
    nFormat |= Has(sAlign, "r") ? DT_RIGHT : 0;
    nFormat |= Has(sAlign, "b") ? DT_BOTTOM : 0;
    nFormat |= Has(sAlign, "vc") ? DT_VCENTER : 0;
    nFormat |= Has(sAlign, "hc") ? DT_CENTER : 0;
    nFormat |= Has(sAlign, "...") ? DT_END_ELLIPSIS : 0;
    nFormat |= Has(sAlign, "file") ? DT_PATH_ELLIPSIS : 0;
    nFormat |= Has(sAlign, "w") ? DT_WORDBREAK : 0;
    if (nFormat & (DT_BOTTOM | DT_VCENTER))
        nFormat |= DT_SINGLELINE;   // DrawTextW places lines vertically only on a single line

    const std::string sEffect = arg_rElement.GetAttrStr("effect");
    // A blurred shadow is the default. "shadownone" is tested last and so wins over "shadowsharp".
    uint32_t nShadow = OZText::kShadowBlur;
    if (Has(sEffect, "shadowsharp"))
        nShadow = OZText::kShadow;
    if (Has(sEffect, "shadownone"))
        nShadow = 0;
    uint32_t nEffect = nShadow;
    nEffect |= Has(sEffect, "uppercase") ? static_cast<uint32_t>(OZText::kUpperCase) : 0u;
    nEffect |= Has(sEffect, "lowercase") ? static_cast<uint32_t>(OZText::kLowerCase) : 0u;

    const bool bSmooth = arg_rElement.GetAttrBool("antiAliasing", nullptr, true);
    // Filled apart and assigned whole at the end, so a key missing on the element gives its
    // default, not what arg_rOut held before.
    OZParaStyle para;
    para._oFont = OZFont(fScale, nStyle, bSmooth ? 1 : 0);
    para._oFont.SetFace(arg_rElement.GetAttrStrW("fontName"));
    para._nColor = arg_rElement.GetAttrHex("color", nullptr, 0);
    para._rcMargins = arg_rElement.GetAttrRect("margins", nullptr, OZRect());
    para._rcText = OZRect();
    para._nFormat = nFormat;
    para._nFlags = nEffect;
    para.ApplyCase();
    arg_rOut = para;
}

uint32_t OZSkin::ReadPara(OZParaStyle& arg_rOut, const OZXmlElement& arg_rElement, const OZXmlElement* arg_pStyle)
{
    // The element comes first with both its attribute and its child, so its child still beats the
    // style's attribute.
    const OZXmlElement* apSources[] = {&arg_rElement, arg_pStyle};
    for (const OZXmlElement* pSource : apSources)
    {
        if (!pSource || !pSource->IsValid())
            continue;
        const std::string sName = pSource->GetAttrStr("para");
        if (!sName.empty())
        {
            // An unregistered name gets the "null" entry but still answers 0; 1 only means that no
            // source was found.
            arg_rOut = FindPara(sName);
            return 0;
        }
        const OZXmlElement child = pSource->FirstChild("para");
        if (child.IsValid())
        {
            ReadFont(child, arg_rOut);
            return 0;
        }
    }
    arg_rOut = FindPara("null");
    return 1;
}

void OZSkin::ReadMaterial(const OZXmlElement& arg_rElement, OZStrW arg_asNames[6], const char* arg_pszName,
                          const OZXmlElement* arg_pStyle)
{
    for (int i = 0; i < 6; ++i)
        arg_asNames[i].clear();
    // The style's value stands in as a whole: an element that names only one texture gets none of
    // the others from its style.
    const std::string sValue = arg_rElement.GetAttrStr(arg_pszName, arg_pStyle);
    if (sValue.empty())
        return;
    // Suffix order of the search, and the slot each fills (ambient, diffuse, specular, normal,
    // reflection, displacement).
    const char* const apszSuffixes[] = {":diff", ":spec", ":refl", ":norm", ":disp", ":ambi"};
    // Runs parallel to the suffixes above and must change with them: "wood:spec" matches index 1
    // and fills slot 2.
    const int32_t anSlots[] = {1, 2, 4, 3, 5, 0};
    for (const std::string& sToken : SkinTokens(sValue))
    {
        std::string sName;
        const int32_t nFound = FindSuffix(sToken, apszSuffixes, 6, sName);
        // Two tokens for the same slot leave the later one. A token with a colon but no known
        // suffix is ignored.
        if (nFound >= 0)
            arg_asNames[anSlots[nFound]] = OZString::MultiByteToWide(sName, OZString::kEncodingUtf8);
        else if (sToken.find(':') == std::string::npos)
            arg_asNames[1] = OZString::MultiByteToWide(sToken, OZString::kEncodingUtf8);
    }
}

void OZSkin::ReadColors(const OZXmlElement& arg_rElement, OZSkinColors& arg_rOut, const char* arg_pszName,
                        const OZXmlElement* arg_pStyle)
{
    // Coefficients the value does not name stay at 1.
    arg_rOut = OZSkinColors();
    const std::string sValue = arg_rElement.GetAttrStr(arg_pszName, arg_pStyle);
    // The case numbers below are positions in this list.
    const char* const apszSuffixes[] = {":Kr", ":Ks", ":Kes", ":Kd", ":color"};
    for (const std::string& sToken : SkinTokens(sValue))
    {
        std::string sBefore;
        switch (FindSuffix(sToken, apszSuffixes, 5, sBefore))
        {
        // A suffix with no number before it gives 0, not the default 1.
        case 0: arg_rOut.fKr = std::strtof(sBefore.c_str(), nullptr); break;
        case 1: arg_rOut.fKs = std::strtof(sBefore.c_str(), nullptr); break;
        case 2: arg_rOut.fKes = std::strtof(sBefore.c_str(), nullptr); break;
        case 3: arg_rOut.fKd = std::strtof(sBefore.c_str(), nullptr); break;
        case 4:
        {
            // A named colour is a signed integer whose bits are kept by the cast: -1 becomes
            // FFFFFFFF. Any other text is read as hexadecimal, and unreadable text gives 0.
            const uint32_t nARGB = !sBefore.empty() && sBefore[0] == '*'
                                       ? static_cast<uint32_t>(FindValue(sBefore))
                                       : static_cast<uint32_t>(std::strtoul(sBefore.c_str(), nullptr, 16));
            const OZColor color = OZColor::FromARGB(nARGB);
            arg_rOut.fRed = color.fRed, arg_rOut.fGreen = color.fGreen, arg_rOut.fBlue = color.fBlue;
            arg_rOut.fAlpha = color.fAlpha;
            break;
        }
        default: break;
        }
    }
}
