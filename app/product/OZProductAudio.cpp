// The product's audio callback, its transport, tempo and signature, the master gain and the two
// meter threads.
#include "app/OZSettings.h"
#include "app/product/OZProduct.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZClock.h"
#include "core/system/OZSystem.h"
#include "core/text/OZString.h"
#include "core/undo/OZActions.h"
#include "gui/OZHint.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/device/IDevice.h"
#include "rack/midi/OZMIDI.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <algorithm>
#include <cmath>

namespace {

// What the callback's end of the transport leaves to the UI thread.
enum : uint32_t
{
    kEndStopped = 1,   // the play switch goes off with the devices
    kEndCycled = 2,    // every device seeks to the start
};

// A tap more than this long after the previous one starts a new measurement.
const uint32_t kTapWindow = 2000;

float Clamp01(double arg_dValue)
{
    return static_cast<float>(std::min(1.0, std::max(0.0, arg_dValue)));
}

// The threads' sleep, cut short when the product stops them.
void SleepUnlessStopped(HANDLE arg_hStop, DWORD arg_nMilliseconds)
{
    if (arg_hStop)
        WaitForSingleObject(arg_hStop, arg_nMilliseconds);
    else
        Sleep(arg_nMilliseconds);
}

}   // namespace

// ---- the callback ----

void OZProduct::OnProcess(const DATA& arg_rsData)
{
    const uint32_t nFrames = arg_rsData.nFrames;
    // The time inside the callback, wherever it returns, for the audio CPU meter.
    struct LOADSCOPE
    {
        OZCallbackLoad& rLoad;
        int64_t nBegin;
        uint32_t nFrames;
        double fRate;
        ~LOADSCOPE() { rLoad.End(nBegin, nFrames, fRate); }
    } sLoad{_loadAudio, OZCallbackLoad::Begin(), nFrames, arg_rsData.fSampleRate};

    // 1. Input activity: the first sample beyond -0.01..0.01 in any block blinks the lamp once.
    if (arg_rsData.pvInputs)
    {
        bool bLoud = false;
        for (const WINAL::OZAudioBlock& rBlock : *arg_rsData.pvInputs)
        {
            const float* pfSamples = rBlock.Samples();
            if (!pfSamples)
                continue;
            for (uint32_t i = 0; i < nFrames; ++i)
            {
                if (pfSamples[i] > 0.01f || pfSamples[i] < -0.01f)
                {
                    bLoud = true;
                    break;
                }
            }
            if (bLoud)
                break;
        }
        if (bLoud)
        {
            if (OZLED* pLed = _activityAudio.Cached())
                pLed->Fire(0);
        }
    }

    // 2. The audio CPU meter follows the thread that really runs the audio.
    if (_bCpuAttach.exchange(0, std::memory_order_relaxed))
        _cpuAudio.AttachToCurrentThread();

    // 3. The changed bit lives for exactly one block.
    OZTimeReadout& rTransport = _engine.Transport();
    const uint32_t nStatus = rTransport.nStatus.fetch_and(~uint32_t(OZTimeReadout::kStatusChanged));

    // A project load under way keeps the racks from this block; the hold is read before the tempo
    // and signature, so a block that runs the loaded racks tells them the loaded project's.
    const bool bLoading = _pMixer && _pMixer->IsLoadHeld();

    // 4. and 5. This block's MIDI events and the transport record.
    OZAudioEngine::MIDIEVENTS sMidi;
    if (OZMIDI* pHub = _pMidiRing.load(std::memory_order_acquire))
        pHub->ReadEvents(sMidi, _aMidiBlock);
    OZAudioEngine::TIMEINFO sTime;
    _FillTimeInfo(arg_rsData, nStatus, sMidi, sTime);

    // 6. Every channel once, senders before receivers.
    if (_pMixer && !bLoading && arg_rsData.pvInputs && arg_rsData.pvOutputs)
        _pMixer->Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, sTime);

    // 7. The transport advances while it runs. Its end stops it or, with cycle, goes back to the
    // start; the switches and the devices follow on the UI thread. A recording transport has no end
    // (the readout says so): its material grows with it, and a rewind would overwrite the take.
    if (nStatus & OZTimeReadout::kStatusRunning)
    {
        rTransport.SampleRateSet(static_cast<uint32_t>(arg_rsData.fSampleRate));
        const uint64_t nPosition = rTransport.PositionGet() + nFrames;
        const bool bEnd = rTransport.SetPosition(nPosition) == 0;
        if (bEnd)
        {
            if (nStatus & OZTimeReadout::kStatusCycle)
            {
                rTransport.SetPosition(0);
                _nTransportEnd.fetch_or(kEndCycled);
                _postTransportEnd.Request(static_cast<OZApplication*>(this));
            }
            else if (!(nStatus & OZTimeReadout::kStatusRecording))
            {
                rTransport.bPlaying.store(0);
                rTransport.nStatus.fetch_and(~uint32_t(OZTimeReadout::kStatusRunning));
                rTransport.nStatus.fetch_or(OZTimeReadout::kStatusChanged);
                _nTransportEnd.fetch_or(kEndStopped);
                _postTransportEnd.Request(static_cast<OZApplication*>(this));
            }
        }
    }

    // 8. The interface-online lamp sees the audio alive.
    _bAudioAlive.store(1, std::memory_order_relaxed);

    // 9. The master gain; unity leaves the outputs untouched.
    OZWheel* pGain = _wheelMasterGain.Cached();
    if (!pGain || !arg_rsData.pvOutputs || pGain->GetValue() == 1.0f)
        return;
    for (WINAL::OZAudioBlock& rBlock : *arg_rsData.pvOutputs)
        rBlock.Scale(pGain->GetValue(), nFrames);
}

