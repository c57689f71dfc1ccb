// The DirectX host with the test filter: the host is valid exactly when the filter class is
// registered with COM, passes no sound, offers nothing, and releases every object it took from the filter.
#include "audio/OZAudioBlock.h"
#include "filter/TestFilterControl.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/dx/OZAudioPluginDX.h"
#include "support/OZTestLog.h"
#include "support/OZTestModule.h"

#include <windows.h>

#include <dshow.h>
#include <gtest/gtest.h>

namespace {

using PFNGETCLASSOBJECT = HRESULT(STDMETHODCALLTYPE*)(REFCLSID, REFIID, void**);

// Loads the test filter module and registers its class with COM for this process only: test
// programs run side by side, and others must not find the class.
class DXHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_sModule.IsLoaded()) << "NorvaneTestFilter.dll not found beside the test program";
        _pfnObjects = _sModule.Proc<PFNTESTFILTEROBJECTS>("TestFilterObjects");
        _pfnCreated = _sModule.Proc<PFNTESTFILTERSCREATED>("TestFiltersCreated");
        _pfnGetClassObject = _sModule.Proc<PFNGETCLASSOBJECT>("DllGetClassObject");
        ASSERT_TRUE(_pfnObjects && _pfnCreated && _pfnGetClassObject);
        CLSIDFromString(TESTFILTER_CLSID_TEXT, &_sClass);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }
    void TearDown() override { Unregister(); }
    void Register()
    {
        IUnknown* piFactory = nullptr;
        ASSERT_TRUE(SUCCEEDED(_pfnGetClassObject(_sClass, IID_IUnknown, reinterpret_cast<void**>(&piFactory))));
        ASSERT_TRUE(SUCCEEDED(
            CoRegisterClassObject(_sClass, piFactory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &_nRegistration)));
        piFactory->Release();
    }
    void Unregister()
    {
        if (_nRegistration)
            CoRevokeClassObject(_nRegistration);
        _nRegistration = 0;
    }

    // Lists the filter among the installed DirectShow filters with an audio input and an audio
    // output pin (or takes it off the list), as a filter's installer does.
    void ListFilter(bool arg_bListed)
    {
        IFilterMapper2* piMapper = nullptr;
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                               reinterpret_cast<void**>(&piMapper))));
        if (!arg_bListed)
        {
            piMapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, _sClass);
            piMapper->Release();
            return;
        }
        const REGPINTYPES sType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
        REGFILTERPINS2 asPins[2] = {};
        asPins[0].nMediaTypes = 1;
        asPins[0].lpMediaType = &sType;
        asPins[1] = asPins[0];
        asPins[1].dwFlags = REG_PINFLAG_B_OUTPUT;
        REGFILTER2 sFilter = {};
        sFilter.dwVersion = 2;
        sFilter.dwMerit = MERIT_NORMAL;
        sFilter.cPins2 = 2;
        sFilter.rgPins2 = asPins;
        EXPECT_TRUE(SUCCEEDED(piMapper->RegisterFilter(_sClass, TESTFILTER_NAME, nullptr, &CLSID_LegacyAmFilterCategory,
                                                       nullptr, &sFilter)));
        piMapper->Release();
    }

    OZTestLog _sLog{L"NorvaneTest-directx", L"host"};
    OZTestModule _sModule{L"NorvaneTestFilter.dll"};
    PFNTESTFILTEROBJECTS _pfnObjects = nullptr;
    PFNTESTFILTERSCREATED _pfnCreated = nullptr;
    PFNGETCLASSOBJECT _pfnGetClassObject = nullptr;
    DWORD _nRegistration = 0;
    CLSID _sClass = {};
};

}   // namespace

TEST_F(DXHostTest, UnregisteredFilterClassGivesNoHost)
{
    Unregister();
    const OZStrW sPath = L"C:\\Plugins\\Some Filter.dll";
    EXPECT_FALSE(WINAL::LoadPlugin(sPath, WINAL::kPluginDX, 44100).IsValid());
    EXPECT_TRUE(_sLog.Has(OZLog::kWarning, L"piAudioPlugin -> Can't create AudioPlugin for \"" + sPath + L"\"",
                          L"WINAL::LoadPlugin"));
    EXPECT_EQ(_pfnObjects(), 0);
}

