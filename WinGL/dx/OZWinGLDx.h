#pragma once
// The Direct3D 10 and 11 back ends, written once over their generation's traits. Every 2D draw goes
// through one dynamic vertex buffer of 16 vertices and one fixed index buffer: a quad takes the
// first 6 indices, a nine-patch grid all 54. Device states are made once and switched by index.
// Each generation's class derives from it, makes the device and swap chain, and names itself.
#include "WinGL/OZWinGL.h"
#include "WinGL/WinGLDxgi.h"
#include "WinGL/dx/OZCgStrategyDx.h"
#include "WinGL/dx/OZDxApi.h"
#include "core/log/OZLog.h"

#include <windows.h>

#include <dxgi.h>

#include <cstdint>
#include <cwchar>
#include <string>

namespace WINGL {

template <class Api> class OZSurfaceDx;

template <class Api> class OZWinGLDx : public OZWinGL, public ICgHostDx<Api>
{
public:
    using Context = typename Api::Context;
    using Buffer = typename Api::Buffer;
    using SamplerState = typename Api::SamplerState;
    using RasterizerState = typename Api::RasterizerState;
    using DepthStencilState = typename Api::DepthStencilState;
    using ShaderResourceView = typename Api::ShaderResourceView;
    using Surface = OZSurfaceDx<Api>;

    // The bits of the rasterizer index (and of the rasterizer-state table).
    enum : uint32_t
    {
        kRasterScissor = 1,
        kRasterWireframe = 2,
        kRasterCull = 4,
    };

    explicit OZWinGLDx(HWND arg_hWnd);
    ~OZWinGLDx() override;

    // ---- IRenderTarget / IWinGL ----
    void SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush) override;
    void FillRect(const RECT6& arg_rRect, const uint32_t* arg_pnColor) override;
    // A quad drawn with blending off in the colour Clear gives the target, inside the scissor.
    void ClearRect(const RECT6& arg_rRect) override;
    // The swap chain copies its one buffer to the window and keeps it (sequential effect).
    uint32_t KeepsFrames() override { return _piSwapChain ? 1 : 0; }
    // Until the event put after the last present is signalled (for at most kBehindLimit ms: a
    // driver that never signals it must not stop the window).
    uint32_t IsBehind() override;
    uint32_t SetAnisotropy(uint32_t arg_nLevel) override;

    // ---- OZWinGL: the base surface's decision tree ends in the primitives below ----
    void _DrawSurfaceRect(OZSurface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                          const MATERIAL& arg_rMaterial) override;
    void _DrawSurface(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;
    void _DrawSurfaceFramed(OZSurface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                            const MATERIAL& arg_rMaterial) override;
    void _DrawSurfacePattern(OZSurface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial) override;

    // ---- Draw primitives of the surfaces ----
    void _DrawQuad(Surface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);
    void _DrawQuadPart(Surface* arg_pSurface, const QUAD& arg_rDestination, const QUAD& arg_rSource,
                       const MATERIAL& arg_rMaterial);
    void _DrawNinePatch(Surface* arg_pSurface, const QUAD& arg_rQuad, int32_t arg_nMarginX, int32_t arg_nMarginY,
                        const MATERIAL& arg_rMaterial);
    void _DrawPattern(Surface* arg_pSurface, const QUAD& arg_rQuad, const MATERIAL& arg_rMaterial);

    // ---- ICgHostDx ----
    typename Api::Device& Device() override { return *_piDevice; }
    Context& ImmediateContext() override { return *_piContext; }
    SamplerState* const* SamplerStates() override { return _apiSamplers; }
    ShaderResourceView* _TextureView(ISurface* arg_piSurface) override;

    // ---- Device objects (no reference added) ----
    typename Api::Device* GetDevice() const { return _piDevice; }
    // Where the pipeline calls go: the immediate context, or the device itself on Direct3D 10.
    Context* GetContext() const { return _piContext; }
    IDXGISwapChain* GetSwapChain() const { return _piSwapChain; }
    const DXGI_SAMPLE_DESC& GetSampleDesc() const { return _oSampleDesc; }
    // The six sampler states every textured draw binds to pixel-shader slots 0 to 5.
    SamplerState* const* GetSamplers() const { return _apiSamplers; }
    // The nearest-texel sampler state that nine-patch draws bind instead (made on first use).
    SamplerState* GetNearestSampler() const { return _piNearestSampler; }
    SamplerState* GetSamplerState(uint32_t arg_nLevel) const
    {
        return arg_nLevel <= 16 ? _apiSamplerStates[arg_nLevel] : nullptr;
    }
    RasterizerState* GetRasterizerState(uint32_t arg_nIndex) const
    {
        return arg_nIndex < 8 ? _vpiRS[arg_nIndex] : nullptr;
    }
    DepthStencilState* GetDepthStencilState(uint32_t arg_nIndex) const
    {
        return arg_nIndex < 2 ? _vpiDS[arg_nIndex] : nullptr;
    }
    uint32_t GetRasterizerIndex() const { return _nRasterIndex; }
    Buffer* GetQuadVB() const { return _piQuadVB; }
    Buffer* GetQuadIB() const { return _piQuadIB; }
    // How many surface draws reached the device (tests count reflections with it).
    uint32_t GetDrawCount() const { return _nDrawCount; }

protected:
    OZCgStrategy* _CreateCgStrategy() override;
    OZSurface* _CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight) override;
    OZSurface* _CreateSurfaceEmpty() override;
    void _Present(HDC arg_hDC) override;
    // The swap chain shows the whole back buffer, which holds the parts drawn over the last frame.
    void _ShowParts(const RECT6*, uint32_t) override { _Present(nullptr); }
    // The base hands the current target's clip and viewport here whenever they are set.
    void _ApplyScissor(const RECT6& arg_rClip) override;
    void _ApplyViewport(const RECT6& arg_rViewport) override;

