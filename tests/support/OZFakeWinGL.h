#pragma once
// A recording stand-in for the graphics device, its surfaces and its surface server: no pixels,
// every call that matters to layout and paint geometry is written into one log in call order.
// GUI tests hand it to the UI root (SetRenderer) and read the log back.
#include "WinGL/IWinGL.h"
#include "WinGL/WinGLMaterial.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GuiTest {

class OZFakeWinGL;

// One recorded call.
struct FAKECALL
{
    std::string sOp;          // "Draw", "DrawRect", "DrawAt", "DrawText", "FillRect", "SetClip2", "PopClip", ...
    OZStrW sSurface;          // the surface's name (its image name, or "sized WxH")
    WINGL::QUAD oQuad = {};   // destination of a draw; the rectangle of a clip as a quad
    float fOpacity = 1.0f;    // the material's opacity (1 for none)
    int32_t anValues[4] = {};
    float afPoints[4] = {};   // DrawLines: the first two points
};

class OZFakeSurface : public WINGL::ISurface, public virtual OZInterface
{
public:
    OZFakeSurface(OZFakeWinGL* arg_pOwner, const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight);

    void Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t) override;
    void Clear() override;
    uint32_t GetWidth() override { return static_cast<uint32_t>(_nWidth); }
    uint32_t GetHeight() override { return static_cast<uint32_t>(_nHeight); }
    void Draw(const WINGL::QUAD& arg_rQuad, const WINGL::MATERIAL* arg_pMaterial) override;
    void DrawRect(const WINGL::QUAD& arg_rDestination, const WINGL::QUAD& arg_rSource,
                  const WINGL::MATERIAL* arg_pMaterial) override;
    void DrawAt(int32_t arg_nX, int32_t arg_nY, const WINGL::MATERIAL* arg_pMaterial) override;
    void DrawPattern(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                     const WINGL::MATERIAL* arg_pMaterial) override;
    void DrawText(OZText& arg_rText) override;
    void DrawLines(const float*, uint32_t arg_nCount, const uint32_t*, uint32_t arg_nMode) override;
    void FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                  const uint32_t* arg_pnColor) override;
    int32_t GetMarginX() override { return _nMarginX; }
    void SetMarginX(int32_t arg_nValue) override { _nMarginX = arg_nValue; }
    int32_t GetMarginY() override { return _nMarginY; }
    void SetMarginY(int32_t arg_nValue) override { _nMarginY = arg_nValue; }
    int32_t GetGlowX() override { return 0; }
    void SetGlowX(int32_t) override {}
    int32_t GetGlowY() override { return 0; }
    void SetGlowY(int32_t) override {}
    int32_t GetFrameWidth() override { return _nFrameWidth; }
    void SetFrameWidth(int32_t arg_nValue) override { _nFrameWidth = arg_nValue; }
    int32_t GetFrameHeight() override { return _nFrameHeight; }
    void SetFrameHeight(int32_t arg_nValue) override { _nFrameHeight = arg_nValue; }
    void SetPattern(uint32_t) override {}
    void SetFrameCount(uint32_t arg_nCount) override { _nFrameCount = arg_nCount; }
    uint32_t GetFrameCount() override { return _nFrameCount; }
    void SetFrame(uint32_t arg_nIndex) override;
    uint32_t GetFrame() override { return _nFrame; }
    void BeginRender(uint32_t, uint32_t) override;
    void EndRender() override;
    void Lock(WINGL::LOCKRECT& arg_rLock) override { arg_rLock = WINGL::LOCKRECT{nullptr, 0, 0}; }
    void Unlock() override {}

    const OZStrW& GetName() const { return _sName; }

private:
    void _Record(const char* arg_pszOp, const WINGL::QUAD& arg_rQuad, const WINGL::MATERIAL* arg_pMaterial);

    OZFakeWinGL* _pOwner;   // not counted: the device outlives its surfaces in the tests
    OZStrW _sName;
    int32_t _nWidth;
    int32_t _nHeight;
    int32_t _nMarginX = 0, _nMarginY = 0;
    int32_t _nFrameWidth = 0, _nFrameHeight = 0;
    uint32_t _nFrameCount = 1;
    uint32_t _nFrame = 0;
};

class OZFakeSurfaceServer : public WINGL::ISurfaceServer, public virtual OZInterface
{
public:
    explicit OZFakeSurfaceServer(OZFakeWinGL* arg_pOwner) : _pOwner(arg_pOwner) {}

    // One surface per name, made on the first query; names in the missing list give nothing.
    OZAutoInterface<WINGL::ISurface> Query(const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight) override;
    OZVector<OZStrW>* GetImageFiles() override { return &_vsFiles; }
    void SetImageFiles(const OZVector<OZStrW>& arg_rvsFiles) override { _vsFiles = arg_rvsFiles; }
    void SetOnLoad(IOnLoad*) override {}

    // The size the next first query of the name gets (natural size); 16 x 16 otherwise.
    void SetImageSize(const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight);
    void SetMissing(const OZStrW& arg_sName) { _vsMissing.push_back(arg_sName); }
    std::vector<OZStrW> vsQueries;   // every name asked for, in order

private:
    struct IMAGE
    {
        OZStrW sName;
        int32_t nWidth;
        int32_t nHeight;
        OZAutoInterface<WINGL::ISurface> piSurface;
    };
    OZFakeWinGL* _pOwner;
    OZVector<OZStrW> _vsFiles;
    OZVector<OZStrW> _vsMissing;
    std::vector<IMAGE> _vImages;
};

