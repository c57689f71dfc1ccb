/*
 * Gathers failure lines in one open list while the nesting depth is above zero; the outermost End
 * returns them, or parks them under the gathering's ticket while held work still runs. Release
 * finds its gathering by that ticket, open or parked, and the last one for a parked gathering
 * passes the lines to the host.
 */
#include "core/log/OZLoadReport.h"

#include "core/system/OZStartupOrder.h"

#include <cstddef>
#include <utility>

namespace {

// A gathering that has ended while work it holds still runs.
struct HELD
{
    uint32_t nTicket;
    uint32_t nRunning;
    OZVector<OZStrW> vsLines;
};

uint32_t s_nDepth = 0;
OZVector<OZStrW> s_vsLines OZ_STARTUP(OZ_STARTUP_CORE);
// The open gathering's ticket and the work it holds; the last ticket given.
uint32_t s_nTicket = 0;
uint32_t s_nRunning = 0;
uint32_t s_nLastTicket = 0;
OZVector<HELD> s_vHeld OZ_STARTUP(OZ_STARTUP_CORE);
OZLoadReport::IHost* s_piHost = nullptr;

}   // namespace

void OZLoadReport::SetHost(IHost* arg_piHost)
{
    s_piHost = arg_piHost;
}

OZLoadReport::IHost* OZLoadReport::GetHost()
{
    return s_piHost;
}

void OZLoadReport::Begin()
{
    if (s_nDepth++ > 0)
        return;
    // Ticket 0 means no gathering, so the counter skips it when it wraps: 0xFFFFFFFF is followed
    // by 1.
    if (++s_nLastTicket == 0)
        ++s_nLastTicket;
    s_nTicket = s_nLastTicket;
    s_nRunning = 0;
}

OZVector<OZStrW> OZLoadReport::End()
{
    OZVector<OZStrW> vsLines;
    // The zero test comes first so that an unmatched End cannot wrap the depth.
    if (s_nDepth == 0 || --s_nDepth > 0)
        return vsLines;
    vsLines.swap(s_vsLines);
    if (s_nRunning > 0)
    {
        s_vHeld.push_back(HELD{s_nTicket, s_nRunning, std::move(vsLines)});
        vsLines = OZVector<OZStrW>();
    }
    s_nTicket = 0;
    s_nRunning = 0;
    return vsLines;
}

bool OZLoadReport::Add(const OZStrW& arg_sLine)
{
    if (s_nDepth == 0)
        return false;
    s_vsLines.push_back(arg_sLine);
    return true;
}

uint32_t OZLoadReport::Hold()
{
    if (s_nDepth == 0)
        return 0;
    ++s_nRunning;
    return s_nTicket;
}

bool OZLoadReport::Release(uint32_t arg_nTicket, const OZStrW& arg_sLine)
{
    if (arg_nTicket == 0)
        return false;
    if (s_nDepth > 0 && arg_nTicket == s_nTicket)
    {
        if (!arg_sLine.empty())
            s_vsLines.push_back(arg_sLine);
        if (s_nRunning > 0)
            --s_nRunning;
        return true;
    }
    for (size_t i = 0; i < s_vHeld.size(); ++i)
    {
        HELD& rHeld = s_vHeld[i];
        if (rHeld.nTicket != arg_nTicket)
            continue;
        if (!arg_sLine.empty())
            rHeld.vsLines.push_back(arg_sLine);
        // With two Holds before End, the first Release leaves 1 and returns here; the second
        // reaches 0 and delivers.
        if (--rHeld.nRunning > 0)
            return true;
        // Out of the list before the host runs: telling may run a loop in which other work ends.
        OZVector<OZStrW> vsLines = std::move(rHeld.vsLines);
        s_vHeld.erase(s_vHeld.begin() + static_cast<std::ptrdiff_t>(i));
        // When all the work succeeded and no line was gathered, the host is not called.
        if (!vsLines.empty() && s_piHost)
            s_piHost->OnLoadLost(vsLines);
        return true;
    }
    return false;
}
