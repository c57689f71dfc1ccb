// The projects kept for the user when the program ends without asking: the running instance's copy
// stays with its instance while the instance runs, a close makes it (or the project written anew) a
// kept file, a copy whose instance's process ended is kept as well, and each kept file is offered once
// from the folder it stays in, or again when its offer got no answer.
#include "app/OZApplication.h"
#include "app/OZKeptProjects.h"
#include "core/files/OZFileSystem.h"
#include "core/text/OZString.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

class KeptProjects : public ::testing::Test
{
protected:
    KeptProjects() : _sSavedUser(OZApplication::_sUserFolder) { OZApplication::_sUserFolder = _folder.Path(L""); }
    ~KeptProjects() override { OZApplication::_sUserFolder = _sSavedUser; }

    // A writer that writes the text, or fails.
    static OZKeptProjects::WRITER Writer(const std::string& arg_sText, bool arg_bWrites = true)
    {
        return [arg_sText, arg_bWrites](const OZStrW& arg_sPath) {
            if (arg_bWrites)
                OZTestFolder::WriteBytes(arg_sPath, arg_sText);
            return arg_bWrites;
        };
    }
    // Every kept file a start would offer now, in turn.
    static std::vector<OZStrW> TakeAll()
    {
        std::vector<OZStrW> vsTaken;
        for (OZStrW sPath = OZKeptProjects::TakeUnseen(); !sPath.empty(); sPath = OZKeptProjects::TakeUnseen())
            vsTaken.push_back(sPath);
        return vsTaken;
    }

    OZTestFolder _folder{L"keptprojects"};
    OZStrW _sSavedUser;
};

// The running instance's copy is nobody else's to offer; the close keeps it under the project's
// name and the time, and the next start offers that file once, from the folder it then stays in.
TEST_F(KeptProjects, ACopyStaysWithItsRunningInstanceAndACloseKeepsItForOneOffer)
{
    OZKeptProjects kept;
    ASSERT_TRUE(kept.WriteCopy(L"Song", Writer("first")));
    ASSERT_TRUE(kept.WriteCopy(L"Song", Writer("second")));
    EXPECT_EQ(OZTestFolder::FileNames(OZKeptProjects::UnseenFolder(), L"*.nxp").size(), 1u);
    EXPECT_EQ(OZTestFolder::FileNames(OZKeptProjects::UnseenFolder(), L"*.lock").size(), 1u);
    EXPECT_TRUE(TakeAll().empty()) << "a running instance's copy was offered";

    const OZStrW sKept = kept.Keep(L"Song", true, Writer("never written", false));
    ASSERT_FALSE(sKept.empty());
    EXPECT_EQ(OZTestFolder::ReadBytes(sKept), "second") << "the current copy is the kept file";
    EXPECT_EQ(OZFileSystem::GetFileName(sKept, 0).substr(0, 5), L"Song ");
    EXPECT_TRUE(OZTestFolder::FileNames(OZKeptProjects::UnseenFolder(), L"*.lock").empty()) << "the lock stayed";
    EXPECT_FALSE(kept.HasCopy());

    const std::vector<OZStrW> vsOffered = TakeAll();
    ASSERT_EQ(vsOffered.size(), 1u);
    EXPECT_EQ(vsOffered[0], OZKeptProjects::Folder() + OZFileSystem::GetFileName(sKept, 1));
    EXPECT_EQ(OZTestFolder::ReadBytes(vsOffered[0]), "second");
    EXPECT_TRUE(TakeAll().empty()) << "offered twice";
    // An offer the program ended without an answer to comes again.
    OZKeptProjects::PutBack(vsOffered[0]);
    EXPECT_EQ(TakeAll(), vsOffered);
}

// What is kept when the copy is not current, or missing, or the project cannot be written now.
TEST_F(KeptProjects, AStaleCopyGivesWayToTheProjectWrittenAndIsKeptOnlyWhenNothingCanBeWritten)
{
    const struct
    {
        const char* pszCase;
        bool bCopy;
        bool bCurrent;
        bool bWrites;
        const char* pszKept;   // null: nothing kept
    } aCases[] = {
        {"copy current", true, true, true, "copy"},
        {"copy stale, the project written", true, false, true, "now"},
        {"copy stale, nothing can be written", true, false, false, "copy"},
        {"no copy", false, false, true, "now"},
        {"no copy, nothing can be written", false, false, false, nullptr},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        OZTestFolder::Remove(OZKeptProjects::Folder());
        OZKeptProjects kept;
        if (rCase.bCopy)
        {
            ASSERT_TRUE(kept.WriteCopy(L"Song", Writer("copy")));
        }
        const OZStrW sKept = kept.Keep(L"Song", rCase.bCurrent, Writer("now", rCase.bWrites));
        EXPECT_EQ(sKept.empty(), rCase.pszKept == nullptr);
        if (rCase.pszKept)
        {
            EXPECT_EQ(OZTestFolder::ReadBytes(sKept), rCase.pszKept);
        }
        // Only the kept file stays: no copy, no lock, no half-written file.
        EXPECT_EQ(OZTestFolder::FileNames(OZKeptProjects::UnseenFolder()).size(), rCase.pszKept ? 1u : 0u);
    }
}

