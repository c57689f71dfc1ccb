// Saving and loading a project of 32 channels with 8 devices in every rack; loading projects of 8, 16
// and 32 full racks (256 devices each) as a user waits for them, with their progress shown and
// without; editing the project of 32 full racks (a knob, a fader, a delete and its undo, a save);
// and loading projects whose deck path runs to megabytes, which the load refuses: the time
// grows with the file, not with its square.
//
// The product runs on this thread as the program runs it: its main window shown at the program's
// placement, the default skin, the panels filled by the start's scans, its log written, and the
// window drawn by its repaint timer between loads. A full-rack load is timed from the command to the window's first
// frame after it, what the user waits for. Its time per rack may grow by at most 20 % from 8 to 32 racks, and a load
// with its progress shown may take at most 10 % longer than the same load without: the benchmark exits with 1 when
// either passes its limit.
// The memory a load commits, per device, is printed beside the times: most of a full-rack load's time is
// spent making and first touching that memory. Beside it the heap memory the loaded project holds per
// device, which is the same from run to run: the committed figure depends on what the process held free.
#include "core/files/OZFile.h"
#include "core/log/OZLog.h"
#include "core/undo/OZActions.h"
#include "devices/OZGain.h"
#include "gui/OZLoadProgress.h"
#include "gui/controls/OZTrackBar.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZBench.h"
#include "support/OZBenchProduct.h"
#include "support/OZBenchProjects.h"
#include "support/OZTestPump.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

const wchar_t kCompany[] = L"NorvaneBench-project";
const wchar_t kProduct[] = L"ProductProject";

constexpr double kMaxGrowth = 20.0;         // per cent of the time per rack, from 8 to 32 racks
constexpr double kMaxProgressCost = 10.0;   // per cent of the load without its progress

const OZTestPump::PUMP kRunLoop = OZTestPump::PUMP().Handling(OZTestPump::HANDLING::RunLoop).IdleMs(1);
// The wait for a load's first frame ends with it: the window's ticks queue up behind frames that take
// longer than their period, and pumping the queue dry would time as many more frames as the window
// happens to draw (a few to forty, tens to hundreds of milliseconds), however fast the load.
const OZTestPump::PUMP kFirstFrame = OZTestPump::PUMP(kRunLoop).EachMessage();

// Loads the file as the load command does, with the load's progress shown or not, and answers the
// seconds until the window's first frame after it; a negative number when it did not load.
double TimedLoad(OZProduct& arg_rProduct, const OZStrW& arg_sPath, bool arg_bProgress)
{
    OZLoadProgress::IHost* piHost = OZLoadProgress::GetHost();
    if (!arg_bProgress)
        OZLoadProgress::SetHost(nullptr);
    const double f0 = OZBench::Now();
    {
        OZWinUI::OZLock lock;
        arg_rProduct.AppProjLoad(&arg_sPath);
    }
    const uint32_t nFrames = arg_rProduct.GetWholeFrames() + arg_rProduct.GetPartFrames();
    OZTestPump::PumpUntil([&] { return arg_rProduct.GetWholeFrames() + arg_rProduct.GetPartFrames() != nFrames; },
                          10000, kFirstFrame);
    const double f1 = OZBench::Now();
    OZLoadProgress::SetHost(piHost);
    return arg_rProduct.GetProjectPath() == arg_sPath ? f1 - f0 : -1.0;
}

// The median of the figures.
double Median(std::vector<double> arg_vf)
{
    std::sort(arg_vf.begin(), arg_vf.end());
    const size_t n = arg_vf.size();
    return n == 0 ? 0.0 : (n % 2 ? arg_vf[n / 2] : (arg_vf[n / 2 - 1] + arg_vf[n / 2]) / 2.0);
}

