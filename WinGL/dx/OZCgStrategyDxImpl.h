#pragma once
// The member definitions of OZCgStrategyDx, included where a generation's strategy is instantiated.
#include "WinGL/ISurface.h"
#include "WinGL/dx/OZCgStrategyDx.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"

namespace WINGL {

namespace CgStrategyDx {

// The device the context's programs are made on, one per generation. An effect that outlives its
// back end keeps the use count up; the next back end's device must still replace the dead one.
template <class Api> const void*& AttachedDevice()
{
    static const void* s_pDevice = nullptr;
    return s_pDevice;
}

inline OZStrW ProfileName(CGprofile arg_eProfile)
{
    return OZString::MultiByteToWide(cgGetProfileString(arg_eProfile), OZString::kEncodingAnsi);
}

}   // namespace CgStrategyDx

template <class Api>
OZCgStrategyDx<Api>::OZCgStrategyDx(OZWinGL* arg_pOwner, ICgHostDx<Api>& arg_rHost)
    : OZCgStrategy(arg_pOwner), _riWinGL(arg_rHost)
{
    _bValid = _Init();
}

template <class Api> uint32_t OZCgStrategyDx<Api>::_Init()
{
    const OZStrW sSource = OZStrW(Api::kStrategyClass) + L"::_Init";
    const OZStrW sName = Api::kName;
    if (!_cgContext)
    {
        _cgContext = cgCreateContext();
        if (!_cgContext)
            OZLog::Write(0, L"_cgContext = cgCreateContext() -> Can't create Cg-context for " + sName, sSource,
                         __LINE__, OZLog::kError);
    }
    if (!_cgContext)
        return 0;
    // The first live strategy of a device attaches it; later ones of that device find it attached.
    _bCounted = 1;
    Api::CgUseCount().fetch_add(1);
    const void*& rpAttached = CgStrategyDx::AttachedDevice<Api>();
    if (rpAttached != &_riWinGL.Device())
    {
        rpAttached = &_riWinGL.Device();
        if (Api::cgSetDevice(_cgContext, &_riWinGL.Device()) != S_OK)
            OZLog::Write(0, Api::kCgSetDeviceFailed, sSource, __LINE__, OZLog::kError);
        else
        {
            Api::cgRegisterStates(_cgContext);
            OZLog::Write(0,
                         L"Latest VS-Profile: " + CgStrategyDx::ProfileName(Api::cgLatestVertexProfile()) + L" (" +
                             sName + L")",
                         sSource, __LINE__, OZLog::kInformation);
            OZLog::Write(0,
                         L"Latest PS-Profile: " + CgStrategyDx::ProfileName(Api::cgLatestPixelProfile()) + L" (" +
                             sName + L")",
                         sSource, __LINE__, OZLog::kInformation);
        }
    }
    return 1;
}

template <class Api> OZCgStrategyDx<Api>::~OZCgStrategyDx()
{
    if (_pInputLayout)
        _pInputLayout->Release();
    _pInputLayout = nullptr;
    if (_bCounted && Api::CgUseCount().fetch_sub(1) == 1)
    {
        Api::cgSetDevice(_cgContext, nullptr);
        CgStrategyDx::AttachedDevice<Api>() = nullptr;
    }
}

template <class Api> uint32_t OZCgStrategyDx<Api>::Load(const OZStrW& arg_sName)
{
    if (!OZCgStrategy::Load(arg_sName))
        return 0;
    Api::cgLoadProgram(_cgVertexProgram, 0);
    Api::cgLoadProgram(_cgFragmentProgram, 0);
    ID3DBlob* pSignature = Api::cgSignatureByPass(cgGetFirstPass(_cgTechnique));
    if (!pSignature)
        return 0;
    const typename Api::InputElementDesc aoElements[4] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, Api::kAppendAligned, Api::kPerVertexData, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, Api::kAppendAligned, Api::kPerVertexData, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, Api::kAppendAligned, Api::kPerVertexData, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, Api::kAppendAligned, Api::kPerVertexData, 0},
    };
    _riWinGL.Device().CreateInputLayout(aoElements, 4, pSignature->GetBufferPointer(), pSignature->GetBufferSize(),
                                        &_pInputLayout);
    return _pInputLayout ? 1 : 0;
}

template <class Api> uint32_t OZCgStrategyDx<Api>::SetTextures(const MATERIAL& arg_rMaterial)
{
    typename Api::ShaderResourceView* apViews[6] = {};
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
    typename Api::Context& rContext = _riWinGL.ImmediateContext();
    rContext.PSSetShaderResources(0, 6, apViews);
    rContext.PSSetSamplers(0, 6, _riWinGL.SamplerStates());
    return 1;
}

template <class Api> void OZCgStrategyDx<Api>::BindPrograms()
{
    Api::cgBindProgram(_cgVertexProgram);
    Api::cgBindProgram(_cgFragmentProgram);
    _riWinGL.ImmediateContext().IASetInputLayout(_pInputLayout);
}

}   // namespace WINGL
