/*
 * Mixes a pair of driver inputs into the rack's two working blocks, then balances, scales and
 * meters them. The constructor copies the given state, resolves its controls and, when there is an
 * engine, sizes the blocks and fills the input list through OnEngineSwitch. For each buffer
 * SendAdd has to come before Process, because Process works on whatever the blocks hold by then.
 * The chosen pair travels from the combo box through OZOnInput into the atomic nInPair, which
 * Process reads. ConnectChannel and DisconnectChannel tie the switches and the send knob to the
 * owning channel and must mirror each other.
 */
#include "rack/modules/OZInput.h"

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

OZ_DEVICE_FAMILY(Input)

namespace {

// The row's "input" is the same text that Save writes as the type.
const OZDeviceFactory::OZRow<OZInput, OZInput::OZState>
    g_rowInput OZ_STARTUP(OZ_STARTUP_RACK)(OZDeviceFactory::kOrderInput, "input");

}   // namespace

// ------------------------------------------------------------------ state

OZInput::OZState::OZState()
    : wheelVol("vol", 1.0f, 1.0f, OZMIDI::LINK(), &_vpBindings),
      wheelPan("pan", 0.5f, 0.5f, OZMIDI::LINK(), &_vpBindings),
      switchInL("inl", 1, 1, OZMIDI::LINK(), &_vpBindings),
      switchInR("inr", 1, 1, OZMIDI::LINK(), &_vpBindings),
      wheelSend("send", 0.0f, 0.0f, OZMIDI::LINK(), &_vpBindings)
{
}

OZInput::OZState::OZState(const OZXmlElement& arg_rElement)
    : OZDeviceState(arg_rElement),
      wheelVol("vol", arg_rElement, 1.0f, &_vpBindings),
      wheelPan("pan", arg_rElement, 0.5f, &_vpBindings),
      switchInL("inl", arg_rElement, 1, &_vpBindings),
      switchInR("inr", arg_rElement, 1, &_vpBindings),
      wheelSend("send", arg_rElement, 0.0f, &_vpBindings),
      nInPair(static_cast<uint32_t>(arg_rElement.GetAttrIntExact("inpair", -1)))
{
}

// Written out because std::atomic cannot be copied, and because each binding has to join this
// state's own list instead of the source's.
OZInput::OZState::OZState(const OZState& arg_rOther)
    : OZDeviceState(arg_rOther),
      wheelVol(arg_rOther.wheelVol, &_vpBindings),
      wheelPan(arg_rOther.wheelPan, &_vpBindings),
      switchInL(arg_rOther.switchInL, &_vpBindings),
      switchInR(arg_rOther.switchInR, &_vpBindings),
      wheelSend(arg_rOther.wheelSend, &_vpBindings),
      nInPair(arg_rOther.nInPair.load())
{
}

void OZInput::OZState::Save(OZXmlElement& arg_rElement)
{
    arg_rElement.SetAttrStr("type", "input");
    wheelVol.Save(arg_rElement);
    wheelPan.Save(arg_rElement);
    wheelSend.Save(arg_rElement);
    switchInL.Save(arg_rElement);
    switchInR.Save(arg_rElement);
    // The signed cast writes kNone as -1, which the constructor from XML casts back to 0xFFFFFFFF.
    arg_rElement.SetAttrInt("inpair", static_cast<int32_t>(nInPair.load()));
}

void OZInput::OZOnInput::Fire(unsigned long long arg_nValue, uint64_t)
{
    // The cast keeps the low 32 bits: the list's "none" entry has the 64-bit id -1 and so becomes
    // exactly kNone.
    _pInput->GetInputState().nInPair.store(static_cast<uint32_t>(arg_nValue));
    Actions::Touch();
}

// ------------------------------------------------------------------ module

