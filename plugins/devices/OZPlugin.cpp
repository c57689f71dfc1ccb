// The plug-in device: construction, set-up, editors, sub-plugins, the state, the channel selectors.
#include "plugins/devices/OZPlugin.h"

#include "app/OZApplication.h"
#include "app/OZSettings.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/text/OZString.h"
#include "core/undo/OZActions.h"
#include "gui/OZDockable.h"
#include "gui/OZFormOS.h"
#include "gui/OZUIPost.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZMessageBox.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "plugins/OZAudioPlugin.h"
#include "plugins/devices/OZPluginState.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Per interface kind: the state's "type" and the panel skin's settings-store id.
const char* TypeOf(uint32_t arg_nInterface)
{
    switch (arg_nInterface)
    {
    case IDevice::kInterfaceVST2: return "vst2";
    case IDevice::kInterfaceVST3: return "vst3";
    case IDevice::kInterfaceDX: return "dx";
    case IDevice::kInterfaceReWire: return "rewire";
    default: return "";
    }
}

uint32_t SkinOf(uint32_t arg_nInterface)
{
    switch (arg_nInterface)
    {
    case IDevice::kInterfaceVST2: return OZPlugin::kSkinVST2;
    case IDevice::kInterfaceVST3: return OZPlugin::kSkinVST3;
    case IDevice::kInterfaceDX: return OZPlugin::kSkinDX;
    default: return OZPlugin::kSkinReWire;
    }
}

// The selectors' wheels and read-outs, by eSelector.
const char* const kSelectorWheels[4] = {"device_in_L", "device_in_R", "device_out_L", "device_out_R"};
const char* const kSelectorReadouts[4] = {"sseg_in_l", "sseg_in_r", "sseg_out_l", "sseg_out_r"};

float Clamp01(float arg_fValue)
{
    return arg_fValue > 0.0f ? (arg_fValue < 1.0f ? arg_fValue : 1.0f) : 0.0f;
}

}   // namespace

void OZPlugin::OZOnMidiInSwitchDevice::Fire(unsigned long long arg_nId, uint64_t)
{
    _pPlugin->_MidiInDeviceSelect(arg_nId);
    Actions::Touch();
}

// The plug-in changed a parameter of its own accord: its editor, its automation, a controller it
// maps. The value is in the state the next save asks it for, so the project changed. On another
// thread (the audio thread among them) it is only counted, with no lock and no allocation; the post
// lets the title follow on the UI thread.
class OZPlugin::OZParamTouch : public WINAL::IAudioPlugin::IOnParam
{
public:
    void OnParam(uint32_t, float, uint64_t) override
    {
        if (_post.IsOwnThread())
        {
            Actions::Touch();
            return;
        }
        Actions::TouchAnyThread();
        _post.Request(this);
    }
    /** [UI thread, no report under way] A delivery still queued is taken back. */
    void Close() { _post.Close(); }

private:
    static void _OnPosted(IInterface*) { Actions::Refresh(); }

    OZUIPost _post{&OZParamTouch::_OnPosted};
};

// ------------------------------------------------------------------ lifecycle

OZPlugin::OZPlugin(uint32_t arg_nInterface, OZAudioEngine* arg_pEngine, OZControl* arg_pParent, OZState* arg_pState,
                   const IDevice::EVENTS* arg_pEvents)
    : OZDevice(arg_nInterface, arg_pEngine, arg_pState, arg_pEvents), _evMidiInSwitch(this)
{
    _sPieceEvents.pEvents = _asPieceEvents;
    if (arg_nInterface != kInterfaceVST2 && arg_nInterface != kInterfaceVST3 && arg_nInterface != kInterfaceReWire)
        return;
    OZState& rState = GetPluginState();
    rState.sType = TypeOf(arg_nInterface);
    // A plug-in panel has no expansion: the flag read from the file is kept as it was.
    const uint32_t bExpanded = rState.GetExpanded();
    _BuildPanel(SkinOf(arg_nInterface), arg_pParent, kPanelClipLeds | kPanelPowerLed);
    rState.SetExpanded(bExpanded);
    if (!_CreatePlugin(_TechnologyOf(arg_nInterface)))
        return;
    _Setup();
    _ShapeListen(true);
    // Only after the set-up: the state given back to the plug-in is what the device was made from.
    _ParamTouchListen(true);
    _bValid = 1;
}

