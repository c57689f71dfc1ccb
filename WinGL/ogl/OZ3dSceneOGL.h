#pragma once
// The scene of the OpenGL back end: its subsets keep their vertices in client memory in the
// interleaved layout texture coordinate, colour, normal, position (GL_T2F_C4F_N3F_V3F) and draw
// them as a triangle list.
#include "WinGL/OZ3dScene.h"

#include <cstdint>

namespace WINGL {

class OZ3dSceneOGL : public OZ3dScene
{
public:
    class OZSubsetExOGL : public OZSubsetEx
    {
    public:
        static constexpr uint32_t kFloatsPerVertex = 12;

        OZSubsetExOGL(OZWinGL* arg_pBackEnd, const OZSubset& arg_rSubset, ISurfaceServer* arg_piServer)
            : OZSubsetEx(arg_pBackEnd, arg_rSubset, arg_piServer)
        {
        }

        // Twelve floats per vertex; empty before the first build and for a subset without faces.
        const OZVector<float>& GetVertexArray() const { return _vfVertices; }

    protected:
        void _CreateVertexData() override;
        void _ReleaseVertexData() override { _vfVertices = OZVector<float>(); }
        uint32_t _HasVertexData() const override { return _vfVertices.empty() ? 0 : 1; }
        void _DrawTriangles(uint32_t arg_nVertexCount) override;

    private:
        OZVector<float> _vfVertices;
    };

    // Made by the OpenGL back end.
    explicit OZ3dSceneOGL(OZWinGL* arg_pBackEnd) : OZ3dScene(arg_pBackEnd) {}

    OZSubsetEx* CreateSubset(const OZSubset& arg_rSubset) override
    {
        return new OZSubsetExOGL(GetOwner(), arg_rSubset, GetSurfaceServer());
    }
};

}   // namespace WINGL
