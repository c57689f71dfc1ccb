#pragma once
// Direct3D 11 calls of the effect runtime: a device attached per context, programs created on it.
#include "cg/cg.h"

#include <d3d11.h>

#ifdef __cplusplus
extern "C"
{
#endif

    // Attaches the device (null detaches it); S_OK on success.
    HRESULT cgD3D11SetDevice(CGcontext context, ID3D11Device* device);
    ID3D11Device* cgD3D11GetDevice(CGcontext context);
    void cgD3D11RegisterStates(CGcontext context);
    CGprofile cgD3D11GetLatestVertexProfile(void);
    CGprofile cgD3D11GetLatestPixelProfile(void);
    HRESULT cgD3D11LoadProgram(CGprogram program, UINT flags);
    // The vertex program's compiled code of the pass, for the input layout; null without one.
    ID3DBlob* cgD3D11GetIASignatureByPass(CGpass pass);
    // Binds the program and its constant buffers on the device's immediate context.
    HRESULT cgD3D11BindProgram(CGprogram program);

#ifdef __cplusplus
}
#endif
