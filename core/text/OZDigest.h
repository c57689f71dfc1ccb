#pragma once
// MD5, SHA-384 and SHA-512 digests of byte blocks and whole files, and their hexadecimal texts. The
// language update sends the MD5 of each language file so the site can tell which ones are stale.
#include "core/text/OZBuffer.h"
#include "core/text/OZStrW.h"

#include <array>
#include <cstddef>
#include <cstdint>

class OZDigest
{
public:
    enum : uint32_t
    {
        kMD5 = 0,
        kSHA384 = 1,
        kSHA512 = 2,
    };

    using DIGEST16 = std::array<uint8_t, 16>;
    using DIGEST48 = std::array<uint8_t, 48>;
    using DIGEST64 = std::array<uint8_t, 64>;

    // An empty block (null data or size 0) gives an all-zero digest, which the hex texts show as "".
    static DIGEST16 MD5(const OZBuffer& arg_rBlock);
    static DIGEST48 SHA384(const OZBuffer& arg_rBlock);
    static DIGEST64 SHA512(const OZBuffer& arg_rBlock);
    static DIGEST16 MD5(const void* arg_pData, size_t arg_nSize);
    static DIGEST48 SHA384(const void* arg_pData, size_t arg_nSize);
    static DIGEST64 SHA512(const void* arg_pData, size_t arg_nSize);

    // Two lower-case hex digits per byte in byte order; empty when every byte is 0.
    static OZStrW ToHex16(const DIGEST16& arg_rDigest);
    static OZStrW ToHex48(const DIGEST48& arg_rDigest);
    static OZStrW ToHex64(const DIGEST64& arg_rDigest);

    // The hex text of the block's digest of that type (kMD5, kSHA384, kSHA512); empty for another type.
    static OZStrW ToText(uint32_t arg_nType, const OZBuffer& arg_rBlock);
    static OZStrW ToText(uint32_t arg_nType, const void* arg_pData, size_t arg_nSize);

    // The hex text of the whole file's digest; empty when the file cannot be opened (it is opened
    // without sharing) or read, and for an empty file.
    static OZStrW OfFile(uint32_t arg_nType, const OZStrW& arg_sPath);
};
