// The VST 3 host's block processing, parameters and the calls its plug-in makes back.
#include "core/log/OZLog.h"
#include "core/log/OZPluginCall.h"
#include "plugins/OZPluginLimits.h"
#include "plugins/OZPluginTime.h"
#include "plugins/vst3/OZAudioPluginVST3.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

using namespace Steinberg;

namespace {

const wchar_t* const kSourceInit = L"OZAudioPluginVST3::_Init";

// What a user may set by hand: hidden parameters, the program change and read-only values are the
// plug-in's own business.
bool IsOffered(int32 arg_nFlags)
{
    return (arg_nFlags & Vst::ParameterInfo::kCanAutomate) &&
           !(arg_nFlags &
             (Vst::ParameterInfo::kIsReadOnly | Vst::ParameterInfo::kIsHidden | Vst::ParameterInfo::kIsProgramChange));
}

// Everything but a read-only value the plug-in writes back can be sent to its processor.
bool GoesIn(int32 arg_nFlags)
{
    return (arg_nFlags & Vst::ParameterInfo::kCanAutomate) || !(arg_nFlags & Vst::ParameterInfo::kIsReadOnly);
}

}   // namespace

void OZAudioPluginVST3::Process(const WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                                const OZAudioEngine::TIMEINFO& arg_rsTime)
{
    if (!_piVst3AudioProcessor)
    {
        // No class runs (none chosen, or a switch failed).
        _OutputsSilence(arg_rvOutputs, arg_rsTime.nFrames);
        return;
    }

    // Seen by a state taken meanwhile: blocks come, and how soon the next is due.
    LARGE_INTEGER nNow;
    QueryPerformanceCounter(&nNow);
    const double fRate = arg_rsTime.fSampleRate > 0.0 ? arg_rsTime.fSampleRate : static_cast<double>(_nSampleRate);
    _nLastBlockMicros.store(static_cast<uint32_t>(static_cast<double>(arg_rsTime.nFrames) * 1e6 / fRate),
                            std::memory_order_relaxed);
    _nLastBlockTicks.store(nNow.QuadPart, std::memory_order_release);

    uint32_t nOwner = kOwnerNone;
    if (!_nProcessOwner.compare_exchange_strong(nOwner, kOwnerAudio, std::memory_order_acquire))
    {
        // The UI thread is handing values to the processor or changing the channels: this block stays
        // silent.
        _OutputsSilence(arg_rvOutputs, arg_rsTime.nFrames);
        return;
    }
    // One block with samples for every channel of the plug-in, or nothing is processed (the device
    // follows a change of the counts a moment after the host): silence meanwhile. The channel vectors
    // are read only while the owner word is held.
    bool bBlocks =
        !_vpfOutputs.empty() && arg_rvInputs.size() >= _vpfInputs.size() && arg_rvOutputs.size() >= _vpfOutputs.size();
    for (size_t i = 0; bBlocks && i < _vpfInputs.size(); ++i)
        bBlocks = (_vpfInputs[i] = arg_rvInputs[i].Samples()) != nullptr;
    for (size_t i = 0; bBlocks && i < _vpfOutputs.size(); ++i)
        bBlocks = (_vpfOutputs[i] = arg_rvOutputs[i].Samples()) != nullptr;
    if (!bBlocks)
    {
        _OutputsSilence(arg_rvOutputs, arg_rsTime.nFrames);
        _nProcessOwner.store(kOwnerNone, std::memory_order_release);
        return;
    }
    // Outputs the plug-in does not have are silence, never what an earlier block left.
    for (size_t i = _vpfOutputs.size(); i < arg_rvOutputs.size(); ++i)
    {
        WINAL::OZAudioBlock& rBlock = arg_rvOutputs[i];
        if (float* pfSamples = rBlock.Samples())
            std::memset(pfSamples, 0, std::min(arg_rsTime.nFrames, rBlock.Frames()) * sizeof(float));
    }

    // Host blocks longer than the set-up's largest block go in pieces: values set on the UI thread go
    // with the first, each MIDI event with the piece its frame lies in.
    _sParamsIn.PendingTake();
    const uint32_t nFrames = arg_rsTime.nFrames;
    uint32_t nOffset = 0;
    do
    {
        const uint32_t nPiece = std::min(nFrames - nOffset, WINAL::kMaxBlockSize);
        _EventsFill(arg_rsTime, nOffset, nPiece);
        _sParamsIn.PointsSettle();
        _ProcessPiece(nOffset, nPiece, arg_rsTime);
        _sParamsIn.BlockEnd();
        nOffset += nPiece;
    } while (nOffset < nFrames);
    _nBlocksDone.fetch_add(1, std::memory_order_release);
    _nProcessOwner.store(kOwnerNone, std::memory_order_release);
}

