// The plug-in device's audio path: the rack's pair into the chosen plug-in inputs, the plug-in, the
// chosen outputs back through balance, mix, volume and the meters. Audio thread: no allocation, no
// lock, no lookup; buffers longer than the plug-in's blocks go through in pieces.
#include "core/system/OZSystem.h"
#include "devices/OZTimeReadout.h"
#include "gui/controls/OZPeakMeter.h"
#include "plugins/devices/OZPlugin.h"
#include "plugins/devices/OZPluginState.h"
#include "rack/modules/OZModuleSupport.h"

#include <algorithm>
#include <cstring>

namespace {

// The block operations on a stretch of samples from an offset, as the blocks' own operations do
// them: the four-wide path when the processor has it, nothing for a gain of exactly 1.0 (scaling)
// or 0.0 (mixing).
bool FourWide()
{
    return (OZSystem::_sCpuFeatures & OZSystem::kSSE) != 0;
}

float* SamplesAt(const WINAL::OZAudioBlock& arg_rBlock, uint32_t arg_nOffset)
{
    float* pfSamples = arg_rBlock.Samples();
    return pfSamples ? pfSamples + arg_nOffset : nullptr;
}

void Scale(float* arg_pfSamples, uint32_t arg_nFrames, float arg_fGain)
{
    if (!arg_pfSamples || arg_fGain == 1.0f)
        return;
    if (FourWide())
        WINAL::OZAudioBlock::_ScaleFour(arg_pfSamples, arg_nFrames, arg_fGain);
    else
        WINAL::OZAudioBlock::_ScalePlain(arg_pfSamples, arg_nFrames, arg_fGain);
}

void MixAdd(float* arg_pfDest, const float* arg_pfSource, uint32_t arg_nFrames, float arg_fGain)
{
    if (!arg_pfDest || !arg_pfSource || arg_fGain == 0.0f)
        return;
    if (FourWide())
        WINAL::OZAudioBlock::_MixAddFour(arg_pfDest, arg_pfSource, arg_nFrames, arg_fGain);
    else
        WINAL::OZAudioBlock::_MixAddPlain(arg_pfDest, arg_pfSource, arg_nFrames, arg_fGain);
}

float Peak(const float* arg_pfSamples, uint32_t arg_nFrames)
{
    if (!arg_pfSamples)
        return 0.0f;
    return FourWide() ? WINAL::OZAudioBlock::_PeakFour(arg_pfSamples, arg_nFrames)
                      : WINAL::OZAudioBlock::_PeakPlain(arg_pfSamples, arg_nFrames);
}

void Zero(float* arg_pfSamples, uint32_t arg_nFrames)
{
    if (arg_pfSamples && arg_nFrames)
        std::memset(arg_pfSamples, 0, arg_nFrames * sizeof(float));
}

// The block of a selection, or null for none (-1) and a selection beyond the blocks.
WINAL::OZAudioBlock* Selected(WINAL::OZAudioBlocks& arg_rvBlocks, int32_t arg_nSelection)
{
    const uint32_t nIndex = static_cast<uint32_t>(arg_nSelection);
    return nIndex < arg_rvBlocks.size() ? &arg_rvBlocks[nIndex] : nullptr;
}

}   // namespace

void OZPlugin::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    // Power off: the rack's pair passes unchanged and the meters rest.
    if (!IsPowerOn() || !_aiAudioPlugin || arg_rvBlocks.size() < 2)
        return;
    uint32_t nFrames = arg_rTime.nFrames;
    for (const WINAL::OZAudioBlock& rBlock : arg_rvBlocks)
        nFrames = std::min(nFrames, rBlock.Samples() ? rBlock.Frames() : 0u);

    // Peaks of the first block and of the others, over every piece.
    float afPeaks[2] = {0.0f, 0.0f};
    if (nFrames <= WINAL::kMaxBlockSize)
    {
        OZAudioEngine::TIMEINFO sTime = arg_rTime;
        sTime.nFrames = nFrames;
        _ProcessPiece(arg_rvBlocks, sTime, 0, afPeaks);
    }
    else
    {
        OZAudioEngine::TIMEINFO sPiece;
        for (uint32_t nOffset = 0; nOffset < nFrames; nOffset += WINAL::kMaxBlockSize)
        {
            _PieceTime(arg_rTime, nOffset, std::min(WINAL::kMaxBlockSize, nFrames - nOffset), sPiece);
            _ProcessPiece(arg_rvBlocks, sPiece, nOffset, afPeaks);
        }
    }
    if (OZPeakMeter* pMeter = GetMeterL())
        pMeter->SetLevel(afPeaks[0]);
    if (OZPeakMeter* pMeter = GetMeterR())
        pMeter->SetLevel(afPeaks[1]);
}

