#pragma once
// Resources inside the program's module: effect sources, the 3DS model, the meter font, images.
// Names and types are texts; a numeric name or type is written "#<number>" (as "#10" for RCDATA).
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <windows.h>
#include <objidl.h>

#include <cstdint>

class OZResource
{
public:
    struct BYTES
    {
        const void* pData;
        uint64_t nSize;
    };

    // The module resources are found in (and window classes registered with); the process's main
    // module until replaced (the plug-in DLL sets its own module when it is loaded).
    static void SetModule(HMODULE arg_hModule) { _sModule = arg_hModule; }
    static HMODULE GetModule() { return _sModule; }

    // A new stream over a copy of the resource's bytes (the stream frees its memory when released);
    // empty on an empty name or type, no module, or any failure.
    static OZAutoInterface<IStream> LoadStream(const OZStrW& arg_sName, const OZStrW& arg_sType);
    // The resource's own bytes in the loaded module, valid while it stays loaded; {null, 0} on failure.
    static BYTES LoadBytes(const OZStrW& arg_sName, const OZStrW& arg_sType);
    // The names of the module's resources of the type in the system's order; numeric ones as "#<number>".
    static OZVector<OZStrW> EnumNames(const OZStrW& arg_sType);

    static HMODULE _sModule;
};
