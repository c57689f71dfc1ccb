#pragma once
// A pointer of the test's own in place of the display's (OZPointer::Use) for as long as the object
// lives: the GUI reads and puts it, and asks for its leaving reports, without touching the pointer
// that every program on the display shares. A test program that drives its controls only by their
// handlers and messages, with it in place, needs no lock on the display's pointer.
#include "gui/OZPointer.h"

#include <windows.h>

#include <cstdint>

class OZTestPointerStandIn : public OZPointer::ISystem
{
public:
    OZTestPointerStandIn() { OZPointer::Use(this); }
    ~OZTestPointerStandIn() override { OZPointer::Use(nullptr); }
    OZTestPointerStandIn(const OZTestPointerStandIn&) = delete;
    OZTestPointerStandIn& operator=(const OZTestPointerStandIn&) = delete;

    POINT GetPos() override { return _pt; }
    void SetPos(int32_t arg_nX, int32_t arg_nY) override { _pt = {arg_nX, arg_nY}; }
    void TrackLeave(HWND) override {}

private:
    POINT _pt = {};
};
