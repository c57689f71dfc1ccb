#pragma once
// The back end that needs no graphics hardware: its surfaces are 32-bit DIB sections in memory, it
// shows the current target on its window with GDI, and it shows images with per-pixel alpha on
// layered windows. Surfaces are drawn onto each other with the CPU blend operations, so a skinned
// window looks the same here as on a GPU back end (without effects, 3D or turned quads).
#include "WinGL/OZWinGL.h"

#include <windows.h>

namespace WINGL {

class OZWinGLCPU : public OZWinGL
{
public:
    explicit OZWinGLCPU(HWND arg_hWnd);

    // ---- IWinGL ----
    void BlitTo(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight, HDC arg_hDC) override;
    // The window surface is a bitmap in memory: it keeps every frame.
    void ClearRect(const RECT6& arg_rRect) override;
    uint32_t KeepsFrames() override { return 1; }
    void UpdateLayered(HWND arg_hWnd, OZAutoInterface<ISurface> arg_piImage, float arg_fAlpha) override;
    OZStrW GetDescription() override { return L"CPU"; }
    // The CPU image has no device viewport.
    void SetViewport(const RECT6&, uint32_t) override {}

    // ---- OZWinGL ----
    // No effects without a GPU.
    OZCgStrategy* _CreateCgStrategy() override { return nullptr; }
    I3dScene* _Create3dScene() override { return nullptr; }
    OZSurface* _CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight) override;
    OZSurface* _CreateSurfaceEmpty() override;
    // Shows the part of the frame the paint device context asks for (all of it without one).
    void _Present(HDC arg_hDC) override;
    // Copies only the parts.
    void _ShowParts(const RECT6* arg_prcParts, uint32_t arg_nCount) override;
    void _DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                          const MATERIAL& arg_rMaterial) override;
    void _DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;
    void _DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                            const MATERIAL& arg_rMaterial) override;
    void _DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;
    void CaptureWindowRect(ISurface* arg_piSurface, int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth,
                           int32_t arg_nHeight, HWND arg_hWnd) override;
    void CaptureClient(ISurface* arg_piSurface, HWND arg_hWnd) override;
    void PrintWindowTo(ISurface* arg_piSurface, HWND arg_hWnd) override;

private:
    uint32_t _Init();
};

}   // namespace WINGL
