// The end of the product's start, with the splash running as CreateProduct starts it: the splash is
// up until the main window draws its first frame and closes with it; a first start's settings form,
// the list scans, the MIDI ports and the shell's drop target come only after that frame, from the
// message loop, and not at all once a close has begun.
#include "support/ProductTestFixture.h"
#include "window/WindowTestSupport.h"

#include "app/OZSettings.h"
#include "app/OZSplash.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "audio/midi/OZMidiDevice.h"
#include "WinGL/WinGLFirstChoice.h"
#include "WinGL/d3d11/OZWinGLD3D11.h"
#include "WinGL/WinGLRegistry.h"
#include "core/log/OZLog.h"
#include "core/objects/OZWinUIContext.h"
#include "gui/controls/OZListView.h"
#include "gui/controls/OZWheel.h"
#include "rack/midi/OZMIDI.h"
#include "support/OZFakeMidiPorts.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"
#include "support/OZTestProbes.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace WindowTest;

// What was seen at the main window's first frame and when the settings form came up.
struct SEEN
{
    int nFrames = 0;
    bool bSplashBeforeFirstFrame = false;
    bool bSplashAfterFirstFrame = true;
    bool bScannedBeforeFirstFrame = true;
    bool bSettingsShown = false;
    bool bFrameBeforeSettings = false;
    bool bWindowPaintedAtSettings = false;
    bool bSplashAtSettings = true;
    bool bPortsAtFirstFrame = true;
    bool bDropAtFirstFrame = true;
    bool bFrameDuringPrompt = false;
    bool bPortsDuringPrompt = true;
    bool bDropDuringPrompt = true;
};
SEEN g_sSeen;
OZTestLog* g_pLog = nullptr;
// The system's MIDI ports of the test that watches them.
OZFakeMidiPorts::PORTS* g_pPorts = nullptr;
// The host of a test that closes the effect while the main window is made.
OZWinALVST2::HOSTLINK* g_psCloseAtWindow = nullptr;

bool PortsOpened()
{
    return g_pPorts && std::any_of(g_pPorts->vCalls.begin(), g_pPorts->vCalls.end(),
                                   [](const std::string& rsCall) { return rsCall.rfind("open", 0) == 0; });
}

// The product with its paints watched; what it does is the product's own.
class OZWatchedProduct : public OZProduct
{
public:
    using OZProduct::OZProduct;
    void Render(uint32_t arg_nTime) override
    {
        const bool bFirst = !IsFirstFrameDrawn();
        if (bFirst)
        {
            g_sSeen.bSplashBeforeFirstFrame = OZSplash::GetRunning() != nullptr;
            g_sSeen.bScannedBeforeFirstFrame =
                g_pLog->Has(OZLog::kAction, L"Rescan Plugins", L"OZProduct::_RescanPlugins");
        }
        OZProduct::Render(arg_nTime);
        ++g_sSeen.nFrames;
        if (bFirst)
        {
            g_sSeen.bSplashAfterFirstFrame = OZSplash::GetRunning() != nullptr;
            g_sSeen.bPortsAtFirstFrame = PortsOpened();
            g_sSeen.bDropAtFirstFrame = IsDropRegistered() != 0;
        }
    }
    // The save prompt of a close: held open for a while (the window paints its first frame
    // meanwhile), then answered as the test says.
    uint32_t ShowMessage(uint32_t, const OZStrW&, const OZStrW&, uint32_t) override
    {
        PumpUntil([] { return g_sSeen.nFrames > 0; }, 5000, kRunLoop);
        PumpFor(300, kRunLoop);
        g_sSeen.bFrameDuringPrompt = g_sSeen.nFrames > 0;
        g_sSeen.bPortsDuringPrompt = PortsOpened();
        g_sSeen.bDropDuringPrompt = IsDropRegistered() != 0;
        return nAnswer;
    }
    void MarkModified() { _bModified = 1; }
    uint32_t nAnswer = kButtonCancel;
};

