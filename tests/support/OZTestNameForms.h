#pragma once
// Every form in which a Windows user may name one file, generated from the whole path the program
// writes for it: whole forms (a drive's, slashes, the "\\?\" form, "." and ".." parts, trailing dots
// and blanks, the 8.3 name, other case; a share's, "//" and "\\?\UNC\" when the file lies on one)
// and forms relative to the folder the name is given relative to (plain, with ".", with "..", with
// the drive, from the root, slashes, trailing dots and blanks). Each names the same file when read
// against that folder; a relative one names another file when read against another folder.
#include "core/text/OZStrW.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace OZTestNameForms {

struct FORM
{
    std::string sForm;   // what it is, for the test's messages
    OZStrW sName;
    bool bRelative;   // read against another folder, it names another file
    bool bWhole;      // it names the file read against any folder and drive (a dialog answers such)
};

inline OZStrW Slashed(OZStrW arg_s, wchar_t arg_cFrom, wchar_t arg_cTo)
{
    std::replace(arg_s.begin(), arg_s.end(), arg_cFrom, arg_cTo);
    return arg_s;
}

inline OZStrW Upper(OZStrW arg_s)
{
    CharUpperBuffW(&arg_s[0], static_cast<DWORD>(arg_s.size()));
    return arg_s;
}

// Every other separator a forward slash.
inline OZStrW Mixed(OZStrW arg_s)
{
    bool bTurn = false;
    for (wchar_t& rc : arg_s)
    {
        if (rc == L'\\' && (bTurn = !bTurn))
            rc = L'/';
    }
    return arg_s;
}

// The forms of the file arg_sFolder + arg_sRelative: arg_sFolder is a whole drive folder ending in a
// backslash, arg_sRelative the file's path below it (folders allowed). With arg_sShare (the same
// folder reached as a share, ending in a backslash) the share's forms come too.
inline std::vector<FORM> Of(const OZStrW& arg_sFolder, const OZStrW& arg_sRelative, const OZStrW& arg_sShare = OZStrW())
{
    const OZStrW sWhole = arg_sFolder + arg_sRelative;
    std::vector<FORM> vForms = {
        {"drive", sWhole, false, true},
        {"forward slashes", Slashed(sWhole, L'\\', L'/'), false, true},
        {"mixed slashes", Mixed(sWhole), false, true},
        {"\\\\?\\", L"\\\\?\\" + sWhole, false, true},
        {"dot parts", arg_sFolder + L"x\\..\\.\\" + arg_sRelative, false, true},
        {"trailing dot", sWhole + L".", false, true},
        {"trailing blank", sWhole + L" ", false, true},
        {"other case", Upper(sWhole), false, true},
        {"relative", arg_sRelative, true, false},
        {"relative, forward slashes", Slashed(arg_sRelative, L'\\', L'/'), true, false},
        {"relative, mixed slashes", L".\\" + Mixed(L"x\\..\\" + arg_sRelative), true, false},
        {"relative with .", L".\\" + arg_sRelative, true, false},
        {"relative with ..",
         L"..\\" + arg_sFolder.substr(arg_sFolder.rfind(L'\\', arg_sFolder.size() - 2) + 1) + arg_sRelative, true,
         false},
        {"relative, trailing dot", arg_sRelative + L".", true, false},
        {"relative, trailing blank", arg_sRelative + L" ", true, false},
        {"drive-relative", arg_sFolder.substr(0, 2) + arg_sRelative, true, false},
        {"drive-relative with ..",
         arg_sFolder.substr(0, 2) + L"..\\" + arg_sFolder.substr(arg_sFolder.rfind(L'\\', arg_sFolder.size() - 2) + 1) +
             arg_sRelative,
         true, false},
        {"root-relative", sWhole.substr(2), false, false},
        {"root-relative, forward slashes", Slashed(sWhole.substr(2), L'\\', L'/'), false, false},
    };
    // The 8.3 name, where the system gives one that differs.
    std::wstring sShort(sWhole.size() + 1, L'\0');
    const DWORD nShort = GetShortPathNameW(sWhole.c_str(), &sShort[0], static_cast<DWORD>(sShort.size()));
    if (nShort > 0 && nShort < sShort.size() && OZStrW(sShort.c_str()) != sWhole)
        vForms.push_back({"8.3", OZStrW(sShort.c_str()), false, true});
    if (!arg_sShare.empty())
    {
        const OZStrW sOnShare = arg_sShare + arg_sRelative;
        vForms.push_back({"share", sOnShare, false, true});
        vForms.push_back({"share, forward slashes", Slashed(sOnShare, L'\\', L'/'), false, true});
        vForms.push_back({"share, mixed slashes", L"\\\\" + Mixed(sOnShare.substr(2)), false, true});
        vForms.push_back({"\\\\?\\UNC\\", L"\\\\?\\UNC\\" + sOnShare.substr(2), false, true});
    }
    return vForms;
}

}   // namespace OZTestNameForms
