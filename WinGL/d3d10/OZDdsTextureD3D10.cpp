// DDS files become Direct3D 10 textures through the project's own reader (the system's file
// loaders are not used).
#include "WinGL/d3d10/OZSurfaceD3D10.h"
#include "WinGL/dx/OZDdsViewDx.h"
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
    return _CreateDdsViewDx<OZDx10>(arg_piDevice, oImage);
}

}   // namespace WINGL
