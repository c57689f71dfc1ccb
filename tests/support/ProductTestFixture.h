#pragma once
// The product in a test program, with a settings key and data folder of the program's own (a maker and
// product name no other program uses) whose "Redirect.txt" names the checkout, on the CPU back end;
// its callback is fed from a thread of the test. The test program runs in its source folder.
#include "window/WindowTestSupport.h"

#include "app/OZSettings.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "core/files/OZFileSystem.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZSkin.h"
#include "support/OZTestDriverBuffer.h"
#include "support/OZTestPointer.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"
#include "support/OZTestUiRoot.h"

#include <gtest/gtest.h>

#include <thread>

using namespace WindowTest;

inline OZStrW RootFolder()
{
    return OZTestFolder::Root();
}

// A product whose racks report material of a set length, so the transport has an end.
class OZLengthProduct : public OZProduct
{
public:
    using OZProduct::OZProduct;
    void MaxTimesGet(OZAudioTime& arg_rsTimes) override { arg_rsTimes = OZAudioTime(nLength, 48000); }
    uint64_t nLength = 0;
};

// A first start without a driver opens the settings form after the main window's first frame: the
// user cancels it.
inline void CALLBACK CancelSettingsForm(HWND, UINT, UINT_PTR, DWORD)
{
    OZProduct* pProduct = OZProduct::GetProduct();
    OZSettings::OZView* pView = pProduct ? pProduct->GetSettings()->GetView() : nullptr;
    if (pView)
        OZWinUIContext::LookupIn("dlgCancel", pView)->Fire(0);
}

class ProductFixture : public ::testing::Test
{
protected:
    ProductFixture(const wchar_t* arg_pszCompany, const wchar_t* arg_pszProduct)
        : log(arg_pszCompany, arg_pszProduct), _pszCompany(arg_pszCompany), _pszProduct(arg_pszProduct)
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, Key().c_str());
        const OZStrW sData = DataFolder();
        OZTestFolder::WriteRedirect(sData, OZTestFolder::Base());
        OZAppWinUI::SetAppGL(1);
        OZSettings::SetAutoCheckForUpdates(0);
        _sSavedProduct = OZApplication::_sProductName;
        OZApplication::_sProductName = L"Norvane";
        piRoot = UiTest::NewRoot();
        piRenderer = UiTest::NewRenderer(piRoot);
    }
    ~ProductFixture() override
    {
        Destroy();
        TakeQuit();
        piRoot->SetRenderer(nullptr);
        OZApplication::_sProductName = _sSavedProduct;
        DeleteFileW((DataFolder() + L"Redirect.txt").c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, Key().c_str());
        OZSkin::Clear();
    }
    // The program's per-user data folder, with its backslash.
    OZStrW DataFolder() const { return OZFileSystem::GetUserDataFolder(_pszCompany, _pszProduct); }
    static OZStrW Key()
    {
        OZStrW sKey = OZSettingsStore::GetKey();
        return sKey.substr(0, sKey.size() - 1);
    }

    // Inside a VST 2 host's link by default: the engine stays on its built-in layer.
    template <class Product = OZLengthProduct> Product& Create(bool arg_bPluginMode = true)
    {
        return CreateWith<Product>(arg_bPluginMode ? &link : nullptr, &CancelSettingsForm);
    }
    // A product as CreateProduct builds it: inside the host whose link is given (stand-alone
    // without one), with the timer procedure that answers a first start's settings form.
    template <class Product> Product& CreateWith(OZWinALVST2::HOSTLINK* arg_psLink, TIMERPROC arg_pfnFirstStart)
    {
        OZWinALVST2::HostLinkSet(arg_psLink);
        OZProduct::_sbPluginMode = arg_psLink ? 1 : 0;   // as CreateProduct sets it
        // The pointer rests where no window of the test lies (the screen's last pixel): one left
        // where the window comes up would hover a control and float its hint over every picture.
        GuiTest::PlacePointer(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        const UINT_PTR nCanceller = SetTimer(nullptr, 0, 50, arg_pfnFirstStart);
        Product* pMade = nullptr;
        {
            OZWinUI::OZLock lock;
            pMade = new Product(piRenderer);
            pProduct = pMade;
        }
        // The start ends after the main window's first frame (the list scans, a first start's
        // settings): as the message loop would, while the answer to the settings still stands.
        PumpUntil([&] { return !pMade->IsValid() || pMade->IsStarted(); }, 10000, kRunLoop);
        KillTimer(nullptr, nCanceller);
        OZProduct::_sbPluginMode = 0;
        OZWinALVST2::HostLinkSet(nullptr);
        PumpFor(0, kRunLoop);
        return *pMade;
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
        PumpFor(0, kRunLoop);
    }

    // The callback on an audio thread of the test, as a driver calls it.
    void Process(OZTestDriverBuffer& arg_rBuffer)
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
    OZProduct* pProduct = nullptr;
    // The VST 2 host's side of the built-in layer: it outlives the product.
    OZWinALVST2::HOSTLINK link;

private:
    const wchar_t* _pszCompany;
    const wchar_t* _pszProduct;
    OZStrW _sSavedProduct;
};
