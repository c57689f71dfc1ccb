/*
 * Keeps the newest 1024 left samples in a sliding window, transforms the whole window once per
 * block and hands 32 magnitudes to the panel's bars. Process drives the chain: _Slide updates
 * _afWindow, the window is copied to _aSpectrum, OZTransform::Forward works there in place, and
 * ShowBar gets the results. The copy is needed because the transform overwrites its input, while
 * the window must survive for the next block.
 */
#include "devices/OZSpectrumAnalyzer.h"

#include "app/OZApplication.h"
#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZProgressBar.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

OZ_DEVICE_FAMILY(SpectrumAnalyzer)

namespace {

const OZDeviceFactory::OZRow<OZSpectrumAnalyzer, OZSpectrumAnalyzer::OZState>
    g_rowSpectrumAnalyzer OZ_STARTUP(OZ_STARTUP_DEVICES)(OZDeviceFactory::kOrderSpectrumAnalyzer, "spectrumanalyzer");

const uint32_t kPoints = OZSpectrumAnalyzer::kPoints;
// Has to stay the base-2 logarithm of kPoints: the reversal below moves exactly this many bits, so
// changing one constant alone would break the table.
const uint32_t kBits = 10;   // 2^10 points

}   // namespace

// ------------------------------------------------------------------ transform

OZSpectrumAnalyzer::OZTransform::OZTransform()
{
    for (uint32_t i = 0; i < kPoints; ++i)
    {
        // Mirrors the ten index bits: i = 1 becomes 512, i = 3 becomes 768.
        uint32_t nReversed = 0;
        for (uint32_t nBit = 0; nBit < kBits; ++nBit)
            nReversed |= ((i >> nBit) & 1u) << (kBits - 1 - nBit);
        _anReversed[i] = static_cast<uint16_t>(nReversed);
    }
    for (uint32_t k = 0; k < kPoints / 2; ++k)
    {
        // Half a turn of factors is enough, since the last stage uses k up to 511; k = 256 gives
        // -i.
        const double fAngle = -2.0 * M_PI * static_cast<double>(k) / static_cast<double>(kPoints);
        _aTwiddles[k] = std::complex<double>(std::cos(fAngle), std::sin(fAngle));
    }
}

void OZSpectrumAnalyzer::OZTransform::Forward(std::complex<double>* arg_pData) const
{
    for (uint32_t i = 0; i < kPoints; ++i)
    {
        const uint32_t j = _anReversed[i];
        // The reversal is its own inverse, so without this test each pair would be swapped twice
        // and end up where it began.
        if (i < j)
            std::swap(arg_pData[i], arg_pData[j]);
    }
    for (uint32_t nSpan = 2; nSpan <= kPoints; nSpan <<= 1)
    {
        const uint32_t nHalf = nSpan >> 1;
        // Shorter spans share the table by striding through it: span 8 has step 128, so k = 1
        // reads entry 128, an eighth of a turn.
        const uint32_t nStep = kPoints / nSpan;
        for (uint32_t nStart = 0; nStart < kPoints; nStart += nSpan)
        {
            for (uint32_t k = 0; k < nHalf; ++k)
            {
                const std::complex<double> w = _aTwiddles[k * nStep];
                std::complex<double>& rEven = arg_pData[nStart + k];
                std::complex<double>& rOdd = arg_pData[nStart + k + nHalf];
                // Written out: the library's complex product checks for infinities at every step.
                const double fRe = w.real() * rOdd.real() - w.imag() * rOdd.imag();
                const double fIm = w.real() * rOdd.imag() + w.imag() * rOdd.real();
                // Both results need the old even value, so the odd one is written first.
                rOdd = std::complex<double>(rEven.real() - fRe, rEven.imag() - fIm);
                rEven = std::complex<double>(rEven.real() + fRe, rEven.imag() + fIm);
            }
        }
    }
}

// ------------------------------------------------------------------ state

void OZSpectrumAnalyzer::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "spectrumanalyzer");
    _power.Save(arg_rElement);
}

OZStrW OZSpectrumAnalyzer::GetDisplayName()
{
    return L"OZ Spectrum Analyzer";
}

// ------------------------------------------------------------------ device

OZSpectrumAnalyzer::OZSpectrumAnalyzer(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                                       const IDevice::EVENTS* arg_pEvents)
    : OZDevice(kInterfaceOZ, arg_pEngine, new OZState(arg_rState), arg_pEvents)
{
    _info.sName = GetDisplayName();
    _info.sVendor = L"Ozmira";
    _info.sUrl = OZApplication::_sSiteUrl.empty() ? OZStrW(OZApplication::kSiteUrl) : OZApplication::_sSiteUrl;
    _info.nType = OZDeviceInfo::kTypeAnalysis;
    _info.nInputs = 2;
    _info.nOutputs = 0;
    _BuildPanel(kSkinId, arg_pParent, kPanelClipLeds | kPanelPowerLed);
    // The bars can be looked up only after _BuildPanel has created the controls.
    for (uint32_t b = 0; b < kBars; ++b)
        _apBars[b] = GetControl<OZProgressBar>("bin" + std::to_string(b));
    _bValid = 1;
}

void OZSpectrumAnalyzer::_Slide(const float* arg_pfSamples, uint32_t arg_nCount)
{
    // The older samples move to the front, the new ones land at the end.
    const uint32_t nKeep = kPoints - arg_nCount;
    // The count must not exceed kPoints, or nKeep would wrap. With 256 new samples, entries 256 to
    // 1023 move to 0 to 767; the ranges overlap, hence memmove.
    if (nKeep)
        std::memmove(_afWindow, _afWindow + arg_nCount, nKeep * sizeof(double));
    for (uint32_t i = 0; i < arg_nCount; ++i)
        _afWindow[nKeep + i] = static_cast<double>(arg_pfSamples[i]);
}

void OZSpectrumAnalyzer::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!IsPowerOn() || arg_rvBlocks.empty())
        return;
    const float* pfLeft = arg_rvBlocks[0].Samples();
    const uint32_t nFrames = OZDeviceFrame::Frames(arg_rTime, arg_rvBlocks[0]);
    if (!nFrames)
        return;
    // A block of 2500 frames goes in as 1024, 1024 and 452, leaving its samples 1476 to 2499 in
    // the window.
    for (uint32_t nOffset = 0; nOffset < nFrames; nOffset += kPoints)
        _Slide(pfLeft + nOffset, std::min(kPoints, nFrames - nOffset));
    for (uint32_t i = 0; i < kPoints; ++i)
        _aSpectrum[i] = std::complex<double>(_afWindow[i], 0.0);
    _transform.Forward(_aSpectrum);
    for (uint32_t b = 0; b < kBars; ++b)
    {
        // The last bar reads bin 496, still below the mirrored upper half that starts after bin
        // 512.
        const std::complex<double>& rBin = _aSpectrum[16 * b];
        const float fMagnitude = static_cast<float>(std::sqrt(rBin.real() * rBin.real() + rBin.imag() * rBin.imag()));
        OZDeviceFrame::ShowBar(_apBars[b], OZDeviceFrame::Clamp01(fMagnitude));
    }
}
