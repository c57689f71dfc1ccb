#include "app/OZApplicationAsset.h"
#include "core/files/OZFile.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";

// A private sandbox: <base>\temp\ is the application's temp folder, <base>\docs\ holds the documents.
// Anything an unsafe container could write lands in <base>\ or elsewhere, never in temp\.
class Asset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateDirectoryW((_sBase + L"docs").c_str(), nullptr);
        _sSavedTemp = OZApplication::_sTempFolder;
        _sSavedId = OZApplication::_sAppId;
        OZApplication::_sTempFolder = _sBase + L"temp";   // no backslash: GetTempDir adds it
        OZApplication::_sAppId = L"518046";
        OZApplication::ASSET::_sFiles.clear();
        // Each test's embedded files go into a folder of its own.
        OZApplication::ASSET::SetFolder(OZStrW());
    }
    void TearDown() override
    {
        OZApplication::_sTempFolder = _sSavedTemp;
        OZApplication::_sAppId = _sSavedId;
        OZApplication::ASSET::_sFiles.clear();
    }
    static std::string ReadBytes(const OZStrW& arg_sPath) { return OZTestFolder::ReadBytes(arg_sPath); }
    static void WriteBytes(const OZStrW& arg_sPath, const std::string& arg_sBytes)
    {
        OZTestFolder::WriteBytes(arg_sPath, arg_sBytes);
    }
    static bool Exists(const OZStrW& arg_sPath) { return OZTestFolder::Exists(arg_sPath); }
    static uint32_t U32(const std::string& arg_s, size_t arg_nAt)
    {
        uint32_t n = 0;
        std::memcpy(&n, arg_s.data() + arg_nAt, 4);
        return n;
    }
    static std::string U32Bytes(uint32_t arg_n) { return std::string(reinterpret_cast<const char*>(&arg_n), 4); }
    static std::string Utf16(const OZStrW& arg_s)
    {
        return std::string(reinterpret_cast<const char*>(arg_s.data()), arg_s.size() * 2);
    }
    static std::string FileEntry(const OZStrW& arg_sName, const std::string& arg_sData)
    {
        return U32Bytes(0) + U32Bytes(static_cast<uint32_t>(arg_sData.size())) +
               U32Bytes(static_cast<uint32_t>(arg_sName.size() * 2)) + Utf16(arg_sName) + arg_sData;
    }
    static std::string XmlEntry(const std::string& arg_sText)
    {
        return U32Bytes(1) + U32Bytes(static_cast<uint32_t>(arg_sText.size())) + arg_sText;
    }
    static std::string Container(uint32_t arg_nCount, const std::string& arg_sEntries)
    {
        return std::string("OZApplication::ASSET", 21) + U32Bytes(arg_nCount) + arg_sEntries;
    }
    OZStrW _Doc(const wchar_t* arg_pszName) const { return _sBase + L"docs\\" + arg_pszName; }
    OZStrW _Temp(const OZStrW& arg_sName) const { return _sBase + L"temp\\" + arg_sName; }
    // Where the open project's embedded files go: a folder of its own straight below temp\.
    static OZStrW _Extracted(const OZStrW& arg_sName) { return OZApplication::ASSET::GetFolder() + arg_sName; }
    // Writes arg_sData to a file and opens it for reading.
    OZFile _Source(const wchar_t* arg_pszName, const std::string& arg_sData)
    {
        WriteBytes(_Doc(arg_pszName), arg_sData);
        return OZFile(_Doc(arg_pszName));
    }
    static void FillRoot(OZXmlElement& arg_rRoot)
    {
        arg_rRoot.SetAttrInt("tempo", 120);
        OZXmlElement iChild = OZXmlElement::Create("rack");
        iChild.SetAttrStrW("name", L"Dr\u00fcms");
        arg_rRoot.AppendChild(iChild);
    }
    static void ExpectRoot(const OZXmlElement& arg_rRoot)
    {
        ASSERT_TRUE(arg_rRoot.IsValid());
        EXPECT_EQ(arg_rRoot.GetName(), "project");
        EXPECT_EQ(arg_rRoot.GetAttrStrW("app"), L"518046");
        EXPECT_EQ(arg_rRoot.GetAttrStrW("ver"), OZVersion::ToString(OZApplication::_sVersion));
        EXPECT_EQ(arg_rRoot.GetAttrInt("tempo"), 120);
        EXPECT_EQ(arg_rRoot.FirstChild("rack").GetAttrStrW("name"), L"Dr\u00fcms");
    }

    OZTestFolder _folder{L"core-asset"};
    const OZStrW& _sBase = _folder.Path();
    OZStrW _sSavedTemp;
    OZStrW _sSavedId;
};

