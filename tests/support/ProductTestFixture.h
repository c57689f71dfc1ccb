#pragma once
// The product in a test program, with a settings key and data folder of the program's own whose
// "Redirect.txt" names the checkout, on the CPU back end; its callback is fed from a thread of the test.
// The program runs in its source folder, two below the checkout.
#include "window/WindowTestSupport.h"

#include "app/OZSettings.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "core/files/OZFileSystem.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZSkin.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <thread>

using namespace WindowTest;

// "NorvaneTest-<folder>", after the program's name test_<folder>.exe: each program its own key.
inline const OZStrW kCompany = [] {
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    OZStrW sName = szPath;
    sName = sName.substr(sName.find_last_of(L"\\/") + 1);
    sName = sName.substr(0, sName.find_last_of(L'.'));
    if (sName.compare(0, 5, L"test_") == 0)
        sName = sName.substr(5);
    return L"NorvaneTest-" + sName;
}();

inline OZStrW RootFolder()
{
    wchar_t szPath[MAX_PATH] = {};
    GetFullPathNameW(L"..\\..", MAX_PATH, szPath, nullptr);
    OZStrW sPath = szPath;
    if (sPath.back() != L'\\')
        sPath += L'\\';
    return sPath;
}

// A product whose racks report material of a set length, so the transport has an end.
class OZLengthProduct : public OZProduct
{
public:
    using OZProduct::OZProduct;
    void MaxTimesGet(OZAudioTime& arg_rsTimes) override { arg_rsTimes = OZAudioTime(nLength, 48000); }
    uint64_t nLength = 0;
};

// One driver buffer: two input and two output blocks.
struct BUFFER
{
    explicit BUFFER(uint32_t arg_nFrames) : nFrames(arg_nFrames)
    {
        for (int i = 0; i < 2; ++i)
        {
            vInputs.emplace_back(arg_nFrames, 48000);
            vOutputs.emplace_back(arg_nFrames, 48000);
        }
    }
    WINAL::IOnProcess::DATA Data()
    {
        WINAL::IOnProcess::DATA sData;
        sData.pvInputs = &vInputs;
        sData.pvOutputs = &vOutputs;
        sData.nFrames = nFrames;
        sData.fSampleRate = 48000.0;
        return sData;
    }
    uint32_t nFrames;
    WINAL::OZAudioBlocks vInputs;
    WINAL::OZAudioBlocks vOutputs;
};

class ProductAudio : public ::testing::Test
{
protected:
    ProductAudio() : log(kCompany.c_str(), L"ProductAudio")
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, Key().c_str());
        const OZStrW sData = OZFileSystem::GetUserDataFolder(kCompany, L"ProductAudio");
        const OZStrW sRoot = RootFolder();
        const std::string sText = std::string("\xff\xfe", 2) +
                                  std::string(reinterpret_cast<const char*>(sRoot.c_str()), (sRoot.size() - 1) * 2);
        OZTestFolder::WriteBytes(sData + L"Redirect.txt", sText);
        OZAppWinUI::SetAppGL(1);
        OZSettings::SetAutoCheckForUpdates(0);
        _sSavedProduct = OZApplication::_sProductName;
        OZApplication::_sProductName = L"Norvane";
        OZWinUI* pRoot = new OZWinUI();
        piRoot = OZAutoInterface<IWinUI>(pRoot);
        pRoot->Release();
        IRenderer* pHolder = new IRenderer(piRoot);
        piRenderer = OZAutoInterface<IRenderer>(pHolder);
        pHolder->Release();
    }
    ~ProductAudio() override
    {
        Destroy();
        TakeQuit();
        piRoot->SetRenderer(nullptr);
        OZApplication::_sProductName = _sSavedProduct;
        DeleteFileW((OZFileSystem::GetUserDataFolder(kCompany, L"ProductAudio") + L"Redirect.txt").c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, Key().c_str());
        OZSkin::Clear();
    }
    static OZStrW Key()
    {
        OZStrW sKey = OZSettingsStore::GetKey();
        return sKey.substr(0, sKey.size() - 1);
    }

    // Inside a VST 2 host's link by default: the engine stays on its built-in layer.
    OZLengthProduct& Create(bool arg_bPluginMode = true)
    {
        OZWinALVST2::HostLinkSet(arg_bPluginMode ? &link : nullptr);
        {
            OZWinUI::OZLock lock;
            pProduct = new OZLengthProduct(piRenderer);
        }
        OZWinALVST2::HostLinkSet(nullptr);
        PumpFor(0);
        return *pProduct;
    }
    void Destroy()
    {
        if (!pProduct)
            return;
        {
            OZWinUI::OZLock lock;
            pProduct->Release();
        }
        pProduct = nullptr;
        PumpFor(0);
    }

    // The callback on an audio thread of the test, as a driver calls it.
    void Process(BUFFER& arg_rBuffer)
    {
        std::thread audio([&] { pProduct->OnProcess(arg_rBuffer.Data()); });
        audio.join();
    }

    template <class T> static T* Control(const char* arg_pszName)
    {
        return OZWinUIContext::_sDefault.GetControl<T>(arg_pszName);
    }

    OZTestLog log;
    OZAutoInterface<IWinUI> piRoot;
    OZAutoInterface<IRenderer> piRenderer;
    OZLengthProduct* pProduct = nullptr;
    // The VST 2 host's side of the built-in layer: it outlives the product.
    OZWinALVST2::HOSTLINK link;

private:
    OZStrW _sSavedProduct;
};
