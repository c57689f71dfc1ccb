#pragma once
// A message-only window of this thread with a procedure of the test's own, for tests of what a
// thread's queue does. It goes with whatever is still queued for the thread, so that no message of
// one test reaches the next.
#include <windows.h>

class OZTestMessageWindow
{
public:
    OZTestMessageWindow(const wchar_t* arg_sClass, WNDPROC arg_fnProc)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = arg_fnProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = arg_sClass;
        RegisterClassW(&wc);   // a later test registers it again: that fails, the class stands
        _hWnd = CreateWindowExW(0, arg_sClass, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    ~OZTestMessageWindow()
    {
        if (_hWnd)
            DestroyWindow(_hWnd);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        {
        }
    }
    OZTestMessageWindow(const OZTestMessageWindow&) = delete;
    OZTestMessageWindow& operator=(const OZTestMessageWindow&) = delete;

    HWND Get() const { return _hWnd; }

private:
    HWND _hWnd = nullptr;
};