TEST_F(Asset, WithoutFilesItIsPlainXml)
{
    const OZStrW sPath = _Doc(L"plain.nxp");
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sPath);
        FillRoot(asset.Root());
        EXPECT_FALSE(Exists(sPath));   // nothing is written before the asset is complete
    }
    const std::string sBytes = ReadBytes(sPath);
    ASSERT_GE(sBytes.size(), 39u);
    EXPECT_EQ(sBytes.compare(0, 39, kDeclaration), 0);
    EXPECT_EQ(sBytes.find('\r'), std::string::npos);   // the text as printed, exactly
    EXPECT_FALSE(Exists(sPath + L".tmp"));

    OZApplication::ASSET back = OZApplication::ASSET::Load(sPath);
    ExpectRoot(back);
    EXPECT_TRUE(OZApplication::ASSET::_sFiles.empty());
}

TEST_F(Asset, TwoFilesRoundTrip)
{
    const OZStrW sPath = _Doc(L"two.nxp");
    const std::string sFirst = "first file \x01\x02\x00\xff";
    std::string sSecond(300000, 'x');
    for (size_t i = 0; i < sSecond.size(); ++i)
        sSecond[i] = static_cast<char>(i * 7);
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sPath);
        FillRoot(asset);
        OZFile first = _Source(L"a.wav", std::string(sFirst.data(), 17));
        OZFile second = _Source(L"b.wav", sSecond);
        second.Seek(5, 0);
        EXPECT_TRUE(asset.AddFile(L"take 1.wav", first));
        EXPECT_TRUE(asset.AddFile(L"Take 2.wav", second));
        EXPECT_EQ(second.Tell(), 5u);   // the source's position is given back
        EXPECT_TRUE(asset.Commit());
        EXPECT_TRUE(asset.Commit());
    }
    const std::string sBytes = ReadBytes(sPath);
    ASSERT_GT(sBytes.size(), 25u);
    EXPECT_EQ(std::memcmp(sBytes.data(), "OZApplication::ASSET\0", 21), 0);
    EXPECT_EQ(U32(sBytes, 21), 3u);
    size_t nAt = 25;
    const OZStrW asNames[] = {L"take 1.wav", L"Take 2.wav"};
    const size_t anSizes[] = {17, sSecond.size()};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(U32(sBytes, nAt), 0u);
        EXPECT_EQ(U32(sBytes, nAt + 4), anSizes[i]);
        EXPECT_EQ(U32(sBytes, nAt + 8), asNames[i].size() * 2);
        EXPECT_EQ(sBytes.substr(nAt + 12, asNames[i].size() * 2), Utf16(asNames[i]));
        nAt += 12 + asNames[i].size() * 2 + anSizes[i];
    }
    EXPECT_EQ(U32(sBytes, nAt), 1u);
    EXPECT_EQ(U32(sBytes, nAt + 4), sBytes.size() - nAt - 8);
    EXPECT_EQ(sBytes.compare(nAt + 8, 39, kDeclaration), 0);

    OZApplication::ASSET back = OZApplication::ASSET::Load(sPath);
    ExpectRoot(back);
    ASSERT_EQ(OZApplication::ASSET::_sFiles.size(), 2u);
    EXPECT_EQ(OZApplication::ASSET::_sFiles[L"take 1.wav"], _Extracted(L"take 1.wav"));
    EXPECT_EQ(ReadBytes(_Extracted(L"take 1.wav")), std::string(sFirst.data(), 17));
    EXPECT_EQ(ReadBytes(OZApplication::ASSET::_sFiles[L"Take 2.wav"]), sSecond);
}

