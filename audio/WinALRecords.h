#pragma once
// The small records that driver layers, the audio engine and the settings exchange: the driver
// record, the buffer sizes, the sample-format codes and the largest block length.
#include "core/text/OZStrW.h"

#include <cstdint>

namespace WINAL {

/** The largest block length in frames that the system handles; layers, the VST 2 face, plug-in
    devices and the tape deck size their blocks to it. */
constexpr uint32_t kMaxBlockSize = 16384;

/** Driver technologies (DRIVER::nType). Any other value opens no layer. */
enum : uint32_t
{
    kDriverNone = 0,
    kDriverDirectSound = 2,
    kDriverASIO = 3,
    kDriverWASAPI = 5,
};

/** Sample-format codes, answered by IWinAL::SampleFormatGet and shared with the WAV converters. */
enum : uint32_t
{
    kSampleFormatNone = 0,
    kSampleFormatFloat64 = 1,
    kSampleFormatFloat32 = 2,
    kSampleFormatInt8 = 3,
    kSampleFormatInt16 = 4,
    kSampleFormatInt24 = 5,
    kSampleFormatInt32 = 6,
};

/** An audio driver: its display name and technology. An empty name with type 0 stands for no
    driver. */
class DRIVER
{
public:
    DRIVER() = default;
    DRIVER(const OZStrW& arg_sName, uint32_t arg_nType) : sName(arg_sName), nType(arg_nType) {}

    const OZStrW& Name() const { return sName; }

    OZStrW sName;
    uint32_t nType = kDriverNone;
};

/** True for a record that names a driver: a non-empty name and a non-zero type. */
inline bool DriverIsSet(const DRIVER& arg_rsDriver)
{
    return !arg_rsDriver.sName.empty() && arg_rsDriver.nType != kDriverNone;
}

/** Buffer lengths of a layer, in frames. */
class BUFFER
{
public:
    uint32_t Length() const { return nLength; }

    uint32_t nMinimum = 0;
    uint32_t nMaximum = 0;
    uint32_t nLength = 0;
};

}   // namespace WINAL

/** The channel names of a layer: inputs, then outputs, each in channel order. */
class OZChannelNameLists
{
public:
    OZVector<OZStrW> vsInputs;
    OZVector<OZStrW> vsOutputs;
};
