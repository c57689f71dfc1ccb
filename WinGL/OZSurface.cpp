/*
 * Holds the attributes of a skin image and turns a draw request into one of the owner's draw
 * operations. Draw, DrawInRect and DrawAt go through _DrawDecided, which weighs glow, frames,
 * tiling and margins; DrawRect, DrawPart and DrawPattern go to the owner with a fixed operation.
 * Size changes only set dirty bits, and _Activate has _Update bring the storage up to date before
 * the surface is bound. Without an owner the draw calls do nothing.
 */
#include "WinGL/OZSurface.h"

#include "WinGL/OZWinGL.h"
#include "WinGL/cpu/OZSurfaceCPU.h"

#include <algorithm>

namespace WINGL {

namespace {

// The default material: opacity 1 with the surface itself as the image. The reference is not
// counted: the material lives only during the draw.
MATERIAL DefaultMaterial(OZSurface* arg_pSurface)
{
    MATERIAL m(1.0f);
    m.textures[1] = OZAutoInterface<ISurface>(arg_pSurface, 0);
    return m;
}

}   // namespace

OZSurface::OZSurface(OZWinGL* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode,
                     uint32_t arg_bOwnerCounted)
    : OZRenderTarget(arg_pOwner, arg_bOwnerCounted)
{
    if (arg_nWidth != 0 || arg_nHeight != 0)
    {
        _nAlphaMode = arg_nAlphaMode;
        _nDirty = kDirtySize;
        // Negative sizes count as 0, but the test above sees the raw values: -5 x 20 becomes 0 x
        // 20 and still starts dirty.
        _nWidth = static_cast<uint32_t>(std::max(arg_nWidth, 0));
        _nHeight = static_cast<uint32_t>(std::max(arg_nHeight, 0));
    }
}

OZSurface::~OZSurface()
{
    // The derived class's destructor has already run at this point, so a listener may use its
    // value only as a key to find its entry, not to call into the surface.
    _lOnDestroy.Fire();
    _lOnDestroy.Clear();
}

void OZSurface::_WeakenForCache()
{
    _WeakenOwner();
    if (OZSurfaceCPU* pKept = GetPrototype())
        pKept->_WeakenOwner();
}

void OZSurface::_LoseOwner()
{
    // Runs while GetOwner() still answers, so device objects can be freed with the owner at hand.
    // The owner is forgotten last.
    _OnOwnerLost();
    if (OZSurfaceCPU* pKept = GetPrototype())
        pKept->_LoseOwner();
    _OrphanOwner();
}

void OZSurface::Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode)
{
    const uint32_t nWidth = static_cast<uint32_t>(std::max(arg_nWidth, 0));
    const uint32_t nHeight = static_cast<uint32_t>(std::max(arg_nHeight, 0));
    // The size alone decides: a call with the current size keeps the storage and also ignores the
    // alpha mode it was given.
    if (nWidth == _nWidth && nHeight == _nHeight)
        return;
    _nAlphaMode = arg_nAlphaMode;
    _nDirty |= kDirtySize;
    _nWidth = nWidth;
    _nHeight = nHeight;
}

// An index past the end stops at the last frame: with 4 frames, 9 becomes 3. The limit is applied
// only here, so set the frame count first; with the initial count of 1 every index becomes 0.
void OZSurface::SetFrame(uint32_t arg_nIndex)
{
    // Unsigned: with a frame count of 0 the limit wraps and any index is kept.
    _nFrame = std::min(arg_nIndex, _nFrameCount - 1);
}

void OZSurface::BeginRender(uint32_t arg_nAlphaMode, uint32_t arg_bDepth)
{
    if (OZWinGL* pOwner = GetOwner())
        pOwner->PushRenderTarget(this, arg_nAlphaMode, arg_bDepth);
}

void OZSurface::EndRender()
{
    if (OZWinGL* pOwner = GetOwner())
        pOwner->PopRenderTarget(this);
}

void OZSurface::Lock(LOCKRECT& arg_rLock)
{
    // The base class has no pixels to offer, so callers must check pData for null before they use
    // the lock.
    arg_rLock.pData = nullptr;
    arg_rLock.nPitch = 0;
    arg_rLock.nOrder = 0;
}

void OZSurface::_Activate(uint32_t arg_nAlphaMode, uint32_t arg_bDepth)
{
    if (!_bTarget)
        _nDirty |= kDirtyTarget;
    // Read before _Update, which clears the dirty bits; afterwards a first activation could not be
    // told from a later one. The target flag, alpha mode and depth flag are also set before that
    // call, so that it finds the new values.
    const bool bNewTarget = (_nDirty & kDirtyTarget) != 0;
    _bTarget = 1;
    _nAlphaMode = arg_nAlphaMode;
    _bDepth = arg_bDepth;
    if (_nDirty)
        _Update();
    if (_BindTarget())
    {
        // The state goes out only after a successful bind. Clear comes last and only for a new
        // target, so a surface that is activated again keeps what was drawn into it.
        _Apply();
        if (bNewTarget)
            Clear();
    }
}

