#pragma once
// A decorative screw of a device panel: a frame-strip picture under the hand cursor. The device
// listens to its releases (a left-button release deletes the device). Its look comes from the skin's
// "screw" element.
#include "gui/controls/OZMIP.h"

#include <cstdint>

class OZScrew : public OZMIP
{
public:
    // Takes mouse input (a plain picture does not), under the hand cursor.
    explicit OZScrew(OZControl* arg_pParent = nullptr);

    void OnMouseEnter(const OZModifiers& arg_rModifiers) override;
    void OnMouseLeave(const OZModifiers& arg_rModifiers) override;

    uint32_t IsHovered() const { return _bHover; }

private:
    uint32_t _bHover = 0;
};
