/*
 * Brings up a Direct3D back end on a window, holds its pipeline objects and releases them. _Init
 * makes the device and swap chain first, since the steps after it need the device: states, quad
 * buffers, window surface and default effect. Depth and raster states are all made at set-up and
 * SetRenderState picks them by index, while samplers are made on first use and kept. Api supplies
 * the types, constants and calls of one Direct3D generation. _Present marks the end of a frame
 * with an event query, which IsBehind polls to tell whether the GPU still lags.
 */
#pragma once
// The member definitions of OZWinGLDx around the device: set-up, states, buffers, factories.
// Included where a generation's back end is instantiated.
#include "WinGL/WinGLDxgi.h"
#include "WinGL/WinGLQuadGeometry.h"
#include "WinGL/dx/OZSurfaceDx.h"
#include "WinGL/dx/OZWinGLDx.h"
#include "core/log/OZLog.h"

#include <algorithm>
#include <string>

namespace WINGL {

template <class Api> OZWinGLDx<Api>::OZWinGLDx(HWND arg_hWnd) : OZWinGL(arg_hWnd)
{
}

template <class Api> OZWinGLDx<Api>::~OZWinGLDx()
{
    // The white image of _FillSurface was made with this back end as its owner, so it goes while
    // the device and context still exist.
    if (_pFillSurface)
    {
        _pFillSurface->Release();
        _pFillSurface = nullptr;
    }
    _Teardown();
    // A context holds references to whatever is bound to it. Clearing its state first drops them,
    // so that the releases below are not held up by bindings.
    if (_piContext)
        _piContext->ClearState();
    for (DepthStencilState*& pi : _vpiDS)
        _ReleaseComDx(pi);
    for (RasterizerState*& pi : _vpiRS)
        _ReleaseComDx(pi);
    _ReleaseComDx(_piSwapChain);
    _ReleaseComDx(_piQuadVB);
    _ReleaseComDx(_piQuadIB);
    _ReleaseComDx(_piBlendState);
    // _apiSamplers is not released: its entries are borrowed from _apiSamplerStates, and a second
    // release would upset the counts.
    for (SamplerState*& pi : _apiSamplerStates)
        _ReleaseComDx(pi);
    _ReleaseComDx(_piNearestSampler);
    _ReleaseComDx(_piPresented);
    _ReleaseComDx(_piDevice);
    _ReleaseComDx(_piContext);
}

// Builds the source text of a log entry as class::function, so that the entries of each generation
// can be told apart.
template <class Api> OZStrW OZWinGLDx<Api>::_Source(const wchar_t* arg_pszFunction)
{
    return OZStrW(Api::kBackEndClass) + L"::" + arg_pszFunction;
}

// Returns 1 when the back end can draw and 0 when it can't. A failure in the middle releases
// nothing here: the members made so far stay set and the destructor frees them. A missing device,
// blend state or default effect ends the set-up, while a missing depth or raster state or quad
// buffer is only logged.
template <class Api> uint32_t OZWinGLDx<Api>::_Init(uint32_t arg_b2D)
{
    const OZStrW sName = Api::kName;
    RECT rc = {};
    GetClientRect(_hWnd, &rc);
    // Clamped at 0 before the cast, because a negative difference would turn into a huge unsigned
    // size. If GetClientRect fails, rc keeps its zeros and the size is 0 by 0.
    const uint32_t nWidth = static_cast<uint32_t>(std::max<LONG>(rc.right - rc.left, 0));
    const uint32_t nHeight = static_cast<uint32_t>(std::max<LONG>(rc.bottom - rc.top, 0));
    const DXGI_SWAP_CHAIN_DESC sSwapDesc = _WindowSwapChainDesc(_hWnd, nWidth, nHeight);

    const HRESULT hr = _CreateDevice(sSwapDesc);
    if (hr == E_ABORT)
        return 0;   // the start was given up while the device was made: nothing failed
    // A success code alone is not enough: the code below uses all three interfaces without testing
    // them again.
    if (FAILED(hr) || !_piDevice || !_piContext || !_piSwapChain)
    {
        OZLog::Write(0, L"(((HRESULT)(hr)) >= 0) -> Can't create Device & SwapChain for " + sName, _Source(L"_Init"),
                     __LINE__, OZLog::kError);
        return 0;
    }

    if (Api::CreateSourceOverBlend(Device(), &_piBlendState) != S_OK)
    {
        _piBlendState = nullptr;
        OZLog::Write(0,
                     L"Device().CreateBlendState(&sBlendStateDesc, &_pi" + sName +
                         L"BlendState) == ((HRESULT)0L) -> Can't create BlendState for " + sName,
                     _Source(L"_Init"), __LINE__, OZLog::kError);
        return 0;
    }
    // This is the blend state every surface draw expects to find bound. ClearRect swaps it out for
    // one draw and puts it back.
    _piContext->OMSetBlendState(_piBlendState, nullptr, 0xFFFFFFFF);

    // Made before any state is applied, because SetRenderState binds straight from the two arrays
    // filled here.
    _CreateRenderStates();
    _ResetRenderStates(arg_b2D);
    SetAnisotropy(0);
    _CreateQuadVB();
    _CreateQuadIB();

    // The window surface lives inside the back end: its reference to its owner does not count.
    _InstallWindowSurface(
        new OZDefSurfaceDx<Api>(this, static_cast<int32_t>(nWidth), static_cast<int32_t>(nHeight), arg_b2D), 0, 1);

    if (!_InstallDefaultEffect())
    {
        OZLog::Write(0,
                     L"_riFxDefault = OZAutoInterface<OZFxBase>(dynamic_cast<OZFxBase*>(OZWinGL::CreateEffect(eFX::"
                     L"Default).PObject())) -> Can't create default Effect for " +
                         sName,
                     _Source(L"_Init"), __LINE__, OZLog::kError);
        return 0;
    }

    // Set once for the life of the context: _DrawVertices does not set a topology, so code that
    // changes it must restore the triangle list.
    _piContext->IASetPrimitiveTopology(Api::kTriangleList);
    _LogDxgiAdapter(_piDevice, _Source(L"_LogAdapter").c_str());
    _LogDeviceDetails();
    OZLog::Write(0, sName + L" Initialized", _Source(L"_Init"), __LINE__, OZLog::kInformation);
    return 1;
}

// Fills _vpiDS with 2 depth-stencil states and _vpiRS with 8 raster states, one for each
// combination of three switches. A state that can't be made leaves a null entry. Binding null is
// legal in Direct3D and selects its default state, so drawing goes on with different settings.
template <class Api> void OZWinGLDx<Api>::_CreateRenderStates()
{
    const OZStrW sName = Api::kName;
    typename Api::DepthStencilDesc sDSDesc = {};
    sDSDesc.DepthWriteMask = Api::kDepthWriteAll;
    sDSDesc.DepthFunc = Api::kComparisonLess;
    sDSDesc.StencilEnable = TRUE;
    sDSDesc.StencilReadMask = 0xFF;
    sDSDesc.StencilWriteMask = 0xFF;
    // The order is stencil fail, depth fail, pass, comparison. The stencil test always passes, so
    // only a failed depth test changes the count: up for front faces, down for back faces. With
    // depth off, in entry 0, no depth test can fail and the stencil keeps its value.
    sDSDesc.FrontFace = {Api::kStencilKeep, Api::kStencilIncr, Api::kStencilKeep, Api::kComparisonAlways};
    sDSDesc.BackFace = {Api::kStencilKeep, Api::kStencilDecr, Api::kStencilKeep, Api::kComparisonAlways};
    for (uint32_t i = 0; i < 2; ++i)
    {
        sDSDesc.DepthEnable = i ? TRUE : FALSE;
        if (Device().CreateDepthStencilState(&sDSDesc, &_vpiDS[i]) != S_OK)
        {
            _vpiDS[i] = nullptr;
            const OZStrW sIndex = std::to_wstring(i);
            OZLog::Write(0,
                         L"Device().CreateDepthStencilState(&sDSDesc, &_vpi" + sName + L"DS[" + sIndex +
                             L"]) == ((HRESULT)0L) -> Can't create DepthStencilState[" + sIndex + L"] for " + sName,
                         _Source(L"_CreateRenderStates"), __LINE__, OZLog::kError);
        }
    }

    // The bits of i are the switches themselves, so the index is the description: the entry at
    // kRasterCull | kRasterScissor culls back faces and clips to the scissor rectangle, filled
    // solid. SetRenderState relies on this layout.
    for (uint32_t i = 0; i < 8; ++i)
    {
        typename Api::RasterizerDesc sRSDesc = {};
        sRSDesc.FillMode = (i & kRasterWireframe) ? Api::kFillWireframe : Api::kFillSolid;
        sRSDesc.CullMode = (i & kRasterCull) ? Api::kCullBack : Api::kCullNone;
        sRSDesc.FrontCounterClockwise = TRUE;
        sRSDesc.DepthClipEnable = TRUE;
        sRSDesc.ScissorEnable = (i & kRasterScissor) ? TRUE : FALSE;
        if (Device().CreateRasterizerState(&sRSDesc, &_vpiRS[i]) != S_OK)
        {
            _vpiRS[i] = nullptr;
            OZLog::Write(0,
                         L"Device().CreateRasterizerState(&sRSDesc, &_vpi" + sName + L"RS[" + std::to_wstring(i) +
                             L"]) == ((HRESULT)0L) -> Can't create RasterizerState for " + sName,
                         _Source(L"_CreateRenderStates"), __LINE__, OZLog::kError);
        }
    }
}

// Makes the one vertex buffer all surface draws share. It is dynamic and writable by the CPU
// because _DrawVertices maps and refills it for each draw. If it can't be made, the pointer stays
// null and _DrawVertices returns without drawing.
template <class Api> void OZWinGLDx<Api>::_CreateQuadVB()
{
    typename Api::BufferDesc vbDesc = {};
    // Room for the largest draw, the nine-patch with its 4 by 4 grid of vertices. A plain quad
    // fills only the first 4. A primitive with more vertices needs a larger buffer, since
    // _DrawVertices does not check the count.
    vbDesc.ByteWidth = 16 * sizeof(VERTEX);
    vbDesc.Usage = Api::kUsageDynamic;
    vbDesc.BindFlags = Api::kBindVertexBuffer;
    vbDesc.CPUAccessFlags = Api::kCpuAccessWrite;
    if (Device().CreateBuffer(&vbDesc, nullptr, &_piQuadVB) != S_OK)
    {
        _piQuadVB = nullptr;
        OZLog::Write(
            0,
            L"Device().CreateBuffer(&vbDesc, 0, &_piQuadVB) == ((HRESULT)0L) -> Can't create VertexBuffer for " +
                OZStrW(Api::kName),
            _Source(L"_CreateQuadVB"), __LINE__, OZLog::kError);
    }
}

// Makes the index buffer, filled once from g_anQuadIndices and not written again. _DrawVertices
// reads it as 32-bit indices from the start: 6 for a single quad, 54 for the 9 cells of a
// nine-patch (9 x 6). The first 6 must therefore describe a quad over vertices 0 to 3.
template <class Api> void OZWinGLDx<Api>::_CreateQuadIB()
{
    typename Api::BufferDesc sIBDesc = {};
    sIBDesc.ByteWidth = sizeof(g_anQuadIndices);
    sIBDesc.Usage = Api::kUsageDefault;
    sIBDesc.BindFlags = Api::kBindIndexBuffer;
    typename Api::SubresourceData sInitData = {};
    sInitData.pSysMem = g_anQuadIndices;
    if (Device().CreateBuffer(&sIBDesc, &sInitData, &_piQuadIB) != S_OK)
    {
        _piQuadIB = nullptr;
        OZLog::Write(0,
                     L"Device().CreateBuffer(&sIBDesc, &sInitData, &_piQuadIB) == ((HRESULT)0L) -> Can't create "
                     L"IndexBuffer for " +
                         OZStrW(Api::kName),
                     _Source(L"_CreateQuadIB"), __LINE__, OZLog::kError);
    }
}

// ---- States ----

template <class Api> void OZWinGLDx<Api>::SetRenderState(const RENDERSTATE& arg_rState, uint32_t arg_bPush)
{
    // The tops are updated even without a context, so the recorded state stays in step. The result
    // has a bit for each field that changed, and only those reach the context.
    const uint32_t nChanged = _UpdateRenderStateTops(arg_rState, arg_bPush);
    if (!_piContext)
        return;
    if (nChanged & kRenderDepth)
        _piContext->OMSetDepthStencilState(_vpiDS[arg_rState.nDepth ? 1 : 0], 1);
    const struct
    {
        uint32_t nRenderBit;
        uint32_t nValue;
        uint32_t nRasterBit;
    } aFields[3] = {{kRenderScissor, arg_rState.nScissor, kRasterScissor},
                    {kRenderCull, arg_rState.nCull, kRasterCull},
                    {kRenderWireframe, arg_rState.nWireframe, kRasterWireframe}};
    for (const auto& rField : aFields)
    {
        if (!(nChanged & rField.nRenderBit))
            continue;
        // Only the bit of this field is set or cleared, so the other two switches keep their
        // value: turning the scissor off leaves culling and wireframe as they were. _nRasterIndex
        // must stay within 0 to 7, the range of _vpiRS.
        _nRasterIndex = rField.nValue ? (_nRasterIndex | rField.nRasterBit) : (_nRasterIndex & ~rField.nRasterBit);
        _piContext->RSSetState(_vpiRS[_nRasterIndex]);
    }
}

template <class Api> void OZWinGLDx<Api>::_ApplyViewport(const RECT6& arg_rViewport)
{
    if (!_piContext)
        return;
    const typename Api::Viewport sViewport = Api::ViewportOf(arg_rViewport);
    _piContext->RSSetViewports(1, &sViewport);
}

template <class Api> void OZWinGLDx<Api>::_ApplyScissor(const RECT6& arg_rClip)
{
    if (!_piContext)
        return;
    // Direct3D wants edges where RECT6 holds a size: left 10 with width 30 gives a right edge of
    // 40, which is itself outside the clip.
    const typename Api::Rect sRect = {arg_rClip.left, arg_rClip.top, arg_rClip.left + arg_rClip.width,
                                      arg_rClip.top + arg_rClip.height};
    _piContext->RSSetScissorRects(1, &sRect);
}

// Clamps the level to _nMaxAnisotropy, makes the sampler for that level once and puts it in all
// the slots of _apiSamplers. Level 0 means plain linear filtering. It returns the level really
// used, so asking for 32 where the maximum is 16 gives 16. It fills the table but does not bind it
// to the context.
template <class Api> uint32_t OZWinGLDx<Api>::SetAnisotropy(uint32_t arg_nLevel)
{
    const uint32_t nLevel = std::min(arg_nLevel, _nMaxAnisotropy);
    _nAnisotropy = nLevel;
    if (!_apiSamplerStates[nLevel] && _piDevice)
    {
        typename Api::SamplerDesc sDesc = {};
        sDesc.Filter = nLevel > 0 ? Api::kFilterAnisotropic : Api::kFilterLinear;
        // Wrapping is needed by _DrawPattern, whose texture coordinates run past 1 to repeat the
        // image.
        sDesc.AddressU = Api::kAddressWrap;
        sDesc.AddressV = Api::kAddressWrap;
        sDesc.AddressW = Api::kAddressWrap;
        sDesc.MipLODBias = 0.0f;
        sDesc.MaxAnisotropy = nLevel;
        sDesc.ComparisonFunc = Api::kComparisonAlways;
        sDesc.MinLOD = 0.0f;
        sDesc.MaxLOD = 3.402823466e38f;
        if (Device().CreateSamplerState(&sDesc, &_apiSamplerStates[nLevel]) != S_OK)
            _apiSamplerStates[nLevel] = nullptr;
    }
    for (SamplerState*& pi : _apiSamplers)
        pi = _apiSamplerStates[nLevel];
    return nLevel;
}

// Makes the point-filtering sampler on the first call and keeps it. It returns null without a
// device or when creation fails; _DrawNinePatch then draws with the samplers already bound, and
// the next call tries again.
template <class Api> typename Api::SamplerState* OZWinGLDx<Api>::_NearestSampler()
{
    if (!_piNearestSampler && _piDevice)
    {
        typename Api::SamplerDesc sDesc = {};
        sDesc.Filter = Api::kFilterPoint;
        sDesc.AddressU = Api::kAddressWrap;
        sDesc.AddressV = Api::kAddressWrap;
        sDesc.AddressW = Api::kAddressWrap;
        sDesc.MaxAnisotropy = 0;
        sDesc.ComparisonFunc = Api::kComparisonAlways;
        sDesc.MinLOD = 0.0f;
        sDesc.MaxLOD = 3.402823466e38f;
        if (Device().CreateSamplerState(&sDesc, &_piNearestSampler) != S_OK)
            _piNearestSampler = nullptr;
    }
    return _piNearestSampler;
}

// ---- Factories ----

template <class Api> OZCgStrategy* OZWinGLDx<Api>::_CreateCgStrategy()
{
    if (!_piDevice)
        return nullptr;
    return new OZCgStrategyDx<Api>(this, *this);
}

template <class Api> typename Api::ShaderResourceView* OZWinGLDx<Api>::_TextureView(ISurface* arg_piSurface)
{
    Surface* pSurface = dynamic_cast<Surface*>(arg_piSurface);
    // A view belongs to the device that made it, so a surface of another back end gives null, as
    // does one of another class, where the cast fails.
    if (!pSurface || pSurface->GetOwner() != this)
        return nullptr;
    // Brought up to date before the view is read, so that the effect samples the latest pixels.
    if (pSurface->GetDirty())
        pSurface->_Update();
    return pSurface->GetShaderResourceView();
}

template <class Api> OZSurface* OZWinGLDx<Api>::_CreateSurface(uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    return new Surface(this, static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight));
}

