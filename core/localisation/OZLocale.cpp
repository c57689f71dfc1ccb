/*
 * Each answer is read afresh from Windows, with nothing cached, and a failed query becomes an
 * empty string, which the yes/no tests then answer with false.
 */
#include "core/localisation/OZLocale.h"

#include <windows.h>

namespace {

OZStrW LocaleInfo(LCTYPE arg_nType)
{
    wchar_t szText[128] = {};
    // The length returned counts the terminating null, so any success is above 0; 0 also covers a
    // text too long for the 128 characters.
    const int nLength = GetLocaleInfoW(LOCALE_USER_DEFAULT, arg_nType, szText, 128);
    return nLength > 0 ? OZStrW(szText) : OZStrW();
}

}   // namespace

OZStrW OZLocale::GetLanguage(uint32_t arg_nKind)
{
    switch (arg_nKind)
    {
    case kLanguageEnglishName: return LocaleInfo(LOCALE_SENGLANGUAGE);
    case kLanguageIsoCode: return LocaleInfo(LOCALE_SISO639LANGNAME);
    case kLanguageNativeName: return LocaleInfo(LOCALE_SNATIVELANGNAME);
    default: return OZStrW();
    }
}

OZStrW OZLocale::GetCountry()
{
    return LocaleInfo(LOCALE_SENGCOUNTRY);
}

OZStrW OZLocale::GetLongDateFormat()
{
    return LocaleInfo(LOCALE_SLONGDATE);
}

bool OZLocale::IsMetric()
{
    // "0" metric, "1" U.S.
    return LocaleInfo(LOCALE_IMEASURE).Equals(L"0");
}

bool OZLocale::IsComplexScriptLanguage()
{
    // The English name keeps the comparison independent of the Windows display language.
    return IsComplexScriptName(GetLanguage(kLanguageEnglishName));
}

bool OZLocale::IsComplexScriptName(const OZStrW& arg_sEnglishName)
{
    return arg_sEnglishName.Equals(L"Japanese") || arg_sEnglishName.Equals(L"Chinese") ||
           arg_sEnglishName.Equals(L"Thai") || arg_sEnglishName.Equals(L"Korean");
}
