/*
 * Hashes memory blocks with the one-call mbed TLS functions and files through a stream object fed
 * in 64 KiB pieces, then writes digests as hexadecimal text. The OZBuffer overloads and ToText all
 * lead to the pointer-and-size functions. An all-zero digest stands for "nothing hashed" and turns
 * into an empty text, so a caller of the texts can test for emptiness alone.
 */
#include "core/text/OZDigest.h"

#include "core/files/OZFile.h"

#include <mbedtls/md5.h>
#include <mbedtls/sha512.h>

#include <algorithm>

namespace {

template <size_t N> bool IsZero(const std::array<uint8_t, N>& arg_rDigest)
{
    return std::all_of(arg_rDigest.begin(), arg_rDigest.end(), [](uint8_t arg_n) { return arg_n == 0; });
}

template <size_t N> OZStrW ToHex(const std::array<uint8_t, N>& arg_rDigest)
{
    if (IsZero(arg_rDigest))
        return OZStrW();
    static const wchar_t s_szDigits[] = L"0123456789abcdef";
    OZStrW sText;
    sText.reserve(N * 2);
    for (uint8_t nByte : arg_rDigest)
    {
        // The high half of a byte comes first: 0x3A becomes "3a", and N bytes become 2 * N
        // characters.
        sText += s_szDigits[nByte >> 4];
        sText += s_szDigits[nByte & 15];
    }
    return sText;
}

// One digest computed piece by piece, so a file never has to be held in memory whole.
class OZDigestStream
{
public:
    // The type fixes which of the two contexts is set up; the other remains uninitialised, so each
    // method has to branch on _nType in the same way. Any type besides kMD5 and kSHA384 runs as
    // SHA-512, which is why OfFile has to reject unknown types first.
    explicit OZDigestStream(uint32_t arg_nType) : _nType(arg_nType)
    {
        if (_nType == OZDigest::kMD5)
        {
            mbedtls_md5_init(&_md5);
            mbedtls_md5_starts_ret(&_md5);
        }
        else
        {
            mbedtls_sha512_init(&_sha);
            // The last argument picks the variant: 1 for SHA-384, 0 for SHA-512.
            mbedtls_sha512_starts_ret(&_sha, _nType == OZDigest::kSHA384 ? 1 : 0);
        }
    }
    ~OZDigestStream()
    {
        if (_nType == OZDigest::kMD5)
            mbedtls_md5_free(&_md5);
        else
            mbedtls_sha512_free(&_sha);
    }
    // mbed TLS has its own clone calls for contexts; a member-by-member copy would bypass them.
    OZDigestStream(const OZDigestStream&) = delete;
    OZDigestStream& operator=(const OZDigestStream&) = delete;

    void Update(const uint8_t* arg_pData, size_t arg_nSize)
    {
        if (_nType == OZDigest::kMD5)
            mbedtls_md5_update_ret(&_md5, arg_pData, arg_nSize);
        else
            mbedtls_sha512_update_ret(&_sha, arg_pData, arg_nSize);
    }
    // Ends the computation, so it is called once, after the last Update.
    OZStrW FinishText()
    {
        if (_nType == OZDigest::kMD5)
        {
            OZDigest::DIGEST16 digest{};
            mbedtls_md5_finish_ret(&_md5, digest.data());
            return ToHex(digest);
        }
        if (_nType == OZDigest::kSHA384)
        {
            // The finish call is declared with a 64-byte output for both variants, so the 48-byte
            // array cannot be passed to it directly.
            OZDigest::DIGEST64 full{};
            mbedtls_sha512_finish_ret(&_sha, full.data());
            OZDigest::DIGEST48 digest{};
            std::copy(full.begin(), full.begin() + 48, digest.begin());
            return ToHex(digest);
        }
        OZDigest::DIGEST64 digest{};
        mbedtls_sha512_finish_ret(&_sha, digest.data());
        return ToHex(digest);
    }

private:
    uint32_t _nType;
    mbedtls_md5_context _md5;
    mbedtls_sha512_context _sha;
};

// Hashing zero bytes would yield a real, non-zero digest; the callers skip mbed TLS for such a
// block and leave their zeroed array as it is.
bool IsEmptyBlock(const void* arg_pData, size_t arg_nSize)
{
    return !arg_pData || arg_nSize == 0;
}

}   // namespace

