// The styles document: registration passes, last definition wins, "null" stand-ins, style lookup
// and the shading-effect registry.
#include "gui/OZSkin.h"

#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The skin registry is reached through static calls, so it outlives a single test. Clearing it on
// both sides keeps a test from seeing entries left by an earlier one and leaves none for the next.
class SkinStyles : public ::testing::Test
{
protected:
    void SetUp() override { OZSkin::Clear(); }
    void TearDown() override { OZSkin::Clear(); }

    void Load(const std::string& arg_sText)
    {
        // The document lives only as long as this call, so whatever the tests look up after Load
        // must be kept by the skin itself.
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Parse(arg_sText));
        OZSkin::LoadStyles(doc.GetRoot());
    }
};

// Names repeat on purpose: "*gap" and "title" are defined twice, and "ok" belongs to both a btn
// and a form. Other entries lack a name, have a type that registers nothing, or refer to an
// animation that does not exist.
const char* const kStyles = R"(<styles>
  <value name="*base" type="hex" val="ff102030"/>
  <value name="*gap" type="int" val="7"/>
  <value name="*twice" type="int" val="*gap"/>
  <value type="int" val="99"/>
  <value name="*odd" type="float" val="5"/>
  <value name="*gap" type="int" val="8"/>
  <para name="title" fontScale="1.5" color="ff00ff00" align="hc vc" effect="shadowsharp"/>
  <para name="" color="ff0000ff"/>
  <para name="title" fontScale="2" color="ffff0000"/>
  <anim name="fade" law="linear" time="*gap" excess="1.2"/>
  <anim name="slide" law="cosine" time="300"/>
  <show name="pop" alphaoff="0.25" angleon="180" transoff="3 4" scaleoff="0.5 2" animalpha="fade" animangle="nothing"/>
  <btn name="ok" backDef="okdef"/>
  <btn name="cancel" backDef="canceldef"/>
  <form name="ok" frame="formframe"/>
</styles>)";

TEST_F(SkinStyles, PassesRegisterEveryKindAndTheLastDefinitionWins)
{
    Load(kStyles);
    // The value has its top bit set, so as a signed 32-bit result it is negative; the cast keeps
    // the bit pattern comparable.
    EXPECT_EQ(OZSkin::FindValue("*base"), static_cast<int32_t>(0xff102030u));
    EXPECT_EQ(OZSkin::FindValue("*gap"), 8);
    EXPECT_EQ(OZSkin::FindValue("*twice"), 7);   // read when its value was still 7
    EXPECT_EQ(OZSkin::FindValue("*odd"), 0);     // another type registers nothing

    // Starts at 9, a value neither outcome gives, so the 0 below shows that the lookup wrote it.
    uint32_t bNull = 9;
    OZParaStyle& rTitle = OZSkin::FindPara("title", &bNull);
    EXPECT_EQ(bNull, 0u);
    EXPECT_EQ(rTitle._nColor, 0xffff0000u);
    EXPECT_EQ(rTitle._oFont.GetSize(), 2.0f);
    // The second "title" has no align or effect. Format 0 and flags 2 are what the "null" entry
    // also has, so the later definition replaces the earlier one whole instead of merging with it.
    EXPECT_EQ(rTitle._nFormat, 0u);
    EXPECT_EQ(rTitle._nFlags, 2u);

    OZAnimator& rFade = OZSkin::FindAnim("fade", &bNull);
    EXPECT_EQ(bNull, 0u);
    EXPECT_EQ(rFade.GetDuration(), 8u);   // "*gap" at the time of the anim pass: the last definition
    EXPECT_EQ(rFade.GetMode(), OZAnimator::kLinear);
    EXPECT_FLOAT_EQ(rFade.GetK(), 1.2f);
    EXPECT_EQ(OZSkin::FindAnim("slide").GetMode(), OZAnimator::kCosine);

    const OZShowStyle& rPop = OZSkin::FindShow("pop");
    EXPECT_FLOAT_EQ(rPop.fAlphaOff, 0.25f);
    EXPECT_FLOAT_EQ(rPop.fAlphaOn, 1.0f);
    // Degrees become radians with 3.14 standing for half a turn. EXPECT_FLOAT_EQ allows only a few
    // units in the last place, so a more exact pi would fail here.
    EXPECT_FLOAT_EQ(rPop.fAngleOn, 3.14f);
    EXPECT_EQ(rPop.nTransOffX, 3);
    EXPECT_EQ(rPop.nTransOffY, 4);
    EXPECT_FLOAT_EQ(rPop.fScaleOffX, 0.5f);
    EXPECT_FLOAT_EQ(rPop.fScaleOffY, 2.0f);
    EXPECT_EQ(rPop.animAlpha.GetDuration(), 8u);
    EXPECT_EQ(rPop.animAngle.GetDuration(), 0u);   // unknown name: the "null" animation
}

