#include "core/text/OZString.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

namespace {

// Digits of an unsigned value in the radix, most significant first; empty for an unsupported radix.
std::string UnsignedDigits(uint64_t arg_nValue, uint32_t arg_nRadix, bool arg_bNegative)
{
    if (arg_nRadix < 2 || arg_nRadix > 36)
        return std::string();
    char szDigits[66];   // 64 binary digits, a sign and the terminator
    char* p = szDigits + sizeof(szDigits);
    *--p = 0;
    do
    {
        const uint32_t nDigit = static_cast<uint32_t>(arg_nValue % arg_nRadix);
        *--p = static_cast<char>(nDigit < 10 ? '0' + nDigit : 'a' + nDigit - 10);
        arg_nValue /= arg_nRadix;
    } while (arg_nValue);
    if (arg_bNegative)
        *--p = '-';
    return std::string(p);
}

std::string SignedDigits(int64_t arg_nValue, uint32_t arg_nRadix, uint64_t arg_nBitsMask)
{
    // Only radix 10 shows a sign; other radixes show the value's two's complement bits.
    if (arg_nRadix == 10 && arg_nValue < 0)
        return UnsignedDigits(0ull - static_cast<uint64_t>(arg_nValue), arg_nRadix, true);
    return UnsignedDigits(static_cast<uint64_t>(arg_nValue) & arg_nBitsMask, arg_nRadix, false);
}

std::string FixedPoint(double arg_fValue, int32_t arg_nDecimals)
{
    // Sized by a first pass, so large values (1e38 with two decimals is 42 characters) come out whole.
    const int nLength = std::snprintf(nullptr, 0, "%.*f", arg_nDecimals, arg_fValue);
    if (nLength <= 0)
        return std::string();
    std::vector<char> vText(static_cast<size_t>(nLength) + 1, 0);
    std::snprintf(vText.data(), vText.size(), "%.*f", arg_nDecimals, arg_fValue);
    return std::string(vText.data());
}

// Number texts are ASCII: widening is a plain copy.
OZStrW Widen(const std::string& arg_sText)
{
    return OZStrW(arg_sText.begin(), arg_sText.end());
}

bool IsValidRadix(uint32_t arg_nRadix)
{
    return arg_nRadix == 0 || (arg_nRadix >= 2 && arg_nRadix <= 36);
}

const uint64_t k32Bits = 0xFFFFFFFFull;

}   // namespace

std::string OZString::IntToStrA(int32_t arg_nValue, uint32_t arg_nRadix)
{
    return SignedDigits(arg_nValue, arg_nRadix, k32Bits);
}

std::string OZString::LongToStrA(long arg_nValue, uint32_t arg_nRadix)
{
    return SignedDigits(arg_nValue, arg_nRadix, k32Bits);
}

std::string OZString::ULongToStrA(unsigned long arg_nValue, uint32_t arg_nRadix)
{
    return UnsignedDigits(arg_nValue, arg_nRadix, false);
}

std::string OZString::UIntToStrA(uint32_t arg_nValue, uint32_t arg_nRadix)
{
    return UnsignedDigits(arg_nValue, arg_nRadix, false);
}

std::string OZString::UInt64ToStrA(uint64_t arg_nValue, uint32_t arg_nRadix)
{
    return UnsignedDigits(arg_nValue, arg_nRadix, false);
}

std::string OZString::FloatToStrA(float arg_fValue, int32_t arg_nDecimals)
{
    return FixedPoint(arg_fValue, arg_nDecimals);
}

std::string OZString::DoubleToStrA(double arg_fValue, int32_t arg_nDecimals)
{
    return FixedPoint(arg_fValue, arg_nDecimals);
}

OZStrW OZString::IntToStr(int32_t arg_nValue, uint32_t arg_nRadix)
{
    return Widen(IntToStrA(arg_nValue, arg_nRadix));
}

OZStrW OZString::LongToStr(long arg_nValue, uint32_t arg_nRadix)
{
    return Widen(LongToStrA(arg_nValue, arg_nRadix));
}

OZStrW OZString::ULongToStr(unsigned long arg_nValue, uint32_t arg_nRadix)
{
    return Widen(ULongToStrA(arg_nValue, arg_nRadix));
}

OZStrW OZString::UIntToStr(uint32_t arg_nValue, uint32_t arg_nRadix)
{
    return Widen(UIntToStrA(arg_nValue, arg_nRadix));
}

OZStrW OZString::UInt64ToStr(uint64_t arg_nValue, uint32_t arg_nRadix)
{
    return Widen(UInt64ToStrA(arg_nValue, arg_nRadix));
}

OZStrW OZString::UIntToStrDec(uint32_t arg_nValue)
{
    return UIntToStr(arg_nValue, 10);
}

OZStrW OZString::FloatToStr(float arg_fValue, int32_t arg_nDecimals)
{
    return Widen(FixedPoint(arg_fValue, arg_nDecimals));
}

OZStrW OZString::DoubleToStr(double arg_fValue, int32_t arg_nDecimals)
{
    return Widen(FixedPoint(arg_fValue, arg_nDecimals));
}

size_t OZString::FormatV(wchar_t* arg_pszBuffer, size_t arg_nCount, const wchar_t* arg_pszFormat, va_list arg_vaArgs)
{
    if (!arg_pszBuffer || arg_nCount == 0)
        return 0;
    arg_pszBuffer[0] = 0;
    if (!arg_pszFormat)
        return 0;
    // The system's own wide formatter: "%s" takes a wide text and "%S" a narrow one, as every wide
    // format of the program is written (the C99 formatter would read "%s" as narrow).
    const int nWritten = _vsnwprintf(arg_pszBuffer, arg_nCount - 1, arg_pszFormat, arg_vaArgs);
    // A text that does not fit is cut; the buffer always ends with its terminator.
    arg_pszBuffer[arg_nCount - 1] = 0;
    if (nWritten < 0 || static_cast<size_t>(nWritten) >= arg_nCount)
        return std::wcslen(arg_pszBuffer);
    return static_cast<size_t>(nWritten);
}

uint32_t OZString::StrToULong(const OZStrW& arg_sText, uint32_t arg_nRadix)
{
    if (!IsValidRadix(arg_nRadix))
        return 0;
    return static_cast<uint32_t>(std::wcstoul(arg_sText.c_str(), nullptr, static_cast<int>(arg_nRadix)));
}

double OZString::StrToDouble(const OZStrW& arg_sText)
{
    return std::wcstod(arg_sText.c_str(), nullptr);
}

int32_t OZString::StrAToLong(const std::string& arg_sText, uint32_t arg_nRadix)
{
    if (!IsValidRadix(arg_nRadix))
        return 0;
    return static_cast<int32_t>(std::strtol(arg_sText.c_str(), nullptr, static_cast<int>(arg_nRadix)));
}

uint32_t OZString::StrAToULong(const std::string& arg_sText, uint32_t arg_nRadix)
{
    if (!IsValidRadix(arg_nRadix))
        return 0;
    return static_cast<uint32_t>(std::strtoul(arg_sText.c_str(), nullptr, static_cast<int>(arg_nRadix)));
}

double OZString::StrAToDouble(const std::string& arg_sText)
{
    return std::strtod(arg_sText.c_str(), nullptr);
}
