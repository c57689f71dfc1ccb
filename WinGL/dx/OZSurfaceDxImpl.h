#pragma once
// The member definitions of OZSurfaceDx and OZDefSurfaceDx, included where a generation's surfaces
// are instantiated.
#include "WinGL/WinGLDxgi.h"
#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/dx/OZDdsViewDx.h"
#include "WinGL/dx/OZSurfaceDx.h"
#include "WinGL/dx/OZWinGLDx.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"

#include <algorithm>
#include <vector>

namespace WINGL {

template <class Api>
OZSurfaceDx<Api>::OZSurfaceDx(OZWinGLDx<Api>* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight,
                              uint32_t arg_bOwnerCounted)
    : OZSurface(arg_pOwner, arg_nWidth, arg_nHeight, kAlphaTransparent, arg_bOwnerCounted)
{
}

template <class Api> OZSurfaceDx<Api>::~OZSurfaceDx()
{
    // A surface that dies locked gives the lock word back, or the back end stays locked for good.
    if (OZWinGLDx<Api>* pOwner = GetOwnerDx())
    {
        if (_bMapped && _piTexture)
            Api::UnmapTexture(*pOwner->GetContext(), _piTexture);
        for (; _nLocks > 0; --_nLocks)
            pOwner->Unlock();
    }
    _ReleasePrototype();
    _ReleaseTexture();
    _ReleaseTargetViews();
}

template <class Api> OZWinGLDx<Api>* OZSurfaceDx<Api>::GetOwnerDx() const
{
    return static_cast<OZWinGLDx<Api>*>(GetOwner());
}

template <class Api> void OZSurfaceDx<Api>::_ReleasePrototype()
{
    if (_piSurfProtoCPU)
    {
        _piSurfProtoCPU->Release();
        _piSurfProtoCPU = nullptr;
    }
}

template <class Api> void OZSurfaceDx<Api>::_ReleaseTexture()
{
    _ReleaseComDx(_piTexture);
    _ReleaseComDx(_piSRV);
}

template <class Api> void OZSurfaceDx<Api>::_ReleaseTargetViews()
{
    _ReleaseComDx(_piRTV);
    _ReleaseComDx(_piDSV);
}

template <class Api> void OZSurfaceDx<Api>::_OnOwnerLost()
{
    // The device goes with the back end: nothing of it may outlive it here.
    _ReleaseTexture();
    _ReleaseTargetViews();
    _bMapped = 0;
    _oMapped = LOCKRECT{nullptr, 0, 0};
    // The lock word goes with the back end.
    _nLocks = 0;
}

template <class Api> OZSurfaceCPU* OZSurfaceDx<Api>::_NewPrototype(int32_t arg_nWidth, int32_t arg_nHeight)
{
    return new OZSurfaceCPU(GetOwner(), arg_nWidth, arg_nHeight, IsOwnerCounted());
}

// ---- Storage ----

template <class Api> typename Api::TextureDesc OZSurfaceDx<Api>::_TextureDesc(DXGI_FORMAT arg_eFormat) const
{
    typename Api::TextureDesc sDesc = {};
    sDesc.Width = _nWidth;
    sDesc.Height = _nHeight;
    sDesc.MipLevels = 1;
    sDesc.ArraySize = 1;
    sDesc.Format = arg_eFormat;
    sDesc.SampleDesc = GetOwnerDx()->GetSampleDesc();
    return sDesc;
}

template <class Api> void OZSurfaceDx<Api>::_CreateTextureDx(uint32_t arg_bDynamic)
{
    _ReleaseTexture();
    OZWinGLDx<Api>* pOwner = GetOwnerDx();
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
    typename Api::SubresourceData sInitData = {};
    bool bInitData = false;
    if (_piSurfProtoCPU && !arg_bDynamic && _RgbaPixels(_piSurfProtoCPU, vPixels))
    {
        sInitData.pSysMem = vPixels.data();
        sInitData.SysMemPitch = _nWidth * 4;
        bInitData = true;
    }

    typename Api::TextureDesc sTextureDesc = _TextureDesc(DXGI_FORMAT_R8G8B8A8_UNORM);
    sTextureDesc.Usage = arg_bDynamic ? Api::kUsageDynamic : Api::kUsageDefault;
    sTextureDesc.CPUAccessFlags = arg_bDynamic ? Api::kCpuAccessWrite : 0;
    sTextureDesc.BindFlags = Api::kBindShaderResource | (_bTarget ? Api::kBindRenderTarget : 0);
    if (pOwner->Device().CreateTexture2D(&sTextureDesc, bInitData ? &sInitData : nullptr, &_piTexture) != S_OK)
    {
        _piTexture = nullptr;
        OZLog::Write(0, Api::kTextureFailed.pszText, Api::kTextureSource, __LINE__, Api::kTextureFailed.nLevel);
        return;
    }
    _ReleasePrototype();
    typename Api::TextureDesc sCreated = {};
    _piTexture->GetDesc(&sCreated);
    typename Api::ShaderResourceViewDesc sViewDesc = {};
    sViewDesc.Format = sCreated.Format;
    sViewDesc.ViewDimension = Api::kSrvTexture2D;
    sViewDesc.Texture2D.MostDetailedMip = sCreated.MipLevels - 1;
    sViewDesc.Texture2D.MipLevels = static_cast<UINT>(-1);
    if (pOwner->Device().CreateShaderResourceView(_piTexture, &sViewDesc, &_piSRV) != S_OK)
        _piSRV = nullptr;
}

template <class Api> void OZSurfaceDx<Api>::_Create()
{
    _CreateTextureDx(0);
}

template <class Api> void OZSurfaceDx<Api>::_Update()
{
    if (_nDirty & (kDirtySize | kDirtyImage | kDirtyTarget))
        _Create();
    if (_nDirty & (kDirtySize | kDirtyTarget))
        _CreateRenderTarget();
    _nDirty = 0;
}

template <class Api> void OZSurfaceDx<Api>::_CreateRenderTarget()
{
    _ReleasePrototype();
    _ReleaseTargetViews();
    OZWinGLDx<Api>* pOwner = GetOwnerDx();
    if (!pOwner || !pOwner->GetDevice() || !_bTarget || _nWidth == 0 || _nHeight == 0 || !_piTexture)
        return;
    if (pOwner->Device().CreateRenderTargetView(_piTexture, nullptr, &_piRTV) != S_OK)
        _piRTV = nullptr;
    if (_bDepth)
    {
        typename Api::TextureDesc sDepthDesc = _TextureDesc(DXGI_FORMAT_D24_UNORM_S8_UINT);
        sDepthDesc.Usage = Api::kUsageDefault;
        sDepthDesc.BindFlags = Api::kBindDepthStencil;
        Texture2D* piDepth = nullptr;
        if (pOwner->Device().CreateTexture2D(&sDepthDesc, nullptr, &piDepth) == S_OK && piDepth)
        {
            // The view keeps the depth texture.
            if (pOwner->Device().CreateDepthStencilView(piDepth, nullptr, &_piDSV) != S_OK)
                _piDSV = nullptr;
            piDepth->Release();
        }
    }
    _Reset();
}

template <class Api> uint32_t OZSurfaceDx<Api>::_BindTarget()
{
    OZWinGLDx<Api>* pOwner = GetOwnerDx();
    if (!_piRTV || !pOwner)
        return 0;
    pOwner->GetContext()->OMSetRenderTargets(1, &_piRTV, _piDSV);
    return 1;
}

template <class Api> void OZSurfaceDx<Api>::Clear()
{
    if (_piSurfProtoCPU)
        _piSurfProtoCPU->Clear();
    OZWinGLDx<Api>* pOwner = GetOwnerDx();
    if (!_bTarget || !_piRTV || !pOwner)
        return;
    const float afTransparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float afOpaque[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    pOwner->GetContext()->ClearRenderTargetView(_piRTV, _nAlphaMode == kAlphaOpaque ? afOpaque : afTransparent);
    if (_piDSV)
        pOwner->GetContext()->ClearDepthStencilView(_piDSV, Api::kClearDepthStencil, 1.0f, 0);
}

// ---- Pixel access ----

template <class Api> void OZSurfaceDx<Api>::Lock(LOCKRECT& arg_rLock)
{
    // Callers test the data pointer: a surface that gives no access hands out none.
    arg_rLock = LOCKRECT{nullptr, 0, 0};
    OZWinGLDx<Api>* pOwner = GetOwnerDx();
    if (!pOwner)
        return;
    pOwner->Lock();
    // A nested lock hands out the mapping the first one made.
    if (_nLocks++ > 0)
    {
        arg_rLock = _oMapped;
        return;
    }
    if (_nDirty)
    {
        _nDirty = 0;
        _CreateTextureDx(1);
    }
    if (!_piTexture)
        return;
    typename Api::MappedTexture sMapped = {};
    if (Api::MapTexture(*pOwner->GetContext(), _piTexture, sMapped) != S_OK)
        return;
    _bMapped = 1;
    _oMapped = LOCKRECT{sMapped.pData, sMapped.RowPitch, 0};
    arg_rLock = _oMapped;
}

template <class Api> void OZSurfaceDx<Api>::Unlock()
{
    OZWinGLDx<Api>* pOwner = GetOwnerDx();
    // Only what this surface locked is given back: the back end's own lock is not its to free.
    if (!pOwner || _nLocks == 0)
        return;
    if (--_nLocks == 0)
    {
        if (_bMapped && _piTexture)
            Api::UnmapTexture(*pOwner->GetContext(), _piTexture);
        _bMapped = 0;
        _oMapped = LOCKRECT{nullptr, 0, 0};
    }
    pOwner->Unlock();
}

// ---- Loading ----

template <class Api>
uint32_t OZSurfaceDx<Api>::LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (arg_sPath.empty())
        return 0;
    _ReleasePrototype();
    if (OZFileSystem::GetExtension(arg_sPath, 0) == L"dds")
    {
        // The image becomes the drawn view at once; size and dirty bits stay as they were.
        OZWinGLDx<Api>* pOwner = GetOwnerDx();
        if (!pOwner || !pOwner->GetDevice())
            return 0;
        ShaderResourceView* piView = _CreateDdsViewDx<Api>(pOwner->GetDevice(), arg_sPath);
        if (!piView)
            return 0;
        _ReleaseTexture();
        _piSRV = piView;
        return 1;
    }
    _piSurfProtoCPU = _NewPrototype(0, 0);
    return _AdoptLoadedPrototype(_piSurfProtoCPU->LoadFromFile(arg_sPath, arg_nWidth, arg_nHeight));
}

template <class Api>
uint32_t OZSurfaceDx<Api>::LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (!arg_piStream)
        return 0;
    _ReleasePrototype();
    _piSurfProtoCPU = _NewPrototype(0, 0);
    return _AdoptLoadedPrototype(_piSurfProtoCPU->LoadFromStream(arg_piStream, arg_nWidth, arg_nHeight));
}