void OZPlugin::_PieceTime(const OZAudioEngine::TIMEINFO& arg_rTime, uint32_t arg_nOffset, uint32_t arg_nFrames,
                          OZAudioEngine::TIMEINFO& arg_rPiece)
{
    arg_rPiece = arg_rTime;
    arg_rPiece.nFrames = arg_nFrames;
    arg_rPiece.fSamplePosition = arg_rTime.fSamplePosition + arg_nOffset;
    if (arg_rTime.fSampleRate > 0.0)
    {
        const double fSeconds = arg_nOffset / arg_rTime.fSampleRate;
        arg_rPiece.fTime = arg_rTime.fTime + fSeconds;
        arg_rPiece.fPpqPosition = arg_rTime.fPpqPosition + fSeconds * arg_rTime.fTempo / 60.0;
    }
    // The transport changed at the buffer's start, not at a later piece's.
    if (arg_nOffset)
        arg_rPiece.nFlags &= ~static_cast<uint32_t>(OZTimeReadout::kStatusChanged);
    // The piece's events, their offsets counted from the piece.
    _sPieceEvents.nCount = 0;
    arg_rPiece.pMidiEvents = &_sPieceEvents;
    if (!arg_rTime.pMidiEvents || !arg_rTime.pMidiEvents->pEvents)
        return;
    const uint32_t nCapacity = sizeof(_asPieceEvents) / sizeof(_asPieceEvents[0]);
    for (uint32_t i = 0; i < arg_rTime.pMidiEvents->nCount && _sPieceEvents.nCount < nCapacity; ++i)
    {
        const OZAudioEngine::MIDIEVENT& rEvent = arg_rTime.pMidiEvents->pEvents[i];
        if (rEvent.nFrameOffset < arg_nOffset || rEvent.nFrameOffset - arg_nOffset >= arg_nFrames)
            continue;
        OZAudioEngine::MIDIEVENT& rPiece = _asPieceEvents[_sPieceEvents.nCount++];
        rPiece = rEvent;
        rPiece.nFrameOffset = rEvent.nFrameOffset - arg_nOffset;
    }
}

void OZPlugin::_ProcessPiece(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime,
                             uint32_t arg_nOffset, float* arg_pfPeaks)
{
    const uint32_t n = arg_rTime.nFrames;
    const OZState& rState = GetPluginState();
    const int32_t nInL = OZState::Selection(rState.nStereoInL);
    const int32_t nInR = OZState::Selection(rState.nStereoInR);

    // The inputs: silence on every channel but the two chosen, which take the rack's pair (with
    // equal choices the channel carries the right side).
    for (size_t i = 0; i < _vInputs.size(); ++i)
    {
        if (static_cast<int32_t>(i) != nInL && static_cast<int32_t>(i) != nInR)
            Zero(_vInputs[i].Samples(), n);
    }
    const float* pfRackL = SamplesAt(arg_rvBlocks[0], arg_nOffset);
    const float* pfRackR = SamplesAt(arg_rvBlocks[1], arg_nOffset);
    if (WINAL::OZAudioBlock* pIn = Selected(_vInputs, nInL))
    {
        if (pIn->Samples() && pfRackL)
            std::memcpy(pIn->Samples(), pfRackL, n * sizeof(float));
    }
    if (WINAL::OZAudioBlock* pIn = Selected(_vInputs, nInR))
    {
        if (pIn->Samples() && pfRackR)
            std::memcpy(pIn->Samples(), pfRackR, n * sizeof(float));
    }

    // An output the plug-in does not write this block is silence, never what an earlier block left.
    for (WINAL::OZAudioBlock& rOut : _vOutputs)
        Zero(rOut.Samples(), n);
    _aiAudioPlugin->Process(_vInputs, _vOutputs, arg_rTime);

    WINAL::OZAudioBlock* pOutL = Selected(_vOutputs, OZState::Selection(rState.nStereoOutL));
    WINAL::OZAudioBlock* pOutR = Selected(_vOutputs, OZState::Selection(rState.nStereoOutR));
    const float fPan = rState.wheelPan.GetValue();
    if (pOutL && pOutR)
        OZModules::Balance(*pOutL, *pOutR, fPan, n);

    // Into the rack: an instrument adds at full level, an effect mixes by "mix"; no output silences.
    const bool bInstrument = _bInstrument.load(std::memory_order_relaxed) != 0;
    const float fMix = rState.wheelMix.GetValue();
    WINAL::OZAudioBlock* apOutputs[2] = {pOutL, pOutR};
    for (size_t i = 0; i < 2; ++i)
    {
        float* pfRack = SamplesAt(arg_rvBlocks[i], arg_nOffset);
        const float* pfOut = apOutputs[i] ? apOutputs[i]->Samples() : nullptr;
        if (!pfOut)
            Zero(pfRack, n);
        else if (bInstrument)
            MixAdd(pfRack, pfOut, n, 1.0f);
        else
        {
            Scale(pfRack, n, 1.0f - fMix);
            MixAdd(pfRack, pfOut, n, fMix);
        }
    }

    const float fVol = rState.wheelVol.GetValue();
    for (size_t i = 0; i < arg_rvBlocks.size(); ++i)
    {
        float* pfRack = SamplesAt(arg_rvBlocks[i], arg_nOffset);
        Scale(pfRack, n, fVol);
        float& rfPeak = arg_pfPeaks[i == 0 ? 0 : 1];
        rfPeak = std::max(rfPeak, Peak(pfRack, n));
    }
}
