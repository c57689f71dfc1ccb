#pragma once
// An image that belongs to one back end: loaded from a file or stream, drawn onto the current
// render target, drawn into (text, lines, rectangles), and itself usable as a render target.
#include "WinGL/WinGLTypes.h"
#include "core/objects/OZInterface.h"

// DrawText is a Win32 macro: every user of this interface sees it the same way.
#include <windows.h>

#include <cstdint>

class OZText;

namespace WINGL {

struct MATERIAL;

// Direct pixel access of a locked surface.
struct LOCKRECT
{
    void* pData;       // first row; null when the surface gives no access
    uint32_t nPitch;   // bytes per row
    uint32_t nOrder;   // byte order of the pixels (0: red, green, blue, alpha)
};

// Alpha modes of a surface.
enum : uint32_t
{
    kAlphaOpaque = 0,        // colour only; drawing ignores alpha
    kAlphaTransparent = 1,   // straight (not premultiplied) alpha that drawing keeps
};

// Dirty bits of a surface.
enum : uint32_t
{
    kDirtySize = 1,     // the storage must be made again
    kDirtyImage = 2,    // the CPU image changed (a GPU surface uploads it again)
    kDirtyTarget = 4,   // the render target must be created
};

// Line modes of DrawLines.
enum : uint32_t
{
    kLines = 0,
    kLinesSmooth = 1,
    kBars = 2,
};

class ISurface : public virtual IInterface
{
public:
    // Nothing happens when the size is unchanged (the alpha mode is not stored either); negative
    // sizes become 0. The storage is made again at the next update.
    virtual void Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode) = 0;
    // Transparent black.
    virtual void Clear() = 0;
    virtual uint32_t GetWidth() = 0;
    virtual uint32_t GetHeight() = 0;
    // Draws onto the back end's current render target; a null material is the default one
    // (opacity 1, this surface as the image).
    virtual void Draw(const QUAD& arg_rQuad, const MATERIAL* arg_pMaterial) = 0;
    virtual void DrawRect(const QUAD& arg_rDestination, const QUAD& arg_rSource, const MATERIAL* arg_pMaterial) = 0;
    virtual void DrawAt(int32_t arg_nX, int32_t arg_nY, const MATERIAL* arg_pMaterial) = 0;
    virtual void DrawPattern(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                             const MATERIAL* arg_pMaterial) = 0;
    // Draw into the surface's own image. The text object's font handle is made again when its
    // font is marked changed.
    virtual void DrawText(OZText& arg_rText) = 0;
    // arg_pfPoints holds arg_nCount x, y pairs; the colour is 0xAARRGGBB.
    virtual void DrawLines(const float* arg_pfPoints, uint32_t arg_nCount, const uint32_t* arg_pnColor,
                           uint32_t arg_nMode) = 0;
    virtual void FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                          const uint32_t* arg_pnColor) = 0;

    virtual int32_t GetMarginX() = 0;
    virtual void SetMarginX(int32_t arg_nValue) = 0;
    virtual int32_t GetMarginY() = 0;
    virtual void SetMarginY(int32_t arg_nValue) = 0;
    virtual int32_t GetGlowX() = 0;
    virtual void SetGlowX(int32_t arg_nValue) = 0;
    virtual int32_t GetGlowY() = 0;
    virtual void SetGlowY(int32_t arg_nValue) = 0;
    virtual int32_t GetFrameWidth() = 0;
    virtual void SetFrameWidth(int32_t arg_nValue) = 0;
    virtual int32_t GetFrameHeight() = 0;
    virtual void SetFrameHeight(int32_t arg_nValue) = 0;
    virtual void SetPattern(uint32_t arg_bPattern) = 0;
    virtual void SetFrameCount(uint32_t arg_nCount) = 0;
    virtual uint32_t GetFrameCount() = 0;
    // The current frame becomes min(index, frame count - 1) compared as unsigned numbers.
    virtual void SetFrame(uint32_t arg_nIndex) = 0;
    virtual uint32_t GetFrame() = 0;

    // Bracket drawing into this surface: it becomes the back end's current render target.
    virtual void BeginRender(uint32_t arg_nAlphaMode, uint32_t arg_bDepth) = 0;
    virtual void EndRender() = 0;

    // Direct pixel access where the back end offers it; otherwise the record's data pointer is null.
    virtual void Lock(LOCKRECT& arg_rLock) = 0;
    virtual void Unlock() = 0;

protected:
    ~ISurface() = default;
};

}   // namespace WINGL
