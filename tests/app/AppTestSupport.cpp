/*
 * Gives each application test a private settings key, data folder and temp folder, and stands in
 * for the user with scripted answers. Constructing the environment redirects the process-wide
 * state and its destructor puts it back, so it has to outlive the application and dialogs a test
 * builds on it. Message boxes and file dialogs record what they were asked, then take the next
 * answer from a queue. Edits pass through the undo history into the application's one text, which
 * the load and save hooks move to and from the project's XML.
 */
#include "AppTestSupport.h"

#include "core/files/OZFile.h"
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlElement.h"

#include <utility>

namespace {

const wchar_t kCompany[] = L"NorvaneTest-app";

// The text with its UTF-16 mark, as "Redirect.txt" holds it.
void WriteUtf16(const OZStrW& arg_sPath, const OZStrW& arg_sText)
{
    // FF FE marks little-endian UTF-16, the layout wchar_t has in memory on Windows, so the text's
    // bytes follow unconverted: "C:" gives FF FE 43 00 3A 00.
    std::string sBytes("\xFF\xFE", 2);
    sBytes.append(reinterpret_cast<const char*>(arg_sText.data()), arg_sText.size() * sizeof(wchar_t));
    OZTestFolder::WriteBytes(arg_sPath, sBytes);
}

// An edit of the test application's content: Redo appends its text, Undo takes it off again.
class TestEdit : public Actions::IAction
{
public:
    TestEdit(TestApp* arg_pApp, const OZStrW& arg_sText) : _pApp(arg_pApp), _sText(arg_sText) {}
    // Cuts by length without comparing, so the content must still end with this text: "new edit"
    // less the five characters of " edit" is "new".
    void Undo() override { _pApp->sContent.resize(_pApp->sContent.size() - _sText.size()); }
    void Redo() override { _pApp->sContent += _sText; }
    const OZStrW& GetName() override { return _sText; }

private:
    // Borrowed, not owned: Undo and Redo may run only while the application lives.
    TestApp* _pApp;
    OZStrW _sText;
};

}   // namespace

// ---------------------------------------------------------------- environment

AppTestEnvironment::AppTestEnvironment(const wchar_t* arg_pszUse)
    : _log(kCompany, arg_pszUse), _folder((OZStrW(L"app-") + arg_pszUse).c_str())
{
    _sKey = OZSettingsStore::GetKey();
    _sKey.pop_back();
    RegDeleteTreeW(HKEY_CURRENT_USER, _sKey.c_str());

    // The languages come from the repository, through the redirection a user would set up.
    const OZStrW sData = _folder.Path(L"data");
    // CreateDirectoryW makes one level at a time, so "data" has to come before "data\langs".
    CreateDirectoryW(sData.c_str(), nullptr);
    CreateDirectoryW((sData + L"\\langs").c_str(), nullptr);
    OZTestFolder::WriteBytes(sData + L"\\langs\\en.xml", OZTestFolder::ReadBytes(L"..\\..\\langs\\en.xml"));
    _sRedirect = _log.GetFolder() + L"Redirect.txt";
    WriteUtf16(_sRedirect, sData);

    _sTempFolder = _folder.Path(L"temp\\");
    CreateDirectoryW(_sTempFolder.c_str(), nullptr);
    // These are statics shared by the whole process, so the old values are kept before they are
    // overwritten.
    _sSavedProduct = OZApplication::_sProductName;
    _sSavedTemp = OZApplication::_sTempFolder;
    OZApplication::_sProductName = L"Norvane";
    OZApplication::_sTempFolder = _sTempFolder;
    Actions::Clear();
    OZApplication::ASSET::_sFiles.clear();
}

// This body runs before the members' destructors, so Redirect.txt is deleted before _folder and
// then _log are torn down.
AppTestEnvironment::~AppTestEnvironment()
{
    Actions::Clear();
    OZApplication::ASSET::_sFiles.clear();
    OZApplication::_sProductName = _sSavedProduct;
    OZApplication::_sTempFolder = _sSavedTemp;
    DeleteFileW(_sRedirect.c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, _sKey.c_str());
    // Only when no other use of this program's key is left.
    RegDeleteKeyW(HKEY_CURRENT_USER, (OZStrW(L"Software\\") + kCompany).c_str());
}

bool AppTestEnvironment::QueryValue(const wchar_t* arg_pszName, DWORD& arg_rnType, DWORD& arg_rnSize) const
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, _sKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    // With no data buffer the call reports only type and size; a text's size is in bytes and
    // counts its stored terminator, so "abc" gives 8.
    const bool bFound =
        RegQueryValueExW(hKey, arg_pszName, nullptr, &arg_rnType, nullptr, &arg_rnSize) == ERROR_SUCCESS;
    RegCloseKey(hKey);
    return bFound;
}

OZStrW AppTestEnvironment::ReadText(const wchar_t* arg_pszName) const
{
    wchar_t szText[2048] = {};
    DWORD nSize = sizeof(szText) - sizeof(wchar_t);
    // A value of another type, or a text over 2046 characters, fails here too and reads as empty.
    if (RegGetValueW(HKEY_CURRENT_USER, _sKey.c_str(), arg_pszName, RRF_RT_REG_SZ, nullptr, szText, &nSize) !=
        ERROR_SUCCESS)
        return OZStrW();
    return szText;
}