TEST_F(SkinStyles, UnknownNamesGetTheNullEntries)
{
    Load(kStyles);
    uint32_t bNull = 0;
    const OZParaStyle& rPara = OZSkin::FindPara("missing", &bNull);
    EXPECT_EQ(bNull, 1u);
    EXPECT_EQ(rPara._nColor, 0xff000000u);
    EXPECT_EQ(rPara._nFlags, 2u);
    EXPECT_EQ(rPara._nFormat, 0u);
    const OZAnimator& rAnim = OZSkin::FindAnim("missing", &bNull);
    EXPECT_EQ(bNull, 1u);
    EXPECT_EQ(rAnim.GetDuration(), 0u);
    EXPECT_EQ(rAnim.GetMode(), OZAnimator::kSine);
    EXPECT_EQ(OZSkin::FindShow("missing").fAlphaOff, 0.0f);
    EXPECT_EQ(OZSkin::FindShow("missing").nScaleAnchor, 4u);
    EXPECT_EQ(OZSkin::FindValue("*missing"), 0);
    EXPECT_FALSE(OZSkin::FindFx("missing"));
    // A skin may define the stand-in itself.
    OZSkin::ParaEntry("null")._nColor = 0xff123456;
    // Unknown names are answered from the entry called "null", so a colour written there shows up
    // under a name that was never defined.
    EXPECT_EQ(OZSkin::FindPara("other")._nColor, 0xff123456u);
}

TEST_F(SkinStyles, FindStyleMatchesTagAndNameAmongTheRootsChildren)
{
    OZXmlDocument element = OZXmlDocument::New();
    ASSERT_TRUE(element.Parse("<btn style=\"ok\" backDef=\"own\"/>"));
    const OZXmlElement own = element.GetRoot();

    OZXmlElement found;
    // The element passed last is the fallback: it comes back unchanged when no style matches, here
    // because the registry is still empty.
    OZSkin::FindStyle(found, "btn", "ok", own);   // nothing loaded yet
    EXPECT_EQ(found.PElement(), own.PElement());

    Load(kStyles);
    struct CASE
    {
        const char* pszTag;
        const char* pszName;
        const char* pszBackDef;   // what the found element says
        const char* pszFrame;
    };
    // "ok" under btn and under form shows that tag and name must both match. An empty tag or an
    // empty name matches nothing and yields the caller's own element, recognised by backDef "own".
    const CASE aCases[] = {{"btn", "ok", "okdef", ""},      {"btn", "cancel", "canceldef", ""},
                           {"form", "ok", "", "formframe"}, {"btn", "none", "own", ""},
                           {"btn", "", "own", ""},          {"", "ok", "own", ""}};
    for (const CASE& c : aCases)
    {
        // The same handle is reused for each case, so a miss must overwrite the element left by
        // the case before.
        OZSkin::FindStyle(found, c.pszTag, c.pszName, own);
        EXPECT_EQ(found.GetAttrStr("backDef"), c.pszBackDef) << c.pszTag << "/" << c.pszName;
        EXPECT_EQ(found.GetAttrStr("frame"), c.pszFrame) << c.pszTag << "/" << c.pszName;
    }
}

TEST_F(SkinStyles, StylesOutliveTheDocumentTheyCameFrom)
{
    {
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Parse(kStyles));
        OZSkin::LoadStyles(doc.GetRoot());
    }
    OZXmlDocument element = OZXmlDocument::New();
    ASSERT_TRUE(element.Parse("<btn/>"));
    OZXmlElement found;
    OZSkin::FindStyle(found, "btn", "ok", element.GetRoot());
    EXPECT_EQ(found.GetAttrStr("backDef"), "okdef");
}

class OZFakeFx : public WINGL::IFxBase, public virtual OZInterface
{
public:
    void Begin() override {}
    void End() override {}
    uint32_t IsValid() override { return 1; }
    void _Bind() override {}
    void SetTransform(const WINGL::MATRIX&, const WINGL::MATRIX&, const WINGL::MATRIX&) override {}
    uint32_t Apply(const WINGL::MATERIAL&) override { return 0; }
    void _UploadBuffers() override {}
};

TEST_F(SkinStyles, EffectsAreFoundByNameAndCounted)
{
    OZFakeFx* pFx = new OZFakeFx();
    OZSkin::RegisterFx("phongbump", OZAutoInterface<WINGL::IFxBase>(pFx));
    EXPECT_EQ(OZSkin::FindFx("phongbump").PObject(), pFx);
    // The temporaries of the two lines above have already given their references back, so new's 1
    // and the registry's 1 leave 2, and this AddRef makes 3.
    EXPECT_EQ(pFx->AddRef(), 3u);   // the test's, the registry's, and this one
    pFx->Release();
    // Registering null under a name drops the registry's reference, which leaves the test's own
    // for the last Release.
    OZSkin::RegisterFx("phongbump", nullptr);
    EXPECT_FALSE(OZSkin::FindFx("phongbump"));
    pFx->Release();
}

