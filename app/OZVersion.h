#pragma once
// A program version: major, minor, build, revision and kind (0 release, 2 pre-release, 5 debug).
#include "core/text/OZStrW.h"

#include <cstdint>

class OZVersion
{
public:
    enum : uint32_t
    {
        kRelease = 0,
        kPreRelease = 2,
        kDebug = 5,
    };

    OZVersion() = default;
    OZVersion(uint32_t arg_nMajor, uint32_t arg_nMinor, uint32_t arg_nBuild, uint32_t arg_nRevision,
              uint32_t arg_nKind = kRelease)
        : nMajor(arg_nMajor), nMinor(arg_nMinor), nBuild(arg_nBuild), nRevision(arg_nRevision), nKind(arg_nKind)
    {
    }

    // "major.minor.build.revision", then "b" for a pre-release or "d" for a debug build.
    static OZStrW ToString(const OZVersion& arg_rVersion);
    // The file version of a module's own version resource (read from the loaded module, so it is safe
    // during a DLL's start-up); all fields 0 when the module has none.
    static OZVersion FromModule(void* arg_hModule);
    // The version of the module that holds this code (the DLL in plug-in mode, else the program).
    static OZVersion OfThisModule();
    // Reads exactly four decimal fields joined by "." (blanks and line ends around the text are
    // ignored); the kind stays 0. False, and the version untouched, for any other text: a web
    // server's error page or a short answer is no version.
    static bool Parse(const OZStrW& arg_sText, OZVersion& arg_rVersion);
    // Below zero, zero or above zero as the first version's four fields, most significant first, are
    // lower than, equal to or higher than the second's; the kind is not compared.
    static int32_t Compare(const OZVersion& arg_rFirst, const OZVersion& arg_rSecond);

    uint32_t nMajor = 0;
    uint32_t nMinor = 0;
    uint32_t nBuild = 0;
    uint32_t nRevision = 0;
    uint32_t nKind = kRelease;
};
