/*
 * Plays a ReWire application as an instrument plug-in, through the library calls that
 * OZReWireMixer gives out. Construction opens the mixer and lists the devices as sub-plugins,
 * SubPluginSet opens one of them by name, and Process drives it with transport, MIDI events and
 * the output buffers. Everything turns on _nRwDeviceHandle: while it is zero, Process writes
 * silence and the panel calls leave the library alone, and it returns to zero only after the
 * library has closed the device. The two drive records are set up in advance and reused by each
 * drive call. A device has to be closed before the mixer.
 */
#include "plugins/rewire/OZAudioReWire.h"

#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"
#include "devices/OZTimeReadout.h"
#include "plugins/AudioPluginCreate.h"
#include "plugins/OZPluginLimits.h"
#include "plugins/rewire/OZReWireMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

OZAudioPlugin* WINAL::CreateAudioPluginReWire(uint32_t arg_nSampleRate)
{
    return new OZAudioReWire(arg_nSampleRate);
}

OZAudioReWire::OZAudioReWire(uint32_t arg_nSampleRate) : OZAudioPlugin(L"ReWire", arg_nSampleRate)
{
    _sInfo.nType = INFO::kTypeInstrument;
    // Size, tags, event capacity and event buffer are set here once; Process fills in just the
    // fields that change from block to block.
    _sDriveIn.nSize = sizeof(_sDriveIn);
    _sDriveIn.nTag1 = ReWire::kReWireRecordTag;
    _sDriveIn.nTag2 = ReWire::kReWireRecordTag;
    _sDriveIn.nEventCapacity = ReWire::kReWireInputEvents;
    _sDriveIn.pEvents = _asInputEvents;
    // A well-formed output record even before a device told its event capacity.
    _sDriveOut.nSize = sizeof(_sDriveOut);
    _sDriveOut.nTag1 = ReWire::kReWireRecordTag;
    _sDriveOut.nTag2 = ReWire::kReWireRecordTag;
    // Validity means that the mixer opened, and the destructor relies on it to know whether there
    // is a mixer to close. Finding no devices leaves the host valid with an empty list.
    _bValid = _RwOpen(_nSampleRate);
    if (_bValid)
        _RwGetDeviceInfos();
}

OZAudioReWire::~OZAudioReWire()
{
    // Comes before the mixer is closed, since closing the device still goes through the mixer's
    // calls. If the mixer never opened, no device did either, and this returns at once.
    _RwDeviceClose();
    if (!_bValid)
        return;
    switch (OZReWireMixer::Close())
    {
    case OZReWireMixer::kRefused:
        OZLog::Write(0, L"bCloseOK -> ReWire Mixer did not allow closing: left open", L"OZAudioReWire::~OZAudioReWire",
                     __LINE__, OZLog::kError);
        break;
    case OZReWireMixer::kCloseFailed:
        OZLog::Write(0, L"ReWire::RWMClose() == ReWire::kReWireError_NoError -> Can't close ReWire Mixer",
                     L"OZAudioReWire::~OZAudioReWire", __LINE__, OZLog::kError);
        break;
    default: break;
    }
}

// Answers 1 when the mixer is open. Otherwise it logs the error, leaves a localised reason in
// _sFailure and answers 0.
uint32_t OZAudioReWire::_RwOpen(uint32_t arg_nSampleRate)
{
    const ReWire::ReWireError nError = OZReWireMixer::Open(arg_nSampleRate);
    if (nError == ReWire::kReWireError_NoError)
        return 1;
    OZLog::Write(
        0, L"nError == ReWire::kReWireError_NoError -> Can't open ReWire with ERROR = " + OZString::IntToStr(nError),
        L"OZAudioReWire::_RwOpen", __LINE__, OZLog::kError);
    // The library comes with the ReWire applications: without one there is none to load.
    _sFailure = nError == ReWire::kReWireError_LibraryMissing
                    ? OZLoc::Text(L"rewire_nolibrary")
                    : OZLoc::Text(L"rewire_openfailed", OZString::IntToStr(nError));
    return 0;
}

