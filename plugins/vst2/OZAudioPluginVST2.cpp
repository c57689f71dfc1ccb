#include "plugins/vst2/OZAudioPluginVST2.h"

#include "core/log/OZLog.h"
#include "core/log/OZPluginCall.h"
#include "core/text/OZString.h"
#include "plugins/AudioPluginCreate.h"
#include "plugins/OZPluginLimits.h"
#include "plugins/OZPluginTime.h"
#include "plugins/vst2/OZVst2CallName.h"

#include <algorithm>
#include <cstring>
#include <string>

OZAudioPlugin* WINAL::CreateAudioPluginVST2(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
{
    return new OZAudioPluginVST2(arg_sPath, arg_nSampleRate);
}

namespace PluginLimits = WINAL::PluginLimits;

namespace {

// A text the plug-in wrote into a buffer of ours, read only within the buffer.
OZStrW AnsiText(char* arg_pszBuffer, size_t arg_nSize)
{
    arg_pszBuffer[arg_nSize - 1] = 0;
    return OZString::MultiByteToWide(arg_pszBuffer, OZString::kEncodingAnsi);
}

// The channel limit of a MIDI channel count the plug-in reports: count - 1, 15 for none or nonsense.
uint32_t HighestChannel(intptr_t arg_nCount)
{
    return (arg_nCount > 0 && arg_nCount <= 16) ? static_cast<uint32_t>(arg_nCount - 1) : 15;
}

uint32_t NonNegative(int32_t arg_nCount)
{
    return arg_nCount > 0 ? static_cast<uint32_t>(arg_nCount) : 0;
}

// The time information the host does not supply, each logged once per process when asked for.
struct TIMEFLAG
{
    int32_t nFlag;
    const wchar_t* pszName;
};
const TIMEFLAG s_asMissingTimeFlags[] = {
    {kVstAutomationWriting, L"kVstAutomationWriting"},
    {kVstNanosValid, L"kVstNanosValid"},
    {kVstBarsValid, L"kVstBarsValid"},
    {kVstCyclePosValid, L"kVstCyclePosValid"},
    {kVstSmpteValid, L"kVstSmpteValid"},
    {kVstClockValid, L"kVstClockValid"},
};
std::atomic<uint32_t> s_abTimeFlagPending[6] = {1, 1, 1, 1, 1, 1};

}   // namespace

OZAudioPluginVST2::OZAudioPluginVST2(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
    : OZAudioPlugin(arg_sPath, arg_nSampleRate), _timerIdle(20, OZAutoInterface<OZTimer::IOnTimer>(this, 0), 0)
{
    // Channel pointers for as many channels as a plug-in may claim, so that a count it changes while
    // playing never makes the audio thread allocate; a plug-in may ask for the time from its entry point.
    _vpfInputs.assign(PluginLimits::kMaxChannels, nullptr);
    _vpfOutputs.assign(PluginLimits::kMaxChannels, nullptr);
    _TimeRest();
    _bValid = _Load(arg_sPath);
}

OZAudioPluginVST2::~OZAudioPluginVST2()
{
    _Unload();
    if (_hModule)
        FreeLibrary(_hModule);
}

intptr_t OZAudioPluginVST2::_Dispatch(int32_t arg_nOpcode, int32_t arg_nIndex, intptr_t arg_nValue, void* arg_pPtr,
                                      float arg_fOpt)
{
    const OZPluginCall call(_sInfo.sName, OZVst2CallName(arg_nOpcode), arg_nOpcode);
    return _psVst2AEffect->dispatcher(_psVst2AEffect, arg_nOpcode, arg_nIndex, arg_nValue, arg_pPtr, arg_fOpt);
}

// ------------------------------------------------------------------ loading

uint32_t OZAudioPluginVST2::_Load(const OZStrW& arg_rszDllPath)
{
    if (arg_rszDllPath.empty())
        return 0;
    _hModule = LoadLibraryW(arg_rszDllPath.c_str());
    if (!_hModule)
    {
        OZLog::Write(0, L"_hModule = LoadLibrary(arg_rszDllPath.c_str()) -> Can't load Module for " + _QuotedName(),
                     L"OZAudioPluginVST2::_Load", __LINE__, OZLog::kError);
        return 0;
    }
    _dllMain = reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void*>(GetProcAddress(_hModule, "VSTPluginMain")));
    if (!_dllMain)
    {
        OZLog::Write(0,
                     L"_dllMain = (AEffect*(*)(audioMasterCallback))GetProcAddress(_hModule, \"VSTPluginMain\") -> "
                     L"Can't find 'VSTPluginMain()' for " +
                         _QuotedName(),
                     L"OZAudioPluginVST2::_Load", __LINE__, OZLog::kWarning);
        _dllMain = reinterpret_cast<VstPluginMainProc>(reinterpret_cast<void*>(GetProcAddress(_hModule, "main")));
    }
    if (!_dllMain)
    {
        OZLog::Write(0, L"_dllMain -> Can't find any EntryPoint for " + _QuotedName(), L"OZAudioPluginVST2::_Load",
                     __LINE__, OZLog::kError);
        return 0;
    }
    // A shell of a single sub-plugin offers no choice: that one is loaded at once.
    const uint32_t bLoaded = _LoadPluginOrSubPlugin(OZStrW());
    if (bLoaded && _vSubPlugins.size() == 1)
        return _LoadPluginOrSubPlugin(_vSubPlugins[0].sName);
    return bLoaded;
}

uint32_t OZAudioPluginVST2::_LoadPluginOrSubPlugin(const OZStrW& arg_sName)
{
    _Unload();
    if (!_vSubPlugins.empty())
    {
        bool bListed = false;
        for (const SUBPLUGIN& rsSub : _vSubPlugins)
        {
            if (rsSub.sName == arg_sName)
            {
                _nShellId = rsSub.nId;
                _sSubPluginName = arg_sName;
                bListed = true;
                break;
            }
        }
        // Loading the shell itself lists its sub-plugins anew, not after the old list.
        if (!bListed)
            _vSubPlugins.clear();
    }

    {
        const OZPluginCall call(_sInfo.sName, L"VSTPluginMain");
        _psVst2AEffect = _CallEntry(_dllMain);
    }
    if (!_psVst2AEffect)
    {
        OZLog::Write(0, L"_psVst2AEffect = _dllMain(AudioMasterCallback) -> Plugin has no 'AEffect' - " + _QuotedName(),
                     L"OZAudioPluginVST2::_LoadPluginOrSubPlugin", __LINE__, OZLog::kError);
        return 0;
    }
    if (_Effect().magic != kEffectMagic)
    {
        // Not an effect record: nothing is ever called through it.
        _psVst2AEffect = nullptr;
        OZLog::Write(0, L"_Effect().magic == kEffectMagic -> Incorrect 'VstMagic' for " + _QuotedName(),
                     L"OZAudioPluginVST2::_LoadPluginOrSubPlugin", __LINE__, OZLog::kError);
        return 0;
    }
    if (_Dispatch(effGetPlugCategory) != kPlugCategShell)
        return _Init();

    // A shell that never answers 0 is asked no more than a real one ever lists.
    char szName[64] = {};
    for (uint32_t nAsked = 0;; ++nAsked)
    {
        if (nAsked == PluginLimits::kMaxSubPlugins)
        {
            _CountCutLog(kCountSubPlugins, PluginLimits::kMaxSubPlugins, OZStrW(),
                         L"OZAudioPluginVST2::_LoadPluginOrSubPlugin");
            break;
        }
        const intptr_t nId = _Dispatch(effShellGetNextPlugin, 0, 0, szName);
        if (!nId)
            break;
        const OZStrW sName = AnsiText(szName, sizeof(szName));
        if (!sName.empty())
            _vSubPlugins.push_back(SUBPLUGIN{sName, static_cast<uint32_t>(nId)});
    }
    if (_vSubPlugins.empty())
    {
        OZLog::Write(0, L"_vsSubPlugins -> Can't find any SubPlugin for " + _QuotedName(),
                     L"OZAudioPluginVST2::_LoadPluginOrSubPlugin", __LINE__, OZLog::kError);
        return 0;
    }
    return 1;
}

bool OZAudioPluginVST2::_ChannelsWithinLimits() const
{
    const int32_t nInputs = _Effect().numInputs;
    const int32_t nOutputs = _Effect().numOutputs;
    if (nInputs <= static_cast<int32_t>(PluginLimits::kMaxChannels) &&
        nOutputs <= static_cast<int32_t>(PluginLimits::kMaxChannels))
        return true;
    // It would read more channel pointers than any host holds: nothing of it is used.
    OZLog::Write(0,
                 L"(_Effect().numInputs <= kMaxChannels) && (_Effect().numOutputs <= kMaxChannels) -> Plugin "
                 L"has " +
                     OZString::IntToStr(nInputs) + L" inputs and " + OZString::IntToStr(nOutputs) +
                     L" outputs, more than " + OZString::UIntToStr(PluginLimits::kMaxChannels) + L": " + _QuotedName(),
                 L"OZAudioPluginVST2::_LoadPluginOrSubPlugin", __LINE__, OZLog::kError);
    return false;
}

uint32_t OZAudioPluginVST2::_Init()
{
    // Valid from the plug-in's first question, which may come from effOpen.
    _TimeRest();
    // Opened first: a plug-in that builds itself when it opens learns the rate and the block size
    // afterwards, and may set its channel counts then.
    _Dispatch(effOpen);
    if (!_ChannelsWithinLimits())
    {
        _Unbind(_psVst2AEffect);
        _Dispatch(effClose);
        _psVst2AEffect = nullptr;
        return 0;
    }
    _NameRead();
    // The spare channels stand in for blocks the caller does not have (a count that grew): silence
    // in, and a place to write that nobody hears.
    _vfSpareIn.assign(kBlockSize, 0.0f);
    _vfSpareOut.assign(kBlockSize, 0.0f);
    _vpfInputs.assign(PluginLimits::kMaxChannels, _vfSpareIn.data());
    _vpfOutputs.assign(PluginLimits::kMaxChannels, _vfSpareOut.data());
    _nPointedInputs = _nPointedOutputs = 0;
    for (uint32_t i = 0; i < kMaxEvents; ++i)
    {
        _asMidiEvents[i] = VstMidiEvent{};
        _asMidiEvents[i].type = kVstMidiType;
        _asMidiEvents[i].byteSize = 24;   // the record without its type and size fields
        _asMidiEvents[i].flags = kVstMidiEventIsRealtime;
        _sEvents.events[i] = reinterpret_cast<VstEvent*>(&_asMidiEvents[i]);
    }
    _sEvents.numEvents = 0;
    _nMidiInChannelMax = HighestChannel(_Dispatch(effGetNumMidiInputChannels));
    _nMidiOutChannelMax = HighestChannel(_Dispatch(effGetNumMidiOutputChannels));
    const float fRate = static_cast<float>(_nSampleRate);
    _Dispatch(effSetSampleRate, 0, 0, nullptr, fRate);
    _Dispatch(effSetBlockSize, 0, kBlockSize);
    _Dispatch(effSetBlockSizeAndSampleRate, 0, kBlockSize, nullptr, fRate);
    _Dispatch(effSetBypass, 0, 0);
    _Dispatch(effSetProcessPrecision, 0, kVstProcessPrecision32);
    _Dispatch(effMainsChanged, 0, 1);
    _Dispatch(effStartProcess);
    // Many plug-ins set their channel counts when they resume: what they say now is what they get.
    if (!_ChannelsWithinLimits())
    {
        _Dispatch(effStopProcess);
        _Dispatch(effMainsChanged, 0, 0);
        _Unbind(_psVst2AEffect);
        _Dispatch(effClose);
        _psVst2AEffect = nullptr;
        return 0;
    }
    _ShapeRead();
    _bShapePending.store(0, std::memory_order_relaxed);
    _bRunning.store(1, std::memory_order_release);
    char szCanDo[] = "receiveVstMidiEvent";
    _sInfo.bMidiIn = _Dispatch(effCanDo, 0, 0, szCanDo) == 1 ? 1 : 0;
    _sInfo.nType = DeviceTypeOfCategory(_Dispatch(effGetPlugCategory), _sInfo.nType);
    _timerIdle.Start(0);
    return 1;
}

void OZAudioPluginVST2::_NameRead()
{
    char szText[256] = {};
    _Dispatch(effGetEffectName, 0, 0, szText);
    const OZStrW sName = AnsiText(szText, sizeof(szText));
    if (!sName.empty())
        _sInfo.sName = sName;
    szText[0] = 0;
    _Dispatch(effGetVendorString, 0, 0, szText);
    _sInfo.sVendor = AnsiText(szText, sizeof(szText));
    _ShapeRead();
    _sInfo.b64Bit = static_cast<uint32_t>(_Effect().flags & effFlagsCanDoubleReplacing);
    _sInfo.bPanel = (_Effect().flags & effFlagsHasEditor) ? 1 : 0;
}

bool OZAudioPluginVST2::_ShapeRead()
{
    uint32_t nInputs = NonNegative(_Effect().numInputs);
    uint32_t nOutputs = NonNegative(_Effect().numOutputs);
    // More than any host gives (claimed while playing): the blocks stay silent, and the device is
    // given nothing to follow (it keeps the user's routing for when the plug-in says less).
    const bool bTooMany = nInputs > PluginLimits::kMaxChannels || nOutputs > PluginLimits::kMaxChannels;
    if (bTooMany)
        nInputs = nOutputs = 0;
    if (_ShapeSilenceBegins(bTooMany ? kShapeTooMany : nOutputs ? kShapePlays : kShapeNoOutputs))
    {
        if (bTooMany)
            _ChannelsWithinLimits();
        else
            _NoOutputsLog(L"OZAudioPluginVST2::_ShapeRead");
    }
    const bool bChanged = nInputs != _sInfo.nInputs || nOutputs != _sInfo.nOutputs;
    _sInfo.nInputs = nInputs;
    _sInfo.nOutputs = nOutputs;
    return bChanged;
}

void OZAudioPluginVST2::_Unload()
{
    _nMidiInChannelMax = 15;
    _nMidiOutChannelMax = 15;
    _nMidiInPort = -1;
    _nMidiInChannel = -1;
    _sInfo.nInputs = 0;
    _sInfo.nOutputs = 0;
    _sInfo.bMidiIn = 0;
    _sInfo.b64Bit = 0;
    _sInfo.bPanel = 0;
    _nShellId = 0;
    _ShapeSilenceBegins(kShapePlays);
    _bRunning.store(0, std::memory_order_release);
    _bShapePending.store(0, std::memory_order_relaxed);
    _timerIdle.Stop();
    if (!_psVst2AEffect)
    {
        _sEditor.Destroy();
        return;
    }
    // The editor closes while the window it lives in still exists.
    _Dispatch(effEditClose);
    _sEditor.Destroy();
    _Dispatch(effStopProcess);
    _Dispatch(effMainsChanged, 0, 0);
    // A plug-in thread that calls after the close reaches the default handlers, not this host, which
    // may be gone by then, nor a host loading meanwhile. Marked before effClose: the plug-in may free
    // the record when it closes.
    _Unbind(_psVst2AEffect);
    _Dispatch(effClose);
    _psVst2AEffect = nullptr;
}

uint32_t OZAudioPluginVST2::DeviceTypeOfCategory(intptr_t arg_nCategory, uint32_t arg_nUnchanged)
{
    switch (arg_nCategory)
    {
    case kPlugCategEffect: return OZDeviceInfo::kTypeFX;
    case kPlugCategSynth: return OZDeviceInfo::kTypeInstrument;
    case kPlugCategAnalysis: return OZDeviceInfo::kTypeAnalysis;
    case kPlugCategMastering: return OZDeviceInfo::kTypeDynamics;
    case kPlugCategSpacializer: return OZDeviceInfo::kTypeSpacializer;
    case kPlugCategRoomFx: return OZDeviceInfo::kTypeReverb;
    case kPlugSurroundFx: return OZDeviceInfo::kTypeSurround;
    case kPlugCategUnknown:
    case kPlugCategRestoration:
    case kPlugCategOfflineProcess:
    case kPlugCategGenerator: return OZDeviceInfo::kTypeUndef;
    default: return arg_nUnchanged;
    }
}

uint32_t OZAudioPluginVST2::_ProgramCount(const wchar_t* arg_pszSource)
{
    return _CountBounded(_Effect().numPrograms, PluginLimits::kMaxPrograms, kCountPrograms, arg_pszSource);
}

uint32_t OZAudioPluginVST2::_ParamCount(const wchar_t* arg_pszSource)
{
    return _CountBounded(_Effect().numParams, PluginLimits::kMaxParameters, kCountParameters, arg_pszSource);
}

uint32_t OZAudioPluginVST2::SubPluginSet(const OZStrW& arg_sName)
{
    if (_vSubPlugins.empty())
        return 0;
    if (arg_sName.empty() && _vSubPlugins.size() == 1)
        return _LoadPluginOrSubPlugin(_vSubPlugins[0].sName);
    return _LoadPluginOrSubPlugin(arg_sName);
}

// ------------------------------------------------------------------ processing (audio thread)

int32_t OZAudioPluginVST2::TimeInfoFlags(uint32_t arg_nStatus)
{
    int32_t nFlags = kVstTimeSigValid | kVstTempoValid | kVstPpqPosValid;
    if (arg_nStatus & OZTimeReadout::kStatusChanged)
        nFlags |= kVstTransportChanged;
    if (arg_nStatus & OZTimeReadout::kStatusRunning)
        nFlags |= (arg_nStatus & OZTimeReadout::kStatusRecording) ? kVstTransportRecording : kVstTransportPlaying;
    if (arg_nStatus & OZTimeReadout::kStatusCycle)
        nFlags |= kVstTransportCycleActive;
    return nFlags;
}

void OZAudioPluginVST2::_TimeFill(const OZPluginTime::TRANSPORT& arg_rsTransport, uint32_t arg_nStatus)
{
    _sTimeInfo.samplePos = arg_rsTransport.fSamplePosition;
    _sTimeInfo.sampleRate = arg_rsTransport.fSampleRate;
    _sTimeInfo.ppqPos = arg_rsTransport.fPpqPosition;
    _sTimeInfo.tempo = arg_rsTransport.fTempo;
    _sTimeInfo.timeSigNumerator = arg_rsTransport.nNumerator;
    _sTimeInfo.timeSigDenominator = arg_rsTransport.nDenominator;
    int32_t nFlags = TimeInfoFlags(arg_nStatus);
    if (!arg_rsTransport.bSignatureValid)
        nFlags &= ~kVstTimeSigValid;
    if (!arg_rsTransport.bTempoValid)
        nFlags &= ~kVstTempoValid;
    if (!arg_rsTransport.bPpqValid)
        nFlags &= ~kVstPpqPosValid;
    _sTimeInfo.flags = nFlags;
}

void OZAudioPluginVST2::_TimeRest()
{
    _sTimeInfo = VstTimeInfo{};
    _TimeFill(OZPluginTime::Resting(static_cast<double>(_nSampleRate)), 0);
}

void OZAudioPluginVST2::Process(const WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                                const OZAudioEngine::TIMEINFO& arg_rsTime)
{
    AEffect* psEffect = _psVst2AEffect;
    // The counts the plug-in claims at the block's start, whenever it changed them: it reads that many
    // pointers whether or not it told the host.
    const int32_t nInputs = psEffect ? psEffect->numInputs : 0;
    const int32_t nOutputs = psEffect ? psEffect->numOutputs : 0;
    if (!_bRunning.load(std::memory_order_acquire) || !psEffect || !psEffect->processReplacing || nOutputs <= 0 ||
        nInputs > static_cast<int32_t>(PluginLimits::kMaxChannels) ||
        nOutputs > static_cast<int32_t>(PluginLimits::kMaxChannels))
    {
        // Nothing runs: no effect, a shell whose sub-plugin is not loaded, or more channels than any
        // host gives.
        _OutputsSilence(arg_rvOutputs, arg_rsTime.nFrames);
        return;
    }
    _nPieceInputs = nInputs > 0 ? static_cast<uint32_t>(nInputs) : 0;
    _nPieceOutputs = static_cast<uint32_t>(nOutputs);
    // Outputs the plug-in does not have are silence, never what an earlier block left.
    for (size_t i = _nPieceOutputs; i < arg_rvOutputs.size(); ++i)
    {
        WINAL::OZAudioBlock& rBlock = arg_rvOutputs[i];
        if (float* pfSamples = rBlock.Samples())
            std::memset(pfSamples, 0, std::min(arg_rsTime.nFrames, rBlock.Frames()) * sizeof(float));
    }
    const OZProcessScope sScope(this);
    // The plug-in was prepared for blocks of kBlockSize frames: longer ones go in pieces.
    for (uint32_t nOffset = 0; nOffset < arg_rsTime.nFrames; nOffset += kBlockSize)
    {
        const uint32_t nLeft = arg_rsTime.nFrames - nOffset;
        _ProcessPiece(arg_rvInputs, arg_rvOutputs, arg_rsTime, nOffset, nLeft < kBlockSize ? nLeft : kBlockSize);
    }
}

void OZAudioPluginVST2::_PointersSet(OZVector<float*>& arg_rvpfPointers, uint32_t& arg_rnPointed, uint32_t arg_nCount,
                                     const WINAL::OZAudioBlocks& arg_rvBlocks, float* arg_pfSpare, uint32_t arg_nOffset,
                                     uint32_t arg_nFrames)
{
    for (uint32_t i = 0; i < arg_nCount; ++i)
    {
        float* pfSamples = i < arg_rvBlocks.size() && arg_rvBlocks[i].Frames() >= arg_nOffset + arg_nFrames
                               ? arg_rvBlocks[i].Samples()
                               : nullptr;
        arg_rvpfPointers[i] = pfSamples ? pfSamples + arg_nOffset : arg_pfSpare;
    }
    // Entries an earlier piece pointed at its caller's blocks go back to the spare.
    for (uint32_t i = arg_nCount; i < arg_rnPointed; ++i)
        arg_rvpfPointers[i] = arg_pfSpare;
    arg_rnPointed = arg_nCount;
}

void OZAudioPluginVST2::_ProcessPiece(const WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                                      const OZAudioEngine::TIMEINFO& arg_rsTime, uint32_t arg_nOffset,
                                      uint32_t arg_nFrames)
{
    _TimeFill(OZPluginTime::Of(arg_rsTime, arg_nOffset, static_cast<double>(_nSampleRate)),
              arg_nOffset ? (arg_rsTime.nFlags & ~uint32_t(OZTimeReadout::kStatusChanged)) : arg_rsTime.nFlags);

    // A channel the caller has no block for (the plug-in claims more than the device has followed
    // yet) takes a spare: silence in, and out to nowhere. So does every entry past the block's counts,
    // up to the limit: a plug-in whose own thread raises its counts during the call reads as many
    // pointers as it then claims, and each must be the host's memory for the whole call, never a
    // block an earlier call was given. The spare input is silence again for every piece (a plug-in
    // may write into its inputs).
    std::memset(_vfSpareIn.data(), 0, arg_nFrames * sizeof(float));
    _PointersSet(_vpfInputs, _nPointedInputs, _nPieceInputs, arg_rvInputs, _vfSpareIn.data(), arg_nOffset, arg_nFrames);
    _PointersSet(_vpfOutputs, _nPointedOutputs, _nPieceOutputs, arg_rvOutputs, _vfSpareOut.data(), arg_nOffset,
                 arg_nFrames);

    const int32_t nPort = _nMidiInPort.load(std::memory_order_relaxed);
    if (_sInfo.bMidiIn && arg_rsTime.pMidiEvents && arg_rsTime.pMidiEvents->pEvents && nPort != -2)
    {
        const int32_t nChannel = _nMidiInChannel.load(std::memory_order_relaxed);
        const uint32_t nExamined =
            arg_rsTime.pMidiEvents->nCount < kMaxEvents ? arg_rsTime.pMidiEvents->nCount : kMaxEvents;
        int32_t nPassed = 0;
        for (uint32_t i = 0; i < nExamined; ++i)
        {
            const OZAudioEngine::MIDIEVENT& rsEvent = arg_rsTime.pMidiEvents->pEvents[i];
            const uint32_t nStatus = rsEvent.nMessage & 0xFF;
            if (nChannel != -1 && static_cast<int32_t>(nStatus & 0x0F) != nChannel)
                continue;
            if (nPort != -1 && static_cast<int32_t>(rsEvent.nPort) != nPort)
                continue;
            if (rsEvent.nFrameOffset < arg_nOffset || rsEvent.nFrameOffset - arg_nOffset >= arg_nFrames)
                continue;   // belongs to another piece of a long block
            VstMidiEvent& rsMidi = _asMidiEvents[nPassed++];
            rsMidi.midiData[0] = static_cast<char>(nStatus);
            rsMidi.midiData[1] = static_cast<char>((rsEvent.nMessage >> 8) & 0xFF);
            rsMidi.midiData[2] = static_cast<char>((rsEvent.nMessage >> 16) & 0xFF);
            rsMidi.deltaFrames = static_cast<int32_t>(rsEvent.nFrameOffset - arg_nOffset);
        }
        _sEvents.numEvents = nPassed;
        if (nPassed)
            _Dispatch(effProcessEvents, 0, 0, &_sEvents);
    }

    const OZPluginCall call(_sInfo.sName, L"processReplacing");
    // Inputs too when it claims none: it may claim some by the time it reads them.
    _psVst2AEffect->processReplacing(_psVst2AEffect, _vpfInputs.data(), _vpfOutputs.data(),
                                     static_cast<int32_t>(arg_nFrames));
}

// ------------------------------------------------------------------ programs, parameters, state

OZVector<OZStrW> OZAudioPluginVST2::PresetsGet()
{
    OZVector<OZStrW> vsNames;
    if (!_psVst2AEffect)
        return vsNames;
    const int32_t nPrograms = static_cast<int32_t>(_ProgramCount(L"OZAudioPluginVST2::PresetsGet"));
    for (int32_t i = 0; i < nPrograms; ++i)
    {
        // Cleared whole: a name that fills the buffer without its zero ends at the buffer's end.
        char szName[256] = {};
        _Dispatch(effGetProgramNameIndexed, i, -1, szName);
        vsNames.push_back(AnsiText(szName, sizeof(szName)));
    }
    return vsNames;
}

void OZAudioPluginVST2::PresetSet(int32_t arg_nPreset)
{
    if (!_psVst2AEffect)
        return;
    if (arg_nPreset == -1)
        return;   // no preset chosen (a new state)
    if (arg_nPreset < 0 || arg_nPreset >= static_cast<int32_t>(_ProgramCount(L"OZAudioPluginVST2::PresetSet")))
    {
        OZLog::Write(0, L"(arg_nPreset >= 0) && (arg_nPreset < _Effect().numPrograms) -> Invalid preset for Plugin",
                     L"OZAudioPluginVST2::PresetSet", __LINE__, OZLog::kWarning);
        return;
    }
    _Dispatch(effBeginSetProgram);
    _Dispatch(effSetProgram, 0, arg_nPreset);
    _Dispatch(effEndSetProgram);
}

int32_t OZAudioPluginVST2::PresetGet()
{
    return _psVst2AEffect ? static_cast<int32_t>(_Dispatch(effGetProgram)) : -1;
}

OZVector<WINAL::IAudioPlugin::PARAM> OZAudioPluginVST2::ParamGetAll()
{
    OZVector<PARAM> vsParams;
    if (!_psVst2AEffect)
        return vsParams;
    if (!_Effect().getParameter)
        OZLog::Write(0, L"_Effect().getParameter -> Plugin has no 'getParameter()'", L"OZAudioPluginVST2::ParamGetAll",
                     __LINE__, OZLog::kWarning);
    const int32_t nParams = static_cast<int32_t>(_ParamCount(L"OZAudioPluginVST2::ParamGetAll"));
    for (int32_t i = 0; i < nParams; ++i)
    {
        char szName[256] = {};
        char szLabel[256] = {};
        _Dispatch(effGetParamName, i, 0, szName);
        _Dispatch(effGetParamLabel, i, 0, szLabel);
        PARAM sParam;
        sParam.sName = AnsiText(szName, sizeof(szName));
        sParam.sLabel = AnsiText(szLabel, sizeof(szLabel));
        const OZPluginCall call(_sInfo.sName, L"getParameter");
        sParam.fValue = _Effect().getParameter ? _Effect().getParameter(_psVst2AEffect, i) : 0.0;
        vsParams.push_back(sParam);
    }
    return vsParams;
}

bool OZAudioPluginVST2::_CanSetParameter(const wchar_t* arg_pszSource)
{
    if (!_psVst2AEffect)
        return false;
    if (!_Effect().setParameter)
    {
        OZLog::Write(0, L"_Effect().setParameter -> Plugin has no 'setParameter()'", arg_pszSource, __LINE__,
                     OZLog::kWarning);
        return false;
    }
    return true;
}

bool OZAudioPluginVST2::_ParamExists(uint32_t arg_nIndex) const
{
    // Read afresh on every call: a plug-in may lower its count after the host listed its parameters,
    // and sliders, MIDI links and the mailbox still hold the old indexes. No log: any thread asks.
    const AEffect* psEffect = _psVst2AEffect;
    return psEffect && psEffect->numParams > 0 && arg_nIndex < static_cast<uint32_t>(psEffect->numParams) &&
           arg_nIndex < PluginLimits::kMaxParameters;
}

void OZAudioPluginVST2::ParamSet(uint32_t arg_nIndex, float arg_fValue)
{
    if (!_ParamExists(arg_nIndex) || !_CanSetParameter(L"OZAudioPluginVST2::ParamSet"))
        return;
    const OZPluginCall call(_sInfo.sName, L"setParameter");
    _Effect().setParameter(_psVst2AEffect, static_cast<int32_t>(arg_nIndex), arg_fValue);
}

void OZAudioPluginVST2::ParamSetAll(const VALUES& arg_rsValues)
{
    if (!_CanSetParameter(L"OZAudioPluginVST2::ParamSetAll") || !arg_rsValues.pfValues)
        return;
    const uint64_t nParams = _ParamCount(L"OZAudioPluginVST2::ParamSetAll");
    const uint64_t nCount = arg_rsValues.nCount < nParams ? arg_rsValues.nCount : nParams;
    const OZPluginCall call(_sInfo.sName, L"setParameter");
    for (uint64_t i = 0; i < nCount; ++i)
        _Effect().setParameter(_psVst2AEffect, static_cast<int32_t>(i), arg_rsValues.pfValues[i]);
}

OZStrW OZAudioPluginVST2::ParamDisplayGet(uint32_t arg_nIndex)
{
    if (!_ParamExists(arg_nIndex))
        return OZStrW();
    char szText[256] = {};
    _Dispatch(effGetParamDisplay, static_cast<int32_t>(arg_nIndex), 0, szText);
    return AnsiText(szText, sizeof(szText));
}

void OZAudioPluginVST2::SampleRateSet(uint32_t arg_nSampleRate)
{
    const uint32_t nRate = arg_nSampleRate ? arg_nSampleRate : 44100;
    if (nRate == _nSampleRate)
        return;
    _nSampleRate = nRate;
    _sTimeInfo.sampleRate = nRate;
    if (!_psVst2AEffect)
        return;
    _Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(nRate));
    _Dispatch(effSetBlockSizeAndSampleRate, 0, kBlockSize, nullptr, static_cast<float>(nRate));
}

