#pragma once
// Work a start can give up: a call that may take seconds (a first graphics device under Wine) runs on
// a thread of its own while the starting thread keeps asking whether its start is still wanted (a
// host's close). Given up, the starting thread goes on at once; the work ends by itself later and
// then cleans up what it made.
//
// The question is the calling thread's: a start sets it for the calls it makes with an OZGiveUp on
// its stack, and the slow calls deep below (a back end's device) use OZGiveUp::Run without knowing
// who asks.
#include <functional>

class OZGiveUp
{
public:
    // Until destroyed, this thread's Run calls ask arg_fnAsked every 10 ms.
    explicit OZGiveUp(std::function<bool()> arg_fnAsked);
    ~OZGiveUp();
    OZGiveUp(const OZGiveUp&) = delete;
    OZGiveUp& operator=(const OZGiveUp&) = delete;

    // True when this thread's start is asked to stop (false with no OZGiveUp in force).
    static bool Asked();

    // Runs arg_fnWork and returns true once it has ended. With an OZGiveUp in force on this thread it
    // runs on a thread of its own that holds this module, and false is returned as soon as the
    // question answers true (also before the work starts): the thread then runs arg_fnLeft after
    // the work, to release what the work made. Without one it runs here. Every result the work
    // writes is the caller's only when true is returned.
    static bool Run(std::function<void()> arg_fnWork, std::function<void()> arg_fnLeft);

private:
    const std::function<bool()> _fnAsked;
    const OZGiveUp* const _pOuter;
};
