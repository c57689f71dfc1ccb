#pragma once
// The test ReWire library's control surface: what a test sets before a host opens the mixer, and what
// the library recorded of the calls it received. Shared by the library and the tests, which reach
// these functions through the library's exports.
#include "rewire/ReWireAbi.h"

#include <cstdint>

// The library offers two devices: kTestReWireFree, which opens once at a time, and kTestReWireBusy,
// which another application holds already. With more devices configured, the third is
// kTestReWireSecond, which opens like the first, and every further one is "Test Device <index>",
// which never opens.
constexpr const char* kTestReWireFree = "Test Synth";
constexpr const char* kTestReWireBusy = "Test Busy";
constexpr const char* kTestReWireSecond = "Test Second";
constexpr uint32_t kTestReWireNever = 0xFFFFFFFF;

// Each requested channel i is filled with this value for the whole block.
inline float TestReWireChannelValue(uint32_t arg_nChannel)
{
    return 1.0f + static_cast<float>(arg_nChannel);
}

struct TESTREWIRECONFIG
{
    uint32_t nCloseOkAfter = 0;       // RWMIsCloseOK refuses this many polls first (kTestReWireNever: always)
    int32_t bFailOpen = 0;            // RWMOpen answers kReWireError_Unknown
    uint32_t nChannels = 16;          // channel count of the free device
    uint32_t nOutputEvents = 32;      // output event capacity of the free device
    int32_t nDeviceCount = 2;         // what RWMGetDeviceCount answers
    int32_t bRefuseDeviceClose = 0;   // RWMIsCloseDeviceOK says no for every device
};

struct TESTREWIRESTATE
{
    uint32_t nOpens;
    uint32_t nCloses;
    uint32_t nCloseOkPolls;
    uint32_t nIdles;
    uint32_t nDeviceOpens;
    uint32_t nDeviceCloses;
    uint32_t nDrives;
    uint32_t nPanelLaunches;
    uint32_t nPanelQuits;
    uint32_t bMixerOpen;
    uint32_t bDeviceOpen;   // the free device is open
    uint32_t bSecondOpen;   // the second free device is open
    int32_t nOpenRevision;
    ReWire::OPENINFO sOpen;
    ReWire::DRIVEAUDIOINPUT sLastIn;   // its pointers are those of the last call
    ReWire::EVENT asLastEvents[ReWire::kReWireInputEvents];
    ReWire::DRIVEAUDIOOUTPUT sLastOut;
};

// Exports of the library beside the fourteen calls.
typedef void (*PFNTESTREWIRECONFIGURE)(const TESTREWIRECONFIG* arg_psConfig);   // also clears the record
typedef void (*PFNTESTREWIRESTATE)(TESTREWIRESTATE* arg_psState);
