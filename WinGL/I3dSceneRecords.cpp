// The model records of the 3D scene and their normals.
#include "WinGL/I3dScene.h"

#include <cmath>

namespace WINGL {

namespace {

// The vector divided by its length; a vector of no length has no direction and stays (0, 0, 0),
// so a degenerate face never puts NaNs into the lighting.
void Normalise(float& arg_rX, float& arg_rY, float& arg_rZ)
{
    const float fLength = std::sqrt(arg_rX * arg_rX + arg_rY * arg_rY + arg_rZ * arg_rZ);
    if (fLength > 0.0f && std::isfinite(fLength))
    {
        arg_rX /= fLength;
        arg_rY /= fLength;
        arg_rZ /= fLength;
    }
    else
        arg_rX = arg_rY = arg_rZ = 0.0f;
}

bool SamePosition(const I3dScene::VERTEX& arg_rA, const I3dScene::VERTEX& arg_rB)
{
    return arg_rA.x == arg_rB.x && arg_rA.y == arg_rB.y && arg_rA.z == arg_rB.z;
}

}   // namespace

void I3dScene::OZSubset::AddFace(const FACE& arg_rFace, const uint32_t arg_anIndices[3])
{
    _vFaces.push_back(arg_rFace);
    _vnIndices.insert(_vnIndices.end(), arg_anIndices, arg_anIndices + 3);
    if (!_bSmooth)
        _bSmooth = arg_rFace.nSmoothing != 0 ? 1 : 0;
}

I3dScene::ISubset* I3dScene::OZObject::FindSubset(const OZStrW& arg_sName)
{
    if (arg_sName.empty())
        return nullptr;
    for (OZSubset& rSubset : _vSubsets)
    {
        if (rSubset.GetName() == arg_sName)
            return &rSubset;
    }
    return nullptr;
}

void I3dScene::_FaceNormal(FACE& arg_rFace)
{
    const VERTEX& p0 = arg_rFace.v[0];
    const VERTEX& p1 = arg_rFace.v[1];
    const VERTEX& p2 = arg_rFace.v[2];
    const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    float nx = ay * bz - az * by;
    float ny = az * bx - ax * bz;
    float nz = ax * by - ay * bx;
    Normalise(nx, ny, nz);
    for (VERTEX& rCorner : arg_rFace.v)
    {
        rCorner.nx = nx;
        rCorner.ny = ny;
        rCorner.nz = nz;
    }
}

void I3dScene::_ComputeNormals(OZObject& arg_rObject)
{
    for (OZSubset& rSubset : arg_rObject.GetSubsets())
    {
        for (FACE& rFace : rSubset.GetFaces())
            _FaceNormal(rFace);
        if (rSubset.IsSmooth())
            _SmoothNormals(rSubset);
    }
}

void I3dScene::_SmoothNormals(OZSubset& arg_rSubset)
{
    OZVector<FACE>& rvFaces = arg_rSubset.GetFaces();
    const size_t nFaces = rvFaces.size();
    // Every sum is taken over the face normals; the results are written back only at the end.
    OZVector<float> vfNormals(nFaces * 9);
    for (size_t f = 0; f < nFaces; ++f)
    {
        const FACE& rFace = rvFaces[f];
        for (uint32_t c = 0; c < 3; ++c)
        {
            const VERTEX& rCorner = rFace.v[c];
            float sx = rCorner.nx, sy = rCorner.ny, sz = rCorner.nz;
            if (rFace.nSmoothing != 0)
            {
                for (size_t g = 0; g < nFaces; ++g)
                {
                    const FACE& rOther = rvFaces[g];
                    if ((rOther.nSmoothing & rFace.nSmoothing) == 0)
                        continue;
                    for (uint32_t d = 0; d < 3; ++d)
                    {
                        if ((g == f && d == c) || !SamePosition(rOther.v[d], rCorner))
                            continue;
                        sx += rOther.v[d].nx;
                        sy += rOther.v[d].ny;
                        sz += rOther.v[d].nz;
                    }
                }
            }
            Normalise(sx, sy, sz);
            float* pfOut = &vfNormals[(f * 3 + c) * 3];
            pfOut[0] = sx;
            pfOut[1] = sy;
            pfOut[2] = sz;
        }
    }
    for (size_t f = 0; f < nFaces; ++f)
    {
        for (uint32_t c = 0; c < 3; ++c)
        {
            const float* pfIn = &vfNormals[(f * 3 + c) * 3];
            rvFaces[f].v[c].nx = pfIn[0];
            rvFaces[f].v[c].ny = pfIn[1];
            rvFaces[f].v[c].nz = pfIn[2];
        }
    }
}

}   // namespace WINGL