void OZAudioPluginVST3::_EventsFill(const OZAudioEngine::TIMEINFO& arg_rsTime, uint32_t arg_nOffset,
                                    uint32_t arg_nFrames)
{
    // MIDI: at most the first 128 events of the record, through the port and channel filter.
    _sEvents.Clear();
    const int32_t nPort = _nMidiInPort.load(std::memory_order_relaxed);
    const int32_t nChannel = _nMidiInChannel.load(std::memory_order_relaxed);
    if (!_sInfo.bMidiIn || !arg_rsTime.pMidiEvents || !arg_rsTime.pMidiEvents->pEvents || nPort == -2)
        return;
    const bool bMapped = _bMidiMapped.load(std::memory_order_acquire) != 0;
    // A controller the plug-in maps becomes a point of that parameter's queue; true when mapped.
    auto MapToParam = [this](int16 arg_nChannel, int32 arg_nController, int32 arg_nAt, double arg_fValue) {
        const int32_t nQueue = _anMidiMap[static_cast<uint32_t>(arg_nChannel) * Vst::kCountCtrlNumber +
                                          static_cast<uint32_t>(arg_nController)]
                                   .load(std::memory_order_relaxed);
        if (nQueue < 0)
            return false;
        _sParamsIn.PointAdd(nQueue, arg_nAt, arg_fValue);
        return true;
    };
    const OZAudioEngine::MIDIEVENTS& rsEvents = *arg_rsTime.pMidiEvents;
    const uint32_t nCount = std::min<uint32_t>(rsEvents.nCount, EVENTLIST::kSlots);
    for (uint32_t i = 0; i < nCount; ++i)
    {
        const OZAudioEngine::MIDIEVENT& rsEvent = rsEvents.pEvents[i];
        if (rsEvent.nFrameOffset < arg_nOffset || rsEvent.nFrameOffset - arg_nOffset >= arg_nFrames)
            continue;   // belongs to another piece of a long block
        const int32 nAt = static_cast<int32>(rsEvent.nFrameOffset - arg_nOffset);
        const uint32_t nStatus = rsEvent.nMessage & 0xFF;
        const int16 nEventChannel = static_cast<int16>(nStatus & 0x0F);
        const int16 nData1 = static_cast<int16>((rsEvent.nMessage >> 8) & 0x7F);
        const int16 nData2 = static_cast<int16>((rsEvent.nMessage >> 16) & 0x7F);
        if ((nChannel != -1 && nChannel != nEventChannel) ||
            (nPort != -1 && static_cast<uint32_t>(nPort) != rsEvent.nPort))
            continue;
        Vst::Event* psEvent = nullptr;
        switch (nStatus >> 4)
        {
        case 0x9:
            if (!(psEvent = _sEvents.Add()))
                break;
            psEvent->type = Vst::Event::kNoteOnEvent;
            psEvent->noteOn.channel = nEventChannel;
            psEvent->noteOn.pitch = nData1;
            psEvent->noteOn.velocity = static_cast<float>(nData2) / 127.0f;
            psEvent->noteOn.noteId = -1;
            break;
        case 0x8:
            if (!(psEvent = _sEvents.Add()))
                break;
            psEvent->type = Vst::Event::kNoteOffEvent;
            psEvent->noteOff.channel = nEventChannel;
            psEvent->noteOff.pitch = nData1;
            psEvent->noteOff.velocity = static_cast<float>(nData2) / 127.0f;
            psEvent->noteOff.noteId = -1;
            break;
        case 0xA:
            if (!(psEvent = _sEvents.Add()))
                break;
            psEvent->type = Vst::Event::kPolyPressureEvent;
            psEvent->polyPressure.channel = nEventChannel;
            psEvent->polyPressure.pitch = nData1;
            psEvent->polyPressure.pressure = static_cast<float>(nData2) / 127.0f;
            psEvent->polyPressure.noteId = -1;
            break;
        case 0xB:
            if (bMapped)
                MapToParam(nEventChannel, nData1, nAt, static_cast<double>(nData2) / 127.0);
            break;
        case 0xD:
            if (bMapped)
                MapToParam(nEventChannel, Vst::kAfterTouch, nAt, static_cast<double>(nData1) / 127.0);
            break;
        case 0xE:
        {
            // The 14-bit bend (data 2 the high seven bits), 0.5 at rest.
            const double fBend = static_cast<double>(nData1 | (nData2 << 7)) / 16383.0;
            if ((bMapped && MapToParam(nEventChannel, Vst::kPitchBend, nAt, fBend)) || !(psEvent = _sEvents.Add()))
                break;
            psEvent->type = Vst::Event::kNoteExpressionValueEvent;
            psEvent->noteExpressionValue.typeId = Vst::kTuningTypeID;
            psEvent->noteExpressionValue.noteId = -1;
            psEvent->noteExpressionValue.value = fBend;
            break;
        }
        default: break;
        }
        if (psEvent)
            psEvent->sampleOffset = nAt;
    }
}