// The user answers the settings form of a first start with Cancel; what stood then is noted.
void CALLBACK NoteAndCancelSettings(HWND, UINT, UINT_PTR, DWORD)
{
    OZProduct* pProduct = OZProduct::GetProduct();
    OZSettings::OZView* pView = pProduct ? pProduct->GetSettings()->GetView() : nullptr;
    if (!pView || g_sSeen.bSettingsShown)
        return;
    g_sSeen.bSettingsShown = true;
    g_sSeen.bFrameBeforeSettings = g_sSeen.nFrames > 0;
    const HWND hwnd = pProduct->GetHwnd();
    g_sSeen.bWindowPaintedAtSettings = IsWindowVisible(hwnd) && pProduct->IsFirstFrameDrawn();
    g_sSeen.bSplashAtSettings = OZSplash::GetRunning() != nullptr;
    OZWinUIContext::LookupIn("dlgCancel", pView)->Fire(0);
}

class ProductStart : public ProductFixture
{
protected:
    ProductStart() : ProductFixture(L"NorvaneTest-productstart", L"ProductStart")
    {
        g_sSeen = SEEN();
        g_pLog = &log;
    }
    ~ProductStart() override
    {
        Destroy();
        TakeQuit();
        OZSplash::Close();
        OZSplash::WaitForLast();
        g_pLog = nullptr;
    }

    // As CreateProduct builds it: the splash first, then the product under the UI lock; stand-alone,
    // or inside the host whose link is given. The start's end is left to the caller's pump.
    OZWatchedProduct& Build(OZWinALVST2::HOSTLINK* arg_psLink)
    {
        OZSplash::Start();
        OZWinALVST2::HostLinkSet(arg_psLink);
        OZProduct::_sbPluginMode = arg_psLink ? 1 : 0;
        OZWatchedProduct* pMade = nullptr;
        {
            OZWinUI::OZLock lock;
            pMade = new OZWatchedProduct(piRenderer);
            pProduct = pMade;
        }
        return *pMade;
    }
    void EndBuild()
    {
        OZProduct::_sbPluginMode = 0;
        OZWinALVST2::HostLinkSet(nullptr);
    }
    // Built inside a host that closes the effect as soon as the start has entered a slow call
    // (signalled on the event); the count of those calls that had ended when the start returned.
    OZWatchedProduct& BuildClosedDuring(HANDLE arg_hEntered, const std::atomic<int>& arg_rnEnded,
                                        int& arg_rnEndedAtReturn)
    {
        OZWinALVST2::HOSTLINK sHost;
        std::thread host([&] {
            if (WaitForSingleObject(arg_hEntered, 20000) == WAIT_OBJECT_0)
                sHost.bCloseAsked.store(1);
        });
        OZWatchedProduct& rProduct = Build(&sHost);
        arg_rnEndedAtReturn = arg_rnEnded.load();
        host.join();
        EndBuild();
        return rProduct;
    }
};

TEST_F(ProductStart, FirstStartSettingsOpenOnlyAfterTheMainWindowsFirstFrameWithTheSplashGone)
{
    const UINT_PTR nAnswer = SetTimer(nullptr, 0, 50, &NoteAndCancelSettings);
    OZWatchedProduct& rProduct = Build(nullptr);
    ASSERT_TRUE(rProduct.IsValid());

    // The constructor has returned: the window has not painted yet, so neither the settings nor the
    // scans have come, and the splash is still up.
    EXPECT_FALSE(g_sSeen.bSettingsShown);
    EXPECT_EQ(log.Count(OZLog::kAction, L"Show Settings", L"OZSettings::ShowForm"), 0u);
    EXPECT_FALSE(rProduct.IsFirstFrameDrawn());
    EXPECT_NE(OZSplash::GetRunning(), nullptr);

    EXPECT_TRUE(PumpUntil([&] { return rProduct.IsStarted(); }, 10000, kRunLoop));
    KillTimer(nullptr, nAnswer);
    EndBuild();

    EXPECT_TRUE(g_sSeen.bSettingsShown);
    EXPECT_TRUE(g_sSeen.bFrameBeforeSettings);
    EXPECT_TRUE(g_sSeen.bWindowPaintedAtSettings);
    EXPECT_FALSE(g_sSeen.bSplashAtSettings);
    EXPECT_EQ(log.Count(OZLog::kAction, L"Show Settings", L"OZSettings::ShowForm"), 1u);
    EXPECT_EQ(rProduct.GetSettings()->GetView(), nullptr);
}

