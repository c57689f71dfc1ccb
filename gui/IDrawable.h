#pragma once
// Something that can draw itself into a render target outside its tree (drag images) and report its
// size.
#include "WinGL/IRenderTarget.h"
#include "core/objects/OZGeometry.h"
#include "core/objects/OZInterface.h"

class IDrawable
{
public:
    // Draws at the offset; nothing for an empty target.
    virtual void Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget, const OZPoint& arg_ptOffset) = 0;
    // The address of the width and height pair.
    virtual const OZSize* GetSize() = 0;

protected:
    ~IDrawable() = default;
};
