#pragma once
// The primary screen and its work area (the screen less the task bar), for window placement and
// the log's system report.
#include "core/objects/OZGeometry.h"

#include <cstdint>

class OZDesktop
{
public:
    // Reads the screen size and the work area now.
    OZDesktop();

    int32_t GetScreenWidth() const { return _nScreenWidth; }
    int32_t GetScreenHeight() const { return _nScreenHeight; }
    // The height of the screen outside the work area.
    int32_t GetOutsideHeight() const { return _nOutsideHeight; }
    const OZRect& GetWorkArea() const { return _rcWorkArea; }

    // The number of display monitors.
    static void CountMonitors(uint32_t& arg_rnCount);
    static uint32_t CountMonitors();

private:
    int32_t _nScreenWidth = 0;
    int32_t _nScreenHeight = 0;
    int32_t _nOutsideHeight = 0;
    OZRect _rcWorkArea;
};
