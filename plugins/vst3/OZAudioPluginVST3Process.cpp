// The VST 3 host's block processing, parameters and the calls its plug-in makes back.
#include "core/log/OZLog.h"
#include "plugins/vst3/OZAudioPluginVST3.h"

#include <algorithm>

using namespace Steinberg;

void OZAudioPluginVST3::Process(const WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                                const OZAudioEngine::TIMEINFO& arg_rsTime)
{
    if (_vpfOutputs.empty() || !_piVst3AudioProcessor)
        return;
    for (size_t i = 0; i < _vpfInputs.size(); ++i)
        _vpfInputs[i] = arg_rvInputs[i].Samples();
    for (size_t i = 0; i < _vpfOutputs.size(); ++i)
        _vpfOutputs[i] = arg_rvOutputs[i].Samples();

    // MIDI: at most the first 128 events of the record, through the port and channel filter.
    _sEvents.Clear();
    const int32_t nPort = _nMidiInPort.load(std::memory_order_relaxed);
    const int32_t nChannel = _nMidiInChannel.load(std::memory_order_relaxed);
    if (_sInfo.bMidiIn && arg_rsTime.pMidiEvents && nPort != -2)
    {
        const OZAudioEngine::MIDIEVENTS& rsEvents = *arg_rsTime.pMidiEvents;
        const uint32_t nCount = std::min<uint32_t>(rsEvents.nCount, EVENTLIST::kSlots);
        for (uint32_t i = 0; i < nCount && rsEvents.pEvents; ++i)
        {
            const OZAudioEngine::MIDIEVENT& rsEvent = rsEvents.pEvents[i];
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
                psEvent = _sEvents.Add();
                psEvent->type = Vst::Event::kNoteOnEvent;
                psEvent->noteOn.channel = nEventChannel;
                psEvent->noteOn.pitch = nData1;
                psEvent->noteOn.velocity = static_cast<float>(nData2) / 127.0f;
                psEvent->noteOn.noteId = -1;
                break;
            case 0x8:
                psEvent = _sEvents.Add();
                psEvent->type = Vst::Event::kNoteOffEvent;
                psEvent->noteOff.channel = nEventChannel;
                psEvent->noteOff.pitch = nData1;
                psEvent->noteOff.velocity = static_cast<float>(nData2) / 127.0f;
                psEvent->noteOff.noteId = -1;
                break;
            case 0xA:
                psEvent = _sEvents.Add();
                psEvent->type = Vst::Event::kPolyPressureEvent;
                psEvent->polyPressure.channel = nEventChannel;
                psEvent->polyPressure.pitch = nData1;
                psEvent->polyPressure.pressure = static_cast<float>(nData2) / 127.0f;
                psEvent->polyPressure.noteId = -1;
                break;
            case 0xE:
                // The 14-bit bend (data 2 the high seven bits), 0.5 at rest.
                psEvent = _sEvents.Add();
                psEvent->type = Vst::Event::kNoteExpressionValueEvent;
                psEvent->noteExpressionValue.typeId = Vst::kTuningTypeID;
                psEvent->noteExpressionValue.noteId = -1;
                psEvent->noteExpressionValue.value = static_cast<double>(nData1 | (nData2 << 7)) / 16383.0;
                break;
            default: break;
            }
        }
    }

    // Host blocks longer than the set-up's largest block go in pieces; the events go with the first.
    const uint32_t nFrames = arg_rsTime.nFrames;
    uint32_t nOffset = 0;
    do
    {
        const uint32_t nPiece = std::min(nFrames - nOffset, WINAL::kMaxBlockSize);
        _ProcessPiece(nOffset, nPiece, arg_rsTime);
        _sEvents.Clear();
        nOffset += nPiece;
    } while (nOffset < nFrames);
}

void OZAudioPluginVST3::_ProcessPiece(uint32_t arg_nOffset, uint32_t arg_nFrames,
                                      const OZAudioEngine::TIMEINFO& arg_rsTime)
{
    for (size_t i = 0; i < _vpfInputs.size(); ++i)
        _vpfPieceInputs[i] = _vpfInputs[i] ? _vpfInputs[i] + arg_nOffset : nullptr;
    for (size_t i = 0; i < _vpfOutputs.size(); ++i)
        _vpfPieceOutputs[i] = _vpfOutputs[i] ? _vpfOutputs[i] + arg_nOffset : nullptr;

    _sInputBus.numChannels = static_cast<int32>(_vpfPieceInputs.size());
    _sInputBus.silenceFlags = 0;
    _sInputBus.channelBuffers32 = _vpfPieceInputs.empty() ? nullptr : _vpfPieceInputs.data();
    _sOutputBus.numChannels = static_cast<int32>(_vpfPieceOutputs.size());
    _sOutputBus.silenceFlags = 0;
    _sOutputBus.channelBuffers32 = _vpfPieceOutputs.data();

    _sContext = Vst::ProcessContext{};
    _sContext.sampleRate = arg_rsTime.fSampleRate;
    _sContext.projectTimeSamples = static_cast<int64>(arg_rsTime.fSamplePosition) + arg_nOffset;
    _sContext.projectTimeMusic = arg_rsTime.fPpqPosition;
    _sContext.tempo = arg_rsTime.fTempo;
    _sContext.timeSigNumerator = static_cast<int32>(arg_rsTime.fTimeSigNumerator);
    _sContext.timeSigDenominator = static_cast<int32>(arg_rsTime.fTimeSigDenominator);
    _sContext.state = Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTempoValid |
                      Vst::ProcessContext::kTimeSigValid;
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
    _piVst3AudioProcessor->process(_sData);
}

