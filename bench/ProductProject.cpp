// Saving and loading a project of 32 channels with 8 devices in every rack, the product on this
// thread; loading projects of 8, 16 and 32 full racks (256 devices each), whose time per rack must
// stay flat as racks are added; and loading projects whose deck path runs to megabytes, which the
// load refuses: the time grows with the file, not with its square.
#include "core/files/OZFile.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"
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

// Writes projects of 8, 16 and 32 full racks from one rack the product saved: the product's own
// format, without building thousands of devices through undoable adds first. False when one of
// them could not be written.
bool WriteFullRacks(OZProduct& arg_rProduct, const OZStrW& arg_sFolder, const uint32_t (&arg_anRacks)[3])
{
    const OZStrW sOne = arg_sFolder + L"fullrack.nxp";
    {
        OZWinUI::OZLock lock;
        arg_rProduct.AppProjNew();
        OZRack* pRack = arg_rProduct.GetMixer()->GetChannel(0)->GetRack();
        if (!pRack)
            return false;
        // The new project's deck goes: the rack holds its two modules and gains only.
        pRack->Clear();
        while (pRack->GetDevices().Size() < OZRack::kMaxDevices)
        {
            OZGain::OZState sGain;
            pRack->DeviceAdd(&sGain, OZRack::kLast);
        }
        OZSaveTo dialog(sOne);
        if (!arg_rProduct.AppProjSave(1))
            return false;
        arg_rProduct.AppProjNew();
    }
    OZXmlDocument doc = OZXmlDocument::New();
    const bool bRead = doc.Load(sOne);
    DeleteFileW(sOne.c_str());
    const OZXmlElement mixer = bRead ? doc.GetRoot().FirstChild("mixer") : OZXmlElement();
    const OZXmlElement first = mixer.IsValid() ? mixer.FirstChild("channel") : OZXmlElement();
    const OZXmlElement rack = first.IsValid() ? first.FirstChild("rack") : OZXmlElement();
    if (!rack.IsValid())
        return false;
    // Each size adds racks to the channels after the last size's.
    OZXmlElement channel = first.NextSibling("channel");
    uint32_t nChannel = 1;
    for (const uint32_t nRacks : arg_anRacks)
    {
        for (; nChannel < nRacks && channel.IsValid(); ++nChannel, channel = channel.NextSibling("channel"))
            channel.AppendChild(rack);
        if (nChannel != nRacks || !doc.Save(arg_sFolder + L"fullracks-" + std::to_wstring(nRacks) + L".nxp"))
            return false;
    }
    return true;
}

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

    // Full racks (the modules and 254 gains): each load starts from a new project, so that it
    // builds the racks and takes down no more than the new project's one.
    const uint32_t anRacks[] = {8, 16, 32};
    if (!WriteFullRacks(*pProduct, bench.DataFolder(), anRacks))
    {
        std::printf("cannot write the projects of full racks\n");
        return 1;
    }
    // The sizes take turns, so that a machine whose load changes meanwhile slows all of them alike.
    const int kFullRuns = 3;
    double afBest[3] = {1e300, 1e300, 1e300};
    for (int nRun = 0; nRun < kFullRuns; ++nRun)
    {
        for (size_t nSize = 0; nSize < 3; ++nSize)
        {
            const OZStrW sFull = bench.DataFolder() + L"fullracks-" + std::to_wstring(anRacks[nSize]) + L".nxp";
            OZWinUI::OZLock lock;
            pProduct->AppProjNew();
            const double f0 = OZBench::Now();
            pProduct->AppProjLoad(&sFull);
            const double f1 = OZBench::Now();
            afBest[nSize] = std::min(afBest[nSize], f1 - f0);
            if (pProduct->GetProjectPath() != sFull)
                std::printf("the project of %u full racks did not load\n", anRacks[nSize]);
        }
    }
    double afPerRack[3] = {};
    for (size_t nSize = 0; nSize < 3; ++nSize)
    {
        afPerRack[nSize] = afBest[nSize] / anRacks[nSize];
        const std::string sName = "load " + std::to_string(anRacks[nSize]) + " racks x 256 devices (best of 3)";
        OZBench::Report(sName.c_str(), afBest[nSize] * 1e3, "ms");
        OZBench::Report("  per rack", afPerRack[nSize] * 1e3, "ms");
        DeleteFileW((bench.DataFolder() + L"fullracks-" + std::to_wstring(anRacks[nSize]) + L".nxp").c_str());
    }
    OZBench::Report("growth of the time per rack from 8 to 32 racks (at most 20)",
                    (afPerRack[2] / afPerRack[0] - 1.0) * 100.0, "%");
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
    return 0;
}
