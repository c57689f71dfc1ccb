/*
 * Finds resources in one module and hands them out as a stream, as raw bytes or as a list of
 * names. Both loaders go through FindBytes; the first copies what it returns, the second passes
 * the module's own memory on. The lookups share _sModule, which a start-up object sets to the
 * process's main module, so a replacement must be set before resources are requested from it.
 */
#include "core/files/OZResource.h"

#include "core/system/OZStartupOrder.h"
#include "core/text/OZString.h"

#include <cstring>

HMODULE OZResource::_sModule = nullptr;

namespace {

// A start-up level applies to objects of class type: this one sets the handle at core's first level.
struct OZModuleAtStartup
{
    OZModuleAtStartup() { OZResource::_sModule = GetModuleHandleW(nullptr); }
} g_moduleAtStartup OZ_STARTUP(OZ_STARTUP_CORE_FIRST);

// The resource's bytes in the module; null when any step fails or the resource is empty.
const void* FindBytes(const OZStrW& arg_sName, const OZStrW& arg_sType, DWORD& arg_rnSize)
{
    arg_rnSize = 0;
    HMODULE hModule = OZResource::_sModule;
    if (arg_sName.empty() || arg_sType.empty() || !hModule)
        return nullptr;
    HRSRC hInfo = FindResourceW(hModule, arg_sName.c_str(), arg_sType.c_str());
    if (!hInfo)
        return nullptr;
    const DWORD nSize = SizeofResource(hModule, hInfo);
    // An empty resource is not loaded, so a caller that gets a pointer also gets a size above
    // zero.
    HGLOBAL hData = nSize ? LoadResource(hModule, hInfo) : nullptr;
    const void* pData = hData ? LockResource(hData) : nullptr;
    if (!pData)
        return nullptr;
    arg_rnSize = nSize;
    return pData;
}

BOOL CALLBACK AddName(HMODULE, LPCWSTR, LPWSTR arg_pszName, LONG_PTR arg_nParam)
{
    OZVector<OZStrW>& rvsNames = *reinterpret_cast<OZVector<OZStrW>*>(arg_nParam);
    // The system passes either a text or a number stored in the pointer itself; reading a number
    // as text would access an invalid address. The number 101 becomes "#101", a form that
    // FindResourceW accepts.
    if (IS_INTRESOURCE(arg_pszName))
        rvsNames.push_back(L"#" +
                           OZString::UIntToStr(static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(arg_pszName)), 10));
    else
        rvsNames.push_back(arg_pszName);
    return TRUE;
}

}   // namespace

OZAutoInterface<IStream> OZResource::LoadStream(const OZStrW& arg_sName, const OZStrW& arg_sType)
{
    DWORD nSize = 0;
    const void* pData = FindBytes(arg_sName, arg_sType, nSize);
    if (!pData)
        return OZAutoInterface<IStream>();
    HGLOBAL hCopy = GlobalAlloc(GMEM_MOVEABLE, nSize);
    if (!hCopy)
        return OZAutoInterface<IStream>();
    void* pCopy = GlobalLock(hCopy);
    if (!pCopy)
    {
        GlobalFree(hCopy);
        return OZAutoInterface<IStream>();
    }
    std::memcpy(pCopy, pData, nSize);
    GlobalUnlock(hCopy);
    IStream* pStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(hCopy, TRUE, &pStream)) || !pStream)
    {
        // The stream takes the block over only when its creation succeeds, so on failure the block
        // is still owned here.
        GlobalFree(hCopy);
        return OZAutoInterface<IStream>();
    }
    OZAutoInterface<IStream> piStream(pStream);
    pStream->Release();   // the smart pointer holds the only reference
    return piStream;
}

OZResource::BYTES OZResource::LoadBytes(const OZStrW& arg_sName, const OZStrW& arg_sType)
{
    DWORD nSize = 0;
    const void* pData = FindBytes(arg_sName, arg_sType, nSize);
    return pData ? BYTES{pData, nSize} : BYTES{nullptr, 0};
}

OZVector<OZStrW> OZResource::EnumNames(const OZStrW& arg_sType)
{
    OZVector<OZStrW> vsNames;
    if (arg_sType.empty() || !_sModule)
        return vsNames;
    EnumResourceNamesW(_sModule, arg_sType.c_str(), &AddName, reinterpret_cast<LONG_PTR>(&vsNames));
    return vsNames;
}