OZSharedBuffer OZAudioPluginVST2::StateGet()
{
    if (!_psVst2AEffect || !(_Effect().flags & effFlagsProgramChunks))
        return OZSharedBuffer();
    void* pData = nullptr;
    const intptr_t nSize = _Dispatch(effGetChunk, 1, 0, &pData);
    if (!nSize)
        return OZSharedBuffer();
    if (nSize < 0 || !pData)
    {
        OZLog::Write(0,
                     L"(nSize >= 0) && pData -> Invalid chunk of " + std::to_wstring(static_cast<long long>(nSize)) +
                         L" bytes at " + (pData ? L"an address" : L"no address") + L" from Plugin " + _QuotedName(),
                     L"OZAudioPluginVST2::StateGet", __LINE__, OZLog::kError);
        return OZSharedBuffer();
    }
    // The size is the plug-in's word: more than a chunk ever holds, or more than its memory holds,
    // gives no state rather than a copy that reads past its buffer.
    const uint64_t nBytes = static_cast<uint64_t>(nSize);
    if (nBytes > PluginLimits::kMaxChunkBytes || !_IsReadable(pData, nBytes))
    {
        OZLog::Write(0,
                     L"(nSize <= kMaxChunkBytes) && _IsReadable(pData, nSize) -> Invalid chunk of " +
                         OZString::UInt64ToStr(nBytes) + L" bytes from Plugin " + _QuotedName(),
                     L"OZAudioPluginVST2::StateGet", __LINE__, OZLog::kError);
        return OZSharedBuffer();
    }
    return OZSharedBuffer::Copy(pData, nBytes);
}

