/*
 * Builds log entries as HTML and appends them to an open file handle shared by the whole class.
 * Write formats through FormatEntry, which escapes text and source so that they cannot break the
 * markup. Without a file handle the entry is formatted and dropped.
 */
#include "core/OZLog.h"

#include <windows.h>

namespace {

// The log is HTML: texts and names may hold markup characters (paths, plug-in names).
void AppendEscaped(OZStrW& arg_rsOut, const OZStrW& arg_sText)
{
    for (wchar_t c : arg_sText)
    {
        switch (c)
        {
        case L'&': arg_rsOut += L"&amp;"; break;
        case L'<': arg_rsOut += L"&lt;"; break;
        case L'>': arg_rsOut += L"&gt;"; break;
        case L'"': arg_rsOut += L"&quot;"; break;
        default: arg_rsOut += c; break;
        }
    }
}

}  // namespace

OZStrW OZLog::FormatEntry(const OZStrW& arg_sText, const OZStrW& arg_sSource, uint32_t arg_nLine, uint32_t arg_nKind)
{
    // Both tables are indexed by the kind, so their order must match each other and the kind
    // values, with kAction as the last index.
    static const wchar_t* const s_apszTag[] = {
        L"<font color=\"orange\">", L"<font color=\"red\">", L"<font color=\"black\">",
        L"<font color=\"blue\">",   L"<font color=\"green\">",
    };
    static const wchar_t* const s_apszLabel[] = {L"\tWarning: ", L"\tError: ", L"\t", L"\t", L"\tAction: "};

    OZStrW sEntry;
    sEntry.reserve(arg_sText.size() + arg_sSource.size() + 64);
    if (arg_nKind <= kAction)
    {
        sEntry += s_apszTag[arg_nKind];
        wchar_t szTime[32] = {};
        // If the time cannot be formatted, the entry goes out without one.
        if (!GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, L"HH:mm:ss", szTime, 32))
            szTime[0] = 0;
        sEntry += szTime;
        sEntry += s_apszLabel[arg_nKind];
    }
    AppendEscaped(sEntry, arg_sText);
    sEntry += L" (Source: ";
    AppendEscaped(sEntry, arg_sSource);
    sEntry += L", ";
    sEntry += std::to_wstring(arg_nLine);
    sEntry += L")</font><br>";
    return sEntry;
}

void* OZLog::_shFile = nullptr;

// Returns 1 when the caller asked to skip, otherwise 0, even if nothing reached the file.
uint32_t OZLog::Write(uint32_t arg_bSkip, const OZStrW& arg_sText, const OZStrW& arg_sSource, uint32_t arg_nLine,
                      uint32_t arg_nKind)
{
    if (arg_bSkip)
        return 1;
    const OZStrW sEntry = FormatEntry(arg_sText, arg_sSource, arg_nLine, arg_nKind);
    if (_shFile)
    {
        // One write per entry: entries from several threads do not interleave within an entry.
        DWORD nWritten = 0;
        // The length is in bytes: 100 characters of two bytes each make 200.
        WriteFile(static_cast<HANDLE>(_shFile), sEntry.data(), static_cast<DWORD>(sEntry.size() * sizeof(wchar_t)),
                  &nWritten, nullptr);
    }
    return 0;
}
