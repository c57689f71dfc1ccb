// The entry of Norvane.exe, the stand-alone program: start-up of the application framework, the UI
// root and the main window, the message loop until the window is closed, then the teardown.
#include "app/OZApplication.h"
#include "core/files/OZResource.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "gui/OZAppWinUI.h"
#include "gui/OZDesktop.h"
#include "gui/OZWinUI.h"

#include <windows.h>

namespace {

// Placement of a first start: 90 % of the screen, centred.
OZRect DefaultPlacement()
{
    const OZDesktop desktop;
    const float fWidth = static_cast<float>(desktop.GetScreenWidth());
    const float fHeight = static_cast<float>(desktop.GetScreenHeight());
    const int32_t nWidth = static_cast<int32_t>(fWidth * 0.9f);
    const int32_t nHeight = static_cast<int32_t>(fHeight * 0.9f);
    return OZRect(static_cast<int32_t>((fWidth - fWidth * 0.9f) * 0.5f + 0.5f),
                  static_cast<int32_t>((fHeight - fHeight * 0.9f) * 0.5f + 0.5f), nWidth, nHeight);
}

void Run()
{
    OZApplication::Startup(L"Ozmira", L"Norvane", OZApplication::kSiteUrl);

    OZWinUI* pRoot = new OZWinUI();
    OZAutoInterface<IWinUI> piRoot(pRoot);
    pRoot->Release();
    IRenderer* pHolder = new IRenderer(piRoot);
    OZAutoInterface<IRenderer> piRenderer(pHolder);
    pHolder->Release();

    OZAppWinUI* pMain = nullptr;
    uint32_t bValid = 0;
    {
        OZWinUI::OZLock lock;
        pMain = new OZAppWinUI(piRenderer, OZApplication::kAppId);
        // Placement first: it makes the window that the graphics back end draws into.
        pMain->_RestorePlacement(0, DefaultPlacement());
        bValid = pMain->_InitGraphics(OZAppWinUI::GetAppGL());
        if (bValid)
            pMain->_LoadSkin();
        else
            OZLog::Write(0, L"_bIsValid -> Can't initialize graphics subsystem", L"wWinMain", __LINE__, OZLog::kError);
    }
    if (bValid)
        OZWinUI::Run(LoadAcceleratorsW(OZResource::GetModule(), MAKEINTRESOURCEW(109)));
    else
        MessageBoxW(nullptr, OZLoc::Text(L"error_gfx").c_str(), OZApplication::_sProductName.c_str(),
                    MB_OK | MB_ICONERROR);

    {
        OZWinUI::OZLock lock;
        pMain->Release();
    }
    OZLog::Write(0,
                 L"Application is closed, Session Time: " +
                     std::to_wstring(GetTickCount() - OZApplication::_sStartTick) + L" ms",
                 L"wWinMain", __LINE__, OZLog::kPlain);
}

}   // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    try
    {
        Run();
    }
    catch (...)
    {
    }
    return 0;
}