// Inside a host (no settings form): the splash is up while the window is built and at its first
// frame, and goes with that frame, not later; the list scans follow the frame and fill the lists.
TEST_F(ProductStart, SplashStaysUntilTheFirstFrameAndTheListsFillAfterIt)
{
    OZWatchedProduct& rProduct = Build(&link);
    ASSERT_TRUE(rProduct.IsValid());
    EXPECT_NE(OZSplash::GetRunning(), nullptr);
    EXPECT_FALSE(log.Has(OZLog::kAction, L"Rescan Plugins", L"OZProduct::_RescanPlugins"));

    EXPECT_TRUE(PumpUntil([&] { return rProduct.IsStarted(); }, 10000, kRunLoop));
    EndBuild();
    EXPECT_GE(g_sSeen.nFrames, 1);
    EXPECT_TRUE(g_sSeen.bSplashBeforeFirstFrame);
    EXPECT_FALSE(g_sSeen.bSplashAfterFirstFrame);
    EXPECT_FALSE(g_sSeen.bScannedBeforeFirstFrame);
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    EXPECT_TRUE(log.Has(OZLog::kAction, L"Rescan Plugins", L"OZProduct::_RescanPlugins"));
    EXPECT_TRUE(log.Has(OZLog::kAction, L"Rescan Browser", L"OZProduct::_RescanBrowser"));
    ASSERT_NE(rProduct.GetPluginList(), nullptr);
    EXPECT_GT(rProduct.GetPluginList()->GetItemCount(), 0u);   // the built-in plug-ins at least
    EXPECT_FALSE(log.Has(OZLog::kAction, L"Show Settings", L"OZSettings::ShowForm"));
}

// A main window that paints no frame (taken off the screen before its first paint) still ends the
// start: the splash goes and the scans run.
TEST_F(ProductStart, MainWindowWithoutAFrameStillEndsTheStart)
{
    OZWatchedProduct& rProduct = Build(&link);
    ASSERT_TRUE(rProduct.IsValid());
    ShowWindow(rProduct.GetHwnd(), SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return rProduct.IsStarted(); }, 10000, kRunLoop));
    EndBuild();
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    EXPECT_TRUE(log.Has(OZLog::kAction, L"Rescan Plugins", L"OZProduct::_RescanPlugins"));
}

// The MIDI inputs the user chose and the shell's drop target wait for the main window's first frame,
// then come; a control linked before the ports open (as a project's links are) follows its
// controller from the MIDI thread once they are, and files dropped from another program land.
TEST_F(ProductStart, MidiPortsAndDropTargetComeAfterTheFirstFrameAndEarlierLinksTakeEffect)
{
    OZFakeMidiPorts::PORTS ports{{L"Keys", L"Pads"}, {}, {}};
    OZFakeMidiPorts system(ports);
    g_pPorts = &ports;
    OZSettings::SetMidiIns({L"Pads"});
    OZWatchedProduct& rProduct = Build(&link);
    ASSERT_TRUE(rProduct.IsValid());
    EXPECT_TRUE(ports.vCalls.empty());
    EXPECT_FALSE(rProduct.IsDropRegistered());
    auto* pWheel = Control<OZWheel>("wheel_master_gain");
    ASSERT_NE(pWheel, nullptr);
    OZMIDI::SetLink(pWheel, OZMIDI::LINK{1, 0, 7}, 1);

    EXPECT_TRUE(PumpUntil([&] { return rProduct.IsStarted(); }, 10000, kRunLoop));
    EndBuild();
    EXPECT_GE(g_sSeen.nFrames, 1);
    EXPECT_FALSE(g_sSeen.bPortsAtFirstFrame);
    EXPECT_FALSE(g_sSeen.bDropAtFirstFrame);
    EXPECT_EQ(ports.vCalls, (std::vector<std::string>{"open in 1", "start in 1"}));
    EXPECT_TRUE(log.Has(OZLog::kInformation, L"MIDI-In: Pads", L"OZMIDI::OZMIDI"));
    EXPECT_TRUE(rProduct.IsDropRegistered());

    // Controller 7 at 127 on channel 1 of "Pads", handed over by the system on a thread of its own.
    OZMIDI* pHub = rProduct.GetMidi();
    std::thread([pHub] {
        MIDI::OZDevice::_MidiInProc(reinterpret_cast<void*>(static_cast<uintptr_t>(0x1001)), MIM_DATA,
                                    reinterpret_cast<uintptr_t>(&pHub->GetPorts()), 0x7F07B0, 0);
    }).join();
    EXPECT_TRUE(PumpUntil([&] { return pWheel->GetValue() == 1.0f; }, 3000, kRunLoop));
    EXPECT_EQ(pWheel->GetValue(), 1.0f);

    // The ports close while the system's stand-in still answers.
    Destroy();
    g_pPorts = nullptr;
}

