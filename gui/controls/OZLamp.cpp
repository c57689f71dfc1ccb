#include "gui/controls/OZLamp.h"

#include <cmath>
#include <unordered_map>

namespace {

// Lamps by name; the map holds no reference.
std::unordered_map<std::string, OZLamp*>& Lamps()
{
    static std::unordered_map<std::string, OZLamp*> s_map;
    return s_map;
}

}   // namespace

OZLamp::OZLamp(const std::string& arg_sName) : _sName(arg_sName)
{
    if (!_sName.empty())
        Lamps()[_sName] = this;
}

OZLamp::~OZLamp()
{
    Lamps().erase(_sName);
}

OZLamp* OZLamp::_Find(const std::string& arg_sName)
{
    auto it = Lamps().find(arg_sName);
    return it == Lamps().end() ? nullptr : it->second;
}

OZQuad OZLamp::ShadowQuad(const OZRect& arg_rRect, int32_t arg_nAltitude) const
{
    const int32_t nHalfW = arg_rRect.width / 2;
    const int32_t nHalfH = arg_rRect.height / 2;
    const int32_t nCX = arg_rRect.left + nHalfW;
    const int32_t nCY = arg_rRect.top + nHalfH;
    const float fDX = static_cast<float>(_nX - nCX);
    const float fDY = static_cast<float>(_nY - nCY);
    const float fLength = sqrtf(fDX * fDX + fDY * fDY);
    // The direction to the lamp; a lamp at the centre counts as straight above (shadow downward).
    const float fCos = fLength > 0.0f ? fDY / fLength : -1.0f;
    const float fAngle = (fDX < 0.0f ? 1.0f : -1.0f) * acosf(fCos) - 1.57f;

    const int32_t nX0 = static_cast<int32_t>(static_cast<float>(nCX) - sinf(fAngle) * static_cast<float>(nHalfW));
    const int32_t nY0 = static_cast<int32_t>(static_cast<float>(nCY) + cosf(fAngle) * static_cast<float>(nHalfH));
    const int32_t nX1 = 2 * nCX - nX0;
    const int32_t nY1 = 2 * nCY - nY0;
    // At or above the lamp the projection has no meaning: the far edge stays on the near edge.
    const float fF = IsBelow(arg_nAltitude)
                         ? static_cast<float>(arg_nAltitude) / static_cast<float>(_nHeight - arg_nAltitude)
                         : 0.0f;
    const auto Away = [fF](int32_t arg_nEdge, int32_t arg_nLamp) {
        return static_cast<int32_t>(static_cast<float>(arg_nEdge) - static_cast<float>(arg_nLamp - arg_nEdge) * fF);
    };

    OZQuad quad;
    quad.topLeft = {nX0, nY0, 0};
    quad.bottomLeft = {nX1, nY1, 0};
    quad.topRight = {Away(nX0, _nX), Away(nY0, _nY), 0};
    quad.bottomRight = {Away(nX1, _nX), Away(nY1, _nY), 0};
    quad.width = 0;
    quad.height = 0;
    quad.fSin = 1.0f;
    quad.fCos = 0.0f;
    return quad;
}
