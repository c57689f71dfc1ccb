// The channel's audio path and its sends: processing in send order, the guarded edits of the send
// list, and the walk that keeps the sends free of cycles.
#include "rack/mixer/OZChannel.h"

#include "gui/controls/OZButtonSwitch.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZMixer.h"
#include "rack/modules/OZInput.h"

#include <algorithm>
#include <cmath>

namespace {

// [audio thread] Silences the first frames of every block.
void Silence(WINAL::OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames)
{
    for (WINAL::OZAudioBlock& rBlock : arg_rvBlocks)
    {
        if (float* pfSamples = rBlock.Samples())
            std::fill(pfSamples, pfSamples + std::min(arg_nFrames, rBlock.Frames()), 0.0f);
    }
}

}   // namespace

// ------------------------------------------------------------------ audio

int OZChannel::Process(WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                       const OZAudioEngine::TIMEINFO& arg_rTime, uint32_t arg_bWithoutMissing)
{
    OZRack* pRack = _pRack.load(std::memory_order_acquire);
    WINAL::OZAudioBlocks* pvWork = nullptr;
    if (pRack)
    {
        if (!arg_bWithoutMissing &&
            _nArrived.load(std::memory_order_relaxed) != _nExpected.load(std::memory_order_relaxed))
            return 0;
        pvWork = &pRack->Process(arg_rvInputs, arg_rvOutputs, arg_rTime);
    }
    // The strip's mute keeps the channel's audio from its sends; the output module has its own.
    if (pvWork && _state.switchMute.GetValue() > 0)
        Silence(*pvWork, arg_rTime.nFrames);

    for (const SEND& rSend : _state.vSends)
    {
        OZChannel* pTarget = _pMixer ? _pMixer->GetChannel(rSend.nTarget) : nullptr;
        if (!pTarget)
            continue;
        // A target that already ran this buffer (possible only when the pass loop gave up on a
        // cycle, or a rack arrived meanwhile) would carry the audio into its next buffer.
        OZRack* pTargetRack = pTarget->_pRack.load(std::memory_order_acquire);
        if (pvWork && pTargetRack && pTargetRack->GetInput() && !pTarget->IsDone())
            pTargetRack->GetInput()->SendAdd(*pvWork, arg_rTime, rSend.fGain.load(std::memory_order_relaxed));
        pTarget->_nArrived.fetch_add(1, std::memory_order_relaxed);
    }

    if (pvWork)
        Silence(*pvWork, arg_rTime.nFrames);
    _bDone.store(1, std::memory_order_relaxed);
    return 1;
}

// ------------------------------------------------------------------ sends

uint32_t OZChannel::SetSend(uint32_t arg_nTarget, float arg_fGain)
{
    OZChannel* pTarget = _pMixer ? _pMixer->GetChannel(arg_nTarget) : nullptr;
    if (!pTarget || pTarget == this || !std::isfinite(arg_fGain))
        return 0;
    OZVector<SEND>& rvSends = _state.vSends;
    const auto it = std::find_if(rvSends.begin(), rvSends.end(),
                                 [arg_nTarget](const SEND& arg_rSend) { return arg_rSend.nTarget == arg_nTarget; });
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (it == rvSends.end())
    {
        // A new send must not lead back here: the target would wait for this channel and this
        // channel for the target.
        if (!pTarget->NotReaching(_nIndex) || rvSends.size() >= rvSends.capacity())
            return 0;
        if (piLayer)
            piLayer->Lock();
        rvSends.emplace_back(arg_nTarget, arg_fGain);
        pTarget->_nExpected.fetch_add(1);
        if (piLayer)
            piLayer->Unlock();
        return 1;
    }
    if (arg_fGain != 0.0f)
    {
        it->fGain.store(arg_fGain);
        return 1;
    }
    if (piLayer)
        piLayer->Lock();
    rvSends.erase(it);
    pTarget->_nExpected.fetch_sub(1);
    if (piLayer)
        piLayer->Unlock();
    return 1;
}

void OZChannel::_ClearSends()
{
    if (_state.vSends.empty())
        return;
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
        piLayer->Lock();
    for (const SEND& rSend : _state.vSends)
    {
        if (OZChannel* pTarget = _pMixer ? _pMixer->GetChannel(rSend.nTarget) : nullptr)
            pTarget->_nExpected.fetch_sub(1);
    }
    _state.vSends.clear();
    if (piLayer)
        piLayer->Unlock();
}

float OZChannel::GetSend(uint32_t arg_nTarget) const
{
    for (const SEND& rSend : _state.vSends)
    {
        if (rSend.nTarget == arg_nTarget)
            return rSend.fGain.load();
    }
    return 0.0f;
}

int OZChannel::NotReaching(uint32_t arg_nTarget) const
{
    // Depth-first over the sends with a visited set: each channel is looked at once, so a cycle
    // that slipped into the records still ends the walk.
    if (!_pMixer)
        return 1;
    bool abSeen[OZMixer::kChannels] = {};
    const OZChannel* apStack[OZMixer::kChannels];
    size_t nStack = 0;
    apStack[nStack++] = this;
    if (_nIndex < OZMixer::kChannels)
        abSeen[_nIndex] = true;
    while (nStack)
    {
        const OZChannel* pChannel = apStack[--nStack];
        for (const SEND& rSend : pChannel->_state.vSends)
        {
            if (rSend.nTarget == arg_nTarget)
                return 0;
            const OZChannel* pNext = _pMixer->GetChannel(rSend.nTarget);
            if (!pNext || rSend.nTarget >= OZMixer::kChannels || abSeen[rSend.nTarget] || nStack == OZMixer::kChannels)
                continue;
            abSeen[rSend.nTarget] = true;
            apStack[nStack++] = pNext;
        }
    }
    return 1;
}
