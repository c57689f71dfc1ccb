/*
 * Changes the case of a text in place, inside its own buffer, so the length stays the same.
 */
#include "gui/OZText.h"

#include <windows.h>

void OZText::ApplyCase(OZStrW& arg_rsText, uint32_t arg_nFlags)
{
    if (arg_rsText.empty())
        return;
    if (arg_nFlags & kUpperCase)
        CharUpperBuffW(&arg_rsText[0], static_cast<DWORD>(arg_rsText.size()));
    else if (arg_nFlags & kLowerCase)
        CharLowerBuffW(&arg_rsText[0], static_cast<DWORD>(arg_rsText.size()));
}