// Loads the project and times the user's edits of it, each on the UI thread as its message runs
// (the median of many): a device's knob turned, a strip's fader moved, a device deleted and the
// delete undone, and a save (each followed by a knob turn, which must mark it again). False when the project did not
// load.
bool EditTimes(OZProduct& arg_rProduct, const OZStrW& arg_sPath)
{
    OZWinUI::OZLock lock;
    arg_rProduct.AppProjLoad(&arg_sPath);
    if (arg_rProduct.GetProjectPath() != arg_sPath)
    {
        std::printf("the project to edit did not load\n");
        return false;
    }
    OZMixer& rMixer = *arg_rProduct.GetMixer();
    OZChannel& rChannel = *rMixer.GetChannel(OZMixer::kChannels - 1);
    OZRack& rRack = *rChannel.GetRack();
    OZGain* pGain = dynamic_cast<OZGain*>(rRack.GetDevices()[rRack.GetDevices().Size() / 2]);
    OZTrackBar* pKnob = pGain ? static_cast<OZGain::OZState*>(pGain->GetState())->trackGain.GetControl() : nullptr;
    OZTrackBar* pFader = rChannel.GetState().trackVol.GetControl();
    if (!pKnob || !pFader)
    {
        std::printf("the project to edit has no knob or fader\n");
        return false;
    }
    const int kEdits = 200;
    const auto timed = [&](const char* arg_pszName, const std::function<void(int)>& arg_fnEdit) {
        std::vector<double> vf;
        for (int i = 0; i < kEdits; ++i)
        {
            const double f0 = OZBench::Now();
            arg_fnEdit(i);
            vf.push_back(OZBench::Now() - f0);
        }
        OZBench::Report(arg_pszName, Median(vf) * 1e6, "us");
    };
    timed("edit 32x256: turn a device's knob (median of 200)",
          [&](int i) { pKnob->SetValue(i % 2 ? 0.25f : 0.75f, 0); });
    timed("edit 32x256: move a strip's fader (median of 200)",
          [&](int i) { pFader->SetValue(i % 2 ? 0.25f : 0.75f, 0); });
    std::vector<double> vfDelete, vfUndo;
    for (int i = 0; i < 50; ++i)
    {
        IDevice* piDevice = rRack.GetDevices()[rRack.GetDevices().Size() / 2];
        const double f0 = OZBench::Now();
        rRack.DeviceDelete(piDevice);
        const double f1 = OZBench::Now();
        Actions::Undo();
        const double f2 = OZBench::Now();
        vfDelete.push_back(f1 - f0);
        vfUndo.push_back(f2 - f1);
        OZTestPump::PumpFor(0, kRunLoop);   // the deleted devices die at the message's end
    }
    OZBench::Report("edit 32x256: delete a device (median of 50)", Median(vfDelete) * 1e6, "us");
    OZBench::Report("edit 32x256: undo the delete (median of 50)", Median(vfUndo) * 1e6, "us");
    pGain = dynamic_cast<OZGain*>(rRack.GetDevices()[rRack.GetDevices().Size() / 2]);
    pKnob = pGain ? static_cast<OZGain::OZState*>(pGain->GetState())->trackGain.GetControl() : nullptr;
    if (!pKnob)
        return false;
    std::vector<double> vfSave;
    for (int i = 0; i < 3; ++i)
    {
        const double f0 = OZBench::Now();
        arg_rProduct.AppProjSave(0);
        vfSave.push_back(OZBench::Now() - f0);
        pKnob->SetValue(i % 2 ? 0.25f : 0.75f, 0);
    }
    OZBench::Report("edit 32x256: save it (median of 3)", Median(vfSave) * 1e3, "ms");
    return arg_rProduct.IsModified() != 0;
}

}   // namespace

