#pragma once
// The GDI+ flat API. Its headers need the COM property types, which the lean Windows header leaves
// out.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
