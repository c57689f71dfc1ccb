// Program starts and crashes in child processes against a local site: the log's rotation and upload,
// the system report, and the crash report's dump and uploads.
#include "support/OZTestChild.h"
#include "support/OZTestFolder.h"
#include "support/TestHttpServer.h"

#include "app/OZApplication.h"
#include "core/text/OZBase64.h"
#include "core/files/OZFile.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/system/OZSettingsStore.h"
#include "core/text/OZString.h"
#include "core/system/OZSystem.h"

#include "support/OZTestLog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

namespace {

const wchar_t kMaker[] = L"NorvaneTest-logreport";
const wchar_t kProduct[] = L"NorvaneTest-logreport-app";
const wchar_t kEvent[] = L"NorvaneTest-logreport-start";
const wchar_t kChild[] = L"logreport-child\\logreport_child.exe";

std::string ReadBytes(const std::wstring& arg_sPath)
{
    OZFile file(arg_sPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    std::string s(static_cast<size_t>(file.GetSize()), '\0');
    if (!s.empty())
        file.Read(&s[0], static_cast<uint32_t>(s.size()));
    return s;
}

// A UTF-16 log file as text (byte-order mark included).
std::wstring AsText(const std::string& arg_sBytes)
{
    std::wstring s(arg_sBytes.size() / 2, L'\0');
    if (!s.empty())
        std::memcpy(&s[0], arg_sBytes.data(), s.size() * 2);
    return s;
}

// The file an upload carried: the Base64 content of its one form part.
std::string UploadedFile(const TESTHTTPREQUEST& arg_rRequest)
{
    const size_t nStart = arg_rRequest.sBody.find("\r\n\r\n");
    const size_t nEnd = arg_rRequest.sBody.rfind("\r\n--");
    if (nStart == std::string::npos || nEnd == std::string::npos || nEnd < nStart + 4)
        return std::string();
    return OZBase64::Decode(arg_rRequest.sBody.substr(nStart + 4, nEnd - nStart - 4));
}

std::string UploadPath(const wchar_t* arg_pszExtension)
{
    return "/uploader.php?filename=" + OZString::WideToMultiByte(OZSystem::GetMachineId(), OZString::kEncodingUtf8) +
           OZString::WideToMultiByte(arg_pszExtension, OZString::kEncodingUtf8);
}

// True when the minidump's stream directory lists a stream of that type (6: the exception).
bool DumpHasStream(const std::string& arg_sDump, uint32_t arg_nType)
{
    if (arg_sDump.size() < 32)
        return false;
    uint32_t nStreams = 0;
    uint32_t nDirectory = 0;
    std::memcpy(&nStreams, arg_sDump.data() + 8, 4);
    std::memcpy(&nDirectory, arg_sDump.data() + 12, 4);
    for (uint32_t i = 0; i < nStreams && nDirectory + 12ull * (i + 1) <= arg_sDump.size(); ++i)
    {
        uint32_t nType = 0;
        std::memcpy(&nType, arg_sDump.data() + nDirectory + 12 * i, 4);
        if (nType == arg_nType)
            return true;
    }
    return false;
}

// The number of modules the minidump's module list names (0 without a list).
uint32_t DumpModuleCount(const std::string& arg_sDump)
{
    if (arg_sDump.size() < 32)
        return 0;
    uint32_t nStreams = 0;
    uint32_t nDirectory = 0;
    std::memcpy(&nStreams, arg_sDump.data() + 8, 4);
    std::memcpy(&nDirectory, arg_sDump.data() + 12, 4);
    for (uint32_t i = 0; i < nStreams && nDirectory + 12ull * (i + 1) <= arg_sDump.size(); ++i)
    {
        uint32_t anEntry[3] = {};
        std::memcpy(anEntry, arg_sDump.data() + nDirectory + 12 * i, 12);
        uint32_t nModules = 0;
        if (anEntry[0] == 4 && anEntry[2] + 4ull <= arg_sDump.size())
            std::memcpy(&nModules, arg_sDump.data() + anEntry[2], 4);
        if (nModules)
            return nModules;
    }
    return 0;
}

// True when the dump holds the text in UTF-16, as the module list stores its names.
bool DumpNames(const std::string& arg_sDump, const std::wstring& arg_sName)
{
    const std::string sBytes(reinterpret_cast<const char*>(arg_sName.data()), arg_sName.size() * sizeof(wchar_t));
    return arg_sDump.find(sBytes) != std::string::npos;
}

// Per-user state of the test product: its registry key, data folder and temp folder, made clean
// before and removed after.
class ProgramStart : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_server.Start());
        SetEnvironmentVariableW(L"NORVANE_SITE_URL", _server.Url().c_str());
        _sFolder = OZFileSystem::GetUserDataFolder(kMaker, kProduct);
        _sTemp = OZFileSystem::GetTempFolder() + kProduct + L"\\";
        ASSERT_FALSE(_sFolder.empty());
        Clean();
        _hEvent = CreateEventW(nullptr, TRUE, FALSE, kEvent);
    }
    void TearDown() override
    {
        _server.Stop();
        SetEnvironmentVariableW(L"NORVANE_SITE_URL", nullptr);
        CloseHandle(_hEvent);
        Clean();
        RemoveDirectoryW(_sFolder.c_str());
        RemoveDirectoryW(OZFileSystem::GetFolder(_sFolder.substr(0, _sFolder.size() - 1)).c_str());
    }
    void Clean()
    {
        for (const wchar_t* pszName : {L"ErrorLog.html", L"prevErrorLog.html", L"ErrorLog 2.html",
                                       L"prevErrorLog 2.html", L"crashdump.dmp", L"crashdump 2.dmp"})
            DeleteFileW((_sFolder + pszName).c_str());
        RemoveDirectoryW(_sTemp.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\") + kMaker).c_str());
    }
    std::wstring Arguments(const wchar_t* arg_pszMode, const wchar_t* arg_pszMarker)
    {
        std::wstring s = std::wstring(arg_pszMode) + L" " + kMaker + L" " + kProduct + L" " + arg_pszMarker;
        if (std::wstring(arg_pszMode) == L"start")
            s += std::wstring(L" ") + kEvent;
        return s;
    }
    // Waits until the child's log holds the text (the child has started up and written it).
    bool WaitForLog(const std::wstring& arg_sText, const wchar_t* arg_pszLog = L"ErrorLog.html")
    {
        for (int i = 0; i < 600; ++i)
        {
            if (AsText(ReadBytes(_sFolder + arg_pszLog)).find(arg_sText) != std::wstring::npos)
                return true;
            Sleep(50);
        }
        return false;
    }

    TestHttpServer _server;
    std::wstring _sFolder;
    std::wstring _sTemp;
    HANDLE _hEvent = nullptr;
};

