#pragma once
// What a file the program wrote holds, read as the tests read it: the document's XML text and the
// embedded files of an asset container (name and bytes, in order), or the whole text of a plain XML
// file (no files).
#include "core/text/OZStrW.h"
#include "support/OZTestFolder.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace OZTestContainer {

struct CONTENT
{
    std::string sXml;
    std::vector<std::pair<OZStrW, std::string>> vFiles;
};

// The content of a file's bytes; a container whose entries run past its end gives what it holds.
inline CONTENT Read(const std::string& arg_sBytes)
{
    CONTENT content;
    const std::string& s = arg_sBytes;
    if (s.size() < 25 || std::memcmp(s.data(), "OZApplication::ASSET", 21) != 0)
    {
        content.sXml = s;
        return content;
    }
    const auto U32 = [&s](size_t arg_nAt) {
        uint32_t n = 0;
        std::memcpy(&n, s.data() + arg_nAt, 4);
        return n;
    };
    size_t nAt = 25;
    for (uint32_t nEntry = U32(21); nEntry > 0 && nAt + 8 <= s.size(); --nEntry)
    {
        const uint32_t nKind = U32(nAt);
        const uint32_t nSize = U32(nAt + 4);
        if (nKind != 0)
        {
            content.sXml = s.substr(nAt + 8, nSize);
            nAt += 8 + nSize;
            continue;
        }
        const uint32_t nName = U32(nAt + 8);
        OZStrW sName(nName / 2, L'\0');
        std::memcpy(&sName[0], s.data() + nAt + 12, nName);
        content.vFiles.emplace_back(sName, s.substr(nAt + 12 + nName, nSize));
        nAt += 12 + nName + nSize;
    }
    return content;
}

// The embedded files of the container at the path, in order (none for plain XML).
inline std::vector<std::pair<OZStrW, std::string>> EmbeddedFiles(const OZStrW& arg_sPath)
{
    return Read(OZTestFolder::ReadBytes(arg_sPath)).vFiles;
}

}   // namespace OZTestContainer
