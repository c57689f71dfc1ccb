/*
 * Opens one ASIO driver and runs its double-buffered stream: driver samples become float blocks, a
 * hook processes them, and the results go back into the driver's format. The constructor works in
 * a fixed order (load, init, rate, configuration, buffers), and the destructor undoes it. The
 * driver's callbacks carry no context, so they reach the layer through one static atomic pointer.
 * A buffer switch converts and processes on the thread it arrives on, while errors, messages and
 * rate reports are only noted or posted there. The UI thread picks them up through a timer and
 * through posts, and does the logging and the rate change.
 */
#include "audio/drivers/asio/OZWinALASIO.h"

#include "audio/drivers/asio/OZAsioSampleConverter.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"

#include <cstring>
#include <string>

// Stored with release and loaded with acquire, so a callback that sees the pointer also sees what
// was written to the layer before it was published. Null means no layer, and the callbacks then do
// nothing with the layer.
std::atomic<OZWinALASIO*> OZWinALASIO::_spInstance{nullptr};

namespace {

constexpr uint32_t kFailureCheckMs = 500;   // how soon a failure noted on the audio thread is logged

OZStrW Quoted(const OZStrW& arg_sText)
{
    return L"\"" + arg_sText + L"\"";
}
// Driver names, channel names and sample type names are narrow ANSI text, while the log and the
// lists of names use wide strings.
OZStrW Widen(const char* arg_pszText)
{
    return OZString::MultiByteToWide(arg_pszText, OZString::kEncodingAnsi);
}

}   // namespace

// ------------------------------------------------------------------ opening and closing
OZWinALASIO::OZWinALASIO(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate)
    : OZWinAL(arg_rsDriver, arg_nSampleRate),
      _timerFailures(kFailureCheckMs, OZAutoInterface<OZTimer::IOnTimer>(this, 0), 0)
{
    static const wchar_t kSource[] = L"OZWinALASIO::OZWinALASIO";
    // Published before the driver is loaded, because a driver may already send messages while it
    // is being initialised or its buffers are created, and those callbacks look the layer up here.
    _spInstance.store(this, std::memory_order_release);
    // The table is a member and not a local because the driver keeps using it after
    // ASIOCreateBuffers has returned.
    _sCallbacks.bufferSwitch = &OZWinALASIO::_ASIOCallback_BufferSwitch;
    _sCallbacks.sampleRateDidChange = &OZWinALASIO::_ASIOCallback_SampleRateDidChange;
    _sCallbacks.asioMessage = &OZWinALASIO::_ASIOCallback_AsioMessages;
    _sCallbacks.bufferSwitchTimeInfo = &OZWinALASIO::_ASIOCallback_BufferSwitchTimeInfo;

    // loadAsioDriver wants a writable char pointer, hence the local narrow copy of the name.
    std::string sName = OZString::WideToMultiByte(_sDriver.Name(), OZString::kEncodingAnsi);
    if (!loadAsioDriver(&sName[0]))
    {
        _LogError(L"loadAsioDriver((PCHAR)_sDriver.Name().ToA().c_str()) -> Can't load ASIO Driver for " +
                      Quoted(_sDriver.Name()),
                  kSource, __LINE__);
        return;
    }
    // Set as soon as the driver is loaded, before any later step can fail. The destructor goes by
    // this flag and not by _bIsOpen, so a driver that loads but fails to initialise is still
    // unloaded.
    _bDriverLoaded = 1;

    const ASIOError nError = ASIOInit(&_sDriverInfo);
    if (nError != ASE_OK)
    {
        _LogError(L"nError == ASE_OK -> Can't initialize ASIO Driver for " + Quoted(_sDriver.Name()) +
                      L" with ERROR = " + OZString::IntToStr(nError),
                  kSource, __LINE__);
        return;
    }

    // The rate is settled before buffer sizes and latencies are asked for, so those answers belong
    // to the rate in use. On refusal the stored rate changes too: asking for 96000 from a driver
    // that refuses it makes SampleRate() report 44100, also in the log lines below.
    if (ASIOSetSampleRate(static_cast<ASIOSampleRate>(SampleRate())) != ASE_OK)
    {
        _nSampleRate.store(44100, std::memory_order_release);
        ASIOSetSampleRate(44100.0);
    }

    if (!_GetConfiguration())
    {
        _LogError(L"_GetConfiguration() -> Can't get ASIO Configuration for " + Quoted(_sDriver.Name()), kSource,
                  __LINE__);
        return;
    }
    if (!_CreateBuffers())
    {
        _LogError(L"_CreateBuffers() -> Can't create ASIO Buffers for " + Quoted(_sDriver.Name()), kSource, __LINE__);
        return;
    }

    const struct
    {
        const wchar_t* pszLabel;
        OZStrW sValue;
    } asLines[] = {
        {L"ASIO Driver Name: ", Widen(_sDriverInfo.name)},
        {L"ASIO Inputs: ", OZString::UIntToStrDec(static_cast<uint32_t>(_vInputChannels.size()))},
        {L"ASIO Outputs: ", OZString::UIntToStrDec(static_cast<uint32_t>(_vOutputChannels.size()))},
        {L"ASIO Buffer Min: ", OZString::UIntToStrDec(_sBuffer.nMinimum)},
        {L"ASIO Buffer Cur: ", OZString::UIntToStrDec(_sBuffer.nLength)},
        {L"ASIO Buffer Max: ", OZString::UIntToStrDec(_sBuffer.nMaximum)},
        {L"ASIO Sample Rate: ", OZString::UIntToStrDec(SampleRate())},
    };
    for (const auto& rsLine : asLines)
        OZLog::Write(0, rsLine.pszLabel + rsLine.sValue, kSource, __LINE__, OZLog::kInformation);

    // Set last, so each early return above leaves the layer marked as not open.
    _bIsOpen = 1;
}

