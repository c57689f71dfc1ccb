#pragma once
// The base of every surface class: the drawing attributes of a skin image (nine-patch margins,
// glow border, frame grid, tiling), the alpha mode, the dirty bits that drive re-creation of the
// API storage, and the choice of how an image is drawn. The back end's draw operations do the
// pixel work.
#include "WinGL/ISurface.h"
#include "WinGL/OZRenderTarget.h"
#include "WinGL/WinGLMaterial.h"
#include "core/objects/OZEventList.h"
#include "core/text/OZStrW.h"

#include <cstdint>
#include <objidl.h>

namespace WINGL {

class OZSurfaceCPU;

class OZSurface : public ISurface, public OZRenderTarget
{
public:
    // A surface with a size starts dirty (kDirtySize) in the given alpha mode; a 0 x 0 surface
    // starts clean in alpha mode 0.
    OZSurface(OZWinGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode,
              uint32_t arg_bOwnerCounted = 1);
    // Tells the destruction listeners (each gets its entry's user value) before the parts go.
    ~OZSurface() override;

    // ---- ISurface ----
    void Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode) override;
    uint32_t GetWidth() override { return _nWidth; }
    uint32_t GetHeight() override { return _nHeight; }
    void Draw(const QUAD& arg_rQuad, const MATERIAL* arg_pMaterial) override;
    void DrawRect(const QUAD& arg_rDestination, const QUAD& arg_rSource, const MATERIAL* arg_pMaterial) override;
    void DrawAt(int32_t arg_nX, int32_t arg_nY, const MATERIAL* arg_pMaterial) override;
    void DrawPattern(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                     const MATERIAL* arg_pMaterial) override;
    int32_t GetMarginX() override { return _nMarginX; }
    void SetMarginX(int32_t arg_nValue) override { _nMarginX = arg_nValue; }
    int32_t GetMarginY() override { return _nMarginY; }
    void SetMarginY(int32_t arg_nValue) override { _nMarginY = arg_nValue; }
    int32_t GetGlowX() override { return _nGlowX; }
    void SetGlowX(int32_t arg_nValue) override { _nGlowX = arg_nValue; }
    int32_t GetGlowY() override { return _nGlowY; }
    void SetGlowY(int32_t arg_nValue) override { _nGlowY = arg_nValue; }
    int32_t GetFrameWidth() override { return _nFrameWidth; }
    void SetFrameWidth(int32_t arg_nValue) override { _nFrameWidth = arg_nValue; }
    int32_t GetFrameHeight() override { return _nFrameHeight; }
    void SetFrameHeight(int32_t arg_nValue) override { _nFrameHeight = arg_nValue; }
    void SetPattern(uint32_t arg_bPattern) override { _bPattern = arg_bPattern; }
    void SetFrameCount(uint32_t arg_nCount) override { _nFrameCount = arg_nCount; }
    uint32_t GetFrameCount() override { return _nFrameCount; }
    void SetFrame(uint32_t arg_nIndex) override;
    uint32_t GetFrame() override { return _nFrame; }
    void BeginRender(uint32_t arg_nAlphaMode, uint32_t arg_bDepth) override;
    void EndRender() override;
    void Lock(LOCKRECT& arg_rLock) override;
    void Unlock() override {}

    // ---- Added by the surface classes ----
    // Makes the API storage of the current size.
    virtual void _Create() = 0;
    // When dirty, brings the storage up to date and clears the dirty bits.
    virtual void _Update() = 0;
    // Binds the surface as the device's render target; 0 when it cannot.
    virtual uint32_t _BindTarget() = 0;
    virtual void _UnbindTarget() {}
    // Width or height -1 means the image's own; 1 on success.
    virtual uint32_t LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight) = 0;
    virtual uint32_t LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight) = 0;
    // The back end is going away while this (cached) surface lives on: API objects that belong to
    // its device must be freed now. The surface draws nothing afterwards.
    virtual void _OnOwnerLost() {}

    // Makes the surface the device's target: creates what is missing, binds it and sends its state;
    // a surface that becomes a target for the first time is cleared.
    void _Activate(uint32_t arg_nAlphaMode, uint32_t arg_bDepth);

    // The whole decision tree (glow, frame, tiling, nine-patch, stretch) for a rectangle.
    void DrawInRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                    const MATERIAL* arg_pMaterial);
    // The source rectangle (source x, y, width, height) into the same-sized rectangle at the
    // destination.
    void DrawPart(int32_t arg_nDestX, int32_t arg_nDestY, int32_t arg_nSourceX, int32_t arg_nSourceY,
                  int32_t arg_nWidth, int32_t arg_nHeight, const MATERIAL* arg_pMaterial);

    // The source quad of the current frame's cell; false when the grid has no such cell (a frame
    // width or height of 0, or no whole column in the image).
    bool _GetFrameCell(QUAD& arg_rCell) const;

    // Listeners told when the surface is destroyed (user value per entry).
    OZEventList& GetDestroyEvent() { return _lOnDestroy; }
    uint32_t GetAlphaMode() const { return _nAlphaMode; }
    uint32_t GetDirty() const { return _nDirty; }
    uint32_t IsTarget() const { return _bTarget; }
    uint32_t IsPattern() const { return _bPattern; }
    // The CPU image a device surface keeps beside its texture; null for none. It holds the back end
    // as its surface does.
    virtual OZSurfaceCPU* GetPrototype() const { return nullptr; }
    // Gives back the hold on the back end, the kept image's too: a surface the back end's own cache
    // keeps must not keep the back end alive.
    void _WeakenForCache();
    // Forgets the owner that is going away (see OZImplementation), and so does the kept image.
    void _LoseOwner();

protected:
    // Glow, then frame cell, tiling, nine-patch or stretch, through the owner's draw operations.
    void _DrawDecided(QUAD arg_oQuad, const MATERIAL& arg_rMaterial);

    OZEventList _lOnDestroy;
    int32_t _nMarginX = 0;
    int32_t _nMarginY = 0;
    int32_t _nGlowX = 0;
    int32_t _nGlowY = 0;
    int32_t _nFrameWidth = 0;
    int32_t _nFrameHeight = 0;
    uint32_t _nAlphaMode = 0;
    uint32_t _bTarget = 0;
    uint32_t _nDirty = 0;
    uint32_t _nFrameCount = 1;
    uint32_t _nFrame = 0;
    uint32_t _bPattern = 0;
};

}   // namespace WINGL
