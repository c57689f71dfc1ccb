#pragma once
// The GDI+ flat API. Its headers need the COM property types, which the lean Windows header leaves
// out, so the order of these includes matters.
// clang-format off
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// clang-format on
