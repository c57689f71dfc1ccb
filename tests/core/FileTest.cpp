#include "core/files/OZFile.h"
#include "core/files/OZFileCloser.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

OZStrW TempPath(const wchar_t* arg_pszName)
{
    wchar_t szFolder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, szFolder);
    return OZStrW(szFolder) + L"NorvaneTest-core-" + arg_pszName;
}

// Writes a file with the given bytes and removes it when the test ends.
class OZScratchFile
{
public:
    OZScratchFile(const wchar_t* arg_pszName, const std::string& arg_sContent) : sPath(TempPath(arg_pszName))
    {
        OZFile file(sPath, GENERIC_WRITE, 0, CREATE_ALWAYS);
        file.Write(arg_sContent.data(), static_cast<uint32_t>(arg_sContent.size()));
    }
    ~OZScratchFile() { DeleteFileW(sPath.c_str()); }
    OZStrW sPath;
};

std::string ReadAll(OZFile& arg_rFile)
{
    std::string sContent(static_cast<size_t>(arg_rFile.GetSize()), '\0');
    arg_rFile.Seek(0, 0);
    sContent.resize(arg_rFile.Read(&sContent[0], static_cast<uint32_t>(sContent.size())));
    return sContent;
}

OZAutoInterface<IStream> MemoryStream()
{
    IStream* pStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &pStream)))
        return OZAutoInterface<IStream>();
    OZAutoInterface<IStream> piStream(pStream);
    pStream->Release();
    return piStream;
}

TEST(File, OpenReadSeekTell)
{
    OZScratchFile scratch(L"read.bin", "0123456789");
    OZFile file(scratch.sPath);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.PathGet(), scratch.sPath);
    EXPECT_EQ(file.GetSize(), 10u);
    char sz[4] = {};
    EXPECT_EQ(file.Read(sz, 3), 3u);
    EXPECT_STREQ(sz, "012");
    EXPECT_EQ(file.Tell(), 3u);
    file.Seek(-2, 2);
    EXPECT_EQ(file.Tell(), 8u);
    file.Seek(-1, 1);
    EXPECT_EQ(file.Read(sz, 3), 3u);
    EXPECT_STREQ(sz, "789");
    EXPECT_EQ(file.Read(sz, 3), 0u);   // at the end: a short count, not an error

    // A zero count or a null buffer does nothing, not even move the position.
    file.Seek(2, 0);
    EXPECT_EQ(file.Read(sz, 0), 0u);
    EXPECT_EQ(file.Read(nullptr, 3), 0u);
    EXPECT_EQ(file.Write(nullptr, 3), 0u);
    EXPECT_EQ(file.Tell(), 2u);
}

TEST(File, EmptyPathClosesButKeepsAccessAndShare)
{
    OZScratchFile scratch(L"empty-path.bin", "abc");
    OZFile file(scratch.sPath);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.Open(L"", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING, 1));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetAccess(), static_cast<uint32_t>(GENERIC_WRITE));
    EXPECT_EQ(file.GetShare(), static_cast<uint32_t>(FILE_SHARE_READ | FILE_SHARE_DELETE));
    EXPECT_EQ(file.GetSize(), 0u);
    EXPECT_EQ(file.Tell(), 0u);
    EXPECT_EQ(file.Map(GENERIC_READ, 0), nullptr);

    EXPECT_FALSE(file.Open(TempPath(L"does-not-exist.bin")));
    EXPECT_FALSE(file.IsOpen());
}

TEST(File, StreamBackedObject)
{
    OZAutoInterface<IStream> piStream = MemoryStream();
    ASSERT_TRUE(piStream.IsValid());
    OZFile file(piStream);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Write("hello", 5), 5u);
    EXPECT_EQ(file.GetSize(), 5u);
    EXPECT_EQ(file.Tell(), 5u);
    EXPECT_EQ(file.Map(GENERIC_READ, 0), nullptr);   // streams cannot be mapped
    EXPECT_EQ(ReadAll(file), "hello");

    // Copies share the stream and so its position.
    OZFile copy(file);
    copy.Seek(1, 0);
    EXPECT_EQ(file.Tell(), 1u);

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(copy.IsOpen());
    EXPECT_FALSE(file.Attach(OZAutoInterface<IStream>()));
}

TEST(File, CopySharesThePosition)
{
    OZScratchFile scratch(L"copy.bin", "abcdef");
    OZFile file(scratch.sPath);
    OZFile copy(file);
    ASSERT_TRUE(copy.IsOpen());
    EXPECT_EQ(copy.PathGet(), scratch.sPath);
    copy.Seek(4, 0);
    EXPECT_EQ(file.Tell(), 4u);

    OZFile assigned;
    assigned = file;
    assigned = assigned;   // self-assignment keeps it open
    ASSERT_TRUE(assigned.IsOpen());
    char c = 0;
    EXPECT_EQ(assigned.Read(&c, 1), 1u);
    EXPECT_EQ(c, 'e');
    EXPECT_EQ(file.Tell(), 5u);
}