OZInput::OZInput(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                 const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeRouter, arg_pEngine, new OZState(arg_rState), arg_pEvents, L"OZ Input Module",
                 {2, 2}, kSkinId, arg_pParent, kPanelClipLeds),
      _evInput(this)
{
    if (OZComboBox* pCombo = GetControl<OZComboBox>("combo_inputs"))
        pCombo->AddListener(OZAutoInterface<IEvent>(&_evInput));
    OZState& rState = GetInputState();
    rState.SetContext(this);
    rState.switchInL.GetControl(OZAutoInterface<IEvent>(GetControl<OZLED>("ledinputl")));
    rState.switchInR.GetControl(OZAutoInterface<IEvent>(GetControl<OZLED>("ledinputr")));
    // Process reads them: resolved now, on the UI thread.
    rState.wheelVol.GetControl();
    rState.wheelPan.GetControl();
    rState.wheelSend.GetControl();
    // Without an engine the blocks are not sized here; Process and SendAdd cope with an empty
    // vector.
    if (arg_pEngine)
        OnEngineSwitch(*arg_pEngine);
}

OZInput::~OZInput()
{
    // The combo box lists the embedded event; the panel may outlive this part of the module.
    if (OZComboBox* pCombo = GetControl<OZComboBox>("combo_inputs"))
        pCombo->GetMenu()._evChosen.Remove(&_evInput);
}

WINAL::OZAudioBlocks& OZInput::Process(const WINAL::OZAudioBlocks& arg_rvInputs,
                                       const OZAudioEngine::TIMEINFO& arg_rTime)
{
    // The vector is empty until OnEngineSwitch has run, so either side may be null and each use
    // below tests for it.
    WINAL::OZAudioBlock* pLeft = _vBlocks.size() > 0 ? &_vBlocks[0] : nullptr;
    WINAL::OZAudioBlock* pRight = _vBlocks.size() > 1 ? &_vBlocks[1] : nullptr;
    const OZState& rState = GetInputState();
    const uint64_t nInputs = arg_rvInputs.size();
    // Read once, so that both sides use the same pair even if the UI changes it during the buffer.
    // The 64-bit type keeps nPair + 1 from wrapping to 0.
    const uint64_t nPair = rState.nInPair.load(std::memory_order_relaxed);
    if (nPair != kNone)
    {
        const bool bLeft = rState.switchInL.GetValue() > 0;
        const bool bRight = rState.switchInR.GetValue() > 0;
        // Adds at full gain, over no more frames than the buffer and both blocks have.
        const auto Add = [&](WINAL::OZAudioBlock* arg_pTo, const WINAL::OZAudioBlock& arg_rFrom) {
            if (arg_pTo)
                arg_pTo->MixAdd(arg_rFrom, OZModules::Frames(arg_rTime.nFrames, arg_pTo, &arg_rFrom), 1.0f);
        };
        // With one switch on, its input feeds both sides. For pair 2, both switches send input 2
        // left and input 3 right; the left switch alone sends input 2 to both.
        if (bLeft && nPair < nInputs)
        {
            Add(pLeft, arg_rvInputs[nPair]);
            if (!bRight)
                Add(pRight, arg_rvInputs[nPair]);
        }
        // The right input is tested by itself: with three driver inputs and pair 2 there is no
        // input 3, and input 2 still plays on the left.
        if (bRight && nPair + 1 < nInputs)
        {
            Add(pRight, arg_rvInputs[nPair + 1]);
            if (!bLeft)
                Add(pLeft, arg_rvInputs[nPair + 1]);
        }
    }
    // From here on the steps run even with no input chosen, since the blocks may hold the sends of
    // other channels.
    if (pLeft && pRight)
        OZModules::Balance(*pLeft, *pRight, rState.wheelPan.GetValue(), arg_rTime.nFrames);
    for (WINAL::OZAudioBlock& rBlock : _vBlocks)
        rBlock.Scale(rState.wheelVol.GetValue(), OZModules::Frames(arg_rTime.nFrames, &rBlock));
    // Measured after balance and volume, so the meters show the level that leaves the module.
    OZPeakMeter* apMeters[2] = {GetMeterL(), GetMeterR()};
    WINAL::OZAudioBlock* apBlocks[2] = {pLeft, pRight};
    for (int i = 0; i < 2; ++i)
    {
        if (apMeters[i] && apBlocks[i])
            apMeters[i]->SetLevel(apBlocks[i]->Peak(OZModules::Frames(arg_rTime.nFrames, apBlocks[i])));
    }
    return _vBlocks;
}

