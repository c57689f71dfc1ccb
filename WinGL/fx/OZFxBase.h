#pragma once
// The API-independent half of an effect: its constant buffers (one for the vertex program, one for
// the fragment program), the transforms of the current target and the per-draw update protocol.
// The strategy (OZCgStrategy) compiles and binds.
#include "WinGL/IFxBase.h"
#include "WinGL/fx/OZCgStrategy.h"

#include <cstdint>
#include <memory>

namespace WINGL {

class OZFxBase : public virtual IFxBase, public OZInterface
{
public:
    // One constant buffer: the runtime's buffer and the bytes uploaded into it.
    struct FXBUFFER
    {
        CGbuffer cgBuffer = nullptr;   // null until made, and when the source has no such buffer
        void* pData = nullptr;         // the bytes (fields of the owning object)
        uint64_t nSize = 0;
        const char* pszName = "";   // the buffer's parameter name in the source
        uint32_t nSelector = 0;     // 0 vertex program, 1 fragment program

        // Destroys the runtime buffer, then makes it anew when size and name are set.
        FXBUFFER* _Create(OZCgStrategy* arg_pStrategy);
        void _Destroy();
    };

    // The fragment program's buffer: a few floats, packed 4 bytes apart from shader model 4.0 on
    // and one 16-byte register each below it.
    class PIXELBUFFER
    {
    public:
        virtual ~PIXELBUFFER() = default;
        virtual void _SetValue(uint32_t arg_nIndex, float arg_fValue) = 0;
        virtual float _GetValue(uint32_t arg_nIndex) const = 0;
        // Stores the values; 1 when any of them differs from what was stored.
        virtual uint32_t _SetAll(const float* arg_pfValues, uint32_t arg_nCount) = 0;
        FXBUFFER oBuffer;
    };
    // A pixel buffer of N floats for the back end's shader model, all starting at the given values.
    static std::unique_ptr<PIXELBUFFER> _NewPixelBuffer(uint32_t arg_nShaderModel, const char* arg_pszName,
                                                        uint32_t arg_nCount, const float* arg_pfStart);

    OZFxBase(OZCgStrategy* arg_pStrategy, const OZStrW& arg_sName);
    ~OZFxBase() override;

    // ---- IFxBase ----
    void Begin() override;
    void End() override;
    uint32_t IsValid() override { return _bValid; }
    void _Bind() override;
    uint32_t Apply(const MATERIAL& arg_rMaterial) override;
    void _UploadBuffers() override;

    // (Re)creates the vertex buffer record against the strategy.
    virtual void _InitBuffers() = 0;
    virtual uint32_t _Hook() { return 1; }

    OZCgStrategy* GetStrategy() const { return _riStrategy.PObject(); }
    const FXBUFFER* GetVertexBuffer() const { return _pVertexBuffer; }
    const PIXELBUFFER* GetPixelBuffer() const { return _pPixelBuffer.get(); }

protected:
    // The back end's shader model (0 without one).
    uint32_t _ShaderModel() const;
    // Makes the pixel buffer (when there is one) and then the vertex buffer.
    void _CreateBuffers();

    uint32_t _bValid = 0;
    OZAutoInterface<OZCgStrategy> _riStrategy;
    FXBUFFER* _pVertexBuffer = nullptr;
    std::unique_ptr<PIXELBUFFER> _pPixelBuffer;
};

}   // namespace WINGL
