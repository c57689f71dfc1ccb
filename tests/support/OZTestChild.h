#pragma once
// Runs a helper program that a test folder builds outside the tests folder (its path given from the
// build folder, e.g. "logreport-child\\logreport_child.exe") with arguments, and makes sure it never
// outlives its test: a child still running when the object goes is ended.
#include <windows.h>

#include <cstdint>
#include <string>

class OZTestChild
{
public:
    explicit OZTestChild(const std::wstring& arg_sProgram) : _sProgram(arg_sProgram) {}
    ~OZTestChild();
    OZTestChild(const OZTestChild&) = delete;
    OZTestChild& operator=(const OZTestChild&) = delete;

    // Starts the child with the arguments after its path; false when it cannot be started.
    bool Start(const std::wstring& arg_sArguments);
    // Waits for the child's end; false when it is still running after the time.
    bool Wait(uint32_t arg_nMilliseconds);
    uint32_t ExitCode() const;

    // Start, wait up to three minutes, and answer the exit code (0xFFFFFFFF when it did not end).
    static uint32_t Run(const std::wstring& arg_sProgram, const std::wstring& arg_sArguments);
    // The full path of a file built outside the tests folder, given from the build folder.
    static std::wstring BuiltPath(const std::wstring& arg_sName);

private:
    std::wstring _sProgram;
    HANDLE _hProcess = nullptr;
};
