#pragma once
// The form as the controls inside it see it: the window operations that a caption bar's buttons
// and a control's context menu call. The form base builds the rest of the class around them.
#include "gui/OZWinUIObject.h"

#include <cstdint>

class OZForm : public OZWinUIObject
{
public:
    // Form states.
    enum : uint32_t
    {
        kNormal = 0,
        kMinimized = 1,
        kMaximized = 2,
    };

    virtual void Close() = 0;
    virtual void Maximize() = 0;
    virtual void Minimize() = 0;
    virtual void Restore() = 0;
    uint32_t GetState() const { return _nState; }

protected:
    uint32_t _nState = kNormal;
};