int main()
{
    OZBenchProduct bench(kCompany, kProduct);
    OZProduct* pProduct = &bench.Product();
    // The program writes its log all along, a load's lines too.
    OZLog::Open(0);
    // The start ends after the window's first frame: the plug-in list and the browser are filled.
    if (!OZTestPump::PumpUntil([&] { return pProduct->IsStarted(); }, 60000, kRunLoop))
        std::printf("the start did not end\n");

    const OZStrW sPath = bench.DataFolder() + L"bench.nxp";
    {
        OZWinUI::OZLock lock;
        OZMixer& rMixer = *pProduct->GetMixer();
        for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        {
            OZChannel& rChannel = *rMixer.GetChannel(i);
            if (!rChannel.GetRack())
                rChannel.RackAdd();
            // Eight devices between the modules (the new project's tape deck counts in the first).
            while (rChannel.GetRack()->GetDevices().Size() < 10)
            {
                OZGain::OZState sGain;
                rChannel.GetRack()->DeviceAdd(&sGain, OZRack::kLast);
            }
            if (i + 1 < OZMixer::kChannels)
                rChannel.SetSend(i + 1, 0.5f);
        }
        OZBenchProjects::OZSaveTo dialog(sPath);
        pProduct->AppProjSave(1);
    }

    const int kRuns = 10;
    double fSave = 1e300, fLoad = 1e300;
    for (int nRun = 0; nRun < kRuns; ++nRun)
    {
        OZWinUI::OZLock lock;
        double f0 = OZBench::Now();
        pProduct->AppProjSave(0);
        double f1 = OZBench::Now();
        fSave = std::min(fSave, f1 - f0);
        f0 = OZBench::Now();
        pProduct->AppProjLoad(&sPath);
        f1 = OZBench::Now();
        fLoad = std::min(fLoad, f1 - f0);
    }
    OZBench::Report("save a project of 32 racks x 8 devices (best of 10)", fSave * 1e3, "ms");
    OZBench::Report("load a project of 32 racks x 8 devices (best of 10)", fLoad * 1e3, "ms");

    // Full racks: each load starts from a new project, so that it builds the racks and takes down no
    // more than the new project's one.
    const std::vector<uint32_t> vnRacks = {8, 16, 32};
    if (!OZBenchProjects::WriteFullRacks(*pProduct, bench.DataFolder(), vnRacks))
    {
        std::printf("cannot write the projects of full racks\n");
        return 1;
    }
    // Every figure is the median of its turns, and each limit is judged on figures taken turn by turn
    // from loads run next to each other: the cost of the progress from the two ways of one size, the
    // growth from the two sizes' loads of the same way. The machine's drift then slows both sides of a
    // figure alike, and a turn disturbed apart moves a median little (the best of each side alone, taken
    // from different turns, left the cost line tens of per cent away from one run to the next).
    // The sizes go up in one turn and down in the next, and which way goes first changes every second
    // turn: each way goes first as often in either direction. A load of a size after a smaller one may
    // commit new memory where the load after it of the same size reuses it, at about 13 us a page.
    // A first turn goes uncounted: the first loads of a size grow the process's heap, and both ways
    // are then loaded into memory the process already holds.
    const int kWarmTurns = 1;
    const int kTurns = 8;
    const size_t nSizes = vnRacks.size();
    // [turn][size][way], the way 0 with the progress and 1 without.
    std::vector<std::array<std::array<double, 2>, 3>> vTimes(kTurns);
    // The most a load of each size committed and the heap memory it left in use: the memory of the
    // project before it may still be on its way out while a load runs, which only makes the committed
    // figure smaller.
    double afBytes[3] = {};
    double afInUse[3] = {};
    int anInUseLost[3] = {};   // loads whose heap figure was not had
    int nExit = 0;
    for (int nTurn = -kWarmTurns; nTurn < kTurns; ++nTurn)
    {
        const bool bUp = nTurn < 0 || nTurn % 2 == 0;
        const bool bProgressFirst = nTurn < 0 || nTurn / 2 % 2 == 0;
        for (size_t nStep = 0; nStep < nSizes; ++nStep)
        {
            const size_t nSize = bUp ? nStep : nSizes - 1 - nStep;
            for (const bool bProgress : {bProgressFirst, !bProgressFirst})
            {
                const OZStrW sFull = OZBenchProjects::FullRacksPath(bench.DataFolder(), vnRacks[nSize]);
                {
                    OZWinUI::OZLock lock;
                    pProduct->AppProjNew();
                }
                // The window shows the new project before the user loads the next.
                OZTestPump::PumpFor(500, kRunLoop);
                const double fBytes = OZBench::PrivateBytes();
                const double fInUse = OZBench::HeapBytesInUse();
                const double fSeconds = TimedLoad(*pProduct, sFull, bProgress);
                afBytes[nSize] = std::max(afBytes[nSize], OZBench::PrivateBytes() - fBytes);
                // A walk given up (another thread's blocks changed under it) leaves the figure unmeasured.
                const double fInUseAfter = OZBench::HeapBytesInUse();
                if (fInUse < 0.0 || fInUseAfter < 0.0)
                    ++anInUseLost[nSize];
                else
                    afInUse[nSize] = std::max(afInUse[nSize], fInUseAfter - fInUse);
                if (fSeconds < 0.0)
                {
                    std::printf("the project of %u full racks did not load\n", vnRacks[nSize]);
                    nExit = 1;
                    continue;
                }
                if (nTurn >= 0)
                    vTimes[nTurn][nSize][bProgress ? 0 : 1] = fSeconds;
            }
        }
    }
    const auto median = [](std::vector<double> arg_vf) {
        std::sort(arg_vf.begin(), arg_vf.end());
        const size_t n = arg_vf.size();
        return n == 0 ? 0.0 : (n % 2 ? arg_vf[n / 2] : (arg_vf[n / 2 - 1] + arg_vf[n / 2]) / 2.0);
    };
    // The median over the turns of a figure of one turn's loads.
    const auto overTurns = [&](const auto& arg_fnTurn) {
        std::vector<double> vf;
        for (const auto& rTurn : vTimes)
            vf.push_back(arg_fnTurn(rTurn));
        return median(vf);
    };
    // Edits of the project of 32 full racks as the user makes them, each with its title update: what
    // marks the project modified must not grow with the project.
    if (!EditTimes(*pProduct, OZBenchProjects::FullRacksPath(bench.DataFolder(), vnRacks.back())))
        nExit = 1;
    const std::string sTurns = " (median of " + std::to_string(kTurns) + ")";
    for (size_t nSize = 0; nSize < nSizes; ++nSize)
    {
        const std::string sRacks = "load " + std::to_string(vnRacks[nSize]) + " racks x 256 devices";
        for (const int nWay : {0, 1})
        {
            const double fSeconds = overTurns([&](const auto& rTurn) { return rTurn[nSize][nWay]; });
            OZBench::Report((sRacks + (nWay == 0 ? ", progress shown" : ", no progress") + sTurns).c_str(),
                            fSeconds * 1e3, "ms");
            OZBench::Report("  per rack", fSeconds / vnRacks[nSize] * 1e3, "ms");
        }
        const double fCost =
            overTurns([&](const auto& rTurn) { return rTurn[nSize][0] / rTurn[nSize][1] - 1.0; }) * 100.0;
        OZBench::Report("  cost of the progress (at most 10)", fCost, "%");
        OZBench::Report("  memory committed per device (most of the loads)",
                        afBytes[nSize] / (vnRacks[nSize] * 256.0) / 1024.0, "KiB");
        OZBench::Report("  heap memory in use per device", afInUse[nSize] / (vnRacks[nSize] * 256.0) / 1024.0, "KiB");
        if (anInUseLost[nSize])
            std::printf("  (heap walks given up on %d of the loads: the figure is of the others)\n",
                        anInUseLost[nSize]);
        if (fCost > kMaxProgressCost)
            nExit = 1;
        DeleteFileW(OZBenchProjects::FullRacksPath(bench.DataFolder(), vnRacks[nSize]).c_str());
    }
    // The time per rack of 32 racks over that of 8, from the same turn's loads of the same way.
    const auto growth = [&](int arg_nWay) {
        return overTurns([&](const auto& rTurn) {
                   return (rTurn[2][arg_nWay] / vnRacks[2]) / (rTurn[0][arg_nWay] / vnRacks[0]) - 1.0;
               }) *
               100.0;
    };
    const double fGrowth = growth(0);
    OZBench::Report("growth of the time per rack from 8 to 32 racks (at most 20)", fGrowth, "%");
    // The same growth without the progress tells the progress's share from the load's own.
    OZBench::Report("  the same without the progress", growth(1), "%");
    if (fGrowth > kMaxGrowth)
        nExit = 1;
    std::printf("load average: %s\n", OZBench::LoadAverage().c_str());
    {
        OZWinUI::OZLock lock;
        pProduct->AppProjLoad(&sPath);
    }

    // One deck whose path attribute holds the megabytes; the open project stays.
    const OZStrW sLong = bench.DataFolder() + L"longpath.nxp";
    for (const size_t nMiB : {4u, 16u, 32u})
    {
        const std::string sHead =
            "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<project app=\"518046\" ver=\"1.0.0.0\">"
            "<mixer app=\"518046\"><channel><rack app=\"518046\"><device type=\"input\"/>"
            "<device type=\"tapedeck\" path=\"C:\\";
        const std::string sTail = ".wav\"/><device type=\"output\"/></rack></channel></mixer></project>";
        std::string sBytes = sHead;
        sBytes.append(nMiB << 20, 'a');
        sBytes += sTail;
        {
            OZFile file;
            if (!file.Open(sLong, GENERIC_WRITE, 0, CREATE_ALWAYS, 0) ||
                file.Write(sBytes.data(), static_cast<uint32_t>(sBytes.size())) != sBytes.size())
            {
                std::printf("cannot write %ls\n", sLong.c_str());
                return 1;
            }
        }
        sBytes = std::string();
        OZWinUI::OZLock lock;
        const double f0 = OZBench::Now();
        pProduct->AppProjLoad(&sLong);
        const double f1 = OZBench::Now();
        const std::string sName = "refuse a project whose deck path is " + std::to_string(nMiB) + " MiB";
        OZBench::Report(sName.c_str(), (f1 - f0) * 1e3, "ms");
        if (pProduct->GetProjectPath() != sPath)
            std::printf("the project was not kept\n");
    }
    DeleteFileW(sLong.c_str());

    DeleteFileW(sPath.c_str());
    OZLog::Close();
    for (const wchar_t* pszLog : {L"ErrorLog.html", L"prevErrorLog.html"})
        DeleteFileW((bench.DataFolder() + pszLog).c_str());
    if (nExit)
        std::printf("a limit was passed or a load failed\n");
    return nExit;
}
