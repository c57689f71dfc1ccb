#pragma once
// The base of every back end: the window, the stacks of render targets, effects and render
// states, the embedded surface server, the lock word and the anisotropy setting, and surface,
// effect and scene creation on top of a few per-API factory operations. It also holds the CPU
// pixel routines that every surface class uses for text, lines and rectangles on its CPU image.
//
// A GPU back end derives from it and overrides the per-API operations, SetRenderState, the
// scissor and viewport hooks and _CreateCgStrategy; its initialisation installs the window
// surface and the default effect, and its destructor calls _Teardown first, while its device
// still exists.
#include "WinGL/IWinGL.h"
#include "WinGL/OZBoundedStack.h"
#include "WinGL/OZSurfaceServer.h"
#include "WinGL/WinGLMaterial.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

class OZText;

namespace WINGL {

// The window class a back end's probe registers for its hidden test window: the probing thread's own,
// so that probes on two threads at once (a host's second instance while a first one's probe still
// ends) never take each other's class away.
inline OZStrW ProbeClassName()
{
    return L"WinGLTestWindow." + std::to_wstring(GetCurrentThreadId());
}

class OZSurface;
class OZSurfaceCPU;
class OZCgStrategy;

class OZWinGL : public IWinGL, public virtual OZInterface
{
public:
    // Dirty-word bits.
    enum : uint32_t
    {
        kDirtyEffect = 1,      // the effect stack changed
        kDirtyMatrix = 2,      // a matrix of the current target changed
        kDirtyConstants = 4,   // set by the GPU surfaces' draws
    };

    explicit OZWinGL(HWND arg_hWnd);
    ~OZWinGL() override;
    OZWinGL(const OZWinGL&) = delete;
    OZWinGL& operator=(const OZWinGL&) = delete;

