#pragma once
// A pointer of the test's own in place of the display's while it lives: the GUI reads its place
// from here and asks here for reports of its leaving a window, so a test drives windows by their
// messages alone, with no other program on the display moving it. Putting the pointer (what a drag
// that hid it does at its end) is recorded and moves nothing: the test alone says where it is.
#include "core/objects/OZGeometry.h"
#include "gui/OZPointer.h"
#include "gui/OZWinUI.h"

#include <windows.h>

#include <cstdint>

class OZTestPointerStandIn : public OZPointer::ISystem
{
public:
    OZTestPointerStandIn() { OZPointer::Use(this); }
    ~OZTestPointerStandIn() override { OZPointer::Use(nullptr); }
    OZTestPointerStandIn(const OZTestPointerStandIn&) = delete;
    OZTestPointerStandIn& operator=(const OZTestPointerStandIn&) = delete;

    POINT GetPos() override { return ptAt; }
    void SetPos(int32_t arg_nX, int32_t arg_nY) override
    {
        ptPut = {arg_nX, arg_nY};
        ++nPuts;
        if (bPutMoves)
            ptAt = ptPut;
    }
    void TrackLeave(HWND arg_hwnd) override { hwndTracked = arg_hwnd; }

    // Hands the window a pointer message at the point (in its client area) as the system would, with
    // the pointer there.
    void Deliver(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, const OZPoint& arg_rPoint)
    {
        POINT pt = {arg_rPoint.x, arg_rPoint.y};
        ClientToScreen(arg_hwnd, &pt);
        ptAt = pt;
        MSG msg = {arg_hwnd,
                   arg_nMessage,
                   arg_wParam,
                   MAKELPARAM(static_cast<uint16_t>(static_cast<int16_t>(arg_rPoint.x)),
                              static_cast<uint16_t>(static_cast<int16_t>(arg_rPoint.y))),
                   0,
                   {}};
        OZWinUI::HandleMessage(msg, nullptr);
    }

    // Whether a report of the pointer's leaving the window was asked for; the ask is used up.
    bool TakeLeaveAsked(HWND arg_hwnd)
    {
        const bool bAsked = hwndTracked == arg_hwnd;
        if (bAsked)
            hwndTracked = nullptr;
        return bAsked;
    }

    POINT ptAt = {};
    POINT ptPut = {};
    uint32_t nPuts = 0;
    // Whether putting the pointer moves it, as the display's does (a test that only lets the GUI
    // drive it); otherwise the test alone says where it is.
    bool bPutMoves = false;
    HWND hwndTracked = nullptr;
};
