// The product's plug-in list and file browser on folder trees of their own: what is listed, in which
// order and with which looks, adding devices by double-click and Enter, rescans freeing what the old
// entries owned, and drags out of both lists.
#include "support/ProductTestFixture.h"

#include "core/files/OZFS.h"
#include "core/localisation/OZLoc.h"
#include "devices/OZGain.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "gui/controls/OZListView.h"
#include "plugins/Vst2TestSupport.h"
#include "plugins/devices/OZReWire.h"
#include "plugins/devices/OZVST2.h"
#include "plugins/devices/OZVST3.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/clipboard/OZDeviceClipboard.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ITEM = OZListView::IItem;

const OZModifiers kLeft(1, 0, 0, 0);

// A state that counts the live ones: put in place of an entry's own, it shows that a rescan deletes
// what every entry owns.
class OZProbeState : public IDevice::IState
{
public:
    OZProbeState() { ++Live(); }
    ~OZProbeState() override { --Live(); }
    void Save(OZXmlElement&) override {}
    static int& Live()
    {
        static int s_nLive = 0;
        return s_nLive;
    }
};

template <class T> const T* StateOf(ITEM* arg_pItem)
{
    return dynamic_cast<const T*>(
        reinterpret_cast<const IDevice::IState*>(static_cast<uintptr_t>(arg_pItem->GetData())));
}

OZStrW HintOf(ITEM* arg_pItem)
{
    return arg_pItem->GetControl()->GetHint();
}

OZStrW IconOf(ITEM* arg_pItem)
{
    return arg_pItem->GetIcon().GetMapName(1, 0);
}

std::vector<OZStrW> Texts(OZListView& arg_rList)
{
    std::vector<OZStrW> vsTexts;
    for (ITEM* pItem : arg_rList.GetItems())
        vsTexts.push_back(pItem->GetText());
    return vsTexts;
}

ITEM* Find(OZListView& arg_rList, const OZStrW& arg_sText)
{
    const int32_t nIndex = arg_rList.FindItem(arg_sText);
    return nIndex < 0 ? nullptr : arg_rList.GetItems()[static_cast<size_t>(nIndex)];
}

class ProductLists : public ProductFixture
{
protected:
    ProductLists()
        : ProductFixture(L"NorvaneTest-productlists", L"ProductLists"),
          plugins(L"lists-plugins"),
          browser(L"lists-browser")
    {
        // The plug-in tree: two modules at the top, one in a sub-folder, and a sub-folder with none.
        CopyFileW(Vst2Test::PluginPath(L"Gain").c_str(), plugins.Path(L"A.dll").c_str(), FALSE);
        CopyFileW((OZTestFolder::ProgramFolder() + L"Vst3TestOne.vst3").c_str(), plugins.Path(L"b.vst3").c_str(),
                  FALSE);
        CreateDirectoryW(plugins.Path(L"Z").c_str(), nullptr);
        CopyFileW(Vst2Test::PluginPath(L"Gain").c_str(), plugins.Path(L"Z\\c.dll").c_str(), FALSE);
        CreateDirectoryW(plugins.Path(L"Empty").c_str(), nullptr);
        OZTestFolder::WriteBytes(plugins.Path(L"Empty\\notes.txt"), "not a plug-in");
        OZTestFolder::WriteBytes(plugins.Path(L"readme.txt"), "not a plug-in");

        // The browser tree: one file of every kind, a folder with a dot in its name, and a file the
        // scan does not take.
        for (const wchar_t* pszFile :
             {L"song.WAV", L"set.nxb", L"r.nxr", L"p.nxp", L"d.nxd", L"w.nxw", L"pic.png", L"readme.txt"})
            OZTestFolder::WriteBytes(browser.Path(pszFile), "x");
        CreateDirectoryW(browser.Path(L"Take.1").c_str(), nullptr);
        OZTestFolder::WriteBytes(browser.Path(L"Take.1\\clip.wav"), "x");

        // A missing folder first: the scans go on with the next one.
        OZSettings::SetPluginDirs({plugins.Path(L"missing"), plugins.Path()});
        OZSettings::SetBrowserDirs({browser.Path()});
    }

