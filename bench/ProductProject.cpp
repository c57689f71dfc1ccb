// Saving and loading a project of 32 channels with 8 devices in every rack, the product on this
// thread; and loading projects whose deck path runs to megabytes, which the load refuses: the time
// grows with the file, not with its square.
#include "core/files/OZFile.h"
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
    return 0;
}
