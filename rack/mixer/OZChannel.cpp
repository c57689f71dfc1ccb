// The channel strip: construction, the mirrored setters, the rack's arrival and departure, the
// colour, the context menu and the drag of rack files.
#include "rack/mixer/OZChannel.h"

#include "app/OZSettings.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/undo/OZActions.h"
#include "gui/OZMenu.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZSSEG.h"
#include "rack/FindMatchingExtension.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZMixer.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

const wchar_t* const OZChannel::kRackExtensions = L".nxr.nsr";

namespace {

// A knob or fader binding's control set to the value (listeners told when it changes).
template <class Binding> void SetKnob(Binding& arg_rBinding, float arg_fValue)
{
    if (auto* pControl = arg_rBinding.GetControl())
        pControl->SetValue(arg_fValue, 0);
}

// A knob or fader binding's control back to its default.
template <class Binding> void ResetKnob(Binding& arg_rBinding)
{
    if (auto* pControl = arg_rBinding.GetControl())
        pControl->SetValue(pControl->GetDefault(), 0);
}

// A random colour component as the strip's automatic colour draws it.
float RandomComponent()
{
    return std::min(1.0f, std::max(0.0f, static_cast<float>(static_cast<double>(std::rand()) / 32767.0)));
}

}   // namespace

OZChannel::STRIPSTATE::STRIPSTATE()
    : trackVol("vol", 1.0f, 1.0f, OZMIDI::LINK(), &vpBindings),
      wheelPan("pan", 0.5f, 0.5f, OZMIDI::LINK(), &vpBindings),
      wheelSend("send", 0.0f, 0.0f, OZMIDI::LINK(), &vpBindings),
      switchInL("inl", 0, 0, OZMIDI::LINK(), &vpBindings),
      switchInR("inr", 0, 0, OZMIDI::LINK(), &vpBindings),
      switchMute("mute", 0, 0, OZMIDI::LINK(), &vpBindings),
      switchSolo("solo", 0, 0, OZMIDI::LINK(), &vpBindings),
      switchFx("fx", 0, 0, OZMIDI::LINK(), &vpBindings)
{
    // Room for a send to every other channel: a send made while the audio thread is kept out only
    // moves pointers.
    vSends.reserve(OZMixer::kChannels - 1);
}

// ------------------------------------------------------------------ construction

OZChannel::OZChannel(OZMixer* arg_pMixer, OZBattery* arg_pBattery, OZAudioEngine* arg_pEngine, uint32_t arg_nIndex,
                     const OZAutoInterface<IEvent>& arg_piSelect, const OZXmlElement& arg_rStripStyle,
                     OZControl* arg_pParent)
    : _pMixer(arg_pMixer),
      _pBattery(arg_pBattery),
      _pEngine(arg_pEngine),
      _nIndex(arg_nIndex),
      _peakL(this, "peakl"),
      _peakR(this, "peakr"),
      _num(this, "num")
{
    // The strip's skin may name these program-wide handlers; the factory looks them up here.
    for (const char* pszHandler : {"channel_drag", "controlmenu"})
    {
        const OZAutoInterface<IEvent> piHandler = OZWinUIContext::Lookup(pszHandler);
        if (piHandler.IsValid())
            RegisterHandler(pszHandler, piHandler);
    }

    OZControl* pLast = OZControl::CreateControls(arg_rStripStyle, arg_pParent, this);
    _pPanel = dynamic_cast<OZContainer*>(pLast);
    if (_pPanel && arg_pParent)
        _pPanel->AddRef();   // the parent's list holds the other reference
    else if (!_pPanel && pLast && !arg_pParent)
        pLast->Release();
    OZ_CHECK(_pPanel, L"Invalid Channel Skin", L"OZChannel::OZChannel");
    for (OZVProtoControl* pBinding : _state.vpBindings)
        pBinding->SetContext(this);

    if (_pPanel)
    {
        OZMethodValue1<OZChannel, OZMenu**>::Connect(_pPanel->_evMenu, this, &OZChannel::PopupMenu);
        OZMethodValue2<OZChannel, const DRAGDROPSTRUCT&, int32_t&>::Connect(_pPanel->_evDragOver, this,
                                                                            &OZChannel::_OnDragOver);
        OZMethodValue2<OZChannel, IDragDropData*, const OZPoint&>::Connect(_pPanel->_evDrop, this, &OZChannel::_OnDrop);
        _pPanel->_evMouseDown.Add(arg_piSelect, reinterpret_cast<uintptr_t>(this));
        _pPanel->SetHint(OZLoc::Text(L"mixer_channel_num", std::to_wstring(arg_nIndex + 1)), _pPanel->GetHintFlag());
    }
    _ConnectStrip();

    if (OZSSEG* pNum = _num.Get())
        pNum->Clear();
    if (OZPeakMeter* pMeter = _peakL.Get())
        pMeter->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipL"));
    if (OZPeakMeter* pMeter = _peakR.Get())
        pMeter->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipR"));
    if (_pPanel)
        _colorDefault = _PanelColor();
}

