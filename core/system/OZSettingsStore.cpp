/*
 * Reads and writes settings in a registry key below HKEY_CURRENT_USER that Init puts together from
 * company and product. Until Init has run with both, _sKey is empty and OZRegistry refuses it. The
 * number and bool accessors meet in _Set4 and _Get4, which store 4 raw bytes; where _Get4 cannot
 * read a value, it writes the default back. SetValue and SetFilePath with their getters use maps
 * in memory instead, so their content ends with the process and needs no Init.
 */
#include "core/system/OZSettingsStore.h"

#include "core/system/OZRegistry.h"
#include "core/system/OZStartupOrder.h"

uint32_t OZSettingsStore::_sEnabled = 0;
OZStrW OZSettingsStore::_sCompany OZ_STARTUP(OZ_STARTUP_CORE);
OZStrW OZSettingsStore::_sProduct OZ_STARTUP(OZ_STARTUP_CORE);
OZStrW OZSettingsStore::_sKey OZ_STARTUP(OZ_STARTUP_CORE);
std::unordered_map<OZStrW, OZStrW, std::hash<std::wstring>> OZSettingsStore::_sValues OZ_STARTUP(OZ_STARTUP_CORE)(8);
std::map<uint32_t, OZStrW> OZSettingsStore::_sFilePaths OZ_STARTUP(OZ_STARTUP_CORE);

void OZSettingsStore::Init(const OZStrW& arg_sCompany, const OZStrW& arg_sProduct)
{
    // An empty name switches the store off but leaves the names and key of an earlier Init in
    // place.
    if (arg_sCompany.empty() || arg_sProduct.empty())
    {
        _sEnabled = 0;
        return;
    }
    _sCompany = arg_sCompany;
    _sProduct = arg_sProduct;
    _sKey = L"Software\\" + arg_sCompany + L"\\" + arg_sProduct + L"\\";
    _sEnabled = 1;
}

OZStrW OZSettingsStore::SetString(const OZStrW& arg_sName, const OZStrW& arg_sText)
{
    if (_CanUse(arg_sName))
        OZRegistry::SetString(HKEY_CURRENT_USER, _sKey, arg_sName, arg_sText);
    // The caller gets its text back whether or not it was stored.
    return arg_sText;
}

OZStrW OZSettingsStore::GetString(const OZStrW& arg_sName, const OZStrW& arg_sDefault)
{
    OZStrW sResult = arg_sDefault;
    if (!_CanUse(arg_sName))
        return sResult;
    if (OZRegistry::GetString(HKEY_CURRENT_USER, _sKey, arg_sName, sResult))
        return sResult;
    // Absent: sResult still holds the default. Stored but empty: sResult is empty. Either way a
    // non-empty default means the value is written (the stored empty text unchanged).
    if (!arg_sDefault.empty())
        OZRegistry::SetString(HKEY_CURRENT_USER, _sKey, arg_sName, sResult);
    return sResult;
}

void OZSettingsStore::SetBinary(const OZStrW& arg_sName, const void* arg_pBytes, uint32_t arg_nSize)
{
    if (_CanUse(arg_sName) && arg_pBytes && arg_nSize)
        OZRegistry::SetBinary(HKEY_CURRENT_USER, _sKey, arg_sName, arg_pBytes, arg_nSize);
}

bool OZSettingsStore::GetBinary(const OZStrW& arg_sName, void* arg_pBuffer, uint32_t arg_nSize)
{
    return _CanUse(arg_sName) && arg_pBuffer && arg_nSize &&
           OZRegistry::GetBinary(HKEY_CURRENT_USER, _sKey, arg_sName, arg_pBuffer, arg_nSize);
}

template <class T> T OZSettingsStore::_Set4(const OZStrW& arg_sName, T arg_tValue)
{
    static_assert(sizeof(T) == 4, "settings values of this form are 4 bytes");
    // The bytes carry no type: 1.0f is stored as 00 00 80 3F, and GetInt on that name would read
    // 1065353216.
    if (_CanUse(arg_sName))
        OZRegistry::SetBinary(HKEY_CURRENT_USER, _sKey, arg_sName, &arg_tValue, sizeof(arg_tValue));
    return arg_tValue;
}

