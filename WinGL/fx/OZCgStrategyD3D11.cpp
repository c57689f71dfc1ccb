#include "WinGL/fx/OZCgStrategyD3D11.h"

#include "WinGL/ISurface.h"
#include "cg/cgD3D11.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"

namespace WINGL {

namespace {

// The device the context's programs are made on. An effect that outlives its back end keeps the
// use count up; the next back end's device must still replace the dead one.
const void* g_pAttachedDevice = nullptr;

OZStrW ProfileName(CGprofile arg_eProfile)
{
    return OZString::MultiByteToWide(cgGetProfileString(arg_eProfile), OZString::kEncodingAnsi);
}

}   // namespace

OZCgStrategyD3D11::OZCgStrategyD3D11(OZWinGL* arg_pOwner, ICgHostD3D11& arg_rHost)
    : OZCgStrategy(arg_pOwner), _riWinGL(arg_rHost)
{
    _bValid = _Init();
}

uint32_t OZCgStrategyD3D11::_Init()
{
    const wchar_t* const kSource = L"OZCgStrategyD3D11::_Init";
    if (!_cgContext)
    {
        _cgContext = cgCreateContext();
        if (!_cgContext)
            OZLog::Write(0, L"_cgContext = cgCreateContext() -> Can't create Cg-context for D3D11", kSource, __LINE__,
                         OZLog::kError);
    }
    if (!_cgContext)
        return 0;
    // The first live strategy of a device attaches it; later ones of that device find it attached.
    _bCounted = 1;
    _nCgUseD3D11.fetch_add(1);
    if (g_pAttachedDevice != &_riWinGL.Device())
    {
        g_pAttachedDevice = &_riWinGL.Device();
        if (cgD3D11SetDevice(_cgContext, &_riWinGL.Device()) != S_OK)
            OZLog::Write(0, L"cgD3D11SetDevice(_cgContext, &_riWinGL.Device()) == D3D_OK -> Can't se tDevice for D3D11",
                         kSource, __LINE__, OZLog::kError);
        else
        {
            cgD3D11RegisterStates(_cgContext);
            OZLog::Write(0, L"Latest VS-Profile: " + ProfileName(cgD3D11GetLatestVertexProfile()) + L" (D3D11)",
                         kSource, __LINE__, OZLog::kInformation);
            OZLog::Write(0, L"Latest PS-Profile: " + ProfileName(cgD3D11GetLatestPixelProfile()) + L" (D3D11)", kSource,
                         __LINE__, OZLog::kInformation);
        }
    }
    return 1;
}

OZCgStrategyD3D11::~OZCgStrategyD3D11()
{
    if (_pInputLayout)
        _pInputLayout->Release();
    _pInputLayout = nullptr;
    if (_bCounted && _nCgUseD3D11.fetch_sub(1) == 1)
    {
        cgD3D11SetDevice(_cgContext, nullptr);
        g_pAttachedDevice = nullptr;
    }
}

uint32_t OZCgStrategyD3D11::Load(const OZStrW& arg_sName)
{
    if (!OZCgStrategy::Load(arg_sName))
        return 0;
    cgD3D11LoadProgram(_cgVertexProgram, 0);
    cgD3D11LoadProgram(_cgFragmentProgram, 0);
    ID3DBlob* pSignature = cgD3D11GetIASignatureByPass(cgGetFirstPass(_cgTechnique));
    if (!pSignature)
        return 0;
    const D3D11_INPUT_ELEMENT_DESC aoElements[4] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    _riWinGL.Device().CreateInputLayout(aoElements, 4, pSignature->GetBufferPointer(), pSignature->GetBufferSize(),
                                        &_pInputLayout);
    return _pInputLayout ? 1 : 0;
}

uint32_t OZCgStrategyD3D11::SetTextures(const MATERIAL& arg_rMaterial)
{
    ID3D11ShaderResourceView* apViews[6] = {};
    uint32_t bAny = 0;
    for (uint32_t i = 0; i < 6; ++i)
    {
        if (!_acgSamplers[i] || !arg_rMaterial.textures[i])
            continue;
        apViews[i] = _riWinGL._TextureView(arg_rMaterial.textures[i].PObject());
        if (apViews[i])
            bAny = 1;
    }
    if (!bAny)
        return 0;
    ID3D11DeviceContext& rContext = _riWinGL.ImmediateContext();
    rContext.PSSetShaderResources(0, 6, apViews);
    rContext.PSSetSamplers(0, 6, _riWinGL.SamplerStates());
    return 1;
}

void OZCgStrategyD3D11::BindPrograms()
{
    cgD3D11BindProgram(_cgVertexProgram);
    cgD3D11BindProgram(_cgFragmentProgram);
    _riWinGL.ImmediateContext().IASetInputLayout(_pInputLayout);
}

}   // namespace WINGL