    OZListView& PluginList()
    {
        OZListView* pList = pProduct->GetPluginList();
        EXPECT_NE(pList, nullptr);
        return *pList;
    }
    OZListView& BrowserList()
    {
        OZListView* pList = pProduct->GetBrowserList();
        EXPECT_NE(pList, nullptr);
        return *pList;
    }
    // The current rack (the active channel's, made on first use).
    OZRack* Rack()
    {
        OZBattery* pBattery = pProduct->GetMixer()->GetBattery();
        if (!pBattery->GetSelectedRack())
            pProduct->GetMixer()->RackAdd();
        return pBattery->GetSelectedRack();
    }
    // The devices between the rack's modules.
    // The devices between the input and output modules, leaving out the new project's tape deck.
    static std::vector<IDevice*> Between(OZRack* arg_pRack)
    {
        const auto& vpDevices = arg_pRack->GetDevices().Devices();
        std::vector<IDevice*> vpBetween;
        for (auto it = vpDevices.begin() + 1; it < vpDevices.end() - 1; ++it)
        {
            if (!dynamic_cast<OZTapeDeck*>(*it))
                vpBetween.push_back(*it);
        }
        return vpBetween;
    }

    OZTestFolder plugins;
    OZTestFolder browser;
};

// ------------------------------------------------------------------------------------ plug-in list

TEST_F(ProductLists, PluginListShowsFoldersFirstThenFilesAndBuiltInsInCaseInsensitiveOrder)
{
    Create();
    OZListView& rList = PluginList();
    const std::vector<OZStrW> vsExpected = {L"Z",
                                            L"A",
                                            L"b",
                                            L"OZ Oscilloscope",
                                            L"OZ Peak Meter",
                                            L"OZ ReWire",
                                            L"OZ RMS Meter",
                                            L"OZ Slim Gain",
                                            L"OZ Slim HPF",
                                            L"OZ Slim LPF",
                                            L"OZ Slim Panner",
                                            L"OZ Slim Phase Correlator",
                                            L"OZ Slim Phase Inverter",
                                            L"OZ Slim Reverb",
                                            L"OZ Spectrum Analyzer (1/3 Octave)",
                                            L"OZ TapeDeck"};
    EXPECT_EQ(Texts(rList), vsExpected);
    EXPECT_TRUE(log.Has(3, L"Plugins Rescan: 3 plugin(s) found", L"OZProduct::_RescanPlugins"));
    EXPECT_TRUE(log.Has(4, L"Rescan Plugins", L"OZProduct::_RescanPlugins"));

    // The folder owns nothing; its module stays inside it.
    ITEM* pZ = Find(rList, L"Z");
    ASSERT_NE(pZ, nullptr);
    EXPECT_EQ(pZ->GetData(), 0u);
    EXPECT_EQ(IconOf(pZ), L"icon_folder_2");
    ASSERT_EQ(pZ->GetChildCount(), 1u);
    ITEM* pC = pZ->GetChild(0);
    EXPECT_EQ(pC->GetText(), L"c");
    ASSERT_NE(StateOf<OZVST2::OZStateEx>(pC), nullptr);
    EXPECT_EQ(OZPlugin::OZState::PathOf(StateOf<OZVST2::OZStateEx>(pC)), plugins.Path(L"Z\\c.dll"));

    // Kind, hint and icon colour of each sort of entry.
    struct ROW
    {
        const wchar_t* pszText;
        const wchar_t* pszHint;
        float afColor[4];   // 0 for the list's own
    };
    const ROW aRows[] = {
        {L"A", L"VST2", {0, 0, 0, 0}},
        {L"b", L"VST3", {83 / 255.0f, 180 / 255.0f, 238 / 255.0f, 1.0f}},
        {L"OZ Slim Gain", L"Ozmira", {1.0f, 74 / 255.0f, 67 / 255.0f, 1.0f}},
        {L"OZ ReWire", L"Ozmira", {1.0f, 74 / 255.0f, 67 / 255.0f, 1.0f}},
    };
    for (const ROW& rRow : aRows)
    {
        SCOPED_TRACE(std::string(rRow.pszText, rRow.pszText + wcslen(rRow.pszText)));
        ITEM* pItem = Find(rList, rRow.pszText);
        ASSERT_NE(pItem, nullptr);
        EXPECT_NE(pItem->GetData(), 0u);
        EXPECT_EQ(HintOf(pItem), rRow.pszHint);
        EXPECT_EQ(IconOf(pItem), L"icon_plugin");
        if (rRow.afColor[3] != 0)
        {
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(pItem->GetStateRecord().color[i], rRow.afColor[i]) << i;
        }
    }
    EXPECT_NE(StateOf<OZVST2::OZStateEx>(Find(rList, L"A")), nullptr);
    EXPECT_NE(StateOf<OZVST3::OZStateEx>(Find(rList, L"b")), nullptr);
    EXPECT_NE(StateOf<OZGain::OZState>(Find(rList, L"OZ Slim Gain")), nullptr);
    EXPECT_NE(StateOf<OZReWire::OZStateEx>(Find(rList, L"OZ ReWire")), nullptr);
    // The list offers only these built-in devices.
    EXPECT_EQ(rList.FindItem(L"OZ Noise Gate"), -1);
}