// A process that ended without closing its instance leaves the copy without its lock (the system
// deleted it with the process's handle): the copy is offered under its project's name and its time.
// A lock that another process still holds keeps its copy from being offered.
TEST_F(KeptProjects, ACopyWhoseProcessEndedIsOfferedAndOneWhoseLockIsHeldIsNot)
{
    CreateDirectoryW(OZKeptProjects::Folder().c_str(), nullptr);
    CreateDirectoryW(OZKeptProjects::UnseenFolder().c_str(), nullptr);
    const OZStrW sGone = L"{0D5C2A7E-1111-4A4A-9B9B-000000000001}";
    const OZStrW sLive = L"{0D5C2A7E-1111-4A4A-9B9B-000000000002}";
    OZTestFolder::WriteBytes(OZKeptProjects::UnseenFolder() + L"Old Song " + sGone + L".nxp", "gone");
    OZTestFolder::WriteBytes(OZKeptProjects::UnseenFolder() + L"Live Song " + sLive + L".nxp", "live");
    // Held as a running instance holds it: nobody else may delete it.
    const HANDLE hLock = CreateFileW((OZKeptProjects::UnseenFolder() + sLive + L".lock").c_str(),
                                     GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(hLock, INVALID_HANDLE_VALUE);

    const std::vector<OZStrW> vsOffered = TakeAll();
    ASSERT_EQ(vsOffered.size(), 1u);
    const OZStrW sName = OZFileSystem::GetFileName(vsOffered[0], 1);
    EXPECT_EQ(sName.substr(0, 9), L"Old Song ");
    EXPECT_EQ(sName.find(L'{'), OZStrW::npos) << "offered under its instance's name";
    EXPECT_EQ(OZTestFolder::ReadBytes(vsOffered[0]), "gone");

    CloseHandle(hLock);
    const std::vector<OZStrW> vsLater = TakeAll();
    ASSERT_EQ(vsLater.size(), 1u);
    EXPECT_EQ(OZTestFolder::ReadBytes(vsLater[0]), "live");
}

// Names a project may have become file names of the folder, and names that are taken get a number;
// a kept project kept again keeps its own name, not one that grows with each keep.
TEST_F(KeptProjects, EveryProjectNameBecomesAFileOfItsOwn)
{
    std::vector<OZStrW> vsKept;
    for (const wchar_t* pszProject : {L"Song", L"Song", L"a<b>:c|d?e*f\"g/h\\i", L"...", L""})
    {
        OZKeptProjects kept;
        vsKept.push_back(
            kept.Keep(pszProject, false, Writer(OZString::WideToMultiByte(pszProject, OZString::kEncodingUtf8))));
        ASSERT_FALSE(vsKept.back().empty()) << testing::PrintToString(std::wstring(pszProject));
    }
    for (size_t i = 0; i < vsKept.size(); ++i)
    {
        EXPECT_EQ(OZFileSystem::GetFolder(vsKept[i]), OZKeptProjects::UnseenFolder());
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(vsKept[i], vsKept[j]);
    }
    EXPECT_EQ(TakeAll().size(), vsKept.size());
    for (const wchar_t* pszKeptBefore : {L"Song 2025-01-30 10-00-00", L"Song 2025-01-30 10-00-00 (2)",
                                         L"Song 2025-01-30 10-00-00 2025-01-31 11-00-00"})
    {
        OZKeptProjects kept;
        const OZStrW sName = OZFileSystem::GetFileName(kept.Keep(pszKeptBefore, false, Writer("again")), 0);
        EXPECT_EQ(sName.substr(0, 5), L"Song ");
        EXPECT_EQ(sName.find(L"2025-"), OZStrW::npos) << testing::PrintToString(std::wstring(sName));
    }
    // A number of the project's own is its name's.
    OZKeptProjects kept;
    EXPECT_EQ(OZFileSystem::GetFileName(kept.Keep(L"Take (2)", false, Writer("own")), 0).substr(0, 9), L"Take (2) ");
}

}   // namespace
