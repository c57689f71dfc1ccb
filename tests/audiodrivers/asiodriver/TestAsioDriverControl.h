#pragma once
// The test ASIO driver's control surface: what a test sets before the driver is loaded, and what it
// reads back. Shared by the driver module and the tests, which reach these functions through the
// module's exports.
#include <cstdint>

// The driver's class id, {4E6F7276-616E-6554-6573-744153494F31}.
#define TESTASIO_CLSID_TEXT L"{4E6F7276-616E-6554-6573-744153494F31}"

// The free-running driver's class id, {4E6F7276-616E-6554-6573-744153494F32}, and the name under which
// DllRegisterServer lists it as an installed ASIO driver. It runs on its own, paced in real time: it
// reads its inputs from the WAV file named by the environment variable NORVANE_TESTASIO_INPUT
// (silence without one, and once the file is used up) and writes its outputs to the WAV file named by
// NORVANE_TESTASIO_OUTPUT (32-bit float), both read when the driver is made.
#define TESTASIO_FREE_CLSID_TEXT L"{4E6F7276-616E-6554-6573-744153494F32}"
#define TESTASIO_FREE_NAME "Norvane Free-Running ASIO"

constexpr int32_t kTestAsioMaxChannels = 8;

struct TESTASIOCONFIG
{
    int32_t nInputs = 2;
    int32_t nOutputs = 2;
    int32_t anInputTypes[kTestAsioMaxChannels] = {19, 19, 19, 19, 19, 19, 19, 19};   // ASIOSTFloat32LSB
    int32_t anOutputTypes[kTestAsioMaxChannels] = {19, 19, 19, 19, 19, 19, 19, 19};
    int32_t nMinFrames = 64;
    int32_t nMaxFrames = 4096;
    int32_t nPreferredFrames = 256;
    int32_t nGranularity = -1;
    double fRate = 44100.0;          // the rate the driver starts at
    double afRefusedRates[4] = {};   // rates canSampleRate and setSampleRate refuse
    int32_t nRefusedRates = 0;
    int32_t bOutputReady = 1;          // outputReady answers ASE_OK
    int32_t bTimeInfo = 1;             // 1: bufferSwitchTimeInfo when the host takes it; 0: bufferSwitch only
    int32_t bFailSamplePosition = 0;   // getSamplePosition fails
    int32_t bFailSampleRate = 0;       // getSampleRate fails
    int32_t bFailInit = 0;             // init answers false
    uint8_t nOutputFill = 0xA5;        // written into each output half before every switch
    int32_t nInputLatency = 11;
    int32_t nOutputLatency = 22;
};

// Exports of the driver module.
typedef void (*PFNTESTASIOCONFIGURE)(const TESTASIOCONFIG* arg_psConfig);
// Bytes copied into input channel arg_nChannel's half before every switch (the rest of the half is 0).
typedef void (*PFNTESTASIOSETINPUT)(int32_t arg_nChannel, const void* arg_pBytes, int32_t arg_nBytes);
// Copies the output half of the last switch; answers the bytes copied.
typedef int32_t (*PFNTESTASIOGETOUTPUT)(int32_t arg_nChannel, void* arg_pBytes, int32_t arg_nBytes);
// Lets the running driver make arg_nBuffers more switches; 1 when they were made within the time.
typedef int32_t (*PFNTESTASIORUN)(int32_t arg_nBuffers, uint32_t arg_nTimeoutMs);
// Counters: 0 switches made, 1 outputReady calls, 2 live driver objects, 3 running flag,
// 4 thread id of the last switch, 5 buffers created (count of channels).
typedef int64_t (*PFNTESTASIOCOUNTER)(int32_t arg_nWhich);
// Sends the host a message from a driver thread and answers the host's answer.
typedef int32_t (*PFNTESTASIOMESSAGE)(int32_t arg_nSelector, int32_t arg_nValue);
// Reports a sample-rate change to the host from a driver thread (the driver's own rate follows).
typedef void (*PFNTESTASIORATECHANGE)(double arg_fRate);
