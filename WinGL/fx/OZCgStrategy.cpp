/*
 * Loads a Cg effect from a file or a resource and readies its programs, samplers and constant
 * buffers for a back end. Load first asks the shared OZCgDevice for an effect already compiled
 * from the same source, and compiles and stores one only when there is none. It then settles on
 * the first technique that validates and takes the programs of its first pass. The buffer methods
 * work on those programs, so they need a successful Load before them.
 */
#include "WinGL/fx/OZCgStrategy.h"

#include "core/files/OZFileSystem.h"
#include "core/files/OZFindFile.h"
#include "core/files/OZResource.h"
#include "core/log/OZLog.h"
#include "core/text/OZBuffer.h"
#include "core/text/OZString.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <iterator>

namespace WINGL {

std::atomic<uint32_t> _nCgUseD3D09{0};
std::atomic<uint32_t> _nCgUseD3D10{0};
std::atomic<uint32_t> _nCgUseD3D11{0};

namespace {

const wchar_t* const kLoad = L"OZCgStrategy::Load";

// The context's latest listing, or "?" when it has none.
OZStrW Listing(CGcontext arg_cgContext)
{
    const char* pszListing = cgGetLastListing(arg_cgContext);
    if (!pszListing)
        return L"?";
    return OZString::MultiByteToWide(pszListing, OZString::kEncodingAnsi);
}

OZStrW Quoted(const OZStrW& arg_sName)
{
    return OZStrW(L"\"") + arg_sName + L"\"";
}

// Names compare without regard to case (resources and Windows file names alike).
std::string KeyText(const OZStrW& arg_s)
{
    OZStrW s = arg_s;
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towupper(c));
    return OZString::WideToMultiByte(s, OZString::kEncodingUtf8);
}

}   // namespace

OZCgStrategy::OZCgStrategy(OZWinGL* arg_pOwner) : OZImplementation(arg_pOwner)
{
}

// The effect is given back before the device state, because the last Release deletes that state
// together with its context.
OZCgStrategy::~OZCgStrategy()
{
    if (!_pDevice)
        return;
    if (_cgEffect)
        _pDevice->ReleaseEffect(_cgEffect);
    _pDevice->Release();
}

// Joins the shared state of the device. When it returns true, the state is new and _cgContext is
// null: the caller must make a context and hand it over through _SetContext before Load.
bool OZCgStrategy::_UseDevice(const void* arg_pDevice)
{
    bool bFirst = false;
    _pDevice = OZCgDevice::Acquire(arg_pDevice, bFirst);
    _cgContext = _pDevice->GetContext();
    return bFirst;
}

void OZCgStrategy::_SetContext(CGcontext arg_cgContext, OZCgDevice::DETACH arg_pfnDetach)
{
    _pDevice->_SetContext(arg_cgContext, arg_pfnDetach);
    _cgContext = arg_cgContext;
}

