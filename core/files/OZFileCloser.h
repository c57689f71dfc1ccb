#pragma once
// Closes files on a worker thread: the last close of a large delete-on-close file (a long take's
// working copy) frees its blocks in the closing thread, tens of milliseconds a file, and a paste or
// undo that lets several such files go would otherwise hold the window that long. The worker runs
// while files wait and ends when none is left; a file is closed by it exactly as Close closes it.
#include <cstdint>

class OZFile;

namespace OZFileCloser {

// Takes the file over (arg_rFile is closed when this returns) and closes it on the worker; here,
// at once, when no worker can be started.
void CloseLater(OZFile& arg_rFile);

// Returns true once every file handed over before the call is closed (what the closes delete is
// gone); false, logged, when that took longer than the limit: a close stuck in the system never
// holds its waiter for good.
bool Wait(uint32_t arg_nMilliseconds = 10000);

}   // namespace OZFileCloser
