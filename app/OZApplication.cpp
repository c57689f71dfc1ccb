#include "app/OZApplication.h"

#include "app/OZApplicationAsset.h"
#include "core/log/OZCrashGuard.h"
#include "core/files/OZDocumentFolder.h"
#include "core/files/OZFileSystem.h"
#include "core/files/OZFindFile.h"
#include "core/files/OZResource.h"
#include "core/localisation/OZLoc.h"
#include "core/localisation/OZLocale.h"
#include "core/log/OZLoadReport.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "core/system/OZGiveUp.h"
#include "core/system/OZStartupOrder.h"
#include "core/text/OZString.h"
#include "core/undo/OZActions.h"
#include "gui/OZLoadProgress.h"
#include "gui/OZUIPost.h"
#include "rack/device/OZSaveAsset.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <mutex>

// Process facts that core reads: built at core's first level.
OZStrW OZApplication::_sAppId OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZStrW OZApplication::_sProductName OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZStrW OZApplication::_sSiteUrl OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZStrW OZApplication::_sTempFolder OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZStrW OZApplication::_sUserFolder OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
OZStrW OZApplication::_sStartFolder OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
uint32_t OZApplication::_sStartTick = 0;
// Read from the loaded module's own resource: no library is loaded, so this is safe in a DLL's start-up.
OZVersion OZApplication::_sVersion OZ_STARTUP(OZ_STARTUP_CORE_FIRST) = OZVersion::OfThisModule();
OZStrW OZApplication::_sBaseFolder OZ_STARTUP(OZ_STARTUP_APP);

namespace {

// A start-up level applies to objects of class type: this one takes the start tick.
struct OZStartTickAtStartup
{
    OZStartTickAtStartup() { OZApplication::_sStartTick = GetTickCount(); }
} g_startTickAtStartup OZ_STARTUP(OZ_STARTUP_CORE_FIRST);

}   // namespace

OZStrW OZApplication::GetTempDir()
{
    OZStrW sFolder = _sTempFolder;
    if (!sFolder.empty() && sFolder.back() != L'\\')
        sFolder += L'\\';
    return sFolder;
}

namespace {

OZStrW SiteUrlOf(const OZStrW& arg_sGiven)
{
    OZStrW sUrl = arg_sGiven;
    wchar_t szValue[2048] = {};
    const DWORD nLength = GetEnvironmentVariableW(L"NORVANE_SITE_URL", szValue, 2048);
    if (nLength > 0 && nLength < 2048)
        sUrl = szValue;
    while (!sUrl.empty() && sUrl.back() == L'/')
        sUrl.pop_back();
    return sUrl;
}

}   // namespace

void OZApplication::Startup(const OZStrW& arg_sMaker, const OZStrW& arg_sProduct, const OZStrW& arg_sSiteUrl)
{
    _sAppId = kAppId;
    _sSiteUrl = SiteUrlOf(arg_sSiteUrl);
    _sProductName = arg_sProduct;
    // What the command line's relative names are relative to, before a driver or a plug-in moves it.
    _sStartFolder = OZFileSystem::GetCurrentFolder();
    _sUserFolder = OZFileSystem::GetUserDataFolder(arg_sMaker, arg_sProduct);
    OZSettingsStore::Init(arg_sMaker, arg_sProduct);

    // An absent setting is not written: the system temp folder stays the default.
    OZStrW sTemp = OZSettingsStore::GetString(L"appTempDir", OZStrW());
    if (sTemp.empty())
        sTemp = OZFileSystem::GetTempFolder() + arg_sProduct + L"\\";
    // A relative setting is the start's folder's: the takes' working copies never follow the current
    // folder.
    _sTempFolder = OZFileSystem::WholePath(sTemp, _sStartFolder);

    // Before the log opens: from here on a crash leaves a dump and reports this run's log.
    OZCrashGuard::Install();
    OZLog::Open(1);
    OZFileSystem::CreateFolder(_sTempFolder);
    ASSET::SweepFolders();

    // The system report. Its questions can take long under load (the display's first answer above
    // all): a start given up meanwhile (a host's close, OZGiveUp) skips what is left of it.
    OZLog::LogApp();
    for (void (*pfnPart)() : {&OZLog::LogCPU, &OZLog::LogOS, &OZLog::LogRAM, &OZLog::LogHDD, &OZLog::LogMon})
    {
        if (OZGiveUp::Asked())
            break;
        pfnPart();
    }
}

