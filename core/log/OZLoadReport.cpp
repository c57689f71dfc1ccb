#include "core/log/OZLoadReport.h"

#include "core/system/OZStartupOrder.h"

#include <cstdint>
#include <utility>

namespace {

uint32_t s_nDepth = 0;
OZVector<OZStrW> s_vsLines OZ_STARTUP(OZ_STARTUP_CORE);

}   // namespace

void OZLoadReport::Begin()
{
    ++s_nDepth;
}

OZVector<OZStrW> OZLoadReport::End()
{
    OZVector<OZStrW> vsLines;
    if (s_nDepth == 0 || --s_nDepth > 0)
        return vsLines;
    vsLines.swap(s_vsLines);
    return vsLines;
}

bool OZLoadReport::Add(const OZStrW& arg_sLine)
{
    if (s_nDepth == 0)
        return false;
    s_vsLines.push_back(arg_sLine);
    return true;
}