void OZAudioPluginVST3::_ProcessPiece(uint32_t arg_nOffset, uint32_t arg_nFrames,
                                      const OZAudioEngine::TIMEINFO& arg_rsTime)
{
    for (size_t i = 0; i < _vpfInputs.size(); ++i)
        _vpfPieceInputs[i] = _vpfInputs[i] + arg_nOffset;
    for (size_t i = 0; i < _vpfOutputs.size(); ++i)
        _vpfPieceOutputs[i] = _vpfOutputs[i] + arg_nOffset;
    _ProcessRun(arg_nFrames, arg_nOffset, arg_rsTime);
}

void OZAudioPluginVST3::_ProcessRun(uint32_t arg_nFrames, uint32_t arg_nOffset,
                                    const OZAudioEngine::TIMEINFO& arg_rsTime)
{
    _sInputBus.numChannels = static_cast<int32>(_vpfPieceInputs.size());
    _sInputBus.silenceFlags = 0;
    _sInputBus.channelBuffers32 = _vpfPieceInputs.empty() ? nullptr : _vpfPieceInputs.data();
    _sOutputBus.numChannels = static_cast<int32>(_vpfPieceOutputs.size());
    _sOutputBus.silenceFlags = 0;
    _sOutputBus.channelBuffers32 = _vpfPieceOutputs.data();

    // A piece starts where the frames before it end, in samples and in quarter notes; each field is
    // flagged valid only where it keeps the format's contract.
    const OZPluginTime::TRANSPORT sTransport =
        OZPluginTime::Of(arg_rsTime, arg_nOffset, static_cast<double>(_nSampleRate));
    _sContext = Vst::ProcessContext{};
    _sContext.sampleRate = sTransport.fSampleRate;
    _sContext.projectTimeSamples = static_cast<int64>(sTransport.fSamplePosition);
    _sContext.projectTimeMusic = sTransport.fPpqPosition;
    _sContext.tempo = sTransport.fTempo;
    _sContext.timeSigNumerator = sTransport.nNumerator;
    _sContext.timeSigDenominator = sTransport.nDenominator;
    _sContext.state = 0;
    if (sTransport.bPpqValid)
        _sContext.state |= Vst::ProcessContext::kProjectTimeMusicValid;
    if (sTransport.bTempoValid)
        _sContext.state |= Vst::ProcessContext::kTempoValid;
    if (sTransport.bSignatureValid)
        _sContext.state |= Vst::ProcessContext::kTimeSigValid;
    if (arg_rsTime.nFlags & OZTimeReadout::kStatusRunning)
        _sContext.state |= (arg_rsTime.nFlags & OZTimeReadout::kStatusRecording) ? Vst::ProcessContext::kRecording
                                                                                 : Vst::ProcessContext::kPlaying;
    if (arg_rsTime.nFlags & OZTimeReadout::kStatusCycle)
        _sContext.state |= Vst::ProcessContext::kCycleActive;

    _sData.processMode = Vst::ProcessModes::kRealtime;
    _sData.symbolicSampleSize = Vst::SymbolicSampleSizes::kSample32;
    _sData.numSamples = static_cast<int32>(arg_nFrames);
    // A plug-in without a main input bus is not handed one.
    _sData.numInputs = _bMainInput ? 1 : 0;
    _sData.numOutputs = 1;
    _sData.inputs = _bMainInput ? &_sInputBus : nullptr;
    _sData.outputs = &_sOutputBus;
    _sData.inputParameterChanges = &_sParamsIn;
    _sData.outputParameterChanges = &_sParamsOut;
    _sData.inputEvents = _sEvents.getEventCount() > 0 ? &_sEvents : nullptr;
    _sData.outputEvents = nullptr;
    _sData.processContext = &_sContext;
    const OZPluginCall call(_sInfo.sName, L"process");
    _piVst3AudioProcessor->process(_sData);
}

