#include "core/files/OZFile.h"
#include "core/log/OZLog.h"

#include "support/OZTestLog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <cwctype>
#include <thread>
#include <vector>

namespace {

// The log of a test product in its own per-user folder, removed afterwards. Each test opens it.
class Log : public testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(_log.GetFolder().empty()); }

    OZStrW ReadLog(const wchar_t* arg_pszName = L"ErrorLog.html") const { return _log.Read(arg_pszName); }
    bool Exists(const wchar_t* arg_pszName) const { return _log.Exists(arg_pszName); }

    OZTestLog _log{L"NorvaneTest-core", L"Log", false};
};

// Replaces every "HH:mm:ss" time after a font tag by "T", checking its shape.
OZStrW WithoutTimes(const OZStrW& arg_sText)
{
    OZStrW sOut;
    size_t nPos = 0;
    for (;;)
    {
        const size_t nTag = arg_sText.find(L"\">", nPos);
        if (nTag == OZStrW::npos)
            break;
        sOut += arg_sText.substr(nPos, nTag + 2 - nPos);
        const OZStrW sTime = arg_sText.substr(nTag + 2, 8);
        const bool bShape = sTime.size() == 8 && sTime[2] == L':' && sTime[5] == L':' && iswdigit(sTime[0]) &&
                            iswdigit(sTime[1]) && iswdigit(sTime[3]) && iswdigit(sTime[4]) && iswdigit(sTime[6]) &&
                            iswdigit(sTime[7]);
        sOut += bShape ? L"T" : L"?";
        nPos = nTag + 2 + (bShape ? 8 : 0);
    }
    return sOut + arg_sText.substr(nPos);
}

TEST_F(Log, EntriesHaveTheirExactForm)
{
    OZLog::Open(0);
    struct CASE
    {
        uint32_t nKind;
        const wchar_t* pszExpected;
    };
    const CASE aCases[] = {
        {0, L"<font color=\"orange\">T\tWarning: x (Source: A::B, 7)</font><br>"},
        {1, L"<font color=\"red\">T\tError: x (Source: A::B, 7)</font><br>"},
        {2, L"<font color=\"black\">T\tx (Source: A::B, 7)</font><br>"},
        {3, L"<font color=\"blue\">T\tx (Source: A::B, 7)</font><br>"},
        {4, L"<font color=\"green\">T\tAction: x (Source: A::B, 7)</font><br>"},
        {9, L"x (Source: A::B, 7)</font><br>"},   // an unknown kind has no prefix at all
    };
    OZStrW sExpected = L"\xFEFF";
    for (const CASE& c : aCases)
    {
        EXPECT_EQ(OZLog::Write(0, L"x", L"A::B", 7, c.nKind), 0u);
        sExpected += c.pszExpected;
    }
    EXPECT_EQ(OZLog::Write(1, L"skipped", L"A::B", 8, 1), 1u);
    EXPECT_EQ(WithoutTimes(ReadLog()), sExpected);
}

// The time is the local time of day on a 24-hour clock.
TEST_F(Log, EntryTimeIsTheLocalTime)
{
    OZLog::Open(0);
    auto now = [] {
        SYSTEMTIME time = {};
        GetLocalTime(&time);
        wchar_t sz[16] = {};
        swprintf(sz, 16, L"%02u:%02u:%02u", static_cast<unsigned>(time.wHour), static_cast<unsigned>(time.wMinute),
                 static_cast<unsigned>(time.wSecond));
        return OZStrW(sz);
    };
    OZStrW sBefore;
    OZStrW sAfter;
    for (int nTry = 0; nTry < 5 && (sBefore.empty() || sBefore != sAfter); ++nTry)
    {
        sBefore = now();
        OZLog::Write(0, L"x", L"A::B", 7, 1);
        sAfter = now();
    }
    ASSERT_EQ(sBefore, sAfter);   // the second did not change around the last entry
    const OZStrW sLog = ReadLog();
    const size_t nLast = sLog.rfind(L"<font color=\"red\">");
    ASSERT_NE(nLast, OZStrW::npos);
    EXPECT_EQ(sLog.substr(nLast, 36), L"<font color=\"red\">" + sBefore + L"\tError: x ");
}

TEST_F(Log, MarkupInTextsAndNamesIsEscaped)
{
    OZLog::Open(0);
    OZLog::Write(0, L"Plug-in \"<b>A&B</b>\"", L"Host<x>", 3, 2);
    EXPECT_EQ(
        WithoutTimes(ReadLog()),
        L"\xFEFF<font color=\"black\">T\tPlug-in &quot;&lt;b&gt;A&amp;B&lt;/b&gt;&quot; (Source: Host&lt;x&gt;, 3)"
        L"</font><br>");
}

