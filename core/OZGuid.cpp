/*
 * Creates a GUID in a local and returns its text form.
 */
#include "core/OZGuid.h"

#include "core/OZString.h"

#include <windows.h>

OZStrW OZGuid::NewString()
{
    GUID guid;
    return OZString::GuidToStr(*OZString::CreateGuid(&guid));
}