TEST_F(ProductLists, DoubleClickAddsOnlyWithTheLeftButtonAloneAndEnterAddsBeforeTheOutputModule)
{
    Create();
    OZListView& rList = PluginList();
    OZRack* pRack = Rack();
    ASSERT_NE(pRack, nullptr);

    // Nothing for the right button, both buttons, or a folder.
    struct CASE
    {
        const wchar_t* pszText;
        OZModifiers modifiers;
    };
    const CASE aNothing[] = {
        {L"OZ Slim Gain", OZModifiers(4, 0, 0, 0)},
        {L"OZ Slim Gain", OZModifiers(5, 0, 0, 0)},
        {L"Z", kLeft},
    };
    for (const CASE& rCase : aNothing)
        rList.OnItemDouble(*Find(rList, rCase.pszText), rCase.modifiers);
    EXPECT_TRUE(Between(pRack).empty());

    rList.OnItemDouble(*Find(rList, L"OZ Slim Gain"), kLeft);
    ASSERT_EQ(Between(pRack).size(), 1u);
    EXPECT_NE(dynamic_cast<OZGain*>(Between(pRack)[0]), nullptr);

    // Enter on the selected VST 3 entry, as the key reaches the list: the device comes last, before
    // the output module.
    ITEM* pB = Find(rList, L"b");
    rList.Select(pB);
    ASSERT_EQ(rList.GetCurrent(), pB);
    rList.KeyUp(OZKey(VK_RETURN, L'\r'), OZModifiers());
    const std::vector<IDevice*> vpDevices = Between(pRack);
    ASSERT_EQ(vpDevices.size(), 2u);
    EXPECT_NE(dynamic_cast<OZVST3*>(vpDevices[1]), nullptr);
    // The rack made its own copy: the entry still owns its state.
    EXPECT_NE(vpDevices[1]->GetState(), StateOf<IDevice::IState>(pB));
}

TEST_F(ProductLists, F5RebuildsThePluginListAndDeletesEveryOldStateFirst)
{
    Create();
    OZListView& rList = PluginList();
    // Every entry's own state gives way to a counted probe, the one inside the folder too.
    int nEntries = 0;
    std::function<void(ITEM*)> fnSwap = [&](ITEM* arg_pItem) {
        if (arg_pItem->GetData())
        {
            delete reinterpret_cast<IDevice::IState*>(static_cast<uintptr_t>(arg_pItem->GetData()));
            arg_pItem->SetData(reinterpret_cast<uintptr_t>(static_cast<IDevice::IState*>(new OZProbeState())));
            ++nEntries;
        }
        for (size_t i = 0; i < arg_pItem->GetChildCount(); ++i)
            fnSwap(arg_pItem->GetChild(i));
    };
    for (ITEM* pItem : rList.GetItems())
        fnSwap(pItem);
    EXPECT_EQ(nEntries, 16);
    EXPECT_EQ(OZProbeState::Live(), 16);
    const std::vector<OZStrW> vsBefore = Texts(rList);

    rList.KeyDown(OZKey(VK_F5, 0), OZModifiers());
    EXPECT_EQ(OZProbeState::Live(), 0);
    EXPECT_EQ(Texts(rList), vsBefore);
    EXPECT_EQ(log.CountText(L"Plugins Rescan: 3 plugin(s) found"), 2u);
    EXPECT_NE(StateOf<OZVST2::OZStateEx>(Find(rList, L"Z")->GetChild(0)), nullptr);
}