// Copies of a file that keeps its own position each read and write at their own place, however the
// others move theirs, on this thread or at the same time on others (what a held take's readers and a
// save do with copies of one source's handle).
TEST(File, CopiesThatKeepTheirOwnPositionMoveNoOtherCopysPlace)
{
    std::string sContent;
    for (int i = 0; i < 4096; ++i)
        sContent += static_cast<char>('a' + i % 26);
    OZScratchFile scratch(L"own.bin", sContent);
    OZFile file(scratch.sPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(file.IsOpen());
    file.Seek(7, 0);
    file.KeepOwnPosition();
    EXPECT_EQ(file.Tell(), 7u);   // where the handle stood
    OZFile copy(file);
    copy.Seek(100, 0);
    EXPECT_EQ(file.Tell(), 7u);
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1u);
    EXPECT_EQ(c, sContent[7]);
    EXPECT_EQ(copy.Read(&c, 1), 1u);
    EXPECT_EQ(c, sContent[100]);
    EXPECT_EQ(file.Tell(), 8u);
    EXPECT_EQ(copy.Tell(), 101u);

    // Seeks as the system's: from the end, from the place, nowhere before the beginning, past the end.
    copy.Seek(-2, 2);
    EXPECT_EQ(copy.Tell(), 4094u);
    copy.Seek(-10, 1);
    EXPECT_EQ(copy.Tell(), 4084u);
    copy.Seek(-5000, 1);
    EXPECT_EQ(copy.Tell(), 4084u);
    copy.Seek(5000, 0);
    EXPECT_EQ(copy.Read(&c, 1), 0u);
    EXPECT_EQ(copy.Tell(), 5000u);
    copy.Seek(4095, 0);
    EXPECT_EQ(copy.Write("Z", 1), 1u);
    EXPECT_EQ(copy.Tell(), 4096u);
    EXPECT_EQ(file.Tell(), 8u);

    // Four threads read the whole file through copies at once, each in its own pieces.
    std::string asRead[4];
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 4; ++t)
        vThreads.emplace_back([&, t] {
            OZFile mine(file);
            mine.Seek(0, 0);
            char aPiece[7];
            for (uint32_t n; (n = mine.Read(aPiece, static_cast<uint32_t>(1 + t * 2))) != 0;)
                asRead[t].append(aPiece, n);
        });
    for (std::thread& rThread : vThreads)
        rThread.join();
    sContent[4095] = 'Z';
    for (const std::string& rsRead : asRead)
        EXPECT_TRUE(rsRead == sContent);
    EXPECT_EQ(file.Tell(), 8u);

    // Closed, it is a plain file again when opened anew.
    file.Close();
    copy.Close();
    ASSERT_TRUE(file.Open(scratch.sPath));
    file.Seek(3, 0);
    OZFile shared(file);
    EXPECT_EQ(shared.Read(&c, 1), 1u);
    EXPECT_EQ(file.Tell(), 4u);
}

TEST(File, WritableMapSetsTheExactLength)
{
    struct CASE
    {
        const char* pszName;
        uint64_t nSize;
    };
    const CASE aCases[] = {{"shorter", 3}, {"longer", 4096 + 17}, {"size 0 keeps the length", 0}};
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        OZScratchFile scratch(L"map.bin", "0123456789");
        OZFile file(scratch.sPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_TRUE(file.IsOpen());
        char* pView = static_cast<char*>(file.Map(GENERIC_READ | GENERIC_WRITE, c.nSize));
        ASSERT_NE(pView, nullptr);
        EXPECT_EQ(file.Map(GENERIC_READ, 0), nullptr);   // one mapping at a time
        EXPECT_EQ(pView[0], '0');
        pView[0] = 'X';
        file.Unmap(pView);
        EXPECT_EQ(file.GetSize(), c.nSize ? c.nSize : 10u);

        void* pAgain = file.Map(GENERIC_READ, 0);   // the mapping was closed: a new one works
        ASSERT_NE(pAgain, nullptr);
        EXPECT_EQ(static_cast<char*>(pAgain)[0], 'X');
        file.Unmap(pAgain);
    }
}