void OZAudioPluginVST2::StateSet(const OZSharedBuffer& arg_rsState)
{
    if (!_psVst2AEffect || !(_Effect().flags & effFlagsProgramChunks) || arg_rsState.IsEmpty())
        return;
    _Dispatch(effSetChunk, 1, static_cast<intptr_t>(arg_rsState.Size()), arg_rsState.Data());
}

// ------------------------------------------------------------------ editor and idle

void OZAudioPluginVST2::_EditorWindowCreate(HWND arg_hwndParent)
{
    _sEditor.Create(arg_hwndParent, _sInfo.sName);
}

uint32_t OZAudioPluginVST2::PanelSet(const POSITION& arg_rsPosition, HWND arg_hwndParent)
{
    if (!_psVst2AEffect || !(_Effect().flags & effFlagsHasEditor))
        return 0;
    if (_sEditor.Handle())
    {
        _sEditor.ShowAgain();
        return 1;
    }
    _EditorWindowCreate(arg_hwndParent);
    if (!_sEditor.Handle())
        return 0;
    _Dispatch(effEditOpen, 0, 0, _sEditor.Handle());
    ERect* psRect = nullptr;
    _Dispatch(effEditGetRect, 0, 0, &psRect);
    if (!psRect)
        return 0;
    // The plug-in's pointer, read only where its memory is.
    if (!_IsReadable(psRect, sizeof(ERect)))
    {
        OZLog::Write(0, L"_IsReadable(psRect, sizeof(ERect)) -> Invalid editor rectangle from Plugin " + _QuotedName(),
                     L"OZAudioPluginVST2::PanelSet", __LINE__, OZLog::kError);
        return 0;
    }
    _sEditor.Show(arg_rsPosition, psRect->right, psRect->bottom);
    return 1;
}