OZWinALASIO::~OZWinALASIO()
{
    // A rate or message still queued for the UI thread finds no layer.
    _UiPostsStop();
    // Keeps the hook out for good: a buffer that still arrives plays silence.
    Lock();
    // The timer stops before the teardown; failures noted after its last tick are logged by the
    // final call at the end of the destructor.
    _timerFailures.Stop();
    if (_bDriverLoaded)
    {
        // The stream stops while the buffers still exist, and they are disposed only after the
        // pointer is cleared. In the reverse order a late buffer switch could write into freed
        // driver memory.
        ASIOStop();
        // From here a late callback finds no layer and returns at once.
        OZWinALASIO* pThis = this;
        // Clears the pointer only if it still names this layer, so a pointer stored by another
        // layer would survive.
        _spInstance.compare_exchange_strong(pThis, nullptr, std::memory_order_acq_rel);
        ASIODisposeBuffers();
        removeCurrentDriver();
        _bDriverLoaded = 0;
    }
    // Covers the path where no driver was loaded. After the branch above the pointer no longer
    // names this layer, so the exchange changes nothing. A fresh local is needed because a failed
    // exchange overwrites its expected value.
    OZWinALASIO* pThis = this;
    _spInstance.compare_exchange_strong(pThis, nullptr, std::memory_order_acq_rel);
    _LogNotedFailures();
}

// Reads channel counts and buffer sizes into the members that _CreateBuffers builds on, so it has
// to run first. False means the layer cannot open; the reason is already logged here.
bool OZWinALASIO::_GetConfiguration()
{
    static const wchar_t kSource[] = L"OZWinALASIO::_GetConfiguration";
    int32_t nInputs = 0;
    int32_t nOutputs = 0;
    if (ASIOGetChannels(&nInputs, &nOutputs) != ASE_OK)
    {
        _LogError(L"ASIOGetChannels(&nChannelsIn, &nChannelsOut) == ASE_OK -> Can't get ASIO Channels", kSource,
                  __LINE__);
        return false;
    }
    // A negative count is treated as 0. The new entries have null buffers and no sample type,
    // which the buffer switch skips or the converter refuses until _CreateBuffers fills them in.
    _vInputChannels.assign(static_cast<size_t>(nInputs > 0 ? nInputs : 0), CHANNEL());
    _vOutputChannels.assign(static_cast<size_t>(nOutputs > 0 ? nOutputs : 0), CHANNEL());

    int32_t nMin = 0, nMax = 0, nPreferred = 0, nGranularity = 0;
    if (ASIOGetBufferSize(&nMin, &nMax, &nPreferred, &nGranularity) != ASE_OK)
    {
        _LogError(L"ASIOGetBufferSize((PLONG)&nMin, (PLONG)&nMax, (PLONG)&nCur, &nGranularity) == ASE_OK -> Can't "
                  L"get ASIO Buffer Size",
                  kSource, __LINE__);
        return false;
    }
    _sBuffer.nMinimum = static_cast<uint32_t>(nMin);
    _sBuffer.nMaximum = static_cast<uint32_t>(nMax);
    // The layer runs at the driver's preferred size; minimum and maximum are kept for the log.
    _sBuffer.nLength = static_cast<uint32_t>(nPreferred);
    // The float blocks hold kMaxBlockSize samples per channel and the buffer switch converts
    // Length() frames without a further check, so a longer buffer would run past their end.
    if (_sBuffer.Length() > WINAL::kMaxBlockSize)
    {
        _LogError(L"_sBuffer.Length() <= WINAL::kMaxBlockSize -> Audio block size too large", kSource, __LINE__);
        return false;
    }
    // A trial call: the answer tells whether the driver supports this notification. Only then does
    // each buffer switch end with it.
    _bOutputReady = ASIOOutputReady() == ASE_OK ? 1 : 0;
    return true;
}