void OZAudioPluginVST3::_ParamsFlush()
{
    if (!_piVst3AudioProcessor)
        return;
    // Running audio takes the values with its next block, which may be a long buffer away: the state
    // waits for a block to take them, then for that block to end, seen as the owner word leaving the
    // audio thread or another block ending. Values found taken already may be in a block still under
    // way (taken just before this call): that block is waited for too, or the state would miss the
    // last edit. Audio runs when the device says its engine runs (inside a host: one that has not
    // suspended processing) and blocks were seen lately: a host that stopped sending blocks (a driver
    // set but not running) is not waited for, and neither is a stream that stops while the state waits.
    for (int nTry = 0; nTry < kBlockWaitTries && _sParamsIn.Pending() && _BlocksCome(); ++nTry)
        Sleep(1);
    if (!_sParamsIn.Pending())
    {
        const uint32_t nDone = _nBlocksDone.load(std::memory_order_acquire);
        for (int nTry = 0; nTry < kBlockWaitTries && _nProcessOwner.load(std::memory_order_acquire) == kOwnerAudio &&
                           _nBlocksDone.load(std::memory_order_acquire) == nDone;
             ++nTry)
            Sleep(1);
        return;
    }
    // No audio runs (or no block came within the limit): the processor is called from here. A call of
    // no frames is a flush VST 3 allows, but many plug-ins take parameter changes only with audio, so
    // the values go with a short block of silence whose output nobody hears. Holding the owner word keeps a block that
    // starts meanwhile out.
    for (int nTry = 0; nTry < 1000; ++nTry)
    {
        uint32_t nOwner = kOwnerNone;
        if (!_nProcessOwner.compare_exchange_strong(nOwner, kOwnerFlush, std::memory_order_acquire))
        {
            Sleep(1);
            continue;
        }
        if (_sParamsIn.Pending())
        {
            _sParamsIn.PendingTake();
            _sParamsIn.PointsSettle();
            // Fresh silence in (a plug-in may have written into its inputs), anything out.
            std::fill(_vfFlushBuffers.begin(), _vfFlushBuffers.end(), 0.0f);
            float* pfNext = _vfFlushBuffers.data();
            for (float*& rpfInput : _vpfPieceInputs)
                rpfInput = (pfNext += kFlushFrames) - kFlushFrames;
            for (float*& rpfOutput : _vpfPieceOutputs)
                rpfOutput = (pfNext += kFlushFrames) - kFlushFrames;
            OZAudioEngine::TIMEINFO sTime;
            sTime.nFrames = kFlushFrames;
            sTime.fSampleRate = static_cast<double>(_nSampleRate);
            sTime.fTempo = 120.0;
            sTime.fTimeSigNumerator = 4.0;
            sTime.fTimeSigDenominator = 4.0;
            _sEvents.Clear();
            _ProcessRun(kFlushFrames, 0, sTime);
            _sParamsIn.BlockEnd();
        }
        _nProcessOwner.store(kOwnerNone, std::memory_order_release);
        return;
    }
}

void OZAudioPluginVST3::PendingApply()
{
    if (_sParamsIn.Pending() && !_BlocksCome())
        _ParamsFlush();
}

bool OZAudioPluginVST3::_BlocksCome() const
{
    if (!_fnBlocksCome || !_fnBlocksCome())
        return false;
    const int64_t nLast = _nLastBlockTicks.load(std::memory_order_acquire);
    if (nLast == 0)
        return false;
    LARGE_INTEGER nNow, nFrequency;
    QueryPerformanceCounter(&nNow);
    QueryPerformanceFrequency(&nFrequency);
    const int64_t nWindowMicros = std::max<int64_t>(
        kBlocksComeLengths * _nLastBlockMicros.load(std::memory_order_relaxed), kBlocksComeLeastMicros);
    // In counter ticks, so that a block long ago cannot overflow the difference's scaling.
    return nNow.QuadPart - nLast <= nWindowMicros * nFrequency.QuadPart / 1000000;
}