// Sizes and positions beyond 4 GiB are not cut to 32 bits (a sparse file keeps the disk free).
TEST(File, SizesAboveFourGigabytes)
{
    const OZStrW sPath = TempPath(L"large.bin");
    {
        OZFile file(sPath, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, 1);
        ASSERT_TRUE(file.IsOpen());
        const uint64_t nLarge = (5ull << 30) + 3;
        file.Seek(static_cast<int64_t>(nLarge), 0);
        EXPECT_EQ(file.Tell(), nLarge);
        if (file.Write("z", 1) != 1)
            GTEST_SKIP() << "no room for a sparse 5 GiB file";
        EXPECT_EQ(file.GetSize(), nLarge + 1);
        file.Seek(-1, 2);
        char c = 0;
        EXPECT_EQ(file.Read(&c, 1), 1u);
        EXPECT_EQ(c, 'z');
    }
    EXPECT_EQ(GetFileAttributesW(sPath.c_str()), INVALID_FILE_ATTRIBUTES);   // delete-on-close
}

TEST(File, OpenStdioOnADeleteOnCloseFile)
{
    const OZStrW sPath = TempPath(L"stdio.bin");
    {
        OZFile file(sPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 1);
        ASSERT_TRUE(file.IsOpen());
        file.Write("stdio", 5);
        FILE* pStdio = file.OpenStdio();
        ASSERT_NE(pStdio, nullptr);
        char sz[8] = {};
        EXPECT_EQ(fread(sz, 1, 5, pStdio), 5u);
        EXPECT_STREQ(sz, "stdio");
        fclose(pStdio);
    }
    EXPECT_EQ(GetFileAttributesW(sPath.c_str()), INVALID_FILE_ATTRIBUTES);

    OZFile empty;
    EXPECT_EQ(empty.OpenStdio(), nullptr);
}

TEST(File, AMoveTakesTheHandleAndItsOwnPlace)
{
    OZScratchFile scratch(L"move.bin", "0123456789");
    OZFile file(scratch.sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    file.KeepOwnPosition();
    file.Seek(4, 0);
    OZFile moved(std::move(file));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.PathGet().empty());
    ASSERT_TRUE(moved.IsOpen());
    EXPECT_TRUE(moved.PathGet() == scratch.sPath);
    EXPECT_EQ(moved.GetAccess(), static_cast<uint32_t>(GENERIC_READ));
    char c = 0;
    EXPECT_EQ(moved.Read(&c, 1), 1u);
    EXPECT_EQ(c, '4');
    // Moved onto an open file: that one is closed, this one's place goes along.
    OZScratchFile other(L"move-other.bin", "abc");
    OZFile target(other.sPath);
    target = std::move(moved);
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(target.Tell(), 5u);
    EXPECT_EQ(target.Read(&c, 1), 1u);
    EXPECT_EQ(c, '5');
    // The other file's handle was closed: it can be deleted.
    EXPECT_TRUE(DeleteFileW(other.sPath.c_str()));
}

// Files handed to the closer are closed on its worker: in many bursts in one process (the worker
// ends between them and starts again), and a delete-on-close file another handle still holds stays
// readable through that handle until it too is closed.
TEST(FileCloser, ClosesEveryFileHandedOverAndDeletesOnlyWhatNoHandleHolds)
{
    std::vector<OZStrW> vsPaths;
    for (int nBurst = 0; nBurst < 40; ++nBurst)
    {
        for (int i = 0; i < 6; ++i)
        {
            const OZStrW sPath = TempPath((L"closer-" + std::to_wstring(nBurst) + L"-" + std::to_wstring(i)).c_str());
            OZFile file(sPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 1);
            ASSERT_TRUE(file.IsOpen());
            file.Write("take", 4);
            OZFileCloser::CloseLater(file);
            EXPECT_FALSE(file.IsOpen());
            vsPaths.push_back(sPath);
        }
        ASSERT_TRUE(OZFileCloser::Wait());
        for (const OZStrW& rsPath : vsPaths)
            EXPECT_EQ(GetFileAttributesW(rsPath.c_str()), INVALID_FILE_ATTRIBUTES);
    }

    const OZStrW sHeld = TempPath(L"closer-held");
    OZFile file(sHeld, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 1);
    file.Write("held", 4);
    OZFile reader(file);
    reader.KeepOwnPosition();
    OZFileCloser::CloseLater(file);
    EXPECT_TRUE(OZFileCloser::Wait());
    EXPECT_TRUE(ReadAll(reader) == "held");
    reader.Close();
    EXPECT_EQ(GetFileAttributesW(sHeld.c_str()), INVALID_FILE_ATTRIBUTES);

    // Nothing open, nothing waited for.
    OZFile closed;
    OZFileCloser::CloseLater(closed);
    EXPECT_TRUE(OZFileCloser::Wait(0));
}

}   // namespace
