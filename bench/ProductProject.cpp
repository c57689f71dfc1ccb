// Saving and loading a project of 32 channels with 8 devices in every rack, the product on this
// thread.
#include "devices/OZGain.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZBench.h"
#include "support/OZBenchProduct.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

const wchar_t kCompany[] = L"NorvaneBench-project";
const wchar_t kProduct[] = L"ProductProject";

// The save dialog names the benchmark's file.
class OZSaveTo : public OZInterface, public OZFileSystem::IDialogs
{
public:
    explicit OZSaveTo(const OZStrW& arg_sPath) : _sPath(arg_sPath) { OZFileSystem::SetDialogs(this); }
    ~OZSaveTo() override { OZFileSystem::SetDialogs(nullptr); }
    bool ShowOpen(OPENFILENAMEW&) override { return false; }
    bool ShowSave(OPENFILENAMEW& arg_rofn) override
    {
        lstrcpynW(arg_rofn.lpstrFile, _sPath.c_str(), static_cast<int>(arg_rofn.nMaxFile));
        return true;
    }
    OZStrW ShowBrowse(BROWSEINFOW&) override { return OZStrW(); }

private:
    OZStrW _sPath;
};

}   // namespace

int main()
{
    OZBenchProduct bench(kCompany, kProduct);
    OZProduct* pProduct = &bench.Product();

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
        OZSaveTo dialog(sPath);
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

    DeleteFileW(sPath.c_str());
    return 0;
}
