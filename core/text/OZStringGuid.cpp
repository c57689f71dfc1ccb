/*
 * Creates GUIDs through COM and formats them, the narrow text being converted from the wide one.
 */
#include "core/text/OZString.h"

#include <windows.h>
#include <objbase.h>

#include <cstring>

_GUID* OZString::CreateGuid(_GUID* arg_pGuid)
{
    // A failed call leaves a zeroed GUID instead of undefined contents; a null pointer is simply
    // returned.
    if (arg_pGuid && FAILED(CoCreateGuid(arg_pGuid)))
        ClearGuid(arg_pGuid);
    return arg_pGuid;
}

OZStrW OZString::GuidToStr(const _GUID& arg_rGuid)
{
    wchar_t szText[260] = {};
    // Needs 39 characters including the terminator.
    if (!StringFromGUID2(arg_rGuid, szText, 260))
        return OZStrW();
    return OZStrW(szText);
}

OZStrW OZString::ToStrGuid(const _GUID& arg_rGuid)
{
    return GuidToStr(arg_rGuid);
}

std::string OZString::GuidToStrA(const _GUID& arg_rGuid)
{
    return WideToMultiByte(GuidToStr(arg_rGuid), kEncodingAnsi);
}

void OZString::ClearGuid(_GUID* arg_pGuid)
{
    if (arg_pGuid)
        std::memset(arg_pGuid, 0, sizeof(*arg_pGuid));
}
