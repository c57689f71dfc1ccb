#include "WinGL/fx/OZCgStrategy.h"

#include "core/files/OZFileSystem.h"
#include "core/files/OZFindFile.h"
#include "core/files/OZResource.h"
#include "core/log/OZLog.h"
#include "core/text/OZBuffer.h"
#include "core/text/OZString.h"

#include <cstring>

namespace WINGL {

CGcontext OZCgStrategy::_cgContext = nullptr;
std::atomic<uint32_t> _nCgUseD3D09{0};
std::atomic<uint32_t> _nCgUseD3D10{0};
std::atomic<uint32_t> _nCgUseD3D11{0};

namespace {

const wchar_t* const kLoad = L"OZCgStrategy::Load";

// The context's latest listing, or "?" when it has none.
OZStrW Listing()
{
    const char* pszListing = cgGetLastListing(OZCgStrategy::_cgContext);
    if (!pszListing)
        return L"?";
    return OZString::MultiByteToWide(pszListing, OZString::kEncodingAnsi);
}

OZStrW Quoted(const OZStrW& arg_sName)
{
    return OZStrW(L"\"") + arg_sName + L"\"";
}

CGeffect CompileResource(const OZStrW& arg_sName)
{
    const OZStrW sResource = OZFileSystem::GetFileName(arg_sName, 0);
    const OZResource::BYTES oBytes = OZResource::LoadBytes(sResource, L"CFX");
    if (!oBytes.pData || oBytes.nSize == 0)
        return nullptr;
    // The runtime reads the source up to a zero byte, which the resource does not carry.
    OZBuffer oText(oBytes.nSize + 1, true);
    std::memcpy(oText.Data(), oBytes.pData, static_cast<size_t>(oBytes.nSize));
    CGeffect cgEffect = cgCreateEffect(OZCgStrategy::_cgContext, oText.DataAs<const char>(), nullptr);
    oText.Free();
    return cgEffect;
}

CGeffect CompileFile(const OZStrW& arg_sName)
{
    OZFindFile oFind(arg_sName + L".*");
    if (!oFind.IsValid())
        return nullptr;
    OZStrW sPath = OZFileSystem::GetFolder(arg_sName);
    if (!sPath.empty() && sPath.back() != L'\\')
        sPath += L"\\";
    sPath += oFind.GetData().cFileName;
    const std::string sAnsi = OZString::WideToMultiByte(sPath, OZString::kEncodingAnsi);
    return cgCreateEffectFromFile(OZCgStrategy::_cgContext, sAnsi.c_str(), nullptr);
}

}   // namespace

OZCgStrategy::OZCgStrategy(OZWinGL* arg_pOwner) : OZImplementation(arg_pOwner)
{
}

OZCgStrategy::~OZCgStrategy() = default;

uint32_t OZCgStrategy::Load(const OZStrW& arg_sName)
{
    if (arg_sName.empty())
        return 0;
    if (arg_sName.find(L":\\") != OZStrW::npos)
        _cgEffect = CompileFile(arg_sName);
    else
        _cgEffect = CompileResource(arg_sName);
    if (!_cgEffect)
    {
        OZLog::Write(0, OZStrW(L"_cgEffect -> Can't create Effect ") + Quoted(arg_sName) + L" - " + Listing(), kLoad,
                     __LINE__, OZLog::kError);
        return 0;
    }

    _cgTechnique = cgGetFirstTechnique(_cgEffect);
    if (!_cgTechnique)
    {
        OZLog::Write(0,
                     OZStrW(L"_cgTechnique = cgGetFirstTechnique(_cgEffect) -> Can't find any Technique for ") +
                         Quoted(arg_sName),
                     kLoad, __LINE__, OZLog::kError);
    }
    else
    {
        while (_cgTechnique && !cgValidateTechnique(_cgTechnique))
        {
            OZLog::Write(0,
                         OZStrW(L"funcCgValidateTechnique -> Can't validate Technique for ") + Quoted(arg_sName) +
                             L" - " + Listing(),
                         kLoad, __LINE__, OZLog::kWarning);
            _cgTechnique = cgGetNextTechnique(_cgTechnique);
        }
        if (!_cgTechnique)
            OZLog::Write(0, OZStrW(L"_cgTechnique -> Can't validate any Technique for ") + Quoted(arg_sName), kLoad,
                         __LINE__, OZLog::kError);
        else
        {
            CGpass cgPass = cgGetFirstPass(_cgTechnique);
            _cgVertexProgram = cgGetPassProgram(cgPass, CG_VERTEX_DOMAIN);
            _cgFragmentProgram = cgGetPassProgram(cgPass, CG_FRAGMENT_DOMAIN);
            _BindSamplers();
        }
    }

    if (!_cgTechnique)
    {
        OZLog::Write(0, L"_cgTechnique -> No 'cgTechnique' validated", kLoad, __LINE__, OZLog::kError);
        return 0;
    }
    return 1;
}

void OZCgStrategy::_BindSamplers()
{
    static const char* const s_apszUnits[6] = {"TEXUNIT0", "TEXUNIT1", "TEXUNIT2", "TEXUNIT3", "TEXUNIT4", "TEXUNIT5"};
    for (CGprogram cgProgram : {_cgVertexProgram, _cgFragmentProgram})
    {
        if (!cgProgram)
            continue;
        for (CGparameter p = cgGetFirstParameter(cgProgram, CG_GLOBAL); p; p = cgGetNextParameter(p))
        {
            const char* pszSemantic = cgGetParameterSemantic(p);
            if (!pszSemantic)
                continue;
            for (uint32_t i = 0; i < 6; ++i)
            {
                if (std::strcmp(pszSemantic, s_apszUnits[i]) == 0)
                    _acgSamplers[i] = p;
            }
        }
    }
}

CGbuffer OZCgStrategy::_CreateBuffer(const char* arg_pszName, uint64_t arg_nSize, uint32_t arg_nSelector)
{
    CGprogram cgProgram = arg_nSelector == 0 ? _cgVertexProgram : _cgFragmentProgram;
    if (!cgProgram)
        return nullptr;
    CGparameter cgParameter = cgGetNamedProgramParameter(cgProgram, CG_GLOBAL, arg_pszName);
    if (!cgParameter)
        return nullptr;
    CGbuffer cgBuffer = cgCreateBuffer(_cgContext, static_cast<int>(arg_nSize), nullptr, CG_BUFFER_USAGE_DYNAMIC_DRAW);
    if (cgBuffer)
        cgSetProgramBuffer(cgProgram, cgGetParameterBufferIndex(cgParameter), cgBuffer);
    return cgBuffer;
}

}   // namespace WINGL