// A close at the very start, from the user (with or without a save prompt) or from the host, ends
// the start: no MIDI port opens and no drop target is registered, not even while the prompt waits
// with the window's first frame on the screen, and the splash goes with the close. A close the user
// calls off lets the start finish.
TEST_F(ProductStart, CloseDuringTheStartOpensNoPortsAndRegistersNoDropTarget)
{
    OZFakeMidiPorts::PORTS ports{{L"Keys"}, {}, {}};
    OZFakeMidiPorts system(ports);
    g_pPorts = &ports;
    OZSettings::SetMidiIns({L"Keys"});
    enum CLOSE
    {
        kUser,
        kHost,
    };
    const struct
    {
        const char* pszCase;
        CLOSE nClose;
        bool bModified;
        uint32_t nAnswer;
        bool bClosed;
    } aCases[] = {
        {"user, nothing to save", kUser, false, OZApplication::kButtonCancel, true},
        {"user, save prompt answered No", kUser, true, OZApplication::kButtonNo, true},
        {"user, save prompt answered Cancel", kUser, true, OZApplication::kButtonCancel, false},
        {"host", kHost, false, OZApplication::kButtonCancel, false},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        ports.vCalls.clear();
        g_sSeen = SEEN();
        OZWinALVST2::HOSTLINK sHost;
        OZWatchedProduct& rProduct = Build(&sHost);
        ASSERT_TRUE(rProduct.IsValid());
        rProduct.nAnswer = rCase.nAnswer;
        if (rCase.bModified)
            rProduct.MarkModified();
        const HWND hwnd = rProduct.GetHwnd();
        if (rCase.nClose == kHost)
            sHost.bCloseAsked.store(1);
        else
            PostMessageW(hwnd, WM_CLOSE, 0, 0);

        PumpUntil([&] { return !IsWindow(hwnd) || rProduct.IsStarted(); }, 10000, kRunLoop);
        PumpFor(300, kRunLoop);
        EndBuild();
        EXPECT_EQ(!IsWindow(hwnd), rCase.bClosed);
        // The start ended with the close: its splash went with it, frame or not.
        if (rCase.bClosed)
        {
            EXPECT_EQ(OZSplash::GetRunning(), nullptr);
        }
        if (rCase.bModified)
        {
            EXPECT_TRUE(g_sSeen.bFrameDuringPrompt);
            EXPECT_FALSE(g_sSeen.bPortsDuringPrompt);
            EXPECT_FALSE(g_sSeen.bDropDuringPrompt);
        }
        if (rCase.bClosed || rCase.nClose == kHost)
        {
            EXPECT_TRUE(ports.vCalls.empty()) << ports.vCalls.size();
            EXPECT_FALSE(rProduct.IsDropRegistered());
        }
        else
        {
            EXPECT_TRUE(rProduct.IsStarted());
            EXPECT_EQ(ports.vCalls, (std::vector<std::string>{"open in 0", "start in 0"}));
            EXPECT_TRUE(rProduct.IsDropRegistered());
        }
        Destroy();
        TakeQuit();
    }
    g_pPorts = nullptr;
}

