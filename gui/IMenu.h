#pragma once
// What menu bars and owners need of a popup menu: open it at a point of its parent form, and hide
// it (hiding a menu also hides the menus opened from it).
#include <cstdint>

class IMenu
{
public:
    // Opens the menu with its top-left corner at the point (parent form coordinates).
    virtual void PopupAt(int32_t arg_nX, int32_t arg_nY) = 0;
    virtual void Show(uint32_t arg_bVisible) = 0;

protected:
    ~IMenu() = default;   // menus die through their own counts, never through this interface
};
