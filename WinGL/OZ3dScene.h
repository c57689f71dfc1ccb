#pragma once
// The scene part that every GPU back end shares: the objects with their placements, the search by
// name, and the drawable subset's build-and-draw contract. Each back end derives its scene class
// and makes its own subsets through CreateSubset.
//
// Scenes are built and drawn on the thread that owns the back end's window.
#include "WinGL/I3dScene.h"
#include "WinGL/OZImplementation.h"

#include <cstdint>

namespace WINGL {

class OZWinGL;

class ISubsetFactory
{
public:
    // A new drawable subset of the factory's back end holding a copy of the record (the caller's
    // reference).
    virtual class OZ3dSceneSubsetEx* CreateSubset(const I3dScene::OZSubset& arg_rSubset) = 0;

protected:
    ~ISubsetFactory() = default;
};

// A subset that a back end can draw: a copy of the record, built into vertex data at its first draw.
// The build and draw steps are the same on every back end; each back end supplies the vertex data
// and the draw call.
class OZ3dSceneSubsetEx : public I3dScene::OZSubset, public OZImplementation
{
public:
    OZ3dSceneSubsetEx(OZWinGL* arg_pOwner, const I3dScene::OZSubset& arg_rSubset, ISurfaceServer* arg_piServer)
        : I3dScene::OZSubset(arg_rSubset), OZImplementation(arg_pOwner), _piServer(arg_piServer)
    {
    }

    // Clears the rebuild flag and drops the old vertex data; with faces, makes three vertices per
    // face (faces and corners in order) and then resolves the map names: each empty texture slot
    // with a map name takes the server's image of that name. A slot that already holds a texture is
    // kept, and a map the server cannot load leaves its slot empty.
    virtual void _Build();
    // Builds first when needed; then, with vertex data, the effect on top of the back end applies
    // the material (changed constants mark the back end's constants dirty) and, when it bound a
    // texture, the per-draw update runs and the faces are drawn as a triangle list.
    virtual void Draw();

    void SetSurfaceServer(ISurfaceServer* arg_piServer) { _piServer = arg_piServer; }
    ISurfaceServer* GetSurfaceServer() const { return _piServer; }
    uint32_t NeedsBuild() const { return _bRebuild; }

protected:
    // ---- what each back end supplies ----
    // The vertices of the faces (three per face) in the back end's layout; they replace nothing,
    // the old data has been released.
    virtual void _CreateVertexData() = 0;
    virtual void _ReleaseVertexData() = 0;
    virtual uint32_t _HasVertexData() const = 0;
    // Draws the vertex data as a triangle list of that many vertices from vertex 0.
    virtual void _DrawTriangles(uint32_t arg_nVertexCount) = 0;
    // The top effect's answer for the material (1: a texture was bound, 2: its constants changed).
    // Nothing is drawn without an effect that takes materials.
    virtual uint32_t _ApplyEffect(MATERIAL&) { return 0; }
    // The back end's per-draw update of the effect, just before the draw call.
    virtual void _UpdateEffect() {}

    uint32_t _bRebuild = 1;
    ISurfaceServer* _piServer;   // not counted
};

class OZ3dScene : public I3dScene, public OZImplementation, public ISubsetFactory
{
public:
    using OZSubsetEx = OZ3dSceneSubsetEx;

    // One placement, holding its own reference to the back end.
    class OZInstanceEx : public OZImplementation, public I3dScene::OZInstance
    {
    public:
        OZInstanceEx(OZWinGL* arg_pOwner, const MATRIX& arg_rMatrix)
            : OZImplementation(arg_pOwner), I3dScene::OZInstance(arg_rMatrix)
        {
        }
        OZInstanceEx(const OZInstanceEx& arg_rOther) = default;
    };

    class OZObjectEx : public I3dScene::IObject
    {
    public:
        explicit OZObjectEx(const OZStrW& arg_sName) : _sName(arg_sName) {}
        // A copy adds a reference to every subset.
        OZObjectEx(const OZObjectEx& arg_rOther);
        OZObjectEx& operator=(const OZObjectEx&) = delete;
        virtual ~OZObjectEx();

        const OZStrW& GetName() override { return _sName; }
        ISubset* FindSubset(const OZStrW& arg_sName) override;

        // Takes over the caller's reference.
        void _AddSubset(OZSubsetEx* arg_pSubset) { _vpSubsets.push_back(arg_pSubset); }
        void _AddInstance(OZWinGL* arg_pOwner, const MATRIX& arg_rMatrix);
        const OZVector<OZInstanceEx>& GetInstances() const { return _vInstances; }
        const OZVector<OZSubsetEx*>& GetSubsets() const { return _vpSubsets; }

    private:
        OZStrW _sName;
        OZVector<OZInstanceEx> _vInstances;
        OZVector<OZSubsetEx*> _vpSubsets;   // one reference each
    };

    explicit OZ3dScene(OZWinGL* arg_pOwner) : OZImplementation(arg_pOwner) {}

    // ---- I3dScene ----
    void Draw() override;
    void AddObject(const OZObject& arg_rObject) override;
    void SetSurfaceServer(ISurfaceServer* arg_piServer) override;
    ISubset* FindSubset(const OZStrW& arg_sName) override;
    IObject* FindObject(const OZStrW& arg_sName) override;

    ISurfaceServer* GetSurfaceServer() const { return _piServer; }
    size_t GetObjectCount() const { return _vObjects.size(); }
    const OZObjectEx& GetObject(size_t arg_nIndex) const { return _vObjects[arg_nIndex]; }

private:
    OZVector<OZObjectEx> _vObjects;
    ISurfaceServer* _piServer = nullptr;   // not counted
};

}   // namespace WINGL
