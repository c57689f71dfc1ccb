/*
 * Tests text lookup by key in a folder of XML language files: the chosen language comes first,
 * then en.xml, then a visible "NL->key!" marker. The fixture writes four small files, and its
 * tests point OZLoc at them with SetFolder and SetLanguage before they read texts, names, lists or
 * log lines. OZLoc keeps folder and language in static state that outlives a test, so they are set
 * back afterwards. The last test runs the same lookup on the program's own English file.
 */
#include "core/text/OZDigest.h"
#include "core/localisation/OZLoc.h"
#include "core/localisation/OZLocale.h"
#include "core/xml/OZXmlDocument.h"

#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// GoogleTest builds a new fixture for each test, so every test finds the four files freshly
// written and may change OZLoc's folder and language freely.
class LocTest : public testing::Test
{
protected:
    LocTest() : _folder(L"localisation-langs")
    {
        Write(L"en.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                         "<language name=\"English\">\n"
                         "  <greeting>Hello</greeting>\n"
                         "  <only_en>Only %% here</only_en>\n"
                         "  <load>Load %% of %%</load>\n"
                         "  <empty>English for empty</empty>\n"
                         "</language>\n");
        // The root element is lang here and language in en.xml, yet both files must load: what
        // counts is the name attribute. The bytes C3 A9 are UTF-8 for U+00E9, which the tests
        // expect back as one wide character.
        Write(L"xx.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                         "<lang name=\"Testish \xC3\xA9\">\n"
                         "  <load>Laden %% von %%</load>\n"
                         "  <pair>%%%%</pair>\n"
                         "  <greeting>Hallo</greeting>\n"
                         "  <dup>first</dup><dup>second</dup>\n"
                         "  <empty></empty>\n"
                         "</lang>\n");
        // Well-formed XML without a name attribute: it is missing from EnumLanguages but still
        // gets a digest.
        Write(L"noname.xml", "<language><a>b</a></language>");
        Write(L"broken.xml", "this is no XML");
        // The folder as the application passes it is "...\langs\"; given without the backslash too.
        _sFolder = _folder.Path().substr(0, _folder.Path().size() - 1);
    }
    ~LocTest() override
    {
        // The destructor's body runs before _folder is destroyed, so OZLoc no longer points at the
        // test folder by then.
        OZLoc::SetFolder(OZStrW());
        OZLoc::SetLanguage(L"en");
    }

    // Writes the bytes as the whole file of that name in the folder.
    void Write(const wchar_t* arg_pszName, const std::string& arg_sBytes)
    {
        OZTestFolder::WriteBytes(_folder.Path(arg_pszName), arg_sBytes);
    }

    OZTestFolder _folder;
    OZStrW _sFolder;
};

TEST_F(LocTest, PlaceholdersAreFilledFromTheChosenLanguage)
{
    // The log has to exist before the language is loaded, or the lines checked below would be
    // written without it.
    OZTestLog log(L"NorvaneTest-localisation", L"Log");
    OZLoc::SetFolder(_sFolder);
    OZLoc::SetLanguage(L"xx");
    EXPECT_EQ(OZLoc::GetLanguageName(), OZStrW(L"Testish \u00e9"));
    EXPECT_TRUE(log.Has(OZLog::kInformation, L"Localization: Country: " + OZLocale::GetCountry(), L"OZLoc::_Init"));
    // The user's language, whichever it is, by its English name, ISO code and own name.
    const OZStrW sSystemLanguage = OZLocale::GetLanguage(OZLocale::kLanguageEnglishName) + L" (" +
                                   OZLocale::GetLanguage(OZLocale::kLanguageIsoCode) + L", " +
                                   OZLocale::GetLanguage(OZLocale::kLanguageNativeName) + L")";
    EXPECT_TRUE(log.Has(OZLog::kInformation, L"Localization: System Language: " + sSystemLanguage, L"OZLoc::_Init"));
    EXPECT_TRUE(
        log.Has(OZLog::kInformation, L"Localization: Application Language: Testish \u00e9 (xx)", L"OZLoc::_Init"));
    EXPECT_FALSE(log.Has(OZLog::kWarning, L"_szLangNameLocalized -> No local translation found!", L"OZLoc::_Init"));

    struct CASE
    {
        const wchar_t* pszKey;
        const wchar_t* pszArg1;
        const wchar_t* pszArg2;
        const wchar_t* pszExpected;
    };
    // Placeholders are filled from left to right, and the search goes on behind the inserted text.
    // With "50%%" and "b", the first "%%" of "Laden %% von %%" becomes "50%%" and the next one
    // found is the original second, giving "Laden 50%% von b".
    const CASE kCases[] = {
        {L"load", L"a", L"b", L"Laden a von b"},
        {L"load", L"", L"b", L"Laden %% von %%"},   // no first argument: the second is not used
        {L"load", L"a", L"", L"Laden a von %%"},
        {L"load", L"50%%", L"b", L"Laden 50%% von b"},   // a "%%" inside the first argument stays
        {L"pair", L"a", L"b", L"ab"},
        {L"greeting", L"a", L"b", L"Hallo"},
        {L"dup", L"", L"", L"second"},                // the later entry of a key wins
        {L"empty", L"", L"", L"English for empty"},   // an empty entry is no translation
        {L"only_en", L"a", L"b", L"Only %% here"},    // English fallback: placeholders left as they are
        {L"error_gfx", L"", L"", L"NL->error_gfx!"},
        {L"", L"a", L"b", L""},
    };
    for (const CASE& rCase : kCases)
    {
        SCOPED_TRACE(rCase.pszKey);
        EXPECT_EQ(OZLoc::Text(rCase.pszKey, rCase.pszArg1, rCase.pszArg2), OZStrW(rCase.pszExpected));
    }
}

