/*
 * Wraps a TinyXML element in a handle that may own it, and converts its attributes between text
 * and typed values. GetAttrDouble and GetAttrInt convert whatever text _AttrText finds, while the
 * text-based readers go through _TextRule, where empty text counts as missing and one fallback
 * element may step in. Points, sizes, float pairs and rectangles are then cut up by ForEachToken.
 * The writers format their value and end in SetAttrStr, whose check for an empty handle or name
 * thus covers them all. Ownership is a flag beside the pointer, and Release acts on it.
 */
#include "core/xml/OZXmlElement.h"

#include "core/text/OZString.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsEmptyName(const char* arg_pszName)
{
    return !arg_pszName || !*arg_pszName;
}

// Blank-separated tokens as the skin format reads them: a blank ends a non-empty token; a blank met
// while the token is still empty becomes part of it. arg_fnToken(token, ended by a blank).
template <class TOnToken> void ForEachToken(const std::string& arg_sText, bool arg_bSkipR, TOnToken arg_fnToken)
{
    std::string sToken;
    for (char c : arg_sText)
    {
        // Dropped before the blank test, so "r10" and "10" yield the same token.
        if (arg_bSkipR && c == 'r')
            continue;
        // "10 20" yields "10" here and leaves "20" for the call after the loop. With two blanks
        // between them the second one opens the next token, " 20", which strtol and strtod still
        // read as 20 because they skip leading blanks.
        if (c == ' ' && !sToken.empty())
        {
            arg_fnToken(sToken, true);
            sToken.clear();
        }
        else
            sToken += c;
    }
    // What is left here had no blank after it; the callers use that to tell the last number from
    // the earlier ones.
    if (!sToken.empty())
        arg_fnToken(sToken, false);
}

// Base 10 whatever the leading zeros, so "010" is 10; text without a leading number gives 0.
int32_t ToLong(const std::string& arg_sToken)
{
    return static_cast<int32_t>(std::strtol(arg_sToken.c_str(), nullptr, 10));
}

}   // namespace

// ---------------------------------------------------------------- handle

OZXmlElement::OZXmlElement(OZXmlElement&& arg_rOther) noexcept
    : _pElement(arg_rOther._pElement), _bOwned(arg_rOther._bOwned)
{
    // Only an owner has to let go: if both handles kept pointer and flag, both destructors would
    // delete the element.
    if (arg_rOther._bOwned)
    {
        arg_rOther._pElement = nullptr;
        arg_rOther._bOwned = 0;
    }
}

OZXmlElement& OZXmlElement::operator=(const OZXmlElement& arg_rOther) noexcept
{
    // Without this exit an owning handle assigned to itself would delete its element and keep the
    // dead pointer.
    if (this == &arg_rOther)
        return *this;
    TiXmlElement* pElement = arg_rOther._pElement;
    Release();
    _pElement = pElement;
    // A view even when the source owns the element, so it is usable only while the owner keeps the
    // element.
    _bOwned = 0;
    return *this;
}

OZXmlElement& OZXmlElement::operator=(OZXmlElement&& arg_rOther) noexcept
{
    // Without this exit a self-move would release the element and end up empty.
    if (this == &arg_rOther)
        return *this;
    // Must come before the two assignments, which overwrite the pointer and flag that Release
    // needs.
    Release();
    _pElement = arg_rOther._pElement;
    _bOwned = arg_rOther._bOwned;
    if (arg_rOther._bOwned)
    {
        arg_rOther._pElement = nullptr;
        arg_rOther._bOwned = 0;
    }
    return *this;
}

OZXmlElement OZXmlElement::Create(const std::string& arg_sName)
{
    return OZXmlElement(new TiXmlElement(arg_sName), 1);
}

OZXmlElement OZXmlElement::CreateW(const OZStrW& arg_sName)
{
    return Create(OZString::WideToMultiByte(arg_sName, OZString::kEncodingUtf8));
}

void OZXmlElement::Release() noexcept
{
    // TinyXML deletes the children along with the element, so views into the subtree dangle
    // afterwards. Clearing both fields lets the destructor run after an explicit Release without a
    // second delete.
    if (_bOwned)
        delete _pElement;
    _pElement = nullptr;
    _bOwned = 0;
}

// ---------------------------------------------------------------- navigation

OZXmlElement OZXmlElement::FirstChild(const char* arg_pszName) const
{
    if (!_pElement)
        return OZXmlElement();
    // FirstChildElement steps over text and comment nodes. When nothing matches it returns null,
    // which gives an invalid handle, so a loop over children can end on IsValid.
    return OZXmlElement(IsEmptyName(arg_pszName) ? _pElement->FirstChildElement()
                                                 : _pElement->FirstChildElement(arg_pszName));
}