TEST_F(Asset, ForeignOrMisspelledDocumentsGiveAnEmptyRoot)
{
    const std::string sXml = "<project app=\"518046\" tempo=\"1\" />";
    const struct
    {
        const char* pszCase;
        std::string sBytes;
    } aCases[] = {
        {"UTF-8 byte-order mark", std::string("\xef\xbb\xbf") + kDeclaration + "\n" + sXml},
        {"upper-case encoding", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n" + sXml},
        {"no declaration", sXml},
        {"another application", std::string(kDeclaration) + "\n<project app=\"1\" />"},
        {"no app attribute", std::string(kDeclaration) + "\n<project />"},
        {"malformed", std::string(kDeclaration) + "\n<project app=\"518046\">"},
        {"empty file", ""},
    };
    for (const auto& c : aCases)
    {
        WriteBytes(_Doc(L"case.nxp"), c.sBytes);
        EXPECT_FALSE(OZApplication::ASSET::Load(_Doc(L"case.nxp")).IsValid()) << c.pszCase;
    }
    WriteBytes(_Doc(L"ok.nxp"), std::string(kDeclaration) + "\n" + sXml);
    EXPECT_TRUE(OZApplication::ASSET::Load(_Doc(L"ok.nxp")).IsValid());
    EXPECT_FALSE(OZApplication::ASSET::Load(L"").IsValid());
    EXPECT_FALSE(OZApplication::ASSET::Load(_Doc(L"missing.nxp")).IsValid());

    // A container of another application: empty root, its files extracted all the same.
    WriteBytes(_Doc(L"foreign.nxp"), Container(2, FileEntry(L"f.wav", "data") +
                                                      XmlEntry(std::string(kDeclaration) + "<project app=\"1\"/>")));
    EXPECT_FALSE(OZApplication::ASSET::Load(_Doc(L"foreign.nxp")).IsValid());
    EXPECT_EQ(ReadBytes(_Extracted(L"f.wav")), "data");
}

// Extraction never writes over a file: a name taken already (by a container read before, or by an
// entry that differs only in case) gets a copy of a name of its own, which the map names (the copy
// a name read again had before goes: no reader opens it); files of the same name in the temp folder
// itself (another instance's, another program's) are not touched.
// A name is looked up exactly first, and as Windows matches file names, without case, only when
// nothing matches exactly.
TEST_F(Asset, ExtractionWritesOverNothingAndNamesMatchWithoutCase)
{
    CreateDirectoryW((_sBase + L"temp").c_str(), nullptr);
    WriteBytes(_Temp(L"x.wav"), "another program's");
    const std::string sXml = std::string(kDeclaration) + "<project app=\"518046\"/>";
    WriteBytes(_Doc(L"one.nxp"), Container(2, FileEntry(L"x.wav", "first version") + XmlEntry(sXml)));
    WriteBytes(_Doc(L"two.nxp"), Container(2, FileEntry(L"x.wav", "second") + XmlEntry(sXml)));
    EXPECT_TRUE(OZApplication::ASSET::Load(_Doc(L"one.nxp")).IsValid());
    EXPECT_TRUE(OZApplication::ASSET::Load(_Doc(L"two.nxp")).IsValid());
    ASSERT_EQ(OZApplication::ASSET::_sFiles.size(), 1u);
    EXPECT_EQ(ReadBytes(OZApplication::ASSET::_sFiles[L"x.wav"]), "second");
    EXPECT_FALSE(Exists(_Extracted(L"x.wav")));
    EXPECT_EQ(ReadBytes(_Temp(L"x.wav")), "another program's");

    OZApplication::ASSET::_sFiles.clear();
    WriteBytes(_Doc(L"case.nxp"),
               Container(3, FileEntry(L"Clip.WAV", "upper") + FileEntry(L"clip.wav", "lower") + XmlEntry(sXml)));
    OZApplication::ASSET asset = OZApplication::ASSET::Read(_Doc(L"case.nxp"));
    ASSERT_TRUE(asset.IsValid());
    EXPECT_TRUE(asset.ExtractFiles());
    ASSERT_EQ(asset.GetExtractedPaths().size(), 2u);
    EXPECT_EQ(ReadBytes(asset.GetExtractedPaths()[0]), "upper");
    EXPECT_EQ(ReadBytes(asset.GetExtractedPaths()[1]), "lower");
    ASSERT_EQ(OZApplication::ASSET::_sFiles.size(), 2u);
    const struct
    {
        const wchar_t* pszName;
        const char* pszBytes;   // null: nothing found
    } kLookups[] = {
        {L"Clip.WAV", "upper"},
        {L"clip.wav", "lower"},
        // Without an exact entry: the first of the names in ordinal order, "Clip.WAV".
        {L"CLIP.wav", "upper"},
        {L"cLiP.WaV", "upper"},
        {L"clip.wa", nullptr},
        {L"clip.wavv", nullptr},
        {L"lip.wav", nullptr},
    };
    for (const auto& rLookup : kLookups)
    {
        SCOPED_TRACE(std::string(rLookup.pszName, rLookup.pszName + std::wcslen(rLookup.pszName)));
        const OZStrW* psFound = OZApplication::ASSET::FindFile(rLookup.pszName);
        if (!rLookup.pszBytes)
        {
            EXPECT_EQ(psFound, nullptr);
            continue;
        }
        ASSERT_NE(psFound, nullptr);
        EXPECT_EQ(ReadBytes(*psFound), rLookup.pszBytes);
    }
}

// An extraction that meets the name's own copy in the project's folder with the same bytes uses it (a
// rack or a device read back by each undo of its delete): the folder keeps one file for the name, and
// the map one path. A container giving the name other bytes gets a new copy beside it, and the old
// goes. A name of 255 characters (an older file's) extracted beside a file of its name stays within a
// file name's length. A read that found its copies there and is given up leaves them.
TEST_F(Asset, AnExtractionMeetingItsOwnCopyUsesItAndNoNameOutgrowsTheLimit)
{
    const std::string sXml = std::string(kDeclaration) + "<project app=\"518046\"/>";
    OZStrW sLong;
    for (int i = 0; i < 6; ++i)
        sLong += L"{0C0C0C0C-0000-4000-8000-00000000000" + std::to_wstring(i) + L"}.";
    sLong += std::wstring(255 - sLong.size() - 4, L'x') + L".wav";
    ASSERT_EQ(sLong.size(), 255u);
    const OZStrW asNames[] = {L"{0C0C0C0C-0000-4000-8000-00000000000A}.Take.wav", L"take.wav", sLong};
    const auto Write = [&](const wchar_t* arg_pszDoc, const std::string& arg_sBytes) {
        std::string sEntries;
        for (const OZStrW& sName : asNames)
            sEntries += FileEntry(sName, arg_sBytes + Utf16(sName));
        WriteBytes(_Doc(arg_pszDoc), Container(4, sEntries + XmlEntry(sXml)));
    };
    Write(L"one.nxp", "first ");
    Write(L"two.nxp", "second ");
    const struct
    {
        const wchar_t* pszDoc;
        const char* pszBytes;
        int nReads;
    } kReads[] = {{L"one.nxp", "first ", 6}, {L"two.nxp", "second ", 4}, {L"one.nxp", "first ", 3}};
    for (const auto& rRead : kReads)
    {
        std::vector<OZStrW> vsPaths;
        for (int nRead = 0; nRead < rRead.nReads; ++nRead)
        {
            SCOPED_TRACE(std::to_string(nRead) + " " + rRead.pszBytes);
            // At once, then deferred, in turn.
            if (nRead % 2 == 0)
            {
                ASSERT_TRUE(OZApplication::ASSET::Load(_Doc(rRead.pszDoc)).IsValid());
            }
            else
            {
                OZApplication::ASSET asset = OZApplication::ASSET::Read(_Doc(rRead.pszDoc));
                ASSERT_TRUE(asset.ExtractFiles());
            }
            ASSERT_EQ(OZApplication::ASSET::_sFiles.size(), std::size(asNames));
            std::vector<OZStrW> vsNow;
            for (const OZStrW& sName : asNames)
            {
                const OZStrW& rsPath = OZApplication::ASSET::_sFiles[sName];
                EXPECT_EQ(ReadBytes(rsPath), rRead.pszBytes + Utf16(sName));
                EXPECT_LE(rsPath.size() - OZApplication::ASSET::GetFolder().size(), 255u);
                vsNow.push_back(rsPath);
            }
            if (vsPaths.empty())
                vsPaths = vsNow;
            EXPECT_EQ(vsNow, vsPaths);
            EXPECT_EQ(OZTestFolder::CountFiles(OZApplication::ASSET::GetFolder()), std::size(asNames));
        }
    }

    // Found there and given up: the copies stay for the project's readers.
    OZApplication::ASSET asset = OZApplication::ASSET::Read(_Doc(L"one.nxp"));
    ASSERT_TRUE(asset.ExtractFilesTo(OZApplication::ASSET::GetFolder()));
    asset.DiscardFiles();
    for (const OZStrW& sName : asNames)
        EXPECT_TRUE(Exists(OZApplication::ASSET::_sFiles[sName])) << std::string(sName.begin(), sName.end());
    EXPECT_TRUE(OZApplication::ASSET::RemoveFolder(OZApplication::ASSET::GetFolder()));
}

// A name the container holds more than once is extracted once, from its last entry, and the log
// says so; a name that differs only in case is a name of its own. Alike read at once and deferred.
TEST_F(Asset, ANameGivenTwiceIsExtractedOnceFromItsLastEntry)
{
    OZTestLog log(L"NorvaneTest-core", L"AssetTwice");
    const std::string sXml = std::string(kDeclaration) + "<project app=\"518046\"/>";
    WriteBytes(_Doc(L"twice.nxp"), Container(6, FileEntry(L"x.wav", "first") + FileEntry(L"X.WAV", "upper") +
                                                    FileEntry(L"x.wav", "second") + FileEntry(L"y.wav", "why") +
                                                    FileEntry(L"x.wav", "third") + XmlEntry(sXml)));
    for (const bool bDeferred : {false, true})
    {
        SCOPED_TRACE(bDeferred ? "deferred" : "at once");
        OZApplication::ASSET::_sFiles.clear();
        OZApplication::ASSET::SetFolder(OZStrW());
        OZApplication::ASSET asset =
            bDeferred ? OZApplication::ASSET::Read(_Doc(L"twice.nxp")) : OZApplication::ASSET::Load(_Doc(L"twice.nxp"));
        ASSERT_TRUE(asset.IsValid());
        if (bDeferred)
        {
            EXPECT_TRUE(asset.ExtractFiles());
        }
        ASSERT_EQ(asset.GetExtractedPaths().size(), 3u);
        ASSERT_EQ(OZApplication::ASSET::_sFiles.size(), 3u);
        EXPECT_EQ(ReadBytes(OZApplication::ASSET::_sFiles[L"x.wav"]), "third");
        EXPECT_EQ(ReadBytes(OZApplication::ASSET::_sFiles[L"X.WAV"]), "upper");
        EXPECT_EQ(ReadBytes(OZApplication::ASSET::_sFiles[L"y.wav"]), "why");
        // Nothing else was written into the project's folder.
        EXPECT_EQ(OZTestFolder::CountFiles(OZApplication::ASSET::GetFolder()), 3u);
        EXPECT_EQ(log.Count(OZLog::kWarning, L"Embedded file named 3 times: \"x.wav\": its last entry is used",
                            L"OZApplication::ASSET::Load"),
                  bDeferred ? 2u : 1u);
        EXPECT_TRUE(OZApplication::ASSET::RemoveFolder(OZApplication::ASSET::GetFolder()));
    }
}

// A project's folder names the process that made it and when that process started. At a start,
// folders whose process has ended go with everything in them; the folders of running processes (this
// one's), folders without an owner and other things of the temp folder stay.
TEST_F(Asset, FoldersWhoseOwnerHasEndedAreSwept)
{
    const OZStrW sTemp = _sBase + L"temp\\";
    CreateDirectoryW(sTemp.c_str(), nullptr);
    const OZStrW sOwn = OZApplication::ASSET::GetFolder();
    ASSERT_FALSE(sOwn.empty());
    FILETIME created, ended, kernel, user;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user));
    const auto Owner = [](DWORD arg_nProcess, uint64_t arg_nStart) {
        wchar_t szOwner[48] = {};
        swprintf(szOwner, 48, L"%lu.%08lX%08lX", static_cast<unsigned long>(arg_nProcess),
                 static_cast<unsigned long>(arg_nStart >> 32), static_cast<unsigned long>(arg_nStart & 0xFFFFFFFFu));
        return OZStrW(szOwner);
    };
    const uint64_t nStart = (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    const OZStrW sGuid = L"{0B0B0B0B-0000-4000-8000-00000000000";
    // This process's folder is named as the test names it.
    EXPECT_EQ(sOwn.substr(sOwn.size() - Owner(GetCurrentProcessId(), nStart).size() - 1),
              Owner(GetCurrentProcessId(), nStart) + L"\\");
    const struct
    {
        OZStrW sName;
        bool bGone;
    } kFolders[] = {
        // This process's id with another start: a process that had the id before.
        {L"Project " + sGuid + L"1} " + Owner(GetCurrentProcessId(), nStart - 10000000), true},
        {L"Project " + sGuid + L"2} " + Owner(GetCurrentProcessId(), nStart), false},
        // No process has the id (ids are multiples of 4).
        {L"Project " + sGuid + L"3} " + Owner(4001, nStart), true},
        {L"Project " + sGuid + L"4}", false},
        {L"Project " + sGuid + L"5} 12.3", false},
        {L"Project " + sGuid + L"6} " + Owner(4001, nStart) + L" copy", false},
        {L"Project notes", false},
    };
    for (const auto& rFolder : kFolders)
    {
        const OZStrW sFolder = sTemp + rFolder.sName + L"\\";
        ASSERT_TRUE(CreateDirectoryW(sFolder.c_str(), nullptr));
        WriteBytes(sFolder + L"take.wav", "take");
        ASSERT_TRUE(CreateDirectoryW((sFolder + L"1").c_str(), nullptr));
        WriteBytes(sFolder + L"1\\take.wav", "take");
    }
    // A file named as a gone owner's folder is no folder.
    const OZStrW sFile = sTemp + L"Project " + sGuid + L"7} " + Owner(4001, nStart);
    WriteBytes(sFile, "a file");
    WriteBytes(sOwn + L"take.wav", "take");
    OZApplication::ASSET::SweepFolders();
    for (const auto& rFolder : kFolders)
    {
        SCOPED_TRACE(std::string(rFolder.sName.begin(), rFolder.sName.end()));
        EXPECT_EQ(Exists(sTemp + rFolder.sName), !rFolder.bGone);
        if (!rFolder.bGone)
        {
            EXPECT_TRUE(OZApplication::ASSET::RemoveFolder(sTemp + rFolder.sName));
        }
    }
    EXPECT_EQ(ReadBytes(sFile), "a file");
    EXPECT_EQ(ReadBytes(sOwn + L"take.wav"), "take");
    DeleteFileW(sFile.c_str());
    EXPECT_TRUE(OZApplication::ASSET::RemoveFolder(sOwn));
    EXPECT_FALSE(Exists(sOwn));
}

