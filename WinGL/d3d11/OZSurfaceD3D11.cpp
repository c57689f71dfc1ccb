#include "WinGL/d3d11/OZSurfaceD3D11.h"

#include "WinGL/WinGLDxgi.h"
#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/d3d11/OZWinGLD3D11.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"

#include <algorithm>
#include <vector>

namespace WINGL {

namespace {

template <class T> void ReleaseCom(T*& arg_rpi)
{
    if (arg_rpi)
    {
        arg_rpi->Release();
        arg_rpi = nullptr;
    }
}

}   // namespace

OZSurfaceD3D11::OZSurfaceD3D11(OZWinGLD3D11* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight,
                               uint32_t arg_bOwnerCounted)
    : OZSurface(arg_pOwner, arg_nWidth, arg_nHeight, kAlphaTransparent, arg_bOwnerCounted)
{
}

OZSurfaceD3D11::~OZSurfaceD3D11()
{
    if (_bMapped && _piD3D11Texture && GetOwnerD3D11())
        GetOwnerD3D11()->GetContext()->Unmap(_piD3D11Texture, 0);
    _ReleasePrototype();
    _ReleaseTexture();
    _ReleaseTargetViews();
}

OZWinGLD3D11* OZSurfaceD3D11::GetOwnerD3D11() const
{
    return static_cast<OZWinGLD3D11*>(GetOwner());
}

void OZSurfaceD3D11::_ReleasePrototype()
{
    if (_piSurfProtoCPU)
    {
        _piSurfProtoCPU->Release();
        _piSurfProtoCPU = nullptr;
    }
}

void OZSurfaceD3D11::_ReleaseTexture()
{
    ReleaseCom(_piD3D11Texture);
    ReleaseCom(_piD3D11SRV);
}

void OZSurfaceD3D11::_ReleaseTargetViews()
{
    ReleaseCom(_piD3D11RTV);
    ReleaseCom(_piD3D11DSV);
}

void OZSurfaceD3D11::_OnOwnerLost()
{
    // The device goes with the back end: nothing of it may outlive it here.
    _ReleaseTexture();
    _ReleaseTargetViews();
    _bMapped = 0;
}

OZSurfaceCPU* OZSurfaceD3D11::_NewPrototype(int32_t arg_nWidth, int32_t arg_nHeight)
{
    return new OZSurfaceCPU(GetOwner(), arg_nWidth, arg_nHeight, IsOwnerCounted());
}

// ---- Storage ----

void OZSurfaceD3D11::_CreateTextureD3D11(uint32_t arg_bDynamic)
{
    _ReleaseTexture();
    OZWinGLD3D11* pOwner = GetOwnerD3D11();
    if (!pOwner || !pOwner->GetDevice())
        return;
    if (_piSurfProtoCPU)
    {
        _nWidth = _piSurfProtoCPU->GetWidth();
        _nHeight = _piSurfProtoCPU->GetHeight();
        _nAlphaMode = _piSurfProtoCPU->GetAlphaMode();
    }
    if (_nWidth == 0 || _nHeight == 0)
        return;

    // The prototype's 0xAARRGGBB words become R, G, B, A bytes. A dynamic texture is written
    // through Lock, which discards what it held, so it starts without content.
    std::vector<uint32_t> vPixels;
    D3D11_SUBRESOURCE_DATA sInitData = {};
    bool bInitData = false;
    if (_piSurfProtoCPU && !arg_bDynamic && _RgbaPixels(_piSurfProtoCPU, vPixels))
    {
        sInitData.pSysMem = vPixels.data();
        sInitData.SysMemPitch = _nWidth * 4;
        bInitData = true;
    }

    D3D11_TEXTURE2D_DESC sTextureDesc = {};
    sTextureDesc.Width = _nWidth;
    sTextureDesc.Height = _nHeight;
    sTextureDesc.MipLevels = 1;
    sTextureDesc.ArraySize = 1;
    sTextureDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sTextureDesc.SampleDesc = pOwner->GetSampleDesc();
    sTextureDesc.Usage = arg_bDynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT;
    sTextureDesc.CPUAccessFlags = arg_bDynamic ? D3D11_CPU_ACCESS_WRITE : 0;
    sTextureDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE | (_bTarget ? D3D11_BIND_RENDER_TARGET : 0);
    if (pOwner->Device().CreateTexture2D(&sTextureDesc, bInitData ? &sInitData : nullptr, &_piD3D11Texture) != S_OK)
    {
        _piD3D11Texture = nullptr;
        OZLog::Write(0,
                     L"_Device().CreateTexture2D(&sTextureDesc, (_piSurfProtoCPU) ? &sInitData : 0, &_piD3D11Texture) "
                     L"== ((HRESULT)0L) -> Can't create Texture for D3D11",
                     L"OZSurfaceD3D11::_CreateTextureD3D11", __LINE__, OZLog::kWarning);
        return;
    }
    _ReleasePrototype();
    D3D11_TEXTURE2D_DESC sCreated = {};
    _piD3D11Texture->GetDesc(&sCreated);
    D3D11_SHADER_RESOURCE_VIEW_DESC sViewDesc = {};
    sViewDesc.Format = sCreated.Format;
    sViewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    sViewDesc.Texture2D.MostDetailedMip = sCreated.MipLevels - 1;
    sViewDesc.Texture2D.MipLevels = static_cast<UINT>(-1);
    if (pOwner->Device().CreateShaderResourceView(_piD3D11Texture, &sViewDesc, &_piD3D11SRV) != S_OK)
        _piD3D11SRV = nullptr;
}

void OZSurfaceD3D11::_Create()
{
    _CreateTextureD3D11(0);
}

void OZSurfaceD3D11::_Update()
{
    if (_nDirty & (kDirtySize | kDirtyImage | kDirtyTarget))
        _Create();
    if (_nDirty & (kDirtySize | kDirtyTarget))
        _CreateRenderTarget();
    _nDirty = 0;
}

void OZSurfaceD3D11::_CreateRenderTarget()
{
    _ReleasePrototype();
    _ReleaseTargetViews();
    OZWinGLD3D11* pOwner = GetOwnerD3D11();
    if (!pOwner || !pOwner->GetDevice() || !_bTarget || _nWidth == 0 || _nHeight == 0 || !_piD3D11Texture)
        return;
    if (pOwner->Device().CreateRenderTargetView(_piD3D11Texture, nullptr, &_piD3D11RTV) != S_OK)
        _piD3D11RTV = nullptr;
    if (_bDepth)
    {
        D3D11_TEXTURE2D_DESC sDepthDesc = {};
        sDepthDesc.Width = _nWidth;
        sDepthDesc.Height = _nHeight;
        sDepthDesc.MipLevels = 1;
        sDepthDesc.ArraySize = 1;
        sDepthDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
        sDepthDesc.SampleDesc = pOwner->GetSampleDesc();
        sDepthDesc.Usage = D3D11_USAGE_DEFAULT;
        sDepthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
        ID3D11Texture2D* piDepth = nullptr;
        if (pOwner->Device().CreateTexture2D(&sDepthDesc, nullptr, &piDepth) == S_OK && piDepth)
        {
            // The view keeps the depth texture.
            if (pOwner->Device().CreateDepthStencilView(piDepth, nullptr, &_piD3D11DSV) != S_OK)
                _piD3D11DSV = nullptr;
            piDepth->Release();
        }
    }
    _Reset();
}

uint32_t OZSurfaceD3D11::_BindTarget()
{
    OZWinGLD3D11* pOwner = GetOwnerD3D11();
    if (!_piD3D11RTV || !pOwner)
        return 0;
    pOwner->GetContext()->OMSetRenderTargets(1, &_piD3D11RTV, _piD3D11DSV);
    return 1;
}

void OZSurfaceD3D11::Clear()
{
    if (_piSurfProtoCPU)
        _piSurfProtoCPU->Clear();
    OZWinGLD3D11* pOwner = GetOwnerD3D11();
    if (!_bTarget || !_piD3D11RTV || !pOwner)
        return;
    const float afTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float afOpaque[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    pOwner->GetContext()->ClearRenderTargetView(_piD3D11RTV, _nAlphaMode == kAlphaOpaque ? afOpaque : afTransparent);
    if (_piD3D11DSV)
        pOwner->GetContext()->ClearDepthStencilView(_piD3D11DSV, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
}

// ---- Pixel access ----

void OZSurfaceD3D11::Lock(LOCKRECT& arg_rLock)
{
    // Callers test the data pointer: a surface that gives no access hands out none.
    arg_rLock.pData = nullptr;
    arg_rLock.nPitch = 0;
    arg_rLock.nOrder = 0;
    OZWinGLD3D11* pOwner = GetOwnerD3D11();
    if (!pOwner)
        return;
    pOwner->Lock();
    if (_nDirty)
    {
        _nDirty = 0;
        _CreateTextureD3D11(1);
    }
    if (!_piD3D11Texture)
        return;
    D3D11_MAPPED_SUBRESOURCE sMapped = {};
    if (pOwner->GetContext()->Map(_piD3D11Texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &sMapped) != S_OK)
        return;
    _bMapped = 1;
    arg_rLock.pData = sMapped.pData;
    arg_rLock.nPitch = sMapped.RowPitch;
}

void OZSurfaceD3D11::Unlock()
{
    OZWinGLD3D11* pOwner = GetOwnerD3D11();
    if (!pOwner)
        return;
    if (_bMapped && _piD3D11Texture)
        pOwner->GetContext()->Unmap(_piD3D11Texture, 0);
    _bMapped = 0;
    pOwner->Unlock();
}

// ---- Loading ----

uint32_t OZSurfaceD3D11::LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (arg_sPath.empty())
        return 0;
    _ReleasePrototype();
    if (OZFileSystem::GetExtension(arg_sPath, 0) == L"dds")
    {
        // The image becomes the drawn view at once; size and dirty bits stay as they were.
        OZWinGLD3D11* pOwner = GetOwnerD3D11();
        if (!pOwner || !pOwner->GetDevice())
            return 0;
        ID3D11ShaderResourceView* piView = _CreateDdsView(pOwner->GetDevice(), arg_sPath);
        if (!piView)
            return 0;
        _ReleaseTexture();
        _piD3D11SRV = piView;
        return 1;
    }
    _piSurfProtoCPU = _NewPrototype(0, 0);
    if (!_piSurfProtoCPU->LoadFromFile(arg_sPath, arg_nWidth, arg_nHeight))
        _ReleasePrototype();
    if (!_piSurfProtoCPU)
        return 0;
    Resize(static_cast<int32_t>(_piSurfProtoCPU->GetWidth()), static_cast<int32_t>(_piSurfProtoCPU->GetHeight()),
           _piSurfProtoCPU->GetAlphaMode());
    _nDirty |= kDirtyImage;
    return 1;
}

uint32_t OZSurfaceD3D11::LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (!arg_piStream)
        return 0;
    _ReleasePrototype();
    _piSurfProtoCPU = _NewPrototype(0, 0);
    if (!_piSurfProtoCPU->LoadFromStream(arg_piStream, arg_nWidth, arg_nHeight))
        _ReleasePrototype();
    if (!_piSurfProtoCPU)
        return 0;
    Resize(static_cast<int32_t>(_piSurfProtoCPU->GetWidth()), static_cast<int32_t>(_piSurfProtoCPU->GetHeight()),
           _piSurfProtoCPU->GetAlphaMode());
    _nDirty |= kDirtyImage;
    return 1;
}

// ---- Drawing into the image ----

OZSurfaceCPU* OZSurfaceD3D11::_DrawingPrototype()
{
    if (!_piSurfProtoCPU)
    {
        _piSurfProtoCPU = _NewPrototype(static_cast<int32_t>(_nWidth), static_cast<int32_t>(_nHeight));
        _piSurfProtoCPU->Clear();
    }
    _nDirty |= kDirtyImage;
    return _piSurfProtoCPU;
}

void OZSurfaceD3D11::DrawText(OZText& arg_rText)
{
    _DrawingPrototype()->DrawText(arg_rText);
}

void OZSurfaceD3D11::DrawLines(const float* arg_pfPoints, uint32_t arg_nCount, const uint32_t* arg_pnColor,
                               uint32_t arg_nMode)
{
    _DrawingPrototype()->DrawLines(arg_pfPoints, arg_nCount, arg_pnColor, arg_nMode);
}

void OZSurfaceD3D11::FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                              const uint32_t* arg_pnColor)
{
    _DrawingPrototype()->FillRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight, arg_pnColor);
}

