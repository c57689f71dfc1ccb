/*
 * Takes the last step of a rack's audio: balances and scales the stereo pair in place, shows its
 * peaks and mixes it into the driver's outputs. The settings live in OZState, which loads from and
 * saves to XML and binds them to the panel's controls. The constructor first listens to the combo
 * box, then resolves the controls and fills the output list; a choice comes back through
 * OZOnOutput::Fire into nOutPair, which Process reads. ConnectChannel hooks a channel to the same
 * controls and takes over its strip meters, and DisconnectChannel needs that same channel to undo
 * it.
 */
#include "rack/modules/OZOutput.h"

#include "core/objects/OZMethod.h"
#include "core/system/OZStartupOrder.h"
#include "core/undo/OZActions.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZPeakMeter.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"
#include "rack/mixer/OZChannel.h"
#include "rack/modules/OZModuleSupport.h"

OZ_DEVICE_FAMILY(Output)

namespace {

// The text "output" is also what Save writes as "type"; keep the two equal.
const OZDeviceFactory::OZRow<OZOutput, OZOutput::OZState>
    g_rowOutput OZ_STARTUP(OZ_STARTUP_RACK)(OZDeviceFactory::kOrderOutput, "output");

}   // namespace

// ------------------------------------------------------------------ state

OZOutput::OZState::OZState()
    : wheelVol("vol", 1.0f, 1.0f, OZMIDI::LINK(), &_vpBindings),
      wheelPan("pan", 0.5f, 0.5f, OZMIDI::LINK(), &_vpBindings),
      switchMute("mute", 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchSolo("solo", 0, 0, OZMIDI::LINK(), &_vpBindings),
      switchFx("fx", 1, 1, OZMIDI::LINK(), &_vpBindings)
{
}

// A missing "outpair" reads as -1, which the cast turns into 0xFFFFFFFF, the value of kNone.
OZOutput::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement),
      wheelVol("vol", arg_rElement, 1.0f, &_vpBindings),
      wheelPan("pan", arg_rElement, 0.5f, &_vpBindings),
      switchMute("mute", arg_rElement, 0, &_vpBindings),
      switchSolo("solo", arg_rElement, 0, &_vpBindings),
      switchFx("fx", arg_rElement, 1, &_vpBindings),
      nOutPair(static_cast<uint32_t>(arg_rElement.GetAttrIntExact("outpair", -1)))
{
}

// Written out by hand because an atomic cannot be copied, and because each binding has to be
// listed in this state's own _vpBindings, not in the other's.
OZOutput::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther),
      wheelVol(arg_rOther.wheelVol, &_vpBindings),
      wheelPan(arg_rOther.wheelPan, &_vpBindings),
      switchMute(arg_rOther.switchMute, &_vpBindings),
      switchSolo(arg_rOther.switchSolo, &_vpBindings),
      switchFx(arg_rOther.switchFx, &_vpBindings),
      nOutPair(arg_rOther.nOutPair.load())
{
}

void OZOutput::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "output");
    wheelVol.Save(arg_rElement);
    wheelPan.Save(arg_rElement);
    switchMute.Save(arg_rElement);
    switchSolo.Save(arg_rElement);
    switchFx.Save(arg_rElement);
    // The signed cast writes kNone as -1, and the loading constructor's cast turns it back into
    // 0xFFFFFFFF.
    arg_rElement.SetAttrInt("outpair", static_cast<int32_t>(nOutPair.load()));
}

void OZOutput::OZOnOutput::Fire(unsigned long long arg_nValue, uint64_t)
{
    // The cast keeps the low 32 bits, so channel 2 stays 2 and the none entry's id of -1 becomes
    // kNone.
    _pOutput->GetOutputState().nOutPair.store(static_cast<uint32_t>(arg_nValue));
    Actions::Touch();
}

// ------------------------------------------------------------------ module

