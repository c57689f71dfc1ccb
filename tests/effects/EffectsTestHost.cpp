/*
 * Runs effects on a Direct3D 11 device without a window, drawing into an offscreen texture whose
 * pixels can be read back. The constructor builds the target and leaves it bound with fixed blend
 * and rasterizer state, which later draws rely on without setting it again. A draw applies the top
 * effect, which can fetch its texture through the surface's view, then sends four vertices. The
 * target starts with undefined contents, so clear it before relying on pixels no draw has covered.
 */
#include "EffectsTestHost.h"

#include "WinGL/WinGLTypes.h"
#include "support/OZD3D11Readback.h"

#include <cstring>

namespace EffectsTest {

TextureSurface::~TextureSurface()
{
    if (_pView)
        _pView->Release();
    if (_pTexture)
        _pTexture->Release();
}

// The vector must hold width x height x 4 bytes, as its size is not checked. Direct3D copies them
// during creation, so the caller may free them afterwards. On failure the view stays null.
bool TextureSurface::SetPixels(ID3D11Device* arg_pDevice, const std::vector<uint8_t>& arg_rvPixels)
{
    D3D11_TEXTURE2D_DESC oDesc = {};
    oDesc.Width = _nWidth;
    oDesc.Height = _nHeight;
    oDesc.MipLevels = 1;
    oDesc.ArraySize = 1;
    oDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    oDesc.SampleDesc.Count = 1;
    oDesc.Usage = D3D11_USAGE_DEFAULT;
    oDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    // The second field is the row pitch: a 16-pixel row takes 64 bytes, with no padding.
    D3D11_SUBRESOURCE_DATA oData = {arg_rvPixels.data(), _nWidth * 4, 0};
    if (FAILED(arg_pDevice->CreateTexture2D(&oDesc, &oData, &_pTexture)))
        return false;
    return SUCCEEDED(arg_pDevice->CreateShaderResourceView(_pTexture, nullptr, &_pView));
}

HostD3D11::HostD3D11(ID3D11Device* arg_pDevice, uint32_t arg_nShaderModel, uint32_t arg_nWidth, uint32_t arg_nHeight,
                     bool arg_bDefaultEffect)
    : OZWinGL(nullptr), _pDevice(arg_pDevice), _nWidth(arg_nWidth), _nHeight(arg_nHeight)
{
    // Takes the host's own reference, which the destructor gives back; the caller keeps its own.
    _pDevice->AddRef();
    _pDevice->GetImmediateContext(&_pContext);
    _nShaderModel = arg_nShaderModel;
    D3D11_SAMPLER_DESC oSampler = {};
    oSampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    oSampler.AddressU = oSampler.AddressV = oSampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    oSampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
    oSampler.MaxLOD = D3D11_FLOAT32_MAX;
    // Direct3D may return one shared object for identical descriptions, but each call adds a
    // reference, so all six entries are released separately.
    for (ID3D11SamplerState*& p : _apSamplers)
        _pDevice->CreateSamplerState(&oSampler, &p);

    D3D11_TEXTURE2D_DESC oDesc = {};
    oDesc.Width = arg_nWidth;
    oDesc.Height = arg_nHeight;
    oDesc.MipLevels = 1;
    oDesc.ArraySize = 1;
    oDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    oDesc.SampleDesc.Count = 1;
    oDesc.Usage = D3D11_USAGE_DEFAULT;
    oDesc.BindFlags = D3D11_BIND_RENDER_TARGET;
    _pDevice->CreateTexture2D(&oDesc, nullptr, &_pTarget);
    _pDevice->CreateRenderTargetView(_pTarget, nullptr, &_pTargetView);
    D3D11_BLEND_DESC oBlend = {};
    // Blending stays off from the zeroed description, so shader output replaces the target's
    // pixels. The mask must be set, since zero would write no channel.
    oBlend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    _pDevice->CreateBlendState(&oBlend, &_pBlend);
    D3D11_RASTERIZER_DESC oRaster = {};
    oRaster.FillMode = D3D11_FILL_SOLID;
    oRaster.CullMode = D3D11_CULL_NONE;
    oRaster.DepthClipEnable = FALSE;
    _pDevice->CreateRasterizerState(&oRaster, &_pRaster);
    _pContext->OMSetRenderTargets(1, &_pTargetView, nullptr);
    _pContext->OMSetBlendState(_pBlend, nullptr, 0xFFFFFFFF);
    _pContext->RSSetState(_pRaster);

    // The window surface stands for the target texture.
    _InstallWindowSurface(
        new TextureSurface(this, static_cast<int32_t>(arg_nWidth), static_cast<int32_t>(arg_nHeight), 0), 1, 0);
    _bIsValid = arg_bDefaultEffect ? _InstallDefaultEffect() : 1;
}

HostD3D11::~HostD3D11()
{
    // Must come first, while the device, the context and this class's overrides still exist.
    _Teardown();
    for (ID3D11SamplerState* p : _apSamplers)
        if (p)
            p->Release();
    if (_pRaster)
        _pRaster->Release();
    if (_pBlend)
        _pBlend->Release();
    if (_pTargetView)
        _pTargetView->Release();
    if (_pTarget)
        _pTarget->Release();
    // The context holds references to what is bound, so the target and states released above can
    // live on until this unbinds them.
    _pContext->ClearState();
    _pContext->Release();
    _pDevice->Release();
}

ID3D11ShaderResourceView* HostD3D11::_TextureView(WINGL::ISurface* arg_piSurface)
{
    // Null, or a surface of another class, gives a null view. The returned pointer carries no
    // added reference.
    TextureSurface* pSurface = dynamic_cast<TextureSurface*>(arg_piSurface);
    return pSurface ? pSurface->GetView() : nullptr;
}

void HostD3D11::_ApplyViewport(const WINGL::RECT6& arg_rViewport)
{
    D3D11_VIEWPORT oViewport = {static_cast<float>(arg_rViewport.left),
                                static_cast<float>(arg_rViewport.top),
                                static_cast<float>(arg_rViewport.width),
                                static_cast<float>(arg_rViewport.height),
                                0.0f,
                                1.0f};
    _pContext->RSSetViewports(1, &oViewport);
}

bool HostD3D11::DrawQuad(const WINGL::MATERIAL& arg_rMaterial, const float arg_afColor[4])
{
    // The effect has already been applied when this returns false; only the update and the draw
    // are skipped.
    if (!(_ApplyEffect(arg_rMaterial) & WINGL::kFxTextureBound))
        return false;
    _UpdateEffect();
    // The target's orthographic projection maps (0, 0) .. (width, height) onto the viewport.
    const float w = static_cast<float>(_nWidth), h = static_cast<float>(_nHeight);
    // Each row is x, y, u, v in strip order: an 8 x 4 target gives (0,0), (8,0), (0,4), (8,4), two
    // triangles sharing the middle two corners.
    const float aafCorners[4][4] = {{0, 0, 0, 0}, {w, 0, 1, 0}, {0, h, 0, 1}, {w, h, 1, 1}};
    WINGL::VERTEX aoVertices[4];
    for (int i = 0; i < 4; ++i)
    {
        WINGL::VERTEX& v = aoVertices[i];
        v.position[0] = aafCorners[i][0];
        v.position[1] = aafCorners[i][1];
        v.position[2] = 0.0f;
        v.texcoord[0] = aafCorners[i][2];
        v.texcoord[1] = aafCorners[i][3];
        std::memcpy(v.color, arg_afColor, sizeof(v.color));
        v.normal[0] = v.normal[1] = 0.0f;
        v.normal[2] = 1.0f;
    }
    D3D11_BUFFER_DESC oDesc = {};
    oDesc.ByteWidth = sizeof(aoVertices);
    oDesc.Usage = D3D11_USAGE_DEFAULT;
    oDesc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    D3D11_SUBRESOURCE_DATA oData = {aoVertices, 0, 0};
    ID3D11Buffer* pBuffer = nullptr;
    if (FAILED(_pDevice->CreateBuffer(&oDesc, &oData, &pBuffer)))
        return false;
    const UINT nStride = sizeof(WINGL::VERTEX), nOffset = 0;
    _pContext->IASetVertexBuffers(0, 1, &pBuffer, &nStride, &nOffset);
    _pContext->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
    _pContext->Draw(4, 0);
    // The context keeps its own reference to the bound buffer, so dropping this one after the draw
    // is enough.
    pBuffer->Release();
    return true;
}

std::vector<uint8_t> HostD3D11::ReadTarget()
{
    return OZD3D11Readback::Read(_pDevice, _pTarget);
}

void HostD3D11::ClearTarget()
{
    // Alpha is zero too, and the clear covers the whole target whatever the viewport.
    const float afClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    _pContext->ClearRenderTargetView(_pTargetView, afClear);
}

}   // namespace EffectsTest
