/*
 * Flattens scene faces into one vertex array for upload; corners shared by neighbouring faces are
 * repeated, so no index buffer is needed.
 */
#include "WinGL/scene/OZSceneVertices.h"

#include <algorithm>

namespace WINGL {

namespace {

float Clamped(float arg_f)
{
    // 1.5 becomes 1 and -0.2 becomes 0, but a NaN passes through, since both comparisons with it
    // are false.
    return std::min(std::max(arg_f, 0.0f), 1.0f);
}

}   // namespace

std::vector<VERTEX> _SceneVertices(const OZVector<I3dScene::FACE>& arg_rvFaces)
{
    std::vector<VERTEX> vVertices;
    // Two faces reserve 6 places, so push_back does not reallocate.
    vVertices.reserve(arg_rvFaces.size() * 3);
    for (const I3dScene::FACE& rFace : arg_rvFaces)
    {
        for (const I3dScene::VERTEX& c : rFace.v)
        {
            VERTEX v;
            v.position[0] = c.x;
            v.position[1] = c.y;
            v.position[2] = c.z;
            v.texcoord[0] = c.u;
            v.texcoord[1] = c.v;
            v.color[0] = Clamped(c.r);
            v.color[1] = Clamped(c.g);
            v.color[2] = Clamped(c.b);
            v.color[3] = Clamped(c.a);
            v.normal[0] = c.nx;
            v.normal[1] = c.ny;
            v.normal[2] = c.nz;
            vVertices.push_back(v);
        }
    }
    return vVertices;
}

}   // namespace WINGL