void OZApplication::LogClosed()
{
    OZLog::Write(
        0, L"Application is closed, Session Time: " + OZString::UIntToStr(GetTickCount() - _sStartTick, 10) + L" ms",
        L"OZApplication::LogClosed", __LINE__, OZLog::kPlain);
}

namespace {

// The folder a "Redirect.txt" names: UTF-16 after its 2-byte mark, at most 260 characters, taken
// up to the first NUL and not trimmed. Empty when the file cannot be opened.
OZStrW RedirectOf(const OZStrW& arg_sFile, bool& arg_rbFound)
{
    arg_rbFound = false;
    HANDLE hFile = CreateFileW(OZFileSystem::SystemPath(arg_sFile).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return OZStrW();
    arg_rbFound = true;
    // One character more than is read, so that a text that fills the buffer still ends.
    wchar_t szText[261] = {};
    DWORD nRead = 0;
    if (SetFilePointer(hFile, 2, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER)
        ReadFile(hFile, szText, 520, &nRead, nullptr);
    CloseHandle(hFile);
    return OZStrW(szText);
}

OZStrW Quoted(const OZStrW& arg_sText)
{
    return L"\"" + arg_sText + L"\"";
}

bool FileExists(const OZStrW& arg_sPath)
{
    OZFindFile find(arg_sPath);
    return find.IsValid() && !find.IsFolder();
}

// The line within the length where it can be: the folders in the middle of the path it names (from
// a drive's or a share's root to the last backslash) give way to "...", the nearest folders first
// kept, then the root; the message around the path and the file's name always stay whole, and a line
// that does not fit without them is kept whole for the box to wrap.
OZStrW ShortenPathIn(const OZStrW& arg_sLine, size_t arg_nLength)
{
    if (arg_sLine.size() <= arg_nLength)
        return arg_sLine;
    // Where the path starts: a drive letter after a blank or at the start, or a share's two backslashes.
    size_t nStart = OZStrW::npos;
    for (size_t i = 0; i + 2 < arg_sLine.size() && nStart == OZStrW::npos; ++i)
    {
        const wchar_t c = arg_sLine[i];
        const bool bLetter = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
        if (bLetter && arg_sLine[i + 1] == L':' && arg_sLine[i + 2] == L'\\' && (i == 0 || arg_sLine[i - 1] == L' '))
            nStart = i;
        else if (c == L'\\' && arg_sLine[i + 1] == L'\\' && (i == 0 || arg_sLine[i - 1] == L' '))
            nStart = i;
    }
    const size_t nLast = arg_sLine.rfind(L'\\');
    if (nStart == OZStrW::npos || nLast == OZStrW::npos || nLast <= nStart)
        return arg_sLine;
    // The root: "X:\" or "\\server\share\".
    size_t nRoot = nStart + 3;
    if (arg_sLine[nStart] == L'\\')
    {
        const size_t nServer = arg_sLine.find(L'\\', nStart + 2);
        const size_t nShare = nServer == OZStrW::npos ? OZStrW::npos : arg_sLine.find(L'\\', nServer + 1);
        nRoot = nShare == OZStrW::npos || nShare > nLast ? nLast + 1 : nShare + 1;
    }
    if (nRoot > nLast)
        return arg_sLine;   // no folder between the root and the name
    const OZStrW sHead = arg_sLine.substr(0, nRoot);
    const OZStrW sName = arg_sLine.substr(nLast + 1);
    // The folders kept at the end: as many as fit, from the nearest one out.
    OZStrW sKept;
    for (size_t nCut = nLast; nCut > nRoot;)
    {
        const size_t nSlash = arg_sLine.rfind(L'\\', nCut - 1);
        if (nSlash == OZStrW::npos || nSlash < nRoot)
            break;
        const OZStrW sMore = arg_sLine.substr(nSlash + 1, nLast - nSlash);
        if (sHead.size() + 4 + sMore.size() + sName.size() > arg_nLength)
            break;
        sKept = sMore;
        nCut = nSlash;
    }
    if (sHead.size() + 4 + sKept.size() + sName.size() <= arg_nLength)
        return OZStrW(sHead + L"...\\" + sKept + sName);
    // Without the root, the message's head and the name.
    const OZStrW sShort = arg_sLine.substr(0, nStart) + L"...\\" + sName;
    if (sShort.size() <= arg_nLength)
        return sShort;
    return sHead + L"...\\" + sName;
}

}   // namespace

// The notice of a newer version: the request's thread fills it and posts it, the UI thread runs it.
// It lives apart from the application so that a notice still queued when the application dies
// refers to nothing that is gone: the dying application clears the back pointer (on the UI thread,
// where the notice runs too).
class OZApplication::OZNewVersionNotice : public OZInterface
{
public:
    explicit OZNewVersionNotice(OZApplication* arg_pApplication) : _pApplication(arg_pApplication) {}

    // Any thread.
    void Post(const OZStrW& arg_sAnswer)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _sAnswer = arg_sAnswer;
        }
        _post.Request(this);
    }
    void Forget() { _pApplication = nullptr; }

private:
    static void _Run(IInterface* arg_piObject)
    {
        OZNewVersionNotice* pNotice = dynamic_cast<OZNewVersionNotice*>(arg_piObject);
        if (!pNotice || !pNotice->_pApplication)
            return;
        OZStrW sAnswer;
        {
            std::lock_guard<std::mutex> lock(pNotice->_mutex);
            sAnswer = pNotice->_sAnswer;
        }
        pNotice->_pApplication->_OnAppNewVersion(sAnswer);
    }

