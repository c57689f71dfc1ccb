/*
 * Runs one Cg effect on a Direct3D 9 device. The constructor obtains the device's Cg context and
 * counts the strategy, Load creates the two shaders and the vertex declaration, and SetTextures
 * and BindPrograms then put them to use. Those two work on samplers, programs and a declaration
 * that are null before Load, so Load has to succeed first.
 */
#include "WinGL/fx/OZCgStrategyD3D09.h"

#include "WinGL/ISurface.h"
#include "cg/cgD3D9.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"

namespace WINGL {

namespace {

OZStrW ProfileName(CGprofile arg_eProfile)
{
    return OZString::MultiByteToWide(cgGetProfileString(arg_eProfile), OZString::kEncodingAnsi);
}

}   // namespace

OZCgStrategyD3D09::OZCgStrategyD3D09(OZWinGL* arg_pOwner, ICgHostD3D09& arg_rHost)
    : OZCgStrategy(arg_pOwner), _riWinGL(arg_rHost)
{
    _bValid = _Init();
}

uint32_t OZCgStrategyD3D09::_Init()
{
    const wchar_t* const kSource = L"OZCgStrategyD3D09::_Init";
    // The device's first strategy makes its context and attaches it; later ones find both.
    if (_UseDevice(&_riWinGL.Device()))
    {
        CGcontext cgContext = cgCreateContext();
        if (!cgContext)
            OZLog::Write(0, L"_cgContext = cgCreateContext() -> Can't create Cg-context for D3D09", kSource, __LINE__,
                         OZLog::kError);
        else
        {
            // The context is handed over before the device is set, so its detach call is in place
            // even if setting the device fails.
            _SetContext(cgContext, [](CGcontext) { cgD3D9SetDevice(nullptr); });
            if (cgD3D9SetDevice(&_riWinGL.Device()) != D3D_OK)
                OZLog::Write(0, L"cgD3D9SetDevice(&_riWinGL.Device()) == D3D_OK -> Can't set Device for D3D09", kSource,
                             __LINE__, OZLog::kError);
            else
            {
                // Has to precede the first effect made in this context: Cg understands the state
                // assignments of a CgFX source only when their states are registered.
                cgD3D9RegisterStates(cgContext);
                OZLog::Write(0, L"Latest VS-Profile: " + ProfileName(cgD3D9GetLatestVertexProfile()) + L" (D3D09)",
                             kSource, __LINE__, OZLog::kInformation);
                OZLog::Write(0, L"Latest PS-Profile: " + ProfileName(cgD3D9GetLatestPixelProfile()) + L" (D3D09)",
                             kSource, __LINE__, OZLog::kInformation);
            }
        }
    }
    if (!_cgContext)
        return 0;
    // Remembered so that the destructor lowers the count only if this strategy raised it.
    _bCounted = 1;
    _nCgUseD3D09.fetch_add(1);
    return 1;
}

OZCgStrategyD3D09::~OZCgStrategyD3D09()
{
    if (_pDeclaration)
        _pDeclaration->Release();
    _pDeclaration = nullptr;
    // The device itself is detached by its state when its last strategy goes (the base).
    if (_bCounted)
        _nCgUseD3D09.fetch_sub(1);
}

uint32_t OZCgStrategyD3D09::Load(const OZStrW& arg_sName)
{
    // The runtime makes Direct3D 9 programs on the device set last on this thread: this one's.
    cgD3D9SetDevice(&_riWinGL.Device());
    if (!OZCgStrategy::Load(arg_sName))
        return 0;
    // FALSE turns parameter shadowing off, so the runtime keeps no values to set again at each
    // bind.
    cgD3D9LoadProgram(_cgVertexProgram, FALSE, 0);
    cgD3D9LoadProgram(_cgFragmentProgram, FALSE, 0);
    // The offsets are running sums of the field sizes: position 12 bytes at 0, texture coordinates
    // 8 at 12, colour 16 at 20, normal 12 at 36, which makes 48 in all. They must change together
    // with the vertex structure.
    const D3DVERTEXELEMENT9 aoElements[5] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        {0, 20, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 36, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
    };
    _riWinGL.Device().CreateVertexDeclaration(aoElements, &_pDeclaration);
    return _pDeclaration ? 1 : 0;
}

uint32_t OZCgStrategyD3D09::SetTextures(const MATERIAL& arg_rMaterial)
{
    uint32_t bAny = 0;
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (!_acgSamplers[i])
            continue;
        IDirect3DBaseTexture9* pTexture =
            arg_rMaterial.textures[i] ? _riWinGL._Texture(arg_rMaterial.textures[i].PObject()) : nullptr;
        // The default texture stands in for a missing one but does not count, so a material
        // without textures gives 0 although its samplers are set.
        if (pTexture)
            bAny = 1;
        else
            pTexture = _riWinGL._DefaultTexture();
        cgD3D9SetTexture(_acgSamplers[i], pTexture);
    }
    return bAny;
}

void OZCgStrategyD3D09::BindPrograms()
{
    cgD3D9BindProgram(_cgVertexProgram);
    cgD3D9BindProgram(_cgFragmentProgram);
    _riWinGL.Device().SetVertexDeclaration(_pDeclaration);
}

}   // namespace WINGL