void OZProduct::_FillTimeInfo(const DATA& arg_rsData, uint32_t arg_nStatus, const OZAudioEngine::MIDIEVENTS& arg_rsMidi,
                              OZAudioEngine::TIMEINFO& arg_rsTime)
{
    const double dTempo = _dTempo.load(std::memory_order_relaxed);
    arg_rsTime.pMidiEvents = &arg_rsMidi;
    arg_rsTime.fTempo = dTempo;
    arg_rsTime.fSampleRate = arg_rsData.fSampleRate;
    arg_rsTime.fSamplePosition = static_cast<double>(_engine.Transport().PositionGet());
    arg_rsTime.fTime = arg_rsData.fSampleRate > 0.0 ? arg_rsTime.fSamplePosition / arg_rsData.fSampleRate : 0.0;
    // Quarter notes, as plug-ins read the musical position.
    arg_rsTime.fPpqPosition = arg_rsTime.fTime * dTempo / 60.0;
    arg_rsTime.fTimeSigNumerator = _dSignatureN.load(std::memory_order_relaxed);
    arg_rsTime.fTimeSigDenominator = _dSignatureD.load(std::memory_order_relaxed);
    arg_rsTime.nFlags = arg_nStatus;
    arg_rsTime.nFrames = arg_rsData.nFrames;
}

void OZProduct::_OnTransportEndPosted(IInterface* arg_piProduct)
{
    auto* pProduct = dynamic_cast<OZProduct*>(arg_piProduct);
    if (!pProduct)
        return;
    const uint32_t nEnd = pProduct->_nTransportEnd.exchange(0);
    if (nEnd & kEndCycled)
        pProduct->_ForEachDevice([](IDevice* arg_piDevice) { arg_piDevice->Seek(0); });
    if (nEnd & kEndStopped)
    {
        if (OZButtonSwitch* pPlay = pProduct->_transPlay.Get(); pPlay && pPlay->GetValue() > 0)
            pPlay->SetValue(0);   // its listener stops the blink and the devices
        else
            pProduct->_SetTransport(0);
    }
}