    OZApplication* _pApplication;
    std::mutex _mutex;
    OZStrW _sAnswer;
    OZUIPost _post{&OZNewVersionNotice::_Run};
};

// The losses a load told after it had ended (decodes of its decks that failed later): shown from
// the loop, in one message each time, since the last decode may let go anywhere (a deck that dies).
class OZApplication::OZLostNotice : public OZInterface, public OZLoadReport::IHost
{
public:
    explicit OZLostNotice(OZApplication* arg_pApplication) : _pApplication(arg_pApplication) {}

    void OnLoadLost(const OZVector<OZStrW>& arg_vsLines) override
    {
        _vsLines.insert(_vsLines.end(), arg_vsLines.begin(), arg_vsLines.end());
        _post.Request(this);
    }
    void Forget() { _pApplication = nullptr; }

private:
    static void _Run(IInterface* arg_piObject)
    {
        OZLostNotice* pNotice = dynamic_cast<OZLostNotice*>(arg_piObject);
        if (!pNotice)
            return;
        OZVector<OZStrW> vsLines;
        vsLines.swap(pNotice->_vsLines);
        if (pNotice->_pApplication && !vsLines.empty())
            pNotice->_pApplication->_ShowLost(vsLines);
    }

    OZApplication* _pApplication;
    OZVector<OZStrW> _vsLines;
    OZUIPost _post{&OZLostNotice::_Run};
};

