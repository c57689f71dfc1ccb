#pragma once
// Projects of full racks (the modules and 254 gains each, since a rack holds at most 256 devices) in
// the product's own format, for the benchmarks that time their loads.
#include "app/product/OZProduct.h"
#include "core/files/OZFileSystem.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"
#include "devices/OZGain.h"
#include "gui/OZWinUI.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OZBenchProjects {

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

// The file of the project of that many full racks in the folder.
inline OZStrW FullRacksPath(const OZStrW& arg_sFolder, uint32_t arg_nRacks)
{
    return arg_sFolder + L"fullracks-" + std::to_wstring(arg_nRacks) + L".nxp";
}

// Writes the projects of the sizes given (ascending) into the folder from one rack the product saved,
// without building thousands of devices through undoable adds first; the product is left with a new
// project. False when one of them could not be written.
inline bool WriteFullRacks(OZProduct& arg_rProduct, const OZStrW& arg_sFolder, const std::vector<uint32_t>& arg_vnRacks)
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
    for (const uint32_t nRacks : arg_vnRacks)
    {
        for (; nChannel < nRacks && channel.IsValid(); ++nChannel, channel = channel.NextSibling("channel"))
            channel.AppendChild(rack);
        if (nChannel != nRacks || !doc.Save(FullRacksPath(arg_sFolder, nRacks)))
            return false;
    }
    return true;
}

}   // namespace OZBenchProjects