void OZPlugin::_ParamTouchListen(bool arg_bListen)
{
    if (!_aiAudioPlugin)
        return;
    if (arg_bListen && !_piParamTouch)
    {
        OZParamTouch* pTouch = new OZParamTouch;
        _piParamTouch = OZAutoInterface<OZParamTouch>(pTouch);
        pTouch->Release();
        _aiAudioPlugin->OnParamListen(OZAutoInterface<WINAL::IAudioPlugin::IOnParam>(_piParamTouch), 0, 0);
    }
    else if (!arg_bListen && _piParamTouch)
    {
        _aiAudioPlugin->OnParamListen(OZAutoInterface<WINAL::IAudioPlugin::IOnParam>(_piParamTouch), 0, 1);
        _piParamTouch->Close();
        _piParamTouch = nullptr;
    }
}

void OZPlugin::_ShapeListen(bool arg_bListen)
{
    auto* pHost = dynamic_cast<OZAudioPlugin*>(_aiAudioPlugin.PObject());
    if (!pHost)
        return;
    if (arg_bListen)
        pHost->ShapeListen([this] { _OnPluginShape(); });
    else
        pHost->ShapeListen(nullptr);
}

void OZPlugin::_OnPluginShape()
{
    if (!_aiAudioPlugin)
        return;
    const IDevice::INFO& rInfo = _aiAudioPlugin->PathGet();
    if (rInfo.nInputs == _nInputCount && rInfo.nOutputs == _nOutputCount)
        return;
    // The new blocks are made first and only exchanged while the audio thread is out; the old ones go
    // after it may run again.
    WINAL::OZAudioBlocks vInputs;
    WINAL::OZAudioBlocks vOutputs;
    WINAL::OZAudioBlocksResize(vInputs, rInfo.nInputs, WINAL::kMaxBlockSize);
    WINAL::OZAudioBlocksResize(vOutputs, rInfo.nOutputs, WINAL::kMaxBlockSize);
    WINAL::IWinAL* pLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (pLayer)
        pLayer->Lock();
    _vInputs.swap(vInputs);
    _vOutputs.swap(vOutputs);
    if (pLayer)
        pLayer->Unlock();
    WINAL::OZAudioBlocksClear(vOutputs);
    WINAL::OZAudioBlocksClear(vInputs);
    // The counts and the selectors showing them; the selections stay as chosen.
    _ChannelSelectorsBuild();
}

OZPlugin::~OZPlugin()
{
    _PanelDestroy();
    // The combo boxes list the embedded events; the panel may outlive this part of the device.
    if (OZComboBox* pSubPlugin = GetControl<OZComboBox>("subplugin"))
        pSubPlugin->GetMenu()._evChosen.Remove(&_evSubPlugin);
    if (OZComboBox* pPreset = GetControl<OZComboBox>("preset"))
        pPreset->GetMenu()._evChosen.Remove(&_evPreset);
    if (OZComboBox* pPort = GetControl<OZComboBox>("midiin_device"))
        pPort->GetMenu()._evChosen.Remove(&_evMidiInSwitch);
    _ShapeListen(false);
    _ParamTouchListen(false);
    _vpParamControls.clear();
    WINAL::OZAudioBlocksClear(_vOutputs);
    WINAL::OZAudioBlocksClear(_vInputs);
    _aiAudioPlugin = nullptr;
}

uint32_t OZPlugin::_TechnologyOf(uint32_t arg_nInterface)
{
    switch (arg_nInterface)
    {
    case kInterfaceVST2: return WINAL::kPluginVST2;
    case kInterfaceVST3: return WINAL::kPluginVST3;
    case kInterfaceDX: return WINAL::kPluginDX;
    default: return WINAL::kPluginReWire;
    }
}

