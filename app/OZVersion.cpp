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
    if (nSize < nFixed + sizeof(VS_FIXEDFILEINFO))
        return version;
    VS_FIXEDFILEINFO info;
    std::memcpy(&info, pData + nFixed, sizeof(info));
    if (info.dwSignature != 0xFEEF04BDu)
        return version;
    version.nMajor = HIWORD(info.dwFileVersionMS);
    version.nMinor = LOWORD(info.dwFileVersionMS);
    version.nBuild = HIWORD(info.dwFileVersionLS);
    version.nRevision = LOWORD(info.dwFileVersionLS);
    version.nKind = (info.dwFileFlags & VS_FF_DEBUG)        ? kDebug
                    : (info.dwFileFlags & VS_FF_PRERELEASE) ? kPreRelease
                                                            : kRelease;
    return version;
}

OZVersion OZVersion::OfThisModule()
{
    HMODULE hModule = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OZVersion::OfThisModule), &hModule))
        return OZVersion();
    return FromModule(hModule);
}