void OZAudioPluginVST3::_ParamsBuild()
{
    const int32 nParameters =
        _CountBound(_piVst3EditController->getParameterCount(), WINAL::PluginLimits::kMaxParameters,
                    L"getParameterCount()", L"parameters", kSourceInit);
    // Counted first, so that each list is sized once however many parameters the plug-in has.
    size_t nIn = 0;
    size_t nOut = 0;
    size_t nOffered = 0;
    for (int32 i = 0; i < nParameters; ++i)
    {
        Vst::ParameterInfo sInfo{};
        if (_piVst3EditController->getParameterInfo(i, sInfo) != kResultOk)
            continue;
        if (!GoesIn(sInfo.flags))
        {
            ++nOut;
            continue;
        }
        ++nIn;
        if (IsOffered(sInfo.flags))
            ++nOffered;
    }
    _sParamsIn.Reserve(nIn);
    _sParamsOut.Reserve(nOut);
    _vsOffered.reserve(nOffered);
    for (int32 i = 0; i < nParameters; ++i)
    {
        Vst::ParameterInfo sInfo{};
        if (_piVst3EditController->getParameterInfo(i, sInfo) != kResultOk)
            continue;
        const double fValue = _piVst3EditController->getParamNormalized(sInfo.id);
        if (!GoesIn(sInfo.flags))
        {
            _sParamsOut.Add(sInfo, fValue);
            continue;
        }
        _sParamsIn.Add(sInfo, fValue);
        if (IsOffered(sInfo.flags))
        {
            _sParamsIn.At(_sParamsIn.Count() - 1).OfferedSet(static_cast<int32>(_vsOffered.size()));
            _vsOffered.push_back(OFFERED{static_cast<uint32_t>(_sParamsIn.Count() - 1), i});
        }
    }
    _sParamsIn.Prepare();
    _sParamsOut.Prepare();
}

void OZAudioPluginVST3::_MidiMapBuild()
{
    // The assignments first, by parameter id; then one pass over the queues finds each one's.
    struct ASSIGNMENT
    {
        Vst::ParamID nId;
        uint32_t nSlot;
    };
    std::vector<ASSIGNMENT> vsAssignments;
    if (_piVst3MidiMapping)
        for (uint32_t nSlot = 0; nSlot < kMidiMapSize; ++nSlot)
        {
            Vst::ParamID nId = 0;
            if (_piVst3MidiMapping->getMidiControllerAssignment(
                    0, static_cast<int16>(nSlot / Vst::kCountCtrlNumber),
                    static_cast<Vst::CtrlNumber>(nSlot % Vst::kCountCtrlNumber), nId) == kResultOk)
                vsAssignments.push_back(ASSIGNMENT{nId, nSlot});
        }
    std::sort(vsAssignments.begin(), vsAssignments.end(),
              [](const ASSIGNMENT& arg_rA, const ASSIGNMENT& arg_rB) { return arg_rA.nId < arg_rB.nId; });
    std::vector<int32_t> vnMap(kMidiMapSize, -1);
    bool bMapped = false;
    for (size_t i = 0; i < _sParamsIn.Count() && !vsAssignments.empty(); ++i)
    {
        const Vst::ParamID nId = _sParamsIn.At(i).Id();
        auto it = std::lower_bound(vsAssignments.begin(), vsAssignments.end(), nId,
                                   [](const ASSIGNMENT& arg_rA, Vst::ParamID arg_nId) { return arg_rA.nId < arg_nId; });
        for (; it != vsAssignments.end() && it->nId == nId; ++it)
            if (vnMap[it->nSlot] < 0)
            {
                vnMap[it->nSlot] = static_cast<int32_t>(i);
                bMapped = true;
            }
    }
    for (uint32_t nSlot = 0; nSlot < kMidiMapSize; ++nSlot)
        _anMidiMap[nSlot].store(vnMap[nSlot], std::memory_order_relaxed);
    _bMidiMapped.store(bMapped ? 1 : 0, std::memory_order_release);
}

