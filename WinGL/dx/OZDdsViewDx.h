#pragma once
// A DDS image (2D or cube map, with its mip chain) made into a texture and its shader-resource view
// on a Direct3D 10 or 11 device, through the project's own reader (the system's file loaders are
// not used).
#include "WinGL/d3d11/OZDdsReader.h"
#include "WinGL/dx/OZDxApi.h"

#include <vector>

namespace WINGL {

// The view (which keeps the texture); null when the device refuses either.
template <class Api>
typename Api::ShaderResourceView* _CreateDdsViewDx(typename Api::Device* arg_piDevice, const DDSIMAGE& arg_rImage)
{
    std::vector<typename Api::SubresourceData> vInitData(arg_rImage.levels.size());
    for (size_t i = 0; i < arg_rImage.levels.size(); ++i)
    {
        vInitData[i].pSysMem = arg_rImage.data.data() + arg_rImage.levels[i].nOffset;
        vInitData[i].SysMemPitch = arg_rImage.levels[i].nRowPitch;
        vInitData[i].SysMemSlicePitch = arg_rImage.levels[i].nSize;
    }
    const bool bCube = arg_rImage.nFaces == 6;
    typename Api::TextureDesc sDesc = {};
    sDesc.Width = arg_rImage.nWidth;
    sDesc.Height = arg_rImage.nHeight;
    sDesc.MipLevels = arg_rImage.nMipLevels;
    sDesc.ArraySize = arg_rImage.nFaces;
    sDesc.Format = static_cast<DXGI_FORMAT>(arg_rImage.nFormat);
    sDesc.SampleDesc = {1, 0};
    sDesc.Usage = Api::kUsageDefault;
    sDesc.BindFlags = Api::kBindShaderResource;
    sDesc.MiscFlags = bCube ? Api::kMiscTextureCube : 0;
    typename Api::Texture2D* piTexture = nullptr;
    if (arg_piDevice->CreateTexture2D(&sDesc, vInitData.data(), &piTexture) != S_OK || !piTexture)
        return nullptr;
    typename Api::ShaderResourceViewDesc sViewDesc = {};
    sViewDesc.Format = sDesc.Format;
    if (bCube)
    {
        sViewDesc.ViewDimension = Api::kSrvTextureCube;
        sViewDesc.TextureCube.MipLevels = arg_rImage.nMipLevels;
    }
    else
    {
        sViewDesc.ViewDimension = Api::kSrvTexture2D;
        sViewDesc.Texture2D.MipLevels = arg_rImage.nMipLevels;
    }
    typename Api::ShaderResourceView* piView = nullptr;
    if (arg_piDevice->CreateShaderResourceView(piTexture, &sViewDesc, &piView) != S_OK)
        piView = nullptr;
    // The view keeps the texture.
    piTexture->Release();
    return piView;
}

// The same from a file; null (and nothing made) when the file is missing, not a supported DDS
// image, or the device refuses it.
template <class Api>
typename Api::ShaderResourceView* _CreateDdsViewDx(typename Api::Device* arg_piDevice, const OZStrW& arg_sPath)
{
    DDSIMAGE oImage;
    if (!arg_piDevice || !OZDdsReader::ReadFile(arg_sPath, oImage))
        return nullptr;
    return _CreateDdsViewDx<Api>(arg_piDevice, oImage);
}

}   // namespace WINGL