OZApplication::OZApplication(const OZStrW& arg_sAppId)
{
    _sAppId = arg_sAppId;
    _bModified = 0;
    _sProjectPath.clear();
    _sBaseFolder = OZFileSystem::GetUserDataFolder(OZSettingsStore::GetCompany(), OZSettingsStore::GetProduct());
    bool bRedirected = false;
    const OZStrW sRedirect = RedirectOf(_sBaseFolder + L"Redirect.txt", bRedirected);
    if (bRedirected)
        _sBaseFolder = sRedirect + L"\\";
    OZSettingsStore::SetValue(L"DefaultWorkspace", _sBaseFolder + L"Default.nxw");
    OZLoc::SetFolder(_sBaseFolder + L"langs\\");
    OZLoc::SetLanguage(OZSettingsStore::GetString(L"appLang", OZLocale::GetLanguage(1)));

    OZNewVersionNotice* pNotice = new OZNewVersionNotice(this);
    _piNewVersion = OZAutoInterface<OZNewVersionNotice>(pNotice);
    pNotice->Release();
    OZLostNotice* pLost = new OZLostNotice(this);
    _piLostNotice = OZAutoInterface<OZLostNotice>(pLost);
    pLost->Release();
    OZLoadReport::SetHost(pLost);

    using METHOD = OZMethod<OZApplication>;
    const std::pair<const char*, OZAutoInterface<IEvent>> asCommands[] = {
        {"app_project_new", METHOD::Create(this, &OZApplication::AppProjNew)},
        // Closing a project leaves a new one.
        {"app_project_close", METHOD::Create(this, &OZApplication::AppProjNew)},
        {"app_project_save", METHOD::Create(this, &OZApplication::_Save)},
        {"app_project_saveas", METHOD::Create(this, &OZApplication::_SaveAs)},
        // Fired without a path: the open dialog asks for one.
        {"app_project_load", OZMethod<OZApplication, const OZStrW*>::Create(this, &OZApplication::AppProjLoad)},
        {"appProjChanged", METHOD::Create(this, &OZApplication::_OnProjChanged)},
        {"appShowHelp", METHOD::Create(this, &OZApplication::_ShowHelp)},
        {"app_showsettings", METHOD::Create(this, &OZApplication::_ShowSettings)},
        {"appGotoWeb", METHOD::Create(this, &OZApplication::_OnGotoWeb)},
        {"appGotoDownload", METHOD::Create(this, &OZApplication::_OnGotoDownload)},
        {"app_undo", METHOD::Create(this, &OZApplication::_OnUndo)},
        {"app_redo", METHOD::Create(this, &OZApplication::_OnRedo)},
    };
    for (const auto& sCommand : asCommands)
    {
        OZWinUIContext::Register(sCommand.first, sCommand.second);
        _vCommands.emplace_back(sCommand.first, sCommand.second);
    }
    // Every action done through the history marks the project and updates the title.
    _piProjChanged = OZWinUIContext::Lookup("appProjChanged");
    Actions::_sListener = _piProjChanged;
}

OZApplication::~OZApplication()
{
    _RemoveProjectFiles();
    // No answer may reach this object any more, nor a queued notice.
    if (_piVersionRequest)
        _piVersionRequest->Detach();
    if (_piNewVersion)
        _piNewVersion->Forget();
    if (_piLostNotice)
    {
        _piLostNotice->Forget();
        if (OZLoadReport::GetHost() == _piLostNotice.PObject())
            OZLoadReport::SetHost(nullptr);
    }
    if (_piProjChanged && Actions::_sListener == _piProjChanged)
        Actions::_sListener = OZAutoInterface<IEvent>();
    // A later application registers its own; nothing may call into this one once it is gone.
    for (const auto& sCommand : _vCommands)
    {
        if (OZWinUIContext::Lookup(sCommand.first) == sCommand.second)
            OZWinUIContext::Unregister(sCommand.first);
    }
}

// ---------------------------------------------------------------- project state and title

