#pragma once
// The application framework: the process-wide identity of the program (identifier, product name, site
// address, folders, start tick, version) and the asset container that documents are written as.
#include "app/OZVersion.h"
#include "core/OZInterface.h"
#include "core/OZStrW.h"

#include <cstdint>

class OZApplication : public virtual OZInterface
{
public:
    class ASSET;   // app/OZApplicationAsset.h

    // A copy of the temp folder, ending in a backslash (empty before start-up has chosen one).
    static OZStrW GetTempDir();

    // Set by the application's start-up; documents carry _sAppId in their root attribute "app".
    static OZStrW _sAppId;
    static OZStrW _sProductName;
    static OZStrW _sSiteUrl;
    static OZStrW _sTempFolder;
    static OZStrW _sUserFolder;
    // The system tick count when the process started (milliseconds).
    static uint32_t _sStartTick;
    // The version of the module holding the code, from its version resource.
    static OZVersion _sVersion;
};
