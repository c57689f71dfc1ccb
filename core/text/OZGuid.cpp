/*
 * Returns a new GUID's text, or the all-zero GUID's if creation fails.
 */
#include "core/text/OZGuid.h"

#include "core/text/OZString.h"

#include <windows.h>

OZStrW OZGuid::NewString()
{
    GUID guid;
    return OZString::GuidToStr(*OZString::CreateGuid(&guid));
}
