#include "audio/files/OZAudioFileKind.h"

#include "audio/files/mp3/OZAudioFileMP3.h"

#include <cstring>

namespace WINAL {

namespace {

// An ID3v2 tag's header: "ID3", version (2 bytes), flags, then the tag's size in four bytes of seven
// bits each; a footer of 10 more bytes follows the tag when flag 0x10 is set.
constexpr uint32_t kId3HeaderBytes = 10;

uint32_t Id3TagBytes(const uint8_t* arg_pHeader)
{
    uint32_t nSize = 0;
    for (uint32_t i = 6; i < 10; ++i)
        nSize = (nSize << 7) | (arg_pHeader[i] & 0x7F);
    return kId3HeaderBytes + nSize + ((arg_pHeader[5] & 0x10) ? kId3HeaderBytes : 0);
}

struct KIND
{
    eAudioKind eKind;
    const wchar_t* pszExtension;   // what a file of it is named ("": nothing in particular)
};

bool Is(const uint8_t* arg_pBytes, uint32_t arg_nBytes, uint32_t arg_nAt, const char* arg_pszTag)
{
    const uint32_t nTag = static_cast<uint32_t>(std::strlen(arg_pszTag));
    return arg_nBytes >= arg_nAt + nTag && std::memcmp(arg_pBytes + arg_nAt, arg_pszTag, nTag) == 0;
}

// The kind of the bytes where the audio starts (after any tag).
KIND KindOfStart(const uint8_t* arg_pBytes, uint32_t arg_nBytes)
{
    static const char s_szAsf[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11";
    if (Is(arg_pBytes, arg_nBytes, 0, "RIFF") && Is(arg_pBytes, arg_nBytes, 8, "WAVE"))
        return {eAudioKind::kWav, L".wav"};
    if (Is(arg_pBytes, arg_nBytes, 0, "fLaC"))
        return {eAudioKind::kFlac, L".flac"};
    if (Is(arg_pBytes, arg_nBytes, 0, "OggS"))
        return {eAudioKind::kOggVorbis, L".ogg"};
    if (arg_nBytes >= 4 && arg_pBytes[0] == 0xFF && OZAudioFileMP3::_HeaderCheck(arg_pBytes))
        return {eAudioKind::kMp3, L".mp3"};
    if (Is(arg_pBytes, arg_nBytes, 0, "RIFF") && Is(arg_pBytes, arg_nBytes, 8, "AVI "))
        return {eAudioKind::kMediaFoundation, L".avi"};
    if (Is(arg_pBytes, arg_nBytes, 0, "RIFF") && arg_nBytes >= 12)
        return {eAudioKind::kMediaFoundation, L""};
    if (Is(arg_pBytes, arg_nBytes, 4, "ftyp"))
        return {eAudioKind::kMediaFoundation, L".mp4"};
    if (Is(arg_pBytes, arg_nBytes, 0, s_szAsf))
        return {eAudioKind::kMediaFoundation, L".wma"};
    if (Is(arg_pBytes, arg_nBytes, 0, "FORM") && arg_nBytes >= 12)
        return {eAudioKind::kMediaFoundation, L".aiff"};
    if (Is(arg_pBytes, arg_nBytes, 0, "caff"))
        return {eAudioKind::kMediaFoundation, L".caf"};
    return {eAudioKind::kUnknown, L""};
}

KIND KindOf(OZFile& arg_rFile)
{
    if (!arg_rFile.IsOpen())
        return {eAudioKind::kUnknown, L""};
    const uint64_t nWas = arg_rFile.Tell();
    uint8_t aBytes[16] = {};
    arg_rFile.Seek(0, 0);
    uint32_t nBytes = arg_rFile.Read(aBytes, sizeof(aBytes));
    KIND sKind = KindOfStart(aBytes, nBytes);
    if (sKind.eKind == eAudioKind::kUnknown && Is(aBytes, nBytes, 0, "ID3") && nBytes >= kId3HeaderBytes)
    {
        // Tags come before MP3 frames, and before a FLAC stream now and then: what follows tells.
        arg_rFile.Seek(Id3TagBytes(aBytes), 0);
        nBytes = arg_rFile.Read(aBytes, sizeof(aBytes));
        sKind = KindOfStart(aBytes, nBytes);
        if (sKind.eKind != eAudioKind::kFlac && sKind.eKind != eAudioKind::kMp3)
            sKind = {eAudioKind::kUnknown, L""};
    }
    arg_rFile.Seek(static_cast<int64_t>(nWas), 0);
    return sKind;
}

OZFile OpenToLook(const OZStrW& arg_sPath)
{
    OZFile file;
    if (!arg_sPath.empty())
        file.Open(arg_sPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    return file;
}

}   // namespace

eAudioKind AudioKindOf(OZFile& arg_rFile)
{
    return KindOf(arg_rFile).eKind;
}

eAudioKind AudioKindOfPath(const OZStrW& arg_sPath)
{
    OZFile file = OpenToLook(arg_sPath);
    return AudioKindOf(file);
}

OZStrW AudioExtensionOf(OZFile& arg_rFile)
{
    return KindOf(arg_rFile).pszExtension;
}

OZStrW AudioExtensionOfPath(const OZStrW& arg_sPath)
{
    OZFile file = OpenToLook(arg_sPath);
    return AudioExtensionOf(file);
}

}   // namespace WINAL
