/*
 * Checks the settings store and the registry helpers against the real registry, under a test key
 * of the current user. The fixture deletes that key and points the store at it before each test,
 * then disables the store and deletes the key again. ReadRaw and WriteRaw go to the Windows API
 * directly, so the tests see the stored type and bytes and not just what the store reports, and
 * can plant values in forms the store wouldn't write itself. The store is static, so its names
 * carry over from one Init to the next.
 */
#include "core/system/OZRegistry.h"
#include "core/system/OZSettingsStore.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

const wchar_t* const g_pszCompany = L"NorvaneTest-core";
const wchar_t* const g_pszRoot = L"Software\\NorvaneTest-core";
const wchar_t* const g_pszKey = L"Software\\NorvaneTest-core\\Settings";

// A raw look at one value: its type and bytes, or type REG_NONE with no bytes when absent.
struct RAW
{
    // REG_NONE is also a type a stored value can have, so bExists is what tells an absent value
    // from a present one.
    DWORD nType = REG_NONE;
    std::string sBytes;
    bool bExists = false;
};

// Opens the key without creating it, so looking never changes what a test is about to check. A
// missing key and a missing value both come back as the untouched defaults.
RAW ReadRaw(const wchar_t* arg_pszName)
{
    RAW raw;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, g_pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return raw;
    DWORD nSize = 0;
    // Called with no data buffer, this only reports the type and the byte count; the second call
    // below fetches the bytes into a string of that size.
    if (RegQueryValueExW(hKey, arg_pszName, nullptr, &raw.nType, nullptr, &nSize) == ERROR_SUCCESS)
    {
        raw.bExists = true;
        raw.sBytes.resize(nSize);
        RegQueryValueExW(hKey, arg_pszName, nullptr, nullptr, reinterpret_cast<BYTE*>(&raw.sBytes[0]), &nSize);
    }
    RegCloseKey(hKey);
    return raw;
}

// Creates the key when it is missing and replaces an existing value along with its type. The size
// is in bytes and is stored as given, with no terminator added. A failed ASSERT here leaves only
// this helper; the calling test runs on.
void WriteRaw(const wchar_t* arg_pszName, DWORD arg_nType, const void* arg_pData, DWORD arg_nSize)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, g_pszKey, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(hKey, arg_pszName, 0, arg_nType, static_cast<const BYTE*>(arg_pData), arg_nSize);
    RegCloseKey(hKey);
}

// Takes an explicit length, so zero bytes inside the data are kept.
std::string Bytes(const void* arg_p, size_t arg_n)
{
    return std::string(static_cast<const char*>(arg_p), arg_n);
}

// Gives each test an enabled store on an empty key. TearDown disables the store first and then
// deletes the tree, so nothing can be written through it once the key is gone.
class SettingsStore : public testing::Test
{
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, g_pszRoot);
        OZSettingsStore::Init(g_pszCompany, L"Settings");
    }
    void TearDown() override
    {
        OZSettingsStore::Init(L"", L"");
        RegDeleteTreeW(HKEY_CURRENT_USER, g_pszRoot);
    }
};

TEST_F(SettingsStore, DisabledStoreReturnsDefaultsAndWritesNothing)
{
    // An empty product name is enough to disable the store, even with a company given.
    OZSettingsStore::Init(g_pszCompany, L"");
    EXPECT_FALSE(OZSettingsStore::IsEnabled());
    EXPECT_EQ(OZSettingsStore::GetInt(L"appRC", 0), 0);
    EXPECT_EQ(OZSettingsStore::GetString(L"appLang", L"en"), L"en");
    // The setters hand back the value they were given even when nothing is stored, so the result
    // doesn't show whether a write took place.
    EXPECT_EQ(OZSettingsStore::SetInt(L"n", 5), 5);
    EXPECT_EQ(OZSettingsStore::SetString(L"s", L"text"), L"text");
    uint32_t nBuffer = 0;
    EXPECT_FALSE(OZSettingsStore::GetBinary(L"b", &nBuffer, 4));
    HKEY hKey = nullptr;
    // Not even the company key may have been created.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, g_pszRoot, 0, KEY_READ, &hKey), ERROR_SUCCESS);
}

TEST_F(SettingsStore, KeyPathIsBuiltFromTheNames)
{
    EXPECT_EQ(OZSettingsStore::GetKey(), L"Software\\NorvaneTest-core\\Settings\\");
    EXPECT_EQ(OZSettingsStore::GetCompany(), g_pszCompany);
    EXPECT_EQ(OZSettingsStore::GetProduct(), L"Settings");
}

