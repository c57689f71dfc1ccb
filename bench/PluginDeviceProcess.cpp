// The plug-in devices' own cost per 256-frame block at 48 kHz: OZPlugin::Process around the VST 2 gain
// test plug-in (routing, balance, mix, volume, meters) against the host's own Process and a memcpy of
// the block, and OZDX::Process around the test DirectShow filter against its host's Process. The
// devices are built headless, as the device tests build them (recording graphics fake, default skin),
// so the program runs from the repository: the build folder must be <root>\build.
#include "audio/OZAudioBlock.h"
#include "core/system/OZSettingsStore.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/devices/OZDX.h"
#include "plugins/devices/OZPluginState.h"
#include "plugins/devices/OZVST2.h"

#include "support/OZBench.h"
#include "support/OZDeviceHarness.h"
#include "support/OZHostBench.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kFrames = 256;

template <class D>
OZAutoInterface<D> Make(DeviceTest::OZDeviceHarness& arg_rHarness, const IDevice::IState& arg_riState)
{
    IDevice* piDevice = IDevice::Create(&arg_rHarness.Engine(), &arg_riState, arg_rHarness.Parent(), nullptr);
    OZAutoInterface<D> piTyped(dynamic_cast<D*>(piDevice));
    if (piDevice)
        piDevice->Release();
    return piTyped;
}

using PFNGETCLASSOBJECT = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, void**);

// The test filter's class, registered with COM for this process.
DWORD RegisterTestFilter(HMODULE arg_hModule)
{
    auto pfnGetClassObject =
        reinterpret_cast<PFNGETCLASSOBJECT>(reinterpret_cast<void*>(GetProcAddress(arg_hModule, "DllGetClassObject")));
    CLSID sClass = {};
    CLSIDFromString(L"{00000008-0F56-11D2-9887-00A0C969725B}", &sClass);
    IUnknown* piFactory = nullptr;
    if (!pfnGetClassObject || FAILED(pfnGetClassObject(sClass, IID_IUnknown, reinterpret_cast<void**>(&piFactory))))
        return 0;
    DWORD nRegistration = 0;
    CoRegisterClassObject(sClass, piFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &nRegistration);
    piFactory->Release();
    return nRegistration;
}

}   // namespace

int main()
{
    // The harness finds the repository two folders above the current one.
    const std::wstring sBuild = OZTestFolder::BuildFolder();
    SetCurrentDirectoryW((sBuild + L"..\\tests\\plugindevices").c_str());
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    DeviceTest::OZDeviceHarness harness(2, 2);
    const OZStrW sSkins = DeviceTest::RootFolder() + L"skins\\default\\";
    OZSettingsStore::SetFilePath(OZPlugin::kSkinVST2, sSkins + L"devices\\vst2.xml");
    OZSettingsStore::SetFilePath(OZPlugin::kSkinDX, sSkins + L"devices\\dxi.xml");
    OZSettingsStore::SetFilePath(OZVST::kSkinEditor, sSkins + L"forms\\vst2editor.xml");

    const OZAudioEngine::TIMEINFO sTime = DeviceTest::Time(kFrames);
    WINAL::OZAudioBlocks vRack = DeviceTest::Pair(kFrames, 0.2f, 0.4f);
    WINAL::OZAudioBlocks vCopy = DeviceTest::Pair(kFrames, 0.0f, 0.0f);
    OZBench::Report("memcpy of the block (2 x 256 frames)",
                    OZBench::Measure(
                        [&] {
                            for (size_t i = 0; i < 2; ++i)
                                std::memcpy(vCopy[i].Samples(), vRack[i].Samples(), kFrames * sizeof(float));
                            OZBench::Keep(vCopy[0].Samples()[0]);
                        },
                        10000),
                    "ns/block");

    // VST 2: the device around the gain plug-in against the host alone.
    OZVST2::OZStateEx vst2(sBuild + L"vst2-plugins\\TestVst2Gain.dll");
    vst2.nEditorExtVis = 0;
    auto piVst2 = Make<OZVST2>(harness, vst2);
    if (!piVst2)
    {
        std::printf("The gain test plug-in did not load (build the tests first)\n");
        return 1;
    }
    piVst2->GetPluginState().wheelMix.GetControl()->SetValue(0.5f, 0);
    piVst2->GetPluginState().wheelPan.GetControl()->SetValue(0.25f, 0);
    WINAL::OZAudioBlocks vIn = DeviceTest::Pair(kFrames, 0.2f, 0.4f);
    WINAL::OZAudioBlocks vOut = DeviceTest::Pair(kFrames, 0.0f, 0.0f);
    const OZAutoInterface<WINAL::IAudioPlugin>& piGain = piVst2->GetPlugin();
    OZBench::CompareHostWithDirect(
        "OZPlugin::Process around TestVst2Gain", "VST 2 host Process alone", "device overhead", kFrames,
        [&] {
            piVst2->Process(vRack, sTime);
            OZBench::Keep(vRack[0].Samples()[0]);
        },
        [&] { piGain->Process(vIn, vOut, sTime); });

    // DirectX: the device around the test filter against the host alone.
    const HMODULE hFilter = LoadLibraryW((OZTestFolder::BuildFolder() + L"tests\\NorvaneTestFilter.dll").c_str());
    const DWORD nRegistration = hFilter ? RegisterTestFilter(hFilter) : 0;
    if (!nRegistration)
    {
        std::printf("The test filter did not register (build the tests first)\n");
        return 1;
    }
    {
        const OZPlugin::OZState dx(OZStrW(L"C:\\Plugins\\Filter.dll"));
        auto piDX = Make<OZDX>(harness, dx);
        if (!piDX)
        {
            std::printf("The DirectX device did not come up\n");
            return 1;
        }
        piDX->GetPluginState().wheelVol.GetControl()->SetValue(0.5f, 0);
        const OZAutoInterface<WINAL::IAudioPlugin>& piFilter = piDX->GetPlugin();
        WINAL::OZAudioBlocks vNone;
        OZBench::CompareHostWithDirect(
            "OZDX::Process around the test filter", "DirectX host Process alone", "device overhead", kFrames,
            [&] {
                piDX->Process(vRack, sTime);
                OZBench::Keep(vRack[0].Samples()[0]);
            },
            [&] { piFilter->Process(vIn, vNone, sTime); });
    }
    CoRevokeClassObject(nRegistration);
    return 0;
}
