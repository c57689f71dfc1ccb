#include "WinGL/scene/OZ3dSceneD3D09.h"

#include "WinGL/d3d09/OZWinGLD3D09.h"
#include "WinGL/scene/OZSceneVertices.h"

#include <cstring>

namespace WINGL {

OZ3dSceneD3D09::OZ3dSceneD3D09(OZWinGLD3D09* arg_pBackEnd) : OZ3dScene(arg_pBackEnd), _pBackEnd(arg_pBackEnd)
{
}

OZ3dScene::OZSubsetEx* OZ3dSceneD3D09::CreateSubset(const OZSubset& arg_rSubset)
{
    return new OZSubsetExD3D09(_pBackEnd, arg_rSubset, GetSurfaceServer());
}

OZ3dSceneD3D09::OZSubsetExD3D09::OZSubsetExD3D09(OZWinGLD3D09* arg_pBackEnd, const OZSubset& arg_rSubset,
                                                 ISurfaceServer* arg_piServer)
    : OZSubsetEx(arg_pBackEnd, arg_rSubset, arg_piServer), _pBackEnd(arg_pBackEnd)
{
}

OZ3dSceneD3D09::OZSubsetExD3D09::~OZSubsetExD3D09()
{
    _ReleaseVertexData();
}

void OZ3dSceneD3D09::OZSubsetExD3D09::_ReleaseVertexData()
{
    if (_piVertexBuffer)
        _piVertexBuffer->Release();
    _piVertexBuffer = nullptr;
}

// The vertices are the effects' 48-byte layout with float colours, read through the strategy's
// vertex declaration, so no fixed-function vertex format is given.
void OZ3dSceneD3D09::OZSubsetExD3D09::_CreateVertexData()
{
    IDirect3DDevice9* piDevice = _pBackEnd->GetDevice();
    if (!piDevice)
        return;
    const std::vector<WINGL::VERTEX> vVertices = _SceneVertices(_vFaces);
    const UINT nBytes = static_cast<UINT>(vVertices.size() * sizeof(WINGL::VERTEX));
    if (FAILED(piDevice->CreateVertexBuffer(nBytes, 0, 0, D3DPOOL_MANAGED, &_piVertexBuffer, nullptr)) ||
        !_piVertexBuffer)
    {
        _piVertexBuffer = nullptr;
        return;
    }
    void* pData = nullptr;
    if (FAILED(_piVertexBuffer->Lock(0, nBytes, &pData, 0)) || !pData)
    {
        _ReleaseVertexData();
        return;
    }
    std::memcpy(pData, vVertices.data(), nBytes);
    _piVertexBuffer->Unlock();
}

uint32_t OZ3dSceneD3D09::OZSubsetExD3D09::_ApplyEffect(MATERIAL& arg_rMaterial)
{
    return _pBackEnd->_ApplyEffect(arg_rMaterial);
}

void OZ3dSceneD3D09::OZSubsetExD3D09::_UpdateEffect()
{
    _pBackEnd->_UpdateEffect();
}

void OZ3dSceneD3D09::OZSubsetExD3D09::_DrawTriangles(uint32_t arg_nVertexCount)
{
    IDirect3DDevice9* piDevice = _pBackEnd->GetDevice();
    piDevice->SetStreamSource(0, _piVertexBuffer, 0, sizeof(WINGL::VERTEX));
    piDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, arg_nVertexCount / 3);
}

}   // namespace WINGL
