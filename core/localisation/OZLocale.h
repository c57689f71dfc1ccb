#pragma once
// Questions about the user's default locale.
#include "core/text/OZStrW.h"

#include <cstdint>

class OZLocale
{
public:
    enum : uint32_t
    {
        kLanguageEnglishName = 0,
        kLanguageIsoCode = 1,   // ISO 639, at most three letters ("en")
        kLanguageNativeName = 2,
    };

    // The user's language by kind; empty for another kind or when the system cannot tell.
    static OZStrW GetLanguage(uint32_t arg_nKind);
    // The country's English name.
    static OZStrW GetCountry();
    // The long date format picture.
    static OZStrW GetLongDateFormat();
    // True when the locale measures in metric units.
    static bool IsMetric();
    // True when the user's language needs complex-script text layout (the graphics layer picks its
    // font by it).
    static bool IsComplexScriptLanguage();
    // The rule behind it: the English language name is exactly "Japanese", "Chinese", "Thai" or
    // "Korean" (so "Chinese (Simplified)" is not).
    static bool IsComplexScriptName(const OZStrW& arg_sEnglishName);
};