TEST_F(ProductLists, DragOfThreeSelectedEntriesCarriesCopiesThatOutliveARescan)
{
    Create();
    OZListView& rList = PluginList();
    ITEM* pA = Find(rList, L"A");
    ITEM* pC = Find(rList, L"Z")->GetChild(0);
    ITEM* pGain = Find(rList, L"OZ Slim Gain");
    for (ITEM* pItem : {pA, pC, pGain})
        pItem->_SetSelected(1);

    // Not with the right button, and not from a folder.
    pProduct->_OnItemLeave(*pA, OZModifiers(4, 0, 0, 0), OZProduct::kListPlugins);
    pProduct->_OnItemLeave(*Find(rList, L"Z"), kLeft, OZProduct::kListPlugins);
    EXPECT_EQ(pProduct->GetDragData(), nullptr);

    pProduct->_OnItemLeave(*pA, kLeft, OZProduct::kListPlugins);
    const auto* pData = dynamic_cast<const OZDragDropData<OZVector<const IDevice::IState*>>*>(pProduct->GetDragData());
    ASSERT_NE(pData, nullptr);
    const OZVector<const IDevice::IState*>& vpiStates = pData->GetData();
    ASSERT_EQ(vpiStates.size(), 3u);
    EXPECT_NE(dynamic_cast<const OZVST2::OZStateEx*>(vpiStates[0]), nullptr);
    EXPECT_NE(dynamic_cast<const OZVST2::OZStateEx*>(vpiStates[1]), nullptr);
    EXPECT_NE(dynamic_cast<const OZGain::OZState*>(vpiStates[2]), nullptr);
    EXPECT_NE(vpiStates[1], StateOf<IDevice::IState>(pA));

    // A second leave while the drag runs starts nothing new.
    pProduct->_OnItemLeave(*pGain, kLeft, OZProduct::kListPlugins);
    EXPECT_EQ(pProduct->GetDragData(), pData);

    // A rescan during the drag deletes the entries' states, not the payload's.
    rList.KeyDown(OZKey(VK_F5, 0), OZModifiers());
    // In list order: the folder Z, with c inside it, comes before A.
    EXPECT_EQ(OZPlugin::OZState::PathOf(vpiStates[0]), plugins.Path(L"Z\\c.dll"));
    EXPECT_EQ(OZPlugin::OZState::PathOf(vpiStates[1]), plugins.Path(L"A.dll"));
    EXPECT_NE(dynamic_cast<const OZGain::OZState*>(vpiStates[2]), nullptr);

    // Dropped on the current rack, the payload becomes three devices.
    OZRack* pRack = Rack();
    ASSERT_NE(pRack, nullptr);
    pRack->DeviceAdd(vpiStates, OZRack::kLast);
    EXPECT_EQ(Between(pRack).size(), 3u);
}

// ------------------------------------------------------------------------------------ file browser

