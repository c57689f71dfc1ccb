// Saving and loading a project of 32 channels with 8 devices in every rack: the product on this
// thread (CPU back end, the built-in audio layer), with a settings key and data folder of the
// benchmark's own whose "Redirect.txt" names the checkout; both are removed afterwards.
#include "app/OZSettings.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "core/files/OZFileSystem.h"
#include "core/system/OZSettingsStore.h"
#include "devices/OZGain.h"
#include "gui/IRenderer.h"
#include "gui/OZWinUI.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "support/OZBench.h"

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
    OZSettingsStore::Init(kCompany, kProduct);
    const OZStrW sData = OZFileSystem::GetUserDataFolder(kCompany, kProduct);
    // The checkout: benchmarks run from build/bench/.
    wchar_t szRoot[MAX_PATH] = {};
    GetFullPathNameW((OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\..").c_str(), MAX_PATH, szRoot, nullptr);
    std::wstring sText = L"\xFEFF";
    sText += szRoot;
    HANDLE hFile = CreateFileW((sData + L"Redirect.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD nWritten = 0;
    WriteFile(hFile, sText.c_str(), static_cast<DWORD>(sText.size() * 2), &nWritten, nullptr);
    CloseHandle(hFile);
    OZAppWinUI::SetAppGL(1);
    OZSettings::SetAutoCheckForUpdates(0);
    OZApplication::_sProductName = L"Norvane";

    OZWinUI* pRoot = new OZWinUI();
    OZAutoInterface<IWinUI> piRoot(pRoot);
    pRoot->Release();
    IRenderer* pHolder = new IRenderer(piRoot);
    OZAutoInterface<IRenderer> piRenderer(pHolder);
    pHolder->Release();

    // Inside a host's link the engine stays on its built-in layer and no settings form opens.
    OZWinALVST2::HOSTLINK link;
    OZWinALVST2::HostLinkSet(&link);
    OZProduct::_sbPluginMode = 1;
    OZProduct* pProduct = nullptr;
    {
        OZWinUI::OZLock lock;
        pProduct = new OZProduct(piRenderer);
    }
    OZWinALVST2::HostLinkSet(nullptr);

    const OZStrW sPath = sData + L"bench.nxp";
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

    {
        OZWinUI::OZLock lock;
        pProduct->Release();
    }
    piRenderer = OZAutoInterface<IRenderer>();
    DeleteFileW(sPath.c_str());
    DeleteFileW((sData + L"Redirect.txt").c_str());
    DeleteFileW((sData + L"user.nxw").c_str());
    const OZStrW sKey = OZSettingsStore::GetKey();
    RegDeleteTreeW(HKEY_CURRENT_USER, sKey.substr(0, sKey.size() - 1).c_str());
    return 0;
}
