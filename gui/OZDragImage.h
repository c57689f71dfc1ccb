#pragma once
// The picture that follows the cursor while something is dragged inside the main window: a GL form
// holding a snapshot of the dragged object, drawn once when the drag begins. At most one exists; the
// OS window starts it, moves it while tracking and ends it with the drag.
#include "gui/OZFormGL.h"
#include "gui/OZShowStyle.h"

#include <cstdint>

class OZDragImage : public OZFormGL
{
public:
    // Unnamed, without parent, disabled (it never takes the mouse) and hidden.
    OZDragImage();

    // Ends the current image; with a source, a new one of the source's size, added to the window as
    // a child form, shows the source as it is now, centred on the cursor.
    static void Begin(IDrawable* arg_pSource, OZForm* arg_pWindow);
    // Moves the current image so that it stays centred on the cursor (window coordinates).
    static void Track(const OZPoint& arg_rCursor);
    // Destroys the current image.
    static void End();
    static OZDragImage* GetCurrent() { return _spCurrent; }
    const OZPoint& GetHotSpot() const { return _ptHotSpot; }

    // The show style every drag image takes; the product sets it at design time.
    static OZShowStyle _sShowStyle;

protected:
    OZPoint _ptHotSpot;
    // Held by its place in the window's child-form list, not by this pointer.
    static OZDragImage* _spCurrent;
};
