#include "audio/OZWinALRegistry.h"

#include "audio/OZWinAL.h"
#include "audio/drivers/asio/OZWinALASIO.h"
#include "audio/drivers/dsound/OZWinALDS.h"
#include "audio/drivers/wasapi/OZWinALWASAPI.h"

namespace WINAL {

// One line per technology, in the order the settings list their drivers: DirectSound (2), ASIO (3),
// WASAPI (5). Each entry names its layer's constructor and its static driver list, e.g.
//     {kDriverDirectSound, [](const DRIVER& d, uint32_t r, uint32_t b) -> OZWinAL* { return new OZWinALDS(d, r, b); },
//      &OZWinALDS::DevicesGet},
OZVector<LAYERTYPE>& LayerTypesGet()
{
    static OZVector<LAYERTYPE> s_vTypes = {
        {kDriverDirectSound, [](const DRIVER& d, uint32_t r, uint32_t b) -> OZWinAL* { return new OZWinALDS(d, r, b); },
         &OZWinALDS::DevicesGetAll},
        {kDriverASIO, [](const DRIVER& d, uint32_t r, uint32_t) -> OZWinAL* { return new OZWinALASIO(d, r); },
         &OZWinALASIO::DriversGet},
        {kDriverWASAPI, [](const DRIVER& d, uint32_t r, uint32_t) -> OZWinAL* { return new OZWinALWASAPI(d, r); },
         &OZWinALWASAPI::DriversGet},
    };
    return s_vTypes;
}

}   // namespace WINAL