// A first start inside a host probes for its back end only once the rack is there, and a host that
// closes the effect meanwhile (a plug-in scan) waits for neither the probe nor a back end: the start
// ends with the probe still running, no back end is made and no choice is stored; the probe left
// behind ends by itself. Before, the probe ran at the window's making and the close waited for it.
TEST_F(ProductStart, AHostsCloseDuringAFirstStartsProbeWaitsForNoProbeAndNoBackEnd)
{
    static HANDLE s_hEntered = nullptr, s_hRelease = nullptr;
    static std::atomic<int> s_nEnded{0};
    s_hEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s_hRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s_nEnded = 0;
    // A probe as slow as a first device under Wine can be, held until the test lets it go (bounded,
    // so that a start that waits for it still ends and fails the test).
    const WINGL::eAPI eFirst = WINGL::g_aeFirstChoice[0];
    // On hardware, so that its device is probed.
    OZTestProbes probes;
    probes.Answer(OZTestProbes::KIND::Hardware, {eFirst}, 1);
    const WINGL::PROBE pfnOld = WINGL::_ReplaceProbe(eFirst, [](WINGL::eAPI) -> uint32_t {
        SetEvent(s_hEntered);
        WaitForSingleObject(s_hRelease, 20000);
        s_nEnded.fetch_add(1);
        return 1;
    });
    OZAppWinUI::SetAppGL(-1);   // a first start: no choice stored

    int nEndedAtReturn = 0;
    OZWatchedProduct& rProduct = BuildClosedDuring(s_hEntered, s_nEnded, nEndedAtReturn);

    EXPECT_EQ(nEndedAtReturn, 0) << "the start waited for the probe";
    EXPECT_FALSE(rProduct.IsValid()) << "a back end was made for a window nobody sees";
    EXPECT_TRUE(!piRoot->GetRenderer() || !piRoot->GetRenderer()->IsValid());
    EXPECT_EQ(OZAppWinUI::GetAppGL(), -1) << "a probe given up stored a choice";
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    EXPECT_GT(log.CountText(L"Application is closed, Session Time: "), 0u) << "the product did not close";

    // The probe left behind ends by itself once it can.
    SetEvent(s_hRelease);
    EXPECT_TRUE(PumpUntil([] { return s_nEnded.load() == 1; }, 20000, kRunLoop));
    Destroy();
    TakeQuit();
    WINGL::_ReplaceProbe(eFirst, pfnOld);
    CloseHandle(s_hEntered);
    CloseHandle(s_hRelease);
}

// A host that closes the effect while the start's Direct3D 11 device is being made (under Wine up
// to a second on a first start, more on a loaded machine) waits for neither that device nor its
// teardown: the start ends with the device still being made, no back end is made and nothing is
// logged as failed; the device left behind is made and released by itself. Before, the start
// waited for the device and then for its teardown.
TEST_F(ProductStart, AHostsCloseWhileTheDeviceIsMadeWaitsForNoDevice)
{
    static HANDLE s_hEntered = nullptr, s_hRelease = nullptr;
    static std::atomic<int> s_nEnded{0};
    static PFN_D3D11_CREATE_DEVICE_AND_SWAP_CHAIN s_pfnReal = nullptr;
    s_hEntered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s_hRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s_nEnded = 0;
    // The real device, made only once the test lets it go (bounded, so that a start that waits for
    // it still ends and fails the test).
    s_pfnReal = WINGL::OZWinGLD3D11::_ReplaceCreateDevice(
        [](IDXGIAdapter* arg_piAdapter, D3D_DRIVER_TYPE arg_eType, HMODULE arg_hSoftware, UINT arg_nFlags,
           const D3D_FEATURE_LEVEL* arg_peLevels, UINT arg_nLevels, UINT arg_nVersion,
           const DXGI_SWAP_CHAIN_DESC* arg_psDesc, IDXGISwapChain** arg_ppiSwap, ID3D11Device** arg_ppiDevice,
           D3D_FEATURE_LEVEL* arg_peObtained, ID3D11DeviceContext** arg_ppiContext) -> HRESULT {
            SetEvent(s_hEntered);
            WaitForSingleObject(s_hRelease, 20000);
            const HRESULT hr =
                s_pfnReal(arg_piAdapter, arg_eType, arg_hSoftware, arg_nFlags, arg_peLevels, arg_nLevels, arg_nVersion,
                          arg_psDesc, arg_ppiSwap, arg_ppiDevice, arg_peObtained, arg_ppiContext);
            s_nEnded.fetch_add(1);
            return hr;
        });
    OZAppWinUI::SetAppGL(WINGL::eAPI_D3D11FL11);

    int nEndedAtReturn = 0;
    OZWatchedProduct& rProduct = BuildClosedDuring(s_hEntered, s_nEnded, nEndedAtReturn);

    EXPECT_EQ(WaitForSingleObject(s_hEntered, 0), WAIT_OBJECT_0) << "no device was asked for";
    EXPECT_EQ(nEndedAtReturn, 0) << "the start waited for the device";
    EXPECT_FALSE(rProduct.IsValid()) << "a back end was made for a window nobody sees";
    EXPECT_TRUE(!piRoot->GetRenderer() || !piRoot->GetRenderer()->IsValid());
    EXPECT_EQ(OZSplash::GetRunning(), nullptr);
    EXPECT_GT(log.CountText(L"Application is closed, Session Time: "), 0u) << "the product did not close";
    EXPECT_FALSE(log.HasText(L"Can't create Device & SwapChain")) << "a close was logged as a failure";
    EXPECT_FALSE(log.HasText(L"Can't initialize graphics subsystem")) << "a close was logged as a failure";
    EXPECT_EQ(OZAppWinUI::GetAppGL(), WINGL::eAPI_D3D11FL11) << "the stored choice changed";

    // The device left behind is made, and released, once it can.
    SetEvent(s_hRelease);
    EXPECT_TRUE(PumpUntil([] { return s_nEnded.load() == 1; }, 20000, kRunLoop));
    Destroy();
    TakeQuit();
    WINGL::OZWinGLD3D11::_ReplaceCreateDevice(s_pfnReal);
    CloseHandle(s_hEntered);
    CloseHandle(s_hRelease);
}

