#include "gui/OZPointer.h"

OZPointer::ISystem* OZPointer::_spiSystem = nullptr;

POINT OZPointer::GetPos()
{
    if (_spiSystem)
        return _spiSystem->GetPos();
    POINT pt = {};
    ::GetCursorPos(&pt);
    return pt;
}

void OZPointer::SetPos(int32_t arg_nX, int32_t arg_nY)
{
    if (_spiSystem)
        _spiSystem->SetPos(arg_nX, arg_nY);
    else
        ::SetCursorPos(arg_nX, arg_nY);
}

void OZPointer::TrackLeave(HWND arg_hwnd)
{
    if (_spiSystem)
    {
        _spiSystem->TrackLeave(arg_hwnd);
        return;
    }
    // TME_QUERY fills in the tracking under way; a window already waiting for its leave report is
    // not asked for again.
    TRACKMOUSEEVENT query = {sizeof(TRACKMOUSEEVENT), TME_QUERY, nullptr, 0};
    if (::TrackMouseEvent(&query) && query.hwndTrack == arg_hwnd && (query.dwFlags & TME_LEAVE))
        return;
    TRACKMOUSEEVENT track = {sizeof(TRACKMOUSEEVENT), TME_LEAVE, arg_hwnd, 0};
    ::TrackMouseEvent(&track);
}
