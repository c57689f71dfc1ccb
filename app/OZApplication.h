#pragma once
// The application framework: the process-wide identity of the program (identifier, product name, site
// address, folders, start tick, version), the asset container that documents are written as, and the
// application object's face: the hooks through which the main window and the product take part in
// the program's commands.
#include "app/OZVersion.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <windows.h>

#include <cstdint>

class OZXmlElement;

class OZApplication : public virtual OZInterface
{
public:
    class ASSET;   // app/OZApplicationAsset.h

    // Keeps the application identifier, takes the base folder (the per-user data folder of the
    // settings store's maker and product, or the folder its "Redirect.txt" names), keeps the default
    // workspace's path as the in-memory value "DefaultWorkspace" and loads the languages from the
    // base folder's "langs\" in the language of the setting "appLang" (the user's language at first).
    explicit OZApplication(const OZStrW& arg_sAppId);
    ~OZApplication() override = default;
    OZApplication(const OZApplication&) = delete;
    OZApplication& operator=(const OZApplication&) = delete;

    // ---- the application's face, in slot order ----
    // Asks the user (button flags 1 yes, 2 no, 4 OK, 8 cancel, ...); answers the pressed button's
    // flag, 0 here.
    virtual uint32_t ShowMessage(uint32_t, const OZStrW&, const OZStrW&, uint32_t) { return 0; }
    virtual void SetTitle(const OZStrW& arg_sText) = 0;
    virtual void _OnAppProjNew() {}
    virtual void _OnAppProjClose() {}
    virtual void _OnAppProjLoad(const OZXmlElement&) {}
    virtual void _OnAppProjSave(OZXmlElement&) {}
    virtual void _OnAppNewVersion(const OZStrW&) {}
    virtual void _OnAppSettings() {}
    virtual void _OnAppShowHelp() {}
    // The owner window of the application's dialogs; null before it exists.
    virtual HWND GetWindow() = 0;

    // The base folder, ending in a backslash: skins, languages and workspaces lie below it.
    static OZStrW GetBaseFolder() { return _sBaseFolder; }

    // The product site's address unless the environment variable NORVANE_SITE_URL names another
    // (a local test site).
    static constexpr const wchar_t* kSiteUrl = L"https://norvane.example";
    // The application identifier that documents carry in their root attribute "app".
    static constexpr const wchar_t* kAppId = L"518046";

    // The framework's start-up, before any object exists: sets the application identifier (kAppId),
    // keeps the product name and the site address (NORVANE_SITE_URL, when set, replaces
    // arg_sSiteUrl), takes the per-user data folder %APPDATA%\<maker>\<product>\ (created when
    // missing) as the user folder, opens the settings store under
    // Software\<maker>\<product>, chooses and creates the temp folder (setting "appTempDir", else the
    // system temp folder + product + "\"), installs the crash guard, starts the log of this run
    // (the previous run's log is sent to the site) and writes the system report.
    static void Startup(const OZStrW& arg_sMaker, const OZStrW& arg_sProduct, const OZStrW& arg_sSiteUrl);

    // A copy of the temp folder, ending in a backslash (empty before start-up has chosen one).
    static OZStrW GetTempDir();

    // Set by Startup; documents carry _sAppId in their root attribute "app". The user folder ends in
    // a backslash.
    static OZStrW _sAppId;
    static OZStrW _sProductName;
    // Without a trailing '/'; the paths on the site ("/uploader.php", ...) are appended to it.
    static OZStrW _sSiteUrl;
    static OZStrW _sTempFolder;
    static OZStrW _sUserFolder;
    // The system tick count when the process started (milliseconds).
    static uint32_t _sStartTick;
    // The version of the module holding the code, from its version resource.
    static OZVersion _sVersion;
    static OZStrW _sBaseFolder;

protected:
    uint32_t _bModified = 0;
    OZStrW _sProjectPath;
    // The program came up with a working graphics back end.
    uint32_t _bIsValid = 0;
};