uint32_t OZAudioReWire::_RwGetDeviceInfos()
{
    const ReWire::FUNCTIONS& sCalls = OZReWireMixer::Calls();
    // Signed, as the library reports it: zero and negative counts both end here as no devices,
    // before the cast to an unsigned bound could make a negative one huge.
    int32_t nReported = 0;
    if (sCalls.RWMGetDeviceCount(&nReported) != ReWire::kReWireError_NoError || nReported <= 0)
    {
        OZLog::Write(0, L"nDeviceCount -> Can't find any ReWire Device", L"OZAudioReWire::_RwGetDeviceInfos", __LINE__,
                     OZLog::kWarning);
        return 0;
    }
    const int32_t nCount = static_cast<int32_t>(
        _CountBounded(nReported, WINAL::PluginLimits::kMaxClasses, kCountClasses, L"OZAudioReWire::_RwGetDeviceInfos"));
    for (int32_t i = 0; i < nCount; ++i)
    {
        ReWire::DEVICEINFO sDeviceInfo;
        memset(&sDeviceInfo, 0, sizeof(sDeviceInfo));
        sDeviceInfo.nSize = sizeof(sDeviceInfo);
        if (sCalls.RWMGetDeviceInfo(i, &sDeviceInfo) != ReWire::kReWireError_NoError)
        {
            OZLog::Write(0, L"eResult == ReWire::kReWireError_NoError -> Can't get Info for ReWire Device",
                         L"OZAudioReWire::_RwGetDeviceInfos", __LINE__, OZLog::kError);
            // One unreadable device costs only its own entry; the rest are still listed.
            continue;
        }
        // The library's name need not end within its field.
        const std::string sName(sDeviceInfo.fName, strnlen(sDeviceInfo.fName, sizeof(sDeviceInfo.fName)));
        if (sName.empty())
        {
            OZLog::Write(0, L"sDeviceInfo.fName[0] -> Can't get Name for ReWire Device",
                         L"OZAudioReWire::_RwGetDeviceInfos", __LINE__, OZLog::kError);
            continue;
        }
        SUBPLUGIN sSubPlugin;
        sSubPlugin.sName = OZString::MultiByteToWide(sName, OZString::kEncodingAnsi);
        // The id is the library's index, not the place in the list, because skipped devices leave
        // gaps. If device 1 of 0 to 2 has no name, the list has two entries with the ids 0 and 2.
        sSubPlugin.nId = static_cast<uint32_t>(i);
        _vSubPlugins.push_back(sSubPlugin);
    }
    return _vSubPlugins.empty() ? 0 : 1;
}

