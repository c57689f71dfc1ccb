// The clipboard's other process in the system clipboard tests. The mode is the first argument;
// getters answer through the exit code.
#include "core/system/OZSystemClipboard.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

uint32_t FloatBits(float arg_f)
{
    uint32_t n = 0;
    std::memcpy(&n, &arg_f, sizeof(n));
    return n;
}

}   // namespace

int wmain(int argc, wchar_t** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (argc < 2)
        return 100;
    const std::wstring sMode = argv[1];
    if (sMode == L"set-float" && argc == 3)
    {
        const uint32_t nBits = static_cast<uint32_t>(std::wcstoul(argv[2], nullptr, 16));
        float f = 0.0f;
        std::memcpy(&f, &nBits, sizeof(f));
        OZSystemClipboard::SetFloat(f);
        return 0;
    }
    if (sMode == L"set-long" && argc == 3)
    {
        OZSystemClipboard::SetLong(static_cast<int32_t>(std::wcstol(argv[2], nullptr, 10)));
        return 0;
    }
    if (sMode == L"set-text" && argc == 3)
    {
        OZSystemClipboard::SetText(argv[2]);
        return 0;
    }
    if (sMode == L"get-float")
        return static_cast<int>(FloatBits(OZSystemClipboard::GetFloat()));
    if (sMode == L"get-long")
        return OZSystemClipboard::GetLong();
    if (sMode == L"get-bool")
        return static_cast<int>(OZSystemClipboard::GetBool());
    // has-text <text>: 0 when the clipboard holds exactly that text.
    if (sMode == L"has-text" && argc == 3)
        return OZSystemClipboard::GetText() == argv[2] ? 0 : 1;
    return 100;
}
