// The costs that skin loads, long menus and the audio thread pay in the controls: making controls
// (each takes a system cursor), adding 1,000 entries to a popup menu one by one, and setting a track
// bar's value from another thread, silently (the transport read-outs, every audio block) and with its
// listeners told.
#include "gui/OZMenu.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZTrackBar.h"
#include "support/OZBench.h"
#include "support/OZTestPump.h"

#include <atomic>
#include <string>
#include <thread>

int main()
{
    OZControl* pRoot = new OZControl(nullptr);
    pRoot->SetBounds(0, 0, 400, 600);

    const double fButtons = OZBench::Now();
    for (int i = 0; i < 1000; ++i)
        (new OZButton(pRoot))->Release();
    OZBench::Report("1,000 buttons made (each takes the hand cursor)", (OZBench::Now() - fButtons) * 1e3, "ms");

    OZMenu* pMenu = new OZMenu(0);
    pMenu->SetItemsHeight(20);
    const double fAdd = OZBench::Now();
    for (int i = 0; i < 1000; ++i)
        pMenu->ItemAdd(L"Preset number " + std::to_wstring(i));
    OZBench::Report("ItemAdd of 1,000 entries", (OZBench::Now() - fAdd) * 1e3, "ms");
    pMenu->Release();

    OZTrackBar* pTrack = new OZTrackBar(1, pRoot);
    pTrack->Release();   // the root holds it
    pTrack->SetBounds(0, 0, 200, 20);
    for (const uint32_t bSilent : {1u, 0u})
    {
        std::atomic<double> fNanoseconds{0.0};
        std::thread([&] {
            int i = 0;
            fNanoseconds = OZBench::Measure(
                [&] { pTrack->SetValue(static_cast<float>(++i % 1000) / 1000.0f, bSilent); }, 1000, 0.5);
        }).join();
        OZBench::Report(bSilent ? "track bar SetValue from another thread, silent"
                                : "track bar SetValue from another thread, told (post pending)",
                        fNanoseconds.load(), "ns");
        OZTestPump::PumpPending(OZTestPump::HANDLING::Dispatch);
    }

    pRoot->Release();
    return 0;
}