namespace {

// What the main windows made on this thread went through.
std::atomic<int> g_nMainWindowsMade{0};
std::atomic<int> g_nMainWindowShows{0};

bool IsMainWindowClass(HWND arg_hwnd)
{
    wchar_t szClass[32] = {};
    GetClassNameW(arg_hwnd, szClass, 32);
    return std::wstring(szClass) == L"OZFormOS";
}

// The host closes the effect from inside the main window's creation: the start is held at that
// step while the close arrives.
LRESULT CALLBACK CloseWhileTheWindowIsMade(int arg_nCode, WPARAM arg_wParam, LPARAM arg_lParam)
{
    if (arg_nCode == HCBT_CREATEWND && IsMainWindowClass(reinterpret_cast<HWND>(arg_wParam)))
    {
        ++g_nMainWindowsMade;
        if (g_psCloseAtWindow)
            g_psCloseAtWindow->bCloseAsked.store(1);
    }
    return CallNextHookEx(nullptr, arg_nCode, arg_wParam, arg_lParam);
}

LRESULT CALLBACK CountMainWindowShows(int arg_nCode, WPARAM arg_wParam, LPARAM arg_lParam)
{
    const auto* psMessage = reinterpret_cast<const CWPSTRUCT*>(arg_lParam);
    if (arg_nCode == HC_ACTION && psMessage->message == WM_WINDOWPOSCHANGING &&
        (reinterpret_cast<const WINDOWPOS*>(psMessage->lParam)->flags & SWP_SHOWWINDOW) &&
        IsMainWindowClass(psMessage->hwnd))
        ++g_nMainWindowShows;
    return CallNextHookEx(nullptr, arg_nCode, arg_wParam, arg_lParam);
}

BOOL CALLBACK CountMainWindows(HWND arg_hwnd, LPARAM arg_lParam)
{
    if (IsMainWindowClass(arg_hwnd))
        ++*reinterpret_cast<int*>(arg_lParam);
    return TRUE;
}

}   // namespace