void OZProduct::EndPosts()
{
    // With the callback kept out, no request is under way while the post closes.
    WINAL::IWinAL& riLayer = _engine.AL();
    riLayer.Lock();
    _postTransportEnd.Close();
    _postAfterFirstFrame.Close();
    riLayer.Unlock();
}

void OZProduct::MaxTimesGet(OZAudioTime& arg_rsTimes)
{
    arg_rsTimes = OZAudioTime();
    _ForEachDevice([&](IDevice* arg_piDevice) {
        OZAudioTime sTime;
        arg_piDevice->GetTimes(sTime);
        if (sTime.nMilliseconds > arg_rsTimes.nMilliseconds ||
            (sTime.nMilliseconds == arg_rsTimes.nMilliseconds && sTime.nSamples > arg_rsTimes.nSamples))
            arg_rsTimes = sTime;
    });
}

template <class F> void OZProduct::_ForEachDevice(F&& arg_fDo)
{
    if (!_pMixer)
        return;
    const uint32_t nChannels = _pMixer->GetChannelCount();
    for (uint32_t i = 0; i < nChannels; ++i)
    {
        OZChannel* pChannel = _pMixer->GetChannel(i);
        OZRack* pRack = pChannel ? pChannel->GetRack() : nullptr;
        if (!pRack)
            continue;
        for (IDevice* piDevice : pRack->GetDevices().Devices())
            arg_fDo(piDevice);
    }
}

// ---- transport ----

void OZProduct::_SetTransport(int arg_bOn)
{
    const uint32_t bOn = arg_bOn > 0 ? 1 : 0;
    if (OZButtonSwitch* pPlay = _transPlay.Get())
        pPlay->SetValue(static_cast<int32_t>(bOn));
    if (OZButtonSwitch* pRec = _transRec.Get(); pRec && pRec->GetValue() > 0)
    {
        if (bOn)
            _timerBlink.Start(0);
        else
            _StopBlink();
    }
    _ForEachDevice([bOn](IDevice* arg_piDevice) { arg_piDevice->Play(bOn); });
    OZTimeReadout& rTransport = _engine.Transport();
    if (rTransport.bPlaying.load() != bOn)
    {
        rTransport.bPlaying.store(bOn);
        if (bOn)
            rTransport.nStatus.fetch_or(OZTimeReadout::kStatusChanged | OZTimeReadout::kStatusRunning);
        else
        {
            rTransport.nStatus.fetch_or(OZTimeReadout::kStatusChanged);
            rTransport.nStatus.fetch_and(~uint32_t(OZTimeReadout::kStatusRunning));
        }
    }
}

void OZProduct::_OnTransStop()
{
    if (OZButtonSwitch* pPlay = _transPlay.Get())
        pPlay->SetValue(0);
    // The switch's listener runs later when the value did not change or when it is missing: the
    // transport stops here in any case.
    _SetTransport(0);
    if (OZButtonSwitch* pRec = _transRec.Get())
        pRec->SetValue(0);
    _OnTransRec(0);
    _ForEachDevice([](IDevice* arg_piDevice) { arg_piDevice->Stop(); });
    _engine.Transport().SetPosition(0);
}

void OZProduct::_OnTransStopValue(int arg_nValue)
{
    if (arg_nValue <= 0)
        return;
    _OnTransStop();
    // The stop button springs back.
    if (OZButtonSwitch* pStop = _transStop.Get())
        pStop->SetValue(0);
}

void OZProduct::_OnTransRec(int arg_bOn)
{
    const uint32_t bOn = arg_bOn > 0 ? 1 : 0;
    if (OZButtonSwitch* pRec = _transRec.Get())
        pRec->SetValue(static_cast<int32_t>(bOn));
    if (!bOn)
        _StopBlink();
    _ForEachDevice([bOn](IDevice* arg_piDevice) { arg_piDevice->Record(bOn); });
    OZTimeReadout& rTransport = _engine.Transport();
    if (rTransport.bRecording.load() != bOn)
    {
        rTransport.bRecording.store(bOn);
        rTransport.nStatus.fetch_or(OZTimeReadout::kStatusChanged);
        if (bOn)
            rTransport.nStatus.fetch_or(OZTimeReadout::kStatusRecording);
        else
            rTransport.nStatus.fetch_and(~uint32_t(OZTimeReadout::kStatusRecording));
    }
}

