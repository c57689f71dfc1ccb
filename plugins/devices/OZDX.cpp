// The DirectX device and its row in the device factory.
#include "plugins/devices/OZDX.h"

#include "core/objects/OZMethod.h"
#include "core/system/OZStartupOrder.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZPeakMeter.h"
#include "plugins/devices/OZPluginState.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"
#include "rack/modules/OZModuleSupport.h"

#include <algorithm>

OZ_DEVICE_FAMILY(DX)

namespace {

// Any plug-in state the classes before it did not take: a plain one, read for the type "dx".
const OZDeviceFactory::OZRow<OZDX, OZPlugin::OZState>
    g_rowDX OZ_STARTUP(OZ_STARTUP_PLUGINS)(OZDeviceFactory::kOrderPlugin, "dx", 1, &OZPlugin::OZState::PathOf);

}   // namespace

OZDX::OZDX(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
           const IDevice::EVENTS* arg_pEvents)
    : OZPlugin(kInterfaceDX, arg_pEngine, arg_pParent, new OZState(arg_rState), arg_pEvents)
{
    OZState& rState = GetPluginState();
    rState.sType = "dx";
    if (!_CreatePlugin(WINAL::kPluginDX))
        return;
    _aiAudioPlugin->PresetSet(rState.nPreset);
    if (rState.sChunk.IsEmpty())
    {
        WINAL::IAudioPlugin::VALUES sValues;
        sValues.pfValues = rState.vfParams.data();
        sValues.nCount = rState.vfParams.size();
        _aiAudioPlugin->ParamSetAll(sValues);
    }
    else
        _aiAudioPlugin->StateSet(rState.sChunk);

    const uint32_t bExpanded = rState.GetExpanded();
    _BuildPanel(kSkinDX, arg_pParent, kPanelClipLeds | kPanelPowerLed);
    rState.SetExpanded(bExpanded);
    // The filter's window, when it has one, has no owner.
    if (OZButton* pShow = GetControl<OZButton>("btn_showpanel"))
        pShow->_evClick.Add(OZMethod<OZDX, HWND>::Create(this, &OZDX::_OnShowPanel), 0);
    _WheelsResolve();
    if (arg_pEngine)
        _aiAudioPlugin->SampleRateSet(arg_pEngine->AL().SampleRate());
    _bValid = 1;
}

void OZDX::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (!IsPowerOn() || !_aiAudioPlugin)
        return;
    uint32_t nFrames = arg_rTime.nFrames;
    for (const WINAL::OZAudioBlock& rBlock : arg_rvBlocks)
        nFrames = std::min(nFrames, rBlock.Samples() ? rBlock.Frames() : 0u);
    OZAudioEngine::TIMEINFO sTime = arg_rTime;
    sTime.nFrames = nFrames;
    _aiAudioPlugin->Process(arg_rvBlocks, _vOutputs, sTime);

    // The outputs, when there are any, reach only as far as their blocks hold.
    const OZState& rState = GetPluginState();
    WINAL::OZAudioBlock* pOutL = _vOutputs.size() > 0 ? &_vOutputs[0] : nullptr;
    WINAL::OZAudioBlock* pOutR = _vOutputs.size() > 1 ? &_vOutputs[1] : nullptr;
    if (pOutL && pOutR)
        OZModules::Balance(*pOutL, *pOutR, rState.wheelPan.GetValue(), nFrames);
    const float fMix = rState.wheelMix.GetValue();
    WINAL::OZAudioBlock* apOutputs[2] = {pOutL, pOutR};
    for (size_t i = 0; i < 2 && i < arg_rvBlocks.size(); ++i)
    {
        if (!apOutputs[i])
            continue;
        WINAL::OZAudioBlock& rRack = arg_rvBlocks[i];
        const uint32_t n = OZModules::Frames(nFrames, &rRack, apOutputs[i]);
        rRack.Scale(1.0f - fMix, n);
        rRack.MixAdd(*apOutputs[i], n, fMix);
    }

    const float fVol = rState.wheelVol.GetValue();
    // The first block feeds "peakl", the second "peakr", further blocks no meter.
    OZPeakMeter* apMeters[2] = {GetMeterL(), GetMeterR()};
    for (size_t i = 0; i < arg_rvBlocks.size(); ++i)
    {
        arg_rvBlocks[i].Scale(fVol, nFrames);
        if (i < 2 && apMeters[i])
            apMeters[i]->SetLevel(arg_rvBlocks[i].Peak(nFrames));
    }
}
