#pragma once
// Identifiers of devices, racks, plug-in instances and recorded audio files.
#include "core/text/OZStrW.h"

namespace OZGuid {

// A new GUID in the braced registry form ("{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}").
OZStrW NewString();

}   // namespace OZGuid
