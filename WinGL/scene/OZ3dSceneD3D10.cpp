/*
 * Gives each scene subset its own Direct3D 10 vertex buffer and draws it without indices. The
 * faces are flattened on the CPU and handed over when the buffer is created. Effect work goes to
 * the back end, whose pointer is kept but not released here.
 */
#include "WinGL/scene/OZ3dSceneD3D10.h"

#include "WinGL/d3d10/OZWinGLD3D10.h"
#include "WinGL/scene/OZSceneVertices.h"

namespace WINGL {

OZ3dSceneD3D10::OZ3dSceneD3D10(OZWinGLD3D10* arg_pBackEnd) : OZ3dScene(arg_pBackEnd), _pBackEnd(arg_pBackEnd)
{
}

OZ3dScene::OZSubsetEx* OZ3dSceneD3D10::CreateSubset(const OZSubset& arg_rSubset)
{
    return new OZSubsetExD3D10(_pBackEnd, arg_rSubset, GetSurfaceServer());
}

OZ3dSceneD3D10::OZSubsetExD3D10::OZSubsetExD3D10(OZWinGLD3D10* arg_pBackEnd, const OZSubset& arg_rSubset,
                                                 ISurfaceServer* arg_piServer)
    : OZSubsetEx(arg_pBackEnd, arg_rSubset, arg_piServer), _pBackEnd(arg_pBackEnd)
{
}

OZ3dSceneD3D10::OZSubsetExD3D10::~OZSubsetExD3D10()
{
    // Done here because the base destructor runs only after this class's members are gone.
    _ReleaseVertexData();
}

void OZ3dSceneD3D10::OZSubsetExD3D10::_ReleaseVertexData()
{
    if (_piVertexBuffer)
        _piVertexBuffer->Release();
    // Null makes a repeated release harmless.
    _piVertexBuffer = nullptr;
}

void OZ3dSceneD3D10::OZSubsetExD3D10::_CreateVertexData()
{
    if (!_pBackEnd->GetDevice())
        return;
    const std::vector<WINGL::VERTEX> vVertices = _SceneVertices(_vFaces);
    D3D10_BUFFER_DESC sDesc = {};
    // Two faces give 6 vertices of 48 bytes, so 288. No faces give 0, which Direct3D 10 refuses,
    // leaving the pointer null.
    sDesc.ByteWidth = static_cast<UINT>(vVertices.size() * sizeof(WINGL::VERTEX));
    sDesc.Usage = D3D10_USAGE_DEFAULT;
    sDesc.BindFlags = D3D10_BIND_VERTEX_BUFFER;
    D3D10_SUBRESOURCE_DATA sInitData = {};
    // CreateBuffer copies this memory, so the local vector may die afterwards.
    sInitData.pSysMem = vVertices.data();
    if (_pBackEnd->GetDevice()->CreateBuffer(&sDesc, &sInitData, &_piVertexBuffer) != S_OK)
        _piVertexBuffer = nullptr;
}

uint32_t OZ3dSceneD3D10::OZSubsetExD3D10::_ApplyEffect(MATERIAL& arg_rMaterial)
{
    return _pBackEnd->_ApplyEffect(arg_rMaterial);
}

void OZ3dSceneD3D10::OZSubsetExD3D10::_UpdateEffect()
{
    _pBackEnd->_UpdateEffect();
}

void OZ3dSceneD3D10::OZSubsetExD3D10::_DrawTriangles(uint32_t arg_nVertexCount)
{
    ID3D10Device* piDevice = _pBackEnd->GetDevice();
    const UINT nStride = sizeof(WINGL::VERTEX);
    const UINT nOffset = 0;
    // Sets neither topology nor input layout; both must already be bound.
    piDevice->IASetVertexBuffers(0, 1, &_piVertexBuffer, &nStride, &nOffset);
    piDevice->Draw(arg_nVertexCount, 0);
}

}   // namespace WINGL
