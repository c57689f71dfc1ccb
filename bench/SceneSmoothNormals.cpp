// Smoothing-group normals of one subset (what the 3DS reader runs after each object): closed spheres
// in one group, from the size of the built-in model (960 faces) to the largest group a 3DS mesh can
// hold (65,535 faces), in ms per subset. The pairwise rule is measured once at 16,000 faces for
// comparison: its cost grows with the square of the faces.
#include "WinGL/I3dScene.h"
#include "support/OZBench.h"

#include <cmath>
#include <cstdio>

using WINGL::I3dScene;

namespace {

I3dScene::VERTEX Point(uint32_t arg_nRing, uint32_t arg_nRings, uint32_t arg_nSegment, uint32_t arg_nSegments)
{
    const float kPi = 3.14159265358979f;
    // The poles and the seam are single positions, so corners meet there exactly.
    const float fTheta = kPi * static_cast<float>(arg_nRing) / static_cast<float>(arg_nRings);
    const float fPhi =
        2.0f * kPi * static_cast<float>(arg_nSegment % arg_nSegments) / static_cast<float>(arg_nSegments);
    I3dScene::VERTEX v;
    const bool bPole = arg_nRing == 0 || arg_nRing == arg_nRings;
    v.x = bPole ? 0.0f : std::sin(fTheta) * std::cos(fPhi);
    v.y = bPole ? 0.0f : std::sin(fTheta) * std::sin(fPhi);
    v.z = std::cos(fTheta);
    return v;
}

// A sphere of about arg_nFaces triangles in smoothing group 1, with its face normals.
OZVector<I3dScene::FACE> Sphere(uint32_t arg_nFaces)
{
    const uint32_t nRings = static_cast<uint32_t>(std::sqrt(arg_nFaces / 4.0)) + 1;
    const uint32_t nSegments = arg_nFaces / (2 * nRings);
    OZVector<I3dScene::FACE> vFaces;
    for (uint32_t r = 0; r < nRings && vFaces.size() < arg_nFaces; ++r)
    {
        for (uint32_t s = 0; s < nSegments && vFaces.size() < arg_nFaces; ++s)
        {
            vFaces.push_back(I3dScene::FACE(Point(r, nRings, s, nSegments), Point(r + 1, nRings, s, nSegments),
                                            Point(r + 1, nRings, s + 1, nSegments), 1));
            if (vFaces.size() < arg_nFaces)
                vFaces.push_back(I3dScene::FACE(Point(r, nRings, s, nSegments), Point(r + 1, nRings, s + 1, nSegments),
                                                Point(r, nRings, s + 1, nSegments), 1));
        }
    }
    for (I3dScene::FACE& rFace : vFaces)
        I3dScene::_FaceNormal(rFace);
    return vFaces;
}

// The rule as the model format states it: every corner against every corner of the subset.
void PairwiseSmoothing(OZVector<I3dScene::FACE>& arg_rvFaces)
{
    const size_t nFaces = arg_rvFaces.size();
    OZVector<float> vf(nFaces * 9);
    for (size_t f = 0; f < nFaces; ++f)
    {
        for (uint32_t c = 0; c < 3; ++c)
        {
            const I3dScene::VERTEX& r = arg_rvFaces[f].v[c];
            float s[3] = {r.nx, r.ny, r.nz};
            for (size_t g = 0; g < nFaces; ++g)
            {
                if ((arg_rvFaces[g].nSmoothing & arg_rvFaces[f].nSmoothing) == 0)
                    continue;
                for (uint32_t d = 0; d < 3; ++d)
                {
                    const I3dScene::VERTEX& o = arg_rvFaces[g].v[d];
                    if ((g != f || d != c) && o.x == r.x && o.y == r.y && o.z == r.z)
                    {
                        s[0] += o.nx;
                        s[1] += o.ny;
                        s[2] += o.nz;
                    }
                }
            }
            std::copy(s, s + 3, &vf[(f * 3 + c) * 3]);
        }
    }
    OZBench::Keep(vf);
}

}   // namespace

int main()
{
    for (uint32_t nFaces : {960u, 16000u, 65535u})
    {
        const OZVector<I3dScene::FACE> vFaces = Sphere(nFaces);
        char szName[96];
        std::snprintf(szName, sizeof(szName), "smoothing normals, %u faces in one group", nFaces);
        const double fNs = OZBench::Measure(
            [&] {
                I3dScene::OZSubset subset(vFaces, L"s");
                I3dScene::_SmoothNormals(subset);
                OZBench::Keep(subset);
            },
            1, 1.0);
        OZBench::Report(szName, fNs / 1e6, "ms/subset");
    }
    OZVector<I3dScene::FACE> vFaces = Sphere(16000);
    const double f0 = OZBench::Now();
    PairwiseSmoothing(vFaces);
    OZBench::Report("pairwise rule, 16000 faces (once)", (OZBench::Now() - f0) * 1e3, "ms/subset");
    return 0;
}
