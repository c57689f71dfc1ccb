#pragma once
// The scene of the Direct3D back ends: each subset keeps its faces in a vertex buffer of its own,
// three WINGL::VERTEX per face, and draws them as a triangle list with the effect's vertex input.
// Gpu names the back end and its buffer type and supplies the two calls that differ:
//   static void CreateVertexBuffer(BackEnd*, const std::vector<VERTEX>&, VertexBuffer*&)
//   static void DrawVertexBuffer(BackEnd*, VertexBuffer*, uint32_t nVertexCount)
#include "WinGL/OZ3dScene.h"
#include "WinGL/OZWinGL.h"
#include "WinGL/scene/OZSceneVertices.h"

#include <cstdint>

namespace WINGL {

template <class Gpu> class OZ3dSceneVB : public OZ3dScene
{
public:
    using BackEnd = typename Gpu::BackEnd;
    using VertexBuffer = typename Gpu::VertexBuffer;

    class OZSubsetExVB : public OZSubsetEx
    {
    public:
        OZSubsetExVB(BackEnd* arg_pBackEnd, const OZSubset& arg_rSubset, ISurfaceServer* arg_piServer)
            : OZSubsetEx(arg_pBackEnd, arg_rSubset, arg_piServer), _pBackEnd(arg_pBackEnd)
        {
        }
        ~OZSubsetExVB() override { _ReleaseVertexData(); }

        // Null before the first build and for a subset without faces.
        VertexBuffer* GetVertexBuffer() const { return _piVertexBuffer; }

    protected:
        void _CreateVertexData() override
        {
            if (_pBackEnd->GetDevice())
                Gpu::CreateVertexBuffer(_pBackEnd, _SceneVertices(_vFaces), _piVertexBuffer);
        }
        void _ReleaseVertexData() override
        {
            if (_piVertexBuffer)
                _piVertexBuffer->Release();
            _piVertexBuffer = nullptr;
        }
        uint32_t _HasVertexData() const override { return _piVertexBuffer ? 1 : 0; }
        void _DrawTriangles(uint32_t arg_nVertexCount) override
        {
            Gpu::DrawVertexBuffer(_pBackEnd, _piVertexBuffer, arg_nVertexCount);
        }
        uint32_t _ApplyEffect(MATERIAL& arg_rMaterial) override
        {
            return static_cast<OZWinGL*>(_pBackEnd)->_ApplyEffect(arg_rMaterial);
        }
        void _UpdateEffect() override { static_cast<OZWinGL*>(_pBackEnd)->_UpdateEffect(); }

    private:
        BackEnd* _pBackEnd;
        VertexBuffer* _piVertexBuffer = nullptr;
    };

    explicit OZ3dSceneVB(BackEnd* arg_pBackEnd) : OZ3dScene(arg_pBackEnd), _pBackEnd(arg_pBackEnd) {}

    OZSubsetEx* CreateSubset(const OZSubset& arg_rSubset) override
    {
        return new OZSubsetExVB(_pBackEnd, arg_rSubset, GetSurfaceServer());
    }

private:
    BackEnd* _pBackEnd;
};

// The Direct3D 10 and 11 calls: an immutable buffer made on the device, drawn through the
// back end's pipeline context.
template <class Api, class BackEndClass> struct OZSceneGpuDx
{
    using BackEnd = BackEndClass;
    using VertexBuffer = typename Api::Buffer;

    static void CreateVertexBuffer(BackEnd* arg_pBackEnd, const std::vector<VERTEX>& arg_rvVertices,
                                   VertexBuffer*& arg_rpiBuffer)
    {
        typename Api::BufferDesc sDesc = {};
        sDesc.ByteWidth = static_cast<UINT>(arg_rvVertices.size() * sizeof(VERTEX));
        sDesc.Usage = Api::kUsageDefault;
        sDesc.BindFlags = Api::kBindVertexBuffer;
        typename Api::SubresourceData sInitData = {};
        sInitData.pSysMem = arg_rvVertices.data();
        if (arg_pBackEnd->GetDevice()->CreateBuffer(&sDesc, &sInitData, &arg_rpiBuffer) != S_OK)
            arg_rpiBuffer = nullptr;
    }
    static void DrawVertexBuffer(BackEnd* arg_pBackEnd, VertexBuffer* arg_piBuffer, uint32_t arg_nVertexCount)
    {
        typename Api::Context* piContext = arg_pBackEnd->GetContext();
        const UINT nStride = sizeof(VERTEX);
        const UINT nOffset = 0;
        piContext->IASetVertexBuffers(0, 1, &arg_piBuffer, &nStride, &nOffset);
        piContext->Draw(arg_nVertexCount, 0);
    }
};

}   // namespace WINGL