TEST_F(ProgramStart, SecondStartRotatesTheLogAndSendsThePreviousOne)
{
    // The first run: nothing to move aside or send; the report heads the new log.
    {
        OZTestChild child(kChild);
        ASSERT_TRUE(child.Start(Arguments(L"start", L"first-run-marker")));
        ASSERT_TRUE(WaitForLog(L"first-run-marker"));
        Sleep(300);   // time for a (wrong) upload of a previous log to arrive
        SetEvent(_hEvent);
        ASSERT_TRUE(child.Wait(30000));
        EXPECT_EQ(child.ExitCode(), 0u);
    }
    EXPECT_TRUE(_server.Requests().empty());
    EXPECT_EQ(GetFileAttributesW((_sFolder + L"prevErrorLog.html").c_str()), INVALID_FILE_ATTRIBUTES);
    const std::wstring sFirst = AsText(ReadBytes(_sFolder + L"ErrorLog.html"));
    const wchar_t* const apszReport[] = {
        L"\tApplication is started, v",
        L"\tRun Count: 1 (Source: OZLog::LogApp, ",
        L"\tCPU: x64 (Source: OZLog::LogCPU, ",
        L"\tCPU: MMX: ",
        L"\tCPU: MMXEXT: ",
        L"\tCPU: SSE: ",
        L"\tCPU: SSE2: Yes",
        L"\tCPU: SSE3: ",
        L"\tCPU: SSSE3: ",
        L"\tCPU: SSE4.1: ",
        L"\tCPU: SSE4.2: ",
        L"\tCPU: SSE4a: ",
        L"\tCPU: SSE5: ",
        L"\tCPU: 3DNow!: ",
        L"\tCPU: 3DNowExt: ",
        L"\tOS: Windows ",
        L"\tOS bits: 64-bit (Source: OZLog::LogOS, ",
        L"\tRAM: ",
        L"\tTemp Space: ",
        L"\tScreen Resolution: ",
        L"\tMonitors Count: ",
        L"first-run-marker",
    };
    size_t nPos = 0;
    for (const wchar_t* pszLine : apszReport)
    {
        const size_t nFound = sFirst.find(pszLine, nPos);
        ASSERT_NE(nFound, std::wstring::npos)
            << testing::PrintToString(std::wstring(pszLine)) << " in order in " << testing::PrintToString(sFirst);
        nPos = nFound;
    }
    EXPECT_EQ(sFirst.find(L"<font color=\"black\">"), 1u);                    // right after the byte-order mark
    EXPECT_NE(GetFileAttributesW(_sTemp.c_str()), INVALID_FILE_ATTRIBUTES);   // the temp folder is made

    // The second run moves the first run's log aside and sends it; its own log starts afresh.
    ResetEvent(_hEvent);
    {
        OZTestChild child(kChild);
        ASSERT_TRUE(child.Start(Arguments(L"start", L"second-run-marker")));
        const bool bUploaded = _server.WaitForRequests(1, 30000);
        SetEvent(_hEvent);
        ASSERT_TRUE(child.Wait(30000));
        ASSERT_TRUE(bUploaded);
    }
    const std::string sPrevious = ReadBytes(_sFolder + L"prevErrorLog.html");
    EXPECT_EQ(AsText(sPrevious), sFirst);
    const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
    ASSERT_EQ(vRequests.size(), 1u);
    EXPECT_EQ(vRequests[0].sMethod, "POST");
    EXPECT_EQ(vRequests[0].sPath, UploadPath(L".html"));
    EXPECT_EQ(UploadedFile(vRequests[0]), sPrevious);

    const std::wstring sSecond = AsText(ReadBytes(_sFolder + L"ErrorLog.html"));
    EXPECT_EQ(sSecond.substr(0, 21), L"\xFEFF<font color=\"black\">");
    EXPECT_NE(sSecond.find(L"\tRun Count: 2 (Source: OZLog::LogApp, "), std::wstring::npos);
    EXPECT_NE(sSecond.find(L"second-run-marker"), std::wstring::npos);
    EXPECT_EQ(sSecond.find(L"first-run-marker"), std::wstring::npos);
}

