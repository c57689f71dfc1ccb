#pragma once
// What the test product inside the test plug-in module tells the test host, through exports of its
// own. The product doubles its first two inputs into its first two outputs.
#include <cstdint>

struct TESTPRODUCTSTATS
{
    uint32_t nCalls;   // audio callbacks so far
    uint32_t nLastFrames;
    double fLastSampleRate;
    double fLastSamplePosition;
    uint32_t anFrames[8];      // frame counts of the first eight calls
    uint32_t bReady;           // the product exists and its loop runs
    uint32_t nProductThread;   // the thread the product lives on
    // The engine's rate event, as devices hear it: how often it fired, the rate the devices were
    // told last (the engine's rate at the start before any event), events that fired off the
    // product's thread or while a process call could run (the layer not locked), and calls that
    // processed at another rate than the one the devices were told.
    uint32_t nRateEvents;
    uint32_t nDeviceRate;
    uint32_t nEventsOffThread;
    uint32_t nEventsUnlocked;
    uint32_t nCallsAtOtherRate;
    // The host's suspends: whether the engine says the host has suspended processing, how often the
    // engine's suspend event fired, and how often it fired off the product's thread or when the
    // engine did not say so.
    uint32_t bHostSuspended;
    uint32_t nSuspendEvents;
    uint32_t nSuspendEventsOffThread;
};

typedef void (*PFNTESTPRODUCTSTATS)(TESTPRODUCTSTATS* arg_psStats);
typedef void (*PFNTESTPRODUCTACTION)();
typedef void (*PFNTESTPRODUCTHOLD)(uint32_t arg_bHold);
// Opens the module's log under a test product name and writes its folder (MAX_PATH characters);
// the close removes the log files again.
typedef void (*PFNTESTPRODUCTLOGOPEN)(wchar_t* arg_pszFolder);
