#pragma once
// The program's one ReWire mixer: the library loaded at run time from where it is registered, its
// entry points, the number of hosts sharing the open mixer, and the idle calls the library needs
// while any host keeps it open. The first host opens the mixer, the last one closes it.
//
// Threads: the UI thread only, except Calls(), which the audio thread reads while a device is open.
#include "core/objects/OZInterface.h"

#include "rewire/ReWireAbi.h"

#include <atomic>
#include <cstdint>

class OZTimer;

class OZReWireMixer
{
public:
    enum CLOSERESULT : uint32_t
    {
        kClosed = 0,        // the last host closed the mixer and the library was unloaded
        kShared = 1,        // other hosts still hold the mixer
        kRefused = 2,       // the library never allowed the close: the mixer is left open
        kCloseFailed = 3,   // RWMClose failed: the library stays loaded
        kNotOpen = 4,
    };
    static constexpr uint32_t kIdleInterval = 25;   // ms
    static constexpr uint32_t kCloseWait = 5000;    // ms the last host waits for the library's consent
    static constexpr uint32_t kClosePoll = 100;     // ms between two questions

    // One more host. The first one loads the library registered under HKEY_LOCAL_MACHINE, resolves
    // its calls and opens the mixer at the rate; later ones only share it. A mixer that an earlier
    // host had to leave open is taken over as it is. Answers kReWireError_NoError, the library's
    // error, kReWireError_LibraryMissing (101) when the library cannot be loaded or lacks a call, or
    // kReWireError_AlreadyResolved (6) when the calls are resolved while no mixer is open; after a
    // failure the library is unloaded again.
    static ReWire::ReWireError Open(uint32_t arg_nSampleRate);
    // One host less. The last one asks RWMIsCloseOK until it agrees (at most kCloseWait ms, pausing
    // kClosePoll ms after each refusal), then closes the mixer and unloads the library. When the
    // library never agrees, the mixer is left open and loaded for the next host to take over.
    static CLOSERESULT Close();

    // The resolved calls; valid while the open count is not 0.
    static const ReWire::FUNCTIONS& Calls() { return _sCalls; }
    static uint32_t OpenCount() { return _snOpenCount.load(); }

private:
    static bool _Load();
    static void _Unload();
    static void _IdleStart();
    static void _IdleStop();

    static std::atomic<uint32_t> _snOpenCount;
    static ReWire::FUNCTIONS _sCalls;
    static void* _shLibrary;
    static bool _sbLeftOpen;   // the last host could not close the mixer
    static OZTimer* _spIdle;
};
