#pragma once
// Developer client of the log-viewer tool Quillog: starts the tool and keeps its main window, so a
// developer session can close it again. Nothing in the program creates one.
#include <windows.h>

#include <cstdint>

class Quillog
{
public:
    // Starts "Quillog.exe" beside the program and waits up to ten seconds for its window.
    Quillog();

    // Asks the tool's window to close.
    void Close();
    HWND GetWindow() const { return _hwnd; }
    bool IsStarted() const { return _bStarted != 0; }

private:
    uint32_t _bStarted = 0;
    HWND _hwnd = nullptr;
};
