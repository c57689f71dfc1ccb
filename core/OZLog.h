#pragma once
// The HTML log of this run: UTF-16 with a byte-order mark, one coloured entry per line of the page.
#include "core/OZStrW.h"

#include <cstdint>

class OZLog
{
public:
    enum : uint32_t
    {
        kWarning = 0,
        kError = 1,
        kPlain = 2,
        kInformation = 3,
        kAction = 4,
    };

    // Writes one entry unless arg_bSkip is non-zero (then writes nothing and returns 1); returns 0
    // after writing. arg_sSource is the caller's qualified function name ("OZRack::DeviceAdd").
    static uint32_t Write(uint32_t arg_bSkip, const OZStrW& arg_sText, const OZStrW& arg_sSource, uint32_t arg_nLine,
                          uint32_t arg_nKind);

    // The entry exactly as Write puts it in the file (without the file's byte-order mark).
    static OZStrW FormatEntry(const OZStrW& arg_sText, const OZStrW& arg_sSource, uint32_t arg_nLine,
                              uint32_t arg_nKind);

private:
    static void* _shFile;   // the open log file; null before the log is opened
};

// Checks a condition and, when it fails, logs an error entry "<expression> -> <message>" with the
// caller's qualified name and line. Evaluates to the condition, so it can guard a return:
//     if (!OZ_CHECK(arg_rvpiDevices, L"Invalid Device Vector", L"OZRack::DeviceAdd")) return false;
// The message is built only when the check fails.
#define OZ_CHECK(arg_condition, arg_message, arg_source)                                                        \
    ((arg_condition) ? true                                                                                    \
                     : (OZLog::Write(0, OZStrW(L"" #arg_condition L" -> ") + OZStrW(arg_message), (arg_source), \
                                     __LINE__, OZLog::kError),                                                 \
                        false))
