#pragma once
// A device's description record: what the rack, the device factory's log and the plug-in hosts say
// about a device. The device interface names it as its INFO record.
#include "core/text/OZStrW.h"

#include <cstdint>

struct OZDeviceInfo
{
    /** Device types (nType). */
    enum : uint32_t
    {
        kTypeUndef = 0,
        kTypeFX = 1,
        kTypeInstrument = 2,
        kTypeAnalysis = 3,
        kTypeSurround = 4,
        kTypeDynamics = 5,
        kTypeReverb = 6,
        kTypeSpacializer = 7,
        kTypeRouter = 8,
        kTypeRecorder = 9,
        kTypeEQ = 10,
        kTypeFilter = 11,
    };

    OZStrW sName;
    OZStrW sVendor;
    OZStrW sUrl;
    uint32_t nType = kTypeUndef;
    uint32_t nInputs = 0;
    uint32_t nOutputs = 0;
    uint32_t bMidiIn = 0;
    uint32_t b64Bit = 0;
    uint32_t bPanel = 0;
};
