// DDS files become textures through the project's own reader: the file is mapped, not read into a
// buffer, so its size costs no memory of its own and every length is checked against the mapping.
#include "WinGL/d3d11/OZDdsReader.h"
#include "WinGL/d3d11/OZSurfaceD3D11.h"
#include "WinGL/dx/OZDdsViewDx.h"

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
    return _CreateDdsViewDx<OZDx11>(arg_piDevice, oImage);
}

}   // namespace WINGL
