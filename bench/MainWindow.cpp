// The main window built from skins/default: building it (styles, main form, hint style) on a real
// window, and on each back end that starts here (CPU, Direct3D 11) a full repaint against the 10 ms
// frame and an idle repaint tick with nothing invalidated (which must paint nothing).
#include "WinGL/IWinGL.h"
#include "WinGL/d3d11/OZWinGLD3D11.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZAppWinUI.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "support/OZBench.h"
#include "support/OZTestFolder.h"
#include "support/OZTestPump.h"
#include "support/OZTestUiRoot.h"

#include <windows.h>

#include <mmsystem.h>

namespace {

// Counts the ticks that find something to redraw, and otherwise paints as the base class does.
class OZBenchWindow : public OZAppWinUI
{
public:
    using OZAppWinUI::OZAppWinUI;
    void Paint(uint32_t arg_nTime) override
    {
        // Asked before the base class paints, so that it sees the state the tick found and not the
        // one painting leaves behind.
        if (NeedsRedraw())
            ++nPaints;
        OZAppWinUI::Paint(arg_nTime);
    }
    uint64_t nPaints = 0;
};

// Waits until a Direct3D 11 back end's device has done what it was given, so that a repaint counts
// the device's work too; nothing on other back ends.
class OZDeviceFinish
{
public:
    // On a back end other than Direct3D 11 the cast gives null, no query is made, and each later
    // call returns at once.
    explicit OZDeviceFinish(IWinUI& arg_rRoot)
    {
        OZAutoInterface<WINGL::IWinGL>* ppiGL = arg_rRoot.GetRenderer();
        _pGL = ppiGL ? dynamic_cast<WINGL::OZWinGLD3D11*>(ppiGL->PObject()) : nullptr;
        if (!_pGL)
            return;
        const D3D11_QUERY_DESC sQuery = {D3D11_QUERY_EVENT, 0};
        _pGL->GetDevice()->CreateQuery(&sQuery, &_piQuery);
    }
    // The query is owned here, but _pGL is borrowed, so this object must go before the window and
    // its back end.
    ~OZDeviceFinish()
    {
        if (_piQuery)
            _piQuery->Release();
    }
    // A copy would release the same query twice.
    OZDeviceFinish(const OZDeviceFinish&) = delete;
    OZDeviceFinish& operator=(const OZDeviceFinish&) = delete;
    void operator()()
    {
        if (!_piQuery)
            return;
        // An event query has no Begin: End marks the place in the command stream that the device
        // has to reach.
        _pGL->GetContext()->End(_piQuery);
        // S_FALSE means the device is not there yet; success or an error ends the loop. Flags of 0
        // let GetData flush the queued commands, without which the wait might not end.
        while (_pGL->GetContext()->GetData(_piQuery, nullptr, 0, 0) == S_FALSE)
            Sleep(0);
    }

private:
    WINGL::OZWinGLD3D11* _pGL = nullptr;
    ID3D11Query* _piQuery = nullptr;
};

// One main window with its root and renderer. It sets shared settings and clears the shared styles
// on the way out, so let one instance end before making the next.
struct MAINWINDOW
{
    explicit MAINWINDOW(int32_t arg_nApi)
    {
        piRoot = UiTest::NewRoot();
        piRenderer = UiTest::NewRenderer(piRoot);
        pWindow = new OZBenchWindow(piRenderer, L"518046");
        const OZStrW sSkin = OZTestFolder::Root() + L"skins\\default\\";
        OZSettingsStore::SetValue(L"SkinStyles", sSkin + L"styles.xml");
        OZSettingsStore::SetValue(L"SkinMainForm", sSkin + L"forms\\main.xml");
        OZSettingsStore::SetValue(L"SkinImages", sSkin + L"images.xml");
        pWindow->_RestorePlacement(0, OZRect(20, 20, 1024, 700));
        // When the back end does not start, the skin is not loaded, but the window still exists
        // and the destructor releases it as usual.
        bValid = pWindow->_InitGraphics(arg_nApi);
        if (bValid)
            pWindow->_LoadSkin();
        // Handles what building the window posted, so that this work counts as part of the build
        // and does not fall into a later measurement.
        OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
    }
    ~MAINWINDOW()
    {
        pWindow->Release();
        OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
        MSG msg;
        // Takes out a WM_QUIT if one is waiting; left in the thread's queue, it would meet the
        // next window's pump.
        PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        // Makes the root let go of the renderer before the members themselves are destroyed.
        piRoot->SetRenderer(nullptr);
        OZSkin::Clear();
    }
    OZAutoInterface<IWinUI> piRoot;
    OZAutoInterface<IRenderer> piRenderer;
    // Owned through the reference that new gave; the destructor releases it.
    OZBenchWindow* pWindow = nullptr;
    uint32_t bValid = 0;
};

}   // namespace

int main()
{
    OZSettingsStore::Init(L"NorvaneBench-window", L"App");
    OZLoc::SetFolder(OZTestFolder::Root() + L"langs\\");

    // The window dies at the end of each round, so the figure includes tearing it down as well as
    // building it.
    OZBench::Report("main window built from its skin (CPU back end)",
                    OZBench::Measure([] { MAINWINDOW window(WINGL::eAPI_CPU); }, 1, 2.0) / 1e6, "ms");

    const struct
    {
        const char* pszName;
        int32_t nApi;
    } aBackEnds[] = {{"CPU", WINGL::eAPI_CPU}, {"Direct3D 11", WINGL::eAPI_D3D11FL11}};
    for (const auto& rBackEnd : aBackEnds)
    {
        MAINWINDOW window(rBackEnd.nApi);
        const std::string sName = rBackEnd.pszName;
        if (!window.bValid)
        {
            OZBench::Report((sName + ": back end does not start").c_str(), 0.0, "ms");
            continue;
        }
        // Declared after the window, so it is destroyed first, while the device behind its query
        // still exists.
        OZDeviceFinish oFinish(*window.piRoot);
        OZBench::Report(("full repaint of the main window, " + sName + " (frame: 10 ms)").c_str(),
                        OZBench::Measure(
                            [&] {
                                // Needed in every round: without it, the rounds after the first
                                // would find nothing invalidated and time an idle tick.
                                window.pWindow->Invalidate();
                                window.pWindow->Paint(timeGetTime());
                                // Inside the timed part, because Direct3D 11 can return from Paint
                                // with the device still drawing.
                                oFinish();
                            },
                            10, 1.0) /
                            1e6,
                        "ms");

        // One untimed repaint uses up what is still invalidated. The count then restarts at 0, so
        // that it covers just the idle ticks.
        window.pWindow->Invalidate();
        window.pWindow->Paint(timeGetTime());
        window.pWindow->nPaints = 0;
        OZBench::Report(("idle repaint tick, nothing invalidated, " + sName).c_str(),
                        OZBench::Measure([&] { window.pWindow->Paint(timeGetTime()); }, 10000, 0.5), "ns");
        // Zero is the wanted result; a higher figure means that some ticks found the window
        // invalidated, and the time above then includes real painting.
        OZBench::Report(("paints during the idle ticks, " + sName).c_str(),
                        static_cast<double>(window.pWindow->nPaints), "paints");
    }
    return 0;
}