// Closes the current device and opens the one named. The answer 0 means that a device was in the
// way: the old one would not close, or the wanted one is already open. An empty or unknown name
// and a failed open answer 1 with no device open, so 1 alone does not tell that a device is
// playing.
uint32_t OZAudioReWire::SubPluginSet(const OZStrW& arg_sName)
{
    // Has no return value; a handle that is still set afterwards means that the close did not go
    // through.
    _RwDeviceClose();
    if (_nRwDeviceHandle)
    {
        // The open device would not close: it stays this host's (and keeps playing) rather than be
        // left open with nobody to close it.
        OZLog::Write(0, L"_nRwDeviceHandle == 0 -> ReWire Device is still open: \"" + _sSubPluginName + L"\"",
                     L"OZAudioReWire::SubPluginSet", __LINE__, OZLog::kError);
        return 0;
    }
    // With a single application there is nothing to choose: no name yet opens that one.
    const OZStrW sName = arg_sName.empty() && _vSubPlugins.size() == 1 ? _vSubPlugins[0].sName : arg_sName;
    if (_vSubPlugins.empty() || sName.empty())
        return 1;
    OZLog::Write(0, L"Open ReWire Device: \"" + sName + L"\"", L"OZAudioReWire::SubPluginSet", __LINE__,
                 OZLog::kAction);
    const auto it = std::find_if(_vSubPlugins.begin(), _vSubPlugins.end(),
                                 [&](const SUBPLUGIN& arg_rsEntry) { return arg_rsEntry.sName == sName; });
    if (it == _vSubPlugins.end())
        return 1;
    // Recorded before the open is tried, so the name stays even when the device cannot be opened.
    _sSubPluginName = sName;

    const ReWire::FUNCTIONS& sCalls = OZReWireMixer::Calls();
    // The library writes to a local, and the member takes the handle only after success, so a
    // failed open cannot make Process drive a device that is not there.
    ReWire::ReWireHandle nHandle = 0;
    const ReWire::ReWireError eError = sCalls.RWMOpenDevice(static_cast<int32_t>(it->nId), &nHandle);
    if (eError == ReWire::kReWireImplError_DeviceAlreadyOpen)
    {
        OZLog::Write(0, L"eError != ReWire::kReWireImplError_DeviceAlreadyOpen -> ReWire Device is already opened",
                     L"OZAudioReWire::SubPluginSet", __LINE__, OZLog::kWarning);
        return 0;
    }
    if (eError != ReWire::kReWireError_NoError)
    {
        OZLog::Write(0, L"eError == ReWire::kReWireError_NoError -> Can't open ReWire Device",
                     L"OZAudioReWire::SubPluginSet", __LINE__, OZLog::kError);
        return 1;
    }
    _nRwDeviceHandle = nHandle;

    ReWire::DEVICEINFO sDeviceInfo;
    memset(&sDeviceInfo, 0, sizeof(sDeviceInfo));
    sDeviceInfo.nSize = sizeof(sDeviceInfo);
    if (sCalls.RWMGetDeviceInfoByHandle(_nRwDeviceHandle, &sDeviceInfo) != ReWire::kReWireError_NoError)
    {
        OZLog::Write(0,
                     L"ReWire::RWMGetDeviceInfoByHandle(_nRwDeviceHandle, &sDeviceInfo) == "
                     L"ReWire::kReWireError_NoError -> Can't get Info for ReWire Device",
                     L"OZAudioReWire::SubPluginSet", __LINE__, OZLog::kError);
        return 1;
    }
    // The capacity told to the library is the room there is: a device that claims more gets less.
    const uint32_t nOutputEvents = _CountBounded(sDeviceInfo.nMaxOutputEvents, WINAL::PluginLimits::kMaxEvents,
                                                 kCountEvents, L"OZAudioReWire::SubPluginSet");
    // This may move the buffer, so the capacity and the pointer in the drive record have to be set
    // again after it.
    _vOutputEvents.assign(nOutputEvents, ReWire::EVENT{});
    _sDriveOut.nSize = sizeof(_sDriveOut);
    _sDriveOut.nTag1 = ReWire::kReWireRecordTag;
    _sDriveOut.nTag2 = ReWire::kReWireRecordTag;
    _sDriveOut.nEventCapacity = nOutputEvents;
    // A device without output events gets a null buffer together with a capacity of 0.
    _sDriveOut.pEvents = _vOutputEvents.empty() ? nullptr : _vOutputEvents.data();

    _sInfo.nInputs = 0;
    // The drive record addresses 256 channels: a device that claims more gets those.
    static_assert(WINAL::PluginLimits::kMaxChannels <= ReWire::kReWireChannels, "channels the record addresses");
    _sInfo.nOutputs = _CountBounded(sDeviceInfo.nChannels, WINAL::PluginLimits::kMaxChannels, kCountChannels,
                                    L"OZAudioReWire::SubPluginSet");
    _sInfo.bMidiIn = 1;
    OZLog::Write(0, L"ReWire Device was opened: \"" + sName + L"\"", L"OZAudioReWire::SubPluginSet", __LINE__,
                 OZLog::kPlain);
    return 1;
}