void OZChannel::_ConnectStrip()
{
    STRIPSTATE& rState = _state;
    if (OZTrackBar* pTrack = rState.trackVol.GetControl())
        OZMethodValue1<OZChannel, float>::Connect(pTrack->_evValue, this, &OZChannel::SetVolume);
    if (OZWheel* pWheel = rState.wheelPan.GetControl())
        OZMethodValue1<OZChannel, float>::Connect(pWheel->_evValue, this, &OZChannel::SetPan);
    if (OZWheel* pWheel = rState.wheelSend.GetControl())
    {
        OZMethodValue1<OZChannel, float>::Connect(pWheel->_evValue, this, &OZChannel::SetSendLevel);
        // The mixer turns the knob into a send from its active channel to this one.
        pWheel->_evValue.Add(OZWinUIContext::Lookup("send"), _nIndex);
    }

    // Each switch resolves with the lamp that follows it (none when the skin lacks the lamp).
    const auto Lamp = [this](const char* arg_pszName) {
        return OZAutoInterface<IEvent>(GetControl<OZLED>(arg_pszName));
    };
    if (OZButtonSwitch* pSwitch = rState.switchMute.GetControl(Lamp("ledmute")))
        OZMethodValue1<OZChannel, int>::Connect(pSwitch->_evValue, this, &OZChannel::SetMute);
    if (OZButtonSwitch* pSwitch = rState.switchSolo.GetControl(Lamp("ledsolo")))
        pSwitch->_evValue.Add(OZWinUIContext::Lookup("solo"), reinterpret_cast<uintptr_t>(this));
    if (OZButtonSwitch* pSwitch = rState.switchFx.GetControl(Lamp("ledfx")))
        OZMethodValue1<OZChannel, int>::Connect(pSwitch->_evValue, this, &OZChannel::SetFx);
    if (OZButtonSwitch* pSwitch = rState.switchInL.GetControl(Lamp("ledinl")))
        OZMethodValue1<OZChannel, int>::Connect(pSwitch->_evValue, this, &OZChannel::SetInputL);
    if (OZButtonSwitch* pSwitch = rState.switchInR.GetControl(Lamp("ledinr")))
        OZMethodValue1<OZChannel, int>::Connect(pSwitch->_evValue, this, &OZChannel::SetInputR);
}

OZChannel::~OZChannel()
{
    _ForgetPostedLoads(this);
    // A rack that outlives its channel no longer tells it anything.
    if (OZRack* pRack = GetRack())
        pRack->_DetachChannel();
    if (_pPanel)
    {
        // The strip goes for good: its controls leave this channel's names and the MIDI links.
        _pPanel->Retire();
        if (auto* pParent = dynamic_cast<OZControl*>(_pPanel->GetParent()))
            pParent->ChildRemove(_pPanel);
        _pPanel->Release();
        _pPanel = nullptr;
    }
}

OZPeakMeter* OZChannel::GetMeterL()
{
    return _peakL.Get();
}

OZPeakMeter* OZChannel::GetMeterR()
{
    return _peakR.Get();
}

OZSSEG* OZChannel::GetNumber()
{
    return _num.Get();
}

// ------------------------------------------------------------------ mirroring

void OZChannel::SetMute(int arg_nValue)
{
    _state.switchMute.SetValue(arg_nValue);
    if (OZRack* pRack = GetRack(); pRack && pRack->GetOutput())
        pRack->GetOutput()->GetOutputState().switchMute.SetValue(arg_nValue);
}

void OZChannel::SetSolo(int arg_nSolo, int arg_nSilenced)
{
    _state.switchSolo.SetValue(arg_nSolo);
    if (OZRack* pRack = GetRack(); pRack && pRack->GetOutput())
    {
        pRack->GetOutput()->GetOutputState().switchSolo.SetValue(arg_nSolo);
        pRack->GetOutput()->SetSilenced(arg_nSilenced ? 1 : 0);
    }
}

void OZChannel::SetFx(int arg_nValue)
{
    _state.switchFx.SetValue(arg_nValue);
    if (OZRack* pRack = GetRack())
    {
        pRack->SetFx(arg_nValue > 0 ? 1 : 0);
        if (pRack->GetOutput())
            pRack->GetOutput()->GetOutputState().switchFx.SetValue(arg_nValue);
    }
}