TEST_F(Log, CheckMacroLogsTheFailedExpression)
{
    OZLog::Open(0);
    const int* pDevices = nullptr;
    EXPECT_TRUE(OZ_CHECK(!_log.GetFolder().empty(), L"never logged", L"OZTest::Check"));
    EXPECT_FALSE(OZ_CHECK(pDevices, L"Invalid Device Vector", L"OZRack::DeviceAdd"));
    const OZStrW sLog = ReadLog();
    EXPECT_EQ(sLog.find(L"never logged"), OZStrW::npos);
    const OZStrW sEntry = L"\tError: pDevices -&gt; Invalid Device Vector (Source: OZRack::DeviceAdd, ";
    EXPECT_NE(sLog.find(sEntry), OZStrW::npos) << testing::PrintToString(sLog);
}

TEST_F(Log, OpenMovesThePreviousRunAside)
{
    OZLog::Write(0, L"before any log", L"A", 1, 2);   // lost: no log is open
    OZLog::Open(1);                                   // the first run: nothing to move or send
    EXPECT_FALSE(Exists(L"prevErrorLog.html"));
    OZLog::Write(0, L"first run", L"A", 1, 2);

    OZLog::Open(1);
    const OZStrW sPrevious = ReadLog(L"prevErrorLog.html");
    EXPECT_EQ(sPrevious.substr(0, 1), L"\xFEFF");
    EXPECT_NE(sPrevious.find(L"first run"), OZStrW::npos);
    EXPECT_EQ(sPrevious.find(L"before any log"), OZStrW::npos);
    EXPECT_EQ(ReadLog(), L"\xFEFF");

    OZLog::Write(0, L"second run", L"A", 1, 2);
    EXPECT_EQ(ReadLog().find(L"first run"), OZStrW::npos);
    OZLog::Close();
    OZLog::Write(0, L"after close", L"A", 1, 2);
    EXPECT_EQ(ReadLog().find(L"after close"), OZStrW::npos);
}

// Another instance of the program running meanwhile has its log open, letting nobody else write it:
// this run neither moves nor empties that file, and writes a log of its own beside it, with a
// previous run of its own. A third instance takes the next log; once the others have ended, a run
// takes the first log again and moves the first instance's log aside.
TEST_F(Log, AnotherInstancesLogIsLeftToItAndThisRunWritesOneOfItsOwn)
{
    const OZStrW sFolder = _log.GetFolder();
    // The first instance's log, open as the log opens its file.
    const auto Hold = [&](const wchar_t* arg_pszName, const OZStrW& arg_sText) {
        OZFile file(sFolder + arg_pszName, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
        const OZStrW sContent = L"\xFEFF" + arg_sText;
        file.Write(sContent.data(), static_cast<uint32_t>(sContent.size() * 2));
        return file;
    };
    OZFile first = Hold(L"ErrorLog.html", L"the first instance's entry");
    ASSERT_TRUE(first.IsOpen());
    OZLog::Open(0);
    OZLog::Write(0, L"the second instance's entry", L"A", 1, 2);
    EXPECT_EQ(ReadLog(), L"\xFEFFthe first instance's entry");
    EXPECT_FALSE(Exists(L"prevErrorLog.html"));
    EXPECT_NE(ReadLog(L"ErrorLog 2.html").find(L"the second instance's entry"), OZStrW::npos);
    EXPECT_EQ(OZLog::GetPath(), sFolder + L"ErrorLog 2.html");

    OZLog::Open(0);
    EXPECT_NE(ReadLog(L"prevErrorLog 2.html").find(L"the second instance's entry"), OZStrW::npos);
    EXPECT_EQ(ReadLog(L"ErrorLog 2.html"), L"\xFEFF");
    EXPECT_EQ(ReadLog(), L"\xFEFFthe first instance's entry");

    OZLog::Close();
    OZFile second = Hold(L"ErrorLog 2.html", L"the second instance's entry");
    OZLog::Open(0);
    OZLog::Write(0, L"the third instance's entry", L"A", 1, 2);
    EXPECT_EQ(OZLog::GetPath(), sFolder + L"ErrorLog 3.html");
    EXPECT_NE(ReadLog(L"ErrorLog 3.html").find(L"the third instance's entry"), OZStrW::npos);
    EXPECT_EQ(ReadLog(L"ErrorLog 2.html"), L"\xFEFFthe second instance's entry");

    first.Close();
    second.Close();
    OZLog::Open(0);
    EXPECT_EQ(OZLog::GetPath(), sFolder + L"ErrorLog.html");
    EXPECT_EQ(ReadLog(L"prevErrorLog.html"), L"\xFEFFthe first instance's entry");
    EXPECT_EQ(ReadLog(), L"\xFEFF");
    OZLog::Close();
    EXPECT_EQ(OZLog::GetPath(), OZStrW());
}

// Entries of concurrent threads neither overlap nor overwrite each other.
TEST_F(Log, ConcurrentEntriesStayWhole)
{
    OZLog::Open(0);
    const int nThreads = 8;
    const int nEntries = 300;
    std::vector<std::thread> vThreads;
    for (int t = 0; t < nThreads; ++t)
    {
        vThreads.emplace_back([t] {
            for (int i = 0; i < nEntries; ++i)
                OZLog::Write(0, L"thread " + std::to_wstring(t) + L" entry " + std::to_wstring(i), L"T", 1, 2);
        });
    }
    for (std::thread& thread : vThreads)
        thread.join();
    const OZStrW sLog = ReadLog();
    size_t nCount = 0;
    for (size_t nPos = 0; (nPos = sLog.find(L"<font color=\"black\">", nPos)) != OZStrW::npos; ++nPos)
        ++nCount;
    EXPECT_EQ(nCount, static_cast<size_t>(nThreads * nEntries));
    for (int t = 0; t < nThreads; ++t)
        EXPECT_NE(sLog.find(L"\tthread " + std::to_wstring(t) + L" entry 299 (Source: T, 1)</font><br>"), OZStrW::npos);
}

// Starting the log again while other threads write: an entry goes whole into the file that is open
// at the time or nowhere, never into the next file at a place reserved in the one before (which
// leaves a hole of zeros there), and never through a handle already closed.
TEST_F(Log, ReopeningWhileThreadsWriteLeavesNoHoles)
{
    OZLog::Open(0);
    std::atomic<bool> bStop{false};
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 4; ++t)
    {
        vThreads.emplace_back([t, &bStop] {
            while (!bStop.load())
                OZLog::Write(0, L"writer " + std::to_wstring(t), L"T", 1, 2);
        });
    }
    auto hasHole = [](const OZStrW& arg_sLog) { return arg_sLog.find(L'\0') != OZStrW::npos; };
    size_t nHoles = 0;
    for (int i = 0; i < 40; ++i)
    {
        OZLog::Open(0);
        Sleep(2);
        const OZStrW sPrevious = ReadLog(L"prevErrorLog.html");
        EXPECT_EQ(sPrevious.substr(0, 1), L"\xFEFF");
        nHoles += hasHole(sPrevious) ? 1 : 0;
    }
    bStop = true;
    for (std::thread& thread : vThreads)
        thread.join();
    OZLog::Write(0, L"after the writers", L"T", 1, 2);
    const OZStrW sLast = ReadLog();
    EXPECT_EQ(sLast.substr(0, 1), L"\xFEFF");
    EXPECT_NE(sLast.find(L"\tafter the writers (Source: T, 1)</font><br>"), OZStrW::npos);
    nHoles += hasHole(sLast) ? 1 : 0;
    EXPECT_EQ(nHoles, 0u);
}