// Quits the panel, asks whether the device may close, then closes it. A panel that will not quit
// is only logged. Each later failure returns with the handle and the MIDI settings untouched,
// which is how SubPluginSet learns that the device is still open.
void OZAudioReWire::_RwDeviceClose()
{
    if (!_nRwDeviceHandle)
        return;
    const ReWire::FUNCTIONS& sCalls = OZReWireMixer::Calls();
    if (sCalls.RWMQuitPanelApp(_nRwDeviceHandle) != ReWire::kReWireError_NoError)
        OZLog::Write(0,
                     L"ReWire::RWMQuitPanelApp(_nRwDeviceHandle) == ReWire::kReWireError_NoError -> Can't quit "
                     L"ReWire Device Panel",
                     L"OZAudioReWire::_RwDeviceClose", __LINE__, OZLog::kError);
    ReWire::ReWireBool bCloseOK = 0;
    if (sCalls.RWMIsCloseDeviceOK(_nRwDeviceHandle, &bCloseOK) != ReWire::kReWireError_NoError)
    {
        OZLog::Write(0,
                     L"ReWire::RWMIsCloseDeviceOK(_nRwDeviceHandle, &bCloseOK) == ReWire::kReWireError_NoError -> "
                     L"ReWire Device can't be closed",
                     L"OZAudioReWire::_RwDeviceClose", __LINE__, OZLog::kError);
        return;
    }
    if (!bCloseOK)
    {
        OZLog::Write(0, L"bCloseOK -> ReWire Device Close Error", L"OZAudioReWire::_RwDeviceClose", __LINE__,
                     OZLog::kError);
        return;
    }
    if (sCalls.RWMCloseDevice(_nRwDeviceHandle) != ReWire::kReWireError_NoError)
    {
        OZLog::Write(0,
                     L"ReWire::RWMCloseDevice(_nRwDeviceHandle) == ReWire::kReWireError_NoError -> Can't close "
                     L"ReWire Device",
                     L"OZAudioReWire::_RwDeviceClose", __LINE__, OZLog::kError);
        return;
    }
    // Reached only after a successful close. The MIDI filter goes back to its open state, in which
    // -1 lets every port or channel through, and the highest channel is 15, counted from 0.
    _nRwDeviceHandle = 0;
    _nMidiInChannelMax = 15;
    _nMidiOutChannelMax = 15;
    _nMidiInPort = -1;
    _nMidiInChannel = -1;
    _sInfo.bMidiIn = 0;
    _sInfo.b64Bit = 0;
    _sInfo.bPanel = 0;
}

// Translates the block's MIDI messages into _asInputEvents and answers how many it wrote. The
// message 0x643C91 has status 0x91, so it becomes channel 1, status 0x90, data 60 and 100; with
// the channel filter at 0 it would be dropped.
uint32_t OZAudioReWire::_RwEventsFill(const OZAudioEngine::TIMEINFO& arg_rsTime)
{
    // Each setting is read once, so the whole block is filtered by the same values even if they
    // change meanwhile. Port -1 accepts all ports, and -2 turns MIDI input off.
    const int32_t nPort = _nMidiInPort.load(std::memory_order_relaxed);
    const int32_t nChannel = _nMidiInChannel.load(std::memory_order_relaxed);
    if (!arg_rsTime.pMidiEvents || !arg_rsTime.pMidiEvents->pEvents || nPort == -2)
        return 0;
    // The bound is on the events examined, not on those accepted, so the write index cannot pass
    // it either. Later events of the block are not passed on.
    const uint32_t nExamined = std::min(arg_rsTime.pMidiEvents->nCount, ReWire::kReWireInputEvents);
    uint32_t nCount = 0;
    for (uint32_t i = 0; i < nExamined; ++i)
    {
        const OZAudioEngine::MIDIEVENT& sEvent = arg_rsTime.pMidiEvents->pEvents[i];
        const uint32_t nStatus = sEvent.nMessage & 0xFF;
        if ((nChannel != -1 && static_cast<uint32_t>(nChannel) != (nStatus & 0x0F)) ||
            (nPort != -1 && static_cast<uint32_t>(nPort) != sEvent.nPort))
            continue;
        // Kinds 8 to 14 are the channel messages, from note off to pitch bend. System messages
        // (15) have no channel, and anything below 8 is no status byte.
        const uint32_t nKind = nStatus >> 4;
        if (nKind < 8 || nKind > 14)
            continue;
        ReWire::EVENT& sOut = _asInputEvents[nCount++];
        // The slot is reused from block to block, so old field values are cleared first.
        sOut = ReWire::EVENT{};
        sOut.nType = ReWire::kReWireEventMidi;
        sOut.nBusIndex = _nEventBus;
        sOut.nChannel = static_cast<uint16_t>(nStatus & 0x0F);
        sOut.nStatus = static_cast<uint16_t>(nStatus & 0xF0);
        sOut.nData1 = static_cast<uint16_t>((sEvent.nMessage >> 8) & 0xFF);
        // Program change and channel pressure carry one data byte.
        sOut.nData2 = (nKind == 0xC || nKind == 0xD) ? 0 : static_cast<uint16_t>((sEvent.nMessage >> 16) & 0xFF);
    }
    return nCount;
}