OZVector<WINAL::IAudioPlugin::PARAM> OZAudioPluginVST3::ParamGetAll()
{
    OZVector<PARAM> vParams;
    vParams.reserve(_sParamsIn.Count());
    for (size_t i = 0; i < _sParamsIn.Count(); ++i)
    {
        PARAM sParam;
        sParam.sName = _sParamsIn.At(i).Info().title;
        sParam.sLabel = _sParamsIn.At(i).Info().units;
        sParam.fValue = _sParamsIn.At(i).ValueGet();
        vParams.push_back(sParam);
    }
    return vParams;
}

void OZAudioPluginVST3::ParamSet(uint32_t arg_nIndex, float arg_fValue)
{
    if (arg_nIndex < _sParamsIn.Count())
        _sParamsIn.At(arg_nIndex).ValueSet(static_cast<double>(arg_fValue));
}

OZStrW OZAudioPluginVST3::ParamDisplayGet(uint32_t arg_nIndex)
{
    if (arg_nIndex >= _sParamsIn.Count() || !_piVst3EditController)
        return OZStrW();
    const Vst::ParamID nId = _sParamsIn.At(arg_nIndex).Info().id;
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
    _sParamsIn.At(static_cast<size_t>(nIndex)).ValueSet(arg_fValue);
    _ListenersNotify(static_cast<uint32_t>(nIndex), static_cast<float>(arg_fValue));
    return kResultOk;
}

void OZAudioPluginVST3::_OnIdleTimer()
{
    if (!_sParamsOut.MarkTake() || !_piVst3EditController)
        return;
    for (size_t i = 0; i < _sParamsOut.Count(); ++i)
    {
        OZParam& rParam = _sParamsOut.At(i);
        if (rParam.MarkTake())
            _piVst3EditController->setParamNormalized(rParam.Info().id, rParam.ValueGet());
    }
}

tresult OZAudioPluginVST3::_OnRestartComponent(int32 arg_nFlags)
{
    const wchar_t* const kSource = L"OZAudioPluginVST3::_OnRestartComponent";
    switch (arg_nFlags)
    {
    case Vst::kParamValuesChanged:
        if (_piVst3EditController)
            for (size_t i = 0; i < _sParamsIn.Count(); ++i)
                _sParamsIn.At(i).ValueSet(_piVst3EditController->getParamNormalized(_sParamsIn.At(i).Info().id));
        break;
    case Vst::kReloadComponent:
        OZLog::Write(0, L"Not Implemented: VST3: kReloadComponent", kSource, __LINE__, OZLog::kPlain);
        break;
    case Vst::kIoChanged:
        OZLog::Write(0, L"Not Implemented: VST3: kIoChanged", kSource, __LINE__, OZLog::kPlain);
        break;
    case Vst::kLatencyChanged:
        OZLog::Write(0, L"Not Implemented: VST3: kLatencyChanged", kSource, __LINE__, OZLog::kPlain);
        break;
    case Vst::kParamTitlesChanged:
        OZLog::Write(0, L"Not Implemented: VST3: kParamTitlesChanged", kSource, __LINE__, OZLog::kPlain);
        break;
    case Vst::kMidiCCAssignmentChanged:
        OZLog::Write(0, L"Not Implemented: VST3: kMidiCCAssignmentChanged", kSource, __LINE__, OZLog::kPlain);
        break;
    case Vst::kNoteExpressionChanged:
        OZLog::Write(0, L"Not Implemented: VST3: kNoteExpressionChanged", kSource, __LINE__, OZLog::kPlain);
        break;
    case Vst::kIoTitlesChanged:
        OZLog::Write(0, L"Not Implemented: VST3: kIoTitlesChanged", kSource, __LINE__, OZLog::kPlain);
        break;
    default: break;   // outside 1..128, or several flags at once
    }
    return kNotImplemented;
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