TEST_F(Asset, MalformedContainersLoadNothingOutsideTheTempFolder)
{
    const std::string sXml = std::string(kDeclaration) + "<project app=\"518046\"/>";
    const std::string sGood =
        Container(3, FileEntry(L"good.wav", "good") + FileEntry(L"second.wav", "2") + XmlEntry(sXml));
    const OZStrW sOutside = _sBase + L"evil.txt";
    const struct
    {
        const char* pszCase;
        std::string sBytes;
        bool bRoot;
    } aCases[] = {
        {"valid", sGood, true},
        {"header only", Container(0, ""), false},
        {"huge count, no entries", Container(0xFFFFFFFFu, ""), false},
        {"huge count, valid entries", Container(0xFFFFFFFFu, FileEntry(L"good.wav", "good") + XmlEntry(sXml)), true},
        {"huge data size", Container(2, U32Bytes(0) + U32Bytes(0xFFFFFFFFu) + U32Bytes(2) + "a\0" + XmlEntry(sXml)),
         false},
        {"huge name size", Container(2, U32Bytes(0) + U32Bytes(1) + U32Bytes(0xFFFFFFFFu) + "ab" + XmlEntry(sXml)),
         false},
        {"huge text size", Container(1, U32Bytes(1) + U32Bytes(0xFFFFFFF0u) + sXml), false},
        {"other kind is a file entry", Container(2, U32Bytes(7) + FileEntry(L"k.wav", "k").substr(4) + XmlEntry(sXml)),
         true},
        {"parent folder", Container(2, FileEntry(L"..\\evil.txt", "evil") + XmlEntry(sXml)), true},
        {"forward slashes", Container(2, FileEntry(L"../evil.txt", "evil") + XmlEntry(sXml)), true},
        {"absolute path", Container(2, FileEntry(sOutside, "evil") + XmlEntry(sXml)), true},
        {"drive relative", Container(2, FileEntry(L"C:evil.txt", "evil") + XmlEntry(sXml)), true},
        {"UNC path", Container(2, FileEntry(L"\\\\.\\" + sOutside, "evil") + XmlEntry(sXml)), true},
        {"dot dot", Container(2, FileEntry(L"..", "evil") + XmlEntry(sXml)), true},
        {"device", Container(2, FileEntry(L"NUL.wav", "evil") + XmlEntry(sXml)), true},
        {"empty name", Container(2, FileEntry(L"", "evil") + XmlEntry(sXml)), true},
        {"zero inside the name", Container(2, FileEntry(OZStrW(L"..\\evil.txt\0x", 13), "evil") + XmlEntry(sXml)),
         true},
        {"odd name size", Container(2, U32Bytes(0) + U32Bytes(1) + U32Bytes(3) + "abc" + "d" + XmlEntry(sXml)), true},
        {"text not XML", Container(1, XmlEntry("\x01\x02 garbage <<<")), false},
        {"text with a zero", Container(1, XmlEntry(std::string("<project app=\"518046\"/>\0<x", 27))), true},
    };
    for (const auto& c : aCases)
    {
        OZApplication::ASSET::_sFiles.clear();
        WriteBytes(_Doc(L"case.nxp"), c.sBytes);
        EXPECT_EQ(OZApplication::ASSET::Load(_Doc(L"case.nxp")).IsValid(), c.bRoot) << c.pszCase;
        EXPECT_FALSE(Exists(sOutside)) << c.pszCase;
        EXPECT_FALSE(Exists(_sBase + L"docs\\evil.txt")) << c.pszCase;
        const OZStrW sFolder = OZApplication::ASSET::GetFolder();
        EXPECT_EQ(sFolder.rfind(_sBase + L"temp\\", 0), 0u) << c.pszCase;
        for (const auto& entry : OZApplication::ASSET::_sFiles)
        {
            EXPECT_EQ(entry.second.rfind(sFolder, 0), 0u) << c.pszCase;
            EXPECT_EQ(entry.second.find(L'\\', sFolder.size()), OZStrW::npos) << c.pszCase;
        }
    }

    // Every truncation of a valid container: whole entries only, nothing outside, never a crash.
    for (size_t nLength = 0; nLength < sGood.size(); ++nLength)
    {
        OZApplication::ASSET::_sFiles.clear();
        WriteBytes(_Doc(L"cut.nxp"), sGood.substr(0, nLength));
        EXPECT_FALSE(OZApplication::ASSET::Load(_Doc(L"cut.nxp")).IsValid()) << nLength;
        if (OZApplication::ASSET::_sFiles.count(L"good.wav"))
        {
            EXPECT_EQ(ReadBytes(OZApplication::ASSET::_sFiles[L"good.wav"]), "good") << nLength;
        }
    }

    // Random byte changes of the valid container (a fixed seed: the same cases every run).
    std::mt19937 random(4648);
    for (int nRound = 0; nRound < 400; ++nRound)
    {
        std::string sBytes = sGood;
        const int nChanges = 1 + static_cast<int>(random() % 4);
        for (int k = 0; k < nChanges; ++k)
            sBytes[random() % sBytes.size()] = static_cast<char>(random());
        OZApplication::ASSET::_sFiles.clear();
        WriteBytes(_Doc(L"fuzz.nxp"), sBytes);
        OZApplication::ASSET::Load(_Doc(L"fuzz.nxp"));
        for (const auto& entry : OZApplication::ASSET::_sFiles)
            ASSERT_EQ(entry.second.find(L'\\', OZApplication::ASSET::GetFolder().size()), OZStrW::npos) << nRound;
    }
    EXPECT_FALSE(Exists(sOutside));
}

