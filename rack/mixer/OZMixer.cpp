// The mixer: construction, the form and its strips, selection, sends, solo, clear, the light and
// the pass loop.
#include "rack/mixer/OZMixer.h"

#include "WinGL/IFxBase.h"
#include "WinGL/IWinGL.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/IRenderer.h"
#include "gui/OZDockable.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZLamp.h"
#include "gui/controls/OZScrollBox.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/actions/OZActSelectChannel.h"
#include "rack/mixer/OZChannel.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

uint32_t OZMixer::s_bSoloRunning = 0;

namespace {

// The light's height over the strips, and the lamp's.
const float kLightZ = 200.0f;
const int32_t kLampHeight = 100;

}   // namespace

// ------------------------------------------------------------------ the select event

void OZMixer::OZOnChannelSelect::Fire(uint64_t arg_nUserValue)
{
    _pMixer->SelectChannel(reinterpret_cast<OZChannel*>(static_cast<uintptr_t>(arg_nUserValue)), 1);
}

void OZMixer::OZOnChannelSelect::Fire(OZChannel* arg_pChannel, uint64_t arg_nUserValue)
{
    _pMixer->SelectChannel(arg_pChannel, static_cast<uint32_t>(arg_nUserValue));
}

// ------------------------------------------------------------------ construction

OZMixer::OZMixer(OZForm* arg_pParent, OZAudioEngine* arg_pEngine, const OZAutoInterface<IEvent>& arg_piDeviceHook)
    : OZProductForm(kSkinMixer, arg_pParent, "mixer"), _pEngine(arg_pEngine), _piDeviceHook(arg_piDeviceHook)
{
    _vpChannels.reserve(kChannels);
    _pSelect = new OZOnChannelSelect(this);
    _piSelect = OZAutoInterface<IEvent>(_pSelect);
    _pSelect->Release();
    _piBattery =
        OZAutoInterface<OZBattery>(new OZBattery(arg_pParent, arg_pParent, arg_pEngine, _piSelect, arg_piDeviceHook));
    _piBattery->Release();
    _pBattery = _piBattery.PObject();

    _piLamp = OZAutoInterface<OZLamp>(new OZLamp("mixer"));
    _piLamp->Release();
    _piLamp->_nHeight = kLampHeight;
    _piLight = OZAutoInterface<OZMorphPointClass2<OZPoint>>(new OZMorphPointClass2<OZPoint>(this, OZPoint(0, 0)));
    _piLight->Release();

    _vHandlers = {
        {"rack_add", OZMethod<OZMixer>::Create(this, &OZMixer::RackAdd)},
        {"solo", OZMethodValue1UD<OZMixer, int, OZChannel*>::Create(this, &OZMixer::Solo)},
        {"send", OZMethodValue1UD<OZMixer, float, unsigned long>::Create(this, &OZMixer::_OnSend)},
    };
    for (const auto& rHandler : _vHandlers)
        OZWinUIContext::Register(rHandler.first, rHandler.second);
    OZMethod<OZMixer>::Connect(GetForm()->_evSize, this, &OZMixer::_OnSize);
}

OZMixer::~OZMixer()
{
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
        piLayer->Lock();
    _nChannels.store(0);
    if (piLayer)
        piLayer->Unlock();
    // The racks go first: they tell their channels.
    _pBattery = nullptr;
    _piBattery = nullptr;
    for (OZChannel* pChannel : _vpChannels)
        delete pChannel;
    _vpChannels.clear();
    OZMethod<OZMixer>::Disconnect(GetForm()->_evSize, this, &OZMixer::_OnSize);
    // Only the handlers still this mixer's: a later mixer may have taken a name over.
    for (const auto& rHandler : _vHandlers)
    {
        if (OZWinUIContext::Lookup(rHandler.first).PObject() == rHandler.second.PObject())
            OZWinUIContext::Unregister(rHandler.first);
    }
}

void OZMixer::BuildForm()
{
    OZDockable* pForm = GetForm();
    if (WINGL::IWinGL* piWinGL =
            pForm->GetRendererHolder().IsValid() ? pForm->GetRendererHolder()->GetWinGL() : nullptr)
    {
        const OZAutoInterface<WINGL::IFxBase> piFx = piWinGL->CreateEffect(WINGL::eFX_Phong, L"fxPhongBump.cgfx");
        _piFx = OZAutoInterface<WINGL::IFxPhong>::Cast(piFx.PObject());
        if (_piFx.IsValid())
        {
            _piFx->SetLightPosition(0.0f, 0.0f, kLightZ);
            OZSkin::RegisterFx("phongbump_mixer", piFx);
        }
    }
    OZXmlDocument doc = OZXmlDocument::New(OZSettingsStore::GetFilePath(static_cast<uint32_t>(GetSkinId())));
    const OZXmlElement root = doc.GetRoot();
    if (root.IsValid())
        pForm->ReadSkin(root, nullptr);
    // Without a strip skin or a holder no strip can be made: the mixer stays empty, as its check
    // logs.
    const OZXmlElement style = root.IsValid() ? root.FirstChild("channelstyle") : OZXmlElement();
    _strips = OZControlRef<OZControl>(nullptr, "mixer");
    BuildChannels(style, GetStripHolder());
    LayoutChannels();
    if (_pBattery)
        _pBattery->_SetupShading();
}

