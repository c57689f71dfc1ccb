// DDS files become textures through the project's own reader: the file is mapped, not read into a
// buffer, so its size costs no memory of its own and every length is checked against the mapping.
#include "WinGL/d3d11/OZDdsReader.h"
#include "WinGL/d3d11/OZSurfaceD3D11.h"

#include <vector>

namespace WINGL {

namespace {

// A read-only view of a whole file; empty for a missing or empty file.
class OZMappedFile
{
public:
    explicit OZMappedFile(const OZStrW& arg_sPath)
    {
        _hFile = CreateFileW(arg_sPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (_hFile == INVALID_HANDLE_VALUE)
            return;
        LARGE_INTEGER nSize = {};
        if (!GetFileSizeEx(_hFile, &nSize) || nSize.QuadPart <= 0)
            return;
        _hMapping = CreateFileMappingW(_hFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!_hMapping)
            return;
        _pBytes = static_cast<const uint8_t*>(MapViewOfFile(_hMapping, FILE_MAP_READ, 0, 0, 0));
        if (_pBytes)
            _nSize = static_cast<size_t>(nSize.QuadPart);
    }
    ~OZMappedFile()
    {
        if (_pBytes)
            UnmapViewOfFile(_pBytes);
        if (_hMapping)
            CloseHandle(_hMapping);
        if (_hFile != INVALID_HANDLE_VALUE)
            CloseHandle(_hFile);
    }
    OZMappedFile(const OZMappedFile&) = delete;
    OZMappedFile& operator=(const OZMappedFile&) = delete;

    const uint8_t* Bytes() const { return _pBytes; }
    size_t Size() const { return _nSize; }

private:
    HANDLE _hFile = INVALID_HANDLE_VALUE;
    HANDLE _hMapping = nullptr;
    const uint8_t* _pBytes = nullptr;
    size_t _nSize = 0;
};

}   // namespace

ID3D11ShaderResourceView* _CreateDdsView(ID3D11Device* arg_piDevice, const OZStrW& arg_sPath)
{
    if (!arg_piDevice)
        return nullptr;
    DDSIMAGE oImage;
    {
        OZMappedFile oFile(arg_sPath);
        if (!OZDdsReader::Read(oFile.Bytes(), oFile.Size(), oImage))
            return nullptr;
    }
    std::vector<D3D11_SUBRESOURCE_DATA> vInitData(oImage.levels.size());
    for (size_t i = 0; i < oImage.levels.size(); ++i)
    {
        vInitData[i].pSysMem = oImage.data.data() + oImage.levels[i].nOffset;
        vInitData[i].SysMemPitch = oImage.levels[i].nRowPitch;
        vInitData[i].SysMemSlicePitch = oImage.levels[i].nSize;
    }
    const bool bCube = oImage.nFaces == 6;
    D3D11_TEXTURE2D_DESC sDesc = {};
    sDesc.Width = oImage.nWidth;
    sDesc.Height = oImage.nHeight;
    sDesc.MipLevels = oImage.nMipLevels;
    sDesc.ArraySize = oImage.nFaces;
    sDesc.Format = static_cast<DXGI_FORMAT>(oImage.nFormat);
    sDesc.SampleDesc = {1, 0};
    sDesc.Usage = D3D11_USAGE_DEFAULT;
    sDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    sDesc.MiscFlags = bCube ? D3D11_RESOURCE_MISC_TEXTURECUBE : 0;
    ID3D11Texture2D* piTexture = nullptr;
    if (arg_piDevice->CreateTexture2D(&sDesc, vInitData.data(), &piTexture) != S_OK || !piTexture)
        return nullptr;
    D3D11_SHADER_RESOURCE_VIEW_DESC sViewDesc = {};
    sViewDesc.Format = sDesc.Format;
    if (bCube)
    {
        sViewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURECUBE;
        sViewDesc.TextureCube.MipLevels = oImage.nMipLevels;
    }
    else
    {
        sViewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        sViewDesc.Texture2D.MipLevels = oImage.nMipLevels;
    }
    ID3D11ShaderResourceView* piView = nullptr;
    if (arg_piDevice->CreateShaderResourceView(piTexture, &sViewDesc, &piView) != S_OK)
        piView = nullptr;
    // The view keeps the texture.
    piTexture->Release();
    return piView;
}

}   // namespace WINGL