TEST_F(LocTest, MissingLanguageFileFallsBackToEnglish)
{
    OZTestLog log(L"NorvaneTest-localisation", L"Log");
    OZLoc::SetFolder(_sFolder);
    OZLoc::SetLanguage(L"zz");
    EXPECT_EQ(OZLoc::GetLanguageName(), OZStrW());
    EXPECT_TRUE(log.Has(OZLog::kWarning, L"_szLangNameLocalized -> No local translation found!", L"OZLoc::_Init"));
    // Two spaces before the bracket: the language's name is empty, but its code is still logged.
    EXPECT_TRUE(log.Has(OZLog::kInformation, L"Localization: Application Language:  (zz)", L"OZLoc::_Init"));
    EXPECT_EQ(OZLoc::Text(L"greeting"), OZStrW(L"Hello"));
    // Both arguments are given, yet the text stays unfilled, because English serves only as the
    // fallback here.
    EXPECT_EQ(OZLoc::Text(L"load", L"a", L"b"), OZStrW(L"Load %% of %%"));
    EXPECT_EQ(OZLoc::Text(L"pair"), OZStrW(L"NL->pair!"));
}

TEST_F(LocTest, FolderGetsOneBackslashAndAChangeReloads)
{
    OZLoc::SetFolder(_sFolder);
    EXPECT_EQ(OZLoc::_sFolder, _folder.Path());
    OZLoc::SetFolder(_folder.Path());   // already ending in a backslash: no second one
    EXPECT_EQ(OZLoc::_sFolder, _folder.Path());
    OZLoc::SetLanguage(L"xx");
    EXPECT_EQ(OZLoc::Text(L"greeting"), OZStrW(L"Hallo"));

    // Another folder (without language files) replaces the loaded tables at once.
    OZTestFolder other(L"localisation-langs-other");
    OZLoc::SetFolder(other.Path());
    // With en.xml gone as well, even the fallback has no text, so the marker appears.
    EXPECT_EQ(OZLoc::Text(L"greeting"), OZStrW(L"NL->greeting!"));
    EXPECT_EQ(OZLoc::GetLanguageName(), OZStrW());
}

TEST_F(LocTest, LanguagesAndTheirDigestsAreListed)
{
    OZLoc::SetFolder(OZStrW());
    EXPECT_TRUE(OZLoc::EnumLanguages().empty());
    EXPECT_TRUE(OZLoc::EnumLanguageDigests().empty());

    OZLoc::SetFolder(_sFolder);
    OZLoc::PAIRS vLanguages = OZLoc::EnumLanguages();
    // The tests rely on no order of the files in the folder, so both lists are sorted before they
    // are compared.
    std::sort(vLanguages.begin(), vLanguages.end());
    EXPECT_EQ(vLanguages, (OZLoc::PAIRS{{L"en", L"English"}, {L"xx", L"Testish \u00e9"}}));

    OZLoc::PAIRS vDigests = OZLoc::EnumLanguageDigests();
    std::sort(vDigests.begin(), vDigests.end());
    ASSERT_EQ(vDigests.size(), 4u);   // every .xml file, loadable or not
    EXPECT_EQ(vDigests[0].first, OZStrW(L"broken"));
    EXPECT_EQ(vDigests[1].first, OZStrW(L"en"));
    EXPECT_EQ(vDigests[1].second, OZDigest::OfFile(OZDigest::kMD5, _folder.Path(L"en.xml")));
    // An MD5 digest has 16 bytes, hence 32 hexadecimal digits.
    EXPECT_EQ(vDigests[1].second.size(), 32u);
}

TEST(ShippedLanguage, EnglishFileHoldsTheCoreKeys)
{
    wchar_t szFolder[MAX_PATH] = {};
    // The path is relative to the working directory, so the test has to be started two levels
    // below the folder that holds langs.
    ASSERT_NE(GetFullPathNameW(L"..\\..\\langs\\", MAX_PATH, szFolder, nullptr), 0u);
    const OZXmlDocument document = OZXmlDocument::New(OZStrW(szFolder) + L"en.xml");
    const OZXmlElement root = document.GetRoot();
    ASSERT_TRUE(root.IsValid());
    EXPECT_EQ(root.GetAttrStrW("name"), OZStrW(L"English"));

    // Only EXPECT checks follow, so a failed one does not skip the reset at the end.
    OZLoc::SetFolder(szFolder);
    OZLoc::SetLanguage(L"en");
    for (const wchar_t* pszKey : {L"error_gfx", L"error_cantloadfile", L"error_cantloadplugin"})
    {
        const OZStrW sText = OZLoc::Text(pszKey);
        EXPECT_FALSE(sText.empty()) << pszKey;
        EXPECT_NE(sText.substr(0, 4), OZStrW(L"NL->")) << pszKey;
    }
    // Here English is the chosen language, so the placeholder is filled. Only the path is searched
    // for, which leaves the wording free to change.
    EXPECT_NE(OZLoc::Text(L"error_cantloadfile", L"C:\\x.wav").find(L"C:\\x.wav"), OZStrW::npos);
    OZLoc::SetFolder(OZStrW());
}

}   // namespace
