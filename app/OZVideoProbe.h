#pragma once
// Which of the graphics back ends that the settings form offers can start on this machine. Asking
// means making a device of each, which takes seconds under some drivers: it is asked once, on a
// thread of its own, and the answer is kept in the settings together with the graphics drivers it
// was found with. A later start with the same drivers asks nothing.
//
// Threads: Start, Stop, Leave and the answers belong to the UI thread; the probe thread only computes
// and stores the answer in the settings store's registry values and in one atomic word.
#include "core/text/OZStrW.h"

#include <cstdint>

class OZVideoProbe
{
public:
    /** The back ends the settings form offers, in list order. */
    static const int32_t kOffered[];
    static const uint32_t kOfferedCount;

    /** Takes the stored answer when it was found with the drivers installed now; else starts the
        probe thread (once per process, until Stop). */
    static void Start();
    /** True once the answer is known (stored or probed). */
    static bool IsDone();
    /** Whether the back end can start here; 0 for an id the form does not offer and while the answer
        is not known. */
    static uint32_t IsAvailable(int32_t arg_nApi);
    /** Waits for the probe thread, if one runs. */
    static void Stop();
    /** Waits for nothing: a probe thread still running ends by itself, storing its answer (it holds
        the module that runs its code until it has ended). For an owner that goes (a host's close
        never waits for a probe). */
    static void Leave();

    /** The installed graphics drivers, as one text: what a stored answer is valid for. */
    static OZStrW _DriversText();
    /** Forgets the answer of this process, stored answers stay (tests). */
    static void _Forget();
};