TEST_F(ProductLists, BrowserListsEveryKindWithItsIconAndHintAndDragsOnlyFiles)
{
    Create();
    OZListView& rList = BrowserList();
    const std::vector<OZStrW> vsExpected = {L"Take",  L"d.nxd",   L"p.nxp",    L"pic.png",
                                            L"r.nxr", L"set.nxb", L"song.WAV", L"w.nxw"};
    EXPECT_EQ(Texts(rList), vsExpected);
    EXPECT_TRUE(log.Has(3, L"Browser Rescan: 8 asset(s) found", L"OZProduct::_RescanBrowser"));

    struct ROW
    {
        const wchar_t* pszText;
        const wchar_t* pszIcon;
        OZStrW sHint;
    };
    const ROW aRows[] = {
        {L"song.WAV", L"icon_file_audio", OZLoc::Text(L"audio")},
        {L"pic.png", L"icon_file", OZLoc::Text(L"image")},
        {L"d.nxd", L"icon_file_device", OZLoc::Text(L"device")},
        {L"w.nxw", L"icon_file_workspace", OZLoc::Text(L"workspace")},
        {L"r.nxr", L"icon_file_rack", L"Rack"},
        {L"p.nxp", L"icon_file_project", OZLoc::Text(L"project")},
        // A rack list is listed and counted, with neither icon nor hint of a kind.
        {L"set.nxb", L"", L"set.nxb"},
    };
    for (const ROW& rRow : aRows)
    {
        SCOPED_TRACE(std::string(rRow.pszText, rRow.pszText + wcslen(rRow.pszText)));
        ITEM* pItem = Find(rList, rRow.pszText);
        ASSERT_NE(pItem, nullptr);
        EXPECT_EQ(IconOf(pItem), rRow.pszIcon);
        EXPECT_EQ(HintOf(pItem), rRow.sHint);
        ASSERT_NE(pItem->GetData(), 0u);
        EXPECT_EQ(*reinterpret_cast<const OZStrW*>(static_cast<uintptr_t>(pItem->GetData())),
                  browser.Path(rRow.pszText));
    }

    // The folder with a dot keeps its file; it cannot be dragged.
    ITEM* pTake = Find(rList, L"Take");
    ASSERT_NE(pTake, nullptr);
    ASSERT_EQ(pTake->GetChildCount(), 1u);
    EXPECT_EQ(pTake->GetChild(0)->GetText(), L"clip.wav");
    pProduct->_OnItemLeave(*pTake, kLeft, OZProduct::kListBrowser);
    EXPECT_EQ(pProduct->GetDragData(), nullptr);

    // A file drags exactly its one path.
    pProduct->_OnItemLeave(*pTake->GetChild(0), kLeft, OZProduct::kListBrowser);
    const auto* pFiles = dynamic_cast<const OZDragDropData<const FS::FILES>*>(pProduct->GetDragData());
    ASSERT_NE(pFiles, nullptr);
    EXPECT_EQ(pFiles->GetData(), FS::FILES{browser.Path(L"Take.1\\clip.wav")});
}

TEST_F(ProductLists, PanelsWithEntriesScreenshot)
{
    Create();
    const HWND hwnd = pProduct->GetHwnd();
    MoveWindow(hwnd, 0, 0, 1000, 640, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    // The plug-in list and the browser, through their commands; the mixer stays hidden.
    for (const char* pszPanel : {"plugins", "browser"})
    {
        OZAutoInterface<IEvent> piShow = OZWinUIContext::Lookup(pszPanel);
        ASSERT_TRUE(piShow);
        piShow->Fire(0);
    }
    Find(PluginList(), L"Z")->SetExpanded(1);
    Find(BrowserList(), L"Take")->SetExpanded(1);
    PluginList().Select(Find(PluginList(), L"b"));
    KeepOnTop(hwnd);
    PumpFor(400, kRunLoop);
    const OZScreenshot shot = SaveScreenshot(hwnd, L"product_lists_panels.png");
    EXPECT_TRUE(ScreenshotCheck::NotBlank(shot));
    EXPECT_TRUE(ScreenshotCheck::MainWindowShown(shot));
    // The panels' own background, and the selected entry's highlight in the plug-in list.
    EXPECT_TRUE(ScreenshotCheck::ColourIn(shot, 0, 100, shot.nWidth, shot.nHeight - 100, 0xFF2E333Au, 5000));
    EXPECT_TRUE(ScreenshotCheck::ColourIn(shot, 0, 100, shot.nWidth, shot.nHeight - 100, 0xFF2A7FD4u, 200));
}

}   // namespace