template <class Api> uint32_t OZSurfaceDx<Api>::_AdoptLoadedPrototype(uint32_t arg_bLoaded)
{
    if (!arg_bLoaded)
    {
        _ReleasePrototype();
        return 0;
    }
    Resize(static_cast<int32_t>(_piSurfProtoCPU->GetWidth()), static_cast<int32_t>(_piSurfProtoCPU->GetHeight()),
           _piSurfProtoCPU->GetAlphaMode());
    _nDirty |= kDirtyImage;
    return 1;
}

// ---- Drawing into the image ----

template <class Api> OZSurfaceCPU* OZSurfaceDx<Api>::_DrawingPrototype()
{
    if (!_piSurfProtoCPU)
    {
        _piSurfProtoCPU = _NewPrototype(static_cast<int32_t>(_nWidth), static_cast<int32_t>(_nHeight));
        _piSurfProtoCPU->Clear();
    }
    _nDirty |= kDirtyImage;
    return _piSurfProtoCPU;
}

template <class Api> void OZSurfaceDx<Api>::DrawText(OZText& arg_rText)
{
    _DrawingPrototype()->DrawText(arg_rText);
}

template <class Api>
void OZSurfaceDx<Api>::DrawLines(const float* arg_pfPoints, uint32_t arg_nCount, const uint32_t* arg_pnColor,
                                 uint32_t arg_nMode)
{
    _DrawingPrototype()->DrawLines(arg_pfPoints, arg_nCount, arg_pnColor, arg_nMode);
}

