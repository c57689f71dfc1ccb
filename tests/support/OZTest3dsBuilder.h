#pragma once
// Builds small 3DS models byte by byte for the model reader's tests: a chunk is its id, its length
// (computed, or forced to a lie) and its data followed by its sub-chunks.
#include <objidl.h>
#include <shlwapi.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/objects/OZInterface.h"

namespace Test3ds {

inline std::string U16(uint32_t arg_n)
{
    const char ab[2] = {static_cast<char>(arg_n & 0xFF), static_cast<char>((arg_n >> 8) & 0xFF)};
    return std::string(ab, 2);
}

inline std::string U32(uint32_t arg_n)
{
    return U16(arg_n & 0xFFFF) + U16(arg_n >> 16);
}

inline std::string F32(float arg_f)
{
    uint32_t n;
    std::memcpy(&n, &arg_f, 4);
    return U32(n);
}

inline std::string Floats(std::initializer_list<float> arg_lValues)
{
    std::string s;
    for (float f : arg_lValues)
        s += F32(f);
    return s;
}

inline std::string Str(const std::string& arg_sText)
{
    return arg_sText + std::string(1, '\0');
}

// A chunk of the id with the data and the sub-chunks; a forced length replaces the true one.
inline std::string Chunk(uint32_t arg_nId, const std::string& arg_sData = std::string(),
                         std::initializer_list<std::string> arg_lChildren = {}, int64_t arg_nForcedLength = -1)
{
    std::string sBody = arg_sData;
    for (const std::string& rChild : arg_lChildren)
        sBody += rChild;
    const uint32_t nLength =
        arg_nForcedLength >= 0 ? static_cast<uint32_t>(arg_nForcedLength) : static_cast<uint32_t>(6 + sBody.size());
    return U16(arg_nId) + U32(nLength) + sBody;
}

// A track of one key with the values (position and scale: x, y, z; rotation: angle, x, y, z).
inline std::string Track(uint32_t arg_nId, std::initializer_list<float> arg_lValues)
{
    return Chunk(arg_nId, U16(0) + U32(0) + U32(0) + U32(1) + U32(0) + U16(0) + Floats(arg_lValues));
}

// An object node placing the named mesh at the position, with scale and rotation keys.
inline std::string Node(const std::string& arg_sMesh, std::initializer_list<float> arg_lPosition = {0, 0, 0},
                        std::initializer_list<float> arg_lScale = {1, 1, 1},
                        std::initializer_list<float> arg_lRotation = {0, 0, 0, 1})
{
    return Chunk(0xB002, "",
                 {Chunk(0xB010, Str(arg_sMesh) + U16(0) + U16(0) + U16(0xFFFF)), Track(0xB020, arg_lPosition),
                  Track(0xB021, arg_lRotation), Track(0xB022, arg_lScale)});
}

// A named mesh with the vertices (x, y, z each), faces (a, b, c each) and any further sub-chunks of
// the geometry (mapping coordinates, matrix); arg_lFaceChildren go under the face list (material
// groups, smoothing).
inline std::string Mesh(const std::string& arg_sName, std::initializer_list<float> arg_lVertices,
                        std::initializer_list<uint32_t> arg_lFaces,
                        std::initializer_list<std::string> arg_lFaceChildren = {},
                        const std::string& arg_sMore = std::string())
{
    std::string sVertices = U16(static_cast<uint32_t>(arg_lVertices.size() / 3));
    for (float f : arg_lVertices)
        sVertices += F32(f);
    std::string sFaces = U16(static_cast<uint32_t>(arg_lFaces.size() / 3));
    uint32_t i = 0;
    for (uint32_t n : arg_lFaces)
    {
        sFaces += U16(n);
        if (++i % 3 == 0)
            sFaces += U16(0);
    }
    return Chunk(0x4000, Str(arg_sName),
                 {Chunk(0x4100, "", {Chunk(0x4110, sVertices), arg_sMore, Chunk(0x4120, sFaces, arg_lFaceChildren)})});
}

inline std::string Group(const std::string& arg_sMaterial, std::initializer_list<uint32_t> arg_lFaces)
{
    std::string s = Str(arg_sMaterial) + U16(static_cast<uint32_t>(arg_lFaces.size()));
    for (uint32_t n : arg_lFaces)
        s += U16(n);
    return Chunk(0x4130, s);
}

// The whole file: the editor chunk with the given contents, then the keyframer with the nodes.
inline std::string Model(std::initializer_list<std::string> arg_lEditor, std::initializer_list<std::string> arg_lNodes)
{
    std::string sEditor, sNodes;
    for (const std::string& r : arg_lEditor)
        sEditor += r;
    for (const std::string& r : arg_lNodes)
        sNodes += r;
    return Chunk(0x4D4D, "", {Chunk(0x0002, U32(3)), Chunk(0x3D3D, sEditor), Chunk(0xB000, sNodes)});
}

// A read-only stream over the bytes.
inline OZAutoInterface<IStream> Stream(const std::string& arg_sBytes)
{
    IStream* piStream =
        SHCreateMemStream(reinterpret_cast<const BYTE*>(arg_sBytes.data()), static_cast<UINT>(arg_sBytes.size()));
    OZAutoInterface<IStream> result(piStream, 1);
    if (piStream)
        piStream->Release();
    return result;
}

}   // namespace Test3ds