OZPlugin::OZState& OZPlugin::GetPluginState()
{
    return *static_cast<OZState*>(_piState);
}

uint32_t OZPlugin::_CreatePlugin(uint32_t arg_eAPI)
{
    const uint32_t nRate = _pEngine ? _pEngine->AL().SampleRate() : 0;
    _aiAudioPlugin = WINAL::LoadPlugin(GetPluginState().sPath, arg_eAPI, nRate, &_sFailure);
    if (!_aiAudioPlugin)
        OZLog::Write(0,
                     L"_aiAudioPlugin = WINAL::LoadPlugin(_State<OZState>().szPath, arg_eAPI, "
                     L"_riAudioEngine.AL().SampleRate()) -> Can't load Plugin",
                     L"OZPlugin::_CreatePlugin", __LINE__, OZLog::kError);
    return _aiAudioPlugin ? 1 : 0;
}

void OZPlugin::_Setup()
{
    OZState& rState = GetPluginState();
    WINAL::IAudioPlugin& rPlugin = *_aiAudioPlugin;

    // The plug-in's editor is owned by the OS window that holds the panel.
    _hwndEditorParent = nullptr;
    if (OZForm* pForm = _pPanel ? _pPanel->GetForm(1) : nullptr)
    {
        if (auto* pWindow = dynamic_cast<OZFormOS*>(pForm))
            _hwndEditorParent = pWindow->GetHwnd();
    }

    // Ctrl+C copies the device as the rack list's copy does.
    if (_pPanel)
    {
        OZShortcut sCopy;
        sCopy.oKey = OZKey(0x43, 0);
        sCopy.oModifiers = OZModifiers(0, 1, 0, 0);
        sCopy.piHandler = OZMethod<OZPlugin>::Create(this, &OZPlugin::_OnCopyKey);
        _pPanel->ShortcutAdd(sCopy);
    }
    if (OZButton* pShow = GetControl<OZButton>("btn_showpanel"))
        pShow->_evClick.Add(OZMethod<OZPlugin, HWND>::Create(this, &OZPlugin::_OnShowPanel),
                            reinterpret_cast<uintptr_t>(_hwndEditorParent));
    _WheelsResolve();
    _ColorApply();

    // The plug-in gets its state back: the chunk when there is one, else the parameter values. A
    // sub-plugin the module no longer offers (or cannot start) would hand its state to another one or
    // to none, and the next save would write that over it: the state is held as it was read.
    rPlugin.SubPluginSet(rState.sSubPluginName);
    _bStateHeld = _SubPluginMissing(rState.sSubPluginName) ? 1 : 0;
    if (_bStateHeld)
    {
        OZLog::Write(0,
                     L"_aiAudioPlugin->NameGet() == _State<OZState>().szSubPluginName -> Can't load SubPlugin \"" +
                         rState.sSubPluginName + L"\" of \"" + rState.sPath + L"\", its state is kept",
                     L"OZPlugin::_Setup", __LINE__, OZLog::kError);
        OZMessageBox(4,
                     OZLoc::Text(L"error_cantloadplugin_why", rState.sSubPluginName + L" (" + rState.sPath + L")",
                                 OZLoc::Text(L"plugin_subplugin_gone")),
                     OZApplication::_sProductName, 4);
    }
    else
    {
        rPlugin.PresetSet(rState.nPreset);
        if (rState.sChunk.IsEmpty())
        {
            WINAL::IAudioPlugin::VALUES sValues;
            sValues.pfValues = rState.vfParams.data();
            sValues.nCount = rState.vfParams.size();
            rPlugin.ParamSetAll(sValues);
        }
        else
            rPlugin.StateSet(rState.sChunk);
    }

    // A module of several sub-plugins offers them above the preset list.
    const OZVector<WINAL::IAudioPlugin::SUBPLUGIN> vSubPlugins = rPlugin.SubPluginsGet();
    OZComboBox* pSubPlugin = GetControl<OZComboBox>("subplugin");
    if (!vSubPlugins.empty() && pSubPlugin)
    {
        pSubPlugin->SetVisible(1);
        if (OZComboBox* pPreset = GetControl<OZComboBox>("preset"))
        {
            const OZRect* pBounds = pSubPlugin->GetBounds();
            pPreset->MoveTo(pBounds->left, pBounds->top + pBounds->height + 5);
        }
        pSubPlugin->Clear();
        OZVector<OZComboBox::OZComboMenu::ITEM> vItems;
        for (const WINAL::IAudioPlugin::SUBPLUGIN& rSub : vSubPlugins)
            vItems.push_back({rSub.sName, rSub.nId});
        vItems.push_back({L"-", 0});
        vItems.push_back({OZLoc::Text(L"device_subplugin_no"), 0});
        pSubPlugin->GetMenu().AddItems(vItems);
        // Chosen before the device listens: the choice shown is the one the plug-in has.
        const OZVector<OZListView::IItem*> vpItems = pSubPlugin->GetMenu().GetList().GetItems();
        OZListView::IItem* pChosen = rState.sSubPluginName.empty() && !vpItems.empty() ? vpItems.back() : nullptr;
        for (OZListView::IItem* pItem : vpItems)
        {
            if (!pChosen && pItem->GetText() == rState.sSubPluginName)
                pChosen = pItem;
        }
        if (pChosen)
            pChosen->Select(1);
        pSubPlugin->GetMenu()._evChosen.Remove(&_evSubPlugin);
        pSubPlugin->AddListener(OZAutoInterface<IEvent>(&_evSubPlugin));
    }

    _PresetMenuBuild();

    // The editors: a new device opens the plug-in's own editor when it has one, else (VST devices)
    // the generic panel, which the complete device builds.
    if (rState.nEditorIntVis == -1)
    {
        const WINAL::IAudioPlugin::PANEL sPanel = rPlugin.PanelGet();
        rState.nEditorIntVis = sPanel.bEditor ? 1 : 0;
        if (sPanel.bEditor)
            rState.nEditorExtVis = 0;
    }
    if (rState.nEditorIntVis == 1)
    {
        WINAL::IAudioPlugin::POSITION sPosition;
        sPosition.nX = rState.ptEditorIntPos.x;
        sPosition.nY = rState.ptEditorIntPos.y;
        rPlugin.PanelSet(sPosition, _hwndEditorParent);
    }
}

