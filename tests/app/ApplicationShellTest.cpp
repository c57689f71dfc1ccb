// What the application asks of the system and the site: the document types it registers, and the
// check for a newer version against the local test server.
#include "AppTestSupport.h"
#include "support/OZTestPump.h"
#include "support/TestHttpServer.h"

#include "core/files/OZResource.h"
#include "core/text/OZString.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

namespace {

// HKEY_CURRENT_USER of this process goes to a key of the test's own while the object lives, so the
// registration writes nothing that another program (or the user's shell) sees.
class PrivateCurrentUser
{
public:
    PrivateCurrentUser()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &_hKey, nullptr) ==
                ERROR_SUCCESS &&
            RegOverridePredefKey(HKEY_CURRENT_USER, _hKey) == ERROR_SUCCESS)
            _bValid = true;
    }
    ~PrivateCurrentUser()
    {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (_hKey)
            RegCloseKey(_hKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
        RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-app");
    }
    bool IsValid() const { return _bValid; }

    // A default value below the private key; "<absent>" when the key or value is missing.
    OZStrW Read(const OZStrW& arg_sPath) const
    {
        wchar_t szText[1024] = {};
        DWORD nSize = sizeof(szText) - sizeof(wchar_t);
        if (RegGetValueW(_hKey, arg_sPath.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, szText, &nSize) != ERROR_SUCCESS)
            return L"<absent>";
        return szText;
    }
    bool HasKey(const OZStrW& arg_sPath) const
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(_hKey, arg_sPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        RegCloseKey(hKey);
        return true;
    }

private:
    static constexpr const wchar_t* kRoot = L"Software\\NorvaneTest-app\\CurrentUser";
    HKEY _hKey = nullptr;
    bool _bValid = false;
};

TEST(ApplicationShell, DocumentTypesAreRegisteredForTheCurrentUser)
{
    AppTestEnvironment env(L"Shell-filetypes");
    TestApp app;
    wchar_t szModule[MAX_PATH] = {};
    GetModuleFileNameW(OZResource::GetModule(), szModule, MAX_PATH);
    const OZStrW sModule = szModule;
    const OZVector<OZApplication::FILETYPE> vsTypes = {
        {L"nxp", L"Project", 1, 137},
        {L"nxw", L"Workspace", 0, 136},
        {L"nxd", L"Device", 0, 135},
        {L"nxr", L"Rack", 0, 134},
    };
    {
        PrivateCurrentUser user;
        ASSERT_TRUE(user.IsValid());
        app._RegisterFileTypes(vsTypes);

        for (const OZApplication::FILETYPE& sType : vsTypes)
        {
            SCOPED_TRACE(OZString::WideToMultiByte(sType.sType, CP_UTF8));
            const OZStrW sClass = L"Software\\Classes\\Norvane." + sType.sType;
            EXPECT_EQ(user.Read(L"Software\\Classes\\." + sType.sExtension), L"Norvane." + sType.sType);
            EXPECT_EQ(user.Read(sClass), L"Norvane " + sType.sType);
            EXPECT_EQ(user.Read(sClass + L"\\DefaultIcon"), sModule + L",-" + OZString::UIntToStr(sType.nIcon, 10));
            EXPECT_EQ(user.HasKey(sClass + L"\\shell"), sType.bOpen != 0);
        }
        EXPECT_EQ(user.Read(L"Software\\Classes\\Norvane.Project\\shell\\open\\command"),
                  L"\"" + sModule + L"\" \"%1\"");
        EXPECT_EQ(user.Read(L"Software\\Classes\\Norvane.Project\\DefaultIcon"), sModule + L",-137");

        // A type without an icon gets an empty one.
        app._RegisterFileTypes({{L"nxq", L"Other", 0, OZApplication::kNoIcon}});
        EXPECT_EQ(user.Read(L"Software\\Classes\\Norvane.Other\\DefaultIcon"), L"");
    }
    // Nothing of it is left in the real key.
    HKEY hKey = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Classes\\Norvane.Other", 0, KEY_READ, &hKey), ERROR_SUCCESS);
}