void OZProduct::_OnTransSync(int arg_bOn)
{
    const uint32_t bOn = arg_bOn > 0 ? 1 : 0;
    _ForEachDevice([bOn](IDevice* arg_piDevice) { arg_piDevice->Sync(bOn); });
}

void OZProduct::_OnTransCycle(int arg_bOn)
{
    const uint32_t bOn = arg_bOn > 0 ? 1 : 0;
    if (OZButtonSwitch* pCycle = _transCycle.Get())
        pCycle->SetValue(static_cast<int32_t>(bOn));
    OZTimeReadout& rTransport = _engine.Transport();
    if (rTransport.bCycle.load() != bOn)
    {
        rTransport.bCycle.store(bOn);
        rTransport.nStatus.fetch_or(OZTimeReadout::kStatusChanged);
        if (bOn)
            rTransport.nStatus.fetch_or(OZTimeReadout::kStatusCycle);
        else
            rTransport.nStatus.fetch_and(~uint32_t(OZTimeReadout::kStatusCycle));
    }
}

void OZProduct::_SeekTo(float arg_fFraction)
{
    if (!(arg_fFraction >= 0.0f))
        arg_fFraction = 0.0f;
    OZTimeReadout& rTransport = _engine.Transport();
    const uint64_t nPosition =
        static_cast<uint64_t>(static_cast<double>(rTransport.LengthGet()) * std::min(1.0f, arg_fFraction));
    rTransport.SetPosition(nPosition);
    _ForEachDevice([nPosition](IDevice* arg_piDevice) { arg_piDevice->Seek(nPosition); });
}

void OZProduct::_StopBlink()
{
    _timerBlink.Stop();
    OZButtonSwitch* pRec = _transRec.Get();
    if (pRec && !pRec->GetStashedCaption().empty())
        pRec->SwapCaption();
}

// ---- tempo, signature, master gain ----

void OZProduct::SetTempo(double arg_dTempo)
{
    if (!(arg_dTempo >= 0.0))
        arg_dTempo = 0.0;
    const double dTempo = std::min(arg_dTempo, _dTempoMax);
    _dTempo.store(dTempo, std::memory_order_relaxed);
    if (OZWheel* pWheel = _wheelTempo.Get())
        pWheel->SetValue(Clamp01(dTempo / _dTempoMax), 1);
    if (OZSSEG* pSeg = _ssegTempo.Get())
        pSeg->SetNumber(static_cast<int32_t>(dTempo));
}

void OZProduct::SetSignature(double arg_dNumerator, double arg_dDenominator)
{
    auto fnOne = [this](double arg_dValue, std::atomic<double>& arg_rdStore, OZControlRef<OZWheel>& arg_rWheel,
                        OZControlRef<OZSSEG>& arg_rSeg) {
        if (!(arg_dValue >= 0.0))
            arg_dValue = 0.0;
        const double dValue = std::min(arg_dValue, _dSignatureMax);
        arg_rdStore.store(dValue, std::memory_order_relaxed);
        if (OZWheel* pWheel = arg_rWheel.Get())
            pWheel->SetValue(Clamp01(dValue / _dSignatureMax), 1);
        if (OZSSEG* pSeg = arg_rSeg.Get())
            pSeg->SetNumber(static_cast<int32_t>(dValue));
    };
    fnOne(arg_dNumerator, _dSignatureN, _wheelSignatureN, _ssegSignatureN);
    fnOne(arg_dDenominator, _dSignatureD, _wheelSignatureD, _ssegSignatureD);
}