// Asks for all inputs followed by all outputs in one request, then copies the returned half
// pointers to the channels, reads each channel's description and sizes the float blocks.
bool OZWinALASIO::_CreateBuffers()
{
    OZVector<ASIOBufferInfo> vsInfos;
    for (size_t i = 0; i < _vInputChannels.size(); ++i)
        vsInfos.push_back(ASIOBufferInfo{ASIOTrue, static_cast<int32_t>(i), {nullptr, nullptr}});
    for (size_t i = 0; i < _vOutputChannels.size(); ++i)
        vsInfos.push_back(ASIOBufferInfo{ASIOFalse, static_cast<int32_t>(i), {nullptr, nullptr}});
    if (ASIOCreateBuffers(vsInfos.data(), static_cast<int32_t>(vsInfos.size()), static_cast<int32_t>(_sBuffer.Length()),
                          &_sCallbacks) != ASE_OK)
        return false;

    for (size_t i = 0; i < vsInfos.size(); ++i)
    {
        // Undoes the inputs-first order of the request. With 2 inputs and 4 outputs, entry 1 is
        // input 1 and entry 3 is output 3 - 2 = 1.
        CHANNEL& rsChannel =
            i < _vInputChannels.size() ? _vInputChannels[i] : _vOutputChannels[i - _vInputChannels.size()];
        rsChannel.apBuffers[0] = vsInfos[i].buffers[0];
        rsChannel.apBuffers[1] = vsInfos[i].buffers[1];
    }
    for (uint32_t bIsInput : {1u, 0u})
    {
        OZVector<CHANNEL>& rvChannels = bIsInput ? _vInputChannels : _vOutputChannels;
        for (size_t i = 0; i < rvChannels.size(); ++i)
        {
            CHANNEL& rsChannel = rvChannels[i];
            ASIOChannelInfo sInfo = {};
            sInfo.channel = static_cast<int32_t>(i);
            sInfo.isInput = bIsInput ? ASIOTrue : ASIOFalse;
            // If the driver does not describe a channel, it keeps the type 0xFFFFFFFF and an empty
            // name. The converter refuses that type, so the channel's driver buffer is left
            // untouched.
            if (ASIOGetChannelInfo(&sInfo) == ASE_OK)
            {
                // The name is a fixed-size array filled by the driver; ending it here keeps Widen
                // from reading beyond it.
                sInfo.name[sizeof(sInfo.name) - 1] = 0;
                rsChannel.bIsActive = sInfo.isActive ? 1 : 0;
                rsChannel.nGroup = static_cast<uint32_t>(sInfo.channelGroup);
                rsChannel.nType = static_cast<uint32_t>(sInfo.type);
                rsChannel.sName = Widen(sInfo.name);
            }
            rsChannel.nIndex = static_cast<uint32_t>(i);
            // Inputs are visited before outputs and each call may overwrite _nSampleFormat, so the
            // format reported is that of the last channel with one of the five known types,
            // normally an output.
            _LogSampleType(bIsInput, rsChannel.nType);
        }
    }
    int32_t nInputLatency = 0, nOutputLatency = 0;
    ASIOGetLatencies(&nInputLatency, &nOutputLatency);
    _nInputLatency = static_cast<uint32_t>(nInputLatency);
    _nOutputLatency = static_cast<uint32_t>(nOutputLatency);

    // Sized once for the largest allowed block, not for the current length, so the audio thread
    // never has to allocate.
    WINAL::OZAudioBlocksResize(_vInputs, static_cast<uint32_t>(_vInputChannels.size()), WINAL::kMaxBlockSize);
    WINAL::OZAudioBlocksResize(_vOutputs, static_cast<uint32_t>(_vOutputChannels.size()), WINAL::kMaxBlockSize);
    return true;
}