// ---- Window surface ----

OZDefSurfaceD3D11::OZDefSurfaceD3D11(OZWinGLD3D11* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight,
                                     uint32_t arg_nProjectionMode)
    : OZSurfaceD3D11(arg_pOwner, arg_nWidth, arg_nHeight, 0)
{
    _nProjectionMode = arg_nProjectionMode;
}

void OZDefSurfaceD3D11::_Create()
{
    _ReleaseTexture();
    OZWinGLD3D11* pOwner = GetOwnerD3D11();
    if (!pOwner || !pOwner->GetSwapChain() || _nWidth == 0 || _nHeight == 0)
        return;
    pOwner->GetSwapChain()->ResizeBuffers(2, _nWidth, _nHeight, DXGI_FORMAT_R8G8B8A8_UNORM, 0);
    if (pOwner->GetSwapChain()->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&_piD3D11Texture)) !=
        S_OK)
        _piD3D11Texture = nullptr;
}

void OZDefSurfaceD3D11::Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode)
{
    const uint32_t nWidth = static_cast<uint32_t>(std::max(arg_nWidth, 0));
    const uint32_t nHeight = static_cast<uint32_t>(std::max(arg_nHeight, 0));
    if (nWidth == _nWidth && nHeight == _nHeight)
        return;
    _nAlphaMode = arg_nAlphaMode;
    _nWidth = nWidth;
    _nHeight = nHeight;
    OZWinGLD3D11* pOwner = GetOwnerD3D11();
    if (!pOwner || !pOwner->GetContext())
        return;
    // The swap chain resizes only when nothing refers to its buffers any more.
    pOwner->GetContext()->OMSetRenderTargets(0, nullptr, nullptr);
    _ReleasePrototype();
    _ReleaseTexture();
    _ReleaseTargetViews();
    _Create();
    _CreateRenderTarget();
    pOwner->GetContext()->OMSetRenderTargets(1, &_piD3D11RTV, _piD3D11DSV);
}

}   // namespace WINGL
