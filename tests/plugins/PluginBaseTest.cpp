// The plug-in base: its defaults, the MIDI-in selection, the sub-plugin list, the parameter
// listeners, the loader's refusals and the shared editor window.
#include "core/log/OZLog.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/OZAudioPlugin.h"
#include "plugins/OZPluginEditorWindow.h"
#include "support/OZAllocationCounter.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The base as a technology sees it: its protected state within reach of the tests.
class OZTestPlugin : public OZAudioPlugin
{
public:
    explicit OZTestPlugin(uint32_t arg_nSampleRate = 0)
        : OZAudioPlugin(L"C:\\Plugins\\Some Effect.dll", arg_nSampleRate)
    {
    }
    using OZAudioPlugin::_ListenersNotify;
    using OZAudioPlugin::_nMidiInChannel;
    using OZAudioPlugin::_nMidiInChannelMax;
    using OZAudioPlugin::_nSampleRate;
    using OZAudioPlugin::_sListeners;
    using OZAudioPlugin::_vSubPlugins;
};

OZAutoInterface<OZTestPlugin> NewTestPlugin(uint32_t arg_nSampleRate = 0)
{
    auto* pPlugin = new OZTestPlugin(arg_nSampleRate);
    OZAutoInterface<OZTestPlugin> piPlugin(pPlugin);
    pPlugin->Release();
    return piPlugin;
}

// Records every notification; may remove itself (or another listener) from the plug-in when called.
class OZRecorder : public WINAL::IAudioPlugin::IOnParam
{
public:
    struct CALL
    {
        uint32_t nIndex;
        float fValue;
        uint64_t nCookie;
    };
    void OnParam(uint32_t arg_nIndex, float arg_fValue, uint64_t arg_nCookie) override
    {
        vCalls.push_back(CALL{arg_nIndex, arg_fValue, arg_nCookie});
        if (pRemoveFrom)
            pRemoveFrom->OnParamListen(OZAutoInterface<IOnParam>(piRemove, 0), 0, 1);
    }
    std::vector<CALL> vCalls;
    WINAL::IAudioPlugin* pRemoveFrom = nullptr;
    IOnParam* piRemove = nullptr;
};

OZAutoInterface<OZRecorder> NewRecorder()
{
    auto* pRecorder = new OZRecorder();
    OZAutoInterface<OZRecorder> piRecorder(pRecorder);
    pRecorder->Release();
    return piRecorder;
}

TEST(PluginBase, AnswersEveryOperationWithItsDefault)
{
    auto piPlugin = NewTestPlugin();
    WINAL::IAudioPlugin& rPlugin = *piPlugin;
    EXPECT_EQ(piPlugin->IsValid(), 0u);
    EXPECT_EQ(piPlugin->_nSampleRate, 44100u);
    EXPECT_EQ(NewTestPlugin(48000)->_nSampleRate, 48000u);

    const WINAL::IAudioPlugin::INFO& rsInfo = rPlugin.PathGet();
    EXPECT_EQ(rsInfo.sName, L"C:\\Plugins\\Some Effect.dll");
    EXPECT_TRUE(rsInfo.sVendor.empty());
    EXPECT_EQ(rsInfo.nInputs + rsInfo.nOutputs + rsInfo.nType + rsInfo.bMidiIn + rsInfo.b64Bit + rsInfo.bPanel, 0u);

    EXPECT_TRUE(rPlugin.PresetsGet().empty());
    EXPECT_EQ(rPlugin.PresetGet(), -1);
    EXPECT_TRUE(rPlugin.ParamGetAll().empty());
    EXPECT_TRUE(rPlugin.ParamDisplayGet(0).empty());
    EXPECT_TRUE(rPlugin.StateGet().IsEmpty());
    const WINAL::IAudioPlugin::PANEL sPanel = rPlugin.PanelGet();
    EXPECT_EQ(sPanel.bEditor + sPanel.bVisible, 0u);
    EXPECT_EQ(sPanel.nLeft | sPanel.nTop, 0);
    EXPECT_EQ(rPlugin.PanelSet(WINAL::IAudioPlugin::POSITION{-1, -1}, nullptr), 0u);
    for (uint32_t bInternal : {0u, 1u})
    {
        const WINAL::IAudioPlugin::POSITION sPos = rPlugin.PanelPosGet(bInternal);
        EXPECT_EQ(sPos.nX, 0);
        EXPECT_EQ(sPos.nY, 1);
    }
    EXPECT_EQ(rPlugin.MidiInChannelMaxGet(), 15u);
    EXPECT_EQ(rPlugin.MidiOutChannelMaxGet(), 15u);
    EXPECT_EQ(rPlugin.SubPluginSet(L"Anything"), 0u);
    EXPECT_TRUE(rPlugin.NameGet().empty());

    // Process leaves the outputs as they were.
    WINAL::OZAudioBlocks vIn, vOut;
    WINAL::OZAudioBlocksResize(vIn, 2, 64);
    WINAL::OZAudioBlocksResize(vOut, 2, 64);
    vOut[1].Samples()[10] = 0.5f;
    OZAudioEngine::TIMEINFO sTime;
    sTime.nFrames = 64;
    rPlugin.Process(vIn, vOut, sTime);
    EXPECT_EQ(vOut[1].Samples()[10], 0.5f);
}