void OZMixer::BuildChannels(const OZXmlElement& arg_rStripStyle, OZControl* arg_pParent)
{
    if (!_vpChannels.empty())
        return;
    for (uint32_t i = 0; i < kChannels; ++i)
    {
        _vpChannels.push_back(new OZChannel(this, _pBattery, _pEngine, i, _piSelect, arg_rStripStyle, arg_pParent));
        _nChannels.store(i + 1, std::memory_order_release);
    }
}

OZControl* OZMixer::GetStripHolder()
{
    return _strips.Get();
}

void OZMixer::LayoutChannels()
{
    int32_t nX = 0;
    for (OZChannel* pChannel : _vpChannels)
    {
        OZContainer* pPanel = pChannel->GetPanel();
        if (!pPanel)
            continue;
        const OZRect rc = *pPanel->GetBounds();
        pPanel->Place(nX, 0, rc.width, rc.height);
        nX += rc.width;
    }
    if (auto* pBox = dynamic_cast<OZScrollBox*>(GetStripHolder()))
        pBox->SetExtent(nullptr);
}

// ------------------------------------------------------------------ selection

void OZMixer::SelectChannel(OZChannel* arg_pChannel, uint32_t arg_bAnimate)
{
    // Picking the channel that is picked already changes nothing a save writes: no history entry
    // (which would mark the project modified), only the racks shown again.
    if (arg_pChannel && arg_pChannel == _pActive)
    {
        _Select(arg_pChannel, arg_bAnimate);
        return;
    }
    auto* piAction = new OZActSelectChannel(this, _pActive, arg_pChannel, arg_bAnimate);
    piAction->Release();   // the history keeps its own
}

void OZMixer::_Select(OZChannel* arg_pChannel, uint32_t arg_bAnimate)
{
    if (!arg_pChannel)
        return;
    // No channel is active while the knobs change: their "send" handler then changes no send.
    _pActive = nullptr;
    for (OZChannel* pChannel : _vpChannels)
    {
        if (OZContainer* pPanel = pChannel->GetPanel())
            pPanel->SetState(pChannel == arg_pChannel ? 1 : 0);
        pChannel->SetSendLevel(arg_pChannel->GetSend(pChannel->GetIndex()));
        const uint32_t bShow = _ShowsSend(pChannel, arg_pChannel);
        if (OZWheel* pWheel = pChannel->GetState().wheelSend.GetControl())
            pWheel->SetVisible(bShow);
        if (OZRack* pRack = pChannel->GetRack(); pRack && pRack->GetInput())
            pRack->GetInput()->ShowSend(bShow);
    }
    _pActive = arg_pChannel;
    _SelectRackOf(arg_pChannel, arg_bAnimate);
}

uint32_t OZMixer::_ShowsSend(OZChannel* arg_pChannel, OZChannel* arg_pActive)
{
    if (!arg_pChannel)
        return 0;
    if (!arg_pActive)
    {
        const OZWheel* pWheel = arg_pChannel->GetState().wheelSend.GetControl();
        return pWheel && pWheel->IsVisible() ? 1 : 0;
    }
    return arg_pChannel != arg_pActive && arg_pChannel->NotReaching(arg_pActive->GetIndex()) ? 1 : 0;
}

// ------------------------------------------------------------------ commands

void OZMixer::Solo(int arg_nValue, OZChannel* arg_pChannel)
{
    if (s_bSoloRunning)
        return;
    s_bSoloRunning = 1;
    const uint32_t nChannels = GetChannelCount();
    for (uint32_t i = 0; i < nChannels; ++i)
    {
        OZChannel* pChannel = _vpChannels[i];
        const bool bThis = pChannel == arg_pChannel;
        pChannel->SetSolo(bThis && arg_nValue ? 1 : 0, !bThis && arg_nValue ? 1 : 0);
    }
    s_bSoloRunning = 0;
}

