#pragma once
// The application framework: the process-wide identity of the program (identifier, product name, site
// address, folders, start tick, version), the asset container that documents are written as, and the
// application object: the current project (its path and modified mark), the program's named
// commands, the window title, the save-changes prompt, loading and saving projects, the command
// line, the document file types, the product's web pages and the check for a newer version. What a
// project holds is the derived class's business, through the hooks below.
//
// Threads: everything runs on the UI thread that built the object, except OnInternet, which the
// version request's thread calls; it only compares and hands the notice to the UI thread.
#include "app/OZVersion.h"
#include "core/internet/OZRequest.h"
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

class OZXmlElement;

class OZApplication : public virtual OZInterface, public Internet::OZRequest::IOnInternet
{
public:
    class ASSET;   // app/OZApplicationAsset.h

    // One document type to register with the shell: the extension without its dot, the type's word
    // ("Project"), whether the program opens it, and its icon's resource id (kNoIcon for none).
    struct FILETYPE
    {
        OZStrW sExtension;
        OZStrW sType;
        uint32_t bOpen;
        uint32_t nIcon;
    };
    static constexpr uint32_t kNoIcon = 0xFFFFFFFF;

    // Message-box buttons, as ShowMessage takes and answers them.
    enum : uint32_t
    {
        kButtonYes = 1,
        kButtonNo = 2,
        kButtonOk = 4,
        kButtonCancel = 8,
        kButtonRetry = 16,
        kButtonIgnore = 32,
        kButtonAbort = 64,
    };

    // Keeps the application identifier, takes the base folder (the per-user data folder of the
    // settings store's maker and product, or the folder its "Redirect.txt" names), keeps the default
    // workspace's path as the in-memory value "DefaultWorkspace", loads the languages from the
    // base folder's "langs\" in the language of the setting "appLang" (the user's language at first),
    // registers the application's named commands and makes "appProjChanged" the undo history's
    // listener. Builds no project: the product starts one with AppProjNew.
    explicit OZApplication(const OZStrW& arg_sAppId);
    // Takes the commands and the history's listener back out of the process-wide registries and
    // stops listening to a version request still under way.
    ~OZApplication() override;
    OZApplication(const OZApplication&) = delete;
    OZApplication& operator=(const OZApplication&) = delete;

    // ---- the application's face, in slot order ----
    // Asks the user (button flags 1 yes, 2 no, 4 OK, 8 cancel, ...); answers the pressed button's
    // flag, 0 here.
    virtual uint32_t ShowMessage(uint32_t, const OZStrW&, const OZStrW&, uint32_t) { return 0; }
    virtual void SetTitle(const OZStrW& arg_sText) = 0;
    // Builds a new project's content.
    virtual void _OnAppProjNew() {}
    // Drops the current project's content.
    virtual void _OnAppProjClose() {}
    // Builds the content from a project's root element, which _OnAppProjCheck has accepted. Setting
    // _bProjectIncomplete tells that part of the file could not be built: the project then keeps only
    // the file's name, so that the next save asks where to write instead of overwriting the file that
    // still holds what was left out.
    virtual void _OnAppProjLoad(const OZXmlElement&) {}
    // Writes the content into the root element of the project being saved.
    virtual void _OnAppProjSave(OZXmlElement&) {}
    // A newer version is on the site: the answer's text. Called on the UI thread.
    virtual void _OnAppNewVersion(const OZStrW&) {}
    virtual void _OnAppSettings() {}
    virtual void _OnAppShowHelp() {}
    // The owner window of the application's dialogs; null before it exists.
    virtual HWND GetWindow() = 0;
    // Looks a project that has been read through before anything of the open project is dropped:
    // false refuses it, with the reason for the log. Accepts everything here.
    virtual bool _OnAppProjCheck(const OZXmlElement&, OZStrW&) { return true; }

    // ---- commands ----
    // Asks about unsaved changes, then starts a new project "Untitled.nxp".
    void AppProjNew();
    // Opens the project at the path, or the one the open dialog gives when there is none; the path
    // is kept whole, and a name inside the file that is not is relative to the file. The open
    // project is dropped only once the new file has been read and checked: a file that is refused
    // leaves everything as it was (content, path, title, history, modified mark, extracted files),
    // is logged with the reason and shown as "error_cantloadfile".
    void AppProjLoad(const OZStrW* arg_psPath);
    // Saves to the current path when the project has one that exists and no dialog is asked for,
    // else to the path the save dialog gives. True when the file was written; a failed write keeps
    // the old file, the path and the modified mark and shows "error_cantsavefile".
    bool AppProjSave(uint32_t arg_bSaveAs);
    // The main window is asked to close: true when it may (the changes were saved or dropped). Asked
    // while a project is being read and built it answers false and asks again once the load is over.
    bool AppClose();
    // The Windows session is about to end: asks about unsaved changes as the close box does, but
    // drops nothing, since Windows may still keep the session. False: the user cancelled, or the
    // save did not happen.
    bool AppQueryEndSession();
    // 1 while a project is being made, loaded or saved, its questions, dialogs and message boxes
    // included: commands that change the project are dropped meanwhile, nested modal loops or not.
    uint32_t IsDocumentBusy() const { return _nDocumentBusy ? 1 : 0; }

