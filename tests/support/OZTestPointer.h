#pragma once
// The display has one pointer for every program on it. Under Wine, each move of the pointer is
// reported to the server again when the display's event for it is read, which can be after a later
// move: a late report puts the pointer back where an earlier move (this program's or another test
// program's) left it. Tests that use the pointer therefore put it and wait a moment for such reports
// before they rely on it, check after a case that it is still where the case wanted it, and run the
// case again when it is not; the case's outcome is checked only from a run the pointer stayed through.
#include <windows.h>

#include <cstdint>

namespace GuiTest {
inline bool PointerIs(int32_t arg_nX, int32_t arg_nY)
{
    POINT pt = {};
    return ::GetCursorPos(&pt) && pt.x == arg_nX && pt.y == arg_nY;
}

// Whether the pointer is at the point and stays there for the time, while the thread's pending
// display events are read (without taking any message out of its queue).
inline bool PointerStays(int32_t arg_nX, int32_t arg_nY, DWORD arg_nMs = 40)
{
    const DWORD nStart = ::GetTickCount();
    for (;;)
    {
        if (!PointerIs(arg_nX, arg_nY))
            return false;
        if (::GetTickCount() - nStart >= arg_nMs)
            return true;
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        ::Sleep(5);
    }
}

// Puts the pointer and tells whether it stayed there while late reports of earlier moves came in.
inline bool PutPointer(int32_t arg_nX, int32_t arg_nY)
{
    return ::SetCursorPos(arg_nX, arg_nY) && PointerStays(arg_nX, arg_nY);
}

// Puts the pointer again until it stays (at most arg_nTries times): for a test that only needs it
// out of the way, or at its place before a case that checks it again.
inline bool PlacePointer(int32_t arg_nX, int32_t arg_nY, int arg_nTries = 8)
{
    for (int i = 0; i < arg_nTries; ++i)
    {
        if (PutPointer(arg_nX, arg_nY))
            return true;
    }
    return false;
}

// Runs arg_fCase until it returns true (the pointer stayed through it), at most arg_nTries times.
// A run starts only after the double-click time has passed since the last: a retried press at the
// same place would otherwise be a double click, which ends the press's capture and its drag.
template <typename CASE> bool WithSteadyPointer(CASE&& arg_fCase, int arg_nTries = 8)
{
    for (int i = 0; i < arg_nTries; ++i)
    {
        if (arg_fCase())
            return true;
        ::Sleep(::GetDoubleClickTime() + 20);
    }
    return false;
}
}   // namespace GuiTest
