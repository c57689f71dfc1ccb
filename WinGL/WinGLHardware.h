#pragma once
// What tells a hardware device from a software rasterizer, for the program's own pick of a back end:
// a software rasterizer draws on the processor, with threads of its own that cost the process more
// than the CPU back end does.
#include "core/text/OZStrW.h"

#include <windows.h>

#include <dxgi.h>

#include <cstdint>

namespace WINGL {

// True when a vendor's, renderer's or adapter's name is that of a software rasterizer (Mesa's
// llvmpipe, softpipe, swrast and lavapipe, SwiftShader, Microsoft's basic render driver and its
// generic OpenGL), in any case.
bool _NamesSoftwareRenderer(const OZStrW& arg_sName);
// True when a DXGI adapter is a software one: flagged so, Microsoft's basic render driver by its ids,
// or named as a software rasterizer.
bool _IsSoftwareAdapter(const DXGI_ADAPTER_DESC1& arg_rsDesc);
// 1 when the first DXGI adapter, the one the Direct3D 10 and 11 devices are made on, is no software
// one; 0 also when there is none.
uint32_t _DxgiOnHardware();
// True under Wine, whose Direct3D draws through the system's OpenGL and names its adapter after a
// guessed card: there only OpenGL's renderer tells whether Direct3D's device is hardware.
bool _RunsUnderWine();

}   // namespace WINGL
