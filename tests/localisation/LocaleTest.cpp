/*
 * Checks OZLocale's queries about the user's language and region against a fixed U.S. English
 * locale, and its test for complex-script language names against plain strings, which needs no
 * locale.
 */
#include "core/localisation/OZLocale.h"

#include <gtest/gtest.h>

namespace {

// The test runner pins LANG=en_US.UTF-8, so Wine's user locale is U.S. English.
TEST(Locale, UserLocaleQueries)
{
    EXPECT_EQ(OZLocale::GetLanguage(OZLocale::kLanguageIsoCode), OZStrW(L"en"));
    EXPECT_EQ(OZLocale::GetLanguage(OZLocale::kLanguageEnglishName), OZStrW(L"English"));
    EXPECT_FALSE(OZLocale::GetLanguage(OZLocale::kLanguageNativeName).empty());
    // An unknown kind must give an empty string.
    EXPECT_EQ(OZLocale::GetLanguage(3), OZStrW());
    EXPECT_FALSE(OZLocale::GetCountry().empty());
    EXPECT_FALSE(OZLocale::GetLongDateFormat().empty());
    EXPECT_FALSE(OZLocale::IsMetric());
    EXPECT_FALSE(OZLocale::IsComplexScriptLanguage());
}

TEST(Locale, ComplexScriptNamesMatchExactly)
{
    for (const wchar_t* pszName : {L"Japanese", L"Chinese", L"Thai", L"Korean"})
        EXPECT_TRUE(OZLocale::IsComplexScriptName(pszName)) << pszName;
    // Near misses: the whole name has to match, including its case.
    for (const wchar_t* pszName : {L"Chinese (Simplified)", L"chinese", L"English", L""})
        EXPECT_FALSE(OZLocale::IsComplexScriptName(pszName)) << pszName;
}

}   // namespace
