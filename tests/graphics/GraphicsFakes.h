/*
 * Runs the logic inherited from OZWinGL and OZSurface with no device behind it, so that tests can
 * check which calls come through. A draw that reaches the back end becomes a DRAW record in vDraws
 * and a changed render state a STATECALL in vStateCalls, both in order of arrival, while a surface
 * counts its clears, creations, binds and unbinds. Nothing here empties the logs or resets the
 * counters, so a test that looks at one step has to clear them or remember their earlier size. The
 * back end makes its surfaces itself, the window's included.
 */
#pragma once
// A recording back end and surface for the back-end and surface logic: no pixels, every device
// call and surface draw is written down.
#include "WinGL/OZSurface.h"
#include "WinGL/OZWinGL.h"

#include <cstdint>
#include <vector>

namespace GraphicsTest {

class FakeSurface : public WINGL::OZSurface
{
public:
    // The counted flag goes to the base class unchanged: the back end passes 0 for its window
    // surface and leaves the default 1 for the surfaces it makes on request.
    FakeSurface(WINGL::OZWinGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_bCounted = 1)
        : OZSurface(arg_pOwner, arg_nWidth, arg_nHeight, WINGL::kAlphaTransparent, arg_bCounted)
    {
    }
    void Clear() override { ++nClears; }
    void DrawText(OZText&) override {}
    void DrawLines(const float*, uint32_t, const uint32_t*, uint32_t) override {}
    void FillRect(int32_t, int32_t, int32_t, int32_t, const uint32_t*) override {}
    void _Create() override { ++nCreates; }
    // Storage is made again only when the size or target bit is dirty, and the render target after
    // it. All dirty bits are then cleared, so a second call without a change in between leaves
    // nCreates as it was.
    void _Update() override
    {
        if (_nDirty & (WINGL::kDirtySize | WINGL::kDirtyTarget))
        {
            _Create();
            if (_bTarget)
                _CreateRenderTarget();
        }
        _nDirty = 0;
    }
    // Returns 1 whatever state the surface is in, so callers that test the result do not meet a 0
    // here.
    uint32_t _BindTarget() override
    {
        ++nBinds;
        return 1;
    }
    void _UnbindTarget() override { ++nUnbinds; }
    uint32_t LoadFromStream(IStream*, int32_t, int32_t) override { return 0; }
    uint32_t LoadFromFile(const OZStrW&, int32_t, int32_t) override { return 0; }
    // With no device object to make, the base class's _Reset is all that is left of this step.
    void _CreateRenderTarget() override { _Reset(); }

    uint32_t nClears = 0;
    uint32_t nCreates = 0;
    uint32_t nBinds = 0;
    uint32_t nUnbinds = 0;
};

// One draw that reached the back end.
struct DRAW
{
    // The kind tells which fields below carry something: oSource is filled for kRect only and the
    // margins for kFramed only.
    enum Kind
    {
        kRect,
        kPlain,
        kFramed,
        kPattern
    } eKind;
    // A plain pointer that holds no reference: good for comparing, but dangling once the surface
    // is gone.
    WINGL::OZSurface* pSurface;
    WINGL::QUAD oDestination;
    WINGL::QUAD oSource;
    int32_t nMarginX;
    int32_t nMarginY;
    // The fourth component of the material's colour, copied when the draw arrives.
    float fOpacity;
};

// One device render-state change.
struct STATECALL
{
    uint32_t nBit;
    uint32_t nValue;
};

class FakeBackEnd : public WINGL::OZWinGL
{
public:
    explicit FakeBackEnd(bool* arg_pbDestroyed = nullptr, uint32_t arg_nMaxAnisotropy = 8)
        : OZWinGL(nullptr), _pbDestroyed(arg_pbDestroyed)
    {
        _nMaxAnisotropy = arg_nMaxAnisotropy;
        _InstallWindowSurface(new FakeSurface(this, 64, 48, 0), 0, 1);
        _bIsValid = 1;
    }
    // Lets a test see when the last reference goes. The flag belongs to the caller and must
    // outlive the back end.
    ~FakeBackEnd() override
    {
        if (_pbDestroyed)
            *_pbDestroyed = true;
    }

