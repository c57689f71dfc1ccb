#pragma once
// The strip a window frame places under its caption and menu: a picture that follows the width of
// its parent and holds the controls of its skin element.
#include "gui/controls/OZImage.h"

class OZToolBar : public OZImage
{
public:
    explicit OZToolBar(OZControl* arg_pParent = nullptr) : OZImage(arg_pParent)
    {
        SetAnchors(kAnchorLeft | kAnchorRight);
    }
    // The control base's reading: only the child controls.
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override
    {
        OZControl::ReadSkin(arg_rElement, arg_pContext);
    }
};
