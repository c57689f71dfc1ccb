/*
 * Turns a picture into a control that takes the mouse and remembers hovering.
 */
#include "rack/device/OZScrew.h"

#include "gui/OZWinUI.h"

OZScrew::OZScrew(OZControl* arg_pParent) : OZMIP(arg_pParent)
{
    SetEnabled(1);
    _hCursor = OZWinUI::SystemCursor(32649);   // IDC_HAND, loaded once for every screw
}

void OZScrew::OnMouseEnter(const OZModifiers&)
{
    // A repeated enter causes no second redraw.
    if (_bHover)
        return;
    _bHover = 1;
    Invalidate();
}

void OZScrew::OnMouseLeave(const OZModifiers&)
{
    _bHover = 0;
}