void OZProduct::_OnTempoWheel(float arg_fValue)
{
    SetTempo(static_cast<double>(arg_fValue) * _dTempoMax);
}

void OZProduct::_OnTapTempo()
{
    _TapAt(OZClock::Milliseconds());
}

void OZProduct::_TapAt(uint32_t arg_nTime)
{
    // A first tap, or one after a long pause, starts a measurement: a tempo from it would be near 0.
    const uint32_t nSince = arg_nTime - _nLastTap;
    if (_nLastTap && nSince > 0 && nSince <= kTapWindow)
    {
        SetTempo(60000.0f / static_cast<float>(nSince));
        Actions::Touch();
    }
    _nLastTap = arg_nTime ? arg_nTime : 1;
}

void OZProduct::_OnSignatureNWheel(float arg_fValue)
{
    SetSignature(static_cast<double>(arg_fValue) * 7.0 + 1.0, GetSignatureD());
}

void OZProduct::_OnSignatureDWheel(float arg_fValue)
{
    SetSignature(GetSignatureN(), static_cast<double>(arg_fValue) * 7.0 + 1.0);
}

void OZProduct::_OnMasterGain(float arg_fValue)
{
    OZSettings::SetMasterGain(arg_fValue);
}

// ---- start-up wiring ----

void OZProduct::_ConnectControls()
{
    // 1. The status line follows every driver, rate or buffer change.
    OZMethod<OZProduct>::Connect(_engine.SwitchEvent(), this, &OZProduct::_UpdateStatus);
    OZMethod<OZProduct>::Connect(_engine.RateEvent(), this, &OZProduct::_UpdateStatus);
    OZMethod<OZProduct>::Connect(_engine.BufferEvent(), this, &OZProduct::_UpdateStatus);

    // 2. and 3. Tempo and signature on their readouts and wheels.
    SetTempo(GetTempo());
    SetSignature(GetSignatureN(), GetSignatureD());
    if (OZWheel* pWheel = _wheelTempo.Get())
        pWheel->Listen(OZMethodValue1<OZProduct, float>::Create(this, &OZProduct::_OnTempoWheel), 0, 0);
    if (OZWheel* pWheel = _wheelSignatureN.Get())
        pWheel->Listen(OZMethodValue1<OZProduct, float>::Create(this, &OZProduct::_OnSignatureNWheel), 0, 0);
    if (OZWheel* pWheel = _wheelSignatureD.Get())
        pWheel->Listen(OZMethodValue1<OZProduct, float>::Create(this, &OZProduct::_OnSignatureDWheel), 0, 0);
    if (OZButton* pTap = _btnTempo.Get())
        pTap->AddClickListener(OZMethod<OZProduct>::Create(this, &OZProduct::_OnTapTempo));
    // A save writes tempo, signature and master gain: turning them changes the project.
    for (OZWheel* pWheel : {_wheelTempo.Get(), _wheelSignatureN.Get(), _wheelSignatureD.Get()})
    {
        if (pWheel)
            pWheel->Listen(Actions::Toucher(), 0, 0);
    }

    // 4. The rack list's menu, presses, row drag, resize and picture drops.
    if (OZBattery* pBattery = _pMixer->GetBattery())
        pBattery->ConnectEvents();

    // 5. The master gain wheel with the volume law and the stored gain.
    if (OZWheel* pGain = _wheelMasterGain.Get())
    {
        if (OZAutoInterface<OZHint::OZLaw> piLaw = OZHint::LawFind("vol"))
            pGain->SetHintLaw(piLaw);
        pGain->SetValue(OZSettings::GetMasterGain(), 1);
        pGain->Listen(OZMethodValue1<OZProduct, float>::Create(this, &OZProduct::_OnMasterGain), 0, 0);
        pGain->Listen(Actions::Toucher(), 0, 0);
    }

    // The callback and the meter threads read these handles as resolved here: they never look a
    // control up (a lookup takes the registry's lock).
    _activityAudio.Get();
    _usageCpuGui.Get();
    _usageCpuAudio.Get();
    _usageMem.Get();

    // 6. The interface-online lamp fades with the audio.
    _timerFade.Start(0);
    _UpdateStatus();
}