OZXmlElement OZXmlElement::NextSibling(const char* arg_pszName) const
{
    if (!_pElement)
        return OZXmlElement();
    return OZXmlElement(IsEmptyName(arg_pszName) ? _pElement->NextSiblingElement()
                                                 : _pElement->NextSiblingElement(arg_pszName));
}

std::string OZXmlElement::GetName() const
{
    return _pElement ? std::string(_pElement->Value()) : std::string();
}

OZStrW OZXmlElement::GetNameW() const
{
    return OZString::MultiByteToWide(GetName(), OZString::kEncodingUtf8);
}

std::string OZXmlElement::GetText() const
{
    const char* pszText = _pElement ? _pElement->GetText() : nullptr;
    // TinyXML returns null when there is no leading text node, and a std::string must not be built
    // from null.
    return pszText ? std::string(pszText) : std::string();
}

OZStrW OZXmlElement::GetTextW() const
{
    return OZString::MultiByteToWide(GetText(), OZString::kEncodingUtf8);
}

// ---------------------------------------------------------------- building

void OZXmlElement::AppendChild(const OZXmlElement& arg_rChild)
{
    // InsertEndChild clones the node, so an owning child handle still has its own element to
    // delete.
    if (_pElement && arg_rChild._pElement)
        _pElement->InsertEndChild(*arg_rChild._pElement);
}

void OZXmlElement::AddText(const std::string& arg_sText)
{
    // LinkEndChild takes the node itself, not a clone: the new text node belongs to the element
    // from here on and is deleted with it.
    if (_pElement)
        _pElement->LinkEndChild(new TiXmlText(arg_sText));
}

void OZXmlElement::AddTextW(const OZStrW& arg_sText)
{
    AddText(OZString::WideToMultiByte(arg_sText, OZString::kEncodingUtf8));
}

// ---------------------------------------------------------------- readers

const char* OZXmlElement::_AttrText(const char* arg_pszName) const
{
    // The pointer refers to text stored in the element, so it must be used before the attribute is
    // changed or the element deleted.
    return _pElement ? _pElement->Attribute(arg_pszName) : nullptr;
}

std::string OZXmlElement::_TextRule(const char* arg_pszName, const OZXmlElement* arg_pFallback) const
{
    const char* pszText = _AttrText(arg_pszName);
    // The fallback is asked with a null fallback of its own, so the search stops after one step.
    if ((!pszText || !*pszText) && arg_pFallback)
        return arg_pFallback->_TextRule(arg_pszName, nullptr);
    return pszText ? std::string(pszText) : std::string();
}

double OZXmlElement::GetAttrDouble(const char* arg_pszName, const OZXmlElement* arg_pFallback,
                                   double arg_fDefault) const
{
    if (IsEmptyName(arg_pszName))
        return arg_fDefault;
    // Presence alone decides: an attribute holding "" ends the search with 0 and the fallback is
    // not asked, unlike in _TextRule.
    if (const char* pszText = _AttrText(arg_pszName))
        return std::atof(pszText);
    // The default travels along, so an attribute missing in both elements still gives the caller's
    // value.
    if (arg_pFallback)
        return arg_pFallback->GetAttrDouble(arg_pszName, nullptr, arg_fDefault);
    return arg_fDefault;
}

float OZXmlElement::GetAttrFloat(const char* arg_pszName, const OZXmlElement* arg_pFallback, float arg_fDefault) const
{
    return static_cast<float>(GetAttrDouble(arg_pszName, arg_pFallback, arg_fDefault));
}

int32_t OZXmlElement::GetAttrInt(const char* arg_pszName, const OZXmlElement* arg_pFallback, int32_t arg_nDefault) const
{
    if (IsEmptyName(arg_pszName))
        return arg_nDefault;
    // atoi stops at the first character that is no digit, so "12.7" gives 12; GetAttrIntExact
    // turns such text down.
    if (const char* pszText = _AttrText(arg_pszName))
        return std::atoi(pszText);
    if (arg_pFallback)
        return arg_pFallback->GetAttrInt(arg_pszName, nullptr, arg_nDefault);
    return arg_nDefault;
}