    // The render-state contract of the GPU back ends, with the device replaced by a log.
    void SetRenderState(const WINGL::RENDERSTATE& arg_rState, uint32_t arg_bPush) override
    {
        // The base class keeps the state stacks and returns the bits whose top value changed; only
        // those are logged. If just the scissor goes from 1 to 0, one entry {kRenderScissor, 0} is
        // added.
        const uint32_t nChanged = _UpdateRenderStateTops(arg_rState, arg_bPush);
        const uint32_t anBits[4] = {WINGL::kRenderDepth, WINGL::kRenderScissor, WINGL::kRenderCull,
                                    WINGL::kRenderWireframe};
        // Runs in step with anBits, index by index; their common order is also the order of the
        // log when several states change in one call.
        const uint32_t anValues[4] = {arg_rState.nDepth, arg_rState.nScissor, arg_rState.nCull, arg_rState.nWireframe};
        for (uint32_t i = 0; i < 4; ++i)
        {
            if (nChanged & anBits[i])
                vStateCalls.push_back(STATECALL{anBits[i], anValues[i]});
        }
    }
    OZStrW GetDescription() override { return L"Fake"; }
    WINGL::OZCgStrategy* _CreateCgStrategy() override { return nullptr; }
    WINGL::I3dScene* _Create3dScene() override { return nullptr; }
    WINGL::OZSurface* _CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight) override
    {
        return new FakeSurface(this, static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight));
    }
    WINGL::OZSurface* _CreateSurfaceEmpty() override { return new FakeSurface(this, 0, 0); }
    void _Present(HDC) override {}
    void _DrawSurfaceRect(WINGL::OZSurface* arg_pSurface, const WINGL::QUAD& arg_rDestination,
                          const WINGL::QUAD& arg_rSource, const WINGL::MATERIAL& arg_rMaterial) override
    {
        vDraws.push_back(DRAW{DRAW::kRect, arg_pSurface, arg_rDestination, arg_rSource, 0, 0, arg_rMaterial.color[3]});
    }
    void _DrawSurface(WINGL::OZSurface* arg_pSurface, const WINGL::QUAD& arg_rQuad,
                      const WINGL::MATERIAL& arg_rMaterial) override
    {
        vDraws.push_back(DRAW{DRAW::kPlain, arg_pSurface, arg_rQuad, {}, 0, 0, arg_rMaterial.color[3]});
    }
    void _DrawSurfaceFramed(WINGL::OZSurface* arg_pSurface, const WINGL::QUAD& arg_rQuad, int32_t arg_nMarginX,
                            int32_t arg_nMarginY, const WINGL::MATERIAL& arg_rMaterial) override
    {
        vDraws.push_back(
            DRAW{DRAW::kFramed, arg_pSurface, arg_rQuad, {}, arg_nMarginX, arg_nMarginY, arg_rMaterial.color[3]});
    }
    void _DrawSurfacePattern(WINGL::OZSurface* arg_pSurface, const WINGL::QUAD& arg_rQuad,
                             const WINGL::MATERIAL& arg_rMaterial) override
    {
        vDraws.push_back(DRAW{DRAW::kPattern, arg_pSurface, arg_rQuad, {}, 0, 0, arg_rMaterial.color[3]});
    }

    using OZWinGL::_ResetRenderStates;

    std::vector<DRAW> vDraws;
    std::vector<STATECALL> vStateCalls;

private:
    // May be null, when nobody wants to know about the destruction.
    bool* _pbDestroyed;
};

// A fake surface made by the back end, as the smart pointer a caller holds.
inline OZAutoInterface<FakeSurface> MakeSurface(FakeBackEnd& arg_rBackEnd, uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    // The cast relies on _CreateSurface above, which makes nothing but FakeSurface objects.
    return OZAutoInterface<FakeSurface>::Cast(arg_rBackEnd.CreateSurfaceSized(arg_nWidth, arg_nHeight));
}

}   // namespace GraphicsTest
