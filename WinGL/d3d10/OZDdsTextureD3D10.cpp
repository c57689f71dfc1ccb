// DDS files become Direct3D 10 textures through the project's own reader (the system's file
// loaders are not used).
#include "WinGL/d3d10/OZSurfaceD3D10.h"
#include "WinGL/d3d11/OZDdsReader.h"

#include <vector>

namespace WINGL {

namespace {

// The whole file; empty for a missing file or one larger than a texture file can be.
std::vector<uint8_t> ReadFileBytes(const OZStrW& arg_sPath)
{
    std::vector<uint8_t> vBytes;
    HANDLE hFile = CreateFileW(arg_sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return vBytes;
    LARGE_INTEGER nSize = {};
    if (GetFileSizeEx(hFile, &nSize) && nSize.QuadPart > 0 && nSize.QuadPart < (1LL << 31))
    {
        vBytes.resize(static_cast<size_t>(nSize.QuadPart));
        DWORD nRead = 0;
        if (!ReadFile(hFile, vBytes.data(), static_cast<DWORD>(vBytes.size()), &nRead, nullptr) ||
            nRead != vBytes.size())
            vBytes.clear();
    }
    CloseHandle(hFile);
    return vBytes;
}

}   // namespace

ID3D10ShaderResourceView* _CreateDdsView(ID3D10Device* arg_piDevice, const OZStrW& arg_sPath)
{
    if (!arg_piDevice)
        return nullptr;
    DDSIMAGE oImage;
    {
        const std::vector<uint8_t> vFile = ReadFileBytes(arg_sPath);
        if (!OZDdsReader::Read(vFile.data(), vFile.size(), oImage))
            return nullptr;
    }
    std::vector<D3D10_SUBRESOURCE_DATA> vInitData(oImage.levels.size());
    for (size_t i = 0; i < oImage.levels.size(); ++i)
    {
        vInitData[i].pSysMem = oImage.data.data() + oImage.levels[i].nOffset;
        vInitData[i].SysMemPitch = oImage.levels[i].nRowPitch;
        vInitData[i].SysMemSlicePitch = oImage.levels[i].nSize;
    }
    const bool bCube = oImage.nFaces == 6;
    D3D10_TEXTURE2D_DESC sDesc = {};
    sDesc.Width = oImage.nWidth;
    sDesc.Height = oImage.nHeight;
    sDesc.MipLevels = oImage.nMipLevels;
    sDesc.ArraySize = oImage.nFaces;
    sDesc.Format = static_cast<DXGI_FORMAT>(oImage.nFormat);
    sDesc.SampleDesc = {1, 0};
    sDesc.Usage = D3D10_USAGE_DEFAULT;
    sDesc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
    sDesc.MiscFlags = bCube ? D3D10_RESOURCE_MISC_TEXTURECUBE : 0;
    ID3D10Texture2D* piTexture = nullptr;
    if (arg_piDevice->CreateTexture2D(&sDesc, vInitData.data(), &piTexture) != S_OK || !piTexture)
        return nullptr;
    D3D10_SHADER_RESOURCE_VIEW_DESC sViewDesc = {};
    sViewDesc.Format = sDesc.Format;
    if (bCube)
    {
        sViewDesc.ViewDimension = D3D10_SRV_DIMENSION_TEXTURECUBE;
        sViewDesc.TextureCube.MipLevels = oImage.nMipLevels;
    }
    else
    {
        sViewDesc.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
        sViewDesc.Texture2D.MipLevels = oImage.nMipLevels;
    }
    ID3D10ShaderResourceView* piView = nullptr;
    if (arg_piDevice->CreateShaderResourceView(piTexture, &sViewDesc, &piView) != S_OK)
        piView = nullptr;
    // The view keeps the texture.
    piTexture->Release();
    return piView;
}

}   // namespace WINGL
