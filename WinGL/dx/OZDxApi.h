#pragma once
// The Direct3D 10 and 11 generations as two traits structs, so that the back end, its surfaces,
// its effect strategy and its scene are written once over them. Both generations name their types,
// enumerators and Cg calls alike but for the number, which OZ_DX_NAMES pastes in; the calls that
// really differ (an immediate context against the device, Map and Unmap, viewport and blend
// descriptions) are written out per generation.
#include "WinGL/WinGLTypes.h"
#include "WinGL/fx/OZCgStrategy.h"
#include "core/log/OZLog.h"
#include "cg/cgD3D10.h"
#include "cg/cgD3D11.h"

#include <d3d10.h>
#include <d3d11.h>

#include <atomic>
#include <cstdint>

// clang-format off
#define OZ_DX_NAMES(N)                                                                   \
    using Device = ID3D##N##Device;                                                      \
    using Texture2D = ID3D##N##Texture2D;                                                \
    using ShaderResourceView = ID3D##N##ShaderResourceView;                              \
    using RenderTargetView = ID3D##N##RenderTargetView;                                  \
    using DepthStencilView = ID3D##N##DepthStencilView;                                  \
    using Buffer = ID3D##N##Buffer;                                                      \
    using BlendState = ID3D##N##BlendState;                                              \
    using SamplerState = ID3D##N##SamplerState;                                          \
    using DepthStencilState = ID3D##N##DepthStencilState;                                \
    using RasterizerState = ID3D##N##RasterizerState;                                    \
    using InputLayout = ID3D##N##InputLayout;                                            \
    using TextureDesc = D3D##N##_TEXTURE2D_DESC;                                         \
    using SubresourceData = D3D##N##_SUBRESOURCE_DATA;                                   \
    using ShaderResourceViewDesc = D3D##N##_SHADER_RESOURCE_VIEW_DESC;                   \
    using BufferDesc = D3D##N##_BUFFER_DESC;                                             \
    using SamplerDesc = D3D##N##_SAMPLER_DESC;                                           \
    using RasterizerDesc = D3D##N##_RASTERIZER_DESC;                                     \
    using DepthStencilDesc = D3D##N##_DEPTH_STENCIL_DESC;                                \
    using InputElementDesc = D3D##N##_INPUT_ELEMENT_DESC;                                \
    using Rect = D3D##N##_RECT;                                                          \
    static constexpr auto kUsageDefault = D3D##N##_USAGE_DEFAULT;                        \
    static constexpr auto kUsageDynamic = D3D##N##_USAGE_DYNAMIC;                        \
    static constexpr UINT kCpuAccessWrite = D3D##N##_CPU_ACCESS_WRITE;                   \
    static constexpr UINT kBindShaderResource = D3D##N##_BIND_SHADER_RESOURCE;           \
    static constexpr UINT kBindRenderTarget = D3D##N##_BIND_RENDER_TARGET;               \
    static constexpr UINT kBindDepthStencil = D3D##N##_BIND_DEPTH_STENCIL;               \
    static constexpr UINT kBindVertexBuffer = D3D##N##_BIND_VERTEX_BUFFER;               \
    static constexpr UINT kBindIndexBuffer = D3D##N##_BIND_INDEX_BUFFER;                 \
    static constexpr auto kSrvTexture2D = D3D##N##_SRV_DIMENSION_TEXTURE2D;              \
    static constexpr auto kSrvTextureCube = D3D##N##_SRV_DIMENSION_TEXTURECUBE;          \
    static constexpr UINT kMiscTextureCube = D3D##N##_RESOURCE_MISC_TEXTURECUBE;         \
    static constexpr UINT kClearDepthStencil = D3D##N##_CLEAR_DEPTH | D3D##N##_CLEAR_STENCIL; \
    static constexpr auto kFillSolid = D3D##N##_FILL_SOLID;                              \
    static constexpr auto kFillWireframe = D3D##N##_FILL_WIREFRAME;                      \
    static constexpr auto kCullNone = D3D##N##_CULL_NONE;                                \
    static constexpr auto kCullBack = D3D##N##_CULL_BACK;                                \
    static constexpr auto kDepthWriteAll = D3D##N##_DEPTH_WRITE_MASK_ALL;                \
    static constexpr auto kComparisonLess = D3D##N##_COMPARISON_LESS;                    \
    static constexpr auto kComparisonAlways = D3D##N##_COMPARISON_ALWAYS;                \
    static constexpr auto kStencilKeep = D3D##N##_STENCIL_OP_KEEP;                       \
    static constexpr auto kStencilIncr = D3D##N##_STENCIL_OP_INCR;                       \
    static constexpr auto kStencilDecr = D3D##N##_STENCIL_OP_DECR;                       \
    static constexpr auto kFilterLinear = D3D##N##_FILTER_MIN_MAG_MIP_LINEAR;            \
    static constexpr auto kFilterPoint = D3D##N##_FILTER_MIN_MAG_MIP_POINT;              \
    static constexpr auto kFilterAnisotropic = D3D##N##_FILTER_ANISOTROPIC;              \
    static constexpr auto kAddressWrap = D3D##N##_TEXTURE_ADDRESS_WRAP;                  \
    static constexpr UINT kAppendAligned = D3D##N##_APPEND_ALIGNED_ELEMENT;              \
    static constexpr auto kPerVertexData = D3D##N##_INPUT_PER_VERTEX_DATA;               \
    static constexpr auto kTriangleList = D3D##N##_PRIMITIVE_TOPOLOGY_TRIANGLELIST;      \
    using Viewport = D3D##N##_VIEWPORT;                                                  \
    static constexpr const wchar_t* kName = L"D3D" #N;                                   \
    static constexpr const wchar_t* kTextureSource = L"OZSurfaceD3D" #N "::_CreateTextureD3D" #N; \
    static constexpr const wchar_t* kBackEndClass = L"OZWinGLD3D" #N;                    \
    static constexpr const wchar_t* kStrategyClass = L"OZCgStrategyD3D" #N;              \
    static constexpr auto cgSetDevice = &cgD3D##N##SetDevice;                            \
    static constexpr auto cgRegisterStates = &cgD3D##N##RegisterStates;                  \
    static constexpr auto cgLatestVertexProfile = &cgD3D##N##GetLatestVertexProfile;     \
    static constexpr auto cgLatestPixelProfile = &cgD3D##N##GetLatestPixelProfile;       \
    static constexpr auto cgLoadProgram = &cgD3D##N##LoadProgram;                        \
    static constexpr auto cgSignatureByPass = &cgD3D##N##GetIASignatureByPass;           \
    static constexpr auto cgBindProgram = &cgD3D##N##BindProgram;                        \
    static std::atomic<uint32_t>& CgUseCount() { return _nCgUseD3D##N; }               \
    /* Defined with each generation's back end. */                                       \
    static Viewport ViewportOf(const RECT6& arg_rViewport);                              \
    static HRESULT CreateSourceOverBlend(Device& arg_rDevice, BlendState** arg_ppiState);
// clang-format on

namespace WINGL {

// A failure's log entry as one generation words it.
struct OZDxLogText
{
    uint32_t nLevel;
    const wchar_t* pszText;
};

template <class T> void _ReleaseComDx(T*& arg_rpi)
{
    if (arg_rpi)
    {
        arg_rpi->Release();
        arg_rpi = nullptr;
    }
}

// Direct3D 10: the device itself takes the pipeline calls.
struct OZDx10
{
    OZ_DX_NAMES(10)
    using Context = ID3D10Device;
    // The Cg runtime refusing the device, as this generation words it in the log.
    static constexpr const wchar_t* kCgSetDeviceFailed =
        L"cgD3D10SetDevice(_cgContext, &_riWinGL.Device()) == D3D_OK -> Can't set Device for D3D10";

    static void* MapBuffer(Context&, Buffer* arg_piBuffer)
    {
        void* pData = nullptr;
        return arg_piBuffer->Map(D3D10_MAP_WRITE_DISCARD, 0, &pData) == S_OK ? pData : nullptr;
    }
    static void UnmapBuffer(Context&, Buffer* arg_piBuffer) { arg_piBuffer->Unmap(); }
    using MappedTexture = D3D10_MAPPED_TEXTURE2D;
    static HRESULT MapTexture(Context&, Texture2D* arg_piTexture, MappedTexture& arg_rMapped)
    {
        return arg_piTexture->Map(0, D3D10_MAP_WRITE_DISCARD, 0, &arg_rMapped);
    }
    static void UnmapTexture(Context&, Texture2D* arg_piTexture) { arg_piTexture->Unmap(0); }
    // An event that the device signals once it has done everything before it.
    using Query = ID3D10Query;
    static HRESULT CreateDoneEvent(Device& arg_rDevice, Query** arg_ppiQuery)
    {
        const D3D10_QUERY_DESC sDesc = {D3D10_QUERY_EVENT, 0};
        return arg_rDevice.CreateQuery(&sDesc, arg_ppiQuery);
    }
    static void EndQuery(Context&, Query* arg_piQuery) { arg_piQuery->End(); }
    // S_OK once signalled, S_FALSE before; never makes the device start queued work.
    static HRESULT PollQuery(Context&, Query* arg_piQuery)
    {
        BOOL bDone = FALSE;
        return arg_piQuery->GetData(&bDone, sizeof(bDone), D3D10_ASYNC_GETDATA_DONOTFLUSH);
    }

    // A texture the device refuses, as this generation words it in the log.
    static constexpr OZDxLogText kTextureFailed = {
        OZLog::kError,
        L"_Device().CreateTexture2D(&sTextureDesc, (_piSurfProtoCPU) ? &sInitData : NULL, &_piD3D10Texture) "
        L"== S_OK -> Can't create Texture for D3D10"};
};

// Direct3D 11: pipeline calls go on the immediate context.
struct OZDx11
{
    OZ_DX_NAMES(11)
    using Context = ID3D11DeviceContext;
    // The Cg runtime refusing the device, as this generation words it in the log.
    static constexpr const wchar_t* kCgSetDeviceFailed =
        L"cgD3D11SetDevice(_cgContext, &_riWinGL.Device()) == D3D_OK -> Can't se tDevice for D3D11";

    static void* MapBuffer(Context& arg_rContext, Buffer* arg_piBuffer)
    {
        D3D11_MAPPED_SUBRESOURCE sMapped = {};
        return arg_rContext.Map(arg_piBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &sMapped) == S_OK ? sMapped.pData
                                                                                               : nullptr;
    }
    static void UnmapBuffer(Context& arg_rContext, Buffer* arg_piBuffer) { arg_rContext.Unmap(arg_piBuffer, 0); }
    using MappedTexture = D3D11_MAPPED_SUBRESOURCE;
    static HRESULT MapTexture(Context& arg_rContext, Texture2D* arg_piTexture, MappedTexture& arg_rMapped)
    {
        return arg_rContext.Map(arg_piTexture, 0, D3D11_MAP_WRITE_DISCARD, 0, &arg_rMapped);
    }
    static void UnmapTexture(Context& arg_rContext, Texture2D* arg_piTexture) { arg_rContext.Unmap(arg_piTexture, 0); }
    // An event that the device signals once it has done everything before it.
    using Query = ID3D11Query;
    static HRESULT CreateDoneEvent(Device& arg_rDevice, Query** arg_ppiQuery)
    {
        const D3D11_QUERY_DESC sDesc = {D3D11_QUERY_EVENT, 0};
        return arg_rDevice.CreateQuery(&sDesc, arg_ppiQuery);
    }
    static void EndQuery(Context& arg_rContext, Query* arg_piQuery) { arg_rContext.End(arg_piQuery); }
    // S_OK once signalled, S_FALSE before; never makes the device start queued work.
    static HRESULT PollQuery(Context& arg_rContext, Query* arg_piQuery)
    {
        BOOL bDone = FALSE;
        return arg_rContext.GetData(arg_piQuery, &bDone, sizeof(bDone), D3D11_ASYNC_GETDATA_DONOTFLUSH);
    }

    // A texture the device refuses, as this generation words it in the log.
    static constexpr OZDxLogText kTextureFailed = {
        OZLog::kWarning,
        L"_Device().CreateTexture2D(&sTextureDesc, (_piSurfProtoCPU) ? &sInitData : 0, &_piD3D11Texture) "
        L"== ((HRESULT)0L) -> Can't create Texture for D3D11"};
};

}   // namespace WINGL