TEST_F(Asset, FailedSaveKeepsTheOldFileAndIsReported)
{
    const OZStrW sPath = _Doc(L"keep.nxp");
    WriteBytes(sPath, "old content");
    // The temporary sibling cannot be created: a folder stands in its place.
    CreateDirectoryW((sPath + L".tmp").c_str(), nullptr);
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sPath);
        FillRoot(asset);
        OZFile source = _Source(L"s.wav", "s");
        EXPECT_FALSE(asset.AddFile(L"s.wav", source));
        EXPECT_FALSE(asset.Commit());
    }
    EXPECT_EQ(ReadBytes(sPath), "old content");
    RemoveDirectoryW((sPath + L".tmp").c_str());

    // A target in a folder that does not exist.
    OZApplication::ASSET nowhere = OZApplication::ASSET::New("project", _sBase + L"no\\such\\folder.nxp");
    EXPECT_FALSE(nowhere.Commit());

    // A successful save replaces the old file.
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sPath);
        FillRoot(asset);
        EXPECT_TRUE(asset.Commit());
    }
    ExpectRoot(OZApplication::ASSET::Load(sPath));
}

TEST_F(Asset, AddFileRefusals)
{
    OZFile source = _Source(L"s.wav", "s");
    OZFile closed;
    OZApplication::ASSET noTarget = OZApplication::ASSET::New("project", L"");
    EXPECT_FALSE(noTarget.AddFile(L"s.wav", source));
    EXPECT_TRUE(noTarget.Commit());

    const OZStrW sPath = _Doc(L"refusals.nxp");
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sPath);
        FillRoot(asset);
        EXPECT_FALSE(asset.AddFile(L"", source));
        EXPECT_FALSE(asset.AddFile(L"c.wav", closed));
        EXPECT_FALSE(asset.AddFile(L"..\\s.wav", source));
        EXPECT_FALSE(asset.AddFile(L"sub\\s.wav", source));
    }
    // Nothing was embedded: plain XML.
    EXPECT_EQ(ReadBytes(sPath).compare(0, 39, kDeclaration), 0);
    OZApplication::ASSET read = OZApplication::ASSET::Load(sPath);
    ExpectRoot(read);
    EXPECT_FALSE(read.AddFile(L"s.wav", source));   // not made for writing
}

