/*
 * Keeps the named styles of a skin in registries that last for the whole process, along with a
 * private copy of the XML they were read from. LoadStyles takes that copy and then fills the
 * value, paragraph, animation and show registries from it through the Entry methods, which create
 * what is not there yet. The Find methods read the same registries and answer a miss with a shared
 * fallback entry, except for effects, where a miss is an empty interface. FindStyle searches the
 * stored XML itself, so it finds nothing until LoadStyles has run or after Clear.
 */
#include "gui/OZSkin.h"

#include <tinyxml.h>

#include <unordered_map>

namespace {

// Key of the fallback entry. A find that misses returns the entry of this name and creates it on
// first use, so a skin that defines an entry called "null" decides what later misses get.
const char* const kNull = "null";

// Each registry starts with 8 buckets (the default maximum load factor is 1.0).
template <class T> class OZRegistry : public std::unordered_map<std::string, T>
{
public:
    OZRegistry() : std::unordered_map<std::string, T>(8) {}
};

// A static inside a function is built on the first call, so code that runs during static
// initialisation elsewhere can already use the registry.
OZRegistry<int32_t>& Values()
{
    static OZRegistry<int32_t> s_registry;
    return s_registry;
}

OZRegistry<OZParaStyle>& Paras()
{
    static OZRegistry<OZParaStyle> s_registry;
    return s_registry;
}

OZRegistry<OZAnimator>& Anims()
{
    static OZRegistry<OZAnimator> s_registry;
    return s_registry;
}

OZRegistry<OZShowStyle>& Shows()
{
    static OZRegistry<OZShowStyle> s_registry;
    return s_registry;
}

// The graphics layer's map of named effects.
WINGL::NAMEDEFFECTS& Effects()
{
    return WINGL::_sNamedEffects;
}

// Named floats: no skin key reads them yet; the registry exists for skins that define them.
OZRegistry<float>& Floats()
{
    static OZRegistry<float> s_registry;
    return s_registry;
}

OZXmlElement& StylesRoot()
{
    static OZXmlElement s_root;
    return s_root;
}

}   // namespace

// ------------------------------------------------------------------ entries

OZParaStyle& OZSkin::ParaEntry(const std::string& arg_sName)
{
    // An existing entry comes back untouched: the flag is set only when the name is new, so a
    // later call does not undo flags changed since.
    auto result = Paras().try_emplace(arg_sName);
    if (result.second)
        result.first->second._nFlags = OZText::kShadowBlur;   // registered styles cast a blurred shadow
    return result.first->second;
}

OZAnimator& OZSkin::AnimEntry(const std::string& arg_sName)
{
    // The arguments after the name are used only when the name is new. The reference stays valid
    // while other names are added, because a rehash does not move the elements of an
    // unordered_map.
    return Anims().try_emplace(arg_sName, 0, nullptr, 1.0f, OZAnimator::kSine).first->second;
}

OZShowStyle& OZSkin::ShowEntry(const std::string& arg_sName)
{
    return Shows().try_emplace(arg_sName).first->second;
}

int32_t& OZSkin::ValueEntry(const std::string& arg_sName)
{
    return Values().try_emplace(arg_sName, 0).first->second;
}

OZParaStyle& OZSkin::FindPara(const std::string& arg_sName, uint32_t* arg_pbNull)
{
    auto it = Paras().find(arg_sName);
    // The optional flag lets the caller tell the fallback from a style that was really registered.
    if (arg_pbNull)
        *arg_pbNull = it == Paras().end() ? 1 : 0;
    return it != Paras().end() ? it->second : ParaEntry(kNull);
}

OZAnimator& OZSkin::FindAnim(const std::string& arg_sName, uint32_t* arg_pbNull)
{
    auto it = Anims().find(arg_sName);
    if (arg_pbNull)
        *arg_pbNull = it == Anims().end() ? 1 : 0;
    return it != Anims().end() ? it->second : AnimEntry(kNull);
}

OZShowStyle& OZSkin::FindShow(const std::string& arg_sName)
{
    auto it = Shows().find(arg_sName);
    return it != Shows().end() ? it->second : ShowEntry(kNull);
}

