#pragma once
// A text rendered with a GDI font into a texture of its own and drawn like any picture; it is
// rendered again only when the text, its font or the label's size change. An autosized label
// resizes itself to its text.
#include "gui/OZAnimStyle.h"
#include "gui/OZControl.h"
#include "gui/OZParaStyle.h"

#include <cstdint>

class OZLabel : public OZControl
{
public:
    // Made disabled: it ignores the mouse unless the skin enables it.
    explicit OZLabel(OZControl* arg_pParent = nullptr);

    void SetText(const OZStrW& arg_sText);
    const OZStrW& GetText() const { return _text._sText; }
    // The style's font and settings; its text replaces the label's only when it is not empty.
    void SetFont(const OZParaStyle& arg_rStyle);
    // Resizes the label to its measured text plus the margins, at its current position.
    void FitToText();
    void SetAutosize(uint32_t arg_bAutosize);
    uint32_t IsAutosize() const { return _bAutosize; }

    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    OZAnimStyle& GetLook() { return _look; }
    const OZParaStyle& GetParaStyle() const { return _text; }

protected:
    // The map the text is rendered into: ambient with the ambient flag, else diffuse.
    uint32_t _TextMap() const { return _bAmbient ? OZAnimStyle::kAmbient : OZAnimStyle::kDiffuse; }

    OZAnimStyle _look{1.0f};
    OZParaStyle _text;
    uint32_t _bAutosize = 0;
    uint32_t _bAmbient = 0;
};