    // Makes device, pipeline context and swap chain for the window (into _piDevice, _piContext and
    // _piSwapChain); called by _Init.
    virtual HRESULT _CreateDevice(const DXGI_SWAP_CHAIN_DESC& arg_rSwapDesc) = 0;
    // Log entries of the made device after the adapter's.
    virtual void _LogDeviceDetails() {}
    // The plain quad's corner alphas before it is drawn.
    virtual void _AdjustQuadAlphas(VERTEX arg_aVertices[4], const MATERIAL& arg_rMaterial);

    // The whole set-up on the window; 0 (logged) on failure. Each generation's constructor calls it.
    uint32_t _Init(uint32_t arg_b2D);
    // Makes a small window of its own, hands its swap-chain description to arg_fnCreate (which makes
    // and releases a device on it), and cleans up: 1 when that succeeded. A failed try is logged and
    // made again, up to kProbeTries in all: under Wine a device creation fails now and then while
    // the display is busy (DXGI_ERROR_UNSUPPORTED after most of a second), and the program's own pick
    // of a back end must not take that for a device that cannot be made.
    template <class Fn> static uint32_t _ProbeOnWindow(int32_t arg_nSize, Fn&& arg_fnCreate);
    static constexpr int kProbeTries = 3;

    typename Api::Device* _piDevice = nullptr;
    Context* _piContext = nullptr;
    IDXGISwapChain* _piSwapChain = nullptr;

private:
    void _CreateRenderStates();
    void _CreateQuadVB();
    void _CreateQuadIB();
    // The frame of every surface draw up to the effect: false when nothing is to be drawn.
    bool _BeginSurfaceDraw(Surface* arg_pSurface, const MATERIAL& arg_rMaterial);
    // The white image of the colour quads, made on first use.
    Surface* _FillSurface();
    // Writes the vertices into the quad buffer and draws arg_nIndices indices of it.
    void _DrawVertices(const VERTEX* arg_pVertices, uint32_t arg_nCount, uint32_t arg_nIndices);
    // The sampler state that reads the nearest texel, with the other states' wrap addressing.
    SamplerState* _NearestSampler();
    // The log source "<class>::<function>".
    static OZStrW _Source(const wchar_t* arg_pszFunction);

    Buffer* _piQuadVB = nullptr;
    Buffer* _piQuadIB = nullptr;
    typename Api::BlendState* _piBlendState = nullptr;
    SamplerState* _apiSamplerStates[17] = {};
    uint32_t _nRasterIndex = 0;
    DepthStencilState* _vpiDS[2] = {};
    RasterizerState* _vpiRS[8] = {};
    SamplerState* _apiSamplers[6] = {};
    SamplerState* _piNearestSampler = nullptr;
    DXGI_SAMPLE_DESC _oSampleDesc = {1, 0};
    // A white image: the texture of FillRect's colour quads (made on first use).
    Surface* _pFillSurface = nullptr;
    uint32_t _nDrawCount = 0;
    // The event put after the last present, and when that present was made (0: none pending).
    typename Api::Query* _piPresented = nullptr;
    uint64_t _nPresentedAt = 0;
    static constexpr uint64_t kBehindLimit = 250;
};

template <class Api> template <class Fn> uint32_t OZWinGLDx<Api>::_ProbeOnWindow(int32_t arg_nSize, Fn&& arg_fnCreate)
{
    HINSTANCE hInstance = GetModuleHandleW(nullptr);
    const OZStrW sClassName = ProbeClassName();
    const wchar_t* szClass = sClassName.c_str();
    WNDCLASSW sClass = {};
    sClass.lpfnWndProc = DefWindowProcW;
    sClass.hInstance = hInstance;
    sClass.lpszClassName = szClass;
    for (int nTry = 1;; ++nTry)
    {
        const wchar_t* pszStep = L"RegisterClassW";
        uint32_t nCode = 0;
        // A class this thread's earlier probe could not take away (a window of it still existed)
        // is the same class: it serves.
        if (RegisterClassW(&sClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
        {
            pszStep = L"CreateWindowExW";
            HWND hWnd =
                CreateWindowExW(0, szClass, L"", 0, 0, 0, arg_nSize, arg_nSize, nullptr, nullptr, hInstance, nullptr);
            if (hWnd)
            {
                pszStep = L"the device";
                RECT rc = {};
                GetClientRect(hWnd, &rc);
                const DXGI_SWAP_CHAIN_DESC sSwapDesc = _WindowSwapChainDesc(
                    hWnd, static_cast<uint32_t>(rc.right - rc.left), static_cast<uint32_t>(rc.bottom - rc.top));
                const HRESULT hr = arg_fnCreate(sSwapDesc);
                DestroyWindow(hWnd);
                UnregisterClassW(szClass, hInstance);
                if (SUCCEEDED(hr))
                    return 1;
                if (hr == E_ABORT)
                    return 0;   // the start was given up while the device was made: nothing to try again
                nCode = static_cast<uint32_t>(hr);
            }
            else
            {
                nCode = GetLastError();
                UnregisterClassW(szClass, hInstance);
            }
        }
        else
            nCode = GetLastError();
        wchar_t szCode[16] = {};
        swprintf(szCode, 16, L"0x%08X", nCode);
        OZLog::Write(0,
                     OZStrW(L"The probe failed at ") + pszStep + L" (" + szCode + L"), try " + std::to_wstring(nTry) +
                         L" of " + std::to_wstring(kProbeTries),
                     _Source(L"_ProbeOnWindow"), __LINE__, OZLog::kWarning);
        if (nTry >= kProbeTries)
            return 0;
        Sleep(50);
    }
}

}   // namespace WINGL
