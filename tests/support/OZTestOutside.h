#pragma once
// Another process's windows seen from outside it, as a user sees them: its top-level windows found by
// title or class, waited for, and its system file dialog filled in and confirmed.
#include "core/text/OZStrW.h"
#include "support/OZTestPump.h"

#include <windows.h>

#include <vector>

namespace OZTestOutside {

// How often the callers look at the other process while they wait (milliseconds).
constexpr DWORD kLookMs = 20;

// The top-level windows of the process with that title or class (empty: any).
inline std::vector<HWND> WindowsOf(DWORD arg_nProcess, const OZStrW& arg_sTitle, const OZStrW& arg_sClass = OZStrW())
{
    struct SEARCH
    {
        DWORD nProcess;
        OZStrW sTitle, sClass;
        std::vector<HWND> vFound;
    } search{arg_nProcess, arg_sTitle, arg_sClass, {}};
    EnumWindows(
        [](HWND arg_hwnd, LPARAM arg_pSearch) -> BOOL {
            SEARCH& rSearch = *reinterpret_cast<SEARCH*>(arg_pSearch);
            DWORD nProcess = 0;
            GetWindowThreadProcessId(arg_hwnd, &nProcess);
            wchar_t szText[256] = {}, szClass[256] = {};
            GetWindowTextW(arg_hwnd, szText, 256);
            GetClassNameW(arg_hwnd, szClass, 256);
            if (nProcess == rSearch.nProcess && (rSearch.sTitle.empty() || rSearch.sTitle == szText) &&
                (rSearch.sClass.empty() || rSearch.sClass == szClass))
                rSearch.vFound.push_back(arg_hwnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.vFound;
}

// The visible top-level window of the process with that title, once it shows (null when it does not
// within the time).
inline HWND WaitForWindow(DWORD arg_nProcess, const OZStrW& arg_sTitle, DWORD arg_nMilliseconds)
{
    HWND hwnd = nullptr;
    OZTestPump::WaitFor(
        [&] {
            for (HWND hwndFound : WindowsOf(arg_nProcess, arg_sTitle))
            {
                if (IsWindowVisible(hwndFound))
                    hwnd = hwndFound;
            }
            return hwnd != nullptr;
        },
        arg_nMilliseconds, kLookMs);
    return hwnd;
}

// The system's file dialog of the process, once it shows, with its file name typed in; null when no
// dialog came or it has no name field.
inline HWND FillFileDialog(DWORD arg_nProcess, const OZStrW& arg_sPath)
{
    HWND hwndDialog = nullptr;
    if (!OZTestPump::WaitFor(
            [&] {
                for (HWND hwnd : WindowsOf(arg_nProcess, OZStrW(), L"#32770"))
                {
                    if (IsWindowVisible(hwnd))
                        hwndDialog = hwnd;
                }
                return hwndDialog != nullptr;
            },
            20000, kLookMs))
        return nullptr;
    Sleep(300);   // the dialog fills its lists first
    // The file name field: the edit inside the explorer style's combo box, or the plain edit field.
    struct FIND
    {
        HWND hwndName = nullptr;
    } find;
    EnumChildWindows(
        hwndDialog,
        [](HWND arg_hwnd, LPARAM arg_pFind) -> BOOL {
            wchar_t szClass[32] = {};
            GetClassNameW(arg_hwnd, szClass, 32);
            const int nId = GetDlgCtrlID(arg_hwnd);
            if (OZStrW(szClass) == L"Edit" && (nId == 0x47C || nId == 0x480))
            {
                reinterpret_cast<FIND*>(arg_pFind)->hwndName = arg_hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    if (!find.hwndName)
        return nullptr;
    DWORD_PTR nResult = 0;
    SendMessageTimeoutW(find.hwndName, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg_sPath.c_str()), SMTO_ABORTIFHUNG,
                        5000, &nResult);
    return hwndDialog;
}

// Presses the dialog's OK; false when it did not go.
inline bool ConfirmFileDialog(HWND arg_hwndDialog)
{
    PostMessageW(arg_hwndDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(arg_hwndDialog, IDOK)));
    return OZTestPump::WaitFor([&] { return !IsWindow(arg_hwndDialog); }, 20000, kLookMs);
}

// The file dialog's name typed in and confirmed; false when no dialog came or it did not go.
inline bool AnswerFileDialog(DWORD arg_nProcess, const OZStrW& arg_sPath)
{
    const HWND hwndDialog = FillFileDialog(arg_nProcess, arg_sPath);
    return hwndDialog && ConfirmFileDialog(hwndDialog);
}

}   // namespace OZTestOutside