// Besides logging, this sets the format that SampleFormatGet returns. A type without a name
// returns early, and a named type outside the five cases is logged but leaves the format as it
// was.
void OZWinALASIO::_LogSampleType(uint32_t arg_bIsInput, uint32_t arg_nType)
{
    const char* pszName = AsioSampleTypeName(static_cast<ASIOSampleType>(arg_nType));
    if (!pszName)
        return;
    OZLog::Write(0, OZStrW(arg_bIsInput ? L"ASIO Input Sample Type: " : L"ASIO Output Sample Type: ") + Widen(pszName),
                 L"OZWinALASIO::_LogSampleType", __LINE__, OZLog::kInformation);
    switch (arg_nType)
    {
    case ASIOSTInt16LSB: _nSampleFormat = WINAL::kSampleFormatInt16; break;
    case ASIOSTInt24LSB: _nSampleFormat = WINAL::kSampleFormatInt24; break;
    case ASIOSTInt32LSB: _nSampleFormat = WINAL::kSampleFormatInt32; break;
    case ASIOSTFloat32LSB: _nSampleFormat = WINAL::kSampleFormatFloat32; break;
    case ASIOSTFloat64LSB: _nSampleFormat = WINAL::kSampleFormatFloat64; break;
    default: break;
    }
}

void OZWinALASIO::_LogError(const OZStrW& arg_sText, const wchar_t* arg_pszSource, uint32_t arg_nLine)
{
    OZLog::Write(0, arg_sText, arg_pszSource, arg_nLine, OZLog::kError);
}

// ------------------------------------------------------------------ IWinAL
void OZWinALASIO::Start()
{
    if (!_bDriverLoaded)
        return;
    ASIOStart();
    _timerFailures.Start(0);
}

void OZWinALASIO::Stop()
{
    if (!_bDriverLoaded)
        return;
    // The stream stops first, then the timer, then the remaining notes are logged. A failure noted
    // in the last buffers is therefore not lost between two timer ticks.
    ASIOStop();
    _timerFailures.Stop();
    _LogNotedFailures();
}

uint32_t OZWinALASIO::SampleRate(uint32_t arg_nSampleRate)
{
    // The test for an unchanged rate also ends an echo. Setting 48000 may make the driver report
    // 48000, which is posted and arrives here again; by then SampleRate() is 48000 and the call
    // returns 0 without touching the driver.
    if (arg_nSampleRate == SampleRate() || !SampleRateSupported(arg_nSampleRate))
        return 0;
    if (!_bDriverLoaded)
        return 0;
    // No block may run while the driver and the plug-ins change rate: the listeners set up their
    // plug-ins again, and the first block after Unlock already finds them at the new rate.
    Lock();
    const bool bSet = ASIOSetSampleRate(static_cast<ASIOSampleRate>(arg_nSampleRate)) == ASE_OK;
    if (bSet)
    {
        // Stored before the listeners are called, so one that asks SampleRate() while setting up
        // again gets the new rate.
        _nSampleRate.store(arg_nSampleRate, std::memory_order_release);
        _SampleRateFire(arg_nSampleRate);
    }
    Unlock();
    if (!bSet)
        return 0;
    OZLog::Write(0, L"WINAL: ASIO: SampleRate switch: " + OZString::UIntToStrDec(arg_nSampleRate),
                 L"OZWinALASIO::SampleRate", __LINE__, OZLog::kAction);
    return 1;
}

uint32_t OZWinALASIO::SampleRateSupported(uint32_t arg_nSampleRate)
{
    // The flag is tested first, so without a loaded driver the answer is 0 and the driver is not
    // called.
    return _bDriverLoaded && ASIOCanSampleRate(static_cast<ASIOSampleRate>(arg_nSampleRate)) == ASE_OK ? 1 : 0;
}

void OZWinALASIO::ControlPanelShow()
{
    if (_bDriverLoaded)
        ASIOControlPanel();
}

