// The application's project commands: the named commands, the title, the save-changes prompt,
// saving with and without the dialog, the command line, and loads that must change nothing when the
// file is refused.
#include "AppTestSupport.h"

#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/objects/OZWinUIContext.h"
#include "core/text/OZString.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

namespace {

const char* const kCommands[] = {"app_project_new",  "app_project_close", "app_project_save", "app_project_saveas",
                                 "app_project_load", "appProjChanged",    "appShowHelp",      "app_showsettings",
                                 "appGotoWeb",       "appGotoDownload",   "app_undo",         "app_redo"};

// Every file of the folder with its bytes.
std::map<OZStrW, std::string> FilesIn(const OZStrW& arg_sFolder)
{
    std::map<OZStrW, std::string> mapFiles;
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((arg_sFolder + L"*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return mapFiles;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            mapFiles[data.cFileName] = OZTestFolder::ReadBytes(arg_sFolder + data.cFileName);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return mapFiles;
}

void Fire(const char* arg_pszCommand)
{
    OZAutoInterface<IEvent> piCommand = OZWinUIContext::Lookup(arg_pszCommand);
    ASSERT_TRUE(piCommand.IsValid()) << arg_pszCommand;
    piCommand->Fire(0);
}

class ApplicationProject : public testing::Test
{
protected:
    explicit ApplicationProject(const wchar_t* arg_pszUse = L"Project") : env(arg_pszUse) {}

    // The entries the log holds of that kind and text, from the framework's loader.
    size_t LoadErrors(const OZStrW& arg_sPath, const OZStrW& arg_sReason)
    {
        return env.Log().Count(OZLog::kError,
                               L"iAssetProject -> Invalid Asset for \"" + arg_sPath + L"\": " + arg_sReason,
                               L"OZApplication::AppProjLoad");
    }

    AppTestEnvironment env;
    TestDialogs dialogs;
};

TEST_F(ApplicationProject, CommandsAreRegisteredByNameAndLeaveWithTheApplication)
{
    {
        TestApp app;
        for (const char* pszCommand : kCommands)
            EXPECT_TRUE(OZWinUIContext::Lookup(pszCommand).IsValid()) << pszCommand;
        EXPECT_TRUE(Actions::_sListener == OZWinUIContext::Lookup("appProjChanged"));

        Fire("app_project_new");
        EXPECT_EQ(app.sContent, L"new");
        EXPECT_EQ(app.sTitle, L"Untitled - Norvane");
        app.Edit(L" edit");
        Fire("app_undo");
        EXPECT_EQ(app.sContent, L"new");
        Fire("app_redo");
        EXPECT_EQ(app.sContent, L"new edit");

        // The load command carries no path: the open dialog asks, for projects of both extensions.
        Fire("app_project_load");
        ASSERT_EQ(dialogs.vsFilters.size(), 1u);
        EXPECT_EQ(dialogs.vsFilters[0], L"Norvane Project (*.nxp;*.nsp)|*.nxp;*.nsp|");
        EXPECT_EQ(dialogs.vsOpenNames[0], L"");
        EXPECT_TRUE(app.vMessages.empty());   // cancelled before the prompt

        Fire("app_project_saveas");
        ASSERT_EQ(dialogs.vsSaveNames.size(), 1u);
        EXPECT_EQ(dialogs.vsSaveNames[0], L"Untitled.nxp");
        EXPECT_EQ(dialogs.vsFilters[1], L"Norvane Project (*.nxp)|*.nxp|");

        // Closing a project leaves a new one: the user drops the changes.
        app.qAnswers = {TestApp::kButtonNo};
        Fire("app_project_close");
        EXPECT_EQ(app.sContent, L"new");
        EXPECT_EQ(Actions::_sHistory.nIndex, -1);
    }
    for (const char* pszCommand : kCommands)
        EXPECT_FALSE(OZWinUIContext::Lookup(pszCommand).IsValid()) << pszCommand;
    EXPECT_FALSE(Actions::_sListener.IsValid());
}

TEST_F(ApplicationProject, TitleFollowsTheHistoryAndTheSavedName)
{
    TestApp app;
    app.AppProjNew();
    EXPECT_EQ(app.sTitle, L"Untitled - Norvane");
    EXPECT_TRUE(env.Log().Has(OZLog::kAction, L"New Project", L"OZApplication::AppProjNew"));

    app.Edit(L"+a");
    EXPECT_EQ(app.sTitle, L"Untitled* - Norvane");
    const uint32_t nTitles = app.nTitles;
    app.Edit(L"+b");
    EXPECT_EQ(app.nTitles, nTitles);   // still modified: the title is not set again
    Actions::Undo();
    EXPECT_EQ(app.sTitle, L"Untitled* - Norvane");
    Actions::Undo();
    EXPECT_EQ(app.sTitle, L"Untitled - Norvane");
    EXPECT_EQ(app.IsModified(), 0u);
    Actions::Redo();
    EXPECT_EQ(app.sTitle, L"Untitled* - Norvane");

    const OZStrW sLive = env.Path(L"Live.nxp");
    dialogs.qSave = {sLive};
    EXPECT_TRUE(app.AppProjSave(0));
    EXPECT_EQ(app.sTitle, L"Live - Norvane");
    EXPECT_EQ(app.GetProjectPath(), sLive);
    EXPECT_TRUE(env.Log().Has(OZLog::kAction, L"Save Project: \"" + sLive + L"\"", L"OZApplication::AppProjSave"));
    app.Edit(L"+c");
    EXPECT_EQ(app.sTitle, L"Live* - Norvane");

    // The mark follows the saved content, not the history's start: undoing back to what was saved
    // is no change, undoing past it is one, and a new edit made there leaves the saved content
    // out of reach of any undo or redo.
    struct STEP
    {
        const char* pszStep;
        uint32_t bModified;
    };
    const STEP kSteps[] = {{"undo", 0}, {"undo", 1}, {"redo", 0}, {"redo", 1}, {"undo", 0},
                           {"undo", 1}, {"edit", 1}, {"undo", 1}, {"redo", 1}};
    for (size_t i = 0; i < std::size(kSteps); ++i)
    {
        const STEP& rStep = kSteps[i];
        const std::string sStep = rStep.pszStep;
        if (sStep == "undo")
            Actions::Undo();
        else if (sStep == "redo")
            Actions::Redo();
        else
            app.Edit(L"+d");
        EXPECT_EQ(app.IsModified(), rStep.bModified) << "step " << i << ", " << sStep;
        EXPECT_EQ(app.sTitle, rStep.bModified ? L"Live* - Norvane" : L"Live - Norvane");
    }
    // Saved again, then a change no entry records (a knob): marked until the next save.
    EXPECT_TRUE(app.AppProjSave(0));
    EXPECT_EQ(app.IsModified(), 0u);
    Actions::Touch();
    EXPECT_EQ(app.IsModified(), 1u);
    EXPECT_TRUE(app.AppProjSave(0));
    EXPECT_EQ(app.IsModified(), 0u);
}

// The prompt before a project is replaced, from a modified project whose file is on the disk.
TEST_F(ApplicationProject, SaveChangesPromptAnswersAndWhatItLeaves)
{
    struct CASE
    {
        const char* pszName;
        OZVector<uint32_t> vnAnswers;
        OZStrW sSaveTo;      // the save dialog's answer, when it is asked
        bool bUntitled;      // a project never saved (the dialog is asked)
        bool bReadOnly;      // the project's file cannot be replaced
        bool bGoesOn;        // the prompt's answer
        bool bSaved;         // the file then holds the changes
        OZStrW sPathAfter;   // empty: unchanged
    };
    const OZStrW sSaved = env.Path(L"Saved.nxp");
    const CASE asCases[] = {
        {"cancel", {TestApp::kButtonCancel}, L"", false, false, false, false, L""},
        {"no", {TestApp::kButtonNo}, L"", false, false, true, false, L""},
        {"yes, saved in place", {TestApp::kButtonYes}, L"", false, false, true, true, L""},
        {"yes, saved through the dialog", {TestApp::kButtonYes}, sSaved, true, false, true, true, sSaved},
        {"yes, dialog cancelled", {TestApp::kButtonYes}, L"", true, false, false, false, L""},
        {"yes, read-only target", {TestApp::kButtonYes, TestApp::kButtonOk}, L"", false, true, false, false, L""},
    };
    for (const CASE& sCase : asCases)
    {
        SCOPED_TRACE(sCase.pszName);
        const OZStrW sFile = env.Path(L"Prompt.nxp");
        SetFileAttributesW(sFile.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(sFile.c_str());
        DeleteFileW(sSaved.c_str());
        WriteProject(sFile, L"on disk");

        TestApp app;
        if (sCase.bUntitled)
            app.AppProjNew();
        else
            app.AppProjLoad(&sFile);
        app.Edit(L"+change");
        const OZStrW sContent = app.sContent;
        const OZStrW sPath = app.GetProjectPath();
        const OZStrW sTitle = app.sTitle;
        if (sCase.bReadOnly)
            SetFileAttributesW(sFile.c_str(), FILE_ATTRIBUTE_READONLY);
        const std::string sBytesBefore = OZTestFolder::ReadBytes(sFile);
        dialogs.qSave = {sCase.sSaveTo};
        app.qAnswers.assign(sCase.vnAnswers.begin(), sCase.vnAnswers.end());

        EXPECT_EQ(app._SaveChangesPrompt(), sCase.bGoesOn);

        ASSERT_GE(app.vMessages.size(), 1u);
        EXPECT_EQ(app.vMessages[0].nButtons, 11u);
        EXPECT_EQ(app.vMessages[0].nDefault, 8u);
        EXPECT_EQ(app.vMessages[0].sCaption, L"Norvane");
        EXPECT_EQ(app.vMessages[0].sText,
                  OZLoc::Text(L"app_savechanges", OZFileSystem::GetFileName(sPath, 0), OZStrW()));
        EXPECT_EQ(app.vMessages[0].sText.find(L"NL->"), OZStrW::npos);
        EXPECT_EQ(app.vMessages.size(), sCase.vnAnswers.size());
        EXPECT_TRUE(app.qAnswers.empty());
        if (sCase.bGoesOn)
        {
            // The project's content and history are dropped; the caller builds the next one.
            EXPECT_EQ(app.sContent, L"");
            EXPECT_EQ(Actions::_sHistory.nIndex, -1);
            EXPECT_TRUE(Actions::_sHistory.vpiEntries.empty());
        }
        else
        {
            EXPECT_EQ(app.sContent, sContent);
            EXPECT_EQ(Actions::_sHistory.nIndex, 0);
            EXPECT_EQ(app.IsModified(), 1u);
            EXPECT_EQ(app.sTitle, sTitle);
            // Undoing the change still finds it: the mark goes only with the change itself.
            Actions::Undo();
            EXPECT_NE(app.sContent, sContent);
        }
        EXPECT_EQ(app.GetProjectPath(), sCase.sPathAfter.empty() ? sPath : sCase.sPathAfter);
        if (sCase.bSaved)
        {
            TestApp reader;
            const OZStrW sWritten = sCase.sSaveTo.empty() ? sFile : sCase.sSaveTo;
            reader.AppProjLoad(&sWritten);
            EXPECT_EQ(reader.sContent, sContent);
            EXPECT_EQ(app.IsModified(), 0u);
        }
        else
            EXPECT_EQ(OZTestFolder::ReadBytes(sFile), sBytesBefore);
        if (sCase.bReadOnly)
        {
            ASSERT_EQ(app.vMessages.size(), 2u);
            EXPECT_EQ(app.vMessages[1].sText, OZLoc::Text(L"error_cantsavefile", sFile));
            EXPECT_EQ(app.vMessages[1].sText.find(L"NL->"), OZStrW::npos);
            EXPECT_EQ(app.vMessages[1].nButtons, static_cast<uint32_t>(TestApp::kButtonOk));
        }
        SetFileAttributesW(sFile.c_str(), FILE_ATTRIBUTE_NORMAL);
        Actions::Clear();
    }
}

TEST_F(ApplicationProject, UnmodifiedProjectIsReplacedWithoutAsking)
{
    TestApp app;
    app.AppProjNew();
    const uint32_t nCloses = app.nCloses;
    EXPECT_TRUE(app._SaveChangesPrompt());
    EXPECT_TRUE(app.vMessages.empty());
    EXPECT_EQ(app.nCloses, nCloses + 1);
    EXPECT_TRUE(app.AppClose());
    EXPECT_TRUE(app.vMessages.empty());
    EXPECT_EQ(env.Log().CountText(L"Application is closed, Session Time: "), 1u);
    EXPECT_EQ(env.Log().CountText(L" ms"), 1u);

    // A modified project keeps the window open when the user cancels.
    app.Edit(L"x");
    app.qAnswers = {TestApp::kButtonCancel};
    EXPECT_FALSE(app.AppClose());
    EXPECT_EQ(env.Log().CountText(L"Application is closed, Session Time: "), 1u);
}

TEST_F(ApplicationProject, SavesWithoutDialogOnlyToAnExistingFileWithAFullPath)
{
    TestApp app;
    const OZStrW sFile = env.Path(L"Song.nxp");
    WriteProject(sFile, L"song");
    app.AppProjLoad(&sFile);
    ASSERT_EQ(app.sContent, L"song");
    EXPECT_EQ(app.sTitle, L"Song - Norvane");

    app.Edit(L" again");
    EXPECT_TRUE(app.AppProjSave(0));
    EXPECT_TRUE(dialogs.vsSaveNames.empty());
    {
        TestApp reader;
        reader.AppProjLoad(&sFile);
        EXPECT_EQ(reader.sContent, L"song again");
    }

    // Save as always asks, offering the file's name.
    dialogs.qSave = {L""};
    EXPECT_FALSE(app.AppProjSave(1));
    ASSERT_EQ(dialogs.vsSaveNames.size(), 1u);
    EXPECT_EQ(dialogs.vsSaveNames[0], L"Song.nxp");

    // Once the file is gone from the disk the dialog asks again.
    DeleteFileW(sFile.c_str());
    const OZStrW sMoved = env.Path(L"Moved.nxp");
    dialogs.qSave = {sMoved};
    EXPECT_TRUE(app.AppProjSave(0));
    ASSERT_EQ(dialogs.vsSaveNames.size(), 2u);
    EXPECT_EQ(dialogs.vsSaveNames[1], L"Song.nxp");
    EXPECT_EQ(app.GetProjectPath(), sMoved);

    // A path without a drive (as given on a command line) is made whole as it is read: the save goes
    // to the file it names, wherever the current folder has gone since, without a dialog.
    const OZStrW sRelative = L"Relative.nxp";
    WriteProject(env.Path(sRelative), L"relative");
    const OZStrW sCurrent = OZFileSystem::GetCurrentFolder();
    SetCurrentDirectoryW(env.Path(L"").c_str());
    app.AppProjLoad(&sRelative);
    SetCurrentDirectoryW(sCurrent.c_str());
    ASSERT_EQ(app.GetProjectPath(), env.Path(sRelative));
    app.Edit(L" again");
    EXPECT_TRUE(app.AppProjSave(0));
    EXPECT_EQ(dialogs.vsSaveNames.size(), 2u);
    {
        TestApp reader;
        reader.AppProjLoad(&app.GetProjectPath());
        EXPECT_EQ(reader.sContent, L"relative again");
    }
}

TEST_F(ApplicationProject, CommandLineWithExactlyOneArgumentLoadsIt)
{
    const OZStrW sFile = env.Path(L"From the command line.nxp");
    WriteProject(sFile, L"argument");
    struct CASE
    {
        OZStrW sCommandLine;
        bool bLoads;
    };
    const CASE asCases[] = {
        {L"\"C:\\Program Files\\Norvane\\Norvane.exe\" \"" + sFile + L"\"", true},
        {L"Norvane.exe \"" + sFile + L"\" second", false},
        {L"Norvane.exe", false},
        {L"", false},
    };
    for (const CASE& sCase : asCases)
    {
        TestApp app;
        app.AppProjNew();
        app._ProcessCommandLine(sCase.sCommandLine);
        EXPECT_EQ(app.sContent, sCase.bLoads ? L"argument" : L"new")
            << OZString::WideToMultiByte(sCase.sCommandLine, CP_UTF8);
        EXPECT_EQ(app.GetProjectPath(), sCase.bLoads ? sFile : OZStrW(L"Untitled.nxp"));
    }
    // The test program itself was started with no project.
    TestApp app;
    app.AppProjNew();
    app._ProcessCommandLine();
    EXPECT_EQ(app.sContent, L"new");
}

TEST_F(ApplicationProject, LoadingTakesTheFilesEmbeddedInTheProject)
{
    const OZStrW sFile = env.Path(L"Takes.nxp");
    WriteProject(sFile, L"with takes", {}, {{L"take.wav", "first take"}});
    TestApp app;
    app.AppProjNew();
    const uint32_t nCloses = app.nCloses;
    app.AppProjLoad(&sFile);
    EXPECT_EQ(app.sContent, L"with takes");
    EXPECT_EQ(app.nCloses, nCloses + 1);
    // In the project's own folder below the temp folder.
    const OZStrW sFolder = OZApplication::ASSET::CurrentFolder();
    ASSERT_FALSE(sFolder.empty());
    EXPECT_EQ(sFolder.rfind(env.TempFolder(), 0), 0u);
    EXPECT_EQ(sFolder.find(L'\\', env.TempFolder().size()), sFolder.size() - 1);
    EXPECT_EQ(OZTestFolder::ReadBytes(sFolder + L"take.wav"), "first take");
    ASSERT_EQ(OZApplication::ASSET::_sFiles.count(L"take.wav"), 1u);
    EXPECT_EQ(OZApplication::ASSET::_sFiles[L"take.wav"], sFolder + L"take.wav");
    EXPECT_TRUE(env.Log().Has(OZLog::kAction, L"Load Project: \"" + sFile + L"\"", L"OZApplication::AppProjLoad"));
}

// The open project, loaded from a container with an embedded take and then changed, meets files it
// must refuse. The refused containers embed a take of the same name: it must not reach the disk.
TEST_F(ApplicationProject, RefusedFilesChangeNothing)
{
    const OZStrW sOpen = env.Path(L"Open.nxp");
    WriteProject(sOpen, L"open", {}, {{L"take.wav", "the open project's take"}});

    const std::string sDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    const OZStrW sContainer = env.Path(L"container.bin");
    WriteProject(sContainer, L"cut", {}, {{L"take.wav", "a take that must not land"}});
    std::string sCut = OZTestFolder::ReadBytes(sContainer);
    sCut.resize(sCut.size() - 10);

    struct CASE
    {
        const wchar_t* pszName;
        std::function<void(const OZStrW&)> fnWrite;   // null: the file does not exist
        const wchar_t* pszReason;
    };
    const CASE asCases[] = {
        {L"missing.nxp", nullptr, L"not readable"},
        {L"empty.nxp", [](const OZStrW& p) { OZTestFolder::WriteBytes(p, ""); }, L"neither XML nor a container"},
        {L"text.nxp", [](const OZStrW& p) { OZTestFolder::WriteBytes(p, "just some text\r\n"); },
         L"neither XML nor a container"},
        {L"damaged.nxp",
         [&](const OZStrW& p) { OZTestFolder::WriteBytes(p, sDeclaration + "<project app=\"518046\"><content text="); },
         L"damaged or incomplete"},
        {L"cut.nxp", [&](const OZStrW& p) { OZTestFolder::WriteBytes(p, sCut); }, L"damaged or incomplete"},
        {L"other.nxp",
         [](const OZStrW& p) {
             WriteProject(p, L"other", {{"app", "999999"}}, {{L"take.wav", "another's take"}});
         },
         L"written by another application"},
        {L"refused.nxp",
         [](const OZStrW& p) {
             WriteProject(p, L"refused", {{"refuse", "1"}}, {{L"take.wav", "a refused take"}});
         },
         L"refused by the test"},
    };
    for (const CASE& sCase : asCases)
    {
        SCOPED_TRACE(OZString::WideToMultiByte(sCase.pszName, CP_UTF8));
        const OZStrW sBad = env.Path(sCase.pszName);
        if (sCase.fnWrite)
            sCase.fnWrite(sBad);

        TestApp app;
        app.AppProjLoad(&sOpen);
        ASSERT_EQ(app.sContent, L"open");
        app.Edit(L"+unsaved");
        const OZStrW sTitle = app.sTitle;
        const uint32_t nTitles = app.nTitles;
        const uint32_t nCloses = app.nCloses;
        const auto mapTemp = FilesIn(OZApplication::ASSET::CurrentFolder());
        const auto mapTempRoot = FilesIn(env.TempFolder());
        const auto mapExtracted = OZApplication::ASSET::_sFiles;
        ASSERT_EQ(mapTemp.at(L"take.wav"), "the open project's take");

        app.qAnswers = {TestApp::kButtonNo, TestApp::kButtonOk};
        app.AppProjLoad(&sBad);

        EXPECT_EQ(app.sContent, L"open+unsaved");
        EXPECT_EQ(app.nCloses, nCloses);
        EXPECT_EQ(app.nLoads, 1u);
        EXPECT_EQ(app.GetProjectPath(), sOpen);
        EXPECT_EQ(app.sTitle, sTitle);
        EXPECT_EQ(app.nTitles, nTitles);
        EXPECT_EQ(app.IsModified(), 1u);
        EXPECT_EQ(Actions::_sHistory.nIndex, 0);
        EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 1u);
        EXPECT_EQ(FilesIn(OZApplication::ASSET::CurrentFolder()), mapTemp);
        EXPECT_EQ(FilesIn(env.TempFolder()), mapTempRoot);
        EXPECT_EQ(OZApplication::ASSET::_sFiles, mapExtracted);
        // The prompt, then one message that names the file.
        ASSERT_EQ(app.vMessages.size(), 2u);
        // The box names the file, then gives the reason the log line gives.
        EXPECT_EQ(app.vMessages[1].sText.rfind(OZLoc::Text(L"error_cantloadfile", sBad) + L"\n", 0), 0u);
        EXPECT_NE(app.vMessages[1].sText.find(sCase.pszReason), OZStrW::npos);
        EXPECT_EQ(app.vMessages[1].nButtons, static_cast<uint32_t>(TestApp::kButtonOk));
        EXPECT_EQ(LoadErrors(sBad, sCase.pszReason), 1u);
        EXPECT_EQ(env.Log().CountText(L"Invalid Asset for \"" + sBad + L"\""), 1u);

        // The undo history still holds the change, and the open project still saves to its file.
        Actions::Undo();
        EXPECT_EQ(app.sContent, L"open");
        Actions::Clear();
    }
}

// Yes in the prompt before reloading the open file saves first, then reads what was saved.
TEST_F(ApplicationProject, ReloadingTheOpenFileAfterYesLoadsWhatWasSaved)
{
    const OZStrW sFile = env.Path(L"Reload.nxp");
    WriteProject(sFile, L"before");
    TestApp app;
    app.AppProjLoad(&sFile);
    app.Edit(L" and after");
    app.qAnswers = {TestApp::kButtonYes};
    app.AppProjLoad(&sFile);
    EXPECT_EQ(app.sContent, L"before and after");
    EXPECT_EQ(app.IsModified(), 0u);
    EXPECT_EQ(Actions::_sHistory.nIndex, -1);
    EXPECT_EQ(app.sTitle, L"Reload - Norvane");
    EXPECT_TRUE(dialogs.vsSaveNames.empty());

    // No: the changes are dropped and the file is read as it is.
    app.Edit(L"!");
    app.qAnswers = {TestApp::kButtonNo};
    app.AppProjLoad(&sFile);
    EXPECT_EQ(app.sContent, L"before and after");
}

}   // namespace
