/*
 * Wraps the Win32 registry calls so that an operation opens its key in a local OZKey, whose
 * destructor closes it on every way out. Writers go through Create, which makes missing keys,
 * while readers and DeleteValue use Open and fail on a missing key. Both trim the path with
 * KeyPath and refuse an empty one, because Windows would take it as the root key itself. GetDword
 * builds on GetBinary, and DeleteSubkey on DeleteKey.
 */
#include "core/system/OZRegistry.h"

namespace {

// The path without trailing backslashes: the program writes key paths with one.
OZStrW KeyPath(const OZStrW& arg_sPath)
{
    size_t nEnd = arg_sPath.size();
    while (nEnd > 0 && arg_sPath[nEnd - 1] == L'\\')
        --nEnd;
    return OZStrW(arg_sPath.substr(0, nEnd));
}

// An open key for one operation.
class OZKey
{
public:
    OZKey() = default;
    ~OZKey()
    {
        if (hKey)
            RegCloseKey(hKey);
    }
    OZKey(const OZKey&) = delete;
    OZKey& operator=(const OZKey&) = delete;

    // Call Open or Create once per object: a second success would overwrite hKey and the first
    // handle would stay open.
    bool Open(HKEY arg_hRoot, const OZStrW& arg_sPath, REGSAM arg_nAccess)
    {
        const OZStrW sPath = KeyPath(arg_sPath);
        return arg_hRoot && !sPath.empty() &&
               RegOpenKeyExW(arg_hRoot, sPath.c_str(), 0, arg_nAccess, &hKey) == ERROR_SUCCESS;
    }
    bool Create(HKEY arg_hRoot, const OZStrW& arg_sPath)
    {
        const OZStrW sPath = KeyPath(arg_sPath);
        return arg_hRoot && !sPath.empty() &&
               RegCreateKeyExW(arg_hRoot, sPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hKey,
                               nullptr) == ERROR_SUCCESS;
    }

    HKEY hKey = nullptr;
};

bool SetValue(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, DWORD arg_nType, const void* arg_pData,
              DWORD arg_nSize)
{
    OZKey key;
    // A failed write still leaves behind a key that Create has just made.
    return key.Create(arg_hRoot, arg_sPath) &&
           RegSetValueExW(key.hKey, arg_sName.c_str(), 0, arg_nType, static_cast<const BYTE*>(arg_pData), arg_nSize) ==
               ERROR_SUCCESS;
}

}   // namespace

bool OZRegistry::SetString(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, const OZStrW& arg_sText)
{
    // The size is in bytes and counts the terminator: "abc" takes (3 + 1) x 2 = 8.
    return SetValue(arg_hRoot, arg_sPath, arg_sName, REG_SZ, arg_sText.c_str(),
                    static_cast<DWORD>((arg_sText.size() + 1) * sizeof(wchar_t)));
}

bool OZRegistry::SetBinary(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, const void* arg_pBytes,
                           uint32_t arg_nSize)
{
    // Tested before SetValue, so that a refused call creates no key.
    return arg_pBytes && arg_nSize && SetValue(arg_hRoot, arg_sPath, arg_sName, REG_BINARY, arg_pBytes, arg_nSize);
}

bool OZRegistry::SetDword(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, uint32_t arg_nValue)
{
    const DWORD nValue = arg_nValue;
    return !arg_sName.empty() && SetValue(arg_hRoot, arg_sPath, arg_sName, REG_DWORD, &nValue, sizeof(nValue));
}

bool OZRegistry::GetString(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, OZStrW& arg_rsText)
{
    OZKey key;
    if (!key.Open(arg_hRoot, arg_sPath, KEY_READ))
        return false;
    DWORD nSize = 0;
    // Asks for the size alone; the value's type is not checked.
    if (RegQueryValueExW(key.hKey, arg_sName.c_str(), nullptr, nullptr, nullptr, &nSize) != ERROR_SUCCESS)
        return false;
    // Two zero characters beyond the stored bytes: a text stored without its terminator (or with an
    // odd byte count) still ends inside the buffer.
    OZVector<wchar_t> vText(nSize / sizeof(wchar_t) + 2, L'\0');
    // The limit is the stored size, not the buffer's: 5 bytes get 5 / 2 + 2 = 4 characters, of
    // which the last stays zero. A value that grew since the first query fails here.
    DWORD nRead = nSize;
    if (RegQueryValueExW(key.hKey, arg_sName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(vText.data()),
                         &nRead) != ERROR_SUCCESS)
        return false;
    // Assigned before the test, so a caller can tell a stored empty text from an absent value,
    // which leaves its text alone.
    arg_rsText = OZStrW(vText.data());
    return !arg_rsText.empty();
}

