#include "WinGL/WinGLRegistry.h"

#include "WinGL/OZWinGL.h"
#include "WinGL/cpu/OZWinGLCPU.h"

namespace WINGL {

namespace {

struct BACKEND
{
    eAPI eId;
    CREATOR pfnCreate;   // null: not built into this program
    PROBE pfnProbe;      // null: never available
};

uint32_t ProbeCPU(eAPI)
{
    return 1;
}

OZWinGL* CreateCPU(eAPI, HWND arg_hWnd, uint32_t)
{
    return new OZWinGLCPU(arg_hWnd);
}

// One line per API id: its maker and its probe, both given the id (the six Direct3D 11 ids share
// one maker and one probe that read the feature level from it). The GPU back ends (OpenGL,
// Direct3D 9, 10 and 11) are not built into this program yet: they are unavailable and CreateWinGL
// gives nothing for them. Direct3D 9 is never probed: it is never chosen automatically, only by
// its id.
BACKEND s_aBackEnds[] = {
    {eAPI_CPU, CreateCPU, ProbeCPU},    {eAPI_OGL, nullptr, nullptr},       {eAPI_D3D09, nullptr, nullptr},
    {eAPI_D3D10, nullptr, nullptr},     {eAPI_D3D11FL91, nullptr, nullptr}, {eAPI_D3D11FL92, nullptr, nullptr},
    {eAPI_D3D11FL93, nullptr, nullptr}, {eAPI_D3D11FL10, nullptr, nullptr}, {eAPI_D3D11FL101, nullptr, nullptr},
    {eAPI_D3D11FL11, nullptr, nullptr},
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

// Scenes are built by the model readers, and only GPU back ends make scenes.
OZAutoInterface<I3dScene> OZWinGL::Load3dSceneFromStream(IStream*)
{
    return {};
}

OZAutoInterface<I3dScene> OZWinGL::Load3dScene(const OZStrW&)
{
    return {};
}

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

}   // namespace WINGL
