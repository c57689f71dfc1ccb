#pragma once
// What a load could not bring back, gathered for one message. While a load gathers (Begin .. End),
// the parts that fail add a line each (what, and why, as the log says it) instead of showing a box
// of their own; the loader shows the lines together once it is done. Outside a gathering Add answers
// false and the caller tells the user itself.
//
// Threads: UI thread only.
#include "core/text/OZStrW.h"

namespace OZLoadReport {

// Starts gathering; gatherings nest, and only the outermost End hands the lines over.
void Begin();
// Ends a gathering: the lines gathered, in order, at the outermost End (empty otherwise).
OZVector<OZStrW> End();
// Gathers the line: true while a gathering is open, false (nothing kept) otherwise.
bool Add(const OZStrW& arg_sLine);

}   // namespace OZLoadReport