OZOutput::OZOutput(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                   const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeRouter, arg_pEngine, new OZState(arg_rState), arg_pEvents, L"OZ Output Module",
                 {2, 2}, kSkinId, arg_pParent, kPanelClipLeds),
      _evOutput(this)
{
    // Listening starts before OnEngineSwitch fills the list below, so that the entry chosen there
    // already reaches nOutPair.
    if (OZComboBox* pCombo = GetControl<OZComboBox>("combo_outputs"))
        pCombo->AddListener(OZAutoInterface<IEvent>(&_evOutput));
    OZState& rState = GetOutputState();
    rState.SetContext(this);
    rState.switchMute.GetControl(OZAutoInterface<IEvent>(GetControl<OZLED>("ledmute")));
    rState.switchSolo.GetControl(OZAutoInterface<IEvent>(GetControl<OZLED>("ledsolo")));
    rState.switchFx.GetControl(OZAutoInterface<IEvent>(GetControl<OZLED>("ledfx")));
    // Process reads them: resolved now, on the UI thread.
    rState.wheelVol.GetControl();
    rState.wheelPan.GetControl();
    // Without an engine there are no channel names to offer, and the loaded nOutPair stays as it
    // is.
    if (arg_pEngine)
        OnEngineSwitch(*arg_pEngine);
}

OZOutput::~OZOutput()
{
    // The combo box lists the embedded event; the panel may outlive this part of the module.
    if (OZComboBox* pCombo = GetControl<OZComboBox>("combo_outputs"))
        pCombo->GetMenu()._evChosen.Remove(&_evOutput);
}

void OZOutput::Process(WINAL::OZAudioBlocks& arg_rvBlocks, WINAL::OZAudioBlocks& arg_rvOutputs,
                       const OZAudioEngine::TIMEINFO& arg_rTime)
{
    // Works on blocks 0 and 1 only; with fewer than two it leaves before the meters are fed.
    if (arg_rvBlocks.size() < 2)
        return;
    WINAL::OZAudioBlock& rLeft = arg_rvBlocks[0];
    WINAL::OZAudioBlock& rRight = arg_rvBlocks[1];
    const OZState& rState = GetOutputState();
    const uint32_t nFrames = OZModules::Frames(arg_rTime.nFrames, &rLeft, &rRight);
    // At 0.25, for example, the left side gains half of the right and the right keeps half.
    OZModules::Balance(rLeft, rRight, rState.wheelPan.GetValue(), nFrames);
    rLeft.Scale(rState.wheelVol.GetValue(), nFrames);
    rRight.Scale(rState.wheelVol.GetValue(), nFrames);

    // Peaks are taken after balance and volume but before the mute test below, so the meters still
    // move while the module is muted or silenced.
    const float fPeakL = rLeft.Peak(nFrames);
    const float fPeakR = rRight.Peak(nFrames);
    // Left and right alternate, so an odd index takes the right peak. The channel meters are
    // loaded once into this array, so the null test and the call see the same pointer even if the
    // UI thread swaps it in between.
    OZPeakMeter* const apMeters[4] = {GetMeterL(), GetMeterR(), _apChannelMeters[0].load(), _apChannelMeters[1].load()};
    for (int i = 0; i < 4; ++i)
    {
        if (apMeters[i])
            apMeters[i]->SetLevel(i % 2 ? fPeakR : fPeakL);
    }

    // Held in 64 bits so that nPair + 1 below cannot wrap round to channel 0.
    const uint64_t nPair = rState.nOutPair.load(std::memory_order_relaxed);
    if (nPair == kNone || rState.switchMute.GetValue() > 0 || _bSilenced.load(std::memory_order_relaxed))
        return;
    const uint64_t nOutputs = arg_rvOutputs.size();
    // Each side is checked against the output count on its own: with two outputs and nPair 1, the
    // left goes to output 1 and the right is dropped. The frame count is cut again to what the
    // output block holds.
    if (nPair < nOutputs)
        arg_rvOutputs[nPair].MixAdd(rLeft, OZModules::Frames(nFrames, &arg_rvOutputs[nPair]), 1.0f);
    if (nPair + 1 < nOutputs)
        arg_rvOutputs[nPair + 1].MixAdd(rRight, OZModules::Frames(nFrames, &arg_rvOutputs[nPair + 1]), 1.0f);
}

void OZOutput::OnEngineSwitch(const OZAudioEngine& arg_rEngine)
{
    OZComboBox* pCombo = GetControl<OZComboBox>("combo_outputs");
    if (!pCombo)
        return;
    // If nOutPair is 6 and the new driver has two outputs, the none entry is chosen, and its event
    // sets nOutPair to kNone through Fire.
    OZModules::FillChoices(*pCombo, arg_rEngine.AL().ChannelNamesGet().vsOutputs, L"output_no",
                           GetOutputState().nOutPair.load());
}