void OZChannel::SetInputL(int arg_nValue)
{
    _state.switchInL.SetValue(arg_nValue);
    if (OZRack* pRack = GetRack(); pRack && pRack->GetInput())
        pRack->GetInput()->GetInputState().switchInL.SetValue(arg_nValue);
}

void OZChannel::SetInputR(int arg_nValue)
{
    _state.switchInR.SetValue(arg_nValue);
    if (OZRack* pRack = GetRack(); pRack && pRack->GetInput())
        pRack->GetInput()->GetInputState().switchInR.SetValue(arg_nValue);
}

void OZChannel::SetVolume(float arg_fValue)
{
    SetKnob(_state.trackVol, arg_fValue);
    if (OZRack* pRack = GetRack(); pRack && pRack->GetOutput())
        SetKnob(pRack->GetOutput()->GetOutputState().wheelVol, arg_fValue);
}

void OZChannel::SetPan(float arg_fValue)
{
    SetKnob(_state.wheelPan, arg_fValue);
    if (OZRack* pRack = GetRack(); pRack && pRack->GetOutput())
        SetKnob(pRack->GetOutput()->GetOutputState().wheelPan, arg_fValue);
}

void OZChannel::SetSendLevel(float arg_fValue)
{
    SetKnob(_state.wheelSend, arg_fValue);
    if (OZRack* pRack = GetRack(); pRack && pRack->GetInput())
        SetKnob(pRack->GetInput()->GetInputState().wheelSend, arg_fValue);
}

void OZChannel::ResetState()
{
    ResetKnob(_state.trackVol);
    ResetKnob(_state.wheelPan);
    ResetKnob(_state.wheelSend);
    for (OZVCBtnSwitch* pSwitch :
         {&_state.switchInL, &_state.switchInR, &_state.switchMute, &_state.switchSolo, &_state.switchFx})
        pSwitch->Reapply();
    _ClearSends();
}

// ------------------------------------------------------------------ the rack

void OZChannel::_OnRackAttached(OZRack* arg_pRack)
{
    if (!arg_pRack)
        return;
    // The whole state meets before the audio thread can run the rack: the setters the switches call
    // back find no rack yet and touch only the strip.
    // The rack brings its input, mute and fx switches (a rack saved bypassed comes back bypassed).
    if (OZInput* pInput = arg_pRack->GetInput())
    {
        _state.switchInL.SetValue(pInput->GetInputState().switchInL.GetValue());
        _state.switchInR.SetValue(pInput->GetInputState().switchInR.GetValue());
    }
    if (OZOutput* pOutput = arg_pRack->GetOutput())
        _state.switchMute.SetValue(pOutput->GetOutputState().switchMute.GetValue());
    _state.switchFx.SetValue(static_cast<int>(arg_pRack->GetFx()));
    // The channel's own volume, balance and send, and the mixer's solo, reach the modules: what the
    // strip shows is what the rack plays, and a rack joining while another channel is soloed is
    // silenced at once.
    if (OZOutput* pOutput = arg_pRack->GetOutput())
    {
        SetKnob(pOutput->GetOutputState().wheelVol, _state.trackVol.GetValue());
        SetKnob(pOutput->GetOutputState().wheelPan, _state.wheelPan.GetValue());
        if (_pMixer)
            _pMixer->_SoloReach(this, pOutput);
    }
    if (OZInput* pInput = arg_pRack->GetInput())
    {
        SetKnob(pInput->GetInputState().wheelSend, _state.wheelSend.GetValue());
        // Its send knob shows where the strip's does.
        if (_pMixer)
            pInput->ShowSend(_pMixer->_ShowsSend(this, _pMixer->GetActiveChannel()));
    }

    _pRack.store(arg_pRack);
    if (OZSSEG* pNum = _num.Get())
        pNum->SetNumber(static_cast<int32_t>(_nIndex + 1));

    if (!_state.bColorSet && OZSettings::GetAutoColorChannels())
    {
        std::srand(GetTickCount());
        const float fBlue = RandomComponent();
        const float fGreen = RandomComponent();
        const float fRed = RandomComponent();
        OnColor(OZColor(fRed, fGreen, fBlue, 1.0f), 0);
    }
}

