#pragma once
// Start-up order of the program's own globals.
//
// Everything the program keeps for the whole run (the default name context, the handler registry,
// the settings store, the log file, the localisation tables, the undo history, the module handle,
// the CPU feature mask, the skin registries, the MIDI-learn table, ...) exists with its start value
// before any entry function runs, both in Norvane.exe and when a host loads Norvane.dll, and is
// destroyed after the entry function has returned, in the reverse order.
//
// C++ leaves the order of dynamic initialisation between source files open, so a global whose
// constructor does work (a map, a text, a critical section, a query of the system) is given a
// start-up level here. Levels run in ascending order before every unmarked global (so a test
// program's own globals, and anything else, already see them), and are destroyed in reverse.
//
// How a subsystem adds its globals:
//   1. Define the global in the source file of the class that owns it and mark its definition
//          OZStrW OZLoc::_sFolder OZ_STARTUP(OZ_STARTUP_CORE);
//          OZVector<OZVector<OZControl*>> OZMIDI::_sLearnTable OZ_STARTUP(OZ_STARTUP_RACK)(16384);
//      with its subsystem's level. Globals of one level must not read each other while they are
//      built (their order across files is open); one that does uses its level + 1 to + 9.
//      A level applies to objects of class type only. A number or handle that takes its value at
//      start-up (the module handle, the CPU feature mask, the start tick) is a constant-initialised
//      global that a small class-type object defined beside it sets at the level:
//          HMODULE OZResource::_sModule = nullptr;
//          struct OZModuleAtStartup { OZModuleAtStartup() { OZResource::_sModule = GetModuleHandleW(nullptr); } }
//              g_moduleAtStartup OZ_STARTUP(OZ_STARTUP_CORE_FIRST);
//      Hash maps start with 8 buckets (the map's constructor argument) and a maximum load factor of 1.
//   2. A global with a constant initialiser (a number, a null pointer, a table of constant texts) is
//      ready when the module is loaded and needs no level.
//   3. A global whose constructor only has a side effect and whose file nothing else refers to is
//      dropped by the linker from programs that link the static library (a setter defined beside the
//      global it sets is kept with it): give such a file an anchor
//          OZ_STARTUP_ANCHOR(OZSystemNewHandler)
//      and add one line for it to the list in core/system/OZStartupOrder.cpp.
//   4. Start-up code runs under the loader lock when the DLL is loaded: it creates no thread and no
//      window, loads no library and waits for nothing. It does not log (the log opens later) and does
//      not use the standard streams (they are built at an unmarked level).
//   5. Destructors of globals run after the entry function has returned: they release what they own
//      and call nothing of a level built after their own (already destroyed).

// Levels, one range per subsystem in the order of building.
#define OZ_STARTUP_CORE_FIRST 1000   // process facts that every later level may read
#define OZ_STARTUP_CORE 1100         // core registries, stores, tables and the undo history
#define OZ_STARTUP_AUDIO 1200
#define OZ_STARTUP_GRAPHICS 1300
#define OZ_STARTUP_GUI 1400
#define OZ_STARTUP_CONTROLS 1500
#define OZ_STARTUP_RACK 1600
#define OZ_STARTUP_DEVICES 1700
#define OZ_STARTUP_PLUGINS 1800
#define OZ_STARTUP_APP 1900

// Marks a global's definition with its start-up level.
#define OZ_STARTUP(arg_level) __attribute__((init_priority(arg_level)))

// Keeps a file whose globals nothing refers to in every program (see step 3 above).
#define OZ_STARTUP_ANCHOR(arg_name) extern "C" const int OZStartupAnchor_##arg_name = 1;