OZChannelNameLists OZWinALASIO::ChannelNamesGet()
{
    OZChannelNameLists sNames;
    for (const CHANNEL& rsChannel : _vInputChannels)
        sNames.vsInputs.push_back(rsChannel.sName);
    for (const CHANNEL& rsChannel : _vOutputChannels)
        sNames.vsOutputs.push_back(rsChannel.sName);
    return sNames;
}

OZVector<OZStrW> OZWinALASIO::DriversGet()
{
    OZVector<OZStrW> vsNames;
    // The list is built for this call and needs no layer, so the names can be read before any
    // driver is opened.
    AsioDriverList sList;
    for (int32_t i = 0; i < sList.Count(); ++i)
        vsNames.push_back(Widen(sList.Name(i)));
    return vsNames;
}

// ------------------------------------------------------------------ the audio thread
bool OZWinALASIO::_ToFloat(uint32_t arg_nType, const void* arg_pSource, float* arg_pfDestination,
                           uint32_t arg_nFrames) noexcept
{
    return OZAsioSampleConverter::ToFloat(static_cast<ASIOSampleType>(arg_nType), arg_pSource, arg_pfDestination,
                                          arg_nFrames);
}

bool OZWinALASIO::_FromFloat(uint32_t arg_nType, void* arg_pDestination, const float* arg_pfSource,
                             uint32_t arg_nFrames) noexcept
{
    return OZAsioSampleConverter::FromFloat(static_cast<ASIOSampleType>(arg_nType), arg_pDestination, arg_pfSource,
                                            arg_nFrames);
}

ASIOTime* OZWinALASIO::_ASIOCallback_BufferSwitchTimeInfo(ASIOTime* arg_psTime, int32_t arg_nIndex, ASIOBool)
{
    OZWinALASIO* pLayer = _spInstance.load(std::memory_order_acquire);
    if (pLayer && arg_psTime)
        pLayer->_BufferSwitch(arg_psTime, arg_nIndex);
    return nullptr;
}

// The variant without a time record: it builds one from the driver's position and rate and passes
// it on, so both variants share one path. A failed query leaves its valid flag unset and notes a
// bit, and the buffer is still processed.
void OZWinALASIO::_ASIOCallback_BufferSwitch(int32_t arg_nIndex, ASIOBool arg_bDirectProcess)
{
    OZWinALASIO* pLayer = _spInstance.load(std::memory_order_acquire);
    if (!pLayer)
        return;
    ASIOTime sTime;
    std::memset(&sTime, 0, sizeof(sTime));
    if (ASIOGetSamplePosition(&sTime.timeInfo.samplePosition, &sTime.timeInfo.systemTime) == ASE_OK)
        sTime.timeInfo.flags |= kSystemTimeValid | kSamplePositionValid;
    else
        pLayer->_nFailuresNoted.fetch_or(kFailurePosition, std::memory_order_relaxed);
    if (ASIOGetSampleRate(&sTime.timeInfo.sampleRate) == ASE_OK)
        sTime.timeInfo.flags |= kSampleRateValid;
    else
        pLayer->_nFailuresNoted.fetch_or(kFailureRate, std::memory_order_relaxed);
    _ASIOCallback_BufferSwitchTimeInfo(&sTime, arg_nIndex, arg_bDirectProcess);
}

