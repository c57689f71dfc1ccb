/*
 * Declares C-linkage calls that pair a context with a Direct3D 10 device, and load and bind
 * programs by handle alone.
 */
#pragma once
// Direct3D 10 calls of the effect runtime.
#include "cg/cg.h"

#include <d3d10.h>

#ifdef __cplusplus
extern "C"
{
#endif

    HRESULT cgD3D10SetDevice(CGcontext context, ID3D10Device* device);
    ID3D10Device* cgD3D10GetDevice(CGcontext context);
    void cgD3D10RegisterStates(CGcontext context);
    CGprofile cgD3D10GetLatestVertexProfile(void);
    CGprofile cgD3D10GetLatestPixelProfile(void);
    HRESULT cgD3D10LoadProgram(CGprogram program, UINT flags);
    // ID3D10Device::CreateInputLayout checks a vertex layout against signature bytes such as
    // these.
    ID3D10Blob* cgD3D10GetIASignatureByPass(CGpass pass);
    HRESULT cgD3D10BindProgram(CGprogram program);

#ifdef __cplusplus
}
#endif