bool OZRegistry::GetBinary(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, void* arg_pBuffer,
                           uint32_t arg_nSize)
{
    if (!arg_pBuffer || !arg_nSize || arg_sName.empty())
        return false;
    OZKey key;
    if (!key.Open(arg_hRoot, arg_sPath, KEY_READ))
        return false;
    DWORD nSize = 0;
    // A value too long for the buffer is turned down before a byte of it is written.
    if (RegQueryValueExW(key.hKey, arg_sName.c_str(), nullptr, nullptr, nullptr, &nSize) != ERROR_SUCCESS ||
        nSize > arg_nSize)
        return false;
    return RegQueryValueExW(key.hKey, arg_sName.c_str(), nullptr, nullptr, static_cast<BYTE*>(arg_pBuffer), &nSize) ==
           ERROR_SUCCESS;
}

bool OZRegistry::GetDword(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, uint32_t& arg_rnValue)
{
    // Starts at zero because a shorter value fills only the low bytes: one byte 05 reads as 5. The
    // caller's number changes only on success.
    DWORD nValue = 0;
    if (!GetBinary(arg_hRoot, arg_sPath, arg_sName, &nValue, sizeof(nValue)))
        return false;
    arg_rnValue = nValue;
    return true;
}

bool OZRegistry::KeyExists(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sSubkey)
{
    OZKey key;
    return key.Open(arg_hRoot, arg_sPath + arg_sSubkey, KEY_READ);
}

bool OZRegistry::CreateKey(HKEY arg_hRoot, const OZStrW& arg_sPath)
{
    OZKey key;
    return key.Create(arg_hRoot, arg_sPath);
}

bool OZRegistry::DeleteKey(HKEY arg_hRoot, const OZStrW& arg_sPath)
{
    // Refused outright when the key has subkeys, whatever the system would do with them.
    {
        // The inner block closes this handle before the deletion; a key deleted while open goes
        // only when its last handle closes.
        OZKey key;
        if (!key.Open(arg_hRoot, arg_sPath, KEY_READ))
            return false;
        DWORD nSubkeys = 0;
        if (RegQueryInfoKeyW(key.hKey, nullptr, nullptr, nullptr, &nSubkeys, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            nSubkeys != 0)
            return false;
    }
    return RegDeleteKeyW(arg_hRoot, KeyPath(arg_sPath).c_str()) == ERROR_SUCCESS;
}

bool OZRegistry::DeleteSubkey(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName)
{
    // With an empty name the joined path would be trimmed back to the parent, and DeleteKey would
    // aim at that.
    if (arg_sName.empty() || KeyPath(arg_sPath).empty())
        return false;
    return DeleteKey(arg_hRoot, KeyPath(arg_sPath) + L"\\" + arg_sName);
}

bool OZRegistry::DeleteValue(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName)
{
    OZKey key;
    return key.Open(arg_hRoot, arg_sPath, KEY_WRITE) && RegDeleteValueW(key.hKey, arg_sName.c_str()) == ERROR_SUCCESS;
}

bool OZRegistry::EnumSubkeys(HKEY arg_hRoot, const OZStrW& arg_sPath, OZVector<OZStrW>& arg_rvsNames)
{
    OZKey key;
    if (key.Open(arg_hRoot, arg_sPath, KEY_READ))
    {
        wchar_t szName[256];   // key names are at most 255 characters
        for (DWORD i = 0;; ++i)
        {
            // Set anew each round, since the call replaces the room given with the name's length.
            DWORD nLength = 256;
            if (RegEnumKeyExW(key.hKey, i, szName, &nLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            arg_rvsNames.push_back(OZStrW(szName, nLength));
        }
    }
    // Names the caller's list already held count too, even when the key did not open.
    return !arg_rvsNames.empty();
}

bool OZRegistry::EnumValues(HKEY arg_hRoot, const OZStrW& arg_sPath, OZVector<OZStrW>& arg_rvsNames)
{
    OZKey key;
    if (key.Open(arg_hRoot, arg_sPath, KEY_READ))
    {
        DWORD nMaxLength = 0;
        RegQueryInfoKeyW(key.hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nMaxLength, nullptr,
                         nullptr, nullptr);
        // The reported maximum leaves out the terminator.
        OZVector<wchar_t> vName(nMaxLength + 1);
        for (DWORD i = 0;; ++i)
        {
            DWORD nLength = static_cast<DWORD>(vName.size());
            if (RegEnumValueW(key.hKey, i, vName.data(), &nLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            arg_rvsNames.push_back(OZStrW(vName.data(), nLength));
        }
    }
    return !arg_rvsNames.empty();
}
