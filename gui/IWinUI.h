#pragma once
// The UI root's interface: it holds the graphics device of the main window.
#include "WinGL/IWinGL.h"
#include "core/objects/OZInterface.h"

class IWinUI : public virtual OZInterface
{
public:
    virtual void SetRenderer(const OZAutoInterface<WINGL::IWinGL>& arg_piWinGL) = 0;
    // The address of the stored device pointer: callers read through it and take no reference.
    virtual OZAutoInterface<WINGL::IWinGL>* GetRenderer() = 0;
};
