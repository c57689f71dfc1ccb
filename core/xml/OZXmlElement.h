#pragma once
// A handle on one XML element with the skin format's typed attribute readers and writers.
// Names are narrow (ASCII) strings; texts cross the interface as OZStrW and are stored as UTF-8.
//
// Ownership: handles made by Create/CreateW own their element and delete it when released; handles
// from navigation (FirstChild, NextSibling, a document's root) only point into a document. Appending
// inserts a copy, so trees are built bottom-up and changes through a child handle after its append do
// not reach the parent. A copy of a handle is always a non-owning view of the same element.
// Not thread-safe: an element is used by one thread at a time.
#include "core/objects/OZGeometry.h"
#include "core/text/OZStrW.h"

#include <cstdint>
#include <string>

class TiXmlElement;

class OZXmlElement
{
public:
    // GetAttrColor's result: the colour and whether the default was taken (attribute missing or empty).
    struct COLOR
    {
        uint32_t nValue;
        uint32_t bDefaulted;
    };
    struct FLOAT2
    {
        float f0;
        float f1;
    };

    OZXmlElement() noexcept = default;
    explicit OZXmlElement(TiXmlElement* arg_pElement, uint32_t arg_bOwned = 0) noexcept
        : _pElement(arg_pElement), _bOwned(arg_bOwned)
    {
    }
    OZXmlElement(const OZXmlElement& arg_rOther) noexcept : _pElement(arg_rOther._pElement), _bOwned(0) {}
    // Takes pointer and flag; an owning source is left empty ({null, 0}), a non-owning one unchanged.
    OZXmlElement(OZXmlElement&& arg_rOther) noexcept;
    OZXmlElement& operator=(const OZXmlElement& arg_rOther) noexcept;
    OZXmlElement& operator=(OZXmlElement&& arg_rOther) noexcept;
    ~OZXmlElement() { Release(); }

    // A new element owned by the handle.
    static OZXmlElement Create(const std::string& arg_sName);
    static OZXmlElement CreateW(const OZStrW& arg_sName);
    // Deletes the element when owned; the handle becomes empty.
    void Release() noexcept;

    // ---- Navigation (non-owning handles; an empty name matches any element) ----
    OZXmlElement FirstChild(const char* arg_pszName = "") const;
    OZXmlElement Child(const char* arg_pszName = "") const { return FirstChild(arg_pszName); }
    OZXmlElement NextSibling(const char* arg_pszName = "") const;
    OZXmlElement Next(const char* arg_pszName = "") const { return NextSibling(arg_pszName); }

    bool IsValid() const noexcept { return _pElement != nullptr; }
    uint32_t IsOwned() const noexcept { return _bOwned; }
    TiXmlElement* PElement() const noexcept { return _pElement; }
    std::string GetName() const;
    OZStrW GetNameW() const;
    // The text of the element's first child when that is a text node.
    std::string GetText() const;
    OZStrW GetTextW() const;

    // ---- Building ----
    // Inserts a copy of arg_rChild (with its subtree) as the last child; the caller keeps its handle.
    void AppendChild(const OZXmlElement& arg_rChild);
    void AddText(const std::string& arg_sText);
    void AddTextW(const OZStrW& arg_sText);

    // ---- Typed readers: (name, fallback element or null, default); an empty name gives the default ----
    // Numbers: a present attribute is converted even when empty or not numeric (giving 0); a missing one
    // is read from the fallback element, else the default.
    double GetAttrDouble(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                         double arg_fDefault = 0.0) const;
    float GetAttrFloat(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                       float arg_fDefault = 0.0f) const;
    int32_t GetAttrInt(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                       int32_t arg_nDefault = 0) const;
    // A selection a file names by number (a channel, a pair of channels): the attribute when its whole
    // text is a decimal integer that 32 bits hold (blanks around it allowed); absent, not such a
    // number or beyond 32 bits, the default, as a file without the value reads.
    int32_t GetAttrIntExact(const char* arg_pszName, int32_t arg_nDefault) const;
    // Texts: a present but empty attribute counts as missing.
    std::string GetAttrStr(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                           const std::string& arg_sDefault = std::string()) const;
    OZStrW GetAttrStrW(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                       const OZStrW& arg_sDefault = OZStrW()) const;
    // True exactly for the text "true".
    bool GetAttrBool(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                     bool arg_bDefault = false) const;
    uint32_t GetAttrHex(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                        uint32_t arg_nDefault = 0) const;
    COLOR GetAttrColor(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                       uint32_t arg_nDefault = 0) const;
    // Blank-separated pairs: two numbers give (first, second); a single number sets only the second.
    OZPoint GetAttrPoint(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                         const OZPoint& arg_ptDefault = OZPoint()) const;
    OZSize GetAttrSize(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                       const OZSize& arg_szDefault = OZSize()) const;
    FLOAT2 GetAttrFloat2(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                         const FLOAT2& arg_fDefault = FLOAT2{0.0f, 0.0f}) const;
    // "x y width height" (the letter 'r' is skipped anywhere); numbers missing keep the default's.
    OZRect GetAttrRect(const char* arg_pszName, const OZXmlElement* arg_pFallback = nullptr,
                       const OZRect& arg_rcDefault = OZRect()) const;

    // ---- Typed writers: nothing for an empty handle or name; an existing attribute is replaced ----
    OZXmlElement& SetAttrDouble(const char* arg_pszName, double arg_fValue);   // "%f"
    OZXmlElement& SetAttrFloat(const char* arg_pszName, float arg_fValue);     // "%f" of the double
    OZXmlElement& SetAttrInt(const char* arg_pszName, int32_t arg_nValue);
    OZXmlElement& SetAttrStr(const char* arg_pszName, const std::string& arg_sValue);
    OZXmlElement& SetAttrStrW(const char* arg_pszName, const OZStrW& arg_sValue);
    OZXmlElement& SetAttrBool(const char* arg_pszName, bool arg_bValue);
    OZXmlElement& SetAttrHex(const char* arg_pszName, uint32_t arg_nValue);   // lower case, no prefix
    OZXmlElement& SetAttrPoint(const char* arg_pszName, const OZPoint& arg_ptValue);
    OZXmlElement& SetAttrRect(const char* arg_pszName, const OZRect& arg_rcValue);   // left top width height

private:
    // The attribute's text, or null when the handle is empty or the attribute is missing.
    const char* _AttrText(const char* arg_pszName) const;
    // The text rule: the element's non-empty text, else the fallback's, else empty.
    std::string _TextRule(const char* arg_pszName, const OZXmlElement* arg_pFallback) const;

    TiXmlElement* _pElement = nullptr;
    uint32_t _bOwned = 0;
};