// A batch keeps the entries of its own thread until it ends (an inner batch adds to the outer one),
// then writes them whole and in their order, as single writes would have put them; another thread's
// entries meanwhile go to the file at once. A batch that holds more than its size writes as it goes.
TEST_F(Log, ABatchWritesItsThreadsEntriesTogetherInTheirOrder)
{
    OZLog::Open(0);
    OZStrW sExpected;
    {
        const OZLog::OZBatch batch;
        for (int i = 0; i < 3; ++i)
        {
            const OZLog::OZBatch inner;
            OZLog::Write(0, L"kept " + std::to_wstring(i), L"A::B", 7, 9);
            sExpected += OZLog::FormatEntry(L"kept " + std::to_wstring(i), L"A::B", 7, 9);
        }
        std::thread([] { OZLog::Write(0, L"other thread", L"C::D", 8, 9); }).join();
        EXPECT_EQ(ReadLog(), L"\xFEFF" + OZLog::FormatEntry(L"other thread", L"C::D", 8, 9));
    }
    EXPECT_EQ(ReadLog(), L"\xFEFF" + OZLog::FormatEntry(L"other thread", L"C::D", 8, 9) + sExpected);

    OZLog::Open(0);
    sExpected.clear();
    {
        const OZLog::OZBatch batch;
        for (int i = 0; sExpected.size() * sizeof(wchar_t) <= 2 * OZLog::OZBatch::kBatchBytes; ++i)
        {
            const OZStrW sText = L"entry " + std::to_wstring(i) + L" " + OZStrW(100, L'x');
            OZLog::Write(0, sText, L"A::B", 7, 9);
            sExpected += OZLog::FormatEntry(sText, L"A::B", 7, 9);
        }
        const OZStrW sSoFar = ReadLog();
        EXPECT_GE(sSoFar.size() * sizeof(wchar_t), OZLog::OZBatch::kBatchBytes);
        EXPECT_EQ(sSoFar, L"\xFEFF" + sExpected.substr(0, sSoFar.size() - 1));
    }
    EXPECT_EQ(ReadLog(), L"\xFEFF" + sExpected);
}

}   // namespace