// The site is the local test server; the program's own version is 1.2.3.4.
class VersionCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_server.Start());
        _sSavedSite = OZApplication::_sSiteUrl;
        _sSavedVersion = OZApplication::_sVersion;
        _nSavedTimeout = Internet::OZRequest::GetTimeout();
        OZApplication::_sSiteUrl = _server.Url();
        OZApplication::_sVersion = OZVersion(1, 2, 3, 4, OZVersion::kPreRelease);
    }
    void TearDown() override
    {
        _server.Stop();
        OZApplication::_sSiteUrl = _sSavedSite;
        OZApplication::_sVersion = _sSavedVersion;
        Internet::OZRequest::SetTimeout(_nSavedTimeout);
    }

    AppTestEnvironment _env{L"Shell-version"};
    TestHttpServer _server;
    OZStrW _sSavedSite;
    OZVersion _sSavedVersion;
    uint32_t _nSavedTimeout = 0;
};

TEST_F(VersionCheck, OnlyAStrictlyNewerFourFieldAnswerReachesTheNoticeOnTheUiThread)
{
    struct CASE
    {
        const char* pszName;
        TESTHTTPANSWER sAnswer;
        const wchar_t* pszNotice;   // null: no notice
    };
    auto Text = [](const char* arg_pszBody) {
        TESTHTTPANSWER sAnswer;
        sAnswer.vsPieces = {arg_pszBody};
        return sAnswer;
    };
    TESTHTTPANSWER sSilent;
    sSilent.bStall = true;
    TESTHTTPANSWER sMissing = Text("1.2.4.4");
    sMissing.nStatus = 404;
    const CASE asCases[] = {
        {"equal", Text("1.2.3.4"), nullptr},
        {"third field one higher", Text("1.2.4.4"), L"1.2.4.4"},
        {"major higher, lower fields lower", Text("2.0.0.0"), L"2.0.0.0"},
        {"older", Text("1.2.3.3"), nullptr},
        {"line end after a newer one", Text("1.2.3.5\r\n"), L"1.2.3.5"},
        {"three fields", Text("1.3.0"), nullptr},
        {"five fields", Text("1.3.0.0.0"), nullptr},
        {"text", Text("no update today"), nullptr},
        {"empty field", Text("1..4.4"), nullptr},
        {"empty", Text(""), nullptr},
        {"not found", sMissing, nullptr},
        // Last: the server keeps this connection until it stops.
        {"no answer", sSilent, nullptr},
    };
    Internet::OZRequest::SetTimeout(1500);
    for (const CASE& sCase : asCases)
    {
        SCOPED_TRACE(sCase.pszName);
        size_t nRequests = _server.Requests().size();
        _server.SetHandler([&](const TESTHTTPREQUEST&) { return sCase.sAnswer; });
        TestApp app;
        app._CheckVersion();
        // What its answer left queued is handled too.
        ASSERT_TRUE(OZTestPump::PumpUntil([&] { return app.bAnswered.load(); }, 10000, OZTestPump::PUMP().PumpAfter()));
        ASSERT_TRUE(_server.WaitForRequests(nRequests + 1, 5000));
        const TESTHTTPREQUEST sRequest = _server.Requests().back();
        EXPECT_EQ(sRequest.sMethod, "GET");
        EXPECT_EQ(sRequest.sPath, "/vercheck.php");
        if (sCase.pszNotice)
        {
            ASSERT_EQ(app.vsNewVersions.size(), 1u);
            EXPECT_EQ(app.vsNewVersions[0], sCase.pszNotice);
            EXPECT_EQ(app.nNoticeThread, GetCurrentThreadId());
        }
        else
            EXPECT_TRUE(app.vsNewVersions.empty());
    }
}

// The application may go while its notice waits in the queue: the notice then reaches nobody.
TEST_F(VersionCheck, ANoticeQueuedForAnApplicationThatIsGoneIsDropped)
{
    _server.SetHandler([](const TESTHTTPREQUEST&) {
        TESTHTTPANSWER sAnswer;
        sAnswer.vsPieces = {"9.0.0.0"};
        return sAnswer;
    });
    const uint32_t nNotices = TestApp::snNotices;
    {
        TestApp* pApp = new TestApp();
        pApp->_CheckVersion();
        // No messages are run meanwhile: the notice stays queued.
        ASSERT_TRUE(OZTestPump::WaitFor([&] { return pApp->bAnswered.load(); }, 10000, 10));
        pApp->Release();
    }
    OZTestPump::PumpPending();
    EXPECT_EQ(TestApp::snNotices.load(), nNotices);
}

}   // namespace
