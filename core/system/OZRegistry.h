#pragma once
// Plain registry operations on any root key. Each opens its key, works, and closes it again; read
// access is KEY_READ, write access KEY_WRITE. Paths are relative to the root; a trailing backslash
// is allowed. Every operation answers false for a missing root, an empty path or any registry
// error, and reports nothing more.
#include "core/text/OZStrW.h"

#include <windows.h>

#include <cstdint>

class OZRegistry
{
public:
    // REG_SZ of (length + 1) x 2 bytes; an empty name writes the key's default value.
    static bool SetString(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, const OZStrW& arg_sText);
    // REG_BINARY; false for no bytes or size 0.
    static bool SetBinary(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, const void* arg_pBytes,
                          uint32_t arg_nSize);
    // REG_DWORD; false for an empty name.
    static bool SetDword(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, uint32_t arg_nValue);

    // The text up to its first zero character. True when it was read and is not empty; the out text
    // is untouched when the value is absent, and empty when the stored text is.
    static bool GetString(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, OZStrW& arg_rsText);
    // Reads the value when it is at most arg_nSize bytes long (a shorter value fills only the front).
    static bool GetBinary(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, void* arg_pBuffer,
                          uint32_t arg_nSize);
    static bool GetDword(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName, uint32_t& arg_rnValue);

    // True when the key named by the path text followed directly by the subkey text opens for
    // reading (the caller supplies any separator).
    static bool KeyExists(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sSubkey);
    static bool CreateKey(HKEY arg_hRoot, const OZStrW& arg_sPath);
    // Deletes a key that has no subkeys.
    static bool DeleteKey(HKEY arg_hRoot, const OZStrW& arg_sPath);
    // Deletes the key path\name, which must have no subkeys.
    static bool DeleteSubkey(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName);
    static bool DeleteValue(HKEY arg_hRoot, const OZStrW& arg_sPath, const OZStrW& arg_sName);
    // Append the names in the registry's order; true when the list is not empty afterwards.
    static bool EnumSubkeys(HKEY arg_hRoot, const OZStrW& arg_sPath, OZVector<OZStrW>& arg_rvsNames);
    static bool EnumValues(HKEY arg_hRoot, const OZStrW& arg_sPath, OZVector<OZStrW>& arg_rvsNames);
};
