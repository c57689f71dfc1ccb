#pragma once
// The drawing device of one window. Everything the program draws on screen goes through one back
// end and the surfaces it makes. Back ends are used only by the thread that owns their window.
//
// The render-target operations (inherited) are forwarded to the surface that is the current target.
#include "WinGL/I3dScene.h"
#include "WinGL/IFxBase.h"
#include "WinGL/IRenderTarget.h"
#include "WinGL/ISurface.h"
#include "WinGL/ISurfaceServer.h"
#include "WinGL/WinGLTypes.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <windows.h>

#include <cstdint>
#include <objidl.h>

namespace WINGL {

class IWinGL : public IRenderTarget
{
public:
    // Resizes the window surface to the window's client area.
    virtual void OnResize() = 0;
    // Takes the back end's lock word (a spin lock, not re-entrant); Unlock frees it and asks the
    // window to repaint.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Clears the current render target.
    virtual void Clear() = 0;
    // Clears a rectangle of the current render target as Clear does, inside the clip rectangle:
    // a frame that draws only the changed parts of a surface starts each part here.
    virtual void ClearRect(const RECT6& arg_rRect) = 0;
    // 1 when the window surface keeps what a frame drew until the next frame draws over it and
    // ClearRect works, so a frame may draw only what changed; 0: every frame draws everything.
    virtual uint32_t KeepsFrames() = 0;
    // 1 while the device still works through the frame shown last: a frame drawn in parts now would
    // wait for it, so the window keeps its changes for a later tick instead.
    virtual uint32_t IsBehind() = 0;
    // As Unlock, but shows the rectangles (what a partial frame drew) on the window at once rather
    // than ask the window to repaint.
    virtual void UnlockParts(const RECT6* arg_prcParts, uint32_t arg_nCount) = 0;
    // Copies a rectangle of the current target to a device context (the window's when null).
    virtual void BlitTo(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight, HDC arg_hDC) = 0;
    // Presents the drawn frame inside BeginPaint/EndPaint (where the back end can, only the part
    // the window asks for).
    virtual void OnPaint() = 0;
    // Shows an image with per-pixel alpha on a layered window, at a constant alpha of 0 to 1; with
    // an empty image only the window's constant alpha changes.
    virtual void UpdateLayered(HWND arg_hWnd, OZAutoInterface<ISurface> arg_piImage, float arg_fAlpha) = 0;
    // One quad of an ARGB colour on the current target (GPU back ends).
    virtual void FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor) = 0;
    virtual uint32_t SetAnisotropy(uint32_t arg_nLevel) = 0;
    virtual uint32_t GetAnisotropy() = 0;
    virtual uint32_t GetMaxAnisotropy() = 0;
    virtual OZAutoInterface<IFxBase> CreateEffect(eFX arg_eId, const OZStrW& arg_sName) = 0;
    // Width or height -1 means the image's own.
    virtual OZAutoInterface<ISurface> CreateSurfaceFromStream(IStream* arg_piStream, int32_t arg_nWidth,
                                                              int32_t arg_nHeight) = 0;
    virtual OZAutoInterface<ISurface> CreateSurface(const OZStrW& arg_sPath, int32_t arg_nWidth,
                                                    int32_t arg_nHeight) = 0;
    virtual OZAutoInterface<ISurface> CreateSurfaceSized(uint32_t arg_nWidth, uint32_t arg_nHeight) = 0;
    virtual OZAutoInterface<ISurface> CreateSurfaceEmpty() = 0;
    // The embedded surface server (no reference added).
    virtual ISurfaceServer* GetSurfaceServer() = 0;
    virtual OZAutoInterface<I3dScene> Load3dSceneFromStream(IStream* arg_piStream) = 0;
    virtual OZAutoInterface<I3dScene> Load3dScene(const OZStrW& arg_sPath) = 0;
    virtual OZAutoInterface<I3dScene> Create3dScene() = 0;
    virtual OZStrW GetDescription() = 0;
    virtual uint32_t GetShaderModel() = 0;

protected:
    ~IWinGL() = default;
};

// Makes the back end of an API id on a window; empty for an unknown id or a failed start.
// arg_b2D selects the initial render states for 2D (1) or 3D (0) drawing.
OZAutoInterface<IWinGL> CreateWinGL(eAPI arg_eId, HWND arg_hWnd, uint32_t arg_b2D);
// 1 when the back end of that id can be used on this machine.
uint32_t IsAvailable(eAPI arg_eId);
// The first id of the list that IsAvailable accepts (later entries are not probed); 0 for none.
eAPI FirstAvailable(const eAPI arg_aeList[], uint32_t arg_nCount);
// The program's own pick: the first id of the list that IsAvailable accepts and whose device is
// hardware (the CPU back end needs none), 0 for none. A software rasterizer draws on the processor
// with threads of its own, at a higher cost than the CPU back end; its ids are not probed further.
eAPI FirstOnHardware(const eAPI arg_aeList[], uint32_t arg_nCount);
// Ray-triangle test for both faces; on a hit returns 1 with the distance and the barycentric u, v.
// Hits behind the origin count.
uint32_t IntersectTriangle(const float arg_pfOrigin[3], const float arg_pfDirection[3], const float arg_pfCorner0[3],
                           const float arg_pfCorner1[3], const float arg_pfCorner2[3], float* arg_pfT, float* arg_pfU,
                           float* arg_pfV);

}   // namespace WINGL