void OZAudioReWire::Process(const WINAL::OZAudioBlocks&, WINAL::OZAudioBlocks& arg_rvOutputs,
                            const OZAudioEngine::TIMEINFO& arg_rsTime)
{
    if (!_nRwDeviceHandle || arg_rvOutputs.empty())
    {
        // No device open ("None", "-", or one that could not be opened): silence.
        _OutputsSilence(arg_rvOutputs, arg_rsTime.nFrames);
        return;
    }
    const ReWire::FUNCTIONS& sCalls = OZReWireMixer::Calls();

    // Transport.
    const double fTempo = std::trunc(arg_rsTime.fTempo * 1000.0);
    // Tempo is passed in thousandths of a beat per minute: 120.5 becomes 120500. A value that is
    // not a number or does not fit fails the comparisons and becomes 0, because casting it would
    // be undefined.
    const uint32_t nTempo = fTempo > 0.0 && fTempo < 4294967295.0 ? static_cast<uint32_t>(fTempo) : 0;
    _sDriveIn.nTempo = nTempo;
    // The time signature gets the same kind of range check before its cast; what does not fit is
    // sent as 0.
    _sDriveIn.nSignatureNumerator = arg_rsTime.fTimeSigNumerator > 0.0 && arg_rsTime.fTimeSigNumerator < 65536.0
                                        ? static_cast<uint32_t>(arg_rsTime.fTimeSigNumerator)
                                        : 0;
    _sDriveIn.nSignatureDenominator = arg_rsTime.fTimeSigDenominator > 0.0 && arg_rsTime.fTimeSigDenominator < 65536.0
                                          ? static_cast<uint32_t>(arg_rsTime.fTimeSigDenominator)
                                          : 0;
    _sDriveIn.bPlaying = (arg_rsTime.nFlags & OZTimeReadout::kStatusRunning) ? 1 : 0;
    // The fallback to the host's own rate keeps a block without a rate from dividing by zero in
    // the position below.
    const double fRate = arg_rsTime.fSampleRate > 0.0 ? arg_rsTime.fSampleRate : static_cast<double>(_nSampleRate);
    // 60 seconds times the 1000 by which the tempo is scaled. At 48000 Hz and 120 beats per
    // minute, sample 24000 gives 24000 * 15360 * 120000 / 2880000000 = 15360, exactly one beat.
    const double fPerMinute = fRate * 60000.0;

    const uint32_t nFrames = arg_rsTime.nFrames;
    const size_t nChannels = std::min<size_t>(arg_rvOutputs.size(), ReWire::kReWireChannels);
    uint32_t nEvents = _RwEventsFill(arg_rsTime);
    // The device renders at most kReWireMaxFrames at once: a longer block goes in pieces.
    uint32_t nOffset = 0;
    // The test stands at the end, so a block of 0 frames still makes one call and its events reach
    // the device. A block of two and a half times kReWireMaxFrames takes three calls.
    do
    {
        const uint32_t nPiece = std::min(nFrames - nOffset, ReWire::kReWireMaxFrames);
        // The position in 1/15360 beat: multiplied out first, so whole values stay exact.
        const double fPosition =
            std::trunc((arg_rsTime.fSamplePosition + nOffset) * 15360.0 * static_cast<double>(nTempo) / fPerMinute);
        // A position that does not fit 32 signed bits is sent as 0 instead of going through an
        // undefined cast.
        _sDriveIn.nSongPosition =
            fPosition > -2147483648.0 && fPosition < 2147483647.0 ? static_cast<int32_t>(fPosition) : 0;
        _sDriveIn.nFrames = nPiece;
        memset(_sDriveIn.anReserved2, 0, sizeof(_sDriveIn.anReserved2));
        // The bits are only ever set in the loop below, so without clearing them a channel from an
        // earlier piece would stay marked.
        memset(_sDriveIn.anChannelBits, 0, sizeof(_sDriveIn.anChannelBits));
        memset(_sDriveOut.anChannelBits, 0, sizeof(_sDriveOut.anChannelBits));
        for (size_t i = 0; i < nChannels; ++i)
        {
            const WINAL::OZAudioBlock& rBlock = arg_rvOutputs[i];
            float* pfSamples = rBlock.Samples();
            // A block without room for the piece is not handed to the device.
            if (!pfSamples || rBlock.Frames() < nOffset + nPiece)
            {
                // The record is reused, so a pointer from an earlier piece has to be taken out;
                // the channel's bit stays clear as well.
                _sDriveIn.apfSamples[i] = nullptr;
                continue;
            }
            // 32 channels share one word: channel 37 is bit 5 of word 1.
            _sDriveIn.anChannelBits[i / 32] |= 1u << (i % 32);
            // Each piece is rendered straight into the output block, right after the piece before
            // it.
            _sDriveIn.apfSamples[i] = pfSamples + nOffset;
        }
        _sDriveIn.nEventCount = nEvents;
        _sDriveOut.nEventCount = 0;
        sCalls.RWMDriveAudio(_nRwDeviceHandle, &_sDriveIn, &_sDriveOut);
        nEvents = 0;   // the events go with the block's first piece
        nOffset += nPiece;
    } while (nOffset < nFrames);
}

