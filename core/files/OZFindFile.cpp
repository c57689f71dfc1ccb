/*
 * Wraps the Win32 folder search: the constructor already fetches the first entry, so callers read
 * it before calling Next, and each successful step overwrites the same record.
 */
#include "core/files/OZFindFile.h"

#include "core/files/OZFileSystem.h"

OZFindFile::OZFindFile(const OZStrW& arg_sPattern)
{
    _hFind = FindFirstFileW(OZFileSystem::SystemPath(arg_sPattern).c_str(), &_fdData);
    _bValid = _hFind != INVALID_HANDLE_VALUE ? 1 : 0;
}

bool OZFindFile::IsDots() const
{
    const wchar_t* psz = _fdData.cFileName;
    // The checks stop at the terminator; "..a" fails at its third character and counts as an
    // ordinary entry.
    return psz[0] == L'.' && (psz[1] == 0 || (psz[1] == L'.' && psz[2] == 0));
}

bool OZFindFile::Next()
{
    _bValid = (_hFind != INVALID_HANDLE_VALUE && _hFind != nullptr && FindNextFileW(_hFind, &_fdData)) ? 1 : 0;
    return _bValid != 0;
}

void OZFindFile::Close()
{
    // A closed enumeration holds null, which must not reach FindClose again.
    if (_hFind != INVALID_HANDLE_VALUE && _hFind != nullptr)
        FindClose(_hFind);
    _hFind = nullptr;
    _bValid = 0;
}
