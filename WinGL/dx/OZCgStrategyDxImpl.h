/*
 * Prepares Cg effects on a Direct3D 10 or 11 device and binds their programs, textures and input
 * layout to the pipeline. Construction finds or creates the Cg context that the strategies of one
 * device share, and Load then needs that context to build the programs and the layout. SetTextures
 * and BindPrograms put the results on the host's context, so they belong after a successful Load.
 * The host is held by reference and must outlive the strategy.
 */
#pragma once
// The member definitions of OZCgStrategyDx, included where a generation's strategy is instantiated.
#include "WinGL/ISurface.h"
#include "WinGL/dx/OZCgStrategyDx.h"
#include "core/log/OZLog.h"
#include "core/text/OZString.h"

namespace WINGL {

namespace CgStrategyDx {

inline OZStrW ProfileName(CGprofile arg_eProfile)
{
    return OZString::MultiByteToWide(cgGetProfileString(arg_eProfile), OZString::kEncodingAnsi);
}

}   // namespace CgStrategyDx

template <class Api>
OZCgStrategyDx<Api>::OZCgStrategyDx(OZWinGL* arg_pOwner, ICgHostDx<Api>& arg_rHost)
    : OZCgStrategy(arg_pOwner), _riWinGL(arg_rHost)
{
    // A constructor has no return value, so _bValid carries the outcome of _Init.
    _bValid = _Init();
}

template <class Api> uint32_t OZCgStrategyDx<Api>::_Init()
{
    const OZStrW sSource = OZStrW(Api::kStrategyClass) + L"::_Init";
    const OZStrW sName = Api::kName;
    // The device's first strategy makes its context and attaches it; later ones find both.
    if (_UseDevice(&_riWinGL.Device()))
    {
        CGcontext cgContext = cgCreateContext();
        if (!cgContext)
            OZLog::Write(0, L"_cgContext = cgCreateContext() -> Can't create Cg-context for " + sName, sSource,
                         __LINE__, OZLog::kError);
        else
        {
            // The clean-up is handed over together with the context, before the device is
            // attached. It captures nothing from this strategy, so it can still run after this one
            // is gone.
            _SetContext(cgContext, [](CGcontext arg_cgContext) { Api::cgSetDevice(arg_cgContext, nullptr); });
            if (Api::cgSetDevice(cgContext, &_riWinGL.Device()) != S_OK)
                OZLog::Write(0, Api::kCgSetDeviceFailed, sSource, __LINE__, OZLog::kError);
            else
            {
                // The context must know the Direct3D states before an effect file that assigns
                // them is loaded.
                Api::cgRegisterStates(cgContext);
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
    }
    if (!_cgContext)
        return 0;
    // Remembers that this strategy was counted, so the destructor subtracts only what was added.
    // Otherwise a failed _Init would push the unsigned counter below zero and make it wrap.
    _bCounted = 1;
    Api::CgUseCount().fetch_add(1);
    return 1;
}

template <class Api> OZCgStrategyDx<Api>::~OZCgStrategyDx()
{
    if (_pInputLayout)
        _pInputLayout->Release();
    _pInputLayout = nullptr;
    // The device itself is detached by its state when its last strategy goes (the base).
    if (_bCounted)
        Api::CgUseCount().fetch_sub(1);
}

template <class Api> uint32_t OZCgStrategyDx<Api>::Load(const OZStrW& arg_sName)
{
    // The base goes first, since the programs and the technique used below are read from its
    // members.
    if (!OZCgStrategy::Load(arg_sName))
        return 0;
    Api::cgLoadProgram(_cgVertexProgram, 0);
    Api::cgLoadProgram(_cgFragmentProgram, 0);
    // The layout is checked against the vertex input of the technique's first pass, so that pass
    // decides which inputs must be matched.
    ID3DBlob* pSignature = Api::cgSignatureByPass(cgGetFirstPass(_cgTechnique));
    if (!pSignature)
        return 0;
    // Offsets follow from the order: 0, 12, 20 and 36, for 48 bytes in all. The order and formats
    // must agree with the members of VERTEX, whose size is the stride in the draw calls.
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
        // A slot counts only if the effect has a sampler for it and the material a texture;
        // otherwise its view stays null.
        if (!_acgSamplers[i] || !arg_rMaterial.textures[i])
            continue;
        apViews[i] = _riWinGL._TextureView(arg_rMaterial.textures[i].PObject());
        if (apViews[i])
            bAny = 1;
    }
    if (!bAny)
        return 0;
    typename Api::Context& rContext = _riWinGL.ImmediateContext();
    // All six slots are set in one call, so the null entries also clear textures left by an
    // earlier draw. When no view was found, the return above leaves the old bindings alone.
    rContext.PSSetShaderResources(0, 6, apViews);
    rContext.PSSetSamplers(0, 6, _riWinGL.SamplerStates());
    return 1;
}

template <class Api> void OZCgStrategyDx<Api>::BindPrograms()
{
    Api::cgBindProgram(_cgVertexProgram);
    Api::cgBindProgram(_cgFragmentProgram);
    // The layout was made from this vertex program's signature, so the two are bound together.
    _riWinGL.ImmediateContext().IASetInputLayout(_pInputLayout);
}

}   // namespace WINGL
