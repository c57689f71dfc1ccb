#pragma once
// An effect as callers see it: Begin pushes it on its back end's effect stack, End pops it.
// Effects run only on the GPU back ends.
#include "core/objects/OZInterface.h"

namespace WINGL {

class IFxBase : public virtual IInterface
{
public:
    virtual void Begin() = 0;
    virtual void End() = 0;

protected:
    ~IFxBase() = default;
};

}   // namespace WINGL