void OZInput::SendAdd(const WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime,
                      float arg_fGain)
{
    // Only adds, so several channels can send into the same blocks. What arrives after Process
    // gets no balance or volume in that buffer.
    for (size_t i = 0; i < 2; ++i)
    {
        // The right side only when both vectors are pairs.
        if (i >= arg_rvBlocks.size() || i >= _vBlocks.size() || (i == 1 && arg_rvBlocks.size() < 2))
            break;
        WINAL::OZAudioBlock& rTo = _vBlocks[i];
        rTo.MixAdd(arg_rvBlocks[i], OZModules::Frames(arg_rTime.nFrames, &rTo, &arg_rvBlocks[i]), arg_fGain);
    }
}

void OZInput::OnEngineSwitch(const OZAudioEngine& arg_rEngine)
{
    // Sized for the largest block before the combo box is looked up, so a panel without one still
    // gets its working pair. Process never resizes them.
    WINAL::OZAudioBlocksResize(_vBlocks, 2, WINAL::kMaxBlockSize);
    OZComboBox* pCombo = GetControl<OZComboBox>("combo_inputs");
    if (!pCombo)
        return;
    OZModules::FillChoices(*pCombo, arg_rEngine.AL().ChannelNamesGet().vsInputs, L"input_no",
                           GetInputState().nInPair.load());
}

void OZInput::Reset()
{
    OZState& rState = GetInputState();
    for (OZVCWheel* pBinding : {&rState.wheelVol, &rState.wheelPan})
    {
        // A binding without a control is passed over.
        if (OZWheel* pWheel = pBinding->GetControl())
            pWheel->SetValue(pWheel->GetDefault(), 0);
    }
    rState.switchInL.Reapply();
    rState.switchInR.Reapply();
}

void OZInput::ConnectChannel(OZChannel* arg_pChannel)
{
    if (!arg_pChannel)
        return;
    OZState& rState = GetInputState();
    // A switch or knob that the panel lacks is skipped, so that setting simply never reaches the
    // channel.
    if (OZButtonSwitch* pSwitch = rState.switchInL.GetControl())
        OZMethodValue1<OZChannel, int>::Connect(pSwitch->_evValue, arg_pChannel, &OZChannel::SetInputL);
    if (OZButtonSwitch* pSwitch = rState.switchInR.GetControl())
        OZMethodValue1<OZChannel, int>::Connect(pSwitch->_evValue, arg_pChannel, &OZChannel::SetInputR);
    if (OZWheel* pWheel = rState.wheelSend.GetControl())
        OZMethodValue1<OZChannel, float>::Connect(pWheel->_evValue, arg_pChannel, &OZChannel::SetSendLevel);
}

void OZInput::DisconnectChannel(OZChannel* arg_pChannel)
{
    // Each Disconnect names the same event, channel and setter as its Connect above. A connection
    // added there needs its counterpart here, or the control would go on calling a channel that
    // has let the rack go.
    OZState& rState = GetInputState();
    if (OZButtonSwitch* pSwitch = rState.switchInL.GetControl())
        OZMethodValue1<OZChannel, int>::Disconnect(pSwitch->_evValue, arg_pChannel, &OZChannel::SetInputL);
    if (OZButtonSwitch* pSwitch = rState.switchInR.GetControl())
        OZMethodValue1<OZChannel, int>::Disconnect(pSwitch->_evValue, arg_pChannel, &OZChannel::SetInputR);
    if (OZWheel* pWheel = rState.wheelSend.GetControl())
        OZMethodValue1<OZChannel, float>::Disconnect(pWheel->_evValue, arg_pChannel, &OZChannel::SetSendLevel);
}

void OZInput::ShowSend(uint32_t arg_bShow)
{
    // The knob and its caption are looked up separately, so either may be absent.
    for (const char* pszName : {"send", "lbl_send"})
    {
        if (OZControl* pControl = GetControl<OZControl>(pszName))
            pControl->SetVisible(arg_bShow);
    }
}
