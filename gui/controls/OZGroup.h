#pragma once
// A group box: a background picture and a title label (always fitted to its text), with child
// controls from its skin element.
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

    OZLabel* GetTitle() const { return _pTitle; }
    OZAnimStyle& GetBackground() { return _lookBack; }

protected:
    OZLabel* _pTitle;   // one of the group's children
    OZAnimStyle _lookBack{1.0f};
};