bool OZPlugin::_SubPluginMissing(const OZStrW& arg_sName) const
{
    // No name, "-" and the "none" entry choose nothing; a chosen sub-plugin is the host's selection
    // once it took it.
    if (arg_sName.empty() || arg_sName == L"-" || arg_sName == OZLoc::Text(L"device_subplugin_no"))
        return false;
    return _aiAudioPlugin->NameGet() != arg_sName;
}

void OZPlugin::_WheelsResolve()
{
    OZState& rState = GetPluginState();
    for (OZVCWheel* pBinding : {&rState.wheelVol, &rState.wheelPan, &rState.wheelMix})
    {
        pBinding->SetContext(this);
        pBinding->GetControl();
    }
}

void OZPlugin::_ColorApply()
{
    OZState& rState = GetPluginState();
    if (rState.HasColor())
    {
        OnColor(OZColor::FromARGB(rState.GetColor()), 0);
        return;
    }
    if (!OZSettings::GetAutoColorDevices())
        return;
    srand(GetTickCount());
    const float fBlue = Clamp01(static_cast<float>(rand()) / 32767.0f);
    const float fGreen = Clamp01(static_cast<float>(rand()) / 32767.0f);
    const float fRed = Clamp01(static_cast<float>(rand()) / 32767.0f);
    OnColor(OZColor(fRed, fGreen, fBlue, 1.0f), 0);
}

void OZPlugin::_PresetMenuBuild()
{
    const IDevice::INFO& rInfo = _aiAudioPlugin->PathGet();
    if (OZGroup* pName = GetControl<OZGroup>("group_name"))
        pName->GetTitle()->SetText(rInfo.sName);
    _PresetListBuild();
    _ChannelSelectorsBuild();
    _MidiInPanelBuild();
    if (_pEngine)
        OnEngineSwitch(*_pEngine);
}

