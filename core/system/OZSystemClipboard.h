#pragma once
// Single values on the Windows clipboard: a 32-bit integer, a float and a boolean under the program's
// own formats "OZCLIPBOARDFORMAT_LONG", "OZCLIPBOARDFORMAT_FLOAT" and "OZCLIPBOARDFORMAT_BOOL" (4
// bytes each), and UTF-16 text. Any process that registers the same format names can read them.
// Stateless; the formats are registered once per process. Setting a value replaces everything on
// the clipboard. Failures are silent: getters answer 0 or an empty text.
#include "core/text/OZStrW.h"

#include <cstdint>
#include <string>

class OZSystemClipboard
{
public:
    OZSystemClipboard();

    static void SetLong(int32_t arg_nValue);
    static void SetFloat(float arg_fValue);
    static void SetBool(uint32_t arg_bValue);
    static void SetText(const OZStrW& arg_sText);

    // 0 when the clipboard holds no value of that format.
    static int32_t GetLong();
    static float GetFloat();
    static uint32_t GetBool();
    // The clipboard's Unicode text up to its first zero; empty when there is none.
    static OZStrW GetText();
    // The narrow-text readers are kept for their callers and always answer empty.
    static std::string GetTextA();
    static OZStrW GetTextFromA();

    static void _RegisterFormats();
    // Puts the bytes on the clipboard under the format, alone.
    static void _Set(const void* arg_pBytes, uint32_t arg_nSize, uint32_t arg_nFormat);
    // Copies at most arg_nSize bytes of the clipboard's block of that format into the buffer.
    static void _Get(void* arg_pBuffer, uint32_t arg_nSize, uint32_t arg_nFormat);

    static uint32_t _snFormatLong;
    static uint32_t _snFormatFloat;
    static uint32_t _snFormatBool;
};
