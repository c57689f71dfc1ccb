#pragma once
// The reader of 3DS models (little-endian chunks). It reads the whole model when it is made, into
// its own records (materials, meshes with their material groups, keyframer nodes), and Parse then
// adds one object per placed mesh to a scene. Only what a textured, smoothed mesh needs is kept.
//
// Files come from anywhere: every count, length and index read from one is checked, so a damaged
// file ends the walk early or loses faces but never reads or writes outside the reader's arrays.
// One reader runs at a time, on the caller's thread.
#include "WinGL/I3dScene.h"
#include "WinGL/WinGLMatrix.h"
#include "core/files/OZFile.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <objidl.h>

#include <array>
#include <cstdint>

namespace WINGL {

class I3dParser : public virtual IInterface
{
public:
    // Adds the model's objects to the scene; nothing for a null scene.
    virtual void Parse(I3dScene* arg_piScene) = 0;

protected:
    ~I3dParser() = default;
};

class OZParser3DS : public I3dParser, public OZInterface
{
public:
    // Selects no coefficient or map slot.
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    struct MATENTRY
    {
        OZStrW sName;
        OZStrW asMaps[6];
        MATERIAL material{1.0f};
        uint32_t nTarget = kNone;   // the coefficient the next percentage sets: 1 fKd, 2 fKs, 4 fKr, 102 fKe
        uint32_t nSlot = kNone;     // the map name the next map-name chunk sets: 1, 2 or 4
    };

    struct MATGROUP
    {
        int32_t nMaterial = -1;   // index of the material of that name, -1 for none
        OZStrW sMaterial;
        OZVector<uint16_t> vnFaces;
    };

    struct MESH
    {
        OZStrW sName;
        OZVector<std::array<float, 3>> vVertices;   // scene axes
        OZVector<std::array<float, 2>> vUVs;        // scene axes
        OZVector<std::array<uint16_t, 4>> vFaces;   // a, b, c, flags
        OZVector<MATGROUP> vGroups;
        OZVector<uint32_t> vnSmoothing;   // one per face when present
        MATRIX matrix = MatrixIdentity();
    };

    struct NODE
    {
        int32_t nMesh = -1;   // index of the mesh it places, -1 for none
        MATRIX matrix = MatrixIdentity();
        float afScale[3] = {};
        float afPosition[3] = {};
        float afRotation[4] = {};   // angle, axis x, y, z
    };

    // The chunk being walked: where it starts in the file, its header, and how much of it has been
    // consumed (the header, what its handler read and the sub-chunks already walked).
    struct CHUNK
    {
        uint64_t nStart = 0;
        uint64_t nConsumed = 0;
        uint16_t nId = 0;
        uint32_t nLength = 0;
    };

    // A reader of a .3ds file (the extension in any case), or null for an empty path, a missing
    // file, another extension or a model without a mesh or without a node.
    static OZParser3DS* CreateFromFile(const OZStrW& arg_sPath);
    // A reader of a stream whose extension is exactly ".3ds"; null as above.
    static OZParser3DS* CreateFromStream(const OZAutoInterface<IStream>& arg_piStream, const OZStrW& arg_sExtension);

    // Reads the whole model from the file's current position.
    explicit OZParser3DS(OZFile& arg_rFile);

    void Parse(I3dScene* arg_piScene) override;

    const OZVector<MATENTRY>& GetMaterials() const { return _vMaterials; }
    const OZVector<MESH>& GetMeshes() const { return _vMeshes; }
    const OZVector<NODE>& GetNodes() const { return _vNodes; }

private:
    // Reads the chunk's data as far as the chunk and the file reach; what lies beyond reads as 0.
    // Every byte asked for counts as consumed.
    void _Read(CHUNK& arg_rChunk, void* arg_pOut, uint32_t arg_nCount);
    uint16_t _ReadU16(CHUNK& arg_rChunk);
    uint32_t _ReadU32(CHUNK& arg_rChunk);
    float _ReadFloat(CHUNK& arg_rChunk);
    OZStrW _ReadString(CHUNK& arg_rChunk);
    // The header at that offset of the file; bytes beyond the file read as 0.
    CHUNK _ReadHeader(uint64_t arg_nAt) const;
    void _Walk(CHUNK& arg_rChunk, uint32_t arg_nDepth);
    // Reads the chunk's own data; true when sub-chunks follow it.
    bool _Handle(CHUNK& arg_rChunk);
    // The values of a track's first key; false for a track without keys.
    bool _ReadTrack(CHUNK& arg_rChunk, float* arg_pfValues, uint32_t arg_nValues);
    void _Percentage(uint16_t arg_nPercent);
    int32_t _FindMaterial(const OZStrW& arg_sName) const;
    int32_t _FindMesh(const OZStrW& arg_sName) const;

    MATENTRY* _CurrentMaterial() { return _vMaterials.empty() ? nullptr : &_vMaterials.back(); }
    MESH* _CurrentMesh() { return _vMeshes.empty() ? nullptr : &_vMeshes.back(); }
    NODE* _CurrentNode() { return _vNodes.empty() ? nullptr : &_vNodes.back(); }

    OZVector<MATENTRY> _vMaterials;
    OZVector<MESH> _vMeshes;
    OZVector<NODE> _vNodes;
    OZStrW _sObjectName;
    OZVector<uint8_t> _vData;   // the file's bytes, only while constructing
};

}   // namespace WINGL
