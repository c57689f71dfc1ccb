// The plug-in device panels drawn in a real window by the CPU back end with the default skin's
// pictures, saved beside the test program for people to look at: device-vst2.png (the shell with its
// sub-plugin list open), device-vst3.png, device-dx.png, device-rewire.png and
// device-genericpanel.png (the seven-parameter panel over its device). The checks ask only that
// each picture shows a drawn panel.
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "gui/OZDockable.h"
#include "gui/OZFrame.h"
#include "gui/controls/OZComboBox.h"
#include "rewire/ReWireAbi.h"

#include "../directx/filter/TestFilterControl.h"
#include "../rewire/library/TestReWireControl.h"
#include "PluginDeviceTestSupport.h"
#include "support/OZTestModule.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using PFNGETCLASSOBJECT = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, void**);

// A window on the CPU back end whose client holds one device panel at (10, 10).
class OZPanelWindow
{
public:
    // The order here matters: the window exists and is shown before the CPU back end is made on
    // its handle, and the harness's renderer is swapped before a device is made. The harness is
    // kept by reference, so it must be declared before the window and outlive it.
    OZPanelWindow(PluginDeviceTest::OZPluginHarness& arg_rHarness, int32_t arg_nWidth, int32_t arg_nHeight)
        : _rHarness(arg_rHarness)
    {
        auto* pWindow = new OZFormOS(arg_rHarness.harness.Renderer());
        piWindow = OZAutoInterface<OZFormOS>(pWindow);
        // The smart pointer holds the window from here on, so the reference that came with new is
        // given back.
        pWindow->Release();
        pWindow->SetFramed(0);
        pWindow->SetBounds(20, 20, arg_nWidth, arg_nHeight);
        pWindow->Validate();
        ShowWindow(pWindow->GetHwnd(), SW_SHOW);
        WindowTest::KeepOnTop(pWindow->GetHwnd());
        piGL = WINGL::CreateWinGL(WINGL::eAPI_CPU, pWindow->GetHwnd(), 1);
        // A constructor cannot use the fatal assertions of GoogleTest, so a failed back end just
        // leaves piGL null. The tests therefore assert window.piGL before they make a device.
        if (piGL)
        {
            arg_rHarness.harness.Root().SetRenderer(piGL);
            piGL->GetSurfaceServer()->SetImageFiles(
                OZVector<OZStrW>{DeviceTest::RootFolder() + L"skins\\default\\images.xml"});
        }
        pHolder = new OZControl(pWindow->GetFrame().GetClient());
        // The parent control keeps the holder alive after this release. pHolder is then a plain
        // pointer that is good only while the window exists.
        pHolder->Release();
        // A margin of 10 on each side: a 500 x 260 window gives a holder of 480 x 240.
        pHolder->SetBounds(10, 10, arg_nWidth - 20, arg_nHeight - 20);
    }
    // The window is dropped here by hand, before the members are destroyed, so piGL is still held
    // while it closes. The messages left over are pumped after that, so they do not reach the next
    // test's window.
    ~OZPanelWindow()
    {
        piWindow = nullptr;
        WindowTest::PumpFor(0, WindowTest::kRunLoop);
        WindowTest::TakeQuit();
    }

    // The device the factory makes of the state, its panel in the window.
    template <class D> OZAutoInterface<D> Make(const IDevice::IState& arg_riState)
    {
        // Same steps as the harness's own Make, but with the holder in the real window as the
        // parent, so the panel is drawn on screen.
        IDevice* piDevice = IDevice::Create(&_rHarness.harness.Engine(), &arg_riState, pHolder, nullptr);
        OZAutoInterface<D> piTyped(dynamic_cast<D*>(piDevice));
        // When the device is not a D, the cast gives null and this release lets the device go. The
        // caller then sees null, as it does when nothing was created.
        if (piDevice)
            piDevice->Release();
        return piTyped;
    }