OZChannel::RACKMARKS OZChannel::GetRackMarks() const
{
    RACKMARKS sMarks;
    sMarks.nInL = _state.switchInL.GetValue();
    sMarks.nInR = _state.switchInR.GetValue();
    sMarks.nMute = _state.switchMute.GetValue();
    sMarks.nFx = _state.switchFx.GetValue();
    sMarks.nColor = _state.nColor;
    sMarks.bColorSet = _state.bColorSet;
    return sMarks;
}

void OZChannel::PutBackRackMarks(const RACKMARKS& arg_rWas, const RACKMARKS& arg_rLeft, const RACKMARKS& arg_rTo,
                                 bool arg_bSwitches)
{
    if (arg_bSwitches)
    {
        const std::pair<OZVCBtnSwitch*, int RACKMARKS::*> aSwitches[] = {{&_state.switchInL, &RACKMARKS::nInL},
                                                                         {&_state.switchInR, &RACKMARKS::nInR},
                                                                         {&_state.switchMute, &RACKMARKS::nMute},
                                                                         {&_state.switchFx, &RACKMARKS::nFx}};
        for (const auto& [pSwitch, pnMark] : aSwitches)
        {
            if (arg_rWas.*pnMark == arg_rLeft.*pnMark)
                pSwitch->SetValue(arg_rTo.*pnMark);
        }
    }
    if (arg_rWas.nColor == arg_rLeft.nColor && arg_rWas.bColorSet == arg_rLeft.bColorSet)
        OnColor(OZColor::FromARGB(arg_rTo.nColor), arg_rTo.bColorSet ? 0 : 1);
}

void OZChannel::_OnRackDetached(OZRack* arg_pRack)
{
    OZRack* pExpected = arg_pRack;
    // A channel that holds another rack keeps it; one that let this rack go in a clear's bracket
    // (_ForgetRack) still resets its number and colour here.
    if (!arg_pRack || (!_pRack.compare_exchange_strong(pExpected, nullptr) && pExpected))
        return;
    if (OZSSEG* pNum = _num.Get())
        pNum->Clear();
    OnColor(OZColor(1.0f, 1.0f, 1.0f, 1.0f), 1);
}

// ------------------------------------------------------------------ colour, menu, drops

OZColor OZChannel::_PanelColor() const
{
    const float* pfColor = _pPanel->GetBackground().material.color;
    return OZColor(pfColor[0], pfColor[1], pfColor[2], pfColor[3]);
}

void OZChannel::OnColor(const OZColor& arg_rColor, int32_t arg_bReset)
{
    _state.bColorSet = arg_bReset ? 0 : 1;
    _state.nColor = (arg_bReset ? _colorDefault : arg_rColor).ToARGB();
    Actions::Touch();
    if (!_pPanel)
        return;
    const OZColor stored = OZColor::FromARGB(_state.nColor);
    float* pfColor = _pPanel->GetBackground().material.color;
    pfColor[0] = stored.fRed;
    pfColor[1] = stored.fGreen;
    pfColor[2] = stored.fBlue;
    pfColor[3] = stored.fAlpha;
    _pPanel->Invalidate();
}

void OZChannel::PopupMenu(OZMenu** arg_ppMenu)
{
    if (!arg_ppMenu)
        return;
    OZMenu* pMenu = new OZMenu();
    OZXmlElement style;
    OZSkin::FindStyle(style, "menu", "popupmenu", OZXmlElement());
    pMenu->ReadSkin(style, nullptr);
    if (OZMenu::OZMenuList::IItem* piItem = pMenu->ItemAdd(OZLoc::Text(L"color_set")))
        piItem->SetCommand(OZMethod<OZChannel>::Create(this, &OZChannel::_OnColorSet), 0);
    pMenu->ItemAdd(L"-");
    if (OZMenu::OZMenuList::IItem* piItem = pMenu->ItemAdd(OZLoc::Text(L"rack_load")))
        piItem->SetCommand(OZMethod<OZChannel>::Create(this, &OZChannel::_OnRackLoadCommand), 0);
    *arg_ppMenu = pMenu;
}

void OZChannel::_OnColorSet()
{
    OZForm* pForm = _pPanel ? _pPanel->GetForm(0) : nullptr;
    if (!pForm)
        return;
    OZPalette* pPalette = new OZPalette(pForm, this, _PanelColor());
    pPalette->Release();   // the form holds it
}

void OZChannel::_OnDragOver(const DRAGDROPSTRUCT& arg_rsDrag, int32_t& arg_rnAccept)
{
    const auto* pFiles = dynamic_cast<const OZDragDropData<const FS::FILES>*>(arg_rsDrag.pData);
    if (pFiles && !FindMatchingExtension(pFiles->GetData(), kRackExtensions).empty())
        arg_rnAccept = 1;
}
