#pragma once
// A minimal level meter on the oscilloscope's panel: it feeds the peak of the first two blocks of
// every buffer to the two level meters that every device panel has. It has no display name, no
// "type" and no values, and its description record is empty: the device factory builds it only from
// a state of its own class, which nothing but another vintage meter (its copy) produces, so it never
// comes back from a file.
//
// Threads: Process (audio thread) feeds the meters.
#include "devices/OZDeviceFrame.h"
#include "rack/device/OZDevice.h"
#include "rack/device/OZDeviceState.h"

#include <cstdint>

class OZVintageMeter : public OZDevice
{
public:
    // The settings-store id of skins\default\devices\oscilloscope.xml, whose panel it borrows.
    static constexpr uint32_t kSkinId = 23;

    // The common part alone (power on by default); its Save writes nothing, not even a type.
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState() = default;
        explicit OZState(const OZDevice::OZDeviceState& arg_rOther) : OZDeviceState(arg_rOther) {}
        OZState(const OZState& arg_rOther) : OZDeviceState(arg_rOther) {}

        void Save(OZXmlElement&) override {}
    };

    /** Takes a copy of the common part of the state and builds the panel with the clip lamps and the
        power switch. */
    OZVintageMeter(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                   const IDevice::EVENTS* arg_pEvents);

    /** The empty record: no name, vendor or address, type Undef, no inputs or outputs. */
    const IDevice::INFO* GetInfo() override { return &_info; }
    /** [audio thread] Block 0's peak to "peakl", block 1's to "peakr" (a single block: the left meter
        only); the blocks are not changed. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;

private:
    IDevice::INFO _info;
};