// A numeric getter writes its default when the value is missing, so the first default given for a
// name sticks and later ones are ignored. Numbers and flags are all stored as four bytes of
// REG_BINARY.
TEST_F(SettingsStore, FirstGetWritesTheDefaultAsFourBinaryBytes)
{
    EXPECT_EQ(OZSettingsStore::GetInt(L"appRC", 0), 0);
    RAW raw = ReadRaw(L"appRC");
    EXPECT_EQ(raw.nType, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(raw.sBytes, std::string(4, '\0'));

    EXPECT_EQ(OZSettingsStore::GetFloat(L"gain", 0.5f), 0.5f);
    const float fHalf = 0.5f;
    raw = ReadRaw(L"gain");
    EXPECT_EQ(raw.nType, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(raw.sBytes, Bytes(&fHalf, 4));
    EXPECT_EQ(OZSettingsStore::GetFloat(L"gain", 1.0f), 0.5f);   // read back, not the new default

    EXPECT_EQ(OZSettingsStore::SetInt(L"appRC", -3), -3);
    raw = ReadRaw(L"appRC");
    EXPECT_EQ(raw.nType, static_cast<DWORD>(REG_BINARY));
    const int32_t nMinus3 = -3;
    EXPECT_EQ(raw.sBytes, Bytes(&nMinus3, 4));
    EXPECT_EQ(OZSettingsStore::GetInt(L"appRC", 0), -3);

    EXPECT_TRUE(OZSettingsStore::GetBool(L"flag", true));
    // A flag takes a full 32-bit number: 1 is stored as 01 00 00 00.
    EXPECT_EQ(ReadRaw(L"flag").sBytes, Bytes("\1\0\0\0", 4));
    EXPECT_FALSE(OZSettingsStore::SetBool(L"flag", false));
    EXPECT_FALSE(OZSettingsStore::GetBool(L"flag", true));
    EXPECT_EQ(OZSettingsStore::GetUInt(L"big", 0xFFFFFFF0u), 0xFFFFFFF0u);
    // The four bytes carry no sign information; the getter decides. 0xFFFFFFF0 is 2^32 - 16, so
    // read as signed it gives -16, and the default 7 plays no part because the value exists.
    EXPECT_EQ(OZSettingsStore::GetLong(L"big", 7), -16);

    EXPECT_EQ(OZSettingsStore::GetInt(L"", 9), 9);   // no name: default, nothing written
}

// The stored bytes are laid over the default, whatever the registry type. With the default
// 0x11111111, the bytes 01 02 replace the two lowest ones, giving 01 02 11 11 in memory, which is
// 0x11110201 in little-endian order. Values of up to four bytes stay as they were stored; the
// 12-byte text doesn't fit, so the default is returned and written over it as four binary bytes.
TEST_F(SettingsStore, GettersReadWhatOtherToolsStored)
{
    struct CASE
    {
        const char* pszName;
        DWORD nType;
        std::string sBytes;
        int32_t nExpected;
        bool bRewritten;   // a value too long for 4 bytes is replaced by the default
    };
    const CASE aCases[] = {
        {"REG_DWORD", REG_DWORD, Bytes("\x2a\0\0\0", 4), 42, false},
        {"two bytes replace the low bytes of the default", REG_BINARY, Bytes("\x01\x02", 2), 0x11110201, false},
        {"longer than 4 bytes", REG_SZ, Bytes("h\0e\0l\0l\0o\0\0\0", 12), 0x11111111, true},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        WriteRaw(L"v", c.nType, c.sBytes.data(), static_cast<DWORD>(c.sBytes.size()));
        EXPECT_EQ(OZSettingsStore::GetInt(L"v", 0x11111111), c.nExpected);
        const RAW raw = ReadRaw(L"v");
        EXPECT_EQ(raw.nType, c.bRewritten ? static_cast<DWORD>(REG_BINARY) : c.nType);
        EXPECT_EQ(raw.sBytes.size(), c.bRewritten ? 4u : c.sBytes.size());
    }
}

TEST_F(SettingsStore, Strings)
{
    // An empty default on a missing value: empty text, nothing written.
    EXPECT_EQ(OZSettingsStore::GetString(L"appLang", L""), L"");
    EXPECT_FALSE(ReadRaw(L"appLang").bExists);

    // A missing value gets its default, as REG_SZ with the terminator.
    EXPECT_EQ(OZSettingsStore::GetString(L"appLang", L"de"), L"de");
    RAW raw = ReadRaw(L"appLang");
    EXPECT_EQ(raw.nType, static_cast<DWORD>(REG_SZ));
    // Two characters and the terminator, at two bytes each, make 6 bytes.
    EXPECT_EQ(raw.sBytes, Bytes(L"de", 6));
    EXPECT_EQ(OZSettingsStore::GetString(L"appLang", L"fr"), L"de");

    // A stored empty text stays empty (written back unchanged).
    OZSettingsStore::SetString(L"appTempDir", L"");
    EXPECT_EQ(OZSettingsStore::GetString(L"appTempDir", L"C:\\temp\\"), L"");
    raw = ReadRaw(L"appTempDir");
    EXPECT_TRUE(raw.bExists);
    // An empty text is stored as its terminator alone, which is how it differs from an absent
    // value; that is why the default isn't used here.
    EXPECT_EQ(raw.sBytes, Bytes(L"", 2));
}

// Blocks differ from numbers and strings: a failed read leaves nothing behind in the registry. The
// size passed to GetBinary is the room in the buffer, so a shorter stored block is accepted and a
// longer one is refused.
TEST_F(SettingsStore, BinaryBlocks)
{
    uint8_t abBuffer[4] = {9, 9, 9, 9};
    EXPECT_FALSE(OZSettingsStore::GetBinary(L"blk", abBuffer, 4));
    EXPECT_FALSE(ReadRaw(L"blk").bExists);   // never a default

    const uint8_t abThree[3] = {1, 2, 3};
    OZSettingsStore::SetBinary(L"blk", abThree, 3);
    EXPECT_TRUE(OZSettingsStore::GetBinary(L"blk", abBuffer, 4));
    EXPECT_EQ(Bytes(abBuffer, 4), Bytes("\1\2\3\x09", 4));           // only the front is filled
    EXPECT_FALSE(OZSettingsStore::GetBinary(L"blk", abBuffer, 2));   // longer than the buffer
    EXPECT_FALSE(OZSettingsStore::GetBinary(L"blk", nullptr, 4));
    EXPECT_FALSE(OZSettingsStore::GetBinary(L"blk", abBuffer, 0));

    // A block of zero bytes creates no value at all.
    OZSettingsStore::SetBinary(L"none", abThree, 0);
    EXPECT_FALSE(ReadRaw(L"none").bExists);
}

TEST_F(SettingsStore, InMemoryTables)
{
    OZSettingsStore::SetValue(L"SkinStyles", L"styles.xml");
    OZSettingsStore::SetValue(L"ignored", L"");
    EXPECT_EQ(OZSettingsStore::GetValue(L"SkinStyles"), L"styles.xml");
    // An ignored empty value and a name never set read the same, so callers can't tell them apart.
    EXPECT_EQ(OZSettingsStore::GetValue(L"ignored"), L"");
    EXPECT_EQ(OZSettingsStore::GetValue(L"absent"), L"");
    OZSettingsStore::SetFilePath(12, L"skins\\default\\forms\\main.xml");
    OZSettingsStore::SetFilePath(12, L"");   // an empty path does not replace
    EXPECT_EQ(OZSettingsStore::GetFilePath(12), L"skins\\default\\forms\\main.xml");
    EXPECT_EQ(OZSettingsStore::GetFilePath(13), L"");
}

TEST_F(SettingsStore, RegistryKeysAndEnumeration)
{
    const OZStrW sKey = g_pszKey;
    // A key path may end in a backslash or not; both forms create the key.
    ASSERT_TRUE(OZRegistry::CreateKey(HKEY_CURRENT_USER, sKey + L"\\Leaf\\"));
    ASSERT_TRUE(OZRegistry::CreateKey(HKEY_CURRENT_USER, sKey + L"\\Other"));
    EXPECT_TRUE(OZRegistry::KeyExists(HKEY_CURRENT_USER, sKey, L"\\Leaf"));
    // The two parts are joined as they stand, so this asks for a key called "SettingsLeaf".
    EXPECT_FALSE(OZRegistry::KeyExists(HKEY_CURRENT_USER, sKey, L"Leaf"));   // the caller gives the separator

    OZVector<OZStrW> vsNames;
    EXPECT_FALSE(OZRegistry::EnumSubkeys(HKEY_CURRENT_USER, sKey + L"\\Leaf", vsNames));
    EXPECT_TRUE(vsNames.empty());
    vsNames.push_back(L"kept");   // names are appended to what the list holds
    // The same leaf gave false above and gives true now: the result says whether the list holds
    // anything afterwards, not whether this key has subkeys. Callers who want the latter must pass
    // an empty list.
    EXPECT_TRUE(OZRegistry::EnumSubkeys(HKEY_CURRENT_USER, sKey + L"\\Leaf", vsNames));
    EXPECT_EQ(vsNames, OZVector<OZStrW>{L"kept"});
    EXPECT_TRUE(OZRegistry::EnumSubkeys(HKEY_CURRENT_USER, sKey, vsNames));
    // "kept" from before plus the two subkeys.
    ASSERT_EQ(vsNames.size(), 3u);
    EXPECT_EQ(vsNames[1], L"Leaf");
    EXPECT_EQ(vsNames[2], L"Other");

    EXPECT_TRUE(OZRegistry::SetDword(HKEY_CURRENT_USER, sKey, L"d", 7));
    EXPECT_TRUE(OZRegistry::SetString(HKEY_CURRENT_USER, sKey, L"s", L"x"));
    OZVector<OZStrW> vsValues;
    EXPECT_TRUE(OZRegistry::EnumValues(HKEY_CURRENT_USER, sKey, vsValues));
    EXPECT_EQ(vsValues, (OZVector<OZStrW>{L"d", L"s"}));
    uint32_t nValue = 0;
    EXPECT_TRUE(OZRegistry::GetDword(HKEY_CURRENT_USER, sKey, L"d", nValue));
    EXPECT_EQ(nValue, 7u);
    EXPECT_TRUE(OZRegistry::DeleteValue(HKEY_CURRENT_USER, sKey, L"d"));
    // Deleting a value that is already gone is reported as a failure.
    EXPECT_FALSE(OZRegistry::DeleteValue(HKEY_CURRENT_USER, sKey, L"d"));

    // A key with subkeys is not deleted; a leaf is.
    EXPECT_FALSE(OZRegistry::DeleteKey(HKEY_CURRENT_USER, sKey));
    EXPECT_TRUE(OZRegistry::KeyExists(HKEY_CURRENT_USER, sKey, L"\\Other"));
    // Here too the separator comes from the caller, at the end of the parent path.
    EXPECT_TRUE(OZRegistry::DeleteSubkey(HKEY_CURRENT_USER, sKey + L"\\", L"Leaf"));
    EXPECT_FALSE(OZRegistry::KeyExists(HKEY_CURRENT_USER, sKey, L"\\Leaf"));
    // With Leaf gone and no subkeys of its own, Other can be deleted, trailing backslash included.
    EXPECT_TRUE(OZRegistry::DeleteKey(HKEY_CURRENT_USER, sKey + L"\\Other\\"));

    // Refusals.
    EXPECT_FALSE(OZRegistry::SetString(nullptr, sKey, L"s", L"x"));
    EXPECT_FALSE(OZRegistry::SetString(HKEY_CURRENT_USER, L"", L"s", L"x"));
    // A DWORD needs a name, whereas SetString takes an empty one as the key's unnamed value.
    EXPECT_FALSE(OZRegistry::SetDword(HKEY_CURRENT_USER, sKey, L"", 1));
    EXPECT_FALSE(OZRegistry::SetBinary(HKEY_CURRENT_USER, sKey, L"b", "x", 0));
    EXPECT_FALSE(OZRegistry::GetDword(HKEY_CURRENT_USER, sKey, L"absent", nValue));
}

TEST_F(SettingsStore, RegistryStrings)
{
    const OZStrW sKey = g_pszKey;
    OZStrW sText = L"untouched";
    // Both an absent value and an empty one return false, but only the empty one clears the out
    // text. A caller can therefore preset a default that survives when the value is absent.
    EXPECT_FALSE(OZRegistry::GetString(HKEY_CURRENT_USER, sKey, L"absent", sText));
    EXPECT_EQ(sText, L"untouched");

    // Stored by another tool without its terminator, with an odd byte count: read safely.
    WriteRaw(L"bare", REG_SZ, L"abc", 6);
    EXPECT_TRUE(OZRegistry::GetString(HKEY_CURRENT_USER, sKey, L"bare", sText));
    EXPECT_EQ(sText, L"abc");
    WriteRaw(L"odd", REG_BINARY, "a\0b", 3);   // L"a" and half a character
    EXPECT_TRUE(OZRegistry::GetString(HKEY_CURRENT_USER, sKey, L"odd", sText));
    // The lone third byte becomes the low half of a character whose high half is zero, which makes
    // it 'b'.
    EXPECT_EQ(sText, L"ab");

    // Up to the first zero character; an empty text reads as false and empties the out text.
    WriteRaw(L"two", REG_MULTI_SZ, L"x\0y\0", 10);
    EXPECT_TRUE(OZRegistry::GetString(HKEY_CURRENT_USER, sKey, L"two", sText));
    EXPECT_EQ(sText, L"x");
    WriteRaw(L"empty", REG_SZ, L"", 2);
    EXPECT_FALSE(OZRegistry::GetString(HKEY_CURRENT_USER, sKey, L"empty", sText));
    EXPECT_EQ(sText, L"");

    // The key's default (unnamed) value.
    EXPECT_TRUE(OZRegistry::SetString(HKEY_CURRENT_USER, sKey, L"", L"default"));
    EXPECT_TRUE(OZRegistry::GetString(HKEY_CURRENT_USER, sKey, L"", sText));
    EXPECT_EQ(sText, L"default");
}

}   // namespace
