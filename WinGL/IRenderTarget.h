#pragma once
// The state that drawing into a target needs: matrices, clip rectangle and viewport, each with a
// stack. Every surface is a render target, and the back end forwards these operations to the
// surface that is its current target.
#include "WinGL/WinGLTypes.h"
#include "core/objects/OZInterface.h"

#include <cstdint>

namespace WINGL {

class IRenderTarget : public virtual IInterface
{
public:
    // Pixel (0, 0) is the top-left corner and y grows downwards.
    virtual void SetOrtho(int32_t arg_nWidth, int32_t arg_nHeight) = 0;
    virtual void SetPerspective(int32_t arg_nWidth, int32_t arg_nHeight) = 0;
    // Render states live in the back end; the render-target part ignores them.
    virtual void PushRenderState(uint32_t arg_nFlags) = 0;
    virtual void PopRenderState(uint32_t arg_nFlags) = 0;
    virtual void SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush) = 0;
    // arg_nSelector is one of kMatrixWorld, kMatrixView, kMatrixProjection; flags any combination.
    virtual void SetMatrix(uint32_t arg_nSelector, const float arg_pfMatrix[16], uint32_t arg_bPush) = 0;
    virtual void PushMatrix(uint32_t arg_nFlags) = 0;
    virtual void PopMatrix(uint32_t arg_nFlags) = 0;
    virtual void LoadIdentity(uint32_t arg_nFlags) = 0;
    virtual void Translate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ) = 0;
    virtual void Scale(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ) = 0;
    // Yaw about y, pitch about x, roll about z (radians); roll is applied first.
    virtual void Rotate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ) = 0;
    virtual void SetClip(const RECT6& arg_rRect, uint32_t arg_bPush) = 0;
    virtual void SetClip2(const RECT6& arg_rRect, uint32_t arg_bPush) = 0;
    virtual void PushClip() = 0;
    virtual void PopClip() = 0;
    virtual void SetViewport(const RECT6& arg_rRect, uint32_t arg_bPush) = 0;
    virtual void PushViewport() = 0;
    virtual void PopViewport() = 0;

protected:
    ~IRenderTarget() = default;
};

}   // namespace WINGL