WINAL::IAudioPlugin::PANEL OZAudioPluginVST2::PanelGet()
{
    return _sEditor.Panel(_sInfo.bPanel);
}

WINAL::IAudioPlugin::POSITION OZAudioPluginVST2::PanelPosGet(uint32_t arg_bInternal)
{
    return arg_bInternal ? _sEditorIntPos : _sEditorExtPos;
}

void OZAudioPluginVST2::PanelPosSet(const POSITION& arg_rsInternal, const POSITION& arg_rsExternal)
{
    _sEditorIntPos = arg_rsInternal;
    _sEditorExtPos = arg_rsExternal;
}

void OZAudioPluginVST2::OnTimer(uint32_t, uint64_t)
{
    _OnIdleTimer();
}

void OZAudioPluginVST2::_OnIdleTimer()
{
    if (!_psVst2AEffect)
        return;
    // Counts changed on another thread (or from inside a process call) are taken here, on the UI
    // thread; the device then follows with its blocks, keeping the audio thread out.
    if (_bShapePending.exchange(0, std::memory_order_acquire) && _bRunning.load(std::memory_order_relaxed) &&
        _ShapeRead())
        _ShapeChanged();
    _Dispatch(effEditIdle);
    _Dispatch(effIdle);
}

// ------------------------------------------------------------------ the host's answers