// Returns 1 when a technique is ready and 0 otherwise. An empty name changes nothing, but any
// other call drops the current effect first, so a failed load leaves the strategy without the old
// one.
uint32_t OZCgStrategy::Load(const OZStrW& arg_sName)
{
    if (arg_sName.empty())
        return 0;
    // Giving the effect back before looking it up again costs no compile: for an unchanged source
    // the count goes from 1 to 0, the effect stays as the current one of its key, and UseEffect
    // raises it to 1 again.
    if (_cgEffect && _pDevice)
        _pDevice->ReleaseEffect(_cgEffect);
    _cgEffect = nullptr;
    _cgTechnique = nullptr;
    _cgVertexProgram = _cgFragmentProgram = nullptr;
    std::fill(std::begin(_acgSamplers), std::end(_acgSamplers), nullptr);

    // The source's key: its resource name or its file; a file's version is its time and size, so
    // that a file changed on disk is compiled again. A compiled source is shared on the device.
    std::string sKey, sVersion;
    OZResource::BYTES oBytes = {};
    std::string sPath;
    // A colon followed by a backslash marks a path with a drive; any other name is looked up as a
    // resource. If neither is found, sKey stays empty, nothing is compiled and the error below is
    // logged.
    if (arg_sName.find(L":\\") != OZStrW::npos)
    {
        // The name comes without its extension, so the first file that matches with any extension
        // is taken.
        OZFindFile oFind(arg_sName + L".*");
        if (oFind.IsValid())
        {
            OZStrW sFound = OZFileSystem::GetFolder(arg_sName);
            if (!sFound.empty() && sFound.back() != L'\\')
                sFound += L"\\";
            sFound += oFind.GetData().cFileName;
            sPath = OZString::WideToMultiByte(sFound, OZString::kEncodingAnsi);
            const WIN32_FIND_DATAW& rData = oFind.GetData();
            // The prefix keeps a file and a resource of the same name apart in the shared map. A
            // resource keeps an empty version, as it can't change while the program runs.
            sKey = "FILE:" + KeyText(sFound);
            sVersion = std::to_string(rData.ftLastWriteTime.dwHighDateTime) + ":" +
                       std::to_string(rData.ftLastWriteTime.dwLowDateTime) + "|" + std::to_string(rData.nFileSizeHigh) +
                       ":" + std::to_string(rData.nFileSizeLow);
        }
    }
    else
    {
        const OZStrW sResource = OZFileSystem::GetFileName(arg_sName, 0);
        oBytes = OZResource::LoadBytes(sResource, L"CFX");
        if (oBytes.pData && oBytes.nSize != 0)
            sKey = "CFX:" + KeyText(sResource);
    }
    if (!sKey.empty() && _pDevice)
        _cgEffect = _pDevice->UseEffect(sKey, sVersion);
    if (!_cgEffect && !sKey.empty())
    {
        if (!sPath.empty())
            _cgEffect = cgCreateEffectFromFile(_cgContext, sPath.c_str(), nullptr);
        else
        {
            // The runtime reads the source up to a zero byte, which the resource does not carry.
            OZBuffer oText(oBytes.nSize + 1, true);
            std::memcpy(oText.Data(), oBytes.pData, static_cast<size_t>(oBytes.nSize));
            _cgEffect = cgCreateEffect(_cgContext, oText.DataAs<const char>(), nullptr);
            oText.Free();
        }
        if (_cgEffect && _pDevice)
            _pDevice->KeepEffect(sKey, sVersion, _cgEffect);
    }
    if (!_cgEffect)
    {
        OZLog::Write(0, OZStrW(L"_cgEffect -> Can't create Effect ") + Quoted(arg_sName) + L" - " + Listing(_cgContext),
                     kLoad, __LINE__, OZLog::kError);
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
        // Techniques are tried in the order of the effect, and the first one the device can run
        // wins. Each refusal is only a warning, since a simpler technique may follow.
        while (_cgTechnique && !cgValidateTechnique(_cgTechnique))
        {
            OZLog::Write(0,
                         OZStrW(L"funcCgValidateTechnique -> Can't validate Technique for ") + Quoted(arg_sName) +
                             L" - " + Listing(_cgContext),
                         kLoad, __LINE__, OZLog::kWarning);
            _cgTechnique = cgGetNextTechnique(_cgTechnique);
        }
        if (!_cgTechnique)
            OZLog::Write(0, OZStrW(L"_cgTechnique -> Can't validate any Technique for ") + Quoted(arg_sName), kLoad,
                         __LINE__, OZLog::kError);
        else
        {
            // Only the first pass is used; programs of further passes are not looked at.
            CGpass cgPass = cgGetFirstPass(_cgTechnique);
            _cgVertexProgram = cgGetPassProgram(cgPass, CG_VERTEX_DOMAIN);
            _cgFragmentProgram = cgGetPassProgram(cgPass, CG_FRAGMENT_DOMAIN);
            _BindSamplers();
        }
    }

    // The effect stays held after this failure. The next Load or the destructor gives it back.
    if (!_cgTechnique)
    {
        OZLog::Write(0, L"_cgTechnique -> No 'cgTechnique' validated", kLoad, __LINE__, OZLog::kError);
        return 0;
    }
    return 1;
}

// Finds the sampler parameters by semantic: a parameter marked TEXUNIT2 goes to _acgSamplers[2].
// Slots that no parameter claims stay null from Load. The fragment program is searched last, so it
// wins when both programs name the same unit.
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

// Makes a dynamic buffer and binds it to the slot of the named parameter. Selector 0 means the
// vertex program, any other value the fragment program. It returns null when the program or the
// parameter is missing, so callers must expect that for effects that don't declare the block.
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

// Binds an existing buffer again. Strategies on one device can share an effect and so its
// programs, and a program holds one buffer per slot, so another strategy may have put its own
// there. Missing parameters and null buffers are skipped.
void OZCgStrategy::_AttachBuffer(const char* arg_pszName, uint32_t arg_nSelector, CGbuffer arg_cgBuffer)
{
    CGprogram cgProgram = arg_nSelector == 0 ? _cgVertexProgram : _cgFragmentProgram;
    CGparameter cgParameter = cgProgram ? cgGetNamedProgramParameter(cgProgram, CG_GLOBAL, arg_pszName) : nullptr;
    if (cgParameter && arg_cgBuffer)
        cgSetProgramBuffer(cgProgram, cgGetParameterBufferIndex(cgParameter), arg_cgBuffer);
}

}   // namespace WINGL
