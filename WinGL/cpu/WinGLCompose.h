#pragma once
// Drawing one CPU image onto another with the blend operations: how the CPU back end draws
// surfaces onto its render targets.
#include "WinGL/WinGLMaterial.h"
#include "WinGL/WinGLTypes.h"

#include <cstdint>

namespace WINGL {

class OZSurfaceCPU;

// A rectangle x, y, width, height (exclusive right and bottom at x + width, y + height).
struct XYWH
{
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

// The axis-aligned rectangle a quad covers. The CPU back end draws quads unturned: a turned quad is
// drawn at its centre with its width and height.
XYWH _QuadRect(const QUAD& arg_rQuad);

// The source rectangle of the source image drawn into the destination rectangle of the target
// (stretched by nearest sampling), clipped to the target's clip rectangle and image. The material's
// opacity and colour apply. A transparent target (alpha mode 1) gets the source laid over it by
// the source's alpha times the opacity; an opaque one mixes the colours. An opaque source counts
// as alpha 255.
void _ComposeCPU(OZSurfaceCPU* arg_pTarget, OZSurfaceCPU* arg_pSource, const XYWH& arg_rSource,
                 const XYWH& arg_rDestination, const MATERIAL& arg_rMaterial);

// The source image repeated at its own size from the destination's top-left corner, cut at the
// destination's edges, over the part within the target's clip rectangle and image; the material
// applies as in _ComposeCPU. The same pixels as a _ComposeCPU of each whole tile, in one pass over
// the visible pixels.
void _ComposePatternCPU(OZSurfaceCPU* arg_pTarget, OZSurfaceCPU* arg_pSource, const XYWH& arg_rDestination,
                        const MATERIAL& arg_rMaterial);

}   // namespace WINGL