intptr_t OZAudioPluginVST2::_AudioMasterAutomate(AEffect*, int32_t arg_nIndex, intptr_t, void*, float arg_fOpt)
{
    // Often the audio thread: the count is bounded here without a log line.
    const AEffect* psEffect = _psVst2AEffect;
    if (!psEffect || arg_nIndex < 0 || arg_nIndex >= psEffect->numParams ||
        static_cast<uint32_t>(arg_nIndex) >= PluginLimits::kMaxParameters)
        return 0;
    _ListenersNotify(static_cast<uint32_t>(arg_nIndex), arg_fOpt);
    return 0;
}

intptr_t OZAudioPluginVST2::_AudioMasterVersion(AEffect*, int32_t, intptr_t, void*, float)
{
    return kVstVersion;
}

intptr_t OZAudioPluginVST2::_AudioMasterCurrentId(AEffect*, int32_t, intptr_t, void*, float)
{
    return static_cast<intptr_t>(static_cast<int32_t>(_nShellId));
}

intptr_t OZAudioPluginVST2::_AudioMasterPinConnected(AEffect*, int32_t arg_nIndex, intptr_t, void*, float)
{
    return (arg_nIndex == 0 || arg_nIndex == 1) ? 0 : 1;   // 0: connected
}

intptr_t OZAudioPluginVST2::_AudioMasterWantMidi(AEffect*, int32_t, intptr_t, void*, float)
{
    _sInfo.bMidiIn = 1;
    return 1;
}

