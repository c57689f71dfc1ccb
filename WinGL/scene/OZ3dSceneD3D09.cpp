#include "WinGL/scene/OZ3dSceneD3D09.h"

#include <cstring>

namespace WINGL {

// The vertices are the effects' 48-byte layout with float colours, read through the strategy's
// vertex declaration, so no fixed-function vertex format is given.
void OZSceneGpuD3D09::CreateVertexBuffer(BackEnd* arg_pBackEnd, const std::vector<VERTEX>& arg_rvVertices,
                                         VertexBuffer*& arg_rpiBuffer)
{
    IDirect3DDevice9* piDevice = arg_pBackEnd->GetDevice();
    const UINT nBytes = static_cast<UINT>(arg_rvVertices.size() * sizeof(WINGL::VERTEX));
    if (FAILED(piDevice->CreateVertexBuffer(nBytes, 0, 0, D3DPOOL_MANAGED, &arg_rpiBuffer, nullptr)) || !arg_rpiBuffer)
    {
        arg_rpiBuffer = nullptr;
        return;
    }
    void* pData = nullptr;
    if (FAILED(arg_rpiBuffer->Lock(0, nBytes, &pData, 0)) || !pData)
    {
        arg_rpiBuffer->Release();
        arg_rpiBuffer = nullptr;
        return;
    }
    std::memcpy(pData, arg_rvVertices.data(), nBytes);
    arg_rpiBuffer->Unlock();
}

void OZSceneGpuD3D09::DrawVertexBuffer(BackEnd* arg_pBackEnd, VertexBuffer* arg_piBuffer, uint32_t arg_nVertexCount)
{
    IDirect3DDevice9* piDevice = arg_pBackEnd->GetDevice();
    piDevice->SetStreamSource(0, arg_piBuffer, 0, sizeof(WINGL::VERTEX));
    piDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, arg_nVertexCount / 3);
}

}   // namespace WINGL