    // ---- IRenderTarget: forwarded to the current render target ----
    void SetOrtho(int32_t arg_nWidth, int32_t arg_nHeight) override;
    void SetPerspective(int32_t arg_nWidth, int32_t arg_nHeight) override;
    void PushRenderState(uint32_t arg_nFlags) override;
    void PopRenderState(uint32_t arg_nFlags) override;
    // Nothing here; each GPU back end applies the states (with _UpdateRenderStateTops).
    void SetRenderState(const RENDERSTATE&, uint32_t) override {}
    void SetMatrix(uint32_t arg_nSelector, const float arg_pfMatrix[16], uint32_t arg_bPush) override;
    void PushMatrix(uint32_t arg_nFlags) override;
    void PopMatrix(uint32_t arg_nFlags) override;
    void LoadIdentity(uint32_t arg_nFlags) override;
    void Translate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ) override;
    void Scale(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ) override;
    void Rotate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ) override;
    // Forward, then hand the target's clip to _ApplyScissor.
    void SetClip(const RECT6& arg_rRect, uint32_t arg_bPush) override;
    void SetClip2(const RECT6& arg_rRect, uint32_t arg_bPush) override;
    void PushClip() override;
    void PopClip() override;
    // Forwards, then hands the target's viewport to _ApplyViewport.
    void SetViewport(const RECT6& arg_rRect, uint32_t arg_bPush) override;
    void PushViewport() override;
    void PopViewport() override;

    // ---- IWinGL ----
    void OnResize() override;
    // The lock word has an owner thread: the owner may lock again (a surface lock while painting)
    // and must unlock as often; Unlock from any other thread is ignored.
    void Lock() override;
    void Unlock() override;
    void Clear() override;
    // Every back end that keeps frames overrides both.
    void ClearRect(const RECT6&) override {}
    uint32_t KeepsFrames() override { return 0; }
    uint32_t IsBehind() override { return 0; }
    void UnlockParts(const RECT6* arg_prcParts, uint32_t arg_nCount) override;
    void BlitTo(int32_t, int32_t, int32_t, int32_t, HDC) override {}
    void OnPaint() override;
    void UpdateLayered(HWND, OZAutoInterface<ISurface>, float) override {}
    void FillRect(const RECT6&, const uint32_t*) override {}
    uint32_t SetAnisotropy(uint32_t arg_nLevel) override;
    uint32_t GetAnisotropy() override { return _nAnisotropy; }
    uint32_t GetMaxAnisotropy() override { return _nMaxAnisotropy; }
    // The back end's strategy, then the effect of the id on it; empty when either is not valid,
    // for an id outside 0 to 6, and on a back end without strategies.
    OZAutoInterface<IFxBase> CreateEffect(eFX arg_eId, const OZStrW& arg_sName) override;
    OZAutoInterface<ISurface> CreateSurfaceFromStream(IStream* arg_piStream, int32_t arg_nWidth,
                                                      int32_t arg_nHeight) override;
    OZAutoInterface<ISurface> CreateSurface(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight) override;
    OZAutoInterface<ISurface> CreateSurfaceSized(uint32_t arg_nWidth, uint32_t arg_nHeight) override;
    OZAutoInterface<ISurface> CreateSurfaceEmpty() override;
    ISurfaceServer* GetSurfaceServer() override { return &_oSurfaceServer; }
    OZAutoInterface<I3dScene> Load3dSceneFromStream(IStream* arg_piStream) override;
    OZAutoInterface<I3dScene> Load3dScene(const OZStrW& arg_sPath) override;
    OZAutoInterface<I3dScene> Create3dScene() override;
    uint32_t GetShaderModel() override { return _nShaderModel; }

    // Shows the drawn frame on the window (on the paint device context, or the window's own).
    virtual void _Present(HDC arg_hDC) = 0;
    // Shows what a frame drawn in parts changed, at once (not through a paint message). The base
    // presents the whole frame on the window's device context.
    virtual void _ShowParts(const RECT6* arg_prcParts, uint32_t arg_nCount);
    // ---- Per-API draws of the base surface class (the GPU surfaces draw by themselves) ----
    virtual void _DrawSurfaceRect(OZSurface*, const QUAD& /*destination*/, const QUAD& /*source*/, const MATERIAL&) {}
    virtual void _DrawSurface(OZSurface*, const QUAD&, const MATERIAL&) {}
    virtual void _DrawSurfaceFramed(OZSurface*, const QUAD&, int32_t /*margin x*/, int32_t /*margin y*/,
                                    const MATERIAL&)
    {
    }
    virtual void _DrawSurfacePattern(OZSurface*, const QUAD&, const MATERIAL&) {}
    // Window captures into a surface (CPU back end).
    virtual void CaptureWindowRect(ISurface*, int32_t /*x*/, int32_t /*y*/, int32_t /*width*/, int32_t /*height*/, HWND)
    {
    }
    virtual void CaptureClient(ISurface*, HWND) {}
    virtual void PrintWindowTo(ISurface*, HWND) {}

    // ---- Used by the surfaces and the effects ----
    // Makes the surface the current target (nothing for null, the current one, or another back
    // end's surface).
    void PushRenderTarget(OZSurface* arg_pSurface, uint32_t arg_nAlphaMode, uint32_t arg_bDepth);
    // Only the current target can be popped, and never the window surface at the bottom.
    void PopRenderTarget(OZSurface* arg_pSurface);
    // Mark the effect changed and bind the effect then on top.
    void PushEffect(IFxBase* arg_piEffect);
    void PopEffect();
    // The material step of a textured draw: the top effect's Apply; a pixel-constant change marks
    // the constants dirty. Returns Apply's bits (0 without an effect: skip the draw).
    uint32_t _ApplyEffect(const MATERIAL& arg_rMaterial);
    // The per-draw update, run just before each draw call: with a dirty word, the top effect gets
    // the current target's matrices (when the effect or a matrix changed) and uploads its
    // constants; the word becomes 0.
    void _UpdateEffect();
    // Applies the 2D (1) or 3D (0) start states to the device; other values do nothing.
    void _ResetRenderStates(uint32_t arg_b2D);
    OZStrW _ShaderModelName() const;

    // ---- CPU image routines (every surface class draws into its CPU image with them) ----
    static void _FillRectCPU(OZSurfaceCPU* arg_pSurface, const QUAD& arg_rQuad, uint32_t arg_nColor);
    static void _DrawTextCPU(OZSurfaceCPU* arg_pSurface, OZText& arg_rText);
    static void _DrawLinesCPU(OZSurfaceCPU* arg_pSurface, const float* arg_pfPoints, uint32_t arg_nCount,
                              uint32_t arg_nColor);
    static void _DrawLinesSmoothCPU(OZSurfaceCPU* arg_pSurface, const float* arg_pfPoints, uint32_t arg_nCount,
                                    uint32_t arg_nColor);
    static void _DrawBarsCPU(OZSurfaceCPU* arg_pSurface, const float* arg_pfPoints, uint32_t arg_nCount,
                             uint32_t arg_nColor);

    // ---- State ----
    uint32_t IsValid() const { return _bIsValid; }
    HWND GetWindow() const { return _hWnd; }
    OZSurface* GetCurrentTarget() const { return _stTargets.Top(); }
    OZSurface* GetWindowSurface() const { return _pWindowSurface; }
    IFxBase* GetCurrentEffect() const { return _stEffects.Top(); }
    IFxBase* GetDefaultEffect() const { return _riFxDefault.PObject(); }
    uint32_t GetDirty() const { return _nDirty; }
    void _SetDirty(uint32_t arg_nBits) { _nDirty |= arg_nBits; }
    void _ClearDirty() { _nDirty = 0; }
    // The top of one render-state stack (kRenderDepth, kRenderScissor, kRenderCull or
    // kRenderWireframe).
    uint32_t GetRenderState(uint32_t arg_nBit) const;
    uint32_t GetRenderTargetCount() const { return _stTargets.GetCount(); }
    uint32_t GetEffectCount() const { return _stEffects.GetCount(); }
    uint32_t IsComplexScript() const { return _bComplexScript; }
    // The thread holding the lock word (0 when free) and how often it took it.
    DWORD GetLockOwner() const { return _nLockOwner.load(std::memory_order_acquire); }
    uint32_t GetLockDepth() const { return _nLockDepth; }

