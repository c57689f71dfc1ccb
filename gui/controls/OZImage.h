#pragma once
// One picture (an animated look's six maps) fitted into the control: at its own size from the
// top-left corner (crop), over the whole control (stretch, the default) or scaled proportionally and
// centred (prop). It can also show pixels handed to it in memory.
#include "gui/OZAnimStyle.h"
#include "gui/controls/OZShadowCast.h"

#include <cstdint>

class OZImage : public OZShadowCast
{
public:
    enum : uint32_t
    {
        kCrop = 0,
        kStretch = 1,
        kProportional = 2,
    };

    // Made disabled: it ignores the mouse unless the skin or a derived class enables it.
    explicit OZImage(OZControl* arg_pParent = nullptr);

    // The name of one map; a changed fit mode recomputes the draw rectangle at once.
    void SetImage(const OZStrW& arg_sName, uint32_t arg_nFit, uint32_t arg_nMap);
    // 32-bit pixels, width x height, rows from the top: into the picture when it has that size,
    // else into a new surface of that size that becomes the picture.
    void SetPixels(const void* arg_pPixels, int32_t arg_nWidth, int32_t arg_nHeight);

    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    uint32_t GetFit() const { return _nFit; }
    const OZRect& GetDrawRect() const { return _rcDraw; }
    OZAnimStyle& GetLook() { return _look; }

protected:
    // The picture: the diffuse texture, else the ambient one.
    WINGL::ISurface* _Texture() const;
    void _UpdateSourceRect();

    OZAnimStyle _look{1.0f};
    uint32_t _nFit = kStretch;
    OZRect _rcDraw;
};
