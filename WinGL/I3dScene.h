#pragma once
// A 3D scene of textured objects drawn through one back end. Scenes exist only on the GPU back
// ends; the CPU back end hands out none.
#include "core/objects/OZInterface.h"

namespace WINGL {

class I3dScene : public virtual IInterface
{
protected:
    ~I3dScene() = default;
};

}   // namespace WINGL
