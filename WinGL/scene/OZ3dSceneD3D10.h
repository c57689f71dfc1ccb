#pragma once
// The scene of the Direct3D 10 back end: each subset keeps its faces in a vertex buffer of its own, three
// WINGL::VERTEX per face, and draws them as a triangle list with the effect's vertex input.
#include "WinGL/OZ3dScene.h"

#include <d3d10.h>

#include <cstdint>

namespace WINGL {

class OZWinGLD3D10;

class OZ3dSceneD3D10 : public OZ3dScene
{
public:
    class OZSubsetExD3D10 : public OZSubsetEx
    {
    public:
        OZSubsetExD3D10(OZWinGLD3D10* arg_pBackEnd, const OZSubset& arg_rSubset, ISurfaceServer* arg_piServer);
        ~OZSubsetExD3D10() override;

        // Null before the first build and for a subset without faces.
        ID3D10Buffer* GetVertexBuffer() const { return _piVertexBuffer; }

    protected:
        void _CreateVertexData() override;
        void _ReleaseVertexData() override;
        uint32_t _HasVertexData() const override { return _piVertexBuffer ? 1 : 0; }
        void _DrawTriangles(uint32_t arg_nVertexCount) override;
        uint32_t _ApplyEffect(MATERIAL& arg_rMaterial) override;
        void _UpdateEffect() override;

    private:
        OZWinGLD3D10* _pBackEnd;
        ID3D10Buffer* _piVertexBuffer = nullptr;
    };

    explicit OZ3dSceneD3D10(OZWinGLD3D10* arg_pBackEnd);

    OZSubsetEx* CreateSubset(const OZSubset& arg_rSubset) override;

private:
    OZWinGLD3D10* _pBackEnd;
};

}   // namespace WINGL