// Every paragraph alignment in the skins that ship (and those the window tests load) is made only of
// words the reader knows: an unknown one, such as "c" for "hc", is passed over without a word and
// leaves the captions of a whole skin flush left.
bool KnownAlignment(const std::string& arg_sToken)
{
    static const char* const apszWords[] = {"...", "file", "vc", "hc", "l", "t", "r", "b", "w"};
    // Matches a word at nAt and then the rest from its end: "lt" takes "l", then "t", and reaches
    // the end, while "hcx" stops at "x" and fails. It is a std::function so that the lambda can
    // call itself.
    std::function<bool(size_t)> fnFrom = [&](size_t nAt) {
        if (nAt == arg_sToken.size())
            return true;
        for (const char* pszWord : apszWords)
        {
            const std::string sWord = pszWord;
            if (arg_sToken.compare(nAt, sWord.size(), sWord) == 0 && fnFrom(nAt + sWord.size()))
                return true;
        }
        return false;
    };
    // An empty token would count as fully matched at once, so it is refused first.
    return !arg_sToken.empty() && fnFrom(0);
}

void XmlFilesBelow(const std::wstring& arg_sFolder, std::vector<std::wstring>& arg_rvFiles)
{
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((arg_sFolder + L"\\*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const std::wstring sName = data.cFileName;
        // Following these two entries would recurse without end.
        if (sName == L"." || sName == L"..")
            continue;
        // The length test keeps the start of the comparison from wrapping below zero; "a.xml" has
        // 5 characters and is compared from 1.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            XmlFilesBelow(arg_sFolder + L"\\" + sName, arg_rvFiles);
        else if (sName.size() > 4 && sName.compare(sName.size() - 4, 4, L".xml") == 0)
            arg_rvFiles.push_back(arg_sFolder + L"\\" + sName);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
}

void CheckParagraphs(const OZXmlElement& arg_rElement, const std::wstring& arg_sFile, int& arg_rnSeen)
{
    for (OZXmlElement child = arg_rElement.FirstChild(); child.IsValid(); child = child.NextSibling())
    {
        if (child.GetName() == "para")
        {
            const std::string sAlign = child.GetAttrStr("align");
            size_t nAt = 0;
            while (nAt < sAlign.size())
            {
                // At the last word find returns npos, which min cuts to the length. "hc vc" gives
                // "hc" up to 2, then "vc" from 3 to 5, and nAt becomes 6, ending the loop.
                const size_t nEnd = std::min(sAlign.find(' ', nAt), sAlign.size());
                const std::string sToken = sAlign.substr(nAt, nEnd - nAt);
                // Two spaces in a row give an empty token, which is neither counted nor checked.
                if (!sToken.empty())
                {
                    ++arg_rnSeen;
                    EXPECT_TRUE(KnownAlignment(sToken)) << "\"" << sToken << "\" in para \"" << child.GetAttrStr("name")
                                                        << "\" of " << std::string(arg_sFile.begin(), arg_sFile.end());
                }
                nAt = nEnd + 1;
            }
        }
        // Runs for every child, whatever its name, so paragraphs are found at any depth.
        CheckParagraphs(child, arg_sFile, arg_rnSeen);
    }
}

TEST(ShippedSkins, ParagraphAlignmentsUseOnlyKnownWords)
{
    // Tests run from tests/<folder>: the repository root is two folders up.
    std::vector<std::wstring> vFiles;
    XmlFilesBelow(L"..\\..\\skins", vFiles);
    XmlFilesBelow(L"..\\window\\skins", vFiles);
    // A wrong working directory would find no files and let the test pass without checking
    // anything.
    ASSERT_FALSE(vFiles.empty());
    int nSeen = 0;
    for (const std::wstring& sFile : vFiles)
    {
        OZXmlDocument doc = OZXmlDocument::New();
        if (!doc.Load(sFile))
            continue;   // the XML tests' deliberately broken files are not skins
        CheckParagraphs(doc.GetRoot(), sFile, nSeen);
    }
    // Likewise guards against files that load but yield hardly any alignment words; the two lines
    // after it show that the checker can both refuse and accept.
    EXPECT_GT(nSeen, 10);
    EXPECT_FALSE(KnownAlignment("c"));
    EXPECT_TRUE(KnownAlignment("hc"));
}

}   // namespace
