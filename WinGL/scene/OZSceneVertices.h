#pragma once
// The vertex data that the Direct3D scenes' subsets share: three WINGL::VERTEX per face, faces and
// corners in order, colours clamped to 0..1, in the layout the effects' vertex input describes.
#include "WinGL/I3dScene.h"
#include "WinGL/WinGLTypes.h"

#include <vector>

namespace WINGL {

std::vector<VERTEX> _SceneVertices(const OZVector<I3dScene::FACE>& arg_rvFaces);

}   // namespace WINGL
