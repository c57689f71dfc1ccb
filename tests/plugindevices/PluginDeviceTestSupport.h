#pragma once
// What the plug-in device tests share: the device harness with the plug-in device skins registered,
// a form that holds the device panels (the generic panel opens in it), the host's end of a VST 2
// host link, the project's test plug-ins by file, and devices made through the device factory from
// states.
#include "audio/OZWinALVST2.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZFormGL.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZSSEG.h"
#include "plugins/Vst2TestSupport.h"
#include "plugins/devices/OZDX.h"
#include "plugins/devices/OZPluginState.h"
#include "plugins/devices/OZReWire.h"
#include "plugins/devices/OZVST.h"
#include "plugins/devices/OZVST2.h"
#include "plugins/devices/OZVST3.h"
#include "support/OZDeviceHarness.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace PluginDeviceTest {

// A test module beside the test programs (the VST 3 modules, the filter, the ReWire library).
inline OZStrW TestModulePath(const wchar_t* arg_pszFile)
{
    return OZTestFolder::ProgramFolder() + arg_pszFile;
}

// What a one- or two-cell read-out shows: -1 when blank, else its number.
inline int32_t Shown(const OZSSEG& arg_rReadout)
{
    int32_t nNumber = -1;
    for (size_t i = 0; i < arg_rReadout.GetCellCount(); ++i)
    {
        const uint8_t nGlyph = arg_rReadout.GetGlyph(i);
        if (nGlyph < 10)
            nNumber = (nNumber < 0 ? 0 : nNumber * 10) + nGlyph;
    }
    return nNumber;
}

// The host's end of the link, set on this thread while the harness's engine is made, as the VST 2
// front end sets it on the application's thread: the engine made then is a hosted one. Whoever
// holds it makes the harness after it and then sets no link (HostLinkSet(nullptr)).
struct OZHostSide
{
    OZHostSide() { OZWinALVST2::HostLinkSet(&sLink); }
    OZWinALVST2::HOSTLINK sLink;
};

// The plug-in device skins of the default skin under their settings-store ids.
inline void RegisterSkins()
{
    const OZStrW sSkins = DeviceTest::RootFolder() + L"skins\\default\\";
    OZSettingsStore::SetFilePath(OZPlugin::kSkinVST2, sSkins + L"devices\\vst2.xml");
    OZSettingsStore::SetFilePath(OZPlugin::kSkinVST3, sSkins + L"devices\\vst3.xml");
    OZSettingsStore::SetFilePath(OZPlugin::kSkinDX, sSkins + L"devices\\dxi.xml");
    OZSettingsStore::SetFilePath(OZPlugin::kSkinReWire, sSkins + L"devices\\rewire.xml");
    OZSettingsStore::SetFilePath(OZVST::kSkinEditor, sSkins + L"forms\\vst2editor.xml");
}

// The harness of the device tests with a 900 x 700 form whose client holds the device panels: the
// generic panels open in that form, as they open in the main window.
class OZPluginHarness
{
public:
    OZPluginHarness() : harness(2, 2)
    {
        RegisterSkins();
        OZFormGL* pForm = new OZFormGL(nullptr, "", 0);
        piForm = OZAutoInterface<OZFormGL>(pForm);
        pForm->Release();
        pForm->SetRenderer(harness.Renderer());
        pForm->SetBounds(0, 0, 900, 700);
        pForm->GetFrame().GetClient()->SetBounds(0, 0, 900, 700);
    }
    ~OZPluginHarness()
    {
        DeviceTest::OZDeviceHarness::ReleasePass();
        piForm = nullptr;
        DeviceTest::OZDeviceHarness::ReleasePass();
    }
    OZPluginHarness(const OZPluginHarness&) = delete;
    OZPluginHarness& operator=(const OZPluginHarness&) = delete;

    OZControl* Parent() { return piForm->GetFrame().GetClient(); }

    // The device the factory makes of the state (null when it did not come up), its panel in the
    // form, seen as D.
    template <class D = OZPlugin> OZAutoInterface<D> Make(const IDevice::IState& arg_riState)
    {
        IDevice* piDevice = IDevice::Create(&harness.Engine(), &arg_riState, Parent(), nullptr);
        OZAutoInterface<D> piTyped(dynamic_cast<D*>(piDevice));
        if (piDevice)
            piDevice->Release();
        return piTyped;
    }

    DeviceTest::OZDeviceHarness harness;
    OZAutoInterface<OZFormGL> piForm;
};

// A new VST 2 state for a test plug-in variant ("Gain", "Shell", ...).
inline OZVST2::OZStateEx Vst2State(const wchar_t* arg_pszVariant)
{
    return OZVST2::OZStateEx(Vst2Test::PluginPath(arg_pszVariant));
}

// The "device" element the state writes, in a document of its own.
inline OZXmlElement Written(IDevice::IState& arg_riState)
{
    OZXmlElement element = OZXmlElement::Create("device");
    arg_riState.Save(element);
    return element;
}

// A state read back through the device factory from what the state writes.
inline IDevice::IState* RoundTrip(IDevice::IState& arg_riState)
{
    const OZXmlElement element = Written(arg_riState);
    return IDevice::CreateState(element);
}

// Every sample of the block's first frames equals the value (within float rounding).
inline ::testing::AssertionResult AllNear(const WINAL::OZAudioBlock& arg_rBlock, uint32_t arg_nFrames, float arg_fValue)
{
    for (uint32_t i = 0; i < arg_nFrames; ++i)
    {
        if (std::fabs(arg_rBlock.Samples()[i] - arg_fValue) > 1e-5f)
            return ::testing::AssertionFailure()
                   << "frame " << i << " is " << arg_rBlock.Samples()[i] << ", not " << arg_fValue;
    }
    return ::testing::AssertionSuccess();
}

}   // namespace PluginDeviceTest
