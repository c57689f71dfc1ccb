// The model records of the 3D scene and their normals.
#include "WinGL/I3dScene.h"

#include <algorithm>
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
    const size_t nCorners = rvFaces.size() * 3;
    auto Corner = [&](size_t arg_n) -> const VERTEX& { return rvFaces[arg_n / 3].v[arg_n % 3]; };
    auto Mask = [&](size_t arg_n) { return rvFaces[arg_n / 3].nSmoothing; };

    // The corners sorted by position, so that corners at exactly one position (compared as floats:
    // -0 meets +0) lie side by side. A position with a NaN equals nothing, not even itself: such a
    // corner keeps its own normal and stays out of the order.
    struct KEY
    {
        float x, y, z;
        uint32_t nCorner;
    };
    OZVector<KEY> vOrder;
    vOrder.reserve(nCorners);
    for (size_t n = 0; n < nCorners; ++n)
    {
        const VERTEX& r = Corner(n);
        if (!std::isnan(r.x) && !std::isnan(r.y) && !std::isnan(r.z))
            vOrder.push_back(KEY{r.x, r.y, r.z, static_cast<uint32_t>(n)});
    }
    auto Less = [](const KEY& a, const KEY& b) {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    };
    std::sort(vOrder.begin(), vOrder.end(), Less);

    // Every sum is taken over the face normals; the results are written back only at the end. A
    // corner with groups m sums the normals of all corners at its position (itself included) whose
    // groups share a bit with m: per position, the normals are first summed per distinct group
    // mask, and each mask's result is made once.
    OZVector<float> vfNormals(nCorners * 3);
    for (size_t n = 0; n < nCorners; ++n)
    {
        const VERTEX& r = Corner(n);
        vfNormals[n * 3 + 0] = r.nx;
        vfNormals[n * 3 + 1] = r.ny;
        vfNormals[n * 3 + 2] = r.nz;
    }
    struct MASKSUM
    {
        uint32_t nMask;
        float afSum[3];
        float afResult[3];
        bool bDone;
    };
    OZVector<MASKSUM> vMasks;
    auto FindMask = [&](uint32_t arg_nMask) {
        return std::find_if(vMasks.begin(), vMasks.end(),
                            [arg_nMask](const MASKSUM& r) { return r.nMask == arg_nMask; });
    };
    for (size_t nBegin = 0; nBegin < vOrder.size();)
    {
        size_t nEnd = nBegin + 1;
        while (nEnd < vOrder.size() && !Less(vOrder[nBegin], vOrder[nEnd]))
            ++nEnd;
        vMasks.clear();
        for (size_t k = nBegin; k < nEnd; ++k)
        {
            const uint32_t nMask = Mask(vOrder[k].nCorner);
            if (nMask == 0)
                continue;
            auto it = FindMask(nMask);
            if (it == vMasks.end())
                it = vMasks.insert(vMasks.end(), MASKSUM{nMask, {0.0f, 0.0f, 0.0f}, {}, false});
            const VERTEX& rCorner = Corner(vOrder[k].nCorner);
            it->afSum[0] += rCorner.nx;
            it->afSum[1] += rCorner.ny;
            it->afSum[2] += rCorner.nz;
        }
        for (size_t k = nBegin; k < nEnd; ++k)
        {
            const uint32_t nMask = Mask(vOrder[k].nCorner);
            if (nMask == 0)
                continue;
            MASKSUM& rMask = *FindMask(nMask);
            if (!rMask.bDone)
            {
                float sx = 0.0f, sy = 0.0f, sz = 0.0f;
                for (const MASKSUM& rOther : vMasks)
                {
                    if ((rOther.nMask & nMask) == 0)
                        continue;
                    sx += rOther.afSum[0];
                    sy += rOther.afSum[1];
                    sz += rOther.afSum[2];
                }
                rMask.afResult[0] = sx;
                rMask.afResult[1] = sy;
                rMask.afResult[2] = sz;
                rMask.bDone = true;
            }
            std::copy(rMask.afResult, rMask.afResult + 3, &vfNormals[vOrder[k].nCorner * 3]);
        }
        nBegin = nEnd;
    }
    for (size_t n = 0; n < nCorners; ++n)
    {
        float* pf = &vfNormals[n * 3];
        Normalise(pf[0], pf[1], pf[2]);
        VERTEX& r = rvFaces[n / 3].v[n % 3];
        r.nx = pf[0];
        r.ny = pf[1];
        r.nz = pf[2];
    }
}

}   // namespace WINGL