template <class T> T OZSettingsStore::_Get4(const OZStrW& arg_sName, T arg_tDefault)
{
    static_assert(sizeof(T) == 4, "settings values of this form are 4 bytes");
    if (!_CanUse(arg_sName))
        return arg_tDefault;
    // Any registry type of at most 4 bytes; a shorter value replaces only the first bytes of the
    // default. A failed read may have touched the buffer, so it is a copy.
    T tValue = arg_tDefault;
    // A value longer than 4 bytes also fails, so the default then replaces it in the registry.
    if (OZRegistry::GetBinary(HKEY_CURRENT_USER, _sKey, arg_sName, &tValue, sizeof(tValue)))
        return tValue;
    return _Set4(arg_sName, arg_tDefault);
}

float OZSettingsStore::SetFloat(const OZStrW& arg_sName, float arg_fValue)
{
    return _Set4(arg_sName, arg_fValue);
}
float OZSettingsStore::GetFloat(const OZStrW& arg_sName, float arg_fDefault)
{
    return _Get4(arg_sName, arg_fDefault);
}
int32_t OZSettingsStore::SetInt(const OZStrW& arg_sName, int32_t arg_nValue)
{
    return _Set4(arg_sName, arg_nValue);
}
int32_t OZSettingsStore::GetInt(const OZStrW& arg_sName, int32_t arg_nDefault)
{
    return _Get4(arg_sName, arg_nDefault);
}
uint32_t OZSettingsStore::SetUInt(const OZStrW& arg_sName, uint32_t arg_nValue)
{
    return _Set4(arg_sName, arg_nValue);
}
uint32_t OZSettingsStore::GetUInt(const OZStrW& arg_sName, uint32_t arg_nDefault)
{
    return _Get4(arg_sName, arg_nDefault);
}
long OZSettingsStore::SetLong(const OZStrW& arg_sName, long arg_nValue)
{
    // long has 4 bytes on Windows; where it has 8, the assertion in _Set4 stops the build.
    return _Set4(arg_sName, arg_nValue);
}
long OZSettingsStore::GetLong(const OZStrW& arg_sName, long arg_nDefault)
{
    return _Get4(arg_sName, arg_nDefault);
}

bool OZSettingsStore::SetBool(const OZStrW& arg_sName, bool arg_bValue)
{
    // A bool is 1 byte and would not pass the size assertion, so it travels as 0 or 1.
    _Set4<uint32_t>(arg_sName, arg_bValue ? 1u : 0u);
    return arg_bValue;
}

bool OZSettingsStore::GetBool(const OZStrW& arg_sName, bool arg_bDefault)
{
    // Any number but 0 reads as true.
    return _Get4<uint32_t>(arg_sName, arg_bDefault ? 1u : 0u) != 0;
}

void OZSettingsStore::SetValue(const OZStrW& arg_sName, const OZStrW& arg_sText)
{
    // An empty text is ignored, so it does not clear an earlier value.
    if (!arg_sName.empty() && !arg_sText.empty())
        _sValues[arg_sName] = arg_sText;
}

OZStrW OZSettingsStore::GetValue(const OZStrW& arg_sName)
{
    // Uses find because operator[] would insert an empty entry for an unknown name.
    auto it = _sValues.find(arg_sName);
    return it == _sValues.end() ? OZStrW() : it->second;
}

void OZSettingsStore::SetFilePath(uint32_t arg_nNumber, const OZStrW& arg_sPath)
{
    // As with SetValue, an empty path leaves the earlier one in place.
    if (!arg_sPath.empty())
        _sFilePaths[arg_nNumber] = arg_sPath;
}

OZStrW OZSettingsStore::GetFilePath(uint32_t arg_nNumber)
{
    auto it = _sFilePaths.find(arg_nNumber);
    return it == _sFilePaths.end() ? OZStrW() : it->second;
}
