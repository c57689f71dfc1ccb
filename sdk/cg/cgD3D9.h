#pragma once
// Direct3D 9 calls of the effect runtime. The calls name no context, as the API has it: the device
// set is the one the calling thread's next programs are made on; each program keeps its own.
#include "cg/cg.h"

#include <d3d9.h>

#ifdef __cplusplus
extern "C"
{
#endif

    HRESULT cgD3D9SetDevice(IDirect3DDevice9* device);
    IDirect3DDevice9* cgD3D9GetDevice(void);
    void cgD3D9RegisterStates(CGcontext context);
    CGprofile cgD3D9GetLatestVertexProfile(void);
    CGprofile cgD3D9GetLatestPixelProfile(void);
    // Shadowing and assembly flags are accepted and ignored.
    HRESULT cgD3D9LoadProgram(CGprogram program, BOOL paramShadowing, DWORD assemFlags);
    // Binds the program and uploads its constant buffers to the constant registers.
    HRESULT cgD3D9BindProgram(CGprogram program);
    HRESULT cgD3D9SetTexture(CGparameter parameter, IDirect3DBaseTexture9* texture);

#ifdef __cplusplus
}
#endif
