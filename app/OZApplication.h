#pragma once
// The application framework: the process-wide identity of the program (identifier, product name, site
// address, folders, start tick, version) and the asset container that documents are written as.
#include "app/OZVersion.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstdint>

class OZApplication : public virtual OZInterface
{
public:
    class ASSET;   // app/OZApplicationAsset.h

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
};
