#pragma once
// The scene of the Direct3D 11 back end: each subset keeps its faces in a vertex buffer of its own, three
// WINGL::VERTEX per face, and draws them as a triangle list with the effect's vertex input.
#include "WinGL/OZ3dScene.h"

#include <d3d11.h>

#include <cstdint>

namespace WINGL {

class OZWinGLD3D11;

class OZ3dSceneD3D11 : public OZ3dScene
{
public:
    class OZSubsetExD3D11 : public OZSubsetEx
    {
    public:
        OZSubsetExD3D11(OZWinGLD3D11* arg_pBackEnd, const OZSubset& arg_rSubset, ISurfaceServer* arg_piServer);
        ~OZSubsetExD3D11() override;

        // Null before the first build and for a subset without faces.
        ID3D11Buffer* GetVertexBuffer() const { return _piVertexBuffer; }

    protected:
        void _CreateVertexData() override;
        void _ReleaseVertexData() override;
        uint32_t _HasVertexData() const override { return _piVertexBuffer ? 1 : 0; }
        void _DrawTriangles(uint32_t arg_nVertexCount) override;
        uint32_t _ApplyEffect(MATERIAL& arg_rMaterial) override;
        void _UpdateEffect() override;

    private:
        OZWinGLD3D11* _pBackEnd;
        ID3D11Buffer* _piVertexBuffer = nullptr;
    };

    explicit OZ3dSceneD3D11(OZWinGLD3D11* arg_pBackEnd);

    OZSubsetEx* CreateSubset(const OZSubset& arg_rSubset) override;

private:
    OZWinGLD3D11* _pBackEnd;
};

}   // namespace WINGL