int32_t OZXmlElement::GetAttrIntExact(const char* arg_pszName, int32_t arg_nDefault) const
{
    const char* psz = IsEmptyName(arg_pszName) ? nullptr : _AttrText(arg_pszName);
    if (!psz)
        return arg_nDefault;
    while (*psz == ' ' || *psz == '\t')
        ++psz;
    const bool bNegative = *psz == '-';
    if (*psz == '-' || *psz == '+')
        ++psz;
    // At least one digit must follow the sign directly, so "", "-" and "- 5" all give the default.
    if (*psz < '0' || *psz > '9')
        return arg_nDefault;
    // Counted in 64 bits and stopped past 32: no digit count overflows.
    int64_t nValue = 0;
    for (; *psz >= '0' && *psz <= '9'; ++psz)
    {
        nValue = nValue * 10 + (*psz - '0');
        // Exactly 2^31 may pass here because the sign is not applied yet: "-2147483648" is valid,
        // while "2147483648" is turned down by the range check below.
        if (nValue > (int64_t{1} << 31))
            return arg_nDefault;
    }
    while (*psz == ' ' || *psz == '\t')
        ++psz;
    // Anything but blanks after the digits voids the number: "12a" gives the default, not 12.
    if (*psz)
        return arg_nDefault;
    nValue = bNegative ? -nValue : nValue;
    if (nValue > INT32_MAX || nValue < INT32_MIN)
        return arg_nDefault;
    return static_cast<int32_t>(nValue);
}

std::string OZXmlElement::GetAttrStr(const char* arg_pszName, const OZXmlElement* arg_pFallback,
                                     const std::string& arg_sDefault) const
{
    if (IsEmptyName(arg_pszName))
        return arg_sDefault;
    const std::string sText = _TextRule(arg_pszName, arg_pFallback);
    // The default applies only when neither the element nor the fallback has non-empty text.
    return sText.empty() ? arg_sDefault : sText;
}

OZStrW OZXmlElement::GetAttrStrW(const char* arg_pszName, const OZXmlElement* arg_pFallback,
                                 const OZStrW& arg_sDefault) const
{
    if (IsEmptyName(arg_pszName))
        return arg_sDefault;
    const std::string sText = _TextRule(arg_pszName, arg_pFallback);
    return sText.empty() ? arg_sDefault : OZString::MultiByteToWide(sText, OZString::kEncodingUtf8);
}

bool OZXmlElement::GetAttrBool(const char* arg_pszName, const OZXmlElement* arg_pFallback, bool arg_bDefault) const
{
    // Read with an empty default, so empty text means that both elements lack a value. Other text
    // such as "1" or "TRUE" gives false, even when the default is true.
    const std::string sText = GetAttrStr(arg_pszName, arg_pFallback);
    if (sText.empty())
        return arg_bDefault;
    return sText == "true";
}

uint32_t OZXmlElement::GetAttrHex(const char* arg_pszName, const OZXmlElement* arg_pFallback,
                                  uint32_t arg_nDefault) const
{
    const std::string sText = GetAttrStr(arg_pszName, arg_pFallback);
    if (sText.empty())
        return arg_nDefault;
    // strtoul accepts the digits with or without "0x" and in either case: "ff" and "0xFF" both
    // give 255. Text that is not hexadecimal gives 0, not the default.
    return static_cast<uint32_t>(std::strtoul(sText.c_str(), nullptr, 16));
}

OZXmlElement::COLOR OZXmlElement::GetAttrColor(const char* arg_pszName, const OZXmlElement* arg_pFallback,
                                               uint32_t arg_nDefault) const
{
    const std::string sText = GetAttrStr(arg_pszName, arg_pFallback);
    // The flag lets a caller tell a missing colour from one that happens to equal the default.
    if (sText.empty())
        return COLOR{arg_nDefault, 1};
    return COLOR{static_cast<uint32_t>(std::strtoul(sText.c_str(), nullptr, 16)), 0};
}

OZPoint OZXmlElement::GetAttrPoint(const char* arg_pszName, const OZXmlElement* arg_pFallback,
                                   const OZPoint& arg_ptDefault) const
{
    // Starts from the default, so a coordinate without a token keeps it. "10 20" sets x = 10 by
    // its blank and y = 20 by the end of the text; "5" sets only y.
    OZPoint pt = arg_ptDefault;
    ForEachToken(GetAttrStr(arg_pszName, arg_pFallback), false, [&pt](const std::string& arg_sToken, bool arg_bEnded) {
        (arg_bEnded ? pt.x : pt.y) = ToLong(arg_sToken);
    });
    return pt;
}

OZSize OZXmlElement::GetAttrSize(const char* arg_pszName, const OZXmlElement* arg_pFallback,
                                 const OZSize& arg_szDefault) const
{
    OZSize sz = arg_szDefault;
    ForEachToken(GetAttrStr(arg_pszName, arg_pFallback), false, [&sz](const std::string& arg_sToken, bool arg_bEnded) {
        (arg_bEnded ? sz.width : sz.height) = ToLong(arg_sToken);
    });
    return sz;
}

OZXmlElement::FLOAT2 OZXmlElement::GetAttrFloat2(const char* arg_pszName, const OZXmlElement* arg_pFallback,
                                                 const FLOAT2& arg_fDefault) const
{
    FLOAT2 f = arg_fDefault;
    ForEachToken(GetAttrStr(arg_pszName, arg_pFallback), false, [&f](const std::string& arg_sToken, bool arg_bEnded) {
        (arg_bEnded ? f.f0 : f.f1) = static_cast<float>(std::strtod(arg_sToken.c_str(), nullptr));
    });
    return f;
}

