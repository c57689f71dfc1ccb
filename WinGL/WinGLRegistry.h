#pragma once
// The per-id parts of the graphics layer in one place: which back end each API id makes and how
// each is probed (usable at all, and on a hardware device), and the effect, scene and model-reader
// factories. Ids whose back end is not built into this program report themselves unavailable and
// make nothing.
#include "WinGL/IWinGL.h"
#include "WinGL/WinGLTypes.h"

#include <windows.h>

#include <cstdint>

namespace WINGL {

class OZWinGL;

// A probe answers 1 when the back end of the id can be used on this machine.
using PROBE = uint32_t (*)(eAPI arg_eId);
// Makes the back end of the id (the creator's reference, initialised or not).
using CREATOR = OZWinGL* (*)(eAPI arg_eId, HWND arg_hWnd, uint32_t arg_b2D);

// A new back end of the id (the creator's reference, initialised or not), or null when the id
// names no back end built into this program.
OZWinGL* _NewBackEnd(eAPI arg_eId, HWND arg_hWnd, uint32_t arg_b2D);
// The probe of the id, or null when the id has none (never available).
PROBE _GetProbe(eAPI arg_eId);
// Replaces the probe of an id (tests observe which probes run); returns the previous one.
PROBE _ReplaceProbe(eAPI arg_eId, PROBE arg_pfnProbe);
// Replaces the probe of an id's device kind (1 hardware, 0 a software rasterizer); returns the
// previous one (null for an id never picked by itself).
PROBE _ReplaceHardwareProbe(eAPI arg_eId, PROBE arg_pfnProbe);

}   // namespace WINGL