template <class Api> OZSurface* OZWinGLDx<Api>::_CreateSurfaceEmpty()
{
    return new Surface(this, 0, 0);
}

template <class Api> void OZWinGLDx<Api>::_Present(HDC)
{
    if (!_piSwapChain)
        return;
    // A sync interval of 0 presents without waiting for the vertical blank.
    _piSwapChain->Present(0, 0);
    // The query is made at the first present. If that fails, the next present tries again, and
    // until then IsBehind answers 0.
    if (!_piPresented && _piDevice && FAILED(Api::CreateDoneEvent(*_piDevice, &_piPresented)))
        _piPresented = nullptr;
    if (_piPresented && _piContext)
    {
        // Ended after Present, so the event signals once the GPU has worked through the commands
        // up to this point. The same query is reused, so it follows the latest frame only.
        Api::EndQuery(*_piContext, _piPresented);
        _nPresentedAt = GetTickCount64();
    }
}

// Returns 1 while the GPU has not reached the mark of the last present. S_FALSE means not yet; any
// other result, a failure included, counts as caught up. The time limit, in milliseconds, keeps a
// query that never completes from reporting a lag for ever.
template <class Api> uint32_t OZWinGLDx<Api>::IsBehind()
{
    if (_nPresentedAt == 0 || !_piPresented || !_piContext)
        return 0;
    if (Api::PollQuery(*_piContext, _piPresented) == S_FALSE && GetTickCount64() - _nPresentedAt < kBehindLimit)
        return 1;
    // Zero means nothing is awaited: later calls return at once, without polling, until the next
    // _Present.
    _nPresentedAt = 0;
    return 0;
}

}   // namespace WINGL