OZChannel* OZMixer::GetSoloed() const
{
    const uint32_t nChannels = GetChannelCount();
    for (uint32_t i = 0; i < nChannels; ++i)
    {
        if (_vpChannels[i]->GetState().switchSolo.GetValue() > 0)
            return _vpChannels[i];
    }
    return nullptr;
}

void OZMixer::_SoloReach(OZChannel* arg_pChannel, OZOutput* arg_pOutput)
{
    if (!arg_pChannel || !arg_pOutput)
        return;
    const OZChannel* pSoloed = GetSoloed();
    arg_pOutput->SetSilenced(pSoloed && pSoloed != arg_pChannel ? 1 : 0);
    // A rack saved soloed must not switch the mixer's solo off (nor on) by joining: its switch
    // only shows the channel's.
    const uint32_t bRunning = s_bSoloRunning;
    s_bSoloRunning = 1;
    arg_pOutput->GetOutputState().switchSolo.SetValue(pSoloed == arg_pChannel ? 1 : 0);
    s_bSoloRunning = bRunning;
}

void OZMixer::BeginLoadHold()
{
    if (_nLoadHolds.fetch_add(1, std::memory_order_acq_rel) != 0)
        return;
    // A pass that began before the hold may still be running: it ends before the load changes
    // anything, and every later pass finds the hold.
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
    {
        piLayer->Lock();
        piLayer->Unlock();
    }
}

void OZMixer::EndLoadHold()
{
    // Everything the load set happens before the pass that finds the hold gone.
    _nLoadHolds.fetch_sub(1, std::memory_order_acq_rel);
}

void OZMixer::_OnSend(float arg_fValue, unsigned long arg_nTarget)
{
    // SetSend refuses a send to the channel itself, outside the mixer or closing a cycle: a hidden
    // knob that MIDI turns changes nothing then.
    if (_pActive)
        _pActive->SetSend(static_cast<uint32_t>(arg_nTarget), arg_fValue);
}

void OZMixer::Clear()
{
    // The pointer and vector work in one bracket: the audio thread then sees every send, every
    // count and every rack gone at once. The racks die after it.
    OZVector<OZRack*> vpRacks;
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
        piLayer->Lock();
    _pActive = nullptr;
    for (OZChannel* pChannel : _vpChannels)
    {
        pChannel->GetState().vSends.clear();
        pChannel->_SetExpectedSends(0);
    }
    if (_pBattery)
        _pBattery->_TakeRacks(vpRacks);
    if (piLayer)
        piLayer->Unlock();
    if (_pBattery)
        _pBattery->_ReleaseRacks(vpRacks);
    // The knobs' "send" notifications find no active channel.
    for (OZChannel* pChannel : _vpChannels)
        pChannel->ResetState();
}

// ------------------------------------------------------------------ light

void OZMixer::_OnSize()
{
    const OZPoint pt(GetForm()->GetBounds()->width / 2, 0);
    _piLight->SetStart(pt);
    _piLight->SetCurrent(pt);
    _piLight->SetTarget(pt);
    OnMorph(*_piLight);
}

void OZMixer::OnMorph(OZMorphPointClass2<OZPoint>& arg_rMorph)
{
    const OZPoint& rpt = arg_rMorph.GetCurrent();
    if (_piFx.IsValid())
        _piFx->SetLightPosition(static_cast<float>(rpt.x), static_cast<float>(rpt.y), kLightZ);
    _piLamp->_nX = rpt.x;
    _piLamp->_nY = rpt.y;
    _piLamp->_nHeight = kLampHeight;
    GetForm()->Invalidate();
}

// ------------------------------------------------------------------ the pass loop

void OZMixer::Process(WINAL::OZAudioBlocks& arg_rvInputs, WINAL::OZAudioBlocks& arg_rvOutputs,
                      const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (IsLoadHeld())
        return;
    const uint32_t nChannels = _nChannels.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < nChannels; ++i)
        _vpChannels[i]->_StartBuffer();
    uint32_t nLeft = nChannels;
    while (nLeft)
    {
        uint32_t nRun = 0;
        for (uint32_t i = 0; i < nChannels; ++i)
        {
            OZChannel* pChannel = _vpChannels[i];
            if (!pChannel->IsDone() && pChannel->Process(arg_rvInputs, arg_rvOutputs, arg_rTime))
                ++nRun;
        }
        if (!nRun)
            break;
        nLeft -= nRun;
    }
    if (!nLeft)
        return;
    for (uint32_t i = 0; i < nChannels; ++i)
    {
        OZChannel* pChannel = _vpChannels[i];
        if (!pChannel->IsDone())
            pChannel->Process(arg_rvInputs, arg_rvOutputs, arg_rTime, 1);
    }
}