TEST(PluginBase, MidiInChannelIsLimitedToTheHighestInputChannel)
{
    struct CASE
    {
        uint32_t nMax;
        int32_t nChannel;
        int32_t nStored;
    };
    const CASE aCases[] = {{15, -1, -1}, {15, 40, 15}, {15, 3, 3}, {15, 15, 15}, {15, -5, 15}, {7, 9, 7}, {7, -1, -1}};
    for (const CASE& rCase : aCases)
    {
        auto piPlugin = NewTestPlugin();
        piPlugin->_nMidiInChannelMax = rCase.nMax;
        piPlugin->MidiInChannelSet(rCase.nChannel);
        EXPECT_EQ(piPlugin->_nMidiInChannel.load(), rCase.nStored) << rCase.nMax << " " << rCase.nChannel;
    }
}

TEST(PluginBase, OffersSubPluginsOnlyWhenThereIsAChoice)
{
    for (uint32_t nCount : {0u, 1u, 2u, 3u})
    {
        auto piPlugin = NewTestPlugin();
        for (uint32_t i = 0; i < nCount; ++i)
            piPlugin->_vSubPlugins.push_back(WINAL::IAudioPlugin::SUBPLUGIN{L"Sub " + std::to_wstring(i), 100 + i});
        const auto vList = piPlugin->SubPluginsGet();
        ASSERT_EQ(vList.size(), nCount > 1 ? nCount : 0u) << nCount;
        for (uint32_t i = 0; i < vList.size(); ++i)
        {
            EXPECT_EQ(vList[i].sName, L"Sub " + std::to_wstring(i));
            EXPECT_EQ(vList[i].nId, 100 + i);
        }
    }
}

TEST(PluginBase, ListenersAreKeptOnceAndHeldWhileTheyAreCalled)
{
    auto piPlugin = NewTestPlugin();
    auto piFirst = NewRecorder();
    auto piSecond = NewRecorder();
    auto piThird = NewRecorder();

    piPlugin->OnParamListen(piFirst, 11, 0);
    piPlugin->OnParamListen(piFirst, 99, 0);   // already listed: the first cookie stays
    piPlugin->OnParamListen(piSecond, 22, 0);
    piPlugin->OnParamListen(piThird, 33, 0);
    piPlugin->OnParamListen(OZAutoInterface<WINAL::IAudioPlugin::IOnParam>(), 44, 0);
    EXPECT_EQ(piPlugin->_sListeners.Count(), 3u);
    piPlugin->OnParamListen(NewRecorder(), 0, 1);   // absent: nothing changes
    EXPECT_EQ(piPlugin->_sListeners.Count(), 3u);

    // The first listener removes itself during the notification; the second is still called.
    piFirst->pRemoveFrom = piPlugin.PObject();
    piFirst->piRemove = piFirst.PObject();
    piPlugin->_ListenersNotify(5, 0.25f);
    ASSERT_EQ(piFirst->vCalls.size(), 1u);
    EXPECT_EQ(piFirst->vCalls[0].nCookie, 11u);
    ASSERT_EQ(piSecond->vCalls.size(), 1u);
    EXPECT_EQ(piSecond->vCalls[0].nIndex, 5u);
    EXPECT_EQ(piSecond->vCalls[0].fValue, 0.25f);
    EXPECT_EQ(piSecond->vCalls[0].nCookie, 22u);
    EXPECT_EQ(piThird->vCalls.size(), 1u);
    EXPECT_EQ(piPlugin->_sListeners.Count(), 2u);

    // One that takes a later one out during the notification: the later one is not called.
    piSecond->pRemoveFrom = piPlugin.PObject();
    piSecond->piRemove = piThird.PObject();
    piPlugin->_ListenersNotify(6, 0.5f);
    EXPECT_EQ(piSecond->vCalls.size(), 2u);
    EXPECT_EQ(piThird->vCalls.size(), 1u);
    EXPECT_EQ(piPlugin->_sListeners.Count(), 1u);
    piSecond->pRemoveFrom = nullptr;
    EXPECT_EQ(piThird->AddRef(), 2u);   // given back once the notification was over
    piThird->Release();

    // The list holds one reference per listener and gives it back when the plug-in goes.
    EXPECT_EQ(piSecond->AddRef(), 3u);
    piSecond->Release();
    piPlugin = nullptr;
    EXPECT_EQ(piSecond->AddRef(), 2u);
    piSecond->Release();
}

