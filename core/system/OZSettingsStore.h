#pragma once
// The program's settings: typed registry values under HKEY_CURRENT_USER\Software\<maker>\<product>\.
// A getter that finds no value writes its default and returns it, so every setting the program
// has asked for stands in the registry after the first run. Texts are REG_SZ; integers, floats and
// the other 32-bit values are 4 bytes of REG_BINARY. Also two in-memory tables the application
// fills at start-up. No lock: used from the UI thread and the start-up code.
#include "core/text/OZStrW.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

class OZSettingsStore
{
public:
    // Enables the store when both names are given; otherwise every getter returns its default and
    // every setter writes nothing.
    static void Init(const OZStrW& arg_sCompany, const OZStrW& arg_sProduct);
    static OZStrW GetCompany() { return _sCompany; }
    static OZStrW GetProduct() { return _sProduct; }
    // The key path under HKEY_CURRENT_USER, with a trailing backslash.
    static OZStrW GetKey() { return _sKey; }
    static bool IsEnabled() { return _sEnabled != 0; }

    static OZStrW SetString(const OZStrW& arg_sName, const OZStrW& arg_sText);
    static OZStrW GetString(const OZStrW& arg_sName, const OZStrW& arg_sDefault);
    static void SetBinary(const OZStrW& arg_sName, const void* arg_pBytes, uint32_t arg_nSize);
    // Reads a value of at most arg_nSize bytes into the front of the buffer; never writes a default.
    static bool GetBinary(const OZStrW& arg_sName, void* arg_pBuffer, uint32_t arg_nSize);

    static float SetFloat(const OZStrW& arg_sName, float arg_fValue);
    static float GetFloat(const OZStrW& arg_sName, float arg_fDefault);
    static int32_t SetInt(const OZStrW& arg_sName, int32_t arg_nValue);
    static int32_t GetInt(const OZStrW& arg_sName, int32_t arg_nDefault);
    static uint32_t SetUInt(const OZStrW& arg_sName, uint32_t arg_nValue);
    static uint32_t GetUInt(const OZStrW& arg_sName, uint32_t arg_nDefault);
    // Stored as a 32-bit 0 or 1.
    static bool SetBool(const OZStrW& arg_sName, bool arg_bValue);
    static bool GetBool(const OZStrW& arg_sName, bool arg_bDefault);
    // long is 32 bits on Windows.
    static long SetLong(const OZStrW& arg_sName, long arg_nValue);
    static long GetLong(const OZStrW& arg_sName, long arg_nDefault);

    // In-memory named texts (the application keeps its style-sheet name here).
    static void SetValue(const OZStrW& arg_sName, const OZStrW& arg_sText);
    static OZStrW GetValue(const OZStrW& arg_sName);
    // In-memory skin file paths by number.
    static void SetFilePath(uint32_t arg_nNumber, const OZStrW& arg_sPath);
    static OZStrW GetFilePath(uint32_t arg_nNumber);

    static uint32_t _sEnabled;
    static OZStrW _sCompany;
    static OZStrW _sProduct;
    static OZStrW _sKey;
    static std::unordered_map<OZStrW, OZStrW, std::hash<std::wstring>> _sValues;
    static std::map<uint32_t, OZStrW> _sFilePaths;

private:
    static bool _CanUse(const OZStrW& arg_sName) { return _sEnabled && !arg_sName.empty(); }
    template <class T> static T _Set4(const OZStrW& arg_sName, T arg_tValue);
    template <class T> static T _Get4(const OZStrW& arg_sName, T arg_tDefault);
};