void OZApplication::_OnProjChanged()
{
    // Building a loaded project is no change; the load ends unmodified.
    if (_bLoading)
        return;
    ++_nChanges;
    // Changes outside the history (a knob, a colour) are saved all the same.
    const uint32_t bModified = Actions::IsChanged() ? 1 : 0;
    if (bModified == _bModified)
        return;
    _bModified = bModified;
    UpdateTitle();
}

void OZApplication::UpdateTitle()
{
    SetTitle(OZFileSystem::GetFileName(_sProjectPath, 0) + (_bModified ? L"* - " : L" - ") + _sProductName);
}

void OZApplication::_ShowFileError(const wchar_t* arg_pszKey, const OZStrW& arg_sPath, const OZStrW& arg_sReason)
{
    OZStrW sText = OZLoc::Text(arg_pszKey, arg_sPath);
    if (!arg_sReason.empty())
        sText += L"\n" + arg_sReason;
    ShowMessage(kButtonOk, sText, _sProductName, kButtonOk);
}

void OZApplication::_RemoveProjectFiles()
{
    // The project's folder holds only what was extracted for it: the map's copies and the copies
    // the decks read (each deck deletes its own when it lets it go). It goes whole, every file
    // extracted with it; nothing outside it is touched.
    const OZStrW sFolder = ASSET::CurrentFolder();
    if (!sFolder.empty())
    {
        auto& rFiles = ASSET::_sFiles;
        for (auto it = rFiles.begin(); it != rFiles.end();)
        {
            if (it->second.compare(0, sFolder.size(), sFolder) == 0)
                it = rFiles.erase(it);
            else
                ++it;
        }
        _vsLeftFolders.push_back(sFolder);
        ASSET::SetFolder(OZStrW());
    }
    // A folder whose files are still open somewhere (a deck that has not let its take go yet) is
    // tried again at the next close; one still left when the program ends goes at a later start.
    OZVector<OZStrW> vsFolders;
    for (const OZStrW& sPath : _vsLeftFolders)
    {
        if (!ASSET::RemoveFolder(sPath))
            vsFolders.push_back(sPath);
    }
    _vsLeftFolders.swap(vsFolders);
}

bool OZApplication::_AskSaveChanges()
{
    // What other threads changed may not have reached the title yet: the history knows it already.
    if (!_bModified && Actions::IsChanged())
        _OnProjChanged();
    if (!_bModified)
        return true;
    const OZStrW sText = OZLoc::Text(L"app_savechanges", OZFileSystem::GetFileName(_sProjectPath, 0), OZStrW());
    const uint32_t nAnswer = ShowMessage(kButtonYes | kButtonNo | kButtonCancel, sText, _sProductName, kButtonCancel);
    if (nAnswer == kButtonCancel)
        return false;
    // A save that did not happen (dialog cancelled, write failed) keeps everything, history included:
    // the changes are still unsaved and must stay marked.
    if (nAnswer == kButtonYes)
        return _SaveProject(0);
    return true;
}

bool OZApplication::_SaveChangesPrompt()
{
    if (!_AskSaveChanges())
        return false;
    _OnAppProjClose();
    Actions::Clear();
    _RemoveProjectFiles();
    return true;
}

// ---------------------------------------------------------------- project commands

void OZApplication::AppProjNew()
{
    if (_nDocumentBusy)
        return;
    const BUSY busy(*this);
    if (!_SaveChangesPrompt())
        return;
    OZLog::Write(0, L"New Project", L"OZApplication::AppProjNew", __LINE__, OZLog::kAction);
    _OnAppProjNew();
    Actions::Clear();
    _bModified = 0;
    _sProjectPath = L"Untitled.nxp";
    UpdateTitle();
}

