#pragma once
// Runs corenet_child.exe (built in corenet-child\ beside the tests folder) with arguments, and makes sure it never
// outlives its test: a child still running when the object goes is ended.
#include <windows.h>

#include <cstdint>
#include <string>

class CorenetChild
{
public:
    CorenetChild() = default;
    ~CorenetChild();
    CorenetChild(const CorenetChild&) = delete;
    CorenetChild& operator=(const CorenetChild&) = delete;

    // Starts the child with the arguments after its path; false when it cannot be started.
    bool Start(const std::wstring& arg_sArguments);
    // Waits for the child's end; false when it is still running after the time.
    bool Wait(uint32_t arg_nMilliseconds);
    uint32_t ExitCode() const;

    // Start, wait up to a minute, and answer the exit code (0xFFFFFFFF when it did not end).
    static uint32_t Run(const std::wstring& arg_sArguments);
    // The full path of a file built into corenet-child\ (the child, the test module).
    static std::wstring BuiltPath(const std::wstring& arg_sName);

private:
    HANDLE _hProcess = nullptr;
};