void OZAudioPluginVST3::_ValuesReread(bool arg_bToProcessor)
{
    if (!arg_bToProcessor)
        _sParamsIn.PendingDrop();
    if (!_piVst3EditController)
        return;
    for (size_t i = 0; i < _sParamsIn.Count(); ++i)
    {
        OZParam& rQueue = _sParamsIn.At(i);
        const double fValue = _piVst3EditController->getParamNormalized(rQueue.Id());
        if (fValue == rQueue.ValueGet())
            continue;
        if (arg_bToProcessor)
            _sParamsIn.ValueSend(i, fValue);
        else
            rQueue.ValueSet(fValue);
        if (rQueue.OfferedGet() >= 0)
            _ListenersNotify(static_cast<uint32_t>(rQueue.OfferedGet()), static_cast<float>(fValue));
    }
}

OZVector<WINAL::IAudioPlugin::PARAM> OZAudioPluginVST3::ParamGetAll()
{
    const OZPluginCall call(_sInfo.sName, L"getParamNormalized");
    OZVector<PARAM> vParams;
    vParams.reserve(_vsOffered.size());
    for (const OFFERED& rsOffered : _vsOffered)
    {
        OZParam& rQueue = _sParamsIn.At(rsOffered.nQueue);
        PARAM sParam;
        // The texts are asked for again rather than kept: a plug-in may have very many parameters.
        Vst::ParameterInfo sInfo{};
        if (_piVst3EditController &&
            _piVst3EditController->getParameterInfo(rsOffered.nPluginIndex, sInfo) == kResultOk &&
            sInfo.id == rQueue.Id())
        {
            sInfo.title[127] = sInfo.units[127] = 0;
            sParam.sName = sInfo.title;
            sParam.sLabel = sInfo.units;
        }
        sParam.fValue = rQueue.ValueGet();
        vParams.push_back(sParam);
    }
    return vParams;
}

void OZAudioPluginVST3::ParamSet(uint32_t arg_nIndex, float arg_fValue)
{
    const OZPluginCall call(_sInfo.sName, L"setParamNormalized");
    if (arg_nIndex >= _vsOffered.size())
        return;
    const uint32_t nQueue = _vsOffered[arg_nIndex].nQueue;
    _sParamsIn.ValueSend(nQueue, static_cast<double>(arg_fValue));
    if (_piVst3EditController)
        _piVst3EditController->setParamNormalized(_sParamsIn.At(nQueue).Id(), static_cast<double>(arg_fValue));
}

OZStrW OZAudioPluginVST3::ParamDisplayGet(uint32_t arg_nIndex)
{
    const OZPluginCall call(_sInfo.sName, L"getParamStringByValue");
    if (arg_nIndex >= _vsOffered.size() || !_piVst3EditController)
        return OZStrW();
    const Vst::ParamID nId = _sParamsIn.At(_vsOffered[arg_nIndex].nQueue).Id();
    Vst::String128 szText = {};
    _piVst3EditController->getParamStringByValue(nId, _piVst3EditController->getParamNormalized(nId), szText);
    szText[127] = 0;   // the plug-in may fill the whole buffer
    return OZStrW(szText);
}

tresult OZAudioPluginVST3::_OnParamEdit(Vst::ParamID arg_nId, Vst::ParamValue arg_fValue)
{
    const int32 nIndex = _sParamsIn.Find(arg_nId);
    if (nIndex < 0)
        return kInvalidArgument;
    // The controller moved it: the processor follows with the next block, the user's view at once.
    _sParamsIn.ValueSend(static_cast<size_t>(nIndex), arg_fValue);
    const int32 nOffered = _sParamsIn.At(static_cast<size_t>(nIndex)).OfferedGet();
    if (nOffered >= 0)
        _ListenersNotify(static_cast<uint32_t>(nOffered), static_cast<float>(arg_fValue));
    return kResultOk;
}

