/*
 * Changes case, splits and joins lists, cuts out pieces, extracts numbers, and writes byte sizes
 * and RTF hex escapes. The functions keep no state and build new texts; Between alone also reports
 * back, through its position argument. The RTF pair meets the ANSI code page at opposite ends:
 * ToRtfHex converts to bytes first and then escapes them, FromRtfHex collects bytes first and
 * converts them last.
 */
#include "core/text/OZString.h"

#include <windows.h>

namespace {

bool IsHexDigit(char arg_c)
{
    return (arg_c >= '0' && arg_c <= '9') || (arg_c >= 'a' && arg_c <= 'f') || (arg_c >= 'A' && arg_c <= 'F');
}

// Expects a character that IsHexDigit accepts; anything outside the first two ranges is taken as
// upper case.
uint32_t HexValue(char arg_c)
{
    if (arg_c >= '0' && arg_c <= '9')
        return static_cast<uint32_t>(arg_c - '0');
    if (arg_c >= 'a' && arg_c <= 'f')
        return static_cast<uint32_t>(arg_c - 'a' + 10);
    return static_cast<uint32_t>(arg_c - 'A' + 10);
}

// The converter changes a two-element text in place, so a zero character inside the text is
// carried over and does not end the conversion.
template <class TChar, class TConvert>
std::basic_string<TChar> ConvertEach(const std::basic_string<TChar>& arg_sText, TConvert arg_fnConvert)
{
    std::basic_string<TChar> sResult(arg_sText);
    for (TChar& c : sResult)
    {
        // A one-character text: the pointer form of the call, never the single-character form.
        TChar szOne[2] = {c, 0};
        arg_fnConvert(szOne);
        c = szOne[0];
    }
    return sResult;
}

}   // namespace

OZStrW OZString::ToLower(const OZStrW& arg_sText)
{
    return OZStrW(ConvertEach<wchar_t>(arg_sText, [](wchar_t* p) { CharLowerW(p); }));
}

OZStrW OZString::ToUpper(const OZStrW& arg_sText)
{
    return OZStrW(ConvertEach<wchar_t>(arg_sText, [](wchar_t* p) { CharUpperW(p); }));
}

std::string OZString::ToLowerA(const std::string& arg_sText)
{
    return ConvertEach<char>(arg_sText, [](char* p) { CharLowerA(p); });
}

std::string OZString::ToUpperA(const std::string& arg_sText)
{
    return ConvertEach<char>(arg_sText, [](char* p) { CharUpperA(p); });
}

// "a;;b" gives "a", "" and "b", while "a;" gives just "a".
OZVector<OZStrW> OZString::Split(const OZStrW& arg_sText, wchar_t arg_cSeparator)
{
    OZVector<OZStrW> vsPieces;
    if (arg_sText.empty() || arg_cSeparator == 0)
        return vsPieces;
    OZStrW sPiece;
    for (wchar_t c : arg_sText)
    {
        if (c == arg_cSeparator)
        {
            vsPieces.push_back(sPiece);
            sPiece.clear();
        }
        else
            sPiece += c;
    }
    if (!sPiece.empty())
        vsPieces.push_back(sPiece);
    return vsPieces;
}

// The separator after the last element lets Split restore the list, trailing empty elements
// included, given a non-zero separator that no element contains.
OZStrW OZString::Join(OZVector<OZStrW> arg_vsList, wchar_t arg_cSeparator)
{
    OZStrW sText;
    for (const OZStrW& sPiece : arg_vsList)
    {
        sText += sPiece;
        sText += arg_cSeparator;
    }
    return sText;
}

OZStrW OZString::Between(const OZStrW& arg_sText, const OZStrW& arg_sStart, const OZStrW& arg_sEnd, size_t* arg_pnPos)
{
    if (arg_sText.empty())
        return OZStrW();
    const size_t nFrom = arg_pnPos ? *arg_pnPos : 0;
    // rfind takes the last start delimiter beginning no later than nFrom, so position 0 matches
    // only at the very start of the text. With "|" as both delimiters, "|a|b|" from 0 gives "a"
    // and position 2; the next call finds "b".
    const size_t nStart = arg_sText.rfind(arg_sStart, nFrom);
    if (nStart == OZStrW::npos)
        return OZStrW();
    const size_t nInside = nStart + arg_sStart.size();
    const size_t nEnd = arg_sText.find(arg_sEnd, nInside);
    if (nEnd == OZStrW::npos)
        return OZStrW();
    if (arg_pnPos)
        *arg_pnPos = nEnd;
    return OZStrW(arg_sText.substr(nInside, nEnd - nInside));
}