OZAudioReWire::PANEL OZAudioReWire::PanelGet()
{
    PANEL sPanel;
    sPanel.nLeft = -1;
    sPanel.nTop = -1;
    if (!_nRwDeviceHandle)
        return sPanel;
    // An open device counts as having an editor even if the library cannot tell whether its panel
    // is showing; that failure is only logged.
    sPanel.bEditor = 1;
    ReWire::ReWireBool bVisible = 0;
    if (OZReWireMixer::Calls().RWMIsPanelAppLaunched(_nRwDeviceHandle, &bVisible) != ReWire::kReWireError_NoError)
        OZLog::Write(0,
                     L"ReWire::RWMIsPanelAppLaunched(_nRwDeviceHandle, &bVisible) == ReWire::kReWireError_NoError -> "
                     L"Can't check Panel visibilty for ReWire Device",
                     L"OZAudioReWire::PanelGet", __LINE__, OZLog::kError);
    else
        sPanel.bVisible = bVisible ? 1 : 0;
    return sPanel;
}

// The position and the window go unused, because the panel belongs to the ReWire application and
// opens there. The answer is 1 even without a device or when the launch fails.
uint32_t OZAudioReWire::PanelSet(const POSITION&, HWND)
{
    if (_nRwDeviceHandle)
        OZReWireMixer::Calls().RWMLaunchPanelApp(_nRwDeviceHandle);
    return 1;
}