int32_t OZSkin::FindValue(const std::string& arg_sName)
{
    auto it = Values().find(arg_sName);
    // The answer is a copy, and a miss gives 0 unless something has set the "null" value.
    return it != Values().end() ? it->second : ValueEntry(kNull);
}

OZAutoInterface<WINGL::IFxBase> OZSkin::FindFx(const std::string& arg_sName)
{
    auto it = Effects().find(arg_sName);
    return it != Effects().end() ? it->second : OZAutoInterface<WINGL::IFxBase>();
}

void OZSkin::RegisterFx(const std::string& arg_sName, const OZAutoInterface<WINGL::IFxBase>& arg_piFx)
{
    if (!arg_piFx)
        Effects().erase(arg_sName);
    else
        Effects()[arg_sName] = arg_piFx;
}

void OZSkin::ClearEffects()
{
    Effects().clear();
}

// Destroys the registry entries, so references obtained earlier from the Entry and Find methods
// must not be used after this.
void OZSkin::Clear()
{
    Values().clear();
    Paras().clear();
    Anims().clear();
    Shows().clear();
    ClearEffects();
    Floats().clear();
    StylesRoot().Release();
}

// ------------------------------------------------------------------ styles document

void OZSkin::LoadStyles(const OZXmlElement& arg_rRoot)
{
    // A copy of its own: the styles outlive the document they were read from.
    TiXmlElement* pCopy = arg_rRoot.IsValid() ? arg_rRoot.PElement()->Clone()->ToElement() : nullptr;
    // Runs for an invalid source too: the old copy is then replaced by an empty element, while
    // registry entries from earlier loads stay.
    StylesRoot() = OZXmlElement(pCopy, 1);
    const OZXmlElement& rRoot = StylesRoot();
    if (!rRoot.IsValid())
        return;

    // Elements without a name are skipped, and so is a type other than "hex" or "int". When a name
    // occurs twice, the later element wins.
    for (OZXmlElement e = rRoot.FirstChild("value"); e.IsValid(); e = e.NextSibling("value"))
    {
        const std::string sName = e.GetAttrStr("name");
        if (sName.empty())
            continue;
        const std::string sType = e.GetAttrStr("type");
        if (sType == "hex")
            ValueEntry(sName) = static_cast<int32_t>(e.GetAttrHex("val"));
        else if (sType == "int")
        {
            const int32_t nValue = ReadInt(e, "val", nullptr, 0);
            ValueEntry(sName) = nValue;
        }
    }
    for (OZXmlElement e = rRoot.FirstChild("para"); e.IsValid(); e = e.NextSibling("para"))
    {
        const std::string sName = e.GetAttrStr("name");
        if (sName.empty())
            continue;
        OZParaStyle para;
        ReadFont(e, para);
        ParaEntry(sName) = para;
    }
    for (OZXmlElement e = rRoot.FirstChild("anim"); e.IsValid(); e = e.NextSibling("anim"))
    {
        const std::string sName = e.GetAttrStr("name");
        if (sName.empty())
            continue;
        // Starts from the same values AnimEntry gives a new name, not from the registered
        // animator, so a repeated name keeps nothing of its earlier definition.
        OZAnimator anim(0, nullptr, 1.0f, OZAnimator::kSine);
        ReadAnim(e, anim);
        AnimEntry(sName) = anim;
    }
    for (OZXmlElement e = rRoot.FirstChild("show"); e.IsValid(); e = e.NextSibling("show"))
    {
        const std::string sName = e.GetAttrStr("name");
        if (sName.empty())
            continue;
        OZShowStyle show;
        ReadShow(e, show);
        ShowEntry(sName) = show;
    }
}

void OZSkin::FindStyle(OZXmlElement& arg_rOut, const char* arg_pszTag, const std::string& arg_sName,
                       const OZXmlElement& arg_rDefault)
{
    if (arg_pszTag && *arg_pszTag && !arg_sName.empty() && StylesRoot().IsValid())
    {
        // Document order decides here: of two elements with the same tag and name the first is
        // returned, whereas the registries keep the last.
        for (OZXmlElement e = StylesRoot().FirstChild(arg_pszTag); e.IsValid(); e = e.NextSibling(arg_pszTag))
        {
            if (e.GetAttrStr("name") == arg_sName)
            {
                arg_rOut = e;
                return;
            }
        }
    }
    arg_rOut = arg_rDefault;
}