    // Draws until the holder's area is mostly painted, saves the picture and answers whether it was.
    bool Save(const wchar_t* arg_pszName)
    {
        piWindow->OnActivate();
        int32_t nWidth = 0, nHeight = 0;
        std::vector<uint32_t> vPixels;
        const bool bDrawn = WindowTest::PumpUntil(
            [&] {
                vPixels = WindowTest::Capture(piWindow->GetHwnd(), nWidth, nHeight);
                // The panel's top left corner area: the device's background, not the window's black.
                size_t nPainted = 0;
                // The sample starts at 12, two pixels inside the holder's corner at 10, and covers
                // 88 rows of 228 columns. The windows made below are at least 500 x 130, so the
                // size limits do not cut it short.
                for (int32_t y = 12; y < 100 && y < nHeight; ++y)
                {
                    for (int32_t x = 12; x < 240 && x < nWidth; ++x)
                        nPainted += (vPixels[static_cast<size_t>(y) * nWidth + x] & 0xFFFFFF) != 0 ? 1 : 0;
                }
                // Three quarters of the 20064 sampled pixels, so more than 15048 must differ from
                // black. The mask above leaves out the top byte, which is not colour.
                return nPainted > 228 * 88 * 3 / 4;
            },
            15000, WindowTest::kRunLoop);
        // The panel gets another 300 ms of messages and is captured again, so the saved picture is
        // later than the one that was judged. It is saved after a timeout too, which leaves
        // something to look at when the check fails.
        WindowTest::PumpFor(300, WindowTest::kRunLoop);
        vPixels = WindowTest::Capture(piWindow->GetHwnd(), nWidth, nHeight);
        WindowTest::SavePixels(arg_pszName, nWidth, nHeight, vPixels);
        // Kept for LightPixelsIn, which reads this copy and not the live window.
        vLastPixels = vPixels;
        nLastWidth = nWidth;
        return bDrawn;
    }
    // Light pixels (text) of the last saved picture inside the control's place.
    int LightPixelsIn(OZControl* arg_pControl) const
    {
        // The bounds supply only the size here. The place comes from the centre in window
        // coordinates, because the picture is of the whole window.
        const OZPoint pt = WindowTest::CentreInWindow(arg_pControl);
        const OZRect& rc = *arg_pControl->GetBounds();
        int nCount = 0;
        for (int32_t y = pt.y - rc.height / 2; y < pt.y + rc.height / 2; ++y)
            for (int32_t x = pt.x - rc.width / 2; x < pt.x + rc.width / 2; ++x)
            {
                const size_t i = static_cast<size_t>(y) * static_cast<size_t>(nLastWidth) + static_cast<size_t>(x);
                // An index past the picture counts as dark. Before the first Save the copy is
                // empty and the count is 0 for any control, so a check for 0 means something only
                // after a Save.
                const uint32_t n = i < vLastPixels.size() ? vLastPixels[i] : 0;
                // Light means that each of the three colour bytes is above 160, so a strongly
                // coloured pixel with one dark channel is not counted.
                nCount += (n & 0xFF) > 0xA0 && (n >> 8 & 0xFF) > 0xA0 && (n >> 16 & 0xFF) > 0xA0 ? 1 : 0;
            }
        return nCount;
    }

    OZAutoInterface<OZFormOS> piWindow;
    OZAutoInterface<WINGL::IWinGL> piGL;
    OZControl* pHolder = nullptr;
    std::vector<uint32_t> vLastPixels;
    int32_t nLastWidth = 0;

private:
    PluginDeviceTest::OZPluginHarness& _rHarness;
};

}   // namespace

TEST(PluginPanelsWindow, TheVst2ShellWithItsSubPluginList)
{
    // Locals are destroyed in reverse order: the device goes first, then the window and the
    // harness, and the module last, after the device that runs its code.
    Vst2Test::OZTestModule module{L"Shell"};
    PluginDeviceTest::OZPluginHarness harness;
    OZPanelWindow window(harness, 500, 260);
    ASSERT_TRUE(window.piGL);
    OZVST2::OZStateEx state(Vst2Test::PluginPath(L"Shell"));
    state.nEditorExtVis = 0;
    auto piDevice = window.Make<OZVST2>(state);
    ASSERT_TRUE(piDevice);
    OZComboBox* pSubPlugin = piDevice->GetControl<OZComboBox>("subplugin");
    ASSERT_NE(pSubPlugin, nullptr);
    // The second sub-plugin chosen in the list, as a click on its entry does.
    const OZVector<OZListView::IItem*> vpItems = pSubPlugin->GetMenu().GetList().GetItems();
    ASSERT_GE(vpItems.size(), 2u);
    vpItems[1]->Select(1);
    // Selecting the entry is followed by an explicit switch. The switch must answer 1, or the
    // pictures would show the wrong sub-plugin.
    ASSERT_EQ(piDevice->SubPluginSet(vpItems[1]->GetText()), 1u);
    EXPECT_TRUE(window.Save(L"device-vst2.png"));
    // The list is opened after the first picture, so the closed box and the open list are saved
    // separately. Save fetches a fresh capture each time.
    pSubPlugin->Open();
    EXPECT_TRUE(window.Save(L"device-vst2-list.png"));
}

TEST(PluginPanelsWindow, TheVst3Device)
{
    PluginDeviceTest::OZPluginHarness harness;
    OZPanelWindow window(harness, 500, 130);
    ASSERT_TRUE(window.piGL);
    // The state is filled in before Make, since the device is created from it.
    OZVST3::OZStateEx state(PluginDeviceTest::TestModulePath(L"Vst3TestOne.vst3"));
    state.nEditorExtVis = 0;
    state.nEditorIntVis = 0;
    auto piDevice = window.Make<OZVST3>(state);
    ASSERT_TRUE(piDevice);
    EXPECT_TRUE(window.Save(L"device-vst3.png"));
}

