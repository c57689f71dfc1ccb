#pragma once
// Opening driver layers and listing the machine's drivers.
#include "audio/IWinAL.h"
#include "audio/WinALRecords.h"
#include "core/objects/OZInterface.h"

#include <cstdint>

namespace WINAL {

/** A layer for the driver, opened and ready to start, or {null, 1} when the type is unknown or the
    driver cannot be opened (logged). UI thread. The buffer length reaches only the DirectSound
    layer; 0xFFFFFFFF asks it for its default. */
OZAutoInterface<IWinAL> CreateWinAL(const DRIVER& arg_rsDriver, uint32_t arg_nSampleRate, uint32_t arg_nBufferLength);

/** Every driver the layers can open: the DirectSound devices (type 2), then the ASIO drivers (3),
    then the audio endpoints (5), each group in its own list's order. */
OZVector<DRIVER> DriversGet();

}   // namespace WINAL
