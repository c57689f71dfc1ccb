/*
 * Converts bytes to Base64 text and back. The buffer and file forms of encoding both end in the
 * pointer-and-size Encode, which picks characters from the shared alphabet; Decode builds its
 * reverse table from that same text. IsBase64Char tests fixed ranges instead, so a change to the
 * alphabet must be made there too. The alphabet is built at the first start-up level, so globals
 * of later levels can already use it.
 */
#include "core/text/OZBase64.h"

#include "core/text/OZBuffer.h"
#include "core/files/OZFile.h"
#include "core/system/OZStartupOrder.h"

std::string OZBase64::_sAlphabet
    OZ_STARTUP(OZ_STARTUP_CORE_FIRST)("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");

bool OZBase64::IsBase64Char(unsigned char arg_c)
{
    return (arg_c >= 'A' && arg_c <= 'Z') || (arg_c >= 'a' && arg_c <= 'z') || (arg_c >= '0' && arg_c <= '9') ||
           arg_c == '+' || arg_c == '/';
}

std::string OZBase64::Encode(const OZBuffer& arg_rBuffer)
{
    return Encode(arg_rBuffer.Data(), arg_rBuffer.Size());
}

std::string OZBase64::Encode(const void* arg_pData, uint64_t arg_nSize)
{
    std::string sText;
    if (!arg_pData || arg_nSize == 0)
        return sText;
    const uint8_t* p = static_cast<const uint8_t*>(arg_pData);
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    sText.reserve(static_cast<size_t>((arg_nSize + 2) / 3 * 4));
    uint64_t i = 0;
    for (; i + 3 <= arg_nSize; i += 3)
    {
        // Three bytes are cut into four 6-bit indexes: 4D 61 6E gives 19, 22, 5, 46, which is
        // "TWFu".
        const uint8_t b0 = p[i], b1 = p[i + 1], b2 = p[i + 2];
        sText += _sAlphabet[b0 >> 2];
        sText += _sAlphabet[((b0 & 3) << 4) + (b1 >> 4)];
        sText += _sAlphabet[((b1 & 15) << 2) + (b2 >> 6)];
        sText += _sAlphabet[b2 & 63];
    }
    const uint64_t n = arg_nSize - i;   // 0, 1 or 2 bytes left
    if (n)
    {
        // A missing second byte counts as 0, and '=' fills the group to four: the single byte 4D
        // gives "TQ==".
        const uint8_t b0 = p[i];
        const uint8_t b1 = n > 1 ? p[i + 1] : 0;
        sText += _sAlphabet[b0 >> 2];
        sText += _sAlphabet[((b0 & 3) << 4) + (b1 >> 4)];
        if (n > 1)
            sText += _sAlphabet[(b1 & 15) << 2];
        sText.append(static_cast<size_t>(3 - n), '=');
    }
    return sText;
}

std::string OZBase64::EncodeFile(OZFile& arg_rFile)
{
    if (!arg_rFile.IsOpen())
        return std::string();
    // One read moves at most 2^32 - 1 bytes; larger files are read in pieces.
    const uint64_t nSize = arg_rFile.GetSize();
    const uint64_t nPosition = arg_rFile.Tell();
    arg_rFile.Seek(0, 0);
    OZBuffer bytes(nSize);
    uint64_t nRead = 0;
    while (nRead < nSize)
    {
        const uint64_t nLeft = nSize - nRead;
        const uint32_t nStep = static_cast<uint32_t>(nLeft < 0x80000000ull ? nLeft : 0x80000000ull);
        const uint32_t nGot = arg_rFile.Read(bytes.Data() + nRead, nStep);
        nRead += nGot;
        // A short read means the end or a failure; the bytes read so far are still encoded, which
        // is why nRead, not nSize, is passed on below.
        if (nGot < nStep)
            break;
    }
    arg_rFile.Seek(static_cast<int64_t>(nPosition), 0);
    return Encode(bytes.Data(), nRead);
}

std::string OZBase64::Decode(const std::string& arg_sText)
{
    std::string sBytes;
    if (arg_sText.empty())
        return sBytes;
    // Reverse lookup built from the alphabet, so a long plug-in state decodes in linear time.
    uint8_t anValue[256] = {};
    // Characters outside the alphabet keep 0, the same value as 'A', so the loop below must reject
    // them before the lookup.
    for (size_t k = 0; k < _sAlphabet.size() && k < 64; ++k)
        anValue[static_cast<unsigned char>(_sAlphabet[k])] = static_cast<uint8_t>(k);

    sBytes.reserve(arg_sText.size() / 4 * 3 + 3);
    uint8_t anGroup[4] = {};
    size_t nCollected = 0;
    for (unsigned char c : arg_sText)
    {
        if (c == '=' || !IsBase64Char(c))
            break;
        anGroup[nCollected++] = anValue[c];
        if (nCollected == 4)
        {
            sBytes += static_cast<char>((anGroup[0] << 2) + ((anGroup[1] >> 4) & 3));
            // The cast drops bits above the eighth: 22 << 4 is 0x160, leaving 0x60, and 5 >> 2
            // adds 1 to make 0x61.
            sBytes += static_cast<char>((anGroup[1] << 4) + ((anGroup[2] >> 2) & 15));
            sBytes += static_cast<char>((anGroup[2] << 6) + anGroup[3]);
            nCollected = 0;
        }
    }
    if (nCollected)
    {
        // Clears what the previous full group left behind. "TQ" collects two values and yields one
        // byte, 4D; a lone character yields none.
        for (size_t k = nCollected; k < 4; ++k)
            anGroup[k] = 0;
        const char acBytes[3] = {static_cast<char>((anGroup[0] << 2) + ((anGroup[1] >> 4) & 3)),
                                 static_cast<char>((anGroup[1] << 4) + ((anGroup[2] >> 2) & 15)),
                                 static_cast<char>((anGroup[2] << 6) + anGroup[3])};
        sBytes.append(acBytes, nCollected - 1);
    }
    return sBytes;
}
