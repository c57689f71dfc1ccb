#pragma once
// What the end-to-end tests share: the program's settings key and data folder set aside while a test
// runs, seeded and put back; the program started as a process; its windows found from outside.
//
// The program keeps its settings under HKEY_CURRENT_USER\Software\Ozmira\Norvane and its log in
// %APPDATA%\Ozmira\Norvane\. The programs of this folder run one at a time (a resource lock in
// tests/CMakeLists.txt).
#include "window/WindowTestSupport.h"

#include "core/files/OZFileSystem.h"
#include "support/OZTestFolder.h"
#include "support/OZTestOutside.h"
#include "support/OZTestPump.h"
#include "support/OZTestUserState.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

namespace E2E {

using OZTestOutside::AnswerFileDialog;
using OZTestOutside::kLookMs;
using OZTestOutside::WaitForWindow;
using OZTestOutside::WindowsOf;
using OZTestPump::WaitFor;

// The program's settings and data folder set aside while the test runs, seeded (the CPU back end, no
// update check, the build's test base folder, no request leaving the machine) and put back.
class UserState : public ::testing::Test
{
protected:
    UserState() : _state(L"e2e", OZTestFolder::Base())
    {
        SetEnvironmentVariableW(L"NORVANE_SITE_URL", L"http://127.0.0.1:9");
    }

    // The settings as the store writes integers (4 bytes, least significant first).
    static void SeedInteger(const wchar_t* arg_pszName, uint32_t arg_nValue)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, OZTestUserState::kKey, arg_pszName, REG_BINARY, &arg_nValue, 4);
    }
    static void SeedText(const wchar_t* arg_pszName, const OZStrW& arg_sValue)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, OZTestUserState::kKey, arg_pszName, REG_SZ, arg_sValue.c_str(),
                        static_cast<DWORD>((arg_sValue.size() + 1) * sizeof(wchar_t)));
    }
    static void Seed(uint32_t arg_nAppGL)
    {
        SeedInteger(L"appGL", arg_nAppGL);
        SeedInteger(L"autocheckforupdates", 0);
    }

    // The log of the program's runs so far, as text.
    OZStrW Log() const
    {
        const std::string sBytes = OZTestFolder::ReadBytes(_state.DataFolder() + L"\\ErrorLog.html");
        return OZStrW(reinterpret_cast<const wchar_t*>(sBytes.data()), sBytes.size() / 2);
    }
    bool HasDump() const { return OZTestFolder::Exists(_state.DataFolder() + L"\\crashdump.dmp"); }

    // Starts Norvane.exe, with one argument when given, in the folder given (the build's by default);
    // false when it cannot be started.
    static bool Start(PROCESS_INFORMATION& arg_rsProcess, const OZStrW& arg_sArgument = OZStrW(),
                      const OZStrW& arg_sFolder = OZStrW())
    {
        const OZStrW sProgram = OZTestFolder::BuildFolder() + L"Norvane.exe";
        OZStrW sCommand = L"\"" + sProgram + L"\"";
        if (!arg_sArgument.empty())
            sCommand += L" \"" + arg_sArgument + L"\"";
        STARTUPINFOW si = {};
        si.cb = sizeof(si);
        return CreateProcessW(sProgram.c_str(), &sCommand[0], nullptr, nullptr, FALSE, 0, nullptr,
                              (arg_sFolder.empty() ? OZTestFolder::BuildFolder() : arg_sFolder).c_str(), &si,
                              &arg_rsProcess) != FALSE;
    }

    // Waits for the process to end (ending it when it does not) and answers its exit code.
    static DWORD Finish(PROCESS_INFORMATION& arg_rsProcess, DWORD arg_nMilliseconds)
    {
        DWORD nExit = STILL_ACTIVE;
        if (WaitForSingleObject(arg_rsProcess.hProcess, arg_nMilliseconds) == WAIT_OBJECT_0)
            GetExitCodeProcess(arg_rsProcess.hProcess, &nExit);
        else
            TerminateProcess(arg_rsProcess.hProcess, 1);
        WaitForSingleObject(arg_rsProcess.hProcess, 5000);
        CloseHandle(arg_rsProcess.hThread);
        CloseHandle(arg_rsProcess.hProcess);
        arg_rsProcess = PROCESS_INFORMATION{};
        return nExit;
    }

    OZTestUserState _state;
};

}   // namespace E2E
