#include "support/OZDeviceHarness.h"

#include "app/OZApplication.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/system/OZSettingsStore.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZSkin.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"
#include "support/OZTestUiRoot.h"

#include <windows.h>

#include <algorithm>

namespace DeviceTest {

OZStrW RootFolder()
{
    return OZTestFolder::Root();
}

OZStrW DataPath(const OZStrW& arg_sRelative)
{
    return RootFolder() + L"tests\\data\\" + arg_sRelative;
}

OZDeviceHarness::OZDeviceHarness(uint32_t arg_nInputs, uint32_t arg_nOutputs) : _engine(&_hook, nullptr)
{
    _piRoot = UiTest::NewRoot();
    _piWinGL = GuiTest::MakeFakeWinGL();
    _piRoot->SetRenderer(OZAutoInterface<WINGL::IWinGL>(_piWinGL));
    _piRenderer = UiTest::NewRenderer(_piRoot);
    OZControl* pParent = new OZControl(nullptr);
    _piParent = OZAutoInterface<OZControl>(pParent);
    pParent->Release();
    _piParent->SetBounds(0, 0, 400, 4000);
    _piParent->SetRenderer(_piRenderer);

    OZApplication::_sAppId = OZApplication::kAppId;   // documents carry it; the program sets it at start-up
    _sOldTemp = OZApplication::_sTempFolder;
    OZApplication::_sTempFolder = _tempFolder.Path();
    const OZStrW sRoot = RootFolder();
    OZSkin::Clear();
    OZXmlDocument styles = OZXmlDocument::New(sRoot + L"skins\\default\\styles.xml");
    OZSkin::LoadStyles(styles.GetRoot());
    OZLoc::SetFolder(sRoot + L"langs");
    OZLoc::SetLanguage(L"en");
    OZSettingsStore::SetFilePath(kTestDeviceSkin, DataPath(L"rack\\testdevice.xml"));
    OZSettingsStore::SetFilePath(kRackListSkin, DataPath(L"rack\\battery.xml"));
    OZSettingsStore::SetFilePath(OZInput::kSkinId, sRoot + L"skins\\default\\devices\\input.xml");
    OZSettingsStore::SetFilePath(OZOutput::kSkinId, sRoot + L"skins\\default\\devices\\output.xml");
    // Racks build their panels in the rack list's control "battery".
    OZControl* pBattery = new OZControl(Parent());
    pBattery->Release();
    pBattery->SetBounds(0, 0, 400, 4000);
    OZWinUIContext::_sDefault.RegisterControl("battery", pBattery);
    _pBattery = pBattery;

    SwitchDriver(L"Test One", arg_nInputs, arg_nOutputs);
}

OZDeviceHarness::~OZDeviceHarness()
{
    // A harness made inside a host link stays on the engine's built-in layer: no test layer runs.
    if (auto* pLayer = dynamic_cast<OZTestLayer*>(&_engine.AL()))
        pLayer->StopThread();
    ReleasePass();
    Actions::Clear();
    ReleasePass();
    OZWinUIContext::_sDefault.UnregisterControl(_pBattery);
    OZApplication::_sTempFolder = _sOldTemp;
    OZControl::_pHovered = OZControl::_pCaptured = OZControl::_pDragTarget = nullptr;
}

void OZDeviceHarness::SwitchDriver(const OZStrW& arg_sName, uint32_t arg_nInputs, uint32_t arg_nOutputs)
{
    OZTestLayer::OZChannels channels(arg_nInputs, arg_nOutputs);
    _engine.Switch(WINAL::DRIVER(arg_sName, OZTestLayer::kType), 48000, 256);
}

OZAutoInterface<OZTestDevice> OZDeviceHarness::NewTestDevice(const OZTestDevice::OZState& arg_rState,
                                                             const IDevice::EVENTS* arg_pEvents, OZControl* arg_pParent)
{
    IDevice* piDevice = IDevice::Create(&_engine, &arg_rState, arg_pParent ? arg_pParent : Parent(), arg_pEvents);
    OZAutoInterface<OZTestDevice> piTest(dynamic_cast<OZTestDevice*>(piDevice));
    if (piDevice)
        piDevice->Release();
    return piTest;
}

OZAutoInterface<OZRack> OZDeviceHarness::NewRack(const OZVector<const IDevice::IState*>* arg_pvpiStates,
                                                 const OZStrW& arg_sId, const OZRack::HOOKS& arg_rHooks)
{
    OZRack* pRack = new OZRack(nullptr, &_engine, arg_rHooks, nullptr, arg_pvpiStates, arg_sId);
    OZAutoInterface<OZRack> piRack(pRack);
    pRack->Release();
    return piRack;
}

void OZDeviceHarness::ReleasePass()
{
    // A message of the thread's own, handled as the run loop handles every message.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        OZWinUI::HandleMessage(msg, nullptr);
}

WINAL::OZAudioBlocks Pair(uint32_t arg_nFrames, float arg_fLeft, float arg_fRight)
{
    WINAL::OZAudioBlocks vBlocks = Blocks(2, arg_nFrames, 0.0f);
    std::fill(vBlocks[0].Samples(), vBlocks[0].Samples() + arg_nFrames, arg_fLeft);
    std::fill(vBlocks[1].Samples(), vBlocks[1].Samples() + arg_nFrames, arg_fRight);
    return vBlocks;
}

WINAL::OZAudioBlocks Blocks(uint32_t arg_nCount, uint32_t arg_nFrames, float arg_fFirst)
{
    WINAL::OZAudioBlocks vBlocks;
    WINAL::OZAudioBlocksResize(vBlocks, arg_nCount, arg_nFrames);
    for (uint32_t i = 0; i < arg_nCount; ++i)
        std::fill(vBlocks[i].Samples(), vBlocks[i].Samples() + arg_nFrames, arg_fFirst + static_cast<float>(i));
    return vBlocks;
}

WINAL::OZAudioBlocks Silence(uint32_t arg_nCount, uint32_t arg_nFrames)
{
    WINAL::OZAudioBlocks vBlocks;
    WINAL::OZAudioBlocksResize(vBlocks, arg_nCount, arg_nFrames);
    return vBlocks;
}

OZAudioEngine::TIMEINFO Time(uint32_t arg_nFrames)
{
    OZAudioEngine::TIMEINFO sTime;
    sTime.nFrames = arg_nFrames;
    sTime.fSampleRate = 48000.0;
    sTime.fTempo = 120.0;
    // A transport plug-ins may be told of: a whole signature, as the product's is.
    sTime.fTimeSigNumerator = 4.0;
    sTime.fTimeSigDenominator = 4.0;
    return sTime;
}

}   // namespace DeviceTest