bool OZSurface::_GetFrameCell(QUAD& arg_rCell) const
{
    if (_nFrameWidth <= 0 || _nFrameHeight <= 0)
        return false;
    // Only whole columns count. An image 100 wide with 32 x 32 frames has 3 columns, so frame 7 is
    // column 1, row 2, and its cell starts at 32, 64.
    const uint32_t nColumns = _nWidth / static_cast<uint32_t>(_nFrameWidth);
    if (nColumns == 0)
        return false;
    const uint32_t nColumn = _nFrame % nColumns;
    const uint32_t nRow = _nFrame / nColumns;
    arg_rCell = QUAD::FromRect(static_cast<int32_t>(nColumn) * _nFrameWidth, static_cast<int32_t>(nRow) * _nFrameHeight,
                               _nFrameWidth, _nFrameHeight);
    return true;
}

void OZSurface::_DrawDecided(QUAD arg_oQuad, const MATERIAL& arg_rMaterial)
{
    OZWinGL* pOwner = GetOwner();
    if (!pOwner)
        return;
    // The image's glow border lies outside the rectangle the caller gave.
    if (_nGlowX != 0 || _nGlowY != 0)
    {
        // The quad is a copy, so it can be grown in place. With a horizontal glow of 4, a quad at
        // x 10 with width 100 starts at 6 and is 108 wide.
        arg_oQuad.topLeft.x -= _nGlowX;
        arg_oQuad.bottomLeft.x -= _nGlowX;
        arg_oQuad.topRight.x += _nGlowX;
        arg_oQuad.bottomRight.x += _nGlowX;
        arg_oQuad.topLeft.y -= _nGlowY;
        arg_oQuad.topRight.y -= _nGlowY;
        arg_oQuad.bottomLeft.y += _nGlowY;
        arg_oQuad.bottomRight.y += _nGlowY;
        arg_oQuad.width += 2 * _nGlowX;
        arg_oQuad.height += 2 * _nGlowY;
    }
    // The order sets the priority: frames win over tiling, and tiling over margins. An image with
    // frames but no usable cell draws nothing instead of showing the whole sheet.
    if (_nFrameCount >= 2)
    {
        QUAD oCell;
        if (_GetFrameCell(oCell))
            pOwner->_DrawSurfaceRect(this, arg_oQuad, oCell, arg_rMaterial);
    }
    else if (_bPattern)
        pOwner->_DrawSurfacePattern(this, arg_oQuad, arg_rMaterial);
    else if (_nMarginX != 0 || _nMarginY != 0)
        pOwner->_DrawSurfaceFramed(this, arg_oQuad, _nMarginX, _nMarginY, arg_rMaterial);
    else
        pOwner->_DrawSurface(this, arg_oQuad, arg_rMaterial);
}

void OZSurface::Draw(const QUAD& arg_rQuad, const MATERIAL* arg_pMaterial)
{
    if (arg_pMaterial)
        _DrawDecided(arg_rQuad, *arg_pMaterial);
    else
        _DrawDecided(arg_rQuad, DefaultMaterial(this));
}

void OZSurface::DrawInRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                           const MATERIAL* arg_pMaterial)
{
    Draw(QUAD::FromRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight), arg_pMaterial);
}

void OZSurface::DrawRect(const QUAD& arg_rDestination, const QUAD& arg_rSource, const MATERIAL* arg_pMaterial)
{
    // The caller picks the source itself, so glow, frames, tiling and margins play no part.
    OZWinGL* pOwner = GetOwner();
    if (!pOwner)
        return;
    if (arg_pMaterial)
        pOwner->_DrawSurfaceRect(this, arg_rDestination, arg_rSource, *arg_pMaterial);
    else
        pOwner->_DrawSurfaceRect(this, arg_rDestination, arg_rSource, DefaultMaterial(this));
}

void OZSurface::DrawPart(int32_t arg_nDestX, int32_t arg_nDestY, int32_t arg_nSourceX, int32_t arg_nSourceY,
                         int32_t arg_nWidth, int32_t arg_nHeight, const MATERIAL* arg_pMaterial)
{
    DrawRect(QUAD::FromRect(arg_nDestX, arg_nDestY, arg_nWidth, arg_nHeight),
             QUAD::FromRect(arg_nSourceX, arg_nSourceY, arg_nWidth, arg_nHeight), arg_pMaterial);
}

void OZSurface::DrawAt(int32_t arg_nX, int32_t arg_nY, const MATERIAL* arg_pMaterial)
{
    // The natural size of an image with frames is one frame; the full surface size would stretch a
    // single cell over the area of the whole sheet.
    if (_nFrameCount >= 2)
        Draw(QUAD::FromRect(arg_nX, arg_nY, _nFrameWidth, _nFrameHeight), arg_pMaterial);
    else
        Draw(QUAD::FromRect(arg_nX, arg_nY, static_cast<int32_t>(_nWidth), static_cast<int32_t>(_nHeight)),
             arg_pMaterial);
}

void OZSurface::DrawPattern(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                            const MATERIAL* arg_pMaterial)
{
    // Tiles whatever the pattern flag says, and adds no glow border to the rectangle.
    OZWinGL* pOwner = GetOwner();
    if (!pOwner)
        return;
    const QUAD oQuad = QUAD::FromRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight);
    if (arg_pMaterial)
        pOwner->_DrawSurfacePattern(this, oQuad, *arg_pMaterial);
    else
        pOwner->_DrawSurfacePattern(this, oQuad, DefaultMaterial(this));
}

}   // namespace WINGL
