#include "WinGL/WinGLRegistry.h"

#include "WinGL/OZParser3DS.h"
#include "WinGL/OZWinGL.h"
#include "WinGL/WinGLHardware.h"
#include "WinGL/cpu/OZWinGLCPU.h"
#include "WinGL/d3d09/OZWinGLD3D09.h"
#include "WinGL/d3d10/OZWinGLD3D10.h"
#include "WinGL/d3d11/OZWinGLD3D11.h"
#include "WinGL/ogl/OZWinGLOGL.h"

namespace WINGL {

namespace {

struct BACKEND
{
    eAPI eId;
    CREATOR pfnCreate;   // null: not built into this program
    PROBE pfnProbe;      // null: never available
    PROBE pfnHardware;   // 1 when its device is hardware (or it needs none); null: never picked by itself
};

uint32_t ProbeCPU(eAPI)
{
    return 1;
}

OZWinGL* CreateCPU(eAPI, HWND arg_hWnd, uint32_t)
{
    return new OZWinGLCPU(arg_hWnd);
}

OZWinGL* CreateOGL(eAPI, HWND arg_hWnd, uint32_t arg_b2D)
{
    return new OZWinGLOGL(arg_hWnd, arg_b2D);
}

uint32_t ProbeOGL(eAPI)
{
    return OZWinGLOGL::IsAvailable();
}

// A machine's devices do not change while the program runs: each is asked about once, as each answer
// makes a device context.
uint32_t ProbeOGLHardware(eAPI)
{
    static const uint32_t s_bHardware = OZWinGLOGL::IsOnHardware();
    return s_bHardware;
}

// Direct3D 10 and 11 make their devices on the first adapter; under Wine that adapter's name is a
// guess and the device draws through the system's OpenGL, whose renderer tells what it is.
uint32_t ProbeDxgiHardware(eAPI)
{
    static const uint32_t s_bHardware = _DxgiOnHardware() && (!_RunsUnderWine() || ProbeOGLHardware(eAPI_OGL)) ? 1 : 0;
    return s_bHardware;
}

// Direct3D 11: the six ids share one maker and one probe, each asking for exactly the feature level
// its id names.
D3D_FEATURE_LEVEL D3D11Level(eAPI arg_eId)
{
    switch (arg_eId)
    {
    case eAPI_D3D11FL91: return D3D_FEATURE_LEVEL_9_1;
    case eAPI_D3D11FL92: return D3D_FEATURE_LEVEL_9_2;
    case eAPI_D3D11FL93: return D3D_FEATURE_LEVEL_9_3;
    case eAPI_D3D11FL10: return D3D_FEATURE_LEVEL_10_0;
    case eAPI_D3D11FL101: return D3D_FEATURE_LEVEL_10_1;
    default: return D3D_FEATURE_LEVEL_11_0;
    }
}

OZWinGL* CreateD3D11(eAPI arg_eId, HWND arg_hWnd, uint32_t arg_b2D)
{
    return new OZWinGLD3D11(D3D11Level(arg_eId), arg_hWnd, arg_b2D);
}

uint32_t ProbeD3D11(eAPI arg_eId)
{
    return OZWinGLD3D11::IsAvailable(D3D11Level(arg_eId));
}

OZWinGL* CreateD3D09(eAPI, HWND arg_hWnd, uint32_t arg_b2D)
{
    return new OZWinGLD3D09(arg_hWnd, arg_b2D);
}

// Direct3D 9 is never chosen automatically, only by its id.
uint32_t ProbeD3D09(eAPI)
{
    return OZWinGLD3D09::IsAvailable();
}

OZWinGL* CreateD3D10(eAPI, HWND arg_hWnd, uint32_t arg_b2D)
{
    return new OZWinGLD3D10(arg_hWnd, arg_b2D);
}

uint32_t ProbeD3D10(eAPI)
{
    return OZWinGLD3D10::IsAvailable();
}

// One line per API id: its maker, its probe and the probe of its device's kind, all given the id.
BACKEND s_aBackEnds[] = {
    {eAPI_CPU, CreateCPU, ProbeCPU, ProbeCPU},
    {eAPI_OGL, CreateOGL, ProbeOGL, ProbeOGLHardware},
    {eAPI_D3D09, CreateD3D09, ProbeD3D09, nullptr},
    {eAPI_D3D10, CreateD3D10, ProbeD3D10, ProbeDxgiHardware},
    {eAPI_D3D11FL91, CreateD3D11, ProbeD3D11, ProbeDxgiHardware},
    {eAPI_D3D11FL92, CreateD3D11, ProbeD3D11, ProbeDxgiHardware},
    {eAPI_D3D11FL93, CreateD3D11, ProbeD3D11, ProbeDxgiHardware},
    {eAPI_D3D11FL10, CreateD3D11, ProbeD3D11, ProbeDxgiHardware},
    {eAPI_D3D11FL101, CreateD3D11, ProbeD3D11, ProbeDxgiHardware},
    {eAPI_D3D11FL11, CreateD3D11, ProbeD3D11, ProbeDxgiHardware},
};

BACKEND* FindBackEnd(eAPI arg_eId)
{
    for (BACKEND& rBackEnd : s_aBackEnds)
    {
        if (rBackEnd.eId == arg_eId)
            return &rBackEnd;
    }
    return nullptr;
}

}   // namespace

OZWinGL* _NewBackEnd(eAPI arg_eId, HWND arg_hWnd, uint32_t arg_b2D)
{
    const BACKEND* pBackEnd = FindBackEnd(arg_eId);
    return pBackEnd && pBackEnd->pfnCreate ? pBackEnd->pfnCreate(arg_eId, arg_hWnd, arg_b2D) : nullptr;
}

PROBE _GetProbe(eAPI arg_eId)
{
    const BACKEND* pBackEnd = FindBackEnd(arg_eId);
    return pBackEnd ? pBackEnd->pfnProbe : nullptr;
}

PROBE _ReplaceProbe(eAPI arg_eId, PROBE arg_pfnProbe)
{
    BACKEND* pBackEnd = FindBackEnd(arg_eId);
    if (!pBackEnd)
        return nullptr;
    const PROBE pfnOld = pBackEnd->pfnProbe;
    pBackEnd->pfnProbe = arg_pfnProbe;
    return pfnOld;
}

PROBE _ReplaceHardwareProbe(eAPI arg_eId, PROBE arg_pfnProbe)
{
    BACKEND* pBackEnd = FindBackEnd(arg_eId);
    if (!pBackEnd)
        return nullptr;
    const PROBE pfnOld = pBackEnd->pfnHardware;
    pBackEnd->pfnHardware = arg_pfnProbe;
    return pfnOld;
}

// Scenes are built by the model readers, and only GPU back ends make scenes.
// GCC 12 follows the reader's inlined Release into the virtual base's deletion and reports a free at
// an offset (the address adjusted to the complete object is what is freed): a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
OZAutoInterface<I3dScene> OZWinGL::Load3dSceneFromStream(IStream* arg_piStream)
{
    OZParser3DS* pReader = OZParser3DS::CreateFromStream(OZAutoInterface<IStream>(arg_piStream), L".3ds");
    if (!pReader)
        return {};
    OZAutoInterface<I3dScene> piScene = Create3dScene();
    if (piScene)
        piScene->SetSurfaceServer(GetSurfaceServer());
    pReader->Parse(piScene.PObject());
    pReader->Release();
    return piScene;
}

OZAutoInterface<I3dScene> OZWinGL::Load3dScene(const OZStrW& arg_sPath)
{
    OZParser3DS* pReader = OZParser3DS::CreateFromFile(arg_sPath);
    if (!pReader)
        return {};
    OZAutoInterface<I3dScene> piScene = Create3dScene();
    pReader->Parse(piScene.PObject());
    pReader->Release();
    return piScene;
}
#pragma GCC diagnostic pop

OZAutoInterface<IWinGL> CreateWinGL(eAPI arg_eId, HWND arg_hWnd, uint32_t arg_b2D)
{
    OZWinGL* pBackEnd = _NewBackEnd(arg_eId, arg_hWnd, arg_b2D);
    if (!pBackEnd)
        return {};
    if (!pBackEnd->IsValid())
    {
        pBackEnd->Release();
        return {};
    }
    OZAutoInterface<IWinGL> piBackEnd(pBackEnd);
    pBackEnd->Release();
    return piBackEnd;
}

uint32_t IsAvailable(eAPI arg_eId)
{
    const PROBE pfnProbe = _GetProbe(arg_eId);
    return pfnProbe && pfnProbe(arg_eId) ? 1 : 0;
}

eAPI FirstAvailable(const eAPI arg_aeList[], uint32_t arg_nCount)
{
    if (!arg_aeList)
        return eAPI_None;
    for (uint32_t i = 0; i < arg_nCount; ++i)
    {
        if (IsAvailable(arg_aeList[i]))
            return arg_aeList[i];
    }
    return eAPI_None;
}

eAPI FirstOnHardware(const eAPI arg_aeList[], uint32_t arg_nCount)
{
    if (!arg_aeList)
        return eAPI_None;
    for (uint32_t i = 0; i < arg_nCount; ++i)
    {
        const BACKEND* pBackEnd = FindBackEnd(arg_aeList[i]);
        // The device's kind first: on a software rasterizer no device need be made at all.
        if (pBackEnd && pBackEnd->pfnHardware && pBackEnd->pfnHardware(arg_aeList[i]) && IsAvailable(arg_aeList[i]))
            return arg_aeList[i];
    }
    return eAPI_None;
}

}   // namespace WINGL