void OZAudioPluginVST3::_OnIdleTimer()
{
    if (!_piVst3EditController)
        return;
    // Restarts asked for on other threads, every flag noted since the last tick.
    if (const uint32_t nPending = _nRestartsPending.exchange(0, std::memory_order_acquire))
        _RestartsRun(nPending);
    if (_sParamsOut.MarkTake())
        for (size_t i = 0; i < _sParamsOut.Count(); ++i)
        {
            OZParam& rParam = _sParamsOut.At(i);
            if (rParam.MarkTake())
                _piVst3EditController->setParamNormalized(rParam.Id(), rParam.ValueGet());
        }
    // Values MIDI controllers set reach the controller and the user's view.
    if (_sParamsIn.EchoTake())
        for (size_t i = 0; i < _sParamsIn.Count(); ++i)
        {
            OZParam& rParam = _sParamsIn.At(i);
            if (!rParam.EchoTake())
                continue;
            const double fValue = rParam.ValueGet();
            _piVst3EditController->setParamNormalized(rParam.Id(), fValue);
            if (rParam.OfferedGet() >= 0)
                _ListenersNotify(static_cast<uint32_t>(rParam.OfferedGet()), static_cast<float>(fValue));
        }
}

tresult OZAudioPluginVST3::_OnRestartComponent(int32 arg_nFlags)
{
    // Every flag of the call is done, each as if asked alone; bits beyond the known ones are not.
    const uint32_t nFlags = static_cast<uint32_t>(arg_nFlags) & kRestartsKnown;
    // The plug-in is told the host acts when it does for any flag of the call; the others only log.
    const uint32_t nActed =
        static_cast<uint32_t>(Vst::kParamValuesChanged | Vst::kIoChanged | Vst::kMidiCCAssignmentChanged);
    const tresult nAnswer = (nFlags & nActed) ? kResultOk : kNotImplemented;
    if (GetCurrentThreadId() != _nUiThreadId)
    {
        // The audio thread or a plug-in's own thread: what a restart does (log, rebuild the maps,
        // read the values) waits for the idle timer on the UI thread.
        if (nFlags)
            _nRestartsPending.fetch_or(nFlags, std::memory_order_release);
        return nAnswer;
    }
    _RestartsRun(nFlags);
    return nAnswer;
}

void OZAudioPluginVST3::_RestartsRun(uint32_t arg_nFlags)
{
    for (uint32_t nFlag = 1; nFlag <= Vst::kIoTitlesChanged; nFlag <<= 1)
        if (arg_nFlags & nFlag)
            _RestartRun(static_cast<int32>(nFlag));
}

void OZAudioPluginVST3::_RestartRun(int32 arg_nFlags)
{
    const wchar_t* const kSource = L"OZAudioPluginVST3::_OnRestartComponent";
    switch (arg_nFlags)
    {
    case Vst::kParamValuesChanged:
        // The controller's values changed: the ones that differ go to the processor too.
        _ValuesReread(true);
        break;
    case Vst::kReloadComponent:
        OZLog::Write(0, L"Not Implemented: VST3: kReloadComponent", kSource, __LINE__, OZLog::kPlain);
        break;
    case Vst::kIoChanged: _BusesReread(); break;
    case Vst::kLatencyChanged:
        // A plug-in may report it with every block: its first report is enough.
        if (!_bLatencyLogged)
            OZLog::Write(0, L"Not Implemented: VST3: kLatencyChanged", kSource, __LINE__, OZLog::kPlain);
        _bLatencyLogged = true;
        break;
    case Vst::kParamTitlesChanged:
        OZLog::Write(0, L"Not Implemented: VST3: kParamTitlesChanged", kSource, __LINE__, OZLog::kPlain);
        break;
    case Vst::kMidiCCAssignmentChanged: _MidiMapBuild(); break;
    case Vst::kNoteExpressionChanged:
        OZLog::Write(0, L"Not Implemented: VST3: kNoteExpressionChanged", kSource, __LINE__, OZLog::kPlain);
        break;
    case Vst::kIoTitlesChanged:
        OZLog::Write(0, L"Not Implemented: VST3: kIoTitlesChanged", kSource, __LINE__, OZLog::kPlain);
        break;
    default: break;
    }
}

tresult OZAudioPluginVST3::OZOnPlugEdit::queryInterface(const TUID, void** arg_ppObject)
{
    if (arg_ppObject)
        *arg_ppObject = nullptr;
    return kNotImplemented;
}

tresult OZAudioPluginVST3::OZOnPlugEdit::performEdit(Vst::ParamID arg_nId, Vst::ParamValue arg_fValue)
{
    return _pHost->_OnParamEdit(arg_nId, arg_fValue);
}

tresult OZAudioPluginVST3::OZOnPlugEdit::restartComponent(int32 arg_nFlags)
{
    return _pHost->_OnRestartComponent(arg_nFlags);
}