void OZPlugin::_PanelDestroy()
{
    _vpParamControls.clear();
    if (!_piGenericPanel)
        return;
    const OZAutoInterface<OZDockable> piPanel = std::move(_piGenericPanel);
    _piGenericPanel = nullptr;
    piPanel->Undock();
    if (OZForm* pParent = piPanel->GetParentForm())
        pParent->ChildRemove(piPanel.PObject());
}

void OZPlugin::_OnShowPanel(HWND arg_hwndParent)
{
    PanelShow(arg_hwndParent);
}

void OZPlugin::_OnCopyKey()
{
    // Looked up when the key is pressed: the rack list registers its copy after devices exist.
    const OZAutoInterface<IEvent> piCopy = OZWinUIContext::Lookup("devcopy");
    if (piCopy)
        piCopy->Fire(reinterpret_cast<uintptr_t>(static_cast<IDevice*>(this)));
}

// ------------------------------------------------------------------ slots

void OZPlugin::PanelShow(HWND arg_hwndParent)
{
    if (!_aiAudioPlugin)
        return;
    const OZState& rState = GetPluginState();
    WINAL::IAudioPlugin::POSITION sPosition;
    sPosition.nX = rState.ptEditorIntPos.x;
    sPosition.nY = rState.ptEditorIntPos.y;
    const uint32_t bShown = _aiAudioPlugin->PanelSet(sPosition, arg_hwndParent);
    // Shift shows the generic panel beside the plug-in's own editor.
    if (bShown && (GetKeyState(VK_SHIFT) & 0x8000) == 0)
        return;
    if (OZDockable* pPanel = _CreatePanel())
        pPanel->Show(1, 1);
}

IDevice::IState* OZPlugin::GetState()
{
    OZState& rState = GetPluginState();
    if (_aiAudioPlugin && !_bStateHeld)
    {
        rState.sChunk = _aiAudioPlugin->StateGet();
        const WINAL::IAudioPlugin::PANEL sPanel = _aiAudioPlugin->PanelGet();
        rState.nEditorIntVis = sPanel.bVisible ? 1 : 0;
        rState.ptEditorIntPos = OZPoint(sPanel.nLeft, sPanel.nTop);
    }
    rState.nEditorExtVis = _piGenericPanel && _piGenericPanel->IsVisible() ? 1 : 0;
    if (_piGenericPanel)
    {
        const OZRect& rBounds = _piGenericPanel->GetNormalBounds();
        rState.ptEditorExtPos = OZPoint(rBounds.left, rBounds.top);
    }
    return _piState;
}

void OZPlugin::StateUpdate()
{
    GetState();
    OZState& rState = GetPluginState();
    if (_aiAudioPlugin && !_bStateHeld)
    {
        rState.nPreset = _aiAudioPlugin->PresetGet();
        if (rState.sChunk.IsEmpty())
        {
            const OZVector<WINAL::IAudioPlugin::PARAM> vParams = _aiAudioPlugin->ParamGetAll();
            rState.vfParams.resize(vParams.size());
            for (size_t i = 0; i < vParams.size(); ++i)
                rState.vfParams[i] = static_cast<float>(vParams[i].fValue);
        }
    }
    rState.MidiLinksCollect(_vpParamControls);
}

void OZPlugin::PresetSet(uint64_t arg_nPreset)
{
    if (!_aiAudioPlugin)
        return;
    _aiAudioPlugin->PresetSet(static_cast<int32_t>(arg_nPreset));
    // A program sets many parameters without telling each one: the panel reads them all back.
    _ParamsReread();
}