// Counts its calls without allocating, from any thread; each call takes a moment, as real work does.
class OZCounter : public WINAL::IAudioPlugin::IOnParam
{
public:
    void OnParam(uint32_t, float, uint64_t) override
    {
        nCalls.fetch_add(1);
        for (volatile int i = 0; i < 200; i = i + 1)
        {
        }
    }
    std::atomic<uint64_t> nCalls{0};
};

OZAutoInterface<OZCounter> NewCounter()
{
    auto* pCounter = new OZCounter;
    OZAutoInterface<OZCounter> piCounter(pCounter);
    pCounter->Release();
    return piCounter;
}

// The plug-in reports changes on two threads at once (its audio thread and the UI thread): each
// notification reaches every listener once, whatever the other one does meanwhile.
TEST(PluginBase, TwoThreadsNotifyAtOnce)
{
    auto piPlugin = NewTestPlugin();
    std::vector<OZAutoInterface<OZCounter>> vListeners;
    for (int i = 0; i < 4; ++i)
    {
        vListeners.push_back(NewCounter());
        piPlugin->OnParamListen(vListeners.back(), static_cast<uint64_t>(i), 0);
    }
    constexpr uint64_t kEach = 20000;
    std::thread audio([&] {
        for (uint64_t n = 0; n < kEach; ++n)
            piPlugin->_ListenersNotify(1, 0.5f);
    });
    for (uint64_t n = 0; n < kEach; ++n)
        piPlugin->_ListenersNotify(2, 0.25f);
    audio.join();
    for (const auto& piListener : vListeners)
        EXPECT_EQ(piListener->nCalls.load(), 2 * kEach);
}

// The audio thread reports changes while the UI thread adds and removes listeners, growing and
// shrinking the list under it. The walk allocates nothing, every listener listed all along is
// called exactly once per notification, and a listener is never called once its removal returned.
TEST(PluginBase, ListenersChangeWhileTheAudioThreadNotifies)
{
    auto piPlugin = NewTestPlugin();
    auto* pSteady = new OZCounter;
    OZAutoInterface<OZCounter> piSteady(pSteady);
    pSteady->Release();
    piPlugin->OnParamListen(piSteady, 1, 0);

    std::atomic<bool> bStop{false};
    std::atomic<uint64_t> nNotifications{0};
    std::atomic<uint64_t> nAllocations{0};
    std::thread audio([&] {
        OZTest::OZAllocationCounter counter;
        while (!bStop.load())
        {
            piPlugin->_ListenersNotify(7, 0.5f);
            nNotifications.fetch_add(1);
        }
        counter.Disarm();
        nAllocations = counter.Total();
    });

    struct REMOVED
    {
        OZAutoInterface<OZCounter> piListener;
        uint64_t nCallsWhenRemoved;
    };
    std::vector<REMOVED> vRemoved;
    while (!nNotifications.load())
        Sleep(1);
    const ULONGLONG nEnd = GetTickCount64() + 10000;
    for (int nRound = 0; (nRound < 300 || nNotifications.load() < 5000) && GetTickCount64() < nEnd; ++nRound)
    {
        std::vector<OZAutoInterface<OZCounter>> vListeners;
        for (int i = 0; i < 8; ++i)
        {
            auto* pListener = new OZCounter;
            vListeners.emplace_back(pListener);
            pListener->Release();
            piPlugin->OnParamListen(vListeners.back(), static_cast<uint64_t>(i), 0);
        }
        for (auto& piListener : vListeners)
        {
            piPlugin->OnParamListen(piListener, 0, 1);
            vRemoved.push_back(REMOVED{piListener, piListener->nCalls.load()});
        }
    }
    bStop = true;
    audio.join();

    EXPECT_EQ(nAllocations.load(), 0u);
    EXPECT_GT(nNotifications.load(), 0u);
    EXPECT_EQ(piSteady->nCalls.load(), nNotifications.load());
    size_t nLate = 0;
    for (const REMOVED& rsRemoved : vRemoved)
        nLate += rsRemoved.piListener->nCalls.load() != rsRemoved.nCallsWhenRemoved;
    EXPECT_EQ(nLate, 0u);
    // Only the steady listener is left, and the removed ones were given back.
    EXPECT_EQ(piPlugin->_sListeners.Count(), 1u);
    EXPECT_EQ(vRemoved.front().piListener->AddRef(), 2u);   // held by the record above alone
    vRemoved.front().piListener->Release();
}