intptr_t OZAudioPluginVST2::_AudioMasterGetTime(AEffect*, int32_t, intptr_t arg_nValue, void*, float)
{
    for (size_t i = 0; i < sizeof(s_asMissingTimeFlags) / sizeof(s_asMissingTimeFlags[0]); ++i)
    {
        if ((arg_nValue & s_asMissingTimeFlags[i].nFlag) && _ClaimOnce(s_abTimeFlagPending[i]))
            OZLog::Write(0, OZStrW(L"Not Implemented: VST2: TimeInfo: ") + s_asMissingTimeFlags[i].pszName,
                         L"OZAudioPluginVST2::_AudioMasterGetTime", __LINE__, OZLog::kPlain);
    }
    return reinterpret_cast<intptr_t>(&_sTimeInfo);
}

intptr_t OZAudioPluginVST2::_AudioMasterTempoAt(AEffect*, int32_t, intptr_t, void*, float)
{
    // A tempo no integer holds answers none.
    const double fTempo = _sTimeInfo.tempo * 10000.0;
    return fTempo < 2.0e9 ? static_cast<intptr_t>(fTempo) : 0;
}

intptr_t OZAudioPluginVST2::_AudioMasterIOChanged(AEffect*, int32_t, intptr_t, void*, float)
{
    // Any thread, the audio thread inside the plug-in's process call included: the counts are taken on
    // the UI thread's next idle tick. Until then each block gives the plug-in what it claims.
    _bShapePending.store(1, std::memory_order_release);
    return 1;
}

