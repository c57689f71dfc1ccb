/*
 * Turns plain object records into reference-counted drawable subsets and draws them object by
 * object. AddObject gets each subset from the back end's CreateSubset; vertices and textures are
 * made only when that subset is first drawn. The scene and its subsets hold the surface server
 * uncounted, so it must stay alive until the last build or be replaced through SetSurfaceServer.
 */
#include "WinGL/OZ3dScene.h"

#include "WinGL/OZWinGL.h"

namespace WINGL {

// ---- drawable subset ----

void OZ3dSceneSubsetEx::_Build()
{
    // Cleared before any work, so a subset without faces is not built again at every draw.
    _bRebuild = 0;
    _ReleaseVertexData();
    if (_vFaces.empty())
        return;
    _CreateVertexData();
    if (!_piServer)
        return;
    for (uint32_t k = 0; k < 6; ++k)
    {
        if (_material.textures[k].IsValid() || _asMaps[k].empty())
            continue;
        _material.textures[k] = _piServer->Query(_asMaps[k], -1, -1);
    }
}

void OZ3dSceneSubsetEx::Draw()
{
    if (_bRebuild)
        _Build();
    if (!_HasVertexData())
        return;
    const uint32_t nResult = _ApplyEffect(_material);
    // Marked before the texture test, so changed constants are still noted when this draw stops
    // for want of a texture.
    if ((nResult & 2) && GetOwner())
        GetOwner()->_SetDirty(OZWinGL::kDirtyConstants);
    if (!(nResult & 1))
        return;
    _UpdateEffect();
    _DrawTriangles(static_cast<uint32_t>(_vFaces.size() * 3));
}

// ---- object ----

OZ3dScene::OZObjectEx::OZObjectEx(const OZObjectEx& arg_rOther)
    : I3dScene::IObject(),
      _sName(arg_rOther._sName),
      _vInstances(arg_rOther._vInstances),
      _vpSubsets(arg_rOther._vpSubsets)
{
    // Both copies point at the same subsets, and each destructor releases them once.
    for (OZSubsetEx* pSubset : _vpSubsets)
        pSubset->AddRef();
}

OZ3dScene::OZObjectEx::~OZObjectEx()
{
    for (OZSubsetEx* pSubset : _vpSubsets)
        pSubset->Release();
}

void OZ3dScene::OZObjectEx::_AddInstance(OZWinGL* arg_pOwner, const MATRIX& arg_rMatrix)
{
    _vInstances.emplace_back(arg_pOwner, arg_rMatrix);
}

I3dScene::ISubset* OZ3dScene::OZObjectEx::FindSubset(const OZStrW& arg_sName)
{
    if (arg_sName.empty())
        return nullptr;
    for (OZSubsetEx* pSubset : _vpSubsets)
    {
        if (pSubset->GetName() == arg_sName)
            return pSubset;
    }
    return nullptr;
}

// ---- scene ----

void OZ3dScene::Draw()
{
    // No matrix is passed: every placement draws where the caller's transforms put the object.
    for (OZObjectEx& rObject : _vObjects)
    {
        // The placements only set the repeat count: three placements of two subsets make six
        // subset draws.
        for (size_t i = 0; i < rObject.GetInstances().size(); ++i)
        {
            for (OZSubsetEx* pSubset : rObject.GetSubsets())
                pSubset->Draw();
        }
    }
}

void OZ3dScene::AddObject(const OZObject& arg_rObject)
{
    OZObjectEx object(arg_rObject.Name());
    for (const MATRIX& rMatrix : arg_rObject.GetInstances())
        object._AddInstance(GetOwner(), rMatrix);
    for (const OZSubset& rSubset : arg_rObject.GetSubsets())
    {
        if (OZSubsetEx* pSubset = CreateSubset(rSubset))
            object._AddSubset(pSubset);
    }
    // The stored copy raises a new subset's count from 1 to 2, and the local object's destructor
    // brings it back to 1.
    _vObjects.push_back(object);
}

void OZ3dScene::SetSurfaceServer(ISurfaceServer* arg_piServer)
{
    _piServer = arg_piServer;
    for (OZObjectEx& rObject : _vObjects)
    {
        // This sets no rebuild flag: a subset already built keeps the textures it has.
        for (OZSubsetEx* pSubset : rObject.GetSubsets())
            pSubset->SetSurfaceServer(arg_piServer);
    }
}

I3dScene::ISubset* OZ3dScene::FindSubset(const OZStrW& arg_sName)
{
    if (arg_sName.empty())
        return nullptr;
    for (OZObjectEx& rObject : _vObjects)
    {
        if (ISubset* piSubset = rObject.FindSubset(arg_sName))
            return piSubset;
    }
    return nullptr;
}

I3dScene::IObject* OZ3dScene::FindObject(const OZStrW& arg_sName)
{
    if (arg_sName.empty())
        return nullptr;
    for (OZObjectEx& rObject : _vObjects)
    {
        if (rObject.GetName() == arg_sName)
            return &rObject;
    }
    return nullptr;
}

}   // namespace WINGL