template <class Api>
void OZSurfaceDx<Api>::FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                                const uint32_t* arg_pnColor)
{
    _DrawingPrototype()->FillRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight, arg_pnColor);
}

// ---- Window surface ----

template <class Api>
OZDefSurfaceDx<Api>::OZDefSurfaceDx(OZWinGLDx<Api>* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight,
                                    uint32_t arg_nProjectionMode)
    : OZSurfaceDx<Api>(arg_pOwner, arg_nWidth, arg_nHeight, 0)
{
    this->_nProjectionMode = arg_nProjectionMode;
}

template <class Api> void OZDefSurfaceDx<Api>::_Create()
{
    using Texture2D = typename Api::Texture2D;
    this->_ReleaseTexture();
    OZWinGLDx<Api>* pOwner = this->GetOwnerDx();
    if (!pOwner || !pOwner->GetSwapChain() || this->_nWidth == 0 || this->_nHeight == 0)
        return;
    // One buffer, as made: with more, the buffer drawn next would hold an older frame.
    pOwner->GetSwapChain()->ResizeBuffers(1, this->_nWidth, this->_nHeight, DXGI_FORMAT_R8G8B8A8_UNORM, 0);
    if (pOwner->GetSwapChain()->GetBuffer(0, __uuidof(Texture2D), reinterpret_cast<void**>(&this->_piTexture)) != S_OK)
        this->_piTexture = nullptr;
}

template <class Api> void OZDefSurfaceDx<Api>::Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode)
{
    const uint32_t nWidth = static_cast<uint32_t>(std::max(arg_nWidth, 0));
    const uint32_t nHeight = static_cast<uint32_t>(std::max(arg_nHeight, 0));
    if (nWidth == this->_nWidth && nHeight == this->_nHeight)
        return;
    this->_nAlphaMode = arg_nAlphaMode;
    this->_nWidth = nWidth;
    this->_nHeight = nHeight;
    OZWinGLDx<Api>* pOwner = this->GetOwnerDx();
    if (!pOwner || !pOwner->GetContext())
        return;
    // The swap chain resizes only when nothing refers to its buffers any more.
    pOwner->GetContext()->OMSetRenderTargets(0, nullptr, nullptr);
    this->_ReleasePrototype();
    this->_ReleaseTexture();
    this->_ReleaseTargetViews();
    _Create();
    this->_CreateRenderTarget();
    pOwner->GetContext()->OMSetRenderTargets(1, &this->_piRTV, this->_piDSV);
}

}   // namespace WINGL
