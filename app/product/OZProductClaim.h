#pragma once
// The process-wide claim of the one live product: a named kernel object carrying the process id, so
// every copy of the program's module in the process (a host may load a renamed copy) sees the same
// claim, while other processes do not. The thread that holds it owns the object, so that a refused
// thread can wait for it.
//
// Any thread; an object that holds the claim is destroyed on the thread that took it.
#include <windows.h>

class OZProductClaim
{
public:
    // Takes the claim when it is free; IsHeld tells whether this object got it (false while another
    // holds it).
    OZProductClaim();
    // Gives the claim back when this object holds it. On the thread that took it.
    ~OZProductClaim();
    OZProductClaim(const OZProductClaim&) = delete;
    OZProductClaim& operator=(const OZProductClaim&) = delete;

    bool IsHeld() const { return _bHeld; }
    // For a refused object: a handle that a wait takes once the holder has given the claim back (or
    // its thread has ended); the waiting thread then holds it, and tells this object (Taken).
    HANDLE WaitHandle() const { return _hClaim; }
    void Taken() { _bHeld = _hClaim != nullptr; }

private:
    HANDLE _hClaim = nullptr;
    bool _bHeld = false;
};
