#include "plugins/OZAudioPlugin.h"

OZAudioPlugin::OZAudioPlugin(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
    : _nSampleRate(arg_nSampleRate ? arg_nSampleRate : 44100)
{
    _sInfo.sName = arg_sPath;
}

OZAudioPlugin::~OZAudioPlugin()
{
    _sEditor.Destroy();
    // Listeners are released one by one, each after it left the list.
    while (!_sListeners.vEntries.empty())
        _ListenerRemove(_sListeners, _sListeners.vEntries.back().piListener.PObject());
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
    _nMidiInPort.store(arg_nPort, std::memory_order_relaxed);
}

void OZAudioPlugin::MidiInChannelSet(int32_t arg_nChannel)
{
    if (arg_nChannel == -1)
    {
        _nMidiInChannel.store(-1, std::memory_order_relaxed);
        return;
    }
    // Compared as unsigned: any other negative value is limited to the highest channel too.
    const uint32_t nMax = _nMidiInChannelMax.load(std::memory_order_relaxed);
    const uint32_t nChannel = static_cast<uint32_t>(arg_nChannel);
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
    if (!arg_piListener.IsValid())
        return;
    for (const LISTENER& rEntry : arg_rsList.vEntries)
    {
        if (rEntry.piListener.PObject() == arg_piListener.PObject())
            return;
    }
    LISTENER sEntry;
    sEntry.piListener = OZAutoInterface<IOnParam>(arg_piListener.PObject());   // always a counted copy
    sEntry.nCookie = arg_nCookie;
    arg_rsList.vEntries.push_back(sEntry);
}

void OZAudioPlugin::_ListenerRemove(LISTENERS& arg_rsList, const IOnParam* arg_piListener)
{
    for (size_t i = 0; i < arg_rsList.vEntries.size(); ++i)
    {
        if (arg_rsList.vEntries[i].piListener.PObject() != arg_piListener)
            continue;
        // A notification at or past this entry steps back, so the next listener is not skipped.
        if (arg_rsList.nFiring >= static_cast<int32_t>(i))
            --arg_rsList.nFiring;
        const LISTENER sRemoved = arg_rsList.vEntries[i];   // released once the list is consistent
        arg_rsList.vEntries.erase(arg_rsList.vEntries.begin() + static_cast<ptrdiff_t>(i));
        return;
    }
}

void OZAudioPlugin::_ListenersNotify(uint32_t arg_nIndex, float arg_fValue)
{
    const int32_t nOuter = _sListeners.nFiring;
    for (_sListeners.nFiring = 0; _sListeners.nFiring < static_cast<int32_t>(_sListeners.vEntries.size());
         ++_sListeners.nFiring)
    {
        const LISTENER sEntry = _sListeners.vEntries[static_cast<size_t>(_sListeners.nFiring)];
        sEntry.piListener->OnParam(arg_nIndex, arg_fValue, sEntry.nCookie);
    }
    _sListeners.nFiring = nOuter;
}