TEST(PluginLoader, RefusesWithTheLoaderTexts)
{
    OZTestLog log(L"NorvaneTest-plugins", L"loader");
    EXPECT_FALSE(WINAL::LoadPlugin(L"", WINAL::kPluginVST2, 44100).IsValid());
    EXPECT_EQ(log.Read().find(L"WINAL::LoadPlugin"), OZStrW::npos);

    struct CASE
    {
        uint32_t nTechnology;
        const wchar_t* pszAction;   // null: no action line
    };
    const CASE aCases[] = {
        {WINAL::kPluginVST2, L"Load VST2-plugin: \"Missing Effect\""},
        {WINAL::kPluginVST3, L"Load VST3-plugin: \"Missing Effect\""},
        {WINAL::kPluginDX, L"Load DX-plugin: \"Missing Effect\""},
        {WINAL::kPluginReWire, L"Load ReWire-plugin"},
        {7, nullptr},
    };
    const OZStrW sPath = L"C:\\No Such Folder\\Missing Effect.dll";
    const OZStrW sWarning = L"piAudioPlugin -> Can't create AudioPlugin for \"" + sPath + L"\"";
    size_t nWarnings = 0;
    for (const CASE& rCase : aCases)
    {
        EXPECT_FALSE(WINAL::LoadPlugin(sPath, rCase.nTechnology, 44100).IsValid()) << rCase.nTechnology;
        if (rCase.pszAction)
        {
            EXPECT_EQ(log.Count(OZLog::kAction, rCase.pszAction, L"WINAL::LoadPlugin"), 1u) << rCase.nTechnology;
        }
        EXPECT_EQ(log.Count(OZLog::kWarning, sWarning, L"WINAL::LoadPlugin"), ++nWarnings) << rCase.nTechnology;
    }
}

TEST(PluginEditorWindow, HidesOnCloseAndCentresOnTheWorkArea)
{
    // Centring: the work area's middle, rounded in single precision; a given position is kept.
    RECT rcWork = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &rcWork, 0));
    const SIZE sSize = OZPluginEditorWindow::WindowSize(201, 101);
    const POINT sCentre = OZPluginEditorWindow::Placement(WINAL::IAudioPlugin::POSITION{-1, -1}, sSize);
    EXPECT_EQ(sCentre.x, rcWork.left + static_cast<int32_t>((rcWork.right - rcWork.left - sSize.cx) * 0.5f + 0.5f));
    EXPECT_EQ(sCentre.y, rcWork.top + static_cast<int32_t>((rcWork.bottom - rcWork.top - sSize.cy) * 0.5f + 0.5f));
    const POINT sGiven = OZPluginEditorWindow::Placement(WINAL::IAudioPlugin::POSITION{-1, 40}, sSize);
    EXPECT_EQ(sGiven.x, -1);
    EXPECT_EQ(sGiven.y, 40);

    OZPluginEditorWindow window;
    EXPECT_EQ(window.Panel(1).bVisible, 0u);
    ASSERT_TRUE(window.Create(nullptr, L"Editor Title"));
    wchar_t szClass[64] = {};
    GetClassNameW(window.Handle(), szClass, 64);
    EXPECT_STREQ(szClass, L"OZAudioPlugin::_hwndEditor");
    EXPECT_FALSE(IsWindowVisible(window.Handle()));

    window.Show(WINAL::IAudioPlugin::POSITION{30, 40}, 200, 100);
    RECT rcClient = {};
    GetClientRect(window.Handle(), &rcClient);
    EXPECT_EQ(rcClient.right, 200);
    EXPECT_EQ(rcClient.bottom, 100);
    WINAL::IAudioPlugin::PANEL sPanel = window.Panel(1);
    EXPECT_EQ(sPanel.bEditor, 1u);
    EXPECT_EQ(sPanel.bVisible, 1u);
    EXPECT_EQ(sPanel.nLeft, 30);
    EXPECT_EQ(sPanel.nTop, 40);

    window.Resize(300, 150);
    GetClientRect(window.Handle(), &rcClient);
    EXPECT_EQ(rcClient.right, 300);
    EXPECT_EQ(rcClient.bottom, 150);
    EXPECT_EQ(window.Panel(1).nLeft, 30);

    // Closing only hides: the window (and the plug-in's editor in it) lives on.
    SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window.Handle()));
    EXPECT_EQ(window.Panel(1).bVisible, 0u);
    window.ShowAgain();
    EXPECT_EQ(window.Panel(1).bVisible, 1u);

    // A second window of the class may exist; destroying one leaves the other working.
    OZPluginEditorWindow other;
    ASSERT_TRUE(other.Create(nullptr, L"Other"));
    const HWND hwnd = window.Handle();
    window.Destroy();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(window.Panel(0).bVisible, 0u);
    other.Destroy();
}

}   // namespace
