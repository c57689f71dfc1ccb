#pragma once
// Static services about the machine and the process.
#include "core/OZStrW.h"

#include <cstdint>

class OZSystem
{
public:
    // Never returns: tells the user and ends the process with exit code -1. Every failed allocation
    // of the program ends here (operator new's handler is set at start-up).
    [[noreturn]] static void OutOfMemory();
    // Routes operator new's failure to OutOfMemory.
    static void InstallNewHandler();
};