void AppTestEnvironment::WriteText(const wchar_t* arg_pszName, const OZStrW& arg_sText) const
{
    // The size is in bytes with the terminator included; the call creates the key if it is absent.
    RegSetKeyValueW(HKEY_CURRENT_USER, _sKey.c_str(), arg_pszName, REG_SZ, arg_sText.c_str(),
                    static_cast<DWORD>((arg_sText.size() + 1) * sizeof(wchar_t)));
}

// ---------------------------------------------------------------- test application

std::atomic<uint32_t> TestApp::snNotices{0};

uint32_t TestApp::ShowMessage(uint32_t arg_nButtons, const OZStrW& arg_sText, const OZStrW& arg_sCaption,
                              uint32_t arg_nDefault)
{
    // Recorded before the queue is looked at, so a box no test expected still shows up in
    // vMessages.
    vMessages.push_back(TESTMESSAGE{arg_nButtons, arg_sText, arg_sCaption, arg_nDefault});
    if (qAnswers.empty())
        return 0;
    const uint32_t nAnswer = qAnswers.front();
    qAnswers.pop_front();
    return nAnswer;
}

void TestApp::_OnAppProjLoad(const OZXmlElement& arg_rRoot)
{
    sContent = arg_rRoot.FirstChild("content").GetAttrStrW("text");
    ++nLoads;
}

void TestApp::_OnAppProjSave(OZXmlElement& arg_rRoot)
{
    OZXmlElement content = OZXmlElement::Create("content");
    content.SetAttrStrW("text", sContent);
    arg_rRoot.AppendChild(content);
}

bool TestApp::_OnAppProjCheck(const OZXmlElement& arg_rRoot, OZStrW& arg_rsReason)
{
    if (arg_rRoot.GetAttrStrW("refuse").empty())
        return true;
    // The loader repeats this reason in its log entry and in the message box.
    arg_rsReason = L"refused by the test";
    return false;
}

void TestApp::_OnAppNewVersion(const OZStrW& arg_sAnswer)
{
    vsNewVersions.push_back(arg_sAnswer);
    nNoticeThread = GetCurrentThreadId();
    ++snNotices;
}

void TestApp::OnInternet(Internet::OZRequest* arg_pRequest)
{
    // The base class goes first, so what it does in this call is done before a waiting test sees
    // bAnswered.
    OZApplication::OnInternet(arg_pRequest);
    if (arg_pRequest->GetState() != Internet::OZRequest::kStateReceiving)
        bAnswered = true;
}

void TestApp::Edit(const OZStrW& arg_sText)
{
    TestEdit* pEdit = new TestEdit(this, arg_sText);
    // Do applies the edit through Redo, the only place that appends; the history holds its own
    // reference, so the creator's can be released.
    Actions::Do(pEdit);
    pEdit->Release();
}

// ---------------------------------------------------------------- dialogs

bool TestDialogs::_Answer(OPENFILENAMEW& arg_rofn, std::deque<OZStrW>& arg_rqAnswers, OZVector<OZStrW>& arg_rvsNames)
{
    // Taken now because the answer is written into this same buffer below.
    arg_rvsNames.push_back(arg_rofn.lpstrFile);
    // The filter list: pairs of zero-terminated texts, ended by an empty one.
    OZStrW sFilter;
    // Each step skips a text and its zero, so "Project (*.nxp)", "*.nxp" and the closing empty
    // text become "Project (*.nxp)|*.nxp|".
    for (const wchar_t* p = arg_rofn.lpstrFilter; p && *p; p += wcslen(p) + 1)
        sFilter += OZStrW(p) + L"|";
    vsFilters.push_back(sFilter);
    if (arg_rqAnswers.empty())
        return false;
    const OZStrW sAnswer = arg_rqAnswers.front();
    arg_rqAnswers.pop_front();
    if (sAnswer.empty())
        return false;
    // wcsncpy fills the rest with zeros, so a shorter answer leaves nothing of the initial name
    // behind.
    wcsncpy(arg_rofn.lpstrFile, sAnswer.c_str(), arg_rofn.nMaxFile - 1);
    return true;
}

// ---------------------------------------------------------------- files and messages

void WriteProject(const OZStrW& arg_sPath, const OZStrW& arg_sContent,
                  const OZVector<std::pair<std::string, std::string>>& arg_vsAttributes,
                  const OZVector<std::pair<OZStrW, std::string>>& arg_vsFiles)
{
    OZApplication::ASSET asset = OZApplication::ASSET::New("project", arg_sPath);
    // Set after New, so an attribute given here, such as "app", replaces the one already on the
    // root.
    for (const auto& sAttribute : arg_vsAttributes)
        asset.SetAttrStr(sAttribute.first.c_str(), sAttribute.second);
    OZXmlElement content = OZXmlElement::Create("content");
    content.SetAttrStrW("text", arg_sContent);
    asset.AppendChild(content);
    for (const auto& sFile : arg_vsFiles)
    {
        const OZStrW sSource = arg_sPath + L"." + sFile.first;
        OZTestFolder::WriteBytes(sSource, sFile.second);
        OZFile source(sSource);
        asset.AddFile(sFile.first, source);
        // Closed so that the file can be deleted; AddFile has to have taken the bytes by now, as
        // the source is gone before Commit.
        source.Close();
        DeleteFileW(sSource.c_str());
    }
    asset.Commit();
}
