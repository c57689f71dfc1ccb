#pragma once
// A scene of a recording back end: its subsets keep their vertices in memory and write down every
// build, effect step and draw; a surface server that knows a few names and counts the queries.
#include "WinGL/OZ3dScene.h"
#include "graphics/GraphicsFakes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace SceneTest {

struct SCENELOG
{
    uint32_t nApplyResult = 1;   // what the effect answers for a material
    uint32_t nBuilds = 0;
    uint32_t nApplies = 0;
    uint32_t nUpdates = 0;
    std::vector<uint32_t> vnDraws;   // vertex count of each draw call
    // The back end's state at each draw call.
    struct STATE
    {
        WINGL::MATRIX world, view;
        OZRect rcViewport;
        uint32_t bDepth, bCull;
    };
    std::vector<STATE> vStates;
};

class TestSubset : public WINGL::OZ3dScene::OZSubsetEx
{
public:
    TestSubset(WINGL::OZWinGL* arg_pOwner, const WINGL::I3dScene::OZSubset& arg_rSubset,
               WINGL::ISurfaceServer* arg_piServer, SCENELOG* arg_pLog)
        : OZ3dSceneSubsetEx(arg_pOwner, arg_rSubset, arg_piServer), _pLog(arg_pLog)
    {
    }

    std::vector<WINGL::I3dScene::VERTEX> vVertices;

protected:
    void _CreateVertexData() override
    {
        ++_pLog->nBuilds;
        for (const auto& rFace : _vFaces)
            vVertices.insert(vVertices.end(), rFace.v, rFace.v + 3);
    }
    void _ReleaseVertexData() override { vVertices.clear(); }
    uint32_t _HasVertexData() const override { return vVertices.empty() ? 0 : 1; }
    void _DrawTriangles(uint32_t arg_nVertexCount) override
    {
        _pLog->vnDraws.push_back(arg_nVertexCount);
        const WINGL::OZSurface* pTarget = GetOwner()->GetCurrentTarget();
        _pLog->vStates.push_back({pTarget->GetMatrix(WINGL::kMatrixWorld), pTarget->GetMatrix(WINGL::kMatrixView),
                                  pTarget->GetViewport(), GetOwner()->GetRenderState(WINGL::kRenderDepth),
                                  GetOwner()->GetRenderState(WINGL::kRenderCull)});
    }
    uint32_t _ApplyEffect(WINGL::MATERIAL&) override
    {
        ++_pLog->nApplies;
        return _pLog->nApplyResult;
    }
    void _UpdateEffect() override { ++_pLog->nUpdates; }

private:
    SCENELOG* _pLog;
};

class TestScene : public WINGL::OZ3dScene
{
public:
    TestScene(WINGL::OZWinGL* arg_pOwner, SCENELOG* arg_pLog) : OZ3dScene(arg_pOwner), _pLog(arg_pLog) {}
    WINGL::OZ3dScene::OZSubsetEx* CreateSubset(const OZSubset& arg_rSubset) override
    {
        return new TestSubset(GetOwner(), arg_rSubset, GetSurfaceServer(), _pLog);
    }

private:
    SCENELOG* _pLog;
};

// A back end whose scenes are test scenes sharing one log.
class SceneBackEnd : public GraphicsTest::FakeBackEnd
{
public:
    explicit SceneBackEnd(bool* arg_pbDestroyed = nullptr) : FakeBackEnd(arg_pbDestroyed) {}
    // Forwarded to the current target, as the GPU back ends do.
    void SetViewport(const WINGL::RECT6& arg_rRect, uint32_t arg_bPush) override
    {
        if (WINGL::OZSurface* pTarget = GetCurrentTarget())
            pTarget->SetViewport(arg_rRect, arg_bPush);
    }
    WINGL::I3dScene* _Create3dScene() override { return new TestScene(this, &log); }
    SCENELOG log;
};

// Knows the names it was told, at 8 x 8; counts every query.
class TestServer : public WINGL::ISurfaceServer, public OZInterface
{
public:
    explicit TestServer(WINGL::OZWinGL* arg_pBackEnd) : _pBackEnd(arg_pBackEnd) {}
    OZAutoInterface<WINGL::ISurface> Query(const OZStrW& arg_sName, int32_t, int32_t) override
    {
        vsQueries.push_back(arg_sName);
        for (const OZStrW& rKnown : vsKnown)
        {
            if (rKnown == arg_sName)
                return _pBackEnd->CreateSurfaceSized(8, 8);
        }
        return {};
    }
    OZVector<OZStrW>* GetImageFiles() override { return &_vsFiles; }
    void SetImageFiles(const OZVector<OZStrW>& arg_rvsFiles) override { _vsFiles = arg_rvsFiles; }
    void SetOnLoad(IOnLoad*) override {}

    std::vector<OZStrW> vsKnown;
    std::vector<OZStrW> vsQueries;

private:
    WINGL::OZWinGL* _pBackEnd;
    OZVector<OZStrW> _vsFiles;
};

}   // namespace SceneTest
