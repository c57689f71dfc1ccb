/*
 * Reaches the graphics objects through the UI root on each call and keeps none of them. A missing
 * root or renderer gives null.
 */
#include "gui/IRenderer.h"

WINGL::IWinGL* IRenderer::GetWinGL() const
{
    if (!_piWinUI)
        return nullptr;
    OZAutoInterface<WINGL::IWinGL>* ppiWinGL = _piWinUI->GetRenderer();
    return ppiWinGL ? ppiWinGL->PObject() : nullptr;
}

WINGL::ISurfaceServer* IRenderer::GetSurfaceServer() const
{
    WINGL::IWinGL* piWinGL = GetWinGL();
    return piWinGL ? piWinGL->GetSurfaceServer() : nullptr;
}

void IRenderer::CreateSurface(OZAutoInterface<WINGL::ISurface>& arg_rpiOut, uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    if (WINGL::IWinGL* piWinGL = GetWinGL())
    {
        OZAutoInterface<WINGL::ISurface> piSurface = piWinGL->CreateSurfaceSized(arg_nWidth, arg_nHeight);
        // Written only on success; otherwise the caller's pointer keeps what it held.
        if (piSurface)
            arg_rpiOut = piSurface;
    }
}
