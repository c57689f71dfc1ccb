#include "core/log/Quillog.h"

#include "core/files/OZFileSystem.h"

Quillog::Quillog()
{
    HANDLE hProcess = OZFileSystem::ShellOpen(OZFileSystem::GetModuleFolder(OZStrW()) + L"Quillog.exe", OZStrW(), 0);
    if (!hProcess)
        return;
    CloseHandle(hProcess);
    _bStarted = 1;
    // The tool needs a moment for its window; a tool that never shows one is not waited for forever.
    for (int i = 0; i < 20; ++i)
    {
        _hwnd = FindWindowW(nullptr, L"Quillog");
        if (_hwnd)
            break;
        Sleep(500);
    }
}

void Quillog::Close()
{
    if (_hwnd)
        PostMessageW(_hwnd, WM_CLOSE, 0, 0);
}
