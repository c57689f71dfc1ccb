#pragma once
// The display has one pointer for every program on it. Under Wine, a window another test program
// maps or moves can report a stale pointer position to the server, so the pointer may jump while a
// test drags by it. Tests that read the pointer run a case again when it did not stay where they put
// it; the case's outcome is checked only from a run the pointer stayed through.
#include <windows.h>

namespace GuiTest {
inline bool PointerIs(int32_t arg_nX, int32_t arg_nY)
{
    POINT pt = {};
    return ::GetCursorPos(&pt) && pt.x == arg_nX && pt.y == arg_nY;
}

// Puts the pointer and tells whether it is there now.
inline bool PutPointer(int32_t arg_nX, int32_t arg_nY)
{
    return ::SetCursorPos(arg_nX, arg_nY) && PointerIs(arg_nX, arg_nY);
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
