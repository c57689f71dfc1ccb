// The rack list's file and view costs.
//
// 1. Saving a rack of 32 test devices (and its two modules) as a rack file, and loading it: reading
//    and checking the file, then building the rack for a channel through the undoable add.
// 2. One frame of the centring glide with 32 racks in the row (every panel placed anew).
//
// Runs headless on the device tests' harness and the rack-list tests' fixture (tests\data).
#include "support/BatteryTestSupport.h"

#include "support/OZBench.h"

#include <cstdio>
#include <vector>

namespace {

using namespace BatteryTest;

double Milliseconds(const std::function<void()>& arg_fnBody, int arg_nRuns)
{
    double fBest = 1e300;
    for (int i = 0; i < arg_nRuns; ++i)
    {
        const double f0 = OZBench::Now();
        arg_fnBody();
        fBest = std::min(fBest, OZBench::Now() - f0);
    }
    return fBest * 1e3;
}

}   // namespace

int main()
{
    OZBatteryFixture f(32);
    std::vector<float> vfGains(32, 0.5f);
    OZRack* pRack = f.AddRack(0, vfGains);
    const OZStrW sPath = f.Harness().TempFolder().Path(L"bench.nxr");

    OZBench::Report("rack file of 32 devices: save", Milliseconds([&] { pRack->_WriteFile(sPath); }, 20), "ms");
    const double fLoad = Milliseconds(
        [&] {
            OZVector<IDevice::IState*> vpiStates;
            OZStrW sReason;
            OZRack::ReadFile(sPath, vpiStates, sReason);
            const OZVector<const IDevice::IState*> vpiConst(vpiStates.begin(), vpiStates.end());
            f.Channel(1).RackAdd(&vpiConst);
            for (IDevice::IState* piState : vpiStates)
                delete piState;
            // Not part of the load, but inside the timing: the rack goes again.
            f.Battery().RackDelete(f.Channel(1).GetRack(), 0);
            Actions::Clear();
            OZBatteryFixture::Pass();
        },
        20);
    OZBench::Report("rack file of 32 devices: load, build and delete again", fLoad, "ms");

    for (uint32_t i = 2; i < 32; ++i)
        f.AddRack(i);
    f.AddRack(1);
    // The glide from the row's place to the 17th rack centred; its animator is driven by hand.
    f.Battery().SelectRack(f.Battery().GetRacks()[16], 1);
    f.Battery().GetGlide().Stop();
    float fT = 0.0f;
    const double fFrame = OZBench::Measure(
        [&] {
            fT = fT >= 1.0f ? 0.0f : fT + 0.01f;
            f.Battery().OnAnimation(fT, 0);
        },
        200);
    OZBench::Report("glide frame with 32 racks", fFrame / 1e3, "us");
    return 0;
}
