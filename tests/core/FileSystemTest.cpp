#include "core/files/OZFile.h"
#include "core/files/OZFileSystem.h"
#include "core/files/OZFindFile.h"
#include "core/system/OZRegistry.h"
#include "support/OZTestFolder.h"
#include "support/OZTestNameForms.h"
#include "support/OZTestShare.h"

#include <windows.h>
#include <cderr.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

// A folder tree under the temp folder, removed when the test ends.
class OZScratchTree
{
public:
    explicit OZScratchTree(const wchar_t* arg_pszName)
        : sRoot(OZFileSystem::GetTempFolder() + L"NorvaneTest-core-" + arg_pszName)
    {
        Remove(sRoot);
        CreateDirectoryW(sRoot.c_str(), nullptr);
    }
    ~OZScratchTree() { Remove(sRoot); }

    // Creates the folders on the way and the file (a relative path ending in '\' is a folder).
    void Add(const OZStrW& arg_sRelative, const char* arg_pszContent = "x")
    {
        OZStrW sPath = sRoot;
        size_t nStart = 0;
        for (size_t nSlash; (nSlash = arg_sRelative.find(L'\\', nStart)) != OZStrW::npos; nStart = nSlash + 1)
            CreateDirectoryW((sPath + L"\\" + arg_sRelative.substr(0, nSlash)).c_str(), nullptr);
        if (nStart < arg_sRelative.size())
        {
            HANDLE hFile = CreateFileW((sPath + L"\\" + arg_sRelative).c_str(), GENERIC_WRITE, 0, nullptr,
                                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD nWritten = 0;
            WriteFile(hFile, arg_pszContent, static_cast<DWORD>(strlen(arg_pszContent)), &nWritten, nullptr);
            CloseHandle(hFile);
        }
    }
    OZStrW Path(const OZStrW& arg_sRelative) const { return sRoot + L"\\" + arg_sRelative; }

    static void Remove(const OZStrW& arg_sFolder)
    {
        for (OZFindFile find(arg_sFolder + L"\\*"); find.IsValid(); find.Next())
        {
            if (find.IsDots())
                continue;
            const OZStrW sPath = arg_sFolder + L"\\" + find.GetData().cFileName;
            if (find.IsFolder())
                Remove(sPath);
            else
                DeleteFileW(sPath.c_str());
        }
        RemoveDirectoryW(arg_sFolder.c_str());
    }

    OZStrW sRoot;
};

bool Exists(const OZStrW& arg_sPath)
{
    return GetFileAttributesW(arg_sPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(FileSystem, PathParts)
{
    struct CASE
    {
        const wchar_t* pszPath;
        const wchar_t* pszExtension;   // with the dot
        const wchar_t* pszFolder;
        const wchar_t* pszName;
        const wchar_t* pszBaseName;
    };
    const CASE aCases[] = {
        {L"C:\\Music\\Take.WAV", L".wav", L"C:\\Music\\", L"Take.WAV", L"Take"},
        // The search runs over the whole path: a dot in a folder name counts.
        {L"C:\\my.rack\\file", L".rack\\file", L"C:\\my.rack\\", L"file", L"file"},
        {L"plain", L"", L"", L"plain", L"plain"},
        {L"a.tar.gz", L".gz", L"", L"a.tar.gz", L"a.tar"},
        {L"C:\\folder\\", L"", L"C:\\folder\\", L"", L""},
        {L"", L"", L"", L"", L""},
        // A forward slash separates as a backslash does.
        {L"C:/Music/Take.wav", L".wav", L"C:/Music/", L"Take.wav", L"Take"},
        {L"//server/share\\dir/Take.flac", L".flac", L"//server/share\\dir/", L"Take.flac", L"Take"},
        {L"a\\b/c", L"", L"a\\b/", L"c", L"c"},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(testing::PrintToString(OZStrW(c.pszPath)));
        EXPECT_EQ(OZFileSystem::GetExtension(c.pszPath, 1), c.pszExtension);
        const OZStrW sWithout = c.pszExtension[0] ? OZStrW(c.pszExtension + 1) : OZStrW();
        EXPECT_EQ(OZFileSystem::GetExtension(c.pszPath, 0), sWithout);
        EXPECT_EQ(OZFileSystem::GetFolder(c.pszPath), c.pszFolder);
        EXPECT_EQ(OZFileSystem::GetFileName(c.pszPath, 1), c.pszName);
        EXPECT_EQ(OZFileSystem::GetFileName(c.pszPath, 0), c.pszBaseName);
    }
    EXPECT_EQ(OZFileSystem::GetFileNameA("C:\\x\\gain.xml", 0), "gain");
    EXPECT_EQ(OZFileSystem::GetFileNameA("gain", 1), "gain");
    EXPECT_EQ(OZFileSystem::GetFileNameA("C:/x/gain.xml", 0), "gain");

    struct EXTCASE
    {
        const wchar_t* pszPath;
        const wchar_t* pszList;
        bool bExpected;
    };
    const EXTCASE aExtCases[] = {
        {L"x.mp", L".mp3", true},   // substring match of the list text
        {L"X.DLL", L".dll.vst3", true},  {L"x.vst3", L".dll.vst3", true}, {L"x.txt", L".dll.vst3", false},
        {L"noext", L".dll.vst3", false}, {L"x.", L".dll", true},   // "." occurs in every list
    };
    for (const EXTCASE& c : aExtCases)
        EXPECT_EQ(OZFileSystem::HasExtension(c.pszPath, c.pszList), c.bExpected)
            << testing::PrintToString(OZStrW(c.pszPath));
}

TEST(FileSystem, Folders)
{
    const OZStrW sTemp = OZFileSystem::GetTempFolder();
    ASSERT_GE(sTemp.size(), 2u);
    EXPECT_EQ(sTemp.back(), L'\\');
    EXPECT_NE(sTemp[sTemp.size() - 2], L'\\');

    const OZStrW sTempFile = OZFileSystem::GetTempFileName(L"nvt");
    ASSERT_FALSE(sTempFile.empty());
    EXPECT_EQ(OZFileSystem::GetFolder(sTempFile), sTemp);
    EXPECT_TRUE(Exists(sTempFile));
    DeleteFileW(sTempFile.c_str());

    const OZStrW sModule = OZFileSystem::GetModulePath(L"");
    EXPECT_EQ(OZFileSystem::GetFileName(sModule, 1), L"test_core.exe");
    EXPECT_EQ(OZFileSystem::GetModuleFolder(L""), OZFileSystem::GetFolder(sModule));
    EXPECT_EQ(OZFileSystem::GetModulePath(L"no-such-module.dll"), L"");
    EXPECT_EQ(OZFileSystem::GetModuleFolder(L"no-such-module.dll"), L"");
    EXPECT_EQ(OZFileSystem::GetCurrentFolder().back(), L'\\');
    EXPECT_EQ(OZFileSystem::GetProgramFilesFolder().back(), L'\\');

    // The per-user data folder: both levels are created.
    const OZStrW sAppData = OZFileSystem::GetSpecialFolder(CSIDL_APPDATA);
    ASSERT_FALSE(sAppData.empty());
    OZScratchTree::Remove(sAppData + L"NorvaneTest-core");
    const OZStrW sUser = OZFileSystem::GetUserDataFolder(L"NorvaneTest-core", L"UserData");
    EXPECT_EQ(sUser, sAppData + L"NorvaneTest-core\\UserData\\");
    EXPECT_TRUE(Exists(sUser));
    EXPECT_EQ(OZFileSystem::GetUserDataFolder(L"NorvaneTest-core", L"UserData"), sUser);   // existing is fine
    OZScratchTree::Remove(sAppData + L"NorvaneTest-core");
}

TEST(FileSystem, FileVersions)
{
    wchar_t szSystem[MAX_PATH] = {};
    GetSystemDirectoryW(szSystem, MAX_PATH);
    const OZVersion fromFile = OZFileSystem::GetFileVersion(OZStrW(szSystem) + L"\\kernel32.dll");
    const OZVersion fromModule = OZVersion::FromModule(GetModuleHandleW(L"kernel32.dll"));
    EXPECT_NE(fromFile.nMajor, 0u);
    EXPECT_EQ(OZVersion::ToString(fromFile), OZVersion::ToString(fromModule));

    const OZVersion none = OZFileSystem::GetFileVersion(L"C:\\no\\such\\file.dll");
    EXPECT_EQ(OZVersion::ToString(none), L"0.0.0.0");
    // The running program: the core test program carries version 1.2.3.4, pre-release
    // (CoreTestResources.rc).
    EXPECT_EQ(OZVersion::ToString(OZFileSystem::GetFileVersion(L"")), L"1.2.3.4b");
}

TEST(FileSystem, MoveCopyAndDelete)
{
    OZScratchTree tree(L"files");
    tree.Add(L"a.txt", "first");
    tree.Add(L"b.txt", "second");
    tree.Add(L"sub\\deeper\\c.txt");

    EXPECT_FALSE(OZFileSystem::CopyFile(tree.Path(L"a.txt"), tree.Path(L"b.txt"), 0));   // exists
    EXPECT_TRUE(OZFileSystem::CopyFile(tree.Path(L"a.txt"), tree.Path(L"b.txt"), 1));
    EXPECT_FALSE(OZFileSystem::CopyFile(L"", tree.Path(L"b.txt"), 1));
    EXPECT_TRUE(OZFileSystem::CopyFile(tree.Path(L"a.txt"), tree.Path(L"copy.txt"), 0));

    OZFileSystem::MoveFile(tree.Path(L"copy.txt"), tree.Path(L"b.txt"), 0);   // no replace: stays
    EXPECT_TRUE(Exists(tree.Path(L"copy.txt")));
    OZFileSystem::MoveFile(tree.Path(L"copy.txt"), tree.Path(L"b.txt"), 1);
    EXPECT_FALSE(Exists(tree.Path(L"copy.txt")));
    EXPECT_TRUE(Exists(tree.Path(L"b.txt")));

    OZFileSystem::DeleteFolderContents(tree.sRoot + L"\\");
    EXPECT_FALSE(Exists(tree.Path(L"a.txt")));
    EXPECT_FALSE(Exists(tree.Path(L"sub\\deeper\\c.txt")));
    EXPECT_TRUE(Exists(tree.Path(L"sub\\deeper")));   // the folders stay
}

TEST(FileSystem, ScanKeepsOnlyTheChainsToMatchingFiles)
{
    OZScratchTree tree(L"scan");
    tree.Add(L"a\\b\\c\\deep.dll");
    tree.Add(L"a\\b\\other.txt");
    tree.Add(L"empty\\sub\\");
    tree.Add(L"notes.txt");
    tree.Add(L"Top.VST3");

    OZFileSystem::FOLDERNODE root = OZFileSystem::ScanFolder(tree.sRoot, L".dll.vst3");
    EXPECT_EQ(root.sPath, tree.sRoot);
    ASSERT_EQ(root.vEntries.size(), 2u);
    // Enumeration order is the system's: put the folder first.
    if (!root.vEntries[0].vEntries.size())
        std::swap(root.vEntries[0], root.vEntries[1]);
    const OZFileSystem::FOLDERNODE& a = root.vEntries[0];
    EXPECT_EQ(a.sPath, tree.Path(L"a"));
    ASSERT_EQ(a.vEntries.size(), 1u);
    EXPECT_EQ(a.vEntries[0].sPath, tree.Path(L"a\\b"));
    ASSERT_EQ(a.vEntries[0].vEntries.size(), 1u);
    const OZFileSystem::FOLDERNODE& c = a.vEntries[0].vEntries[0];
    EXPECT_EQ(c.sPath, tree.Path(L"a\\b\\c"));
    ASSERT_EQ(c.vEntries.size(), 1u);
    EXPECT_EQ(c.vEntries[0].sPath, tree.Path(L"a\\b\\c\\deep.dll"));
    EXPECT_TRUE(c.vEntries[0].vEntries.empty());
    EXPECT_EQ(root.vEntries[1].sPath, tree.Path(L"Top.VST3"));

    // A folder given with its trailing backslash gives the same paths.
    EXPECT_EQ(OZFileSystem::ScanFolder(tree.sRoot + L"\\", L".dll").vEntries[0].vEntries[0].sPath, tree.Path(L"a\\b"));
    EXPECT_TRUE(OZFileSystem::ScanFolder(tree.Path(L"missing"), L".dll").vEntries.empty());

    OZFileSystem::FreeFolderNodes(root.vEntries);
    EXPECT_TRUE(root.vEntries.empty());
}

TEST(FileSystem, FindFileEnumerates)
{
    OZScratchTree tree(L"find");
    tree.Add(L"one.txt");
    OZFindFile find(tree.sRoot + L"\\*.txt");
    ASSERT_TRUE(find.IsValid());
    EXPECT_STREQ(find.GetData().cFileName, L"one.txt");
    EXPECT_FALSE(find.IsFolder());
    EXPECT_FALSE(find.Next());
    find.Close();
    find.Close();   // closing twice is harmless
    EXPECT_FALSE(find.Next());

    OZFindFile none(tree.sRoot + L"\\*.none");
    EXPECT_FALSE(none.IsValid());
}

TEST(FileSystem, BuildFilter)
{
    struct CASE
    {
        const wchar_t* pszFilter;
        OZStrW sExpected;
    };
    const CASE aCases[] = {
        {L"WAV Files?.wav@Ogg/Vorbis?.ogg@FLAC?.flac",
         OZStrW(L"WAV Files (*.wav)\0*.wav\0Ogg/Vorbis (*.ogg)\0*.ogg\0FLAC (*.flac)\0*.flac\0\0", 71)},
        {L"Projects?.nxp.nsp", OZStrW(L"Projects (*.nxp;*.nsp)\0*.nxp;*.nsp\0\0", 36)},
        // An entry that is only an extension list is its own description.
        {L".txt", OZStrW(L".txt (*.txt)\0*.txt\0\0", 20)},
        {L"", OZStrW(L"\0", 1)},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(testing::PrintToString(OZStrW(c.pszFilter)));
        OZBuffer buffer;
        OZFileSystem::_BuildFilter(c.pszFilter, buffer);
        ASSERT_EQ(buffer.Size(), c.sExpected.size() * sizeof(wchar_t));
        EXPECT_EQ(OZStrW(buffer.DataAs<wchar_t>(), c.sExpected.size()), c.sExpected);
    }
}

// Answers the dialogs in place of the user and records what they were asked.
class OZTestDialogs : public virtual OZInterface, public OZFileSystem::IDialogs
{
public:
    bool ShowOpen(OPENFILENAMEW& arg_rofn) override { return _Answer(arg_rofn, false); }
    bool ShowSave(OPENFILENAMEW& arg_rofn) override { return _Answer(arg_rofn, true); }
    OZStrW ShowBrowse(BROWSEINFOW& arg_rbi) override
    {
        sTitle = arg_rbi.lpszTitle ? arg_rbi.lpszTitle : L"";
        nFlags = arg_rbi.ulFlags;
        return sAnswer;
    }

    DWORD LastError() override { return nError; }

    OZStrW sAnswer;   // empty: cancel
    // A buffer smaller than this is answered as the system answers one too small for the chosen path.
    size_t nNeeded = 0;
    DWORD nError = 0;
    int nShown = 0;
    DWORD nMaxFile = 0;
    bool bSave = false;
    OZStrW sInitial;
    OZStrW sFilterHead;
    DWORD nFlags = 0;
    DWORD nFilterIndex = 0;
    OZStrW sDefExt;
    OZStrW sTitle;
    HWND hwndOwner = nullptr;

private:
    bool _Answer(OPENFILENAMEW& arg_rofn, bool arg_bSave)
    {
        bSave = arg_bSave;
        sInitial = arg_rofn.lpstrFile;
        sFilterHead = arg_rofn.lpstrFilter;
        nFlags = arg_rofn.Flags;
        nFilterIndex = arg_rofn.nFilterIndex;
        sDefExt = arg_rofn.lpstrDefExt ? arg_rofn.lpstrDefExt : L"";
        hwndOwner = arg_rofn.hwndOwner;
        ++nShown;
        nMaxFile = arg_rofn.nMaxFile;
        nError = 0;
        if (nNeeded > arg_rofn.nMaxFile)
        {
            arg_rofn.lpstrFile[0] = static_cast<wchar_t>(nNeeded);
            nError = FNERR_BUFFERTOOSMALL;
            return false;
        }
        if (sAnswer.empty() || sAnswer.size() >= arg_rofn.nMaxFile)
            return false;
        wcscpy(arg_rofn.lpstrFile, sAnswer.c_str());
        return true;
    }
};

TEST(FileSystem, DialogsThroughTheSeam)
{
    OZTestDialogs dialogs;
    OZFileSystem::SetDialogs(&dialogs);
    const HWND hwndOwner = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));

    dialogs.sAnswer = L"C:\\take.wav";
    EXPECT_EQ(OZFileSystem::OpenFileDialog(hwndOwner, L"start.wav", L"WAV Files?.wav"), L"C:\\take.wav");
    EXPECT_FALSE(dialogs.bSave);
    EXPECT_EQ(dialogs.sInitial, L"start.wav");
    EXPECT_EQ(dialogs.sFilterHead, L"WAV Files (*.wav)");
    EXPECT_EQ(dialogs.nFlags, 0x1800u | OFN_NOCHANGEDIR);
    EXPECT_EQ(dialogs.nFilterIndex, 1u);
    EXPECT_EQ(dialogs.hwndOwner, hwndOwner);

    dialogs.sAnswer = L"C:\\song.nxp";
    EXPECT_EQ(OZFileSystem::SaveFileDialog(nullptr, OZStrW(400, L'n'), L"Projects?.nxp"), L"C:\\song.nxp");
    EXPECT_TRUE(dialogs.bSave);
    EXPECT_EQ(dialogs.sInitial, OZStrW(400, L'n'));   // a long name is given whole
    EXPECT_EQ(dialogs.nFlags, 0x88802u | OFN_NOCHANGEDIR);
    EXPECT_EQ(dialogs.sDefExt, L"xxx");

    dialogs.sAnswer.clear();
    EXPECT_EQ(OZFileSystem::OpenFileDialog(nullptr, L"", L"WAV Files?.wav"), L"");

    dialogs.sAnswer = L"C:\\Plugins";
    EXPECT_EQ(OZFileSystem::BrowseForFolder(L"Choose a folder"), L"C:\\Plugins");
    EXPECT_EQ(dialogs.sTitle, L"Choose a folder");
    EXPECT_EQ(dialogs.nFlags, 0x8050u);

    OZFileSystem::SetDialogs(nullptr);
}

// The dialogs take a path of any length the system allows, and a buffer the system calls too small
// grows to what it asks for.
TEST(FileSystem, DialogsTakePathsOfAnyLength)
{
    OZTestDialogs dialogs;
    OZFileSystem::SetDialogs(&dialogs);
    const OZStrW sDeep = L"C:\\" + OZStrW(200, L'a') + L"\\" + OZStrW(250, L'b') + L"\\" + OZStrW(250, L'c') + L"\\" +
                         OZStrW(250, L'd') + L"\\take.wav";
    ASSERT_GT(sDeep.size(), 900u);
    for (const bool bSave : {false, true})
    {
        dialogs.sAnswer = sDeep;
        EXPECT_EQ(bSave ? OZFileSystem::SaveFileDialog(nullptr, OZStrW(), L"WAV?.wav")
                        : OZFileSystem::OpenFileDialog(nullptr, OZStrW(), L"WAV?.wav"),
                  sDeep);
        EXPECT_GE(dialogs.nMaxFile, 32768u);
    }

    dialogs.nShown = 0;
    dialogs.nNeeded = 40000;
    dialogs.sAnswer = sDeep;
    EXPECT_EQ(OZFileSystem::OpenFileDialog(nullptr, OZStrW(), L"WAV?.wav"), sDeep);
    EXPECT_EQ(dialogs.nShown, 2);
    EXPECT_GE(dialogs.nMaxFile, 40000u);
    // A cancel is no call for room: one dialog only.
    dialogs.nShown = 0;
    dialogs.nNeeded = 0;
    dialogs.sAnswer.clear();
    EXPECT_EQ(OZFileSystem::SaveFileDialog(nullptr, OZStrW(), L"WAV?.wav"), L"");
    EXPECT_EQ(dialogs.nShown, 1);
    OZFileSystem::SetDialogs(nullptr);
}

TEST(FileSystem, RegisterFileTypeWritesOnceWithoutForce)
{
    const OZStrW sClasses = L"Software\\Classes\\";
    const OZStrW sExt = L".nvtcore";
    const OZStrW sType = L"NorvaneTestCore.Project";
    auto cleanup = [&] {
        RegDeleteTreeW(HKEY_CURRENT_USER, (sClasses + sExt).c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, (sClasses + sType).c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, (sClasses + sExt).c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, (sClasses + sType).c_str());
    };
    cleanup();
    auto read = [&](const OZStrW& arg_sKey) {
        OZStrW s;
        OZRegistry::GetString(HKEY_CURRENT_USER, sClasses + arg_sKey, L"", s);
        return s;
    };

    OZFileSystem::RegisterFileType(L"", L"Project", sType, L"icon", L"C:\\N.exe", L"Open", 0);   // no extension
    EXPECT_FALSE(OZRegistry::KeyExists(HKEY_CURRENT_USER, sClasses, sType));

    OZFileSystem::RegisterFileType(L"nvtcore", L"Project", sType, L"C:\\N.exe,1", L"C:\\N.exe", L"Open with N", 0);
    EXPECT_EQ(read(sExt), sType);
    EXPECT_EQ(read(sType), L"Project");
    EXPECT_EQ(read(sType + L"\\DefaultIcon"), L"C:\\N.exe,1");
    EXPECT_EQ(read(sType + L"\\shell\\open"), L"Open with N");
    EXPECT_EQ(read(sType + L"\\shell\\open\\command"), L"\"C:\\N.exe\" \"%1\"");

    // Already registered: a second call without force writes nothing, with force it writes again.
    OZRegistry::SetString(HKEY_CURRENT_USER, sClasses + sType, L"", L"changed");
    OZFileSystem::RegisterFileType(L".nvtcore", L"Project", sType, L"", L"", L"", 0);
    EXPECT_EQ(read(sType), L"changed");
    OZFileSystem::RegisterFileType(L".nvtcore", L"Project", sType, L"", L"", L"", 1);
    EXPECT_EQ(read(sType), L"Project");
    EXPECT_EQ(read(sType + L"\\shell\\open\\command"), L"\"C:\\N.exe\" \"%1\"");   // no executable: left alone
    cleanup();
}

TEST(FileSystem, RegisterFileTypeWithoutForceAddsOnlyWhatIsMissing)
{
    const OZStrW sClasses = L"Software\\Classes\\";
    const OZStrW sExt = L".nvtmiss";
    const OZStrW sType = L"NorvaneTestMissing.Project";
    auto cleanup = [&] {
        RegDeleteTreeW(HKEY_CURRENT_USER, (sClasses + sExt).c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, (sClasses + sType).c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, (sClasses + sExt).c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, (sClasses + sType).c_str());
    };
    cleanup();
    auto read = [&](const OZStrW& arg_sKey) {
        OZStrW s;
        OZRegistry::GetString(HKEY_CURRENT_USER, sClasses + arg_sKey, L"", s);
        return s;
    };
    // The plug-in library registers first, with no program to open documents.
    OZFileSystem::RegisterFileType(sExt, L"Project", sType, L"C:\\N.dll,-137", L"", L"", 0);
    EXPECT_FALSE(OZRegistry::KeyExists(HKEY_CURRENT_USER, sClasses + sType, L"shell"));
    OZRegistry::SetString(HKEY_CURRENT_USER, sClasses + sType, L"", L"kept");

    // The program then adds its open command; what is there already stays.
    OZFileSystem::RegisterFileType(sExt, L"Project", sType, L"C:\\N.exe,-137", L"C:\\N.exe", L"", 0);
    EXPECT_EQ(read(sType + L"\\shell\\open\\command"), L"\"C:\\N.exe\" \"%1\"");
    EXPECT_EQ(read(sType), L"kept");
    EXPECT_EQ(read(sType + L"\\DefaultIcon"), L"C:\\N.dll,-137");
    cleanup();
}

TEST(FileSystem, ShellOpenWaitsForTheProcess)
{
    EXPECT_EQ(OZFileSystem::ShellOpen(L"", L"", 0), nullptr);
    HANDLE hProcess = OZFileSystem::ShellOpen(L"cmd.exe", L"/c exit 3", 1);
    ASSERT_NE(hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(hProcess, 0), WAIT_OBJECT_0);
    DWORD nExit = 0;
    EXPECT_TRUE(GetExitCodeProcess(hProcess, &nExit));
    EXPECT_EQ(nExit, 3u);
    CloseHandle(hProcess);
}

size_t CountFiles(const OZFileSystem::FOLDERNODE& arg_rNode, OZStrW* arg_psLast)
{
    if (arg_rNode.vEntries.empty())
    {
        *arg_psLast = arg_rNode.sPath;
        return 1;
    }
    size_t nFiles = 0;
    for (const OZFileSystem::FOLDERNODE& rChild : arg_rNode.vEntries)
        nFiles += CountFiles(rChild, arg_psLast);
    return nFiles;
}

// Runs one of Wine's Unix programs on Unix paths of the Windows paths and waits until the check
// holds (the end of a Unix program is not signalled to its Windows handle). False outside Wine.
template <class CHECK>
bool RunUnix(const wchar_t* arg_pszProgram, const wchar_t* arg_pszOptions, std::initializer_list<OZStrW> arg_lsPaths,
             CHECK arg_fnDone)
{
    typedef char*(CDECL * UNIXNAME)(const wchar_t*);
    const UNIXNAME fnUnixName = reinterpret_cast<UNIXNAME>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!fnUnixName || GetFileAttributesW(arg_pszProgram) == INVALID_FILE_ATTRIBUTES)
        return false;
    std::wstring sCommand = std::wstring(arg_pszProgram) + L" " + arg_pszOptions;
    for (const OZStrW& sPath : arg_lsPaths)
    {
        char* pszUnix = fnUnixName(sPath.c_str());
        if (!pszUnix)
            return false;
        sCommand += L" \"" + std::wstring(pszUnix, pszUnix + strlen(pszUnix)) + L"\"";
        HeapFree(GetProcessHeap(), 0, pszUnix);
    }
    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &sCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    for (int i = 0; i < 250; ++i, Sleep(20))
    {
        if (arg_fnDone())
            return true;
    }
    return false;
}

