#pragma once
// The strip a window frame places along its bottom edge: a picture that keeps to the bottom and the
// width of its parent and holds the controls of its skin element.
#include "gui/controls/OZImage.h"

class OZStatusBar : public OZImage
{
public:
    explicit OZStatusBar(OZControl* arg_pParent = nullptr) : OZImage(arg_pParent)
    {
        SetAnchors(kAnchorLeft | kAnchorRight | kAnchorBottom);
    }
    // The control base's reading: only the child controls.
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override
    {
        OZControl::ReadSkin(arg_rElement, arg_pContext);
    }
};
