#pragma once
// Base64 of RFC 4648 (standard alphabet, '=' padding, no line breaks): plug-in states in device files
// and the body of uploads.
#include <cstdint>
#include <string>

class OZBuffer;
class OZFile;

class OZBase64
{
public:
    // Empty for size 0.
    static std::string Encode(const void* arg_pData, uint64_t arg_nSize);
    static std::string Encode(const OZBuffer& arg_rBuffer);
    // The whole content of an open file or attached stream (read from its beginning; the position is
    // given back); empty when nothing is open or nothing could be read.
    static std::string EncodeFile(OZFile& arg_rFile);
    // Decodes up to the first '=' or the first character outside the alphabet (a space, a line break);
    // a partial last group of k characters gives k - 1 bytes.
    static std::string Decode(const std::string& arg_sText);
    // True for ASCII letters and digits, '+' and '/'.
    static bool IsBase64Char(unsigned char arg_c);

    static std::string _sAlphabet;
};