// Makes a symbolic link to a folder and answers whether a folder listing shows it as a reparse
// point. Windows makes it with CreateSymbolicLinkW (where the account may); Wine keeps that call
// empty but shows a Unix link as one.
bool MakeFolderLink(const OZStrW& arg_sLink, const OZStrW& arg_sTarget)
{
    auto Shown = [&arg_sLink] {
        OZFindFile find(arg_sLink);
        return find.IsValid() && (find.GetData().dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    };
    if (CreateSymbolicLinkW(arg_sLink.c_str(), arg_sTarget.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && Shown())
        return true;
    return RunUnix(L"Z:\\bin\\ln", L"-s", {arg_sTarget, arg_sLink}, Shown);
}

void RemoveFolderLink(const OZStrW& arg_sLink)
{
    auto Gone = [&arg_sLink] { return GetFileAttributesW(arg_sLink.c_str()) == INVALID_FILE_ATTRIBUTES; };
    if (!RemoveDirectoryW(arg_sLink.c_str()) && !Gone())
        RunUnix(L"Z:\\bin\\rm", L"-f", {arg_sLink}, Gone);
}

// A link back up the tree would repeat it until the paths grow too long; a link out of it would
// bring in files that are not there.
TEST(FileSystem, ScanDoesNotFollowLinksToFolders)
{
    OZScratchTree tree(L"scan-links");
    OZScratchTree elsewhere(L"scan-links-target");
    tree.Add(L"a\\b\\plug.dll");
    elsewhere.Add(L"far.dll");
    const OZStrW sLoop = tree.Path(L"a\\b\\loop");
    const OZStrW sAway = tree.Path(L"a\\away");
    const bool bLoop = MakeFolderLink(sLoop, tree.sRoot);
    const bool bAway = MakeFolderLink(sAway, elsewhere.sRoot);

    const OZFileSystem::FOLDERNODE root = OZFileSystem::ScanFolder(tree.sRoot, L".dll");
    // The links go before anything can stop the test: the tree's clean-up would follow them.
    RemoveFolderLink(sLoop);
    RemoveFolderLink(sAway);
    if (!bLoop || !bAway)
        GTEST_SKIP() << "this system makes no links to folders here";
    OZStrW sLast;
    EXPECT_EQ(CountFiles(root, &sLast), 1u);
    EXPECT_EQ(sLast, tree.Path(L"a\\b\\plug.dll"));
}

}   // namespace

TEST(FileSystem, PathsHandedToTheSystemTakeTheFormWithoutTheLengthLimit)
{
    wchar_t szCurrent[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, szCurrent);
    OZStrW sCurrent = szCurrent;
    if (sCurrent.back() != L'\\')
        sCurrent += L"\\";
    const struct
    {
        OZStrW sGiven;
        OZStrW sHanded;
    } aCases[] = {
        {L"", L""},
        {L"C:\\Music\\Take.wav", L"\\\\?\\C:\\Music\\Take.wav"},
        {L"C:/Music/./Old/../Take.wav", L"\\\\?\\C:\\Music\\Take.wav"},
        {L"C:\\Project\\", L"\\\\?\\C:\\Project\\"},
        {L"\\\\server\\share\\Take.wav", L"\\\\?\\UNC\\server\\share\\Take.wav"},
        {L"\\\\?\\C:\\Music\\Take.wav", L"\\\\?\\C:\\Music\\Take.wav"},
        {L"\\\\?\\UNC\\server\\share\\Take.wav", L"\\\\?\\UNC\\server\\share\\Take.wav"},
        {L"\\\\.\\pipe\\takes", L"\\\\.\\pipe\\takes"},
        {L"Take.wav", L"\\\\?\\" + sCurrent + L"Take.wav"},
        {L"Old\\..\\Take.wav", L"\\\\?\\" + sCurrent + L"Take.wav"},
    };
    for (const auto& rCase : aCases)
        EXPECT_EQ(OZFileSystem::SystemPath(rCase.sGiven), rCase.sHanded) << std::wstring(rCase.sGiven);
}

// What an asset container embeds a file under is a plain file name; every other name a deck, a
// project or a skin keeps is a path, in whichever form it comes: a drive's, a share's, the "\\?\"
// and "\\?\UNC\" forms, a device's, relative with a folder.
TEST(FileSystem, EntryNamesAndPaths)
{
    const struct
    {
        const wchar_t* pszName;
        bool bEntry;
    } aCases[] = {
        // Entry names.
        {L"take.wav", true},
        {L"a b.c d", true},
        {L"\u00e9t\u00e9.flac", true},
        {L".hidden", true},
        {L"con1.wav", true},
        {L"COM10", true},
        {L"{0C0C0C0C-0000-4000-8000-00000000000A}.Take 1.wav", true},
        // Paths.
        {L"C:\\Music\\take.wav", false},
        {L"c:/Music/take.wav", false},
        {L"C:take.wav", false},
        {L"\\\\server\\share\\take.wav", false},
        {L"\\\\localhost\\share\\take.wav", false},
        {L"//server/share/take.wav", false},
        {L"\\\\?\\C:\\Music\\take.wav", false},
        {L"\\\\?\\UNC\\server\\share\\take.wav", false},
        {L"\\\\.\\pipe\\takes", false},
        {L"\\Music\\take.wav", false},
        {L"Music\\take.wav", false},
        {L".\\take.wav", false},
        {L"..\\x", false},
        {L"a/b", false},
        // Neither a name a container takes nor one a file has.
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"...", false},
        {L"a.", false},
        {L"a ", false},
        {L"x:stream", false},
        {L"a*b", false},
        {L"a?b", false},
        {L"a\"b", false},
        {L"a<b>", false},
        {L"a|b", false},
        {L"a\tb", false},
        {L"CON", false},
        {L"nul.wav", false},
        {L"Aux .txt", false},
        {L"com1", false},
        {L"LPT9.x", false},
        {L"conin$", false},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(OZFileSystem::IsEntryName(c.pszName), c.bEntry) << std::wstring(c.pszName);
    EXPECT_TRUE(OZFileSystem::IsEntryName(OZStrW(255, L'a')));
    EXPECT_FALSE(OZFileSystem::IsEntryName(OZStrW(256, L'a')));
}

namespace {

// The file's bytes, read through the form the system takes at any length.
std::string BytesAt(const OZStrW& arg_sPath)
{
    return OZTestFolder::ReadBytes(OZFileSystem::SystemPath(arg_sPath));
}

}   // namespace

// Every form of a file's name, read against the folder it is relative to, is made whole once and
// names that file, wherever the current folder is; a whole path stays what it is against any folder.
// Names relative to the current folder (the command line's, a drop's) are its at the call.
TEST(FileSystem, EveryFormOfANameIsMadeWholeAgainstItsFolder)
{
    OZTestShare share(L"whole");
    OZTestFolder local(L"whole-user");
    OZTestFolder decoy(L"whole-decoy");
    OZTestCurrentFolder current;
    // The user's folder on a share where there is one: its files have a drive's and a share's names.
    const OZStrW sUser = share.IsValid() ? share.LocalPath() : local.Path();
    const OZStrW sLongName = OZStrW(251, L'n') + L".wav";
    const OZStrW sDeep = OZStrW(120, L'd') + L"\\" + OZStrW(120, L'e') + L"\\";
    for (const OZStrW& sRelative : {OZStrW(L"sub\\take.wav"), OZStrW(sDeep + sLongName)})
    {
        OZTestFolder::WriteFile(sUser + sRelative, "user");
        OZTestFolder::WriteFile(decoy.Path(sRelative), "decoy");
        CreateDirectoryW((decoy.Path(L"x")).c_str(), nullptr);
        CreateDirectoryW((sUser + L"x").c_str(), nullptr);
        const OZStrW sWhole = OZFileSystem::WholePath(sUser + sRelative, OZStrW());
        for (const OZTestNameForms::FORM& rForm : OZTestNameForms::Of(sUser, sRelative, share.Path()))
        {
            SCOPED_TRACE(rForm.sForm + (sRelative.size() > 100 ? " (long)" : ""));
            // Against the folder given, with the current folder elsewhere.
            ASSERT_TRUE(OZTestCurrentFolder::Move(decoy.Path()));
            const OZStrW sMade = OZFileSystem::WholePath(rForm.sName, sUser);
            EXPECT_EQ(BytesAt(sMade), "user") << std::wstring(rForm.sName) << " -> " << std::wstring(sMade);
            EXPECT_EQ(OZFileSystem::WholePath(sMade, decoy.Path()), sMade);
            EXPECT_EQ(sMade.find(L'/'), OZStrW::npos);
            // Against the current folder: the user's, then another whose file the relative forms name.
            ASSERT_TRUE(OZTestCurrentFolder::Move(sUser));
            EXPECT_EQ(BytesAt(OZFileSystem::WholePath(rForm.sName, OZStrW())), "user");
            // A "\\?\" form of the folder reads alike.
            EXPECT_EQ(BytesAt(OZFileSystem::WholePath(rForm.sName, L"\\\\?\\" + sUser)), "user");
            const bool bOfTheDrive = rForm.sForm.rfind("drive-relative", 0) == 0 || rForm.sForm.rfind("root", 0) == 0;
            // A share's folder reads alike, a name of the drive's excepted (the share is no drive), and one
            // that climbs above it (the folder is the share's root, which ".." never leaves).
            if (share.IsValid() && !bOfTheDrive && rForm.sForm.find("..") == std::string::npos)
            {
                EXPECT_EQ(BytesAt(OZFileSystem::WholePath(rForm.sName, share.Path())), "user");
            }
            // Another current folder: a relative name is its (one of another drive is that drive's).
            const bool bSameDrive = std::towupper(sUser[0]) == std::towupper(decoy.Path()[0]);
            if (rForm.bRelative && rForm.sForm.find("..") == std::string::npos &&
                (bSameDrive || rForm.sForm.rfind("drive-relative", 0) != 0))
            {
                ASSERT_TRUE(OZTestCurrentFolder::Move(decoy.Path()));
                EXPECT_EQ(BytesAt(OZFileSystem::WholePath(rForm.sName, OZStrW())), "decoy");
            }
            // Whatever the form, what the file is called: a plain name a container takes.
            const OZStrW sPlain = OZFileSystem::PlainName(rForm.sName);
            EXPECT_TRUE(OZFileSystem::IsEntryName(sPlain)) << std::wstring(sPlain);
            if (rForm.sForm != "8.3")
            {
                EXPECT_TRUE(sPlain == OZFileSystem::GetFileName(sWhole, 1) ||
                            sPlain == OZTestNameForms::Upper(OZFileSystem::GetFileName(sWhole, 1)))
                    << std::wstring(sPlain);
            }
        }
    }
    // A root-relative name on a share is the share's; ".." never climbs above a root.
    EXPECT_EQ(OZFileSystem::WholePath(L"\\take.wav", L"\\\\server\\share\\a\\b\\"), L"\\\\server\\share\\take.wav");
    EXPECT_EQ(OZFileSystem::WholePath(L"/take.wav", L"\\\\server\\share\\a\\"), L"\\\\server\\share\\take.wav");
    EXPECT_EQ(OZFileSystem::WholePath(L"..\\..\\..\\take.wav", L"\\\\server\\share\\a\\"),
              L"\\\\server\\share\\take.wav");
    EXPECT_EQ(OZFileSystem::WholePath(L"..\\..\\..\\take.wav", L"C:\\a\\"), L"C:\\take.wav");
    EXPECT_EQ(OZFileSystem::WholePath(L"..\\take.wav", L"\\\\?\\UNC\\server\\share\\a\\"),
              L"\\\\server\\share\\take.wav");
    // The forms the system takes as written, and nothing, pass unchanged.
    for (const wchar_t* pszAsIs :
         {L"", L"\\\\?\\C:\\a\\..\\take.wav.", L"\\\\?\\UNC\\server\\share\\take.wav", L"\\\\.\\pipe\\takes"})
        EXPECT_EQ(OZFileSystem::WholePath(pszAsIs, L"C:\\a\\"), pszAsIs);
}

// The name a program makes a file of its own by, from any name: a plain file name.
TEST(FileSystem, APlainNameIsMadeFromAnyName)
{
    const struct
    {
        const wchar_t* pszName;
        const wchar_t* pszPlain;
    } aCases[] = {
        {L"take.wav", L"take.wav"},
        {L"C:take.wav", L"take.wav"},
        {L"C:..\\take.wav", L"take.wav"},
        {L"C:/dir/take.wav", L"take.wav"},
        {L"\\\\server\\share/take.wav", L"take.wav"},
        {L"take.wav..", L"take.wav"},
        {L"take.wav. ", L"take.wav"},
        {L"take.wav .", L"take.wav"},
        {L"take.wav:stream", L"take.wav_stream"},
        {L"a*b?c\"d<e>f|g.wav", L"a_b_c_d_e_f_g.wav"},
        {L"tab\tname.wav", L"tab_name.wav"},
        {L"C:\\dir\\", L""},
        {L"...", L""},
        {L"", L""},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(OZFileSystem::PlainName(c.pszName), c.pszPlain) << std::wstring(c.pszName);
}

// The file a save writes before it replaces the target lies beside it, and its name never passes the
// 255 characters a name may have.
TEST(FileSystem, TheSiblingOfASaveFitsBesideEveryTarget)
{
    const OZStrW sFolder = L"C:\\projects/";
    for (const size_t nName : {size_t{1}, size_t{100}, size_t{251}, size_t{252}, size_t{255}})
    {
        const OZStrW sTarget = sFolder + OZStrW(nName, L'p');
        const OZStrW sTemp = OZFileSystem::SiblingTempPath(sTarget);
        EXPECT_EQ(OZFileSystem::GetFolder(sTemp), sFolder) << nName;
        EXPECT_LE(OZFileSystem::GetFileName(sTemp, 1).size(), 255u) << nName;
        EXPECT_TRUE(OZFileSystem::IsEntryName(OZFileSystem::GetFileName(sTemp, 1))) << nName;
        EXPECT_NE(sTemp, sTarget);
        if (nName <= 251)
        {
            EXPECT_EQ(sTemp, sTarget + L".tmp");
        }
    }
}

TEST(FileSystem, AnOwnFileWhosePathPassesTheLengthLimitIsWrittenReadAndDeleted)
{
    // A take's working copy or extracted file: a project's folder, then a name that fills 255 characters.
    OZScratchTree tree(L"long");
    const OZStrW sFolder = tree.sRoot + L"\\Project {A5C2E1D4-0B1F-4E3A-9C7D-2F6B8A1E4D90} 4242.1234567890\\";
    const OZStrW sName = L"{0F4C2B7A-9E1D-4A3B-8C6F-5D2E1B0A9C87}." + OZStrW(255 - 39 - 4, L'n') + L".wav";
    ASSERT_EQ(sName.size(), 255u);
    const OZStrW sPath = sFolder + sName;
    ASSERT_GT(sPath.size(), static_cast<size_t>(MAX_PATH));
    EXPECT_EQ(OZFileSystem::SystemPath(sPath), L"\\\\?\\" + sPath);

    OZFileSystem::CreateFolder(sFolder);
    {
        OZFile file(sPath, GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
        ASSERT_TRUE(file.IsOpen());
        EXPECT_EQ(file.Write("frames", 6), 6u);
    }
    {
        OZFile file(sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_TRUE(file.IsOpen());
        char acRead[8] = {};
        EXPECT_EQ(file.Read(acRead, 8), 6u);
        EXPECT_EQ(std::string(acRead), "frames");
    }
    const OZStrW sMoved = sFolder + L"m" + sName.substr(1);
    OZFileSystem::MoveFile(sPath, sMoved, 0);
    OZFileSystem::DeleteFolderContents(sFolder);
    EXPECT_EQ(GetFileAttributesW(OZFileSystem::SystemPath(sPath).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(OZFileSystem::SystemPath(sMoved).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(OZFileSystem::SystemPath(sFolder).c_str()), INVALID_FILE_ATTRIBUTES);
    RemoveDirectoryW(OZFileSystem::SystemPath(sFolder).c_str());
}