void OZApplication::AppProjLoad(const OZStrW* arg_psPath)
{
    // A load inside a load (a shortcut in a plug-in's message box) would mix two projects.
    if (_nDocumentBusy)
        return;
    const BUSY busy(*this);
    // The project's path is whole from here on: a save goes where the load came from, wherever the
    // current folder has gone since (the callers made a relative name whole where it entered).
    const OZStrW sPath = OZFileSystem::WholePath(
        arg_psPath ? *arg_psPath
                   : OZFileSystem::OpenFileDialog(GetWindow(), OZStrW(), _sProductName + L" Project?.nxp.nsp"),
        OZStrW());
    if (sPath.empty())
        return;
    if (!_AskSaveChanges())
        return;
    const LOADING loading(*this);
    OZLog::Write(0, L"Load Project: " + Quoted(sPath), L"OZApplication::AppProjLoad", __LINE__, OZLog::kAction);

    // Read and check first: the open project stays whole until the new one is known to be good.
    ASSET asset = ASSET::Read(sPath);
    // A name inside the file that is not whole is relative to the file.
    const OZDocumentFolder names(sPath);
    OZStrW sReason = ASSET::DescribeReadState(asset.GetReadState());
    _sRefusedFile.clear();
    if (asset.GetReadState() == ASSET::kReadDone)
    {
        OZStrW sRefusal;
        if (!_OnAppProjCheck(asset.Root(), sRefusal))
            sReason = sRefusal.empty() ? OZStrW(L"refused") : sRefusal;
    }
    // The embedded audio comes out before anything is dropped: a project whose takes cannot be
    // brought back would load without them, and the next save would write it back so. It goes into
    // a folder of the new project's own; the open project's files stay where they are meanwhile.
    const OZStrW sFolder = sReason.empty() && asset.HasFilesToExtract() ? ASSET::NewFolder() : OZStrW();
    if (sReason.empty() && !asset.ExtractFilesTo(sFolder))
        sReason = L"its embedded audio could not be extracted";
    if (!sReason.empty())
    {
        asset.DiscardFiles();
        if (!sFolder.empty())
            RemoveDirectoryW(OZFileSystem::SystemPath(sFolder).c_str());
        OZLog::Write(0, L"iAssetProject -> Invalid Asset for " + Quoted(sPath) + L": " + sReason,
                     L"OZApplication::AppProjLoad", __LINE__, OZLog::kError);
        _ShowFileError(L"error_cantloadfile", _sRefusedFile.empty() ? sPath : _sRefusedFile, sReason);
        _sRefusedFile.clear();
        return;
    }

    _OnAppProjClose();
    Actions::Clear();
    // The old project's files that no device took go; the new project's folder is the open one's.
    _RemoveProjectFiles();
    ASSET::SetFolder(sFolder);
    asset.EnterFiles();
    _bProjectIncomplete = 0;
    // What the content cannot bring back is told once, in one list, when the load is done.
    OZLoadReport::Begin();
    OZVector<OZStrW> vsLost;
    {
        // The content tells how much there is to build; a long load shows how far it has come.
        const OZLoadProgress::SCOPE progress(sPath, 0);
        _OnAppProjLoad(asset.Root());
        vsLost = OZLoadReport::End();
    }
    // Building the content is no edit.
    Actions::Clear();
    _bModified = 0;
    // Without a folder the next save asks for a file: the loaded one still holds what was left out.
    _sProjectPath = _bProjectIncomplete ? OZFileSystem::GetFileName(sPath, 1) : sPath;
    if (_bProjectIncomplete)
        OZLog::Write(0, L"Project loaded without some of its devices, saving asks for a file: " + Quoted(sPath),
                     L"OZApplication::AppProjLoad", __LINE__, OZLog::kWarning);
    _bProjectIncomplete = 0;
    UpdateTitle();
    if (!vsLost.empty())
        _ShowLost(vsLost);
}

