#pragma once
// Stateless text helpers: numbers to text and back, case, lists, cutting pieces out of texts, byte
// counts, RTF hex escapes, conversions between UTF-16 and the program's edges (UTF-8 in XML and on the
// network, the ANSI code page in narrow system and library calls) and GUID texts.
#include "core/text/OZStrW.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

struct _GUID;

namespace OZString {

// ---- Numbers to text ----
// Radix 2 to 36, digits above 9 in lower case; radix-10 negatives get a leading "-" (other radixes show
// the two's complement bits). Any other radix gives an empty text. Texts are never cut: a value whose
// text is long (radix 2) comes out whole.
OZStrW IntToStr(int32_t arg_nValue, uint32_t arg_nRadix = 10);
OZStrW LongToStr(long arg_nValue, uint32_t arg_nRadix = 10);
OZStrW ULongToStr(unsigned long arg_nValue, uint32_t arg_nRadix = 10);
OZStrW UIntToStr(uint32_t arg_nValue, uint32_t arg_nRadix = 10);
OZStrW UInt64ToStr(uint64_t arg_nValue, uint32_t arg_nRadix = 10);
OZStrW UIntToStrDec(uint32_t arg_nValue);
// "%.*f" of the value (a float is widened to double).
OZStrW FloatToStr(float arg_fValue, int32_t arg_nDecimals);
OZStrW DoubleToStr(double arg_fValue, int32_t arg_nDecimals);

std::string IntToStrA(int32_t arg_nValue, uint32_t arg_nRadix = 10);
std::string LongToStrA(long arg_nValue, uint32_t arg_nRadix = 10);
std::string ULongToStrA(unsigned long arg_nValue, uint32_t arg_nRadix = 10);
std::string UIntToStrA(uint32_t arg_nValue, uint32_t arg_nRadix = 10);
std::string UInt64ToStrA(uint64_t arg_nValue, uint32_t arg_nRadix = 10);
std::string FloatToStrA(float arg_fValue, int32_t arg_nDecimals);
std::string DoubleToStrA(double arg_fValue, int32_t arg_nDecimals);

// Formats into the caller's buffer of arg_nCount characters; the result is always terminated (cut when
// it does not fit). Returns the number of characters written, without the terminator.
size_t FormatV(wchar_t* arg_pszBuffer, size_t arg_nCount, const wchar_t* arg_pszFormat, va_list arg_vaArgs);

// ---- Text to numbers ----
// Leading white space is skipped; conversion stops at the first character that does not fit; text that
// does not start with a number gives 0.
uint32_t StrToULong(const OZStrW& arg_sText, uint32_t arg_nRadix = 10);
double StrToDouble(const OZStrW& arg_sText);
int32_t StrAToLong(const std::string& arg_sText, uint32_t arg_nRadix = 10);
uint32_t StrAToULong(const std::string& arg_sText, uint32_t arg_nRadix = 10);
double StrAToDouble(const std::string& arg_sText);

// ---- Case (the system's locale-aware conversion, one character at a time; the length never changes) ----
OZStrW ToLower(const OZStrW& arg_sText);
OZStrW ToUpper(const OZStrW& arg_sText);
std::string ToLowerA(const std::string& arg_sText);
std::string ToUpperA(const std::string& arg_sText);

// ---- Lists ----
// Each separator ends a piece, also an empty one; the text after the last separator is a piece only when
// not empty. Empty for an empty text or separator 0.
OZVector<OZStrW> Split(const OZStrW& arg_sText, wchar_t arg_cSeparator);
// Every element followed by the separator ("a;b;"); empty for an empty list.
OZStrW Join(OZVector<OZStrW> arg_vsList, wchar_t arg_cSeparator);

// ---- Pieces of texts ----
// The text between the last start delimiter that begins at or before *arg_pnPos (0 without a position)
// and the first end delimiter after it; *arg_pnPos becomes where that end delimiter begins. Empty, with
// the position untouched, when the text is empty or a delimiter is not found.
OZStrW Between(const OZStrW& arg_sText, const OZStrW& arg_sStart, const OZStrW& arg_sEnd, size_t* arg_pnPos = nullptr);
// Keeps only a number out of free text: "abc-12,5x,7" gives "-12.57"; no digit at all gives "0".
OZStrW ExtractNumber(const OZStrW& arg_sText);
// The count in bytes, kilobytes, megabytes or gigabytes (by size) with up to two truncated decimals,
// followed by the matching unit text (a null unit text appends nothing).
OZStrW ByteSizeToStr(uint64_t arg_nBytes, const wchar_t* arg_pszBytes, const wchar_t* arg_pszKilobytes,
                     const wchar_t* arg_pszMegabytes, const wchar_t* arg_pszGigabytes);
// "\f0" and "\'" + lower-case hex (no leading zero) for each byte of the text in the ANSI code page.
std::string ToRtfHex(const OZStrW& arg_sText);
// Reads "'" + two hex characters as one byte and keeps spaces; drops everything else.
OZStrW FromRtfHex(const std::string& arg_sText);

// ---- Encodings ----
// Encoding codes of the conversions: 0 the ANSI code page, 1 UTF-7, 2 UTF-8. The code pages 65000 and
// 65001 are accepted as the same encodings; any other code converts nothing.
enum : uint32_t
{
    kEncodingAnsi = 0,
    kEncodingUtf7 = 1,
    kEncodingUtf8 = 2,
};

// Converts up to the first zero character; characters the code page cannot hold become the system's
// default character. Empty when the system refuses the conversion.
std::string WideToMultiByte(const OZStrW& arg_sText, uint32_t arg_nEncoding);
// Converts up to the first zero byte. Empty when the system refuses the conversion.
OZStrW MultiByteToWide(const std::string& arg_sText, uint32_t arg_nEncoding);

// ---- GUIDs ----
// A new GUID written to arg_pGuid; returns arg_pGuid.
_GUID* CreateGuid(_GUID* arg_pGuid);
// The braced registry form, 38 characters, upper-case hexadecimal.
OZStrW GuidToStr(const _GUID& arg_rGuid);
OZStrW ToStrGuid(const _GUID& arg_rGuid);
std::string GuidToStrA(const _GUID& arg_rGuid);
void ClearGuid(_GUID* arg_pGuid);

}   // namespace OZString
