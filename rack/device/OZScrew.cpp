#include "rack/device/OZScrew.h"

OZScrew::OZScrew(OZControl* arg_pParent) : OZMIP(arg_pParent)
{
    SetEnabled(1);
    _hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649));   // IDC_HAND
}

void OZScrew::OnMouseEnter(const OZModifiers&)
{
    if (_bHover)
        return;
    _bHover = 1;
    Invalidate();
}

void OZScrew::OnMouseLeave(const OZModifiers&)
{
    _bHover = 0;
}