intptr_t OZAudioPluginVST2::_AudioMasterNeedIdle(AEffect*, int32_t, intptr_t, void*, float)
{
    return 1;
}

intptr_t OZAudioPluginVST2::_AudioMasterSizeWindow(AEffect*, int32_t arg_nIndex, intptr_t arg_nValue, void*, float)
{
    if (_sEditor.Handle())
        _sEditor.Resize(arg_nIndex, static_cast<int32_t>(arg_nValue));
    return 0;
}

intptr_t OZAudioPluginVST2::_AudioMasterGetSampleRate(AEffect*, int32_t, intptr_t, void*, float)
{
    return _nSampleRate;
}

intptr_t OZAudioPluginVST2::_AudioMasterGetBlockSize(AEffect*, int32_t, intptr_t, void*, float)
{
    // The most frames one call carries, known before the first block.
    return kBlockSize;
}

intptr_t OZAudioPluginVST2::_AudioMasterWillReplaceOrAccumulate(AEffect*, int32_t, intptr_t, void*, float)
{
    return 1;
}

intptr_t OZAudioPluginVST2::_AudioMasterGetCurrentProcessLevel(AEffect*, int32_t, intptr_t, void*, float)
{
    return 2;
}

intptr_t OZAudioPluginVST2::_AudioMasterGetVendorString(AEffect*, int32_t, intptr_t, void* arg_pPtr, float)
{
    if (arg_pPtr)
        std::memcpy(arg_pPtr, "Ozmira", sizeof("Ozmira"));
    return 0;
}

