/*
 * Supplies the neutral answers of a plug-in host and the helpers its derived classes lean on.
 * Parameter changes travel from a derived class through _ListenersNotify to the listeners that
 * OnParamListen registered. MIDI choices go into atomics, so the audio thread can read them while
 * they change. Counts a plug-in reports are clipped before use, and the bits in _nCutsLogged keep
 * a repeated clip from filling the log.
 */
#include "plugins/OZAudioPlugin.h"

#include "core/log/OZLog.h"
#include "core/text/OZString.h"

#include <cstring>

OZAudioPlugin::OZAudioPlugin(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
    : _nSampleRate(arg_nSampleRate ? arg_nSampleRate : 44100)
{
    // Holds the path as given, so _QuotedName puts this whole string into the log lines unless a
    // derived class replaces it.
    _sInfo.sName = arg_sPath;
}

OZAudioPlugin::~OZAudioPlugin()
{
    // The window procedure reaches _sEditor through a raw pointer, so the window has to go while
    // that member still exists. The derived host's own members are already gone here. Windows lets
    // only the thread that created a window destroy it.
    _sEditor.Destroy();
}

const WINAL::IAudioPlugin::INFO& OZAudioPlugin::PathGet()
{
    return _sInfo;
}

void OZAudioPlugin::Process(const WINAL::OZAudioBlocks&, WINAL::OZAudioBlocks&, const OZAudioEngine::TIMEINFO&)
{
}

OZVector<OZStrW> OZAudioPlugin::PresetsGet()
{
    return OZVector<OZStrW>();
}

void OZAudioPlugin::PresetSet(int32_t)
{
}

int32_t OZAudioPlugin::PresetGet()
{
    // No valid index into the preset list, which is empty by default.
    return -1;
}

OZVector<WINAL::IAudioPlugin::PARAM> OZAudioPlugin::ParamGetAll()
{
    return OZVector<PARAM>();
}

void OZAudioPlugin::ParamSet(uint32_t, float)
{
}

void OZAudioPlugin::ParamSetAll(const VALUES&)
{
}

OZStrW OZAudioPlugin::ParamDisplayGet(uint32_t)
{
    return OZStrW();
}

void OZAudioPlugin::OnParamListen(const OZAutoInterface<IOnParam>& arg_piListener, uint64_t arg_nCookie,
                                  uint32_t arg_bRemove)
{
    if (!arg_piListener.IsValid())
        return;
    // Entries are matched by object address, so removal ignores the cookie. Adding a listed object
    // again changes nothing: after cookies 5 and then 9, it is still called with 5.
    if (arg_bRemove)
        _ListenerRemove(_sListeners, arg_piListener.PObject());
    else
        _ListenerAdd(_sListeners, arg_piListener, arg_nCookie);
}

void OZAudioPlugin::SampleRateSet(uint32_t)
{
}

OZSharedBuffer OZAudioPlugin::StateGet()
{
    return OZSharedBuffer();
}

void OZAudioPlugin::StateSet(const OZSharedBuffer&)
{
}

WINAL::IAudioPlugin::PANEL OZAudioPlugin::PanelGet()
{
    return PANEL();
}

uint32_t OZAudioPlugin::PanelSet(const POSITION&, HWND)
{
    return 0;
}

WINAL::IAudioPlugin::POSITION OZAudioPlugin::PanelPosGet(uint32_t)
{
    return POSITION{0, 1};
}

void OZAudioPlugin::PanelPosSet(const POSITION&, const POSITION&)
{
}

uint32_t OZAudioPlugin::MidiInChannelMaxGet()
{
    return _nMidiInChannelMax.load(std::memory_order_relaxed);
}

uint32_t OZAudioPlugin::MidiOutChannelMaxGet()
{
    return _nMidiOutChannelMax.load(std::memory_order_relaxed);
}

void OZAudioPlugin::MidiInDeviceSet(int32_t arg_nPort)
{
    // Relaxed order suffices because the port publishes no other data. Process may see a new port
    // before a channel that was set along with it.
    _nMidiInPort.store(arg_nPort, std::memory_order_relaxed);
}

void OZAudioPlugin::MidiInChannelSet(int32_t arg_nChannel)
{
    // Handled before the limit, which would otherwise turn -1 into the highest channel.
    if (arg_nChannel == -1)
    {
        _nMidiInChannel.store(-1, std::memory_order_relaxed);
        return;
    }
    // Compared as unsigned: any other negative value is limited to the highest channel too.
    const uint32_t nMax = _nMidiInChannelMax.load(std::memory_order_relaxed);
    const uint32_t nChannel = static_cast<uint32_t>(arg_nChannel);
    // With a maximum of 15, channel 20 is stored as 15, and so is -2, which reads as 4294967294
    // when unsigned.
    _nMidiInChannel.store(static_cast<int32_t>(nChannel < nMax ? nChannel : nMax), std::memory_order_relaxed);
}

OZVector<WINAL::IAudioPlugin::SUBPLUGIN> OZAudioPlugin::SubPluginsGet()
{
    // A module with a single class offers no choice.
    return _vSubPlugins.size() > 1 ? _vSubPlugins : OZVector<SUBPLUGIN>();
}

uint32_t OZAudioPlugin::SubPluginSet(const OZStrW&)
{
    return 0;
}

const OZStrW& OZAudioPlugin::NameGet()
{
    return _sSubPluginName;
}

void OZAudioPlugin::_ListenerAdd(LISTENERS& arg_rsList, const OZAutoInterface<IOnParam>& arg_piListener,
                                 uint64_t arg_nCookie)
{
    arg_rsList.Add(arg_piListener, arg_nCookie);
}

void OZAudioPlugin::_ListenerRemove(LISTENERS& arg_rsList, const IOnParam* arg_piListener)
{
    arg_rsList.Remove(arg_piListener);
}

void OZAudioPlugin::_ListenersNotify(uint32_t arg_nIndex, float arg_fValue)
{
    _sListeners.Notify(arg_nIndex, arg_fValue);
}

OZStrW OZAudioPlugin::_QuotedName() const
{
    return L"\"" + _sInfo.sName + L"\"";
}

uint32_t OZAudioPlugin::_CountBounded(int64_t arg_nCount, uint32_t arg_nLimit, COUNTKIND arg_eKind,
                                      const wchar_t* arg_pszSource)
{
    if (arg_nCount <= 0)
        return 0;
    // The count is positive here, so the cast to unsigned keeps its value, and a count within the
    // 32-bit limit narrows without loss.
    if (static_cast<uint64_t>(arg_nCount) <= arg_nLimit)
        return static_cast<uint32_t>(arg_nCount);
    // With a limit of 1000, a count of 5000 is logged with the suffix " (5000)" and 1000 is
    // returned.
    _CountCutLog(arg_eKind, arg_nLimit, L" (" + OZString::UInt64ToStr(static_cast<uint64_t>(arg_nCount)) + L")",
                 arg_pszSource);
    return arg_nLimit;
}

void OZAudioPlugin::_CountCutLog(COUNTKIND arg_eKind, uint32_t arg_nLimit, const OZStrW& arg_sCount,
                                 const wchar_t* arg_pszSource)
{
    // Indexed by COUNTKIND, so the names must stay in the order of that enum, and a new kind needs
    // its name here.
    static const wchar_t* const s_apszKinds[] = {L"channels",   L"buses",  L"classes", L"sub-plugins", L"programs",
                                                 L"parameters", L"events", L"pins",    L"media types"};
    // One bit for each kind: kCountPins is 7 and uses 0x80. The 32-bit mask has room for 32 kinds.
    const uint32_t nBit = 1u << arg_eKind;
    if (_nCutsLogged & nBit)
        return;
    // Silences only later log lines of this kind; _CountBounded goes on clipping.
    _nCutsLogged |= nBit;
    const OZStrW sLimit = OZString::UIntToStr(arg_nLimit);
    OZLog::Write(0,
                 L"nCount <= nLimit -> Plugin reports more than " + sLimit + L" " + s_apszKinds[arg_eKind] +
                     arg_sCount + L", only the first " + sLimit + L" are used for " + _QuotedName(),
                 arg_pszSource, __LINE__, OZLog::kWarning);
}

void OZAudioPlugin::_NoOutputsLog(const wchar_t* arg_pszSource) const
{
    OZLog::Write(0, L"nOutputs > 0 -> Plugin has no outputs, silent until it has some: " + _QuotedName(), arg_pszSource,
                 __LINE__, OZLog::kWarning);
}

bool OZAudioPlugin::_IsReadable(const void* arg_pData, uint64_t arg_nSize)
{
    const uintptr_t nStart = reinterpret_cast<uintptr_t>(arg_pData);
    if (!arg_pData || nStart + arg_nSize < nStart)
        return false;
    const uintptr_t nEnd = nStart + static_cast<uintptr_t>(arg_nSize);
    const DWORD nReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                            PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    // Walks region by region, since a range may cross pages of different protection, and one bad
    // region fails it all. Size 0 makes no query and passes for a non-null pointer.
    for (uintptr_t nAt = nStart; nAt < nEnd;)
    {
        MEMORY_BASIC_INFORMATION sRegion = {};
        if (!VirtualQuery(reinterpret_cast<const void*>(nAt), &sRegion, sizeof(sRegion)))
            return false;
        // PAGE_GUARD is a modifier set beside a readable protection, so the mask alone would let
        // it through. Reading such a page raises an exception.
        if (sRegion.State != MEM_COMMIT || !(sRegion.Protect & nReadable) || (sRegion.Protect & PAGE_GUARD))
            return false;
        const uintptr_t nNext = reinterpret_cast<uintptr_t>(sRegion.BaseAddress) + sRegion.RegionSize;
        // The next address must lie further on, or the loop would not end.
        if (nNext <= nAt)
            return false;
        nAt = nNext;
    }
    return true;
}

void OZAudioPlugin::_OutputsSilence(WINAL::OZAudioBlocks& arg_rvOutputs, uint32_t arg_nFrames)
{
    for (WINAL::OZAudioBlock& rBlock : arg_rvOutputs)
    {
        // The smaller count keeps the write inside the block: 512 frames asked of a 256-frame
        // block clear 256 floats. In a longer block, the samples after arg_nFrames stay as they
        // are.
        const uint32_t nFrames = arg_nFrames < rBlock.Frames() ? arg_nFrames : rBlock.Frames();
        if (float* pfSamples = rBlock.Samples())
            std::memset(pfSamples, 0, nFrames * sizeof(float));
    }
}