uint32_t OZPlugin::SubPluginSet(const OZStrW& arg_sName)
{
    if (!_aiAudioPlugin || !_pEngine)
        return 0;
    // The plug-in's channel layout changes: the audio thread stays out meanwhile.
    WINAL::IWinAL& rLayer = _pEngine->AL();
    rLayer.Lock();
    OZState& rState = GetPluginState();
    // A held state keeps the name it belongs to until a sub-plugin has replaced it.
    if (!_bStateHeld)
        rState.sSubPluginName = arg_sName;
    const uint32_t bLoaded = _aiAudioPlugin->SubPluginSet(arg_sName);
    // What the previous sub-plugin left in the blocks must not play again after a failed switch.
    for (WINAL::OZAudioBlock& rBlock : _vOutputs)
    {
        if (float* pfSamples = rBlock.Samples())
            std::memset(pfSamples, 0, rBlock.Frames() * sizeof(float));
    }
    if (bLoaded && _bStateHeld && !_SubPluginMissing(arg_sName))
    {
        _bStateHeld = 0;
        rState.sSubPluginName = arg_sName;
    }
    if (bLoaded)
    {
        _PanelDestroy();
        rState.nStereoInL = 0;
        rState.nStereoInR = 1;
        rState.nStereoOutL = 0;
        rState.nStereoOutR = 1;
        rState.nRoutingDefault = OZState::kRoutingDefaultBoth;
        rState.nMidiInChannel = -1;
        _PresetMenuBuild();
    }
    rLayer.Unlock();
    return bLoaded;
}

void OZPlugin::OnEngineSwitch(const OZAudioEngine& arg_rEngine)
{
    WINAL::OZAudioBlocksResize(_vInputs, _nInputCount, WINAL::kMaxBlockSize);
    WINAL::OZAudioBlocksResize(_vOutputs, _nOutputCount, WINAL::kMaxBlockSize);
    SampleRateSet(arg_rEngine.AL().SampleRate());
}

const IDevice::INFO* OZPlugin::GetInfo()
{
    return _aiAudioPlugin ? &_aiAudioPlugin->PathGet() : nullptr;
}

void OZPlugin::Reset()
{
    OZState& rState = GetPluginState();
    for (OZVCWheel* pBinding : {&rState.wheelVol, &rState.wheelPan, &rState.wheelMix})
    {
        if (OZWheel* pWheel = pBinding->GetControl())
            pWheel->SetValue(pWheel->GetDefault(), 0);
    }
    rState.GetPower().Reapply();
}

void OZPlugin::SampleRateSet(uint32_t arg_nSampleRate)
{
    if (_aiAudioPlugin)
        _aiAudioPlugin->SampleRateSet(arg_nSampleRate);
}

// ------------------------------------------------------------------ channel selectors

void OZPlugin::_ChannelSelectorsBuild()
{
    const IDevice::INFO& rInfo = _aiAudioPlugin->PathGet();
    _nInputCount = rInfo.nInputs;
    _nOutputCount = rInfo.nOutputs;

    // The stored selections stay as the user chose them, whatever the counts: a plug-in may pass
    // through fewer channels (or none) and come back, and a save meanwhile writes the user's routing.
    // A selection beyond the current count is silence until the count reaches it again (Process finds
    // no block for it).
    OZState& rState = GetPluginState();
    std::atomic<int32_t>* apSelections[4] = {&rState.nStereoInL, &rState.nStereoInR, &rState.nStereoOutL,
                                             &rState.nStereoOutR};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const uint32_t nCount = i < 2 ? _nInputCount : _nOutputCount;
        const uint32_t nSide = i < 2 ? OZState::kRoutingDefaultInputs : OZState::kRoutingDefaultOutputs;
        const int32_t nSelection = apSelections[i]->load();
        // Below -1 no user chose anything (a damaged file): none. The defaults are fitted once to the
        // plug-in's channels, each side once it has any: a selection beyond them takes the last one
        // (the arithmetic is unsigned: -1 + 1 is 0). A side without channels fits nothing: it keeps
        // its defaults, silent, until channels come (fitted to none, they would be none for good).
        if (nSelection < -1)
            apSelections[i]->store(-1);
        else if ((rState.nRoutingDefault & nSide) && nCount)
            apSelections[i]->store(static_cast<int32_t>(std::min(static_cast<uint32_t>(nSelection) + 1, nCount)) - 1);
    }
    if (_nInputCount)
        rState.nRoutingDefault &= ~static_cast<uint32_t>(OZState::kRoutingDefaultInputs);
    if (_nOutputCount)
        rState.nRoutingDefault &= ~static_cast<uint32_t>(OZState::kRoutingDefaultOutputs);

    if (OZGroup* pGroup = GetControl<OZGroup>("group_Selectors"))
        pGroup->GetTitle()->SetText(
            OZLoc::Text(L"device_channels", OZString::UIntToStr(_nInputCount), OZString::UIntToStr(_nOutputCount)));
    _SelectorSemicolonsUpdate();

    for (uint32_t i = 0; i < 4; ++i)
    {
        const int32_t nSelection = apSelections[i]->load();
        if (OZSSEG* pReadout = GetControl<OZSSEG>(kSelectorReadouts[i]))
        {
            pReadout->Clear();
            if (_ShownSelection(i) != -1)
                pReadout->SetNumber(nSelection + 1);
        }
        OZWheel* pWheel = GetControl<OZWheel>(kSelectorWheels[i]);
        if (!pWheel)
            continue;
        const uint32_t nCount = i < 2 ? _nInputCount : _nOutputCount;
        if (nCount == 0)
        {
            pWheel->SetEnabled(0);
            continue;
        }
        pWheel->SetEnabled(1);
        // A selection beyond the count stands at the wheel's end, silently: turning it chooses anew.
        pWheel->SetValue(Clamp01(static_cast<float>(nSelection + 1) / static_cast<float>(nCount)), 1);
        // Connect adds nothing when the wheel lists the delegate already.
        OZMethodValue1UD<OZPlugin, float, eSelector>::Connect(pWheel->_evValue, this, &OZPlugin::_OnChannelSelector, i);
    }
}