// A host that closes the effect before the start makes the main window, or while it is made (under
// load a first window takes up to a second and a half), waits for no more of that step: before, no
// window is made; during, the window made is never shown. The start ends there, as after any close:
// no back end, no splash, the product closed, and its teardown leaves no window of it.
TEST_F(ProductStart, AHostsCloseBeforeOrWhileTheMainWindowIsMadeEndsTheStartThere)
{
    enum WHEN
    {
        kBefore,
        kWindow,
    };
    const struct
    {
        const char* pszCase;
        WHEN nWhen;
        int nMade;
        int nShows;
    } aCases[] = {
        {"closed before the window is made", kBefore, 0, 0},
        {"closed while the window is made", kWindow, 1, 0},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        g_nMainWindowsMade = 0;
        g_nMainWindowShows = 0;
        const size_t nClosedBefore = log.CountText(L"Application is closed, Session Time: ");
        OZWinALVST2::HOSTLINK sHost;
        if (rCase.nWhen == kBefore)
            sHost.bCloseAsked.store(1);
        g_psCloseAtWindow = rCase.nWhen == kWindow ? &sHost : nullptr;
        const HHOOK hMade = SetWindowsHookExW(WH_CBT, &CloseWhileTheWindowIsMade, nullptr, GetCurrentThreadId());
        const HHOOK hShown = SetWindowsHookExW(WH_CALLWNDPROC, &CountMainWindowShows, nullptr, GetCurrentThreadId());
        ASSERT_NE(hMade, nullptr);
        ASSERT_NE(hShown, nullptr);
        OZWatchedProduct& rProduct = Build(&sHost);
        UnhookWindowsHookEx(hMade);
        g_psCloseAtWindow = nullptr;
        EndBuild();

        EXPECT_EQ(g_nMainWindowsMade.load(), rCase.nMade);
        EXPECT_EQ(g_nMainWindowShows.load(), rCase.nShows);
        EXPECT_FALSE(rProduct.GetHwnd() && IsWindowVisible(rProduct.GetHwnd()));
        EXPECT_FALSE(rProduct.IsValid()) << "a back end was made for a window nobody sees";
        EXPECT_TRUE(!piRoot->GetRenderer() || !piRoot->GetRenderer()->IsValid());
        EXPECT_EQ(OZSplash::GetRunning(), nullptr);
        EXPECT_EQ(log.CountText(L"Application is closed, Session Time: "), nClosedBefore + 1)
            << "the product did not close";

        Destroy();
        TakeQuit();
        UnhookWindowsHookEx(hShown);
        EXPECT_EQ(g_nMainWindowShows.load(), rCase.nShows) << "the main window was shown at its end";
        int nLeft = 0;
        EnumThreadWindows(GetCurrentThreadId(), &CountMainWindows, reinterpret_cast<LPARAM>(&nLeft));
        EXPECT_EQ(nLeft, 0) << "a main window was left";
    }
}

// The user's layout is kept for the next start when it changed, and only then: a close with the
// layout the start showed (the default one on a first start, or the one "user.nxw" holds) writes
// nothing, so that the close waits for no disk; a window the user resized is written and read back.
TEST_F(ProductStart, TheUsersLayoutIsWrittenWhenItChangedAndOnlyThen)
{
    const OZStrW sPath = OZTestFolder::Base() + L"user.nxw";   // the base folder the fixture gives
    DeleteFileW(sPath.c_str());
    const auto Saves = [&] {
        return log.Count(OZLog::kAction, L"Save Workspace: \"" + sPath + L"\"", L"OZProduct::_WorkSpaceUserSave");
    };
    const auto CloseAndDestroy = [&] {
        EXPECT_EQ(pProduct->CanClose(), 1u);
        Destroy();
        TakeQuit();
    };
    const auto Written = [&] {
        WIN32_FILE_ATTRIBUTE_DATA sData = {};
        return GetFileAttributesExW(sPath.c_str(), GetFileExInfoStandard, &sData) ? sData.ftLastWriteTime : FILETIME{};
    };

    // A first start left alone.
    OZProduct& rFirst = Create(false);
    ASSERT_TRUE(rFirst.IsStarted());
    CloseAndDestroy();
    EXPECT_EQ(Saves(), 0u);
    EXPECT_EQ(GetFileAttributesW(sPath.c_str()), INVALID_FILE_ATTRIBUTES) << "the default layout was written";

    // The user makes the window smaller: that layout is the user's own.
    OZProduct& rResized = Create(false);
    ASSERT_TRUE(rResized.IsStarted());
    RECT rc = {};
    GetWindowRect(rResized.GetHwnd(), &rc);
    SetWindowPos(rResized.GetHwnd(), nullptr, 0, 0, rc.right - rc.left - 60, rc.bottom - rc.top - 40,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpFor(100, kRunLoop);
    CloseAndDestroy();
    EXPECT_EQ(Saves(), 1u);
    const FILETIME sWritten = Written();
    ASSERT_NE(sWritten.dwLowDateTime | sWritten.dwHighDateTime, 0u) << "the changed layout was not written";

    // The next start shows it; a close that changed nothing leaves the file as it is.
    OZProduct& rAgain = Create(false);
    ASSERT_TRUE(rAgain.IsStarted());
    CloseAndDestroy();
    EXPECT_EQ(Saves(), 1u) << "an unchanged layout was written again";
    const FILETIME sAfter = Written();
    EXPECT_EQ(CompareFileTime(&sWritten, &sAfter), 0);
}

}   // namespace
