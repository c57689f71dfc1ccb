/*
 * Decides whether drawing would land on a graphics card or on the processor. The DXGI probe
 * fetches the first adapter's description and puts it through the flag, id and name tests; the
 * name test can also be called by itself with a plain name. The Wine check stands apart, for
 * callers that must not rely on an adapter's name. No answer is kept, so each probe loads the
 * library and makes a factory anew.
 */
#include "WinGL/WinGLHardware.h"

#include <cwctype>

namespace WINGL {

namespace {

// Microsoft's basic render driver (the rasterizer Windows gives a machine without a GPU driver).
constexpr UINT kBasicRenderVendor = 0x1414;
constexpr UINT kBasicRenderDevice = 0x8C;

OZStrW Lowered(const OZStrW& arg_sText)
{
    OZStrW s = arg_sText;
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

}   // namespace

bool _NamesSoftwareRenderer(const OZStrW& arg_sName)
{
    // Whole names only: a hardware driver may name its compiler ("AMD Radeon RX 6800 (navi21, LLVM
    // 15.0.6, ...)") or its library ("Mesa Intel(R) UHD Graphics 620").
    static const wchar_t* const kapszSoftware[] = {L"llvmpipe",
                                                   L"softpipe",
                                                   L"lavapipe",
                                                   L"swrast",
                                                   L"swiftshader",
                                                   L"software rasterizer",
                                                   L"basic render driver",
                                                   L"gdi generic"};
    // Only the name is lowered, so an entry of the list must be written in lower case or it can
    // never match.
    const OZStrW sName = Lowered(arg_sName);
    for (const wchar_t* psz : kapszSoftware)
    {
        // A match anywhere in the name counts: "llvmpipe (LLVM 15.0.6, 256 bits)" is found by its
        // first word.
        if (sName.find(psz) != OZStrW::npos)
            return true;
    }
    return false;
}

bool _IsSoftwareAdapter(const DXGI_ADAPTER_DESC1& arg_rsDesc)
{
    if (arg_rsDesc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE)
        return true;
    if (arg_rsDesc.VendorId == kBasicRenderVendor && arg_rsDesc.DeviceId == kBasicRenderDevice)
        return true;
    // One element more than Description has, and zeroed, so the name ends in a null even when the
    // adapter fills all 128.
    wchar_t szName[129] = {};
    for (size_t i = 0; i < 128 && arg_rsDesc.Description[i]; ++i)
        szName[i] = arg_rsDesc.Description[i];
    return _NamesSoftwareRenderer(szName);
}

uint32_t _DxgiOnHardware()
{
    // Looking up the library and its entry point at run time turns the absence of either into a
    // plain 0.
    HMODULE hLibrary = LoadLibraryW(L"dxgi.dll");
    if (!hLibrary)
        return 0;
    using CREATEFACTORY = HRESULT(WINAPI*)(REFIID, void**);
    const auto pfnCreate =
        reinterpret_cast<CREATEFACTORY>(reinterpret_cast<void*>(GetProcAddress(hLibrary, "CreateDXGIFactory1")));
    uint32_t nHardware = 0;
    IDXGIFactory1* piFactory = nullptr;
    if (pfnCreate && SUCCEEDED(pfnCreate(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&piFactory))) && piFactory)
    {
        IDXGIAdapter1* piAdapter = nullptr;
        if (piFactory->EnumAdapters1(0, &piAdapter) == S_OK && piAdapter)
        {
            DXGI_ADAPTER_DESC1 sDesc = {};
            if (SUCCEEDED(piAdapter->GetDesc1(&sDesc)) && !_IsSoftwareAdapter(sDesc))
                nHardware = 1;
            piAdapter->Release();
        }
        piFactory->Release();
    }
    // The adapter and the factory must be released before this, as their code lives in the library
    // being let go.
    FreeLibrary(hLibrary);
    return nHardware;
}

bool _RunsUnderWine()
{
    const HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and that of Windows does not. GetModuleHandleW adds no
    // reference, so there is nothing to free.
    return hNtdll && GetProcAddress(hNtdll, "wine_get_version");
}

}   // namespace WINGL
