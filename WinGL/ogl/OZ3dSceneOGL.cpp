/*
 * Flattens a subset's faces into one client-memory array of twelve floats per vertex, which
 * fixed-function OpenGL reads directly when the subset is drawn.
 */
#include "WinGL/ogl/OZ3dSceneOGL.h"

#include <windows.h>

#include <GL/gl.h>

namespace WINGL {

void OZ3dSceneOGL::OZSubsetExOGL::_CreateVertexData()
{
    _vfVertices.reserve(_vFaces.size() * 3 * kFloatsPerVertex);
    for (const I3dScene::FACE& rFace : _vFaces)
    {
        for (const I3dScene::VERTEX& v : rFace.v)
        {
            // The order must match GL_T2F_C4F_N3F_V3F in _DrawTriangles, so position comes last.
            const float af[kFloatsPerVertex] = {v.u, v.v, v.r, v.g, v.b, v.a, v.nx, v.ny, v.nz, v.x, v.y, v.z};
            _vfVertices.insert(_vfVertices.end(), af, af + kFloatsPerVertex);
        }
    }
}

void OZ3dSceneOGL::OZSubsetExOGL::_DrawTriangles(uint32_t arg_nVertexCount)
{
    glInterleavedArrays(GL_T2F_C4F_N3F_V3F, 0, _vfVertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(arg_nVertexCount));
}

}   // namespace WINGL
