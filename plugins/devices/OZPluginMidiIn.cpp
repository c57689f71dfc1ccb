// The plug-in device's preset list and MIDI-in panel, rebuilt whenever the plug-in or its sub-plugin
// changes. The port is remembered by name, so that it is found again when the system's port order
// changes; the device only passes the choices on to the plug-in, whose host delivers the events.
#include "audio/midi/OZMidiDevice.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/text/OZString.h"
#include "core/undo/OZActions.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZWheel.h"
#include "plugins/devices/OZPlugin.h"
#include "plugins/devices/OZPluginState.h"

#include <algorithm>

namespace {

// Entry ids of the port box beside the port indexes.
constexpr uint64_t kPortAny = static_cast<uint64_t>(-1);
constexpr uint64_t kPortNone = static_cast<uint64_t>(-2);
constexpr uint64_t kPortSeparator = static_cast<uint64_t>(-3);

int32_t Right(const OZControl& arg_rControl)
{
    const OZRect* pBounds = const_cast<OZControl&>(arg_rControl).GetBounds();
    return pBounds->left + pBounds->width;
}

}   // namespace

void OZPlugin::_PresetListBuild()
{
    OZComboBox* pPreset = GetControl<OZComboBox>("preset");
    if (!pPreset)
        return;
    // Filled and chosen before the device listens again: showing the current preset sets nothing.
    pPreset->GetMenu()._evChosen.Remove(&_evPreset);
    pPreset->Clear();
    pPreset->SetEnabled(0);
    const OZVector<OZStrW> vsNames = _aiAudioPlugin->PresetsGet();
    if (vsNames.size() < 2)
        return;
    pPreset->SetEnabled(1);
    OZVector<OZComboBox::OZComboMenu::ITEM> vItems;
    for (size_t i = 0; i < vsNames.size(); ++i)
    {
        const OZStrW sName = vsNames[i].empty()
                                 ? OZStrW(L"[Preset " + OZString::UInt64ToStr(static_cast<uint64_t>(i)) + L"]")
                                 : vsNames[i];
        vItems.push_back({sName, static_cast<uint64_t>(i)});
    }
    pPreset->GetMenu().AddItems(vItems);
    const int32_t nCurrent = _aiAudioPlugin->PresetGet();
    if (nCurrent >= 0)
        pPreset->SelectById(static_cast<uint64_t>(nCurrent));
    pPreset->AddListener(OZAutoInterface<IEvent>(&_evPreset));
}

void OZPlugin::_MidiInPanelBuild()
{
    const IDevice::INFO& rInfo = _aiAudioPlugin->PathGet();
    OZState& rState = GetPluginState();
    OZControl* pMidiIn = GetControl<OZControl>("group_MidiIn");
    OZControl* pLogo = GetControl<OZControl>("group_Logo");
    OZControl* pSelectors = GetControl<OZControl>("group_Selectors");
    // The logo fills the room between the selectors and the next group on their right.
    const auto LogoUpTo = [&](OZControl* arg_pRight) {
        if (!pLogo || !pSelectors || !arg_pRight)
            return;
        const OZRect rcLogo = *pLogo->GetBounds();
        pLogo->SetBounds(rcLogo.left, rcLogo.top, arg_pRight->GetBounds()->left - Right(*pSelectors) - 11,
                         rcLogo.height);
    };
    if (pMidiIn)
        pMidiIn->SetVisible(0);
    LogoUpTo(GetControl<OZControl>("group_Common"));

    if (rInfo.bMidiIn)
    {
        if (pMidiIn)
            pMidiIn->SetVisible(1);
        LogoUpTo(pMidiIn);
        if (OZComboBox* pPort = GetControl<OZComboBox>("midiin_device"))
        {
            pPort->GetMenu()._evChosen.Remove(&_evMidiInSwitch);
            pPort->Clear();
            OZVector<OZComboBox::OZComboMenu::ITEM> vItems;
            vItems.push_back({OZLoc::Text(L"midi_in_any"), kPortAny});
            const OZVector<OZStrW> vsPorts = MIDI::GetMidiNames(1);
            for (size_t i = 0; i < vsPorts.size(); ++i)
                vItems.push_back({vsPorts[i], static_cast<uint64_t>(i)});
            vItems.push_back({L"-", kPortSeparator});
            vItems.push_back({OZLoc::Text(L"midi_in_none"), kPortNone});
            pPort->GetMenu().AddItems(vItems);
            // The remembered port, or "any" while it is absent. Chosen before the device listens, so
            // that an absent port keeps its name in the state (it may come back); the plug-in is told
            // the choice directly.
            const int32_t nPort = _MidiInPortIndex(rState.sMidiInDevice);
            pPort->SelectById(static_cast<uint64_t>(static_cast<int64_t>(nPort)));
            _aiAudioPlugin->MidiInDeviceSet(nPort);
            pPort->AddListener(OZAutoInterface<IEvent>(&_evMidiInSwitch));
        }
        if (OZWheel* pChannel = GetControl<OZWheel>("wheel_midiin_channel"))
        {
            const uint32_t nHighest = _aiAudioPlugin->MidiInChannelMaxGet();
            pChannel->SetValue(static_cast<float>(rState.nMidiInChannel + 1) / static_cast<float>(nHighest + 1), 1);
            OZMethodValue1<OZPlugin, float>::Connect(pChannel->_evValue, this, &OZPlugin::_OnMidiChannelWheel);
        }
        _MidiInChannelSelect(static_cast<uint32_t>(rState.nMidiInChannel));
    }

    const uint32_t bInstrument = rInfo.nType == OZDeviceInfo::kTypeInstrument ? 1 : 0;
    _bInstrument.store(bInstrument, std::memory_order_relaxed);
    if (OZWheel* pMix = rState.wheelMix.GetControl())
        pMix->SetVisible(bInstrument ? 0 : 1);
    if (OZButton* pMidi = GetControl<OZButton>("btn_midi"))
        pMidi->SetVisible(bInstrument);
    // The mix knob's label goes with the knob: an instrument's panel shows neither.
    if (OZLabel* pLabel = GetControl<OZLabel>("lbl_mix"))
    {
        pLabel->SetText(bInstrument ? OZStrW(L"Synth") : OZLoc::Text(L"device_lbl_mix"));
        pLabel->SetVisible(bInstrument ? 0 : 1);
    }
}

