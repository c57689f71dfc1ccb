/*
 * Takes a one-time snapshot of the primary screen's metrics at construction, while monitors are
 * counted afresh on every call.
 */
#include "gui/OZDesktop.h"

#include <windows.h>

namespace {

BOOL CALLBACK CountMonitor(HMONITOR, HDC, LPRECT, LPARAM arg_nCount)
{
    ++*reinterpret_cast<uint32_t*>(arg_nCount);
    // FALSE would end the enumeration at the first monitor.
    return TRUE;
}

}   // namespace

OZDesktop::OZDesktop() : _nScreenWidth(GetSystemMetrics(SM_CXSCREEN)), _nScreenHeight(GetSystemMetrics(SM_CYSCREEN))
{
    RECT rc = {};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0))
        _rcWorkArea = OZRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    // Height only: 1080 less 1040 gives 40, but a task bar at the side gives 0.
    _nOutsideHeight = _nScreenHeight - _rcWorkArea.height;
}

void OZDesktop::CountMonitors(uint32_t& arg_rnCount)
{
    arg_rnCount = 0;
    EnumDisplayMonitors(nullptr, nullptr, CountMonitor, reinterpret_cast<LPARAM>(&arg_rnCount));
}

uint32_t OZDesktop::CountMonitors()
{
    uint32_t nCount = 0;
    CountMonitors(nCount);
    return nCount;
}