void OZProduct::_ConnectTransport()
{
    if (OZButtonSwitch* p = _transPlay.Get())
        p->Listen(OZMethodValue1<OZProduct, int>::Create(this, &OZProduct::_SetTransport), 0, 0);
    if (OZButtonSwitch* p = _transStop.Get())
        p->Listen(OZMethodValue1<OZProduct, int>::Create(this, &OZProduct::_OnTransStopValue), 0, 0);
    if (OZButtonSwitch* p = _transRec.Get())
        p->Listen(OZMethodValue1<OZProduct, int>::Create(this, &OZProduct::_OnTransRec), 0, 0);
    if (OZButtonSwitch* p = _transSync.Get())
        p->Listen(OZMethodValue1<OZProduct, int>::Create(this, &OZProduct::_OnTransSync), 0, 0);
    if (OZTrackBar* p = _transSeek.Get())
        p->Listen(OZMethodValue1<OZProduct, float>::Create(this, &OZProduct::_SeekTo), 0, 0);
    if (OZButtonSwitch* p = _transCycle.Get())
        p->Listen(OZMethodValue1<OZProduct, int>::Create(this, &OZProduct::_OnTransCycle), 0, 0);
}

// ---- meter threads ----

void OZProduct::_StartMeterThreads()
{
    if (_pThreadCpu)
        return;
    _hStopThreads = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    _bRunThreads.store(1);
    _pThreadCpu = new OZThread(1, this, 1);
    _pThreadMem = new OZThread(1, this, 2);
    _pThreadCpu->Resume();
    _pThreadMem->Resume();
}

void OZProduct::_StopMeterThreads()
{
    _bRunThreads.store(0);
    if (_hStopThreads)
        SetEvent(_hStopThreads);
    for (OZThread** ppThread : {&_pThreadCpu, &_pThreadMem})
    {
        if (!*ppThread)
            continue;
        (*ppThread)->Wait();
        (*ppThread)->Release();
        *ppThread = nullptr;
    }
    if (_hStopThreads)
    {
        CloseHandle(_hStopThreads);
        _hStopThreads = nullptr;
    }
}

void OZProduct::OnThread(uint64_t arg_nUserValue)
{
    if (arg_nUserValue == 1)
    {
        while (_bRunThreads.load())
        {
            const OZCpuUsage::USAGE sGui = _cpuGui.Sample();
            const OZCpuUsage::USAGE sAudio = _cpuAudio.Sample();
            // The audio thread's share, or the callback's time over its blocks' when that is more: a
            // callback that waits (a stalling plug-in) takes the audio's time but no processor's.
            const uint32_t nAudio = std::max(sAudio.nThread, _loadAudio.Sample());
            for (auto [pBar, nShare] : {std::pair<OZProgressBar*, uint32_t>(_usageCpuGui.Cached(), sGui.nThread),
                                        std::pair<OZProgressBar*, uint32_t>(_usageCpuAudio.Cached(), nAudio)})
            {
                if (!pBar)
                    continue;
                pBar->Fire(Clamp01(nShare / 100.0), 0);
                pBar->SetText(std::to_wstring(nShare) + L" %");
            }
            SleepUnlessStopped(_hStopThreads, 500);
        }
    }
    else if (arg_nUserValue == 2)
    {
        while (_bRunThreads.load())
        {
            if (OZProgressBar* pBar = _usageMem.Cached())
            {
                pBar->Fire(Clamp01(OZSystem::GetMemoryLoad()), 0);
                pBar->SetText(OZString::ByteSizeToStr(OZSystem::GetWorkingSetSize(), L" B", L" kB", L" MB", L" GB"));
            }
            SleepUnlessStopped(_hStopThreads, 1000);
        }
    }
}
