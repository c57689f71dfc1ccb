#pragma once
// The product on the calling thread for a benchmark: CPU back end (or one chosen), the built-in audio layer (made
// inside a VST 2 host's link, so no settings form opens), with a settings key and data folder of the
// benchmark's own whose "Redirect.txt" names the checkout. Both are removed when the object goes.
// The framework's questions are answered "No" (a changed project is dropped unsaved), its other
// messages printed.
#include "app/OZSettings.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "core/files/OZFileSystem.h"
#include "core/system/OZSettingsStore.h"
#include "gui/IRenderer.h"
#include "gui/OZWinUI.h"
#include "support/OZTestPump.h"
#include "support/OZTestUiRoot.h"

#include <windows.h>

#include <cstdio>
#include <string>

class OZBenchProduct
{
    class OZQuietProduct : public OZProduct
    {
    public:
        using OZProduct::OZProduct;
        uint32_t ShowMessage(uint32_t arg_nButtons, const OZStrW& arg_sText, const OZStrW&, uint32_t) override
        {
            if (!(arg_nButtons & kButtonNo))
                std::printf("message: %ls\n", arg_sText.c_str());
            return kButtonNo;
        }
    };

public:
    // The back end is the CPU one unless another id is given.
    OZBenchProduct(const wchar_t* arg_pszCompany, const wchar_t* arg_pszProduct, int32_t arg_nAppGL = 1)
    {
        OZSettingsStore::Init(arg_pszCompany, arg_pszProduct);
        _sData = OZFileSystem::GetUserDataFolder(arg_pszCompany, arg_pszProduct);
        // The checkout: benchmarks run from build/bench/.
        wchar_t szRoot[MAX_PATH] = {};
        GetFullPathNameW((OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\..").c_str(), MAX_PATH, szRoot, nullptr);
        std::wstring sText = L"\xFEFF";
        sText += szRoot;
        HANDLE hFile =
            CreateFileW((_sData + L"Redirect.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD nWritten = 0;
        WriteFile(hFile, sText.c_str(), static_cast<DWORD>(sText.size() * 2), &nWritten, nullptr);
        CloseHandle(hFile);
        OZAppWinUI::SetAppGL(arg_nAppGL);
        OZSettings::SetAutoCheckForUpdates(0);
        OZApplication::_sProductName = L"Norvane";

        _piRoot = UiTest::NewRoot();
        _piRenderer = UiTest::NewRenderer(_piRoot);

        OZWinALVST2::HostLinkSet(&_link);
        OZProduct::_sbPluginMode = 1;
        {
            OZWinUI::OZLock lock;
            _pProduct = new OZQuietProduct(_piRenderer);
        }
        OZProduct::_sbPluginMode = 0;
        OZWinALVST2::HostLinkSet(nullptr);
    }
    ~OZBenchProduct()
    {
        {
            OZWinUI::OZLock lock;
            _pProduct->Release();
        }
        OZTestPump::PumpPending(OZTestPump::HANDLING::RunLoop);
        _piRenderer = OZAutoInterface<IRenderer>();
        DeleteFileW((_sData + L"Redirect.txt").c_str());
        DeleteFileW((_sData + L"user.nxw").c_str());
        const OZStrW sKey = OZSettingsStore::GetKey();
        RegDeleteTreeW(HKEY_CURRENT_USER, sKey.substr(0, sKey.size() - 1).c_str());
    }
    OZBenchProduct(const OZBenchProduct&) = delete;
    OZBenchProduct& operator=(const OZBenchProduct&) = delete;

    OZProduct& Product() { return *_pProduct; }
    // The per-user data folder, with its backslash.
    const OZStrW& DataFolder() const { return _sData; }

private:
    OZStrW _sData;
    OZAutoInterface<IWinUI> _piRoot;
    OZAutoInterface<IRenderer> _piRenderer;
    // The host's side of the built-in layer: it outlives the product.
    OZWinALVST2::HOSTLINK _link;
    OZProduct* _pProduct = nullptr;
};