OZDigest::DIGEST16 OZDigest::MD5(const void* arg_pData, size_t arg_nSize)
{
    DIGEST16 digest{};
    if (!IsEmptyBlock(arg_pData, arg_nSize))
        mbedtls_md5_ret(static_cast<const unsigned char*>(arg_pData), arg_nSize, digest.data());
    return digest;
}

OZDigest::DIGEST48 OZDigest::SHA384(const void* arg_pData, size_t arg_nSize)
{
    DIGEST48 digest{};
    if (!IsEmptyBlock(arg_pData, arg_nSize))
    {
        // The SHA-384 result is the first 48 bytes of the 64-byte output buffer.
        DIGEST64 full{};
        mbedtls_sha512_ret(static_cast<const unsigned char*>(arg_pData), arg_nSize, full.data(), 1);
        std::copy(full.begin(), full.begin() + 48, digest.begin());
    }
    return digest;
}

OZDigest::DIGEST64 OZDigest::SHA512(const void* arg_pData, size_t arg_nSize)
{
    DIGEST64 digest{};
    if (!IsEmptyBlock(arg_pData, arg_nSize))
        mbedtls_sha512_ret(static_cast<const unsigned char*>(arg_pData), arg_nSize, digest.data(), 0);
    return digest;
}

OZDigest::DIGEST16 OZDigest::MD5(const OZBuffer& arg_rBlock)
{
    return MD5(arg_rBlock.Data(), static_cast<size_t>(arg_rBlock.Size()));
}

OZDigest::DIGEST48 OZDigest::SHA384(const OZBuffer& arg_rBlock)
{
    return SHA384(arg_rBlock.Data(), static_cast<size_t>(arg_rBlock.Size()));
}

OZDigest::DIGEST64 OZDigest::SHA512(const OZBuffer& arg_rBlock)
{
    return SHA512(arg_rBlock.Data(), static_cast<size_t>(arg_rBlock.Size()));
}

OZStrW OZDigest::ToHex16(const DIGEST16& arg_rDigest)
{
    return ToHex(arg_rDigest);
}

OZStrW OZDigest::ToHex48(const DIGEST48& arg_rDigest)
{
    return ToHex(arg_rDigest);
}

OZStrW OZDigest::ToHex64(const DIGEST64& arg_rDigest)
{
    return ToHex(arg_rDigest);
}

OZStrW OZDigest::ToText(uint32_t arg_nType, const void* arg_pData, size_t arg_nSize)
{
    switch (arg_nType)
    {
    case kMD5: return ToHex16(MD5(arg_pData, arg_nSize));
    case kSHA384: return ToHex48(SHA384(arg_pData, arg_nSize));
    case kSHA512: return ToHex64(SHA512(arg_pData, arg_nSize));
    default: return OZStrW();
    }
}

OZStrW OZDigest::ToText(uint32_t arg_nType, const OZBuffer& arg_rBlock)
{
    return ToText(arg_nType, arg_rBlock.Data(), static_cast<size_t>(arg_rBlock.Size()));
}

OZStrW OZDigest::OfFile(uint32_t arg_nType, const OZStrW& arg_sPath)
{
    // The type is unsigned, so one comparison limits it to 0, 1 or 2.
    if (arg_nType > kSHA512)
        return OZStrW();
    OZFile file(arg_sPath, GENERIC_READ, 0, OPEN_EXISTING);
    if (!file.IsOpen())
        return OZStrW();

    // Read in pieces rather than in one block: the result is the same, and a large file neither ends
    // the program through the out-of-memory stop nor gets cut at 4 GiB.
    OZDigestStream stream(arg_nType);
    OZBuffer buffer(64 * 1024);
    uint64_t nTotal = 0;
    for (;;)
    {
        const uint32_t nRead = file.Read(buffer.Data(), static_cast<uint32_t>(buffer.Size()));
        // A count of 0 ends the loop whatever its cause; comparing the total with the file size
        // below decides whether the digest counts. With full reads, a 150000-byte file arrives as
        // 65536, 65536 and 18928 bytes, then 0.
        if (nRead == 0)
            break;
        stream.Update(buffer.Data(), nRead);
        nTotal += nRead;
    }
    // A read that stopped early (the file shrank or failed) gives no digest rather than a wrong one.
    if (nTotal == 0 || nTotal != file.GetSize())
        return OZStrW();
    return stream.FinishText();
}