void OZPlugin::_OnChannelSelector(float arg_fValue, eSelector arg_eSelector)
{
    const uint32_t nCount = arg_eSelector < eSelectorOutL ? _nInputCount : _nOutputCount;
    // The wheel stands at (selection + 1) / count; the small allowance keeps a value that float
    // rounding put just below its step on that step.
    const double fSteps = static_cast<double>(nCount) * static_cast<double>(Clamp01(arg_fValue)) + 1e-4;
    const uint32_t n = std::min(static_cast<uint32_t>(fSteps), nCount);
    if (OZSSEG* pReadout = GetControl<OZSSEG>(kSelectorReadouts[arg_eSelector]))
    {
        if (n == 0)
            pReadout->Clear();
        else
            pReadout->SetNumber(static_cast<int32_t>(n));
    }
    OZState& rState = GetPluginState();
    std::atomic<int32_t>* apSelections[4] = {&rState.nStereoInL, &rState.nStereoInR, &rState.nStereoOutL,
                                             &rState.nStereoOutR};
    apSelections[arg_eSelector]->store(static_cast<int32_t>(n) - 1);
    _SelectorSemicolonsUpdate();
    Actions::Touch();
}

void OZPlugin::_SelectorSemicolonsUpdate()
{
    if (OZImage* pIn = GetControl<OZImage>("img_selector_semicolon_in"))
        pIn->SetVisible(_ShownSelection(eSelectorInL) != -1 && _ShownSelection(eSelectorInR) != -1 ? 1 : 0);
    if (OZImage* pOut = GetControl<OZImage>("img_selector_semicolon_out"))
        pOut->SetVisible(_ShownSelection(eSelectorOutL) != -1 && _ShownSelection(eSelectorOutR) != -1 ? 1 : 0);
}

int32_t OZPlugin::_ShownSelection(uint32_t arg_nSelector)
{
    const OZState& rState = GetPluginState();
    const std::atomic<int32_t>* apSelections[4] = {&rState.nStereoInL, &rState.nStereoInR, &rState.nStereoOutL,
                                                   &rState.nStereoOutR};
    const bool bInput = arg_nSelector < 2;
    const uint32_t nSide = bInput ? OZState::kRoutingDefaultInputs : OZState::kRoutingDefaultOutputs;
    if ((bInput ? _nInputCount : _nOutputCount) == 0 && (rState.nRoutingDefault & nSide))
        return -1;
    return apSelections[arg_nSelector]->load();
}
