/*
 * Keeps one drag picture in `_spCurrent`: Begin replaces it with a snapshot of the source, Track
 * moves it, and End clears the pointer and gives up the reference that Begin left with the window
 * or with the pointer.
 */
#include "gui/OZDragImage.h"

#include "WinGL/IWinGL.h"
#include "core/system/OZStartupOrder.h"

OZShowStyle OZDragImage::_sShowStyle OZ_STARTUP(OZ_STARTUP_GUI);
OZDragImage* OZDragImage::_spCurrent = nullptr;

OZDragImage::OZDragImage() : OZFormGL(nullptr, std::string(), 0)
{
    _bEnabled = 0;
    Show(0, 1);
}

void OZDragImage::Begin(IDrawable* arg_pSource, OZForm* arg_pWindow)
{
    // Runs before the null test, so a call without a source still ends the current image.
    End();
    if (!arg_pSource)
        return;
    auto* pImage = new OZDragImage();
    _spCurrent = pImage;
    // Without a window the reference from `new` stays, and End releases it itself.
    if (arg_pWindow)
    {
        arg_pWindow->ChildAdd(pImage, 1);
        pImage->Release();   // the window's list holds it now
    }
    const OZSize* pSize = arg_pSource->GetSize();
    const OZSize size = pSize ? *pSize : OZSize(0, 0);
    pImage->Place(0, 0, size.width, size.height);
    pImage->_nDirty |= kDirtyAll;
    pImage->Validate();
    pImage->SetShow(_sShowStyle);
    // The source draws through the device into the image's surface, the current target meanwhile.
    WINGL::IWinGL* piWinGL = pImage->_piRenderer ? pImage->_piRenderer->GetWinGL() : nullptr;
    if (pImage->_piSurface && piWinGL)
    {
        pImage->_piSurface->BeginRender(1, 1);
        arg_pSource->Draw(OZAutoInterface<WINGL::IRenderTarget>(piWinGL), OZPoint(0, 0));
        pImage->_piSurface->EndRender();
    }
    // Negative half size, added to the cursor by Track: a 64 by 40 source gives (-32, -20), so a
    // cursor at (100, 100) puts the corner at (68, 80).
    pImage->_ptHotSpot = OZPoint(-(size.width / 2), -(size.height / 2));
    pImage->Show(1, 1);
}

void OZDragImage::Track(const OZPoint& arg_rCursor)
{
    if (_spCurrent)
        _spCurrent->MoveTo(arg_rCursor.x + _spCurrent->_ptHotSpot.x, arg_rCursor.y + _spCurrent->_ptHotSpot.y);
}

void OZDragImage::End()
{
    OZDragImage* pImage = _spCurrent;
    // Cleared before the removal, so nothing reached from there finds a dying image through
    // `_spCurrent`.
    _spCurrent = nullptr;
    if (!pImage)
        return;
    if (OZForm* pParent = pImage->GetParentForm())
        pParent->ChildRemove(pImage);   // releases the list's reference: the image dies
    else
        pImage->Release();
}
