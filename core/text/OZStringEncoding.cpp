/*
 * Converts text between UTF-16 and a byte encoding through the Windows conversion calls. Both
 * directions map the encoding code to a code page, ask for the needed length, then convert into a
 * buffer of that length; failure at any of these steps gives an empty text.
 */
#include "core/text/OZString.h"

#include <windows.h>

#include <vector>

namespace {

// Failure is 0xFFFFFFFF because 0 is itself a valid answer, CP_ACP.
UINT CodePageOf(uint32_t arg_nEncoding)
{
    switch (arg_nEncoding)
    {
    case OZString::kEncodingAnsi: return CP_ACP;
    case OZString::kEncodingUtf7:
    case CP_UTF7: return CP_UTF7;
    case OZString::kEncodingUtf8:
    case CP_UTF8: return CP_UTF8;
    default: return 0xFFFFFFFFu;
    }
}

}   // namespace

std::string OZString::WideToMultiByte(const OZStrW& arg_sText, uint32_t arg_nEncoding)
{
    const UINT nCodePage = CodePageOf(arg_nEncoding);
    if (nCodePage == 0xFFFFFFFFu)
        return std::string();
    // -1: the whole text with its terminator, so an embedded zero character ends the conversion.
    const int nLength = WideCharToMultiByte(nCodePage, 0, arg_sText.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The length counts the terminator: "ab" needs 3 and an empty text 1, so 0 means refusal.
    if (nLength <= 0)
        return std::string();
    std::vector<char> vBytes(static_cast<size_t>(nLength) + 1, 0);
    if (!WideCharToMultiByte(nCodePage, 0, arg_sText.c_str(), -1, vBytes.data(), nLength, nullptr, nullptr))
        return std::string();
    return std::string(vBytes.data());
}

OZStrW OZString::MultiByteToWide(const std::string& arg_sText, uint32_t arg_nEncoding)
{
    const UINT nCodePage = CodePageOf(arg_nEncoding);
    if (nCodePage == 0xFFFFFFFFu)
        return OZStrW();
    const int nLength = MultiByteToWideChar(nCodePage, 0, arg_sText.c_str(), -1, nullptr, 0);
    if (nLength <= 0)
        return OZStrW();
    std::vector<wchar_t> vChars(static_cast<size_t>(nLength) + 1, 0);
    if (!MultiByteToWideChar(nCodePage, 0, arg_sText.c_str(), -1, vChars.data(), nLength))
        return OZStrW();
    // Building from the pointer stops at the terminator, which therefore stays out of the result's
    // length.
    return OZStrW(vChars.data());
}