intptr_t OZAudioPluginVST2::_AudioMasterGetProductString(AEffect*, int32_t, intptr_t, void* arg_pPtr, float)
{
    if (arg_pPtr)
        std::memcpy(arg_pPtr, "Norvane", sizeof("Norvane"));
    return 0;
}

intptr_t OZAudioPluginVST2::_AudioMasterGetVendorVersion(AEffect*, int32_t, intptr_t, void*, float)
{
    return 1200;
}

intptr_t OZAudioPluginVST2::_AudioMasterCanDo(AEffect*, int32_t, intptr_t, void* arg_pPtr, float)
{
    if (!arg_pPtr)
        return 0;
    const char* pszCanDo = static_cast<const char*>(arg_pPtr);
    if (std::strcmp(pszCanDo, "sendVstMidiEvent") == 0)
    {
        _sInfo.bMidiIn = 1;
        return 1;
    }
    for (const char* pszYes : {"sendVstTimeInfo", "sendVstMidiEventFlagIsRealtime", "supplyIdle", "shellCategory"})
    {
        if (std::strcmp(pszCanDo, pszYes) == 0)
            return 1;
    }
    if (!_OnAudioThread() && _CanDoFirstAsked(pszCanDo))
        OZLog::Write(0,
                     L"Not Implemented: VST2: CanDo: " + OZString::MultiByteToWide(pszCanDo, OZString::kEncodingAnsi),
                     L"OZAudioPluginVST2::_AudioMasterCanDo", __LINE__, OZLog::kPlain);
    return 0;
}

bool OZAudioPluginVST2::_CanDoFirstAsked(const char* arg_pszCanDo)
{
    // Never the audio thread: the plug-in's UI or its own threads may ask at the same time.
    const std::lock_guard<std::mutex> sGuard(_mtxCanDo);
    std::string sCanDo(arg_pszCanDo, strnlen(arg_pszCanDo, 256));
    for (const std::string& rsAsked : _vsCanDoAsked)
        if (rsAsked == sCanDo)
            return false;
    // A plug-in asking an endless stream of new questions is heard only so far.
    if (_vsCanDoAsked.size() >= 256)
        return false;
    _vsCanDoAsked.push_back(std::move(sCanDo));
    return true;
}