protected:
    // ---- Per-API operations ----
    // A new effect strategy of this back end (the creator's reference), or null (no effects).
    virtual OZCgStrategy* _CreateCgStrategy() = 0;
    // A new scene of this back end (the creator's reference), or null.
    virtual I3dScene* _Create3dScene() = 0;
    // A new surface of this back end (the creator's reference).
    virtual OZSurface* _CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight) = 0;
    virtual OZSurface* _CreateSurfaceEmpty() = 0;
    // Send the current target's clip rectangle / viewport to the device (GPU back ends). Called
    // by the base whenever either is set on the current target, popped, or the target changes.
    virtual void _ApplyScissor(const RECT6&) {}
    virtual void _ApplyViewport(const RECT6&) {}

    // The stack part of the render-state contract: with arg_bPush, PushRenderState(mask) first;
    // then every masked field that differs from its stack's top becomes the top. Returns the
    // mask of the fields that changed, which the back end sends to its device.
    uint32_t _UpdateRenderStateTops(const RENDERSTATE& arg_rState, uint32_t arg_bPush);
    // Creates nothing: takes the window surface (made by the back end's initialisation, not
    // counting its owner), pushes it as the bottom target and activates it.
    void _InstallWindowSurface(OZSurface* arg_pSurface, uint32_t arg_nAlphaMode, uint32_t arg_bDepth);
    // Makes the default effect (id 0, empty name), which does not keep its back end alive, and
    // pushes it as the bottom of the effect stack; 0 when it cannot be made.
    uint32_t _InstallDefaultEffect();
    // Releases what was made on the device while the device still exists: the effect stack and
    // the default effect, the window surface and the surface server's cache. Every back end's
    // destructor calls it first; later calls do nothing.
    void _Teardown();

    HWND _hWnd;
    uint32_t _bIsValid = 0;
    uint32_t _nShaderModel = 0;
    uint32_t _nAnisotropy = 0;
    uint32_t _nMaxAnisotropy = 0;

private:
    OZBoundedStack<uint32_t>* _RenderStateStack(uint32_t arg_nBit);
    // Unlock's work; 1 when the lock word was freed (the owner's last unlock).
    uint32_t _Release();
    IRenderTarget* _Target() const;

    OZSurface* _pWindowSurface = nullptr;   // owned (one reference)
    OZAutoInterface<IFxBase> _riFxDefault;
    uint32_t _nDirty = 1;
    OZSurfaceServer _oSurfaceServer;
    uint32_t _bComplexScript = 0;
    std::atomic<uint32_t> _nLock{0};
    std::atomic<DWORD> _nLockOwner{0};
    uint32_t _nLockDepth = 0;   // written only by the owner
    OZBoundedStack<IFxBase*> _stEffects;
    OZBoundedStack<OZSurface*> _stTargets;
    OZBoundedStack<uint32_t> _stDepth;
    OZBoundedStack<uint32_t> _stScissor;
    OZBoundedStack<uint32_t> _stCull;
    OZBoundedStack<uint32_t> _stWireframe;
};

}   // namespace WINGL
