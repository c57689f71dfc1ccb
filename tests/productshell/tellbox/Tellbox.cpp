// A stand-in of the feedback tool for the tests: appends one line with its arguments (empty for
// none) to the file that NORVANE_TELLBOX_RECORD names, then ends.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    wchar_t szRecord[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"NORVANE_TELLBOX_RECORD", szRecord, MAX_PATH))
        return 1;
    std::wstring sLine;
    for (int i = 1; i < argc; ++i)
        sLine += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
    FILE* pFile = _wfopen(szRecord, L"ab");
    if (!pFile)
        return 2;
    const std::string sUtf8(sLine.begin(), sLine.end());   // the arguments are plain ASCII
    std::fprintf(pFile, "[%s]\n", sUtf8.c_str());
    std::fclose(pFile);
    return 0;
}
