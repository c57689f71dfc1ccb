#pragma once
// The record in which devices travel between racks by the clipboard (cut) and by dragging (move):
// the devices in the order the rack list collected them (racks in list order, each rack's selected
// devices in rack order). The pointers are neither owned nor counted.
#include "core/text/OZStrW.h"
#include "rack/device/IDevice.h"

#include <cstdint>

struct VPDevice
{
    OZVector<IDevice*> vpiDevices;
    uint64_t nReserved = 0;   // always 0; no reader uses it
};

// The clipboard and drag payloads that carry the record (and copied states) are specialised there:
// every file that names them sees the specialisations.
#include "rack/clipboard/OZDeviceClipboard.h"