OZRect OZXmlElement::GetAttrRect(const char* arg_pszName, const OZXmlElement* arg_pFallback,
                                 const OZRect& arg_rcDefault) const
{
    // "10 20 100 50" gives left 10, top 20, width 100, height 50, and from these right = 100 + 10
    // - 1 = 109 and bottom = 50 + 20 - 1 = 69, both inclusive. Without text no token arrives and
    // the default stays whole.
    OZRect rc = arg_rcDefault;
    uint32_t nIndex = 0;
    ForEachToken(GetAttrStr(arg_pszName, arg_pFallback), true,
                 [&rc, &nIndex](const std::string& arg_sToken, bool arg_bEnded) {
                     const int32_t nValue = ToLong(arg_sToken);
                     if (!arg_bEnded)
                     {
                         // The unended token is the height whatever its position: "10 20" sets
                         // left 10 and height 20.
                         rc.height = nValue;
                         rc.bottom = rc.height + rc.top - 1;
                         return;
                     }
                     switch (nIndex++)
                     {
                     case 0:
                         // Each edge is recomputed whenever its origin or extent changes, so it
                         // also fits when the other part stays at the default.
                         rc.left = nValue;
                         rc.right = rc.width + rc.left - 1;
                         break;
                     case 1:
                         rc.top = nValue;
                         rc.bottom = rc.height + rc.top - 1;
                         break;
                     case 2:
                         rc.width = nValue;
                         rc.right = rc.width + rc.left - 1;
                         break;
                     default: break;   // further blank-ended numbers are ignored
                     }
                 });
    return rc;
}

// ---------------------------------------------------------------- writers

OZXmlElement& OZXmlElement::SetAttrStr(const char* arg_pszName, const std::string& arg_sValue)
{
    if (_pElement && !IsEmptyName(arg_pszName))
        _pElement->SetAttribute(std::string(arg_pszName), arg_sValue);
    // Returned even when nothing was written, so calls can be chained on an empty handle.
    return *this;
}

OZXmlElement& OZXmlElement::SetAttrStrW(const char* arg_pszName, const OZStrW& arg_sValue)
{
    return SetAttrStr(arg_pszName, OZString::WideToMultiByte(arg_sValue, OZString::kEncodingUtf8));
}

OZXmlElement& OZXmlElement::SetAttrDouble(const char* arg_pszName, double arg_fValue)
{
    char szText[512];   // "%f" of the largest double is 316 characters
    // Six decimals are kept: 0.1234567 is stored as "0.123457", and 0.0000001 reads back as 0.
    std::snprintf(szText, sizeof(szText), "%f", arg_fValue);
    return SetAttrStr(arg_pszName, szText);
}

OZXmlElement& OZXmlElement::SetAttrFloat(const char* arg_pszName, float arg_fValue)
{
    return SetAttrDouble(arg_pszName, arg_fValue);
}

OZXmlElement& OZXmlElement::SetAttrInt(const char* arg_pszName, int32_t arg_nValue)
{
    return SetAttrStr(arg_pszName, OZString::IntToStrA(arg_nValue, 10));
}

OZXmlElement& OZXmlElement::SetAttrBool(const char* arg_pszName, bool arg_bValue)
{
    return SetAttrStr(arg_pszName, arg_bValue ? "true" : "false");
}

OZXmlElement& OZXmlElement::SetAttrHex(const char* arg_pszName, uint32_t arg_nValue)
{
    return SetAttrStr(arg_pszName, OZString::UIntToStrA(arg_nValue, 16));
}

OZXmlElement& OZXmlElement::SetAttrPoint(const char* arg_pszName, const OZPoint& arg_ptValue)
{
    // No blank may follow the second number, since GetAttrPoint recognises y by the missing blank.
    return SetAttrStr(arg_pszName,
                      OZString::IntToStrA(arg_ptValue.x, 10) + " " + OZString::IntToStrA(arg_ptValue.y, 10));
}

OZXmlElement& OZXmlElement::SetAttrRect(const char* arg_pszName, const OZRect& arg_rcValue)
{
    // Right and bottom are not stored; GetAttrRect derives them again. The height must end the
    // text without a blank, as that is how the reader knows it.
    return SetAttrStr(arg_pszName, OZString::IntToStrA(arg_rcValue.left, 10) + " " +
                                       OZString::IntToStrA(arg_rcValue.top, 10) + " " +
                                       OZString::IntToStrA(arg_rcValue.width, 10) + " " +
                                       OZString::IntToStrA(arg_rcValue.height, 10));
}
