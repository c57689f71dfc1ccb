/*
 * Keeps an effect's constant data in memory and moves it to the Cg runtime. The constructor loads
 * the source through the strategy; a derived constructor then completes its buffer records and
 * calls _CreateBuffers. After that _Bind attaches buffers and programs, Apply sets textures, and
 * _UploadBuffers copies the current bytes to the runtime.
 */
#include "WinGL/fx/OZFxBase.h"

#include "WinGL/OZWinGL.h"

#include <cstring>

namespace WINGL {

namespace {

// N floats, each STRIDE bytes apart.
template <uint32_t N, uint32_t STRIDE> class OZPixelBuffer : public OZFxBase::PIXELBUFFER
{
public:
    OZPixelBuffer(const char* arg_pszName, const float* arg_pfStart)
    {
        // Clears the gaps too: with N = 4 and STRIDE = 16 the values lie at bytes 0, 16, 32 and 48
        // of 64, and the padding between them is uploaded as well.
        std::memset(_abData, 0, sizeof(_abData));
        for (uint32_t i = 0; i < N; ++i)
            _SetValue(i, arg_pfStart[i]);
        // Points into this object, so the object must stay where it was made; a copy would still
        // upload the first one's bytes.
        oBuffer.pData = _abData;
        oBuffer.nSize = sizeof(_abData);
        oBuffer.pszName = arg_pszName;
        oBuffer.nSelector = 1;
    }
    void _SetValue(uint32_t arg_nIndex, float arg_fValue) override
    {
        if (arg_nIndex < N)
            std::memcpy(_abData + arg_nIndex * STRIDE, &arg_fValue, sizeof(float));
    }
    float _GetValue(uint32_t arg_nIndex) const override
    {
        float f = 0.0f;
        if (arg_nIndex < N)
            std::memcpy(&f, _abData + arg_nIndex * STRIDE, sizeof(float));
        return f;
    }
    uint32_t _SetAll(const float* arg_pfValues, uint32_t arg_nCount) override
    {
        uint32_t bChanged = 0;
        for (uint32_t i = 0; i < N && i < arg_nCount; ++i)
        {
            // Compared before the store, which overwrites the old value. A NaN differs even from
            // itself and so counts as a change each time.
            if (_GetValue(i) != arg_pfValues[i])
                bChanged = 1;
            _SetValue(i, arg_pfValues[i]);
        }
        return bChanged;
    }

private:
    uint8_t _abData[N * STRIDE];
};

template <uint32_t N>
std::unique_ptr<OZFxBase::PIXELBUFFER> NewOf(uint32_t arg_bSM4, const char* arg_pszName, const float* arg_pfStart)
{
    if (arg_bSM4)
        return std::unique_ptr<OZFxBase::PIXELBUFFER>(new OZPixelBuffer<N, 4>(arg_pszName, arg_pfStart));
    return std::unique_ptr<OZFxBase::PIXELBUFFER>(new OZPixelBuffer<N, 16>(arg_pszName, arg_pfStart));
}

}   // namespace

OZFxBase::FXBUFFER* OZFxBase::FXBUFFER::_Create(OZCgStrategy* arg_pStrategy)
{
    // Lets _Create run again without leaking the earlier buffer. If no new one is made, cgBuffer
    // stays null, and binding and uploading skip it.
    _Destroy();
    if (nSize != 0 && pszName && *pszName && arg_pStrategy)
        cgBuffer = arg_pStrategy->_CreateBuffer(pszName, nSize, nSelector);
    return this;
}

void OZFxBase::FXBUFFER::_Destroy()
{
    if (cgBuffer)
        cgDestroyBuffer(cgBuffer);
    cgBuffer = nullptr;
}

std::unique_ptr<OZFxBase::PIXELBUFFER> OZFxBase::_NewPixelBuffer(uint32_t arg_nShaderModel, const char* arg_pszName,
                                                                 uint32_t arg_nCount, const float* arg_pfStart)
{
    // Shader model 4.0 has the index 5.
    const uint32_t bSM4 = arg_nShaderModel >= 5 ? 1 : 0;
    // Any count but 1 gives four floats, so arg_pfStart must then point to at least four.
    return arg_nCount == 1 ? NewOf<1>(bSM4, arg_pszName, arg_pfStart) : NewOf<4>(bSM4, arg_pszName, arg_pfStart);
}

OZFxBase::OZFxBase(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName) : _riStrategy(arg_pStrategy)
{
    _bValid = arg_pStrategy ? arg_pStrategy->Load(arg_sName) : 0;
}

OZFxBase::~OZFxBase()
{
    if (_pVertexBuffer)
        _pVertexBuffer->_Destroy();
    // PIXELBUFFER's destructor does not free the runtime buffer, so that is done here, before the
    // object goes.
    if (_pPixelBuffer)
        _pPixelBuffer->oBuffer._Destroy();
    _pPixelBuffer.reset();
}

uint32_t OZFxBase::_ShaderModel() const
{
    OZWinGL* pOwner = _riStrategy ? _riStrategy->GetOwner() : nullptr;
    return pOwner ? pOwner->GetShaderModel() : 0;
}

// Called by derived constructors and not by this class's own, because _InitBuffers is pure virtual
// until the derived part exists.
void OZFxBase::_CreateBuffers()
{
    if (_pPixelBuffer)
        _pPixelBuffer->oBuffer._Create(_riStrategy.PObject());
    _InitBuffers();
}

void OZFxBase::Begin()
{
    if (OZWinGL* pOwner = _riStrategy ? _riStrategy->GetOwner() : nullptr)
        pOwner->PushEffect(this);
}

// Pops without naming an effect, so Begin and End calls must nest.
void OZFxBase::End()
{
    if (OZWinGL* pOwner = _riStrategy ? _riStrategy->GetOwner() : nullptr)
        pOwner->PopEffect();
}

void OZFxBase::_Bind()
{
    if (!_riStrategy)
        return;
    // Effects of one source share its programs: the one bound brings its own constant buffers.
    const FXBUFFER* apBuffers[2] = {_pVertexBuffer, _pPixelBuffer ? &_pPixelBuffer->oBuffer : nullptr};
    for (const FXBUFFER* pBuffer : apBuffers)
    {
        if (pBuffer && pBuffer->cgBuffer)
            _riStrategy->_AttachBuffer(pBuffer->pszName, pBuffer->nSelector, pBuffer->cgBuffer);
    }
    _riStrategy->BindPrograms();
}

uint32_t OZFxBase::Apply(const MATERIAL& arg_rMaterial)
{
    return _riStrategy && _riStrategy->SetTextures(arg_rMaterial) ? static_cast<uint32_t>(kFxTextureBound) : 0u;
}

void OZFxBase::_UploadBuffers()
{
    // Size 0 keeps the buffer's existing size, so pData must hold all the nSize bytes it was made
    // with.
    if (_pVertexBuffer && _pVertexBuffer->cgBuffer)
        cgSetBufferData(_pVertexBuffer->cgBuffer, 0, _pVertexBuffer->pData);
    if (_pPixelBuffer && _pPixelBuffer->oBuffer.cgBuffer)
        cgSetBufferData(_pPixelBuffer->oBuffer.cgBuffer, 0, _pPixelBuffer->oBuffer.pData);
}

}   // namespace WINGL
