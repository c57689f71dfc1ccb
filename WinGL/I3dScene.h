#pragma once
// A 3D scene of textured objects drawn through one back end. Scenes exist only on the GPU back
// ends; the CPU back end hands out none.
//
// A model is first built as plain records (an object with its placements and one subset of
// triangles per material); the builder computes the normals and hands the record to a scene, which
// keeps its own drawable copy.
#include "WinGL/ISurfaceServer.h"
#include "WinGL/WinGLMaterial.h"
#include "WinGL/WinGLMatrix.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstdint>

namespace WINGL {

class I3dScene : public virtual IInterface
{
public:
    // One corner of a triangle: position, normal, texture coordinate, colour (0 to 1).
    struct VERTEX
    {
        float x = 0.0f, y = 0.0f, z = 0.0f;
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        float u = 0.0f, v = 0.0f;
        float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
    };

    // One triangle in the model's winding order, with its smoothing groups (bit n = group n; 0 = none).
    struct FACE
    {
        // Corners not given are at the origin, without normal, at texture coordinate (0, 0), white.
        FACE() : nSmoothing(0) {}
        FACE(const VERTEX& arg_rV0, const VERTEX& arg_rV1, const VERTEX& arg_rV2, uint32_t arg_nSmoothing = 0)
            : v{arg_rV0, arg_rV1, arg_rV2}, nSmoothing(arg_nSmoothing)
        {
        }
        VERTEX v[3];
        uint32_t nSmoothing;
    };

    // One placement of an object (row vectors: a point is p x matrix).
    class OZInstance
    {
    public:
        explicit OZInstance(const MATRIX& arg_rMatrix) : matrix(arg_rMatrix) {}
        MATRIX matrix;
    };

    class ISubset
    {
    public:
        virtual const OZStrW& GetName() = 0;
        // The caller may change the material; it is given to the effect at every draw.
        virtual MATERIAL& GetMaterial() = 0;

    protected:
        ~ISubset() = default;
    };

    // The triangles of one material of an object.
    class OZSubset : public ISubset
    {
    public:
        OZSubset(const OZVector<FACE>& arg_rvFaces, const OZStrW& arg_sName) : _sName(arg_sName), _vFaces(arg_rvFaces)
        {
        }
        OZSubset(const OZSubset&) = default;
        OZSubset& operator=(const OZSubset&) = default;
        virtual ~OZSubset() = default;

        const OZStrW& GetName() override { return _sName; }
        MATERIAL& GetMaterial() override { return _material; }

        // Appends the face and the model's own indices of its corners; the smooth flag, once set
        // by a face with smoothing groups, stays set.
        void AddFace(const FACE& arg_rFace, const uint32_t arg_anIndices[3]);

        const OZVector<FACE>& GetFaces() const { return _vFaces; }
        OZVector<FACE>& GetFaces() { return _vFaces; }
        const OZStrW& GetMapName(uint32_t arg_nSlot) const { return _asMaps[arg_nSlot]; }
        void SetMapName(uint32_t arg_nSlot, const OZStrW& arg_sName) { _asMaps[arg_nSlot] = arg_sName; }
        void SetMaterial(const MATERIAL& arg_rMaterial) { _material = arg_rMaterial; }
        uint32_t IsSmooth() const { return _bSmooth; }
        const OZVector<uint32_t>& GetCornerIndices() const { return _vnIndices; }

    protected:
        OZStrW _sName;
        OZVector<FACE> _vFaces;
        MATERIAL _material{1.0f};
        OZStrW _asMaps[6];
        uint32_t _bSmooth = 0;
        OZVector<uint32_t> _vnIndices;   // three per face
    };

    class IObject
    {
    public:
        virtual const OZStrW& GetName() = 0;
        // The first subset of exactly that name; null for an empty name or none.
        virtual ISubset* FindSubset(const OZStrW& arg_sName) = 0;

    protected:
        ~IObject() = default;
    };

    // An object record: its name, its subsets and at least one placement.
    class OZObject : public IObject
    {
    public:
        OZObject(const OZStrW& arg_sName, const MATRIX& arg_rFirstInstance) : _sName(arg_sName)
        {
            _vInstances.push_back(arg_rFirstInstance);
        }
        virtual ~OZObject() = default;

        const OZStrW& GetName() override { return _sName; }
        ISubset* FindSubset(const OZStrW& arg_sName) override;

        const OZStrW& Name() const { return _sName; }
        void AddInstance(const MATRIX& arg_rMatrix) { _vInstances.push_back(arg_rMatrix); }
        void AddSubset(const OZSubset& arg_rSubset) { _vSubsets.push_back(arg_rSubset); }
        const OZVector<OZSubset>& GetSubsets() const { return _vSubsets; }
        OZVector<OZSubset>& GetSubsets() { return _vSubsets; }
        const OZVector<MATRIX>& GetInstances() const { return _vInstances; }

    private:
        OZStrW _sName;
        OZVector<OZSubset> _vSubsets;
        OZVector<MATRIX> _vInstances;
    };

    // ---- the scene ----
    // Draws every object in the order added, with the matrices, states and effect the caller set.
    virtual void Draw() = 0;
    // Keeps a drawable copy of the record.
    virtual void AddObject(const OZObject& arg_rObject) = 0;
    // The server that resolves the subsets' map names when they build (not counted; may be null).
    virtual void SetSurfaceServer(ISurfaceServer* arg_piServer) = 0;
    // Uncounted pointers; null for an empty name or when nothing has that exact name. An object
    // pointer is valid only until the next AddObject.
    virtual ISubset* FindSubset(const OZStrW& arg_sName) = 0;
    virtual IObject* FindObject(const OZStrW& arg_sName) = 0;

    // ---- normals of the records ----
    // The normal of the face's plane into all three corners.
    static void _FaceNormal(FACE& arg_rFace);
    // Face normals of every subset, then the smoothing groups of the subsets that have any. Run
    // once, after the last face is added.
    static void _ComputeNormals(OZObject& arg_rObject);
    // Each corner of a face with smoothing groups takes the normalised sum of the face normals of
    // all corners at exactly its position on faces of the subset that share a group with it.
    static void _SmoothNormals(OZSubset& arg_rSubset);

protected:
    ~I3dScene() = default;
};

}   // namespace WINGL