void OZWinALASIO::_BufferSwitch(const ASIOTime* arg_psTime, int32_t arg_nIndex) noexcept
{
    // Any index other than 0 selects the second half.
    const uint32_t nHalf = arg_nIndex ? 1 : 0;
    const uint32_t nFrames = _sBuffer.Length();
    // When entry is refused, input conversion and the hook are skipped, but _ProcessLeave below
    // still runs: the two calls are paired on both paths.
    if (_ProcessEnter())
    {
        // The smaller of the two counts, so neither list is read past its end if they differ in
        // size.
        const size_t nInputs = _vInputChannels.size() < _vInputs.size() ? _vInputChannels.size() : _vInputs.size();
        for (size_t i = 0; i < nInputs; ++i)
        {
            const CHANNEL& rsChannel = _vInputChannels[i];
            float* pfBlock = _vInputs[i].Samples();
            if (pfBlock && rsChannel.apBuffers[nHalf])
                _ToFloat(rsChannel.nType, rsChannel.apBuffers[nHalf], pfBlock, nFrames);
        }
        const AsioTimeInfo& rsInfo = arg_psTime->timeInfo;
        // The driver's rate of this buffer; the layer's own when the record carries none (a failed
        // read in the plain buffer switch), never 0.
        const double fRate =
            (rsInfo.flags & kSampleRateValid) && rsInfo.sampleRate > 0.0 && rsInfo.sampleRate < 4294967296.0
                ? rsInfo.sampleRate
                : 0.0;
        // The position arrives as two 32-bit halves: hi = 1 and lo = 5 give 4294967296 + 5 =
        // 4294967301. A double holds such whole numbers exactly up to 2^53. A rate of 0.0 tells
        // the hook that this buffer carried no usable one.
        _ProcessHook(nFrames,
                     static_cast<double>(rsInfo.samplePosition.hi) * 4294967296.0 +
                         static_cast<double>(rsInfo.samplePosition.lo),
                     fRate);
    }
    _ProcessLeave();

    // On every buffer, locked or not: a locked layer or one without a hook plays the cleared blocks.
    const size_t nOutputs = _vOutputChannels.size() < _vOutputs.size() ? _vOutputChannels.size() : _vOutputs.size();
    for (size_t i = 0; i < nOutputs; ++i)
    {
        const CHANNEL& rsChannel = _vOutputChannels[i];
        float* pfBlock = _vOutputs[i].Samples();
        if (!pfBlock)
            continue;
        if (rsChannel.apBuffers[nHalf])
            _FromFloat(rsChannel.nType, rsChannel.apBuffers[nHalf], pfBlock, nFrames);
        // Cleared after it has been converted, so the next buffer starts from silence and a block
        // is not played twice when the hook does not run. This also happens when the driver gave
        // no half for the channel.
        std::memset(pfBlock, 0, static_cast<size_t>(nFrames) * sizeof(float));
    }
    // Comes after the last output is written, because it tells the driver that this half may be
    // played.
    if (_bOutputReady)
        ASIOOutputReady();
}

// ------------------------------------------------------------------ the driver's other threads
void OZWinALASIO::_ASIOCallback_SampleRateDidChange(ASIOSampleRate arg_fSampleRate)
{
    // The setter asks the driver, logs and fires: all of it on the UI thread, after this call has
    // returned (a driver may report from its audio thread, or from inside its own setSampleRate).
    OZWinALASIO* pLayer = _spInstance.load(std::memory_order_acquire);
    // The range is tested before the cast, since converting a double outside the range of uint32_t
    // is undefined. NaN fails both comparisons and is dropped; a fraction is cut off, so 48000.5
    // is posted as 48000.
    if (pLayer && arg_fSampleRate >= 1.0 && arg_fSampleRate < 4294967296.0)
        pLayer->_PostToUi(kPostRate, static_cast<uint32_t>(arg_fSampleRate));
}

const wchar_t* OZWinALASIO::_MessageLine(int32_t arg_nSelector)
{
    switch (arg_nSelector)
    {
    case kAsioResetRequest: return L"Not Implemented: ASIO: kAsioResetRequest";
    case kAsioBufferSizeChange: return L"Not Implemented: ASIO: kAsioBufferSizeChange";
    case kAsioResyncRequest: return L"Not Implemented: ASIO: kAsioResyncRequest";
    case kAsioLatenciesChanged: return L"Not Implemented: ASIO: kAsioLatenciesChanged";
    case kAsioMMCCommand: return L"Not Implemented: ASIO: kAsioMMCCommand";
    case kAsioSupportsInputGain: return L"Not Implemented: ASIO: kAsioSupportsInputGain";
    case kAsioSupportsInputMeter: return L"Not Implemented: ASIO: kAsioSupportsInputMeter";
    case kAsioSupportsOutputGain: return L"Not Implemented: ASIO: kAsioSupportsOutputGain";
    case kAsioSupportsOutputMeter: return L"Not Implemented: ASIO: kAsioSupportsOutputMeter";
    case kAsioOverload: return L"Not Implemented: ASIO: kAsioOverload";
    default: return nullptr;
    }
}

