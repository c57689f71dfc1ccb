#pragma once
// The render-target part of every surface: its size, world/view/projection matrix stacks, clip and
// viewport stacks. The state is sent to the back end when the surface becomes the current target.
// The stacks (about 31 KB) are allocated on their first use, so the many images that are never
// drawn into carry none; until then every matrix and rectangle reads as zeros.
#include "WinGL/IRenderTarget.h"
#include "WinGL/OZBoundedStack.h"
#include "WinGL/OZImplementation.h"
#include "WinGL/WinGLMatrix.h"

#include <cstdint>
#include <memory>

namespace WINGL {

class OZRenderTarget : public IRenderTarget, public OZImplementation
{
public:
    enum : uint32_t
    {
        kOrthographic = 1,   // projection mode; any other value is perspective
    };

    explicit OZRenderTarget(OZWinGL* arg_pOwner, uint32_t arg_bOwnerCounted = 1);

    void SetOrtho(int32_t arg_nWidth, int32_t arg_nHeight) override;
    void SetPerspective(int32_t arg_nWidth, int32_t arg_nHeight) override;
    void PushRenderState(uint32_t) override {}
    void PopRenderState(uint32_t) override {}
    void SetRenderState(const RENDERSTATE&, uint32_t) override {}
    void SetMatrix(uint32_t arg_nSelector, const float arg_pfMatrix[16], uint32_t arg_bPush) override;
    void PushMatrix(uint32_t arg_nFlags) override;
    void PopMatrix(uint32_t arg_nFlags) override;
    void LoadIdentity(uint32_t arg_nFlags) override;
    void Translate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ) override;
    void Scale(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ) override;
    void Rotate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ) override;
    void SetClip(const RECT6& arg_rRect, uint32_t arg_bPush) override;
    void SetClip2(const RECT6& arg_rRect, uint32_t arg_bPush) override;
    void PushClip() override;
    void PopClip() override;
    void SetViewport(const RECT6& arg_rRect, uint32_t arg_bPush) override;
    void PushViewport() override;
    void PopViewport() override;

    // Makes the surface usable as the API's render target, then resets its state (_Reset).
    virtual void _CreateRenderTarget() = 0;

    // Sends this target's matrices, clip and viewport to the owning back end.
    void _Apply();
    // Identity matrices, the projection of the projection mode, clip and viewport = whole surface.
    void _Reset();

    // The top of a matrix stack (kMatrixWorld, kMatrixView or kMatrixProjection; anything else
    // gives the world matrix).
    const MATRIX& GetMatrix(uint32_t arg_nSelector) const;
    const RECT6& GetClip() const;
    const RECT6& GetViewport() const;
    // True once the stacks exist.
    bool HasStacks() const { return _pStacks != nullptr; }
    uint32_t GetProjectionMode() const { return _nProjectionMode; }
    uint32_t GetDepthFlag() const { return _bDepth; }

protected:
    OZBoundedStack<MATRIX>* _MatrixStack(uint32_t arg_nSelector);
    // True when this target is its owner's current render target.
    bool _IsOwnersCurrentTarget() const;

    struct STACKS
    {
        OZBoundedStack<MATRIX> stWorld;
        OZBoundedStack<MATRIX> stView;
        OZBoundedStack<MATRIX> stProjection;
        OZBoundedStack<RECT6> stClip;
        OZBoundedStack<RECT6> stViewport;
    };
    // The stacks, made on the first call.
    STACKS& _Stacks();

    uint32_t _nWidth = 0;
    uint32_t _nHeight = 0;
    std::unique_ptr<STACKS> _pStacks;
    uint32_t _nProjectionMode = kOrthographic;
    uint32_t _bDepth = 0;
};

}   // namespace WINGL