OZStrW OZString::ExtractNumber(const OZStrW& arg_sText)
{
    bool bMinus = false;
    bool bDigit = false;
    bool bMark = false;
    OZStrW sNumber;
    for (wchar_t c : arg_sText)
    {
        if (c >= L'0' && c <= L'9')
        {
            sNumber += c;
            bDigit = true;
        }
        else if (c == L'-')
        {
            if (!bDigit && !bMinus)
            {
                sNumber += c;
                bMinus = true;
            }
        }
        else if (c == L'.' || c == L',')
        {
            // Only the first mark after a digit is kept, as a point; in "12,5x,7" the second comma
            // is dropped and 7 joins the decimals: "12.57".
            if (bDigit && !bMark)
            {
                sNumber += L'.';
                bMark = true;
            }
        }
    }
    return bDigit ? sNumber : OZStrW(L"0");
}

OZStrW OZString::ByteSizeToStr(uint64_t arg_nBytes, const wchar_t* arg_pszBytes, const wchar_t* arg_pszKilobytes,
                               const wchar_t* arg_pszMegabytes, const wchar_t* arg_pszGigabytes)
{
    uint64_t nDivisor = 1;
    const wchar_t* pszUnit = arg_pszBytes;
    if (arg_nBytes >= (1ull << 30))
    {
        nDivisor = 1ull << 30;
        pszUnit = arg_pszGigabytes;
    }
    else if (arg_nBytes >= (1ull << 20))
    {
        nDivisor = 1ull << 20;
        pszUnit = arg_pszMegabytes;
    }
    else if (arg_nBytes >= 1024)
    {
        nDivisor = 1024;
        pszUnit = arg_pszKilobytes;
    }
    const uint64_t nWhole = arg_nBytes / nDivisor;
    // The cast truncates, so 1048575 bytes show as 1023.99 and not as 1024.
    const uint32_t nFraction = static_cast<uint32_t>(
        (static_cast<double>(arg_nBytes) / static_cast<double>(nDivisor) - static_cast<double>(nWhole)) * 100.0);

    OZStrW sText = UInt64ToStr(nWhole, 10);
    if (nDivisor >= 1024 && nFraction != 0)
    {
        sText += L'.';
        // 1100 bytes are about 1.074 kilobytes: the fraction 7 needs the zero to read 1.07 and not
        // 1.7.
        if (nFraction < 10)
            sText += L'0';
        sText += UIntToStr(nFraction, 10);
    }
    if (pszUnit)
        sText += pszUnit;
    return sText;
}

std::string OZString::ToRtfHex(const OZStrW& arg_sText)
{
    if (arg_sText.empty())
        return std::string();
    const std::string sBytes = WideToMultiByte(arg_sText, kEncodingAnsi);
    std::string sRtf("\\f0");
    // unsigned char keeps a byte such as 0xE9 at "e9"; a signed char would widen to "ffffffe9".
    for (unsigned char c : sBytes)
    {
        sRtf += "\\'";
        sRtf += UIntToStrA(c, 16);
    }
    return sRtf;
}

OZStrW OZString::FromRtfHex(const std::string& arg_sText)
{
    if (arg_sText.empty())
        return OZStrW();
    std::string sBytes;
    const size_t nLength = arg_sText.size();
    // The backslashes and the "f0" of the prefix match neither branch and drop out.
    for (size_t i = 0; i < nLength; ++i)
    {
        const char c = arg_sText[i];
        if (c == ' ')
            sBytes += c;
        else if (c == '\'' && i + 2 < nLength)
        {
            // The two following bytes are the hex digits; reading stops at the first one that is not.
            uint32_t nValue = 0;
            for (size_t k = i + 1; k <= i + 2 && IsHexDigit(arg_sText[k]); ++k)
                nValue = nValue * 16 + HexValue(arg_sText[k]);
            // For "'41" this is 4 * 16 + 1 = 65, the letter A.
            sBytes += static_cast<char>(nValue);
            i += 2;
        }
    }
    // Converting all bytes at once lets two escapes form one character in a double-byte code page.
    return MultiByteToWide(sBytes, kEncodingAnsi);
}