    // The history changed or was touched: modified when at least one action is done or a change
    // outside the history was made; the title follows at once.
    void _OnProjChanged();
    // The project's file name without folder and extension, "* - " when modified or " - ", and the
    // product name.
    void UpdateTitle();
    // Asks whether to save changes (yes, no, cancel) when the project is modified; on the way on,
    // drops the project's content and the history. False when the user cancelled or the save did
    // not happen: then nothing has changed.
    bool _SaveChangesPrompt();
    // Loads the project named by the command line when it holds exactly one argument after the
    // program, a relative name read against the current folder at the start; any other count does
    // nothing.
    void _ProcessCommandLine();
    void _ProcessCommandLine(const OZStrW& arg_sCommandLine);
    // Registers each type for the current user as <product>.<word>, described as "<product> <word>",
    // with the icon taken from the program's own module and, for types it opens, an open command.
    void _RegisterFileTypes(const OZVector<FILETYPE>& arg_vsTypes);
    // Asks the site for the newest version in the background (site + "/vercheck.php"); a strictly
    // newer answer reaches _OnAppNewVersion on this thread.
    void _CheckVersion();
    // The version request's listener (the request's thread).
    void OnInternet(Internet::OZRequest* arg_pRequest) override;

    // One-line command targets.
    void _OnGotoWeb();
    void _OnGotoDownload();
    void _Save() { AppProjSave(0); }
    void _SaveAs() { AppProjSave(1); }
    void _ShowSettings() { _OnAppSettings(); }
    void _ShowHelp() { _OnAppShowHelp(); }

    const OZStrW& GetProjectPath() const { return _sProjectPath; }
    uint32_t IsModified() const { return _bModified; }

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
    // A start that can be given up (an OZGiveUp on the calling thread: a host's close) skips what is
    // left of the system report once it is, and asks the display apart.
    static void Startup(const OZStrW& arg_sMaker, const OZStrW& arg_sProduct, const OZStrW& arg_sSiteUrl);
    // The run's closing line ("Application is closed, Session Time: ..."), as a close the user
    // confirmed writes it; also for a start that a host closed before there was anything to close.
    static void LogClosed();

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
    // The current folder when the program started (empty before Startup: the current one then).
    static OZStrW _sStartFolder;
    // The system tick count when the process started (milliseconds).
    static uint32_t _sStartTick;
    // The version of the module holding the code, from its version resource.
    static OZVersion _sVersion;
    static OZStrW _sBaseFolder;

protected:
    uint32_t _bModified = 0;
    OZStrW _sProjectPath;
    // Set by _OnAppProjLoad when the project came up without part of the file's content.
    uint32_t _bProjectIncomplete = 0;
    // Set by a refusing _OnAppProjCheck to the file the user is told about instead of the project's
    // (a plug-in file that is missing, say).
    OZStrW _sRefusedFile;
    // The program came up with a working graphics back end.
    uint32_t _bIsValid = 0;

private:
    class OZNewVersionNotice;
    class OZLostNotice;

    // Marks the document busy for as long as it lives.
    struct BUSY
    {
        explicit BUSY(OZApplication& arg_rApp) : rApp(arg_rApp) { ++rApp._nDocumentBusy; }
        ~BUSY() { --rApp._nDocumentBusy; }
        BUSY(const BUSY&) = delete;
        BUSY& operator=(const BUSY&) = delete;
        OZApplication& rApp;
    };

    // Set from reading a project to the end of its load: changes the building makes mark nothing, and
    // a close asked for meanwhile is asked for again (WM_CLOSE to the window) when the load is over.
    struct LOADING
    {
        explicit LOADING(OZApplication& arg_rApp);
        ~LOADING();
        LOADING(const LOADING&) = delete;
        LOADING& operator=(const LOADING&) = delete;
        OZApplication& rApp;
    };

    // Asks about unsaved changes and saves on yes; drops nothing. False: do not go on.
    bool _AskSaveChanges();
    // AppProjSave's work, for callers that are already busy with the document.
    bool _SaveProject(uint32_t arg_bSaveAs);
    // Tells the user that the file cannot be loaded or saved (the key names which), with the reason
    // the log gives when there is one.
    void _ShowFileError(const wchar_t* arg_pszKey, const OZStrW& arg_sPath, const OZStrW& arg_sReason = OZStrW());
    // One message that lists what a load could not bring back.
    void _ShowLost(const OZVector<OZStrW>& arg_vsLost);
    // Removes the open project's folder with every file extracted into it; a folder whose files are
    // still open somewhere is tried again at the next close.
    void _RemoveProjectFiles();
    // The most lines the message of a load's losses lists, the most characters of each where the
    // folders of its path can make way (the message and the file's name stay whole).
    static constexpr size_t kLostShown = 10;
    static constexpr size_t kLostLineChars = 72;
    void _OnUndo();
    void _OnRedo();

    // The handlers this object registered, by name, so that only they are taken out again.
    OZVector<std::pair<std::string, OZAutoInterface<IEvent>>> _vCommands;
    OZAutoInterface<IEvent> _piProjChanged;
    OZAutoInterface<Internet::OZRequest> _piVersionRequest;
    OZAutoInterface<OZNewVersionNotice> _piNewVersion;
    OZAutoInterface<OZLostNotice> _piLostNotice;
    uint32_t _nDocumentBusy = 0;
    uint32_t _bLoading = 0;
    uint32_t _bCloseAsked = 0;
    // Folders of projects that have gone that could not be removed yet (files in them still open).
    OZVector<OZStrW> _vsLeftFolders;
};
