#pragma once
// A group box: a background picture and a title label (fitted to its text, but never wider than
// the group: a longer title ends in an ellipsis), with child controls from its skin element.
#include "gui/OZAnimStyle.h"
#include "gui/OZControl.h"
#include "gui/controls/OZLabel.h"

class OZGroup : public OZControl
{
public:
    explicit OZGroup(OZControl* arg_pParent = nullptr);

    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    void OnSize(int32_t arg_nWidth, int32_t arg_nHeight) override;

    OZLabel* GetTitle() const { return _pTitle; }
    OZAnimStyle& GetBackground() { return _lookBack; }

protected:
    // The title's font with the ellipsis that ends a title too long for the group.
    void _SetTitleFont(OZParaStyle arg_oPara);
    // The title at most as wide as the group from its left edge on, fitted again.
    void _LimitTitle();

    OZLabel* _pTitle;   // one of the group's children
    OZAnimStyle _lookBack{1.0f};
};
