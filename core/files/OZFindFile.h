#pragma once
// One running enumeration of the entries matching a pattern ("folder\*.*").
//     for (OZFindFile find(pattern); find.IsValid(); find.Next()) use(find.GetData());
#include "core/text/OZStrW.h"

#include <windows.h>

#include <cstdint>

class OZFindFile
{
public:
    explicit OZFindFile(const OZStrW& arg_sPattern);
    ~OZFindFile() { Close(); }
    OZFindFile(const OZFindFile&) = delete;
    OZFindFile& operator=(const OZFindFile&) = delete;

    // True while the record holds an entry.
    bool IsValid() const { return _bValid != 0; }
    const WIN32_FIND_DATAW& GetData() const { return _fdData; }
    bool IsFolder() const { return (_fdData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // "." and "..".
    bool IsDots() const;
    // Moves to the next entry; false (and not valid) at the end.
    bool Next();
    // Ends the enumeration; safe to call again.
    void Close();

private:
    WIN32_FIND_DATAW _fdData = {};
    HANDLE _hFind = INVALID_HANDLE_VALUE;
    uint32_t _bValid = 0;
};