// Two instances at once on one user's data: the second's lines reach a log of its own, and the
// first's log keeps its own lines, whole.
TEST_F(ProgramStart, TwoInstancesAtOnceEachWriteTheirLinesIntoALog)
{
    OZTestChild first(kChild);
    OZTestChild second(kChild);
    ASSERT_TRUE(first.Start(Arguments(L"start", L"first-instance-marker")));
    ASSERT_TRUE(WaitForLog(L"first-instance-marker"));
    ASSERT_TRUE(second.Start(Arguments(L"start", L"second-instance-marker")));
    const bool bSecondLogged = WaitForLog(L"second-instance-marker", L"ErrorLog 2.html");
    SetEvent(_hEvent);
    ASSERT_TRUE(first.Wait(30000));
    ASSERT_TRUE(second.Wait(30000));
    EXPECT_EQ(first.ExitCode(), 0u);
    EXPECT_EQ(second.ExitCode(), 0u);
    EXPECT_TRUE(bSecondLogged);
    const std::wstring sFirst = AsText(ReadBytes(_sFolder + L"ErrorLog.html"));
    const std::wstring sSecond = AsText(ReadBytes(_sFolder + L"ErrorLog 2.html"));
    for (const auto& [psLog, pszMine, pszOther] :
         {std::make_tuple(&sFirst, L"first-instance-marker", L"second-instance-marker"),
          std::make_tuple(&sSecond, L"second-instance-marker", L"first-instance-marker")})
    {
        EXPECT_EQ(psLog->substr(0, 21), L"\xFEFF<font color=\"black\">");
        EXPECT_NE(psLog->find(L"\tApplication is started, v"), std::wstring::npos);
        EXPECT_NE(psLog->find(pszMine), std::wstring::npos) << testing::PrintToString(*psLog);
        EXPECT_EQ(psLog->find(pszOther), std::wstring::npos) << testing::PrintToString(*psLog);
    }
    EXPECT_EQ(GetFileAttributesW((_sFolder + L"prevErrorLog.html").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A start given up from its beginning (a host's close) opens its log and writes the report's head,
// and skips the rest of the system report: its questions (the display's first answer above all) can
// take long, and nobody waits for them.
TEST_F(ProgramStart, AStartGivenUpSkipsTheRestOfTheSystemReport)
{
    EXPECT_EQ(OZTestChild::Run(kChild, Arguments(L"given-up", L"given-up-marker")), 0u);
    const std::wstring sLog = AsText(ReadBytes(_sFolder + L"ErrorLog.html"));
    for (const wchar_t* pszLine : {L"\tApplication is started, v", L"\tRun Count: 1 ", L"given-up-marker"})
        EXPECT_NE(sLog.find(pszLine), std::wstring::npos) << testing::PrintToString(std::wstring(pszLine));
    for (const wchar_t* pszLine :
         {L"\tCPU: ", L"\tOS: ", L"\tRAM: ", L"\tTemp Space: ", L"\tScreen Resolution: ", L"\tMonitors Count: "})
        EXPECT_EQ(sLog.find(pszLine), std::wstring::npos) << testing::PrintToString(std::wstring(pszLine));
}

// Start-up gives the program its identifier and its user folder: its documents carry the
// identifier, so that its own reader accepts them.
TEST_F(ProgramStart, StartupSetsTheIdentifierAndTheUserFolder)
{
    EXPECT_EQ(OZTestChild::Run(kChild, Arguments(L"identity", L"identity-marker")), 0u);
    const std::wstring sLog = AsText(ReadBytes(_sFolder + L"ErrorLog.html"));
    EXPECT_NE(sLog.find(L"identity-marker|518046|" + _sFolder), std::wstring::npos) << testing::PrintToString(sLog);
}

// A program that ended with a project open (a crash) left the project's folder: the next start
// removes it with everything in it. The folders of a running program (this test's) stay, and so do
// folders that name no owner.
TEST_F(ProgramStart, AStartRemovesTheProjectFoldersOfProgramsThatHaveEnded)
{
    EXPECT_EQ(OZTestChild::Run(kChild, Arguments(L"crash-project", L"crash-project-marker")), 0xC0000005u);
    const std::wstring sLog = AsText(ReadBytes(_sFolder + L"ErrorLog.html"));
    const size_t nAt = sLog.find(L"crash-project-marker|");
    ASSERT_NE(nAt, std::wstring::npos) << testing::PrintToString(sLog);
    const size_t nFolder = nAt + std::wcslen(L"crash-project-marker|");
    const std::wstring sCrashed = sLog.substr(nFolder, sLog.find(L'|', nFolder) - nFolder);
    ASSERT_EQ(sCrashed.rfind(_sTemp + L"Project {", 0), 0u) << testing::PrintToString(sCrashed);
    ASSERT_NE(GetFileAttributesW((sCrashed + L"1\\take.wav").c_str()), INVALID_FILE_ATTRIBUTES);

    // This process's folder, and one of an earlier form that names no owner.
    FILETIME created, ended, kernel, user;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user));
    wchar_t szOwner[48] = {};
    swprintf(szOwner, 48, L"%lu.%08lX%08lX", static_cast<unsigned long>(GetCurrentProcessId()),
             static_cast<unsigned long>(created.dwHighDateTime), static_cast<unsigned long>(created.dwLowDateTime));
    const std::wstring asKept[] = {_sTemp + L"Project {0C0C0C0C-0000-4000-8000-000000000001} " + szOwner + L"\\",
                                   _sTemp + L"Project {0C0C0C0C-0000-4000-8000-000000000002}\\"};
    for (const std::wstring& sKept : asKept)
    {
        ASSERT_TRUE(CreateDirectoryW(sKept.c_str(), nullptr));
        OZFile take(sKept + L"take.wav", GENERIC_WRITE, 0, CREATE_ALWAYS);
        ASSERT_TRUE(take.IsOpen());
    }

    EXPECT_EQ(OZTestChild::Run(kChild, Arguments(L"identity", L"sweep-marker")), 0u);
    EXPECT_EQ(GetFileAttributesW(sCrashed.c_str()), INVALID_FILE_ATTRIBUTES);
    for (const std::wstring& sKept : asKept)
    {
        EXPECT_NE(GetFileAttributesW((sKept + L"take.wav").c_str()), INVALID_FILE_ATTRIBUTES);
        DeleteFileW((sKept + L"take.wav").c_str());
        RemoveDirectoryW(sKept.c_str());
    }
}

// A fault after start-up: the process still ends with the fault, leaving a dump with the exception,
// and the site has received the log and then the dump.
TEST_F(ProgramStart, CrashLeavesADumpAndSendsLogAndDump)
{
    EXPECT_EQ(OZTestChild::Run(kChild, Arguments(L"crash", L"crash-run-marker")), 0xC0000005u);

    const std::string sDump = ReadBytes(_sFolder + L"crashdump.dmp");
    ASSERT_GE(sDump.size(), 32u);
    EXPECT_EQ(sDump.substr(0, 4), "MDMP");
    EXPECT_TRUE(DumpHasStream(sDump, 6));
    // Symbols are not loaded for the dump (that took most of a minute), but the modules are listed.
    EXPECT_GE(DumpModuleCount(sDump), 3u);
    EXPECT_TRUE(DumpNames(sDump, L"logreport_child.exe"));
    EXPECT_TRUE(DumpHasStream(sDump, 3)) << "the thread list";
    const std::string sLog = ReadBytes(_sFolder + L"ErrorLog.html");
    EXPECT_NE(AsText(sLog).find(L"crash-run-marker"), std::wstring::npos);

    const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
    ASSERT_EQ(vRequests.size(), 2u);
    EXPECT_EQ(vRequests[0].sPath, UploadPath(L".html"));
    EXPECT_EQ(UploadedFile(vRequests[0]), sLog);
    EXPECT_EQ(vRequests[1].sPath, UploadPath(L".dmp"));
    EXPECT_EQ(UploadedFile(vRequests[1]), sDump);
}

// A fault while the log keeps the thread's lines to write them together (a load under way): the log
// that is sent holds them.
TEST_F(ProgramStart, CrashSendsTheLinesALoadKeptForOneWrite)
{
    EXPECT_EQ(OZTestChild::Run(kChild, Arguments(L"crash-batch", L"crash-batch-marker")), 0xC0000005u);

    const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
    ASSERT_EQ(vRequests.size(), 2u);
    EXPECT_EQ(vRequests[0].sPath, UploadPath(L".html"));
    EXPECT_NE(AsText(UploadedFile(vRequests[0])).find(L"crash-batch-marker"), std::wstring::npos);
}

// A fault on another thread while a load keeps its lines for one write (the audio thread, a
// plug-in's, the disk's): the log that is sent holds the load's lines all the same.
TEST_F(ProgramStart, CrashOnAnotherThreadSendsTheLinesALoadKept)
{
    EXPECT_EQ(OZTestChild::Run(kChild, Arguments(L"crash-other-batch", L"crash-other-batch-marker")), 0xC0000005u);

    const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
    ASSERT_EQ(vRequests.size(), 2u);
    EXPECT_EQ(vRequests[0].sPath, UploadPath(L".html"));
    const std::wstring sSent = AsText(UploadedFile(vRequests[0]));
    EXPECT_NE(sSent.find(L"crash-other-batch-marker"), std::wstring::npos) << testing::PrintToString(sSent);
    EXPECT_EQ(AsText(ReadBytes(_sFolder + L"ErrorLog.html")), sSent);
}

// An instance that crashes while another runs writes its dump beside its own log, under the log's
// number: the dump of the running one's crash is not overwritten, nor paired with another's log.
TEST_F(ProgramStart, EachInstanceDumpsBesideItsOwnLog)
{
    OZTestChild first(kChild);
    ASSERT_TRUE(first.Start(Arguments(L"start", L"first-instance-marker")));
    ASSERT_TRUE(WaitForLog(L"first-instance-marker"));
    const uint32_t nSecond = OZTestChild::Run(kChild, Arguments(L"crash", L"second-crash-marker"));
    SetEvent(_hEvent);
    ASSERT_TRUE(first.Wait(30000));
    EXPECT_EQ(nSecond, 0xC0000005u);

    EXPECT_EQ(GetFileAttributesW((_sFolder + L"crashdump.dmp").c_str()), INVALID_FILE_ATTRIBUTES);
    const std::string sDump = ReadBytes(_sFolder + L"crashdump 2.dmp");
    ASSERT_GE(sDump.size(), 32u);
    EXPECT_EQ(sDump.substr(0, 4), "MDMP");
    const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
    ASSERT_EQ(vRequests.size(), 2u);
    EXPECT_NE(AsText(UploadedFile(vRequests[0])).find(L"second-crash-marker"), std::wstring::npos);
    EXPECT_EQ(UploadedFile(vRequests[1]), sDump);
}

// A plug-in that throws a C++ exception nobody catches, or writes to address 0, in a call of its
// host on the UI thread or on the audio thread: the program goes through the crash path (dump, log
// and dump sent) and the log's last line names the plug-in and the call. The program still ends.
// Before the plug-in has told its name (effOpen) the line names its file, wherever it lies: the
// plug-in runs from the build and from a copy in a deep folder.
TEST_F(ProgramStart, APluginsFailureIsReportedWithThePluginAndTheCall)
{
    const wchar_t kFile[] = L"&quot;FaultyVst2Plugin.dll&quot;";
    const wchar_t kEffect[] = L"&quot;Faulty Test Plug&quot;";
    const struct
    {
        const wchar_t* pszFault;
        const wchar_t* pszCall;
        const wchar_t* pszName;
    } asCases[] = {
        {L"throw-effOpen", L"call effOpen", kFile},
        {L"throw-getParameter", L"call getParameter", kEffect},
        {L"null-effOpen", L"call effOpen", kFile},
        {L"throw-process", L"call processReplacing", kEffect},
        {L"null-process", L"call processReplacing", kEffect},
    };
    const std::wstring sBuilt = OZTestFolder::BuildFolder() + L"logreport-child\\FaultyVst2Plugin.dll";
    const OZTestFolder oDeep(L"logreport-deep");
    std::wstring sDeep = oDeep.Path();
    for (int i = 0; i < 3; ++i)
    {
        sDeep += std::wstring(48, static_cast<wchar_t>(L'a' + i)) + L"\\";
        ASSERT_TRUE(CreateDirectoryW(sDeep.c_str(), nullptr));
    }
    sDeep += L"FaultyVst2Plugin.dll";
    ASSERT_TRUE(CopyFileW(sBuilt.c_str(), sDeep.c_str(), FALSE));
    for (size_t nRun = 0; nRun < 2 * std::size(asCases); ++nRun)
    {
        const std::wstring& sPlugin = nRun < std::size(asCases) ? sBuilt : sDeep;
        const auto& rsCase = asCases[nRun % std::size(asCases)];
        // From the deep folder, only the calls in which the line names the file.
        if (sPlugin == sDeep && rsCase.pszName != kFile)
            continue;
        SCOPED_TRACE(testing::PrintToString(sPlugin + L" " + rsCase.pszFault));
        // Each case starts as the first run (no previous log to send).
        Clean();
        const size_t nBefore = _server.Requests().size();
        SetEnvironmentVariableW(L"NORVANE_TEST_FAULT", rsCase.pszFault);
        const uint32_t nExit =
            OZTestChild::Run(kChild, std::wstring(L"plugin ") + kMaker + L" " + kProduct + L" \"" + sPlugin + L"\"");
        SetEnvironmentVariableW(L"NORVANE_TEST_FAULT", nullptr);
        EXPECT_NE(nExit, 0u);
        EXPECT_NE(nExit, 0xFFFFFFFFu) << "the program ends";

        const std::string sDump = ReadBytes(_sFolder + L"crashdump.dmp");
        ASSERT_GE(sDump.size(), 32u);
        EXPECT_EQ(sDump.substr(0, 4), "MDMP");
        const std::wstring sLog = AsText(ReadBytes(_sFolder + L"ErrorLog.html"));
        const size_t nLast = sLog.rfind(L"<font");
        ASSERT_NE(nLast, std::wstring::npos);
        const std::wstring sLast = sLog.substr(nLast);
        EXPECT_NE(sLast.find(L"Crash in plug-in &quot;"), std::wstring::npos) << testing::PrintToString(sLast);
        EXPECT_NE(sLast.find(rsCase.pszName), std::wstring::npos) << testing::PrintToString(sLast);
        EXPECT_NE(sLast.find(rsCase.pszCall), std::wstring::npos) << testing::PrintToString(sLast);
        const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
        ASSERT_EQ(vRequests.size(), nBefore + 2);
        EXPECT_EQ(vRequests[nBefore].sPath, UploadPath(L".html"));
        EXPECT_EQ(vRequests[nBefore + 1].sPath, UploadPath(L".dmp"));
    }
}

// A second thread that faults while the first one's report is being made waits for the report:
// the process does not end in the middle of it.
TEST_F(ProgramStart, SecondFaultWaitsForTheReport)
{
    EXPECT_EQ(OZTestChild::Run(kChild, Arguments(L"crash-two", L"crash-two-marker")), 0xC0000005u);

    const std::string sDump = ReadBytes(_sFolder + L"crashdump.dmp");
    ASSERT_GE(sDump.size(), 32u);
    EXPECT_EQ(sDump.substr(0, 4), "MDMP");
    const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
    ASSERT_EQ(vRequests.size(), 2u);
    EXPECT_EQ(vRequests[0].sPath, UploadPath(L".html"));
    EXPECT_NE(AsText(UploadedFile(vRequests[0])).find(L"crash-two-marker"), std::wstring::npos);
    EXPECT_EQ(vRequests[1].sPath, UploadPath(L".dmp"));
    EXPECT_EQ(UploadedFile(vRequests[1]), sDump);
}

// Without exception pointers the crash path still writes a dump (without an exception stream); it
// runs once per process, and the log is closed afterwards.
TEST(CrashReport, WithoutExceptionWritesADumpOnce)
{
    TestHttpServer server;
    ASSERT_TRUE(server.Start());
    const OZStrW sSite = OZApplication::_sSiteUrl;
    OZApplication::_sSiteUrl = server.Url();
    {
        OZTestLog log(kMaker, L"Dump");
        const std::wstring sFolder = log.GetFolder();
        ASSERT_FALSE(sFolder.empty());
        OZLog::Write(0, L"before the crash", L"CrashReport::Test", 1, OZLog::kPlain);

        EXPECT_EQ(OZLog::WriteCrashDump(nullptr), 0);
        const std::string sDump = ReadBytes(sFolder + L"crashdump.dmp");
        EXPECT_EQ(sDump.substr(0, 4), "MDMP");
        EXPECT_FALSE(DumpHasStream(sDump, 6));
        OZLog::Write(0, L"after the crash", L"CrashReport::Test", 2, OZLog::kPlain);
        const std::string sLog = ReadBytes(sFolder + L"ErrorLog.html");
        EXPECT_TRUE(log.Has(OZLog::kPlain, L"before the crash", L"CrashReport::Test"));
        EXPECT_FALSE(log.Has(OZLog::kPlain, L"after the crash", L"CrashReport::Test"));   // the log is closed
        const std::vector<TESTHTTPREQUEST> vRequests = server.Requests();
        ASSERT_EQ(vRequests.size(), 2u);
        EXPECT_EQ(UploadedFile(vRequests[0]), sLog);
        EXPECT_EQ(UploadedFile(vRequests[1]), sDump);

        DeleteFileW((sFolder + L"crashdump.dmp").c_str());
        EXPECT_EQ(OZLog::WriteCrashDump(nullptr), 0);
        EXPECT_EQ(GetFileAttributesW((sFolder + L"crashdump.dmp").c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(server.Requests().size(), 2u);
    }
    server.Stop();
    RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\") + kMaker).c_str());
    OZApplication::_sSiteUrl = sSite;
}

}   // namespace