void OZApplication::_ShowLost(const OZVector<OZStrW>& arg_vsLost)
{
    // A box stays readable: a long list ends with how many more there are, and a long line (a deep
    // path) leaves out folders of its path, never a word of its message nor the file's name. The
    // log has them all, whole.
    OZStrW sList;
    const size_t nShown = std::min<size_t>(arg_vsLost.size(), kLostShown);
    for (size_t i = 0; i < nShown; ++i)
        sList += L"\n" + ShortenPathIn(arg_vsLost[i], kLostLineChars);
    if (arg_vsLost.size() > nShown)
        sList += L"\n" + OZLoc::Text(L"error_loadmore", std::to_wstring(arg_vsLost.size() - nShown));
    ShowMessage(kButtonOk, OZLoc::Text(L"error_loadincomplete", sList), _sProductName, kButtonOk);
}

bool OZApplication::AppProjSave(uint32_t arg_bSaveAs)
{
    if (_nDocumentBusy)
        return false;
    const BUSY busy(*this);
    return _SaveProject(arg_bSaveAs);
}

bool OZApplication::_SaveProject(uint32_t arg_bSaveAs)
{
    // A path (a drive's or a share's) was saved or loaded before; it is written again while the file
    // is there. A new project's name is no path.
    OZStrW sTarget;
    if (!arg_bSaveAs && !OZFileSystem::IsEntryName(_sProjectPath) && FileExists(_sProjectPath))
        sTarget = _sProjectPath;
    else
        sTarget = OZFileSystem::SaveFileDialog(GetWindow(), OZFileSystem::GetFileName(_sProjectPath, 1),
                                               _sProductName + L" Project?.nxp");
    if (sTarget.empty())
        return false;
    OZLog::Write(0, L"Save Project: " + Quoted(sTarget), L"OZApplication::AppProjSave", __LINE__, OZLog::kAction);

    // A change made while the content is written (a plug-in's own thread) may be missing from the
    // file: only the changes counted before the save began are in it.
    const uint32_t nTouches = Actions::TouchCount();
    // The asset has logged why; the old file is still there.
    if (!_WriteProject(sTarget))
    {
        _ShowFileError(L"error_cantsavefile", sTarget);
        return false;
    }
    // The file holds the content as it stood: undoing past this point is a change again, and a part
    // that goes on changing it (a deck still recording) keeps the project marked.
    Actions::MarkSaved(nTouches);
    _bModified = Actions::IsChanged() ? 1 : 0;
    _sProjectPath = sTarget;
    UpdateTitle();
    return true;
}

bool OZApplication::_WriteProject(const OZStrW& arg_sTarget)
{
    ASSET asset = ASSET::New("project", arg_sTarget);
    {
        // The devices embed their audio (a deck's take) into this file.
        OZSaveAsset scope(asset);
        _OnAppProjSave(asset.Root());
    }
    return asset.Commit();
}

bool OZApplication::AppProjWrite(const OZStrW& arg_sPath)
{
    if (_nDocumentBusy)
        return false;
    const BUSY busy(*this);
    OZLog::Write(0, L"Write Project Copy: " + Quoted(arg_sPath), L"OZApplication::AppProjWrite", __LINE__,
                 OZLog::kInformation);
    return _WriteProject(arg_sPath);
}

void OZApplication::AppEndUnasked()
{
    _OnAppProjClose();
    Actions::Clear();
    _RemoveProjectFiles();
    LogClosed();
}

OZApplication::LOADING::LOADING(OZApplication& arg_rApp) : rApp(arg_rApp)
{
    rApp._bLoading = 1;
    rApp._bCloseAsked = 0;
}

