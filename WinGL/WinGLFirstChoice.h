#pragma once
// The back ends a program picks from by itself when no choice is stored, best first: Direct3D 11 at
// levels 11.0, 10.1 and 10.0, Direct3D 10, OpenGL, Direct3D 9 (the first that FirstOnHardware finds);
// where none is on a hardware device, the CPU back end.
#include "WinGL/IWinGL.h"
#include "WinGL/WinGLTypes.h"

#include <cstdint>

namespace WINGL {

inline constexpr eAPI g_aeFirstChoice[] = {eAPI_D3D11FL11, eAPI_D3D11FL101, eAPI_D3D11FL10,
                                           eAPI_D3D10,     eAPI_OGL,        eAPI_D3D09};
inline constexpr uint32_t g_nFirstChoices = sizeof(g_aeFirstChoice) / sizeof(g_aeFirstChoice[0]);
// A software rasterizer costs more than a core to draw the window; the CPU back end always starts.
inline constexpr eAPI g_eLastChoice = eAPI_CPU;

// The back end a start without a stored choice takes. Probing can take seconds (a first device).
inline eAPI FirstChoice()
{
    const eAPI eFirst = FirstOnHardware(g_aeFirstChoice, g_nFirstChoices);
    return eFirst != eAPI_None ? eFirst : g_eLastChoice;
}

}   // namespace WINGL
