#pragma once
// Another program dragging files onto a screen point with OLE, as a file manager does: the window
// tests' drop_source.exe (its folder's test program depends on it). Held, it is slow to hand over its
// file list, as an archive or a network folder is: the first request for the list waits until the
// test lets it go.
#include "support/OZTestChild.h"

#include <windows.h>

#include <atomic>
#include <string>

class OZTestDragSource
{
public:
    explicit OZTestDragSource(bool arg_bHeld = false)
    {
        if (!arg_bHeld)
            return;
        static std::atomic<unsigned> s_nSources{0};
        const std::wstring sName = L"Local\\NorvaneDragSource-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                   std::to_wstring(++s_nSources);
        _sEntered = sName + L"-entered";
        _sRelease = sName + L"-release";
        _hEntered = CreateEventW(nullptr, TRUE, FALSE, _sEntered.c_str());
        _hRelease = CreateEventW(nullptr, TRUE, FALSE, _sRelease.c_str());
    }
    ~OZTestDragSource()
    {
        // A source still held is let go: it ends its drag and the child's end is waited for.
        Release();
        _child.Wait(30000);
        if (_hEntered)
            CloseHandle(_hEntered);
        if (_hRelease)
            CloseHandle(_hRelease);
    }
    OZTestDragSource(const OZTestDragSource&) = delete;
    OZTestDragSource& operator=(const OZTestDragSource&) = delete;

    // Starts the drag of the files at the screen point. With nSteps the button is let go after that
    // many steps at the point, whatever the target answered; without, once the target takes the drag.
    bool Start(int arg_nX, int arg_nY, const std::wstring& arg_sFile, int arg_nSteps = 0)
    {
        std::wstring sArguments;
        if (_hEntered && _hRelease)
            sArguments += L"--hold " + _sEntered + L" " + _sRelease + L" ";
        if (arg_nSteps > 0)
            sArguments += L"--steps " + std::to_wstring(arg_nSteps) + L" ";
        sArguments += std::to_wstring(arg_nX) + L" " + std::to_wstring(arg_nY) + L" \"" + arg_sFile + L"\"";
        return _child.Start(sArguments);
    }
    // Held: whether the target has asked for the file list (and waits for it now).
    bool Entered() const { return _hEntered && WaitForSingleObject(_hEntered, 0) == WAIT_OBJECT_0; }
    // Held: the file list is handed over now.
    void Release()
    {
        if (_hRelease)
            SetEvent(_hRelease);
    }
    // Whether the drag has ended (the program with it), waiting at most the time given.
    bool Ended(uint32_t arg_nMilliseconds = 0) { return _child.Wait(arg_nMilliseconds); }
    // 0: a drop the target took, 1: one it refused, 2: a failed drag.
    uint32_t ExitCode() const { return _child.ExitCode(); }

private:
    OZTestChild _child{L"drop-source\\drop_source.exe"};
    std::wstring _sEntered;
    std::wstring _sRelease;
    HANDLE _hEntered = nullptr;
    HANDLE _hRelease = nullptr;
};