OZApplication::LOADING::~LOADING()
{
    rApp._bLoading = 0;
    // Posted: the close runs from the loop once the load's own work (its busy mark) has ended.
    if (rApp._bCloseAsked)
    {
        rApp._bCloseAsked = 0;
        if (const HWND hwnd = rApp.GetWindow())
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
}

bool OZApplication::AppClose()
{
    // The window stays while a project is loaded or saved: its content is not whole yet. A close
    // asked for while a project is read and built is not lost: it comes again when the load ends.
    if (_nDocumentBusy)
    {
        if (_bLoading)
            _bCloseAsked = 1;
        return false;
    }
    const BUSY busy(*this);
    if (!_SaveChangesPrompt())
        return false;
    LogClosed();
    return true;
}

bool OZApplication::AppQueryEndSession()
{
    if (_nDocumentBusy)
        return false;
    const BUSY busy(*this);
    return _AskSaveChanges();
}

void OZApplication::_OnUndo()
{
    if (!_nDocumentBusy)
        Actions::Undo();
}

void OZApplication::_OnRedo()
{
    if (!_nDocumentBusy)
        Actions::Redo();
}

// ---------------------------------------------------------------- start-up services

void OZApplication::_ProcessCommandLine()
{
    _ProcessCommandLine(GetCommandLineW());
}

void OZApplication::_ProcessCommandLine(const OZStrW& arg_sCommandLine)
{
    int nCount = 0;
    LPWSTR* ppszArgs = CommandLineToArgvW(arg_sCommandLine.c_str(), &nCount);
    if (!ppszArgs)
        return;
    // A relative name is the start's current folder's, whatever has moved the current folder since.
    const OZStrW sPath = nCount == 2 ? OZFileSystem::WholePath(ppszArgs[1], _sStartFolder) : OZStrW();
    LocalFree(ppszArgs);
    if (nCount == 2)
        AppProjLoad(&sPath);
}

void OZApplication::_RegisterFileTypes(const OZVector<FILETYPE>& arg_vsTypes)
{
    const HMODULE hModule = OZResource::GetModule();
    wchar_t szModule[MAX_PATH] = {};
    GetModuleFileNameW(hModule, szModule, MAX_PATH);
    const OZStrW sModule = szModule;
    // Only the program opens documents: inside a host the module is the plug-in library, which cannot.
    const bool bProgram = hModule == nullptr || hModule == GetModuleHandleW(nullptr);
    for (const FILETYPE& sType : arg_vsTypes)
    {
        const OZStrW sIcon = sType.nIcon == kNoIcon ? OZStrW() : sModule + L",-" + OZString::UIntToStr(sType.nIcon, 10);
        const OZStrW sOpener = sType.bOpen && bProgram ? sModule : OZStrW();
        OZFileSystem::RegisterFileType(sType.sExtension, _sProductName + L" " + sType.sType,
                                       _sProductName + L"." + sType.sType, sIcon, sOpener, OZStrW(), 0);
    }
}

void OZApplication::_OnGotoWeb()
{
    if (HANDLE hProcess = OZFileSystem::ShellOpen(_sSiteUrl, OZStrW(), 0))
        CloseHandle(hProcess);
}

void OZApplication::_OnGotoDownload()
{
    if (HANDLE hProcess = OZFileSystem::ShellOpen(_sSiteUrl + L"/download-page/", OZStrW(), 0))
        CloseHandle(hProcess);
}

// ---------------------------------------------------------------- version check

void OZApplication::_CheckVersion()
{
    // One question at a time: an earlier one that has not ended is no longer listened to.
    if (_piVersionRequest)
        _piVersionRequest->Detach();
    Internet::OZRequest* pRequest = new Internet::OZRequest(_sSiteUrl + L"/vercheck.php", 1, OZStrW(), this, 0);
    _piVersionRequest = OZAutoInterface<Internet::OZRequest>(pRequest);
    pRequest->Release();
}

void OZApplication::OnInternet(Internet::OZRequest* arg_pRequest)
{
    if (!arg_pRequest || arg_pRequest->GetState() != Internet::OZRequest::kStateDone)
        return;
    OZVersion sOffered;
    if (!OZVersion::Parse(arg_pRequest->GetTarget(), sOffered) || OZVersion::Compare(sOffered, _sVersion) <= 0)
        return;
    _piNewVersion->Post(OZVersion::ToString(sOffered));
}
