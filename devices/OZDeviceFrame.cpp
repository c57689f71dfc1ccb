/*
 * Picks between the four-wide and the plain sample routines by a CPU feature bit, and supplies
 * small helpers for bars, hint texts and event subscriptions. Peak, Scale and MixAdd filter out
 * null pointers before they choose a path.
 */
#include "devices/OZDeviceFrame.h"

#include "core/localisation/OZLoc.h"
#include "core/system/OZSystem.h"
#include "gui/OZControl.h"
#include "gui/controls/OZProgressBar.h"

namespace {

// The block operations' choice of path (the start-up CPU feature mask).
bool FourWide()
{
    return (OZSystem::_sCpuFeatures & OZSystem::kSSE) != 0;
}

}   // namespace

float OZDeviceFrame::Peak(const float* arg_pfSamples, uint32_t arg_nCount)
{
    if (!arg_pfSamples || !arg_nCount)
        return 0.0f;
    return FourWide() ? WINAL::OZAudioBlock::_PeakFour(arg_pfSamples, arg_nCount)
                      : WINAL::OZAudioBlock::_PeakPlain(arg_pfSamples, arg_nCount);
}

void OZDeviceFrame::Scale(float* arg_pfSamples, uint32_t arg_nCount, float arg_fGain)
{
    if (arg_fGain == 1.0f || !arg_pfSamples)
        return;
    if (FourWide())
        WINAL::OZAudioBlock::_ScaleFour(arg_pfSamples, arg_nCount, arg_fGain);
    else
        WINAL::OZAudioBlock::_ScalePlain(arg_pfSamples, arg_nCount, arg_fGain);
}

void OZDeviceFrame::MixAdd(float* arg_pfDest, const float* arg_pfSource, uint32_t arg_nCount, float arg_fGain)
{
    // The early return also keeps NaN or infinite source samples out of the destination, which a
    // multiplication by 0 would not.
    if (arg_fGain == 0.0f || !arg_pfDest || !arg_pfSource)
        return;
    if (FourWide())
        WINAL::OZAudioBlock::_MixAddFour(arg_pfDest, arg_pfSource, arg_nCount, arg_fGain);
    else
        WINAL::OZAudioBlock::_MixAddPlain(arg_pfDest, arg_pfSource, arg_nCount, arg_fGain);
}

void OZDeviceFrame::ShowBar(OZProgressBar* arg_pBar, float arg_fValue)
{
    // The valued fire: a bar's plain fire (one integer argument) would take the float as a user value.
    if (arg_pBar)
        arg_pBar->Fire(arg_fValue, 0);
}

OZDeviceFrame::OZSubscriptions::~OZSubscriptions()
{
    // Each delegate is removed from the list it was recorded with, so those lists must still exist
    // when this runs.
    for (const ENTRY& rEntry : _vEntries)
        rEntry.pList->Remove(rEntry.piDelegate.PObject());
}

OZStrW OZDeviceFrame::HintText(const OZControl* arg_pControl, const OZStrW& arg_sValue, const wchar_t* arg_pszUnitKey)
{
    // A null control leaves the name empty but keeps the separator: the value "3" with a unit text
    // "dB" reads ": 3 dB".
    const OZStrW sName = arg_pControl ? arg_pControl->GetHint() : OZStrW();
    return sName + L": " + arg_sValue + L" " + OZLoc::Text(arg_pszUnitKey);
}