void OZPlugin::_MidiInDeviceSelect(uint64_t arg_nId)
{
    // Only ports, "any" and "none" are choices (the separator is not).
    const bool bPort = arg_nId < 0x80000000u;
    if (!bPort && arg_nId != kPortAny && arg_nId != kPortNone)
        return;
    GetPluginState().sMidiInDevice = bPort ? MIDI::GetMidiName(static_cast<uint32_t>(arg_nId), 1) : OZStrW();
    if (_aiAudioPlugin)
        _aiAudioPlugin->MidiInDeviceSet(static_cast<int32_t>(arg_nId));
}

void OZPlugin::_OnMidiChannelWheel(float arg_fValue)
{
    if (!_aiAudioPlugin)
        return;
    // (highest + 1) x v - 1, truncated toward zero: only the very bottom is "any", and just above it
    // lies channel 1. The small allowance keeps a value that float rounding put just below its step
    // on that step.
    const uint32_t nHighest = _aiAudioPlugin->MidiInChannelMaxGet();
    int32_t nChannel = -1;
    if (arg_fValue > 0.0f)
    {
        const double fChannel = static_cast<double>(nHighest + 1) * std::min(arg_fValue, 1.0f) - 1.0 + 1e-4;
        nChannel = std::min(static_cast<int32_t>(fChannel), static_cast<int32_t>(nHighest));
    }
    _MidiInChannelSelect(static_cast<uint32_t>(nChannel));
    Actions::Touch();
}

void OZPlugin::_MidiInChannelSelect(uint32_t arg_nChannel)
{
    const int32_t nChannel = static_cast<int32_t>(arg_nChannel);
    GetPluginState().nMidiInChannel = nChannel;
    if (OZSSEG* pReadout = GetControl<OZSSEG>("sseg_midiin_channel"))
    {
        pReadout->Clear();
        if (nChannel != -1)
            pReadout->SetNumber(nChannel + 1);
    }
    if (_aiAudioPlugin)
        _aiAudioPlugin->MidiInChannelSet(nChannel);
}

int32_t OZPlugin::_MidiInPortIndex(const OZStrW& arg_sName)
{
    if (arg_sName.empty())
        return -1;
    const OZVector<OZStrW> vsPorts = MIDI::GetMidiNames(1);
    const auto it = std::find(vsPorts.begin(), vsPorts.end(), arg_sName);
    return it == vsPorts.end() ? -1 : static_cast<int32_t>(it - vsPorts.begin());
}
