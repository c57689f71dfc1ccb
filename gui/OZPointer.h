#pragma once
// The pointer as the GUI's input sees it: its place on the screen, putting it back after a drag that
// hid it, and asking the system to report its leaving a window. The system answers, unless a test
// has put a stand-in in place to drive windows by their messages alone, with a pointer that no other
// program on the display moves. UI thread only.
#include <windows.h>

#include <cstdint>

class OZPointer
{
public:
    class ISystem
    {
    public:
        virtual ~ISystem() = default;
        virtual POINT GetPos() = 0;
        virtual void SetPos(int32_t arg_nX, int32_t arg_nY) = 0;
        // Asks for one report of the pointer's leaving the window, unless one is asked already.
        virtual void TrackLeave(HWND arg_hwnd) = 0;
    };

    // The pointer's place in screen coordinates.
    static POINT GetPos();
    static void SetPos(int32_t arg_nX, int32_t arg_nY);
    static void TrackLeave(HWND arg_hwnd);
    // The stand-in answers from now on (not owned); null gives the system back.
    static void Use(ISystem* arg_piSystem) { _spiSystem = arg_piSystem; }

private:
    static ISystem* _spiSystem;
};