class OZFakeWinGL : public WINGL::IWinGL, public virtual OZInterface
{
public:
    OZFakeWinGL();
    ~OZFakeWinGL() override;

    // ---- render target: the clip stack is recorded, the rest ignored ----
    void SetOrtho(int32_t, int32_t) override {}
    void SetPerspective(int32_t, int32_t) override {}
    void PushRenderState(uint32_t) override {}
    void PopRenderState(uint32_t) override {}
    void SetRenderState(const WINGL::RENDERSTATE&, uint32_t) override {}
    void SetMatrix(uint32_t, const float[16], uint32_t) override {}
    void PushMatrix(uint32_t) override {}
    void PopMatrix(uint32_t) override {}
    void LoadIdentity(uint32_t) override {}
    void Translate(uint32_t, float, float, float) override {}
    void Scale(uint32_t, float, float, float) override {}
    void Rotate(uint32_t, float, float, float) override {}
    void SetClip(const WINGL::RECT6& arg_rRect, uint32_t arg_bPush) override;
    void SetClip2(const WINGL::RECT6& arg_rRect, uint32_t arg_bPush) override;
    void PushClip() override;
    void PopClip() override;
    void SetViewport(const WINGL::RECT6&, uint32_t) override {}
    void PushViewport() override {}
    void PopViewport() override {}

    // ---- device ----
    void OnResize() override { Record("OnResize"); }
    void Lock() override { Record("Lock"); }
    void Unlock() override { Record("Unlock"); }
    void Clear() override { Record("Clear"); }
    // Recorded with the rectangle as the quad.
    void ClearRect(const WINGL::RECT6& arg_rRect) override;
    uint32_t KeepsFrames() override { return bKeepsFrames; }
    uint32_t IsBehind() override { return bBehind; }
    // Recorded once per rectangle, with the rectangle as the quad.
    void UnlockParts(const WINGL::RECT6* arg_prcParts, uint32_t arg_nCount) override;
    void BlitTo(int32_t, int32_t, int32_t, int32_t, HDC) override {}
    void OnPaint() override { Record("OnPaint"); }
    void UpdateLayered(HWND, OZAutoInterface<WINGL::ISurface>, float) override {}
    void FillRect(const WINGL::RECT6& arg_rRect, const uint32_t* arg_pnColor) override;
    uint32_t SetAnisotropy(uint32_t) override { return 0; }
    uint32_t GetAnisotropy() override { return 0; }
    uint32_t GetMaxAnisotropy() override { return 0; }
    OZAutoInterface<WINGL::IFxBase> CreateEffect(WINGL::eFX, const OZStrW&) override { return nullptr; }
    OZAutoInterface<WINGL::ISurface> CreateSurfaceFromStream(IStream*, int32_t, int32_t) override { return nullptr; }
    OZAutoInterface<WINGL::ISurface> CreateSurface(const OZStrW& arg_sPath, int32_t arg_nWidth,
                                                   int32_t arg_nHeight) override;
    OZAutoInterface<WINGL::ISurface> CreateSurfaceSized(uint32_t arg_nWidth, uint32_t arg_nHeight) override;
    OZAutoInterface<WINGL::ISurface> CreateSurfaceEmpty() override;
    WINGL::ISurfaceServer* GetSurfaceServer() override { return _piServer.PObject(); }
    OZAutoInterface<WINGL::I3dScene> Load3dSceneFromStream(IStream*) override { return nullptr; }
    OZAutoInterface<WINGL::I3dScene> Load3dScene(const OZStrW&) override { return nullptr; }
    OZAutoInterface<WINGL::I3dScene> Create3dScene() override { return nullptr; }
    OZStrW GetDescription() override { return L"fake"; }
    uint32_t GetShaderModel() override { return 0; }

    // ---- the log ----
    FAKECALL& Record(const char* arg_pszOp);
    std::vector<FAKECALL> vCalls;
    // The calls of one kind, in order.
    std::vector<FAKECALL> CallsOf(const char* arg_pszOp) const;
    size_t CountOf(const char* arg_pszOp) const { return CallsOf(arg_pszOp).size(); }
    // Surfaces asked for with CreateSurfaceSized return nothing while set.
    uint32_t bRefuseSurfaces = 0;
    // What KeepsFrames answers: 0 (every frame draws everything) unless a test sets it.
    uint32_t bKeepsFrames = 0;
    // What IsBehind answers: 0 unless a test sets it.
    uint32_t bBehind = 0;
    // The clip stack depth: pushes minus pops.
    int32_t nClipDepth = 0;
    OZFakeSurfaceServer& GetServer() { return *_piServer.PObject(); }

private:
    OZAutoInterface<OZFakeSurfaceServer> _piServer;
};

// A new fake device held by the returned pointer (count 1).
OZAutoInterface<OZFakeWinGL> MakeFakeWinGL();

}   // namespace GuiTest
