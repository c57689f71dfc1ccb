/*
 * Checks that named resources of the running executable can be read as streams and as raw blocks,
 * listed by type, and that the program version agrees with the module's own. All lookups go
 * through one module handle shared by the whole class, so a test that changes it has to put it
 * back before it ends. ReadStream turns a stream into a string, which the tests compare by its
 * front only.
 */
#include "app/OZApplication.h"
#include "core/files/OZResource.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Reads in blocks of up to 64 bytes until a read fails or delivers nothing. A short last block
// still counts as success, so the zero count is what ends the loop.
std::string ReadStream(IStream* arg_pStream)
{
    std::string sBytes;
    char acBuffer[64];
    ULONG nRead = 0;
    while (SUCCEEDED(arg_pStream->Read(acBuffer, sizeof(acBuffer), &nRead)) && nRead)
        sBytes.append(acBuffer, nRead);
    return sBytes;
}

TEST(Resource, StreamsBytesAndNames)
{
    ASSERT_EQ(OZResource::GetModule(), GetModuleHandleW(nullptr));

    OZAutoInterface<IStream> piStream = OZResource::LoadStream(L"ALPHA", L"CFX");
    ASSERT_TRUE(piStream.IsValid());
    EXPECT_EQ(ReadStream(piStream.PObject()).substr(0, 11), "alpha-bytes");
    // Names are found without regard to case, numbered ones by "#<number>".
    EXPECT_TRUE(OZResource::LoadStream(L"alpha", L"cfx").IsValid());
    OZAutoInterface<IStream> piNumbered = OZResource::LoadStream(L"#7", L"CFX");
    ASSERT_TRUE(piNumbered.IsValid());
    EXPECT_EQ(ReadStream(piNumbered.PObject()).substr(0, 8), "numbered");

    const OZResource::BYTES bytes = OZResource::LoadBytes(L"BETA", L"CFX");
    ASSERT_NE(bytes.pData, nullptr);
    ASSERT_GE(bytes.nSize, 1u);
    EXPECT_EQ(static_cast<const char*>(bytes.pData)[0], 'b');

    // One lookup for each way to miss: empty type, empty name, unknown name, unknown type.
    const struct
    {
        const wchar_t* pszName;
        const wchar_t* pszType;
    } aMissing[] = {{L"ALPHA", L""}, {L"", L"CFX"}, {L"GAMMA", L"CFX"}, {L"ALPHA", L"FNT"}};
    for (const auto& c : aMissing)
    {
        EXPECT_FALSE(OZResource::LoadStream(c.pszName, c.pszType).IsValid()) << c.pszName << "/" << c.pszType;
        EXPECT_EQ(OZResource::LoadBytes(c.pszName, c.pszType).pData, nullptr);
        EXPECT_EQ(OZResource::LoadBytes(c.pszName, c.pszType).nSize, 0u);
    }

    OZVector<OZStrW> vsNames = OZResource::EnumNames(L"CFX");
    // Sorted first, so the check doesn't depend on the order of enumeration; '#' sorts before the
    // letters.
    std::sort(vsNames.begin(), vsNames.end());
    EXPECT_EQ(vsNames, (OZVector<OZStrW>{L"#7", L"ALPHA", L"BETA"}));
    EXPECT_TRUE(OZResource::EnumNames(L"").empty());
    EXPECT_TRUE(OZResource::EnumNames(L"NONE").empty());

    // Another module: nothing of ours is found there; setting ours back finds it again.
    OZResource::SetModule(GetModuleHandleW(L"kernel32.dll"));
    EXPECT_FALSE(OZResource::LoadStream(L"ALPHA", L"CFX").IsValid());
    // A null module is not taken to mean the running program: lookups fail until a real handle is
    // set.
    OZResource::SetModule(nullptr);
    EXPECT_FALSE(OZResource::LoadStream(L"ALPHA", L"CFX").IsValid());
    OZResource::SetModule(GetModuleHandleW(nullptr));
    EXPECT_TRUE(OZResource::LoadStream(L"ALPHA", L"CFX").IsValid());
}

TEST(Resource, ProgramVersionComesFromItsVersionResource)
{
    EXPECT_EQ(OZVersion::ToString(OZApplication::_sVersion), L"1.2.3.4b");
    EXPECT_EQ(OZVersion::ToString(OZVersion::FromModule(GetModuleHandleW(nullptr))), L"1.2.3.4b");
    EXPECT_GT(OZApplication::_sStartTick, 0u);
    // Unsigned subtraction stays right when the tick count wraps past zero; 600000 ms allows ten
    // minutes since the start.
    EXPECT_LE(GetTickCount() - OZApplication::_sStartTick, 600000u);
}

}   // namespace