TEST_F(DXHostTest, RegisteredFilterGivesAHostThatOffersNothing)
{
    Register();
    const OZStrW sPath = L"C:\\Plugins\\Any Path.dll";
    {
        auto piHost = WINAL::LoadPlugin(sPath, WINAL::kPluginDX, 48000);
        ASSERT_TRUE(piHost.IsValid());
        auto* pHost = dynamic_cast<OZAudioPluginDX*>(piHost.PObject());
        ASSERT_NE(pHost, nullptr);
        EXPECT_EQ(pHost->FilterNameGet(), TESTFILTER_NAME);
        // Only the filter itself, its two pins and the registered class factory stay: the graph,
        // enumerators and types are gone.
        EXPECT_EQ(_pfnObjects(), 4);

        EXPECT_EQ(piHost->PathGet().sName, sPath);
        EXPECT_EQ(piHost->PathGet().nOutputs, 0u);
        EXPECT_TRUE(piHost->PresetsGet().empty());
        EXPECT_EQ(piHost->PresetGet(), -1);
        EXPECT_TRUE(piHost->ParamGetAll().empty());
        EXPECT_TRUE(piHost->SubPluginsGet().empty());
        EXPECT_EQ(piHost->PanelGet().bEditor, 0u);
        EXPECT_EQ(piHost->PanelSet(WINAL::IAudioPlugin::POSITION{}, nullptr), 0u);
        EXPECT_EQ(piHost->StateGet().Size(), 0u);

        // The outputs stay as they were.
        WINAL::OZAudioBlocks vInputs;
        WINAL::OZAudioBlocks vOutputs;
        WINAL::OZAudioBlocksResize(vInputs, 2, 64);
        WINAL::OZAudioBlocksResize(vOutputs, 2, 64);
        for (auto& rBlock : vInputs)
            for (uint32_t i = 0; i < 64; ++i)
                rBlock.Samples()[i] = 0.25f;
        for (auto& rBlock : vOutputs)
            for (uint32_t i = 0; i < 64; ++i)
                rBlock.Samples()[i] = 0.5f;
        OZAudioEngine::TIMEINFO sTime;
        sTime.nFrames = 64;
        piHost->Process(vInputs, vOutputs, sTime);
        for (const auto& rBlock : vOutputs)
            for (uint32_t i = 0; i < 64; ++i)
                ASSERT_EQ(rBlock.Samples()[i], 0.5f);
    }
    Unregister();
    EXPECT_EQ(_pfnObjects(), 0);
}

TEST_F(DXHostTest, ListedFilterIsEnumeratedAndReleased)
{
    Register();
    ListFilter(true);
    const int32_t nCreated = _pfnCreated();
    {
        auto piHost = WINAL::LoadPlugin(L"C:\\Plugins\\Listed.dll", WINAL::kPluginDX, 44100);
        ASSERT_TRUE(piHost.IsValid());
        // One filter bound through the installed list, one hosted; only the hosted one lives on.
        EXPECT_EQ(_pfnCreated() - nCreated, 2);
        EXPECT_EQ(_pfnObjects(), 4);
    }
    ListFilter(false);
    Unregister();
    EXPECT_EQ(_pfnObjects(), 0);
}

// A filter whose enumerators never run out: the host walks as many pins and media types as a real
// filter has, tells the cut once each, and still releases everything it took.
TEST_F(DXHostTest, EndlessEnumeratorsAreCut)
{
    auto pfnEndless = _sModule.Proc<PFNTESTFILTERENDLESS>("TestFilterEndless");
    ASSERT_TRUE(pfnEndless);
    Register();
    pfnEndless(1);
    const OZStrW sPath = L"C:\\Plugins\\Endless.dll";
    {
        auto piHost = WINAL::LoadPlugin(sPath, WINAL::kPluginDX, 44100);
        pfnEndless(0);
        ASSERT_TRUE(piHost.IsValid());
        EXPECT_EQ(_pfnObjects(), 4);
    }
    const OZStrW sCut = L"nCount <= nLimit -> Plugin reports more than ";
    EXPECT_EQ(_sLog.Count(OZLog::kWarning, sCut + L"256 pins, only the first 256 are used for \"" + sPath + L"\"",
                          L"OZAudioPluginDX::_FilterCreate"),
              1u);
    EXPECT_EQ(_sLog.Count(OZLog::kWarning,
                          sCut + L"1024 media types, only the first 1024 are used for \"" + sPath + L"\"",
                          L"OZAudioPluginDX::_FilterCreate"),
              1u);
    Unregister();
    EXPECT_EQ(_pfnObjects(), 0);
}
