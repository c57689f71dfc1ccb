/*
 * Starts a program by its full path and follows it through one process handle. That handle is null
 * until Start succeeds, and until then Wait answers false and ExitCode 0xFFFFFFFF. Run chains the
 * three on a local object, so a child that outlasts the wait is ended by the destructor.
 */
#include "support/OZTestChild.h"
#include "support/OZTestFolder.h"

#include <cstdio>
#include <vector>

OZTestChild::~OZTestChild()
{
    if (_hProcess)
    {
        // A wait of zero only asks whether the process still runs.
        if (WaitForSingleObject(_hProcess, 0) == WAIT_TIMEOUT)
        {
            TerminateProcess(_hProcess, 0xDEAD);
            // TerminateProcess returns before the process is gone, so its end gets up to ten
            // seconds.
            WaitForSingleObject(_hProcess, 10000);
        }
        CloseHandle(_hProcess);
    }
}

std::wstring OZTestChild::BuiltPath(const std::wstring& arg_sName)
{
    return OZTestFolder::BuildFolder() + arg_sName;
}

bool OZTestChild::Start(const std::wstring& arg_sArguments)
{
    const std::wstring sPath = BuiltPath(_sProgram);
    // The quotes keep a path with spaces together as the child's first argument.
    std::wstring sCommand = L"\"" + sPath + L"\" " + arg_sArguments;
    // CreateProcessW may write into its command line, so it gets a writable, null-terminated copy.
    std::vector<wchar_t> vCommand(sCommand.begin(), sCommand.end());
    vCommand.push_back(0);
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    // Under a loaded machine Wine now and then fails a process's start (seen once in a full run);
    // the failure is told and the start tried again before the test is failed for it.
    bool bStarted = false;
    for (int i = 0; i < 3 && !bStarted; ++i)
    {
        bStarted =
            CreateProcessW(sPath.c_str(), vCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        if (!bStarted)
        {
            std::fprintf(stderr, "Starting %ls failed, error %lu\n", sPath.c_str(), GetLastError());
            Sleep(250);
        }
    }
    if (!bStarted)
        return false;
    CloseHandle(pi.hThread);
    _hProcess = pi.hProcess;
    return true;
}

bool OZTestChild::Wait(uint32_t arg_nMilliseconds)
{
    return _hProcess && WaitForSingleObject(_hProcess, arg_nMilliseconds) == WAIT_OBJECT_0;
}

uint32_t OZTestChild::ExitCode() const
{
    DWORD nCode = 0xFFFFFFFF;
    // STILL_ACTIVE is 259, so a child exiting with 259 also reads as 0xFFFFFFFF.
    if (!_hProcess || !GetExitCodeProcess(_hProcess, &nCode) || nCode == STILL_ACTIVE)
        return 0xFFFFFFFF;
    return nCode;
}

uint32_t OZTestChild::Run(const std::wstring& arg_sProgram, const std::wstring& arg_sArguments)
{
    OZTestChild child(arg_sProgram);
    if (!child.Start(arg_sArguments) || !child.Wait(180000))
        return 0xFFFFFFFF;
    return child.ExitCode();
}
