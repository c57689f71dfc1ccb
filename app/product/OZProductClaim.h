#pragma once
// The process-wide claim of the one live product: a named kernel object carrying the process id, so
// every copy of the program's module in the process (a host may load a renamed copy) sees the same
// claim, while other processes do not.
//
// Any thread.
#include <windows.h>

class OZProductClaim
{
public:
    // Takes the claim; IsHeld tells whether this object got it (false while another holds it).
    OZProductClaim();
    // Gives the claim back when this object holds it.
    ~OZProductClaim();
    OZProductClaim(const OZProductClaim&) = delete;
    OZProductClaim& operator=(const OZProductClaim&) = delete;

    bool IsHeld() const { return _hClaim != nullptr; }

private:
    HANDLE _hClaim = nullptr;
};