// The answer is worked out first and does not depend on a layer. Logging is separate: a message
// can be answered with 1 and still log a line, and an unknown selector gets 0 and no line.
int32_t OZWinALASIO::_ASIOCallback_AsioMessages(int32_t arg_nSelector, int32_t arg_nValue, void*, double*)
{
    int32_t nAnswer = 0;
    switch (arg_nSelector)
    {
    case kAsioSelectorSupported:
        nAnswer =
            (arg_nValue == kAsioEngineVersion || arg_nValue == kAsioResetRequest || arg_nValue == kAsioResyncRequest ||
             arg_nValue == kAsioLatenciesChanged || arg_nValue == kAsioSupportsTimeInfo ||
             arg_nValue == kAsioSupportsTimeCode || arg_nValue == kAsioSupportsInputMonitor)
                ? 1
                : 0;
        break;
    // Announces version 2 of the ASIO host interface.
    case kAsioEngineVersion: nAnswer = 2; break;
    case kAsioResetRequest:
    case kAsioResyncRequest:
    case kAsioLatenciesChanged:
    case kAsioSupportsTimeInfo: nAnswer = 1; break;
    default: break;
    }
    if (const wchar_t* pszLine = _MessageLine(arg_nSelector))
    {
        // A driver may send these from its audio thread (overloads, resyncs), which must not log:
        // the UI thread writes the line. Without a layer there is no telling which thread this is,
        // and nothing the line would be about: it is dropped.
        OZWinALASIO* pLayer = _spInstance.load(std::memory_order_acquire);
        if (pLayer && !pLayer->_IsUiThread())
            pLayer->_MessageNote(arg_nSelector);
        else if (pLayer)
            OZLog::Write(0, pszLine, L"OZWinALASIO::_ASIOCallback_AsioMessages", __LINE__, OZLog::kPlain);
    }
    return nAnswer;
}

void OZWinALASIO::_MessageNote(int32_t arg_nSelector) noexcept
{
    // Selector 3 gives bit 8. The shift needs a selector below 32, which holds because the caller
    // passes on only selectors that have a line.
    const uint32_t nBit = 1u << arg_nSelector;   // selectors with a line are 3 to 15
    // fetch_or returns the bits from before the call. If this one was already set, a post is on
    // its way and its line will cover this message too, so a burst of overloads does not flood the
    // UI thread.
    if (_nMessagesPending.fetch_or(nBit, std::memory_order_acq_rel) & nBit)
        return;
    // If the post is refused, no handler will run to clear the bit, so it is taken back here.
    // Otherwise this selector would stay silent from then on.
    if (!_PostToUi(kPostMessage, static_cast<uint32_t>(arg_nSelector)))
        _nMessagesPending.fetch_and(~nBit, std::memory_order_acq_rel);
}

void OZWinALASIO::_OnUiPost(uint32_t arg_nKind, uint32_t arg_nValue)
{
    if (arg_nKind == kPostRate)
    {
        SampleRate(arg_nValue);
        return;
    }
    // The upper limit protects the shift below, which is undefined for 32 and more.
    if (arg_nKind != kPostMessage || arg_nValue > 31)
        return;
    // Cleared before the line is written, so a message that arrives during the logging gets its
    // own post.
    _nMessagesPending.fetch_and(~(1u << arg_nValue), std::memory_order_acq_rel);
    if (const wchar_t* pszLine = _MessageLine(static_cast<int32_t>(arg_nValue)))
        OZLog::Write(0, pszLine, L"OZWinALASIO::_ASIOCallback_AsioMessages", __LINE__, OZLog::kPlain);
}

// ------------------------------------------------------------------ failures noted on the audio thread
void OZWinALASIO::OnTimer(uint32_t, uint64_t)
{
    _LogNotedFailures();
}

// Called by the timer, by Stop and by the destructor. The notes are never reset; what has been
// logged is remembered beside them.
void OZWinALASIO::_LogNotedFailures()
{
    // Leaves only bits not logged before: with 3 noted and 1 already logged, 3 & ~1 = 2, so only
    // the rate failure is written. Relaxed order is enough because the bits announce no other
    // data.
    const uint32_t nNew = _nFailuresNoted.load(std::memory_order_relaxed) & ~_nFailuresLogged;
    if (nNew & kFailurePosition)
        OZLog::Write(0, L"0 -> Can't retrieve 'samplePosition' for ASIO", L"OZWinALASIO::_ASIOCallback_BufferSwitch",
                     __LINE__, OZLog::kError);
    if (nNew & kFailureRate)
        OZLog::Write(0, L"0 -> Can't retrieve 'sampleRate' for ASIO", L"OZWinALASIO::_ASIOCallback_BufferSwitch",
                     __LINE__, OZLog::kError);
    _nFailuresLogged |= nNew;
}