TEST(PluginPanelsWindow, TheDirectXDevice)
{
    OZTestModule filter{L"NorvaneTestFilter.dll"};
    ASSERT_TRUE(filter.IsLoaded());
    // COM must be initialised on this thread before a class object can be registered.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CLSID sClass = {};
    CLSIDFromString(TESTFILTER_CLSID_TEXT, &sClass);
    IUnknown* piFactory = nullptr;
    ASSERT_TRUE(SUCCEEDED(filter.Proc<PFNGETCLASSOBJECT>("DllGetClassObject")(sClass, IID_IUnknown,
                                                                              reinterpret_cast<void**>(&piFactory))));
    DWORD nRegistration = 0;
    // Registers the filter's factory for this process, so COM can create the class from the loaded
    // module without a registry entry.
    ASSERT_TRUE(
        SUCCEEDED(CoRegisterClassObject(sClass, piFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &nRegistration)));
    // COM holds its own reference to the factory until the registration is revoked.
    piFactory->Release();
    {
        // The inner scope ends the device, window and harness before the class is revoked below.
        PluginDeviceTest::OZPluginHarness harness;
        OZPanelWindow window(harness, 500, 130);
        ASSERT_TRUE(window.piGL);
        std::unique_ptr<OZPlugin::OZState> piState(OZPlugin::OZState::OZStateFromPath(L"C:\\Plugins\\Filter.dll"));
        auto piDevice = window.Make<OZDX>(*piState);
        ASSERT_TRUE(piDevice);
        EXPECT_TRUE(window.Save(L"device-dx.png"));
    }
    CoRevokeClassObject(nRegistration);
}

TEST(PluginPanelsWindow, TheReWireDevice)
{
    OZTestModule library{L"NorvaneTestReWire.dll"};
    ASSERT_TRUE(library.IsLoaded());
    HKEY hMachine = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-plugindevices\\Window", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &hMachine, nullptr);
    // From here on, this process's use of HKEY_LOCAL_MACHINE lands in the test key, so the key
    // created next does not touch the real machine settings.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, hMachine);
    HKEY hKey = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, ReWire::kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr);
    // The size is in bytes and includes the closing null: a path of 10 characters is stored as 22
    // bytes.
    RegSetValueExW(hKey, ReWire::kRegistryValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(library.Path().c_str()),
                   static_cast<DWORD>((library.Path().size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
    {
        // The device lives and dies inside this scope, while the registry is still redirected to
        // the test library.
        PluginDeviceTest::OZPluginHarness harness;
        OZPanelWindow window(harness, 500, 130);
        ASSERT_TRUE(window.piGL);
        auto piDevice = window.Make<OZReWire>(OZReWire::OZStateEx());
        ASSERT_TRUE(piDevice);
        // The default state is made into a device first and the instrument is chosen afterwards,
        // so the mix controls checked below must follow a switch on a live panel.
        piDevice->SubPluginSet(L"Test Synth");
        EXPECT_TRUE(window.Save(L"device-rewire.png"));
        // An instrument has no mix knob, and no label for it either.
        auto* pMix = piDevice->GetControl<OZControl>("mix");
        auto* pMixLabel = piDevice->GetControl<OZControl>("lbl_mix");
        ASSERT_TRUE(pMix && pMixLabel);
        EXPECT_FALSE(pMix->IsVisible());
        EXPECT_FALSE(pMixLabel->IsVisible());
        // Looks at the saved picture as well as the visibility flag: a label left painted on the
        // panel would show up as light pixels.
        EXPECT_EQ(window.LightPixelsIn(pMixLabel), 0) << "a label without its knob";
    }
    // Passing null gives the process the real machine hive back. This comes before the test key is
    // closed and its tree deleted.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    RegCloseKey(hMachine);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-plugindevices");
}

TEST(PluginPanelsWindow, TheGenericPanelOfSevenParameters)
{
    Vst2Test::OZTestModule module{L"Params7"};
    PluginDeviceTest::OZPluginHarness harness;
    OZPanelWindow window(harness, 500, 360);
    ASSERT_TRUE(window.piGL);
    // The state is used as it comes, unlike the shell's above, and the generic panel is expected
    // to be open without being asked for.
    auto piDevice = window.Make<OZVST2>(PluginDeviceTest::Vst2State(L"Params7"));
    ASSERT_TRUE(piDevice);
    ASSERT_NE(piDevice->GetGenericPanel(), nullptr);
    EXPECT_TRUE(piDevice->GetGenericPanel()->IsVisible());
    // Moves the second parameter before the picture is taken, so the panel is drawn with a value
    // set through its own control.
    piDevice->GetParamControls()[1]->SetValue(0.8f, 0);
    EXPECT_TRUE(window.Save(L"device-genericpanel.png"));
}
