/*
 * Counts the steps of a load in static state and passes the fraction done to the host. A depth
 * counter pairs Begin with End: only the outermost pair sets and clears the name and the counts,
 * while a Step at any depth adds to them.
 */
#include "gui/OZLoadProgress.h"

#include "gui/OZSkinFiles.h"

#include <windows.h>

OZLoadProgress::IHost* OZLoadProgress::_spiHost = nullptr;
uint32_t OZLoadProgress::_snDepth = 0;
size_t OZLoadProgress::_snSteps = 0;
size_t OZLoadProgress::_snDone = 0;
uint64_t OZLoadProgress::_snStart = 0;
OZStrW OZLoadProgress::_ssWhat;

void OZLoadProgress::Begin(const OZStrW& arg_sWhat, size_t arg_nSteps)
{
    if (_snDepth++ > 0)
        return;
    _ssWhat = arg_sWhat;
    _snSteps = arg_nSteps;
    _snDone = 0;
    _snStart = GetTickCount64();
}

void OZLoadProgress::Step()
{
    if (_snDepth == 0)
        return;
    // With 4 steps expected, the first reports 0.25 and the fourth 1.0.
    ++_snDone;
    // Steps the count did not foresee (modules a foreign rack lacks) stay at the end.
    const float fDone =
        _snSteps == 0 || _snDone >= _snSteps ? 1.0f : static_cast<float>(_snDone) / static_cast<float>(_snSteps);
    if (_spiHost)
        _spiHost->OnLoadStep(_ssWhat, fDone, static_cast<uint32_t>(GetTickCount64() - _snStart));
}

void OZLoadProgress::End()
{
    // Zero is tested before the decrement, since an unmatched End would wrap the unsigned depth.
    if (_snDepth == 0 || --_snDepth > 0)
        return;
    _ssWhat.clear();
    _snSteps = 0;
    _snDone = 0;
    OZSkinFiles::Forget();
    if (_spiHost)
        _spiHost->OnLoadEnd();
}
