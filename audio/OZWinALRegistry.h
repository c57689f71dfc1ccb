#pragma once
// The driver-layer types the program can open, one entry per technology, in the order
// WINAL::DriversGet lists their drivers. The table lives in OZWinALRegistry.cpp.
#include "audio/WinALRecords.h"
#include "core/text/OZStrW.h"

#include <cstdint>

class OZWinAL;

namespace WINAL {

struct LAYERTYPE
{
    /** The DRIVER::nType the entry opens. */
    uint32_t nType;
    /** Constructs a layer for the driver (a new object, count 1). The factory checks IsOpen. The
        buffer length matters only to layers that choose it (DirectSound). */
    OZWinAL* (*pfnCreate)(const DRIVER& arg_rsDriver, uint32_t arg_nSampleRate, uint32_t arg_nBufferLength);
    /** The names of the machine's drivers of this technology. */
    OZVector<OZStrW> (*pfnDevicesGet)();
};

/** The registered layer types. UI thread; tests may add entries of their own and take them out. */
OZVector<LAYERTYPE>& LayerTypesGet();

}   // namespace WINAL