void OZOutput::Reset()
{
    OZState& rState = GetOutputState();
    for (OZVCWheel* pBinding : {&rState.wheelVol, &rState.wheelPan})
    {
        // The default comes from the wheel control itself, not from the 1.0 and 0.5 in OZState's
        // constructors; a wheel that was not found is skipped.
        if (OZWheel* pWheel = pBinding->GetControl())
            pWheel->SetValue(pWheel->GetDefault(), 0);
    }
    rState.switchMute.Reapply();
    rState.switchSolo.Reapply();
    rState.switchFx.Reapply();
}

// Each control is optional: one missing from the panel is left out and the others are still
// connected.
void OZOutput::ConnectChannel(OZChannel* arg_pChannel)
{
    if (!arg_pChannel)
        return;
    OZState& rState = GetOutputState();
    if (OZWheel* pWheel = rState.wheelVol.GetControl())
        OZMethodValue1<OZChannel, float>::Connect(pWheel->_evValue, arg_pChannel, &OZChannel::SetVolume);
    if (OZWheel* pWheel = rState.wheelPan.GetControl())
        OZMethodValue1<OZChannel, float>::Connect(pWheel->_evValue, arg_pChannel, &OZChannel::SetPan);
    // Solo goes to a handler looked up by name rather than to a method of the channel, so the
    // channel's pointer travels as the entry's user value. DisconnectChannel finds the entry by
    // that value.
    if (OZButtonSwitch* pSwitch = rState.switchSolo.GetControl())
        pSwitch->_evValue.Add(OZWinUIContext::Lookup("solo"), reinterpret_cast<uintptr_t>(arg_pChannel));
    if (OZButtonSwitch* pSwitch = rState.switchMute.GetControl())
        OZMethodValue1<OZChannel, int>::Connect(pSwitch->_evValue, arg_pChannel, &OZChannel::SetMute);
    if (OZButtonSwitch* pSwitch = rState.switchFx.GetControl())
        OZMethodValue1<OZChannel, int>::Connect(pSwitch->_evValue, arg_pChannel, &OZChannel::SetFx);
    SetChannelMeters(arg_pChannel->GetMeterL(), arg_pChannel->GetMeterR());
}

void OZOutput::DisconnectChannel(OZChannel* arg_pChannel)
{
    // Cleared first, so later Process calls load null and skip the strip's meters.
    SetChannelMeters(nullptr, nullptr);
    OZState& rState = GetOutputState();
    if (OZWheel* pWheel = rState.wheelVol.GetControl())
        OZMethodValue1<OZChannel, float>::Disconnect(pWheel->_evValue, arg_pChannel, &OZChannel::SetVolume);
    if (OZWheel* pWheel = rState.wheelPan.GetControl())
        OZMethodValue1<OZChannel, float>::Disconnect(pWheel->_evValue, arg_pChannel, &OZChannel::SetPan);
    if (OZButtonSwitch* pSwitch = rState.switchSolo.GetControl())
    {
        // The solo handler is listed once, for this module's channel.
        for (size_t i = pSwitch->_evValue.GetCount(); i-- > 0;)
        {
            // Going down from the last index, a removal shifts only entries already visited:
            // taking out entry 2 leaves 1 and 0 in place.
            const OZEventList::ENTRY& rEntry = pSwitch->_evValue.GetEntry(i);
            if (rEntry.nUserValue == reinterpret_cast<uintptr_t>(arg_pChannel))
                pSwitch->_evValue.Remove(rEntry.piListener.PObject());
        }
    }
    if (OZButtonSwitch* pSwitch = rState.switchMute.GetControl())
        OZMethodValue1<OZChannel, int>::Disconnect(pSwitch->_evValue, arg_pChannel, &OZChannel::SetMute);
    if (OZButtonSwitch* pSwitch = rState.switchFx.GetControl())
        OZMethodValue1<OZChannel, int>::Disconnect(pSwitch->_evValue, arg_pChannel, &OZChannel::SetFx);
}

void OZOutput::SetChannelMeters(OZPeakMeter* arg_pLeft, OZPeakMeter* arg_pRight)
{
    // The two stores are separate, so Process may meet one new and one old pointer for a block; it
    // tests each for null on its own.
    _apChannelMeters[0].store(arg_pLeft);
    _apChannelMeters[1].store(arg_pRight);
}
