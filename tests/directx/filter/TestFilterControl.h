#pragma once
// The test DirectShow filter's class and what a test reads back through the module's exports.
#include <cstdint>

// The filter class that the DirectX host creates.
#define TESTFILTER_CLSID_TEXT L"{00000008-0F56-11D2-9887-00A0C969725B}"
#define TESTFILTER_NAME L"Norvane Test Filter"

// How many of the module's COM objects (class factories, filters, pins, enumerators) are alive.
typedef int32_t (*PFNTESTFILTEROBJECTS)();
// How many filters were created since the module was loaded.
typedef int32_t (*PFNTESTFILTERSCREATED)();
// Makes the filters' pin and media type enumerators endless (non-zero) or ordinary (0).
typedef void (*PFNTESTFILTERENDLESS)(int32_t arg_bEndless);