TEST_F(Asset, SourceOf4GiBIsRefused)
{
    // A sparse file of exactly 4 GiB: its size does not fit an entry's 32-bit field (a 32-bit size
    // would read it as an empty file and embed nothing under its name).
    const OZStrW sBig = _Doc(L"big.wav");
    {
        const HANDLE hFile = CreateFileW(sBig.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
        LARGE_INTEGER nEnd;
        nEnd.QuadPart = 0x100000000ll;
        ASSERT_TRUE(SetFilePointerEx(hFile, nEnd, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(hFile));
        CloseHandle(hFile);
    }
    const OZStrW sPath = _Doc(L"big.nxp");
    {
        OZFile source(sBig);
        ASSERT_EQ(source.GetSize(), 0x100000000ull);
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sPath);
        FillRoot(asset);
        EXPECT_FALSE(asset.AddFile(L"big.wav", source));
        EXPECT_TRUE(asset.Commit());   // the refusal does not fail the rest of the save
    }
    DeleteFileW(sBig.c_str());
    EXPECT_EQ(ReadBytes(sPath).compare(0, 39, kDeclaration), 0);
    ExpectRoot(OZApplication::ASSET::Load(sPath));
}

TEST_F(Asset, WithoutATempFolderNothingIsExtracted)
{
    OZApplication::_sTempFolder.clear();
    const std::string sXml = std::string(kDeclaration) + "<project app=\"518046\"/>";
    WriteBytes(_Doc(L"c.nxp"), Container(2, FileEntry(L"x.wav", "x") + XmlEntry(sXml)));
    EXPECT_TRUE(OZApplication::ASSET::Load(_Doc(L"c.nxp")).IsValid());
    EXPECT_TRUE(OZApplication::ASSET::_sFiles.empty());
}

}   // namespace
