#pragma once
// Stateless text helpers: conversions between UTF-16 and the program's edges (UTF-8 in XML and on the
// network, the ANSI code page in narrow system and library calls) and GUID texts.
#include "core/OZStrW.h"

#include <cstdint>
#include <string>

struct _GUID;

namespace OZString {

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

}  // namespace OZString
