#include "rack/mixer/OZMixer.h"

#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "rack/mixer/OZChannel.h"

uint32_t OZMixer::s_bSoloRunning = 0;

OZMixer::OZMixer(OZAudioEngine* arg_pEngine) : _pEngine(arg_pEngine)
{
    _vpChannels.reserve(kChannels);
    _piSolo = OZMethodValue1UD<OZMixer, int, OZChannel*>::Create(this, &OZMixer::Solo);
    OZWinUIContext::Register("solo", _piSolo);
}

OZMixer::~OZMixer()
{
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
        piLayer->Lock();
    _nChannels.store(0);
    if (piLayer)
        piLayer->Unlock();
    for (OZChannel* pChannel : _vpChannels)
        delete pChannel;
    _vpChannels.clear();
    if (OZWinUIContext::Lookup("solo").PObject() == _piSolo.PObject())
        OZWinUIContext::Unregister("solo");
}

void OZMixer::BuildChannels(const OZXmlElement& arg_rStripStyle, OZControl* arg_pParent)
{
    if (!_vpChannels.empty())
        return;
    for (uint32_t i = 0; i < kChannels; ++i)
    {
        _vpChannels.push_back(
            new OZChannel(this, nullptr, _pEngine, i, OZAutoInterface<IEvent>(), arg_rStripStyle, arg_pParent));
        _nChannels.store(i + 1, std::memory_order_release);
    }
}

void OZMixer::Process(WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                      const OZAudioEngine::TIMEINFO& arg_rTime)
{
    const uint32_t nChannels = _nChannels.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < nChannels; ++i)
        _vpChannels[i]->_StartBuffer();
    uint32_t nLeft = nChannels;
    while (nLeft)
    {
        uint32_t nRun = 0;
        for (uint32_t i = 0; i < nChannels; ++i)
        {
            OZChannel* pChannel = _vpChannels[i];
            if (!pChannel->IsDone() && pChannel->Process(arg_rvInputs, arg_rvOutputs, arg_rTime))
                ++nRun;
        }
        if (!nRun)
            break;
        nLeft -= nRun;
    }
    if (!nLeft)
        return;
    for (uint32_t i = 0; i < nChannels; ++i)
    {
        OZChannel* pChannel = _vpChannels[i];
        if (!pChannel->IsDone())
            pChannel->Process(arg_rvInputs, arg_rvOutputs, arg_rTime, 1);
    }
}

void OZMixer::Solo(int arg_nValue, OZChannel* arg_pChannel)
{
    if (s_bSoloRunning)
        return;
    s_bSoloRunning = 1;
    const uint32_t nChannels = GetChannelCount();
    for (uint32_t i = 0; i < nChannels; ++i)
    {
        OZChannel* pChannel = _vpChannels[i];
        const bool bThis = pChannel == arg_pChannel;
        pChannel->SetSolo(bThis && arg_nValue ? 1 : 0, !bThis && arg_nValue ? 1 : 0);
    }
    s_bSoloRunning = 0;
}
