#pragma once
// What the application framework's tests share: a settings key, log, data folder and temp folder of
// the test's own; a test application whose project is one text and whose user answers from a
// script; an edit of that text through the undo history; file dialogs that answer from a script;
// and a message pump.
#include "app/OZApplication.h"
#include "app/OZApplicationAsset.h"
#include "core/files/OZFileSystem.h"
#include "core/internet/OZRequest.h"
#include "core/undo/OZActions.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

// Everything one test changes in the process and on the machine, put back when it ends: the settings
// store opens "Software\NorvaneTest-app\<use>" (emptied first and removed afterwards) with the log in
// that per-user folder, whose "Redirect.txt" names a data folder holding a copy of the program's
// languages; the product name is "Norvane"; the temp folder is one of the test's own; the undo
// history, the dialogs and the extracted-file map start empty.
class AppTestEnvironment
{
public:
    explicit AppTestEnvironment(const wchar_t* arg_pszUse);
    ~AppTestEnvironment();
    AppTestEnvironment(const AppTestEnvironment&) = delete;
    AppTestEnvironment& operator=(const AppTestEnvironment&) = delete;

    // A path in the test's own folder.
    OZStrW Path(const OZStrW& arg_sRelative) const { return _folder.Path(arg_sRelative); }
    // The temp folder the application extracts embedded files into, with a backslash.
    const OZStrW& TempFolder() const { return _sTempFolder; }
    // The settings key below HKEY_CURRENT_USER (no trailing backslash).
    const OZStrW& Key() const { return _sKey; }

    // The value's type and size in the settings key; false when it is absent.
    bool QueryValue(const wchar_t* arg_pszName, DWORD& arg_rnType, DWORD& arg_rnSize) const;
    // A stored text, empty when absent.
    OZStrW ReadText(const wchar_t* arg_pszName) const;
    // Writes a text value directly, as another run of the program would have left it.
    void WriteText(const wchar_t* arg_pszName, const OZStrW& arg_sText) const;

    OZTestLog& Log() { return _log; }

private:
    OZTestLog _log;
    OZTestFolder _folder;
    OZStrW _sKey;
    OZStrW _sRedirect;
    OZStrW _sTempFolder;
    OZStrW _sSavedProduct;
    OZStrW _sSavedTemp;
};

// One message box the application asked.
struct TESTMESSAGE
{
    uint32_t nButtons;
    OZStrW sText;
    OZStrW sCaption;
    uint32_t nDefault;
};

// An application whose project is one text ("content"): a new project holds "new", closing empties
// it, saving writes it as the "text" of the root's child "content", loading reads it back. A root
// with the attribute "refuse" fails the project check. Message boxes answer from a queue (0 when it
// is empty), and every box, title, notice and hook call is recorded.
class TestApp : public OZApplication
{
public:
    TestApp() : OZApplication(kAppId) {}

    uint32_t ShowMessage(uint32_t arg_nButtons, const OZStrW& arg_sText, const OZStrW& arg_sCaption,
                         uint32_t arg_nDefault) override;
    void SetTitle(const OZStrW& arg_sText) override
    {
        sTitle = arg_sText;
        ++nTitles;
    }
    HWND GetWindow() override { return nullptr; }
    void _OnAppProjNew() override { sContent = L"new"; }
    void _OnAppProjClose() override
    {
        sContent.clear();
        ++nCloses;
    }
    void _OnAppProjLoad(const OZXmlElement& arg_rRoot) override;
    void _OnAppProjSave(OZXmlElement& arg_rRoot) override;
    bool _OnAppProjCheck(const OZXmlElement& arg_rRoot, OZStrW& arg_rsReason) override;
    void _OnAppNewVersion(const OZStrW& arg_sAnswer) override;
    void OnInternet(Internet::OZRequest* arg_pRequest) override;

    // Appends the text to the content as one undoable edit.
    void Edit(const OZStrW& arg_sText);

    std::deque<uint32_t> qAnswers;
    OZVector<TESTMESSAGE> vMessages;
    OZStrW sTitle;
    uint32_t nTitles = 0;
    OZStrW sContent;
    uint32_t nCloses = 0;
    uint32_t nLoads = 0;
    OZVector<OZStrW> vsNewVersions;
    DWORD nNoticeThread = 0;
    // Set once the version request has ended, whatever its outcome.
    std::atomic<bool> bAnswered{false};
    // Counts every notice that reaches any test application, alive or not.
    static std::atomic<uint32_t> snNotices;
};

// The save and open dialogs: each call takes the next answer (empty: cancelled; no answer left:
// cancelled) and records the initial name and the filter it was shown with.
class TestDialogs : public OZInterface, public OZFileSystem::IDialogs
{
public:
    TestDialogs() { OZFileSystem::SetDialogs(this); }
    ~TestDialogs() override { OZFileSystem::SetDialogs(nullptr); }

    bool ShowOpen(OPENFILENAMEW& arg_rofn) override { return _Answer(arg_rofn, qOpen, vsOpenNames); }
    bool ShowSave(OPENFILENAMEW& arg_rofn) override { return _Answer(arg_rofn, qSave, vsSaveNames); }
    OZStrW ShowBrowse(BROWSEINFOW&) override { return OZStrW(); }

    std::deque<OZStrW> qOpen;
    std::deque<OZStrW> qSave;
    OZVector<OZStrW> vsOpenNames;
    OZVector<OZStrW> vsSaveNames;
    OZVector<OZStrW> vsFilters;

private:
    bool _Answer(OPENFILENAMEW& arg_rofn, std::deque<OZStrW>& arg_rqAnswers, OZVector<OZStrW>& arg_rvsNames);
};

// A project file as the program writes it: root "project" with the content, optional extra root
// attributes, and optional embedded files (name, bytes).
void WriteProject(const OZStrW& arg_sPath, const OZStrW& arg_sContent,
                  const OZVector<std::pair<std::string, std::string>>& arg_vsAttributes = {},
                  const OZVector<std::pair<OZStrW, std::string>>& arg_vsFiles = {});
