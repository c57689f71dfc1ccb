/*
 * Carries a program version between four forms: a module's version resource, text, the numeric
 * fields and an ordering. OfThisModule finds the module that holds this code and passes it to
 * FromModule, which copies the fields out of the resource. ToString and Parse are inverses only
 * for release versions, since Parse refuses the kind letter. No state is shared, so the calls need
 * no order.
 */
#include "app/OZVersion.h"

#include "core/text/OZString.h"

#include <windows.h>

#include <cstring>

OZStrW OZVersion::ToString(const OZVersion& arg_rVersion)
{
    OZStrW sText = OZString::UIntToStr(arg_rVersion.nMajor, 10) + L"." + OZString::UIntToStr(arg_rVersion.nMinor, 10) +
                   L"." + OZString::UIntToStr(arg_rVersion.nBuild, 10) + L"." +
                   OZString::UIntToStr(arg_rVersion.nRevision, 10);
    if (arg_rVersion.nKind == kPreRelease)
        sText += L"b";
    else if (arg_rVersion.nKind == kDebug)
        sText += L"d";
    return sText;
}

OZVersion OZVersion::FromModule(void* arg_hModule)
{
    OZVersion version;
    HMODULE hModule = static_cast<HMODULE>(arg_hModule);
    HRSRC hInfo = FindResourceW(hModule, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16) /* RT_VERSION */);
    if (!hInfo)
        return version;
    const DWORD nSize = SizeofResource(hModule, hInfo);
    HGLOBAL hData = LoadResource(hModule, hInfo);
    const uint8_t* pData = hData ? static_cast<const uint8_t*>(LockResource(hData)) : nullptr;
    if (!pData)
        return version;
    // VS_VERSIONINFO: three 16-bit words, the key "VS_VERSION_INFO" with its terminator, padding to
    // 32 bits, then the fixed record that starts with its signature.
    const size_t nFixed = (6 + sizeof(L"VS_VERSION_INFO") + 3) & ~size_t(3);
    // nFixed is 40 here: 6 + 32 bytes make 38, rounded up to a multiple of four. Without this
    // check a short resource would be read past its end.
    if (nSize < nFixed + sizeof(VS_FIXEDFILEINFO))
        return version;
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, pData + nFixed, sizeof(info));
    if (info.dwSignature != 0xFEEF04BDu)
        return version;
    // Each DWORD packs two fields, so 0x00020005 gives major 2 and minor 5.
    version.nMajor = HIWORD(info.dwFileVersionMS);
    version.nMinor = LOWORD(info.dwFileVersionMS);
    version.nBuild = HIWORD(info.dwFileVersionLS);
    version.nRevision = LOWORD(info.dwFileVersionLS);
    // Debug is tested first and wins when both flags are set.
    version.nKind = (info.dwFileFlags & VS_FF_DEBUG)        ? kDebug
                    : (info.dwFileFlags & VS_FF_PRERELEASE) ? kPreRelease
                                                            : kRelease;
    return version;
}

OZVersion OZVersion::OfThisModule()
{
    HMODULE hModule = nullptr;
    // The function's own address identifies the module; the reference count stays unchanged, so no
    // FreeLibrary is due.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OZVersion::OfThisModule), &hModule))
        return OZVersion();
    return FromModule(hModule);
}

bool OZVersion::Parse(const OZStrW& arg_sText, OZVersion& arg_rVersion)
{
    static const wchar_t s_szBlanks[] = L" \t\r\n";
    const size_t nFirst = arg_sText.find_first_not_of(s_szBlanks);
    if (nFirst == OZStrW::npos)
        return false;
    const OZStrW sText = arg_sText.substr(nFirst, arg_sText.find_last_not_of(s_szBlanks) + 1 - nFirst);
    uint32_t anFields[4] = {};
    size_t nField = 0;
    size_t nDigits = 0;
    for (wchar_t c : sText)
    {
        if (c == L'.')
        {
            // Refuses an empty field, as in "1..2", and a fourth dot, which would index past
            // anFields.
            if (nDigits == 0 || ++nField == 4)
                return false;
            nDigits = 0;
            continue;
        }
        if (c < L'0' || c > L'9')
            return false;
        // Computed in 64 bits so that 4294967296 is refused instead of wrapping to 0.
        const uint64_t nValue = uint64_t(anFields[nField]) * 10 + uint32_t(c - L'0');
        if (nValue > 0xFFFFFFFFull)
            return false;
        anFields[nField] = static_cast<uint32_t>(nValue);
        ++nDigits;
    }
    // "1.2.3" fails on the field count, "1.2.3." on the missing last digit.
    if (nField != 3 || nDigits == 0)
        return false;
    arg_rVersion = OZVersion(anFields[0], anFields[1], anFields[2], anFields[3]);
    return true;
}

int32_t OZVersion::Compare(const OZVersion& arg_rFirst, const OZVersion& arg_rSecond)
{
    const uint32_t anFirst[4] = {arg_rFirst.nMajor, arg_rFirst.nMinor, arg_rFirst.nBuild, arg_rFirst.nRevision};
    const uint32_t anSecond[4] = {arg_rSecond.nMajor, arg_rSecond.nMinor, arg_rSecond.nBuild, arg_rSecond.nRevision};
    for (size_t i = 0; i < 4; ++i)
    {
        if (anFirst[i] != anSecond[i])
            return anFirst[i] < anSecond[i] ? -1 : 1;
    }
    return 0;
}
