// The Direct3D side of the effect runtime: compiling with the system's HLSL compiler, creating the
// programs on the attached device, constant buffers, binding. Direct3D 10 and 11 devices are
// attached per context. The Direct3D 9 calls name no context: cgD3D9SetDevice chooses the device
// this thread's next programs are made on, and each program keeps the device it was made on.
#include "WinGL/cg/CgInternal.h"
#include "cg/cgD3D10.h"
#include "cg/cgD3D11.h"
#include "cg/cgD3D9.h"

#include <d3dcompiler.h>

#include <cstring>

namespace {

// Each thread has its own pointer, starting at null, so a thread that never calls cgD3D9SetDevice
// gets "no device for profile" for its Direct3D 9 programs. The pointer is stored without taking a
// reference.
thread_local IDirect3DDevice9* s_pD3D9 = nullptr;

using D3DCOMPILE_FN = HRESULT(WINAPI*)(LPCVOID, SIZE_T, LPCSTR, const D3D_SHADER_MACRO*, ID3DInclude*, LPCSTR, LPCSTR,
                                       UINT, UINT, ID3DBlob**, ID3DBlob**);

// The compiler, loaded on first use; null when the system has none.
D3DCOMPILE_FN Compiler()
{
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together. Its result is kept for the life of the process, so a null answer is final too. The
    // DLL is not unloaded, because the kept pointer leads into its code.
    static D3DCOMPILE_FN s_pfn = [] {
        HMODULE hModule = LoadLibraryW(L"d3dcompiler_47.dll");
        if (!hModule)
            hModule = LoadLibraryW(L"d3dcompiler_43.dll");
        // A DLL without the export gives null here, just like a missing DLL, so callers have one
        // case to test.
        return hModule ? reinterpret_cast<D3DCOMPILE_FN>(reinterpret_cast<void*>(GetProcAddress(hModule, "D3DCompile")))
                       : nullptr;
    }();
    return s_pfn;
}

std::string HResultText(const char* arg_pszWhat, HRESULT arg_hr)
{
    // snprintf cuts off text that is too long instead of running past the buffer. The longest
    // message built here, for the fragment program, takes 56 characters.
    char sz[96];
    std::snprintf(sz, sizeof(sz), "error: %s failed (0x%08lX)", arg_pszWhat, static_cast<unsigned long>(arg_hr));
    return sz;
}

// Releases what every program and buffer of the context made on the device of one API.
void ReleaseApiObjects(_CGcontext* arg_pContext, CgApi arg_eApi)
{
    // Takes the pointer by reference so that the field itself becomes null. Null is what
    // CgCreateOnDevice and the EnsureBuffer functions read as "not made yet", so the next use
    // makes the object on the new device.
    auto ReleaseOf = [](auto*& p) {
        if (p)
            p->Release();
        p = nullptr;
    };
    for (auto& pEffect : arg_pContext->vEffects)
    {
        // Only the shader objects go. The compiled blob stays, since bytecode does not belong to a
        // device, and the program can be made again without compiling. Direct3D 9 shaders are left
        // alone because they follow their program's own device.
        for (auto& pProgram : pEffect->vPrograms)
        {
            if (arg_eApi == CgApi::D3D11)
            {
                ReleaseOf(pProgram->pVS11);
                ReleaseOf(pProgram->pPS11);
            }
            else if (arg_eApi == CgApi::D3D10)
            {
                ReleaseOf(pProgram->pVS10);
                ReleaseOf(pProgram->pPS10);
            }
        }
    }
    // The bytes in vData stay, so a buffer made later on another device starts with the current
    // constants.
    for (_CGbuffer* pBuffer : arg_pContext->vBuffers)
    {
        if (arg_eApi == CgApi::D3D11)
            ReleaseOf(pBuffer->pD3D11);
        if (arg_eApi == CgApi::D3D10)
            ReleaseOf(pBuffer->pD3D10);
    }
}

// Direct3D 10 and 11 want constant buffer sizes in multiples of 16. For example 20 bytes give 35
// with the low four bits cleared, which is 32, while 16 stays 16 and 0 stays 0.
UINT Rounded16(size_t arg_nSize)
{
    return static_cast<UINT>((arg_nSize + 15) & ~static_cast<size_t>(15));
}

// Makes the buffer's Direct3D 11 object on first need and answers whether there is one afterwards.
// Without a device or without data nothing is made and the answer is false, so the binding loop
// skips the slot.
bool EnsureBuffer11(_CGbuffer& arg_rBuffer)
{
    ID3D11Device* pDevice = arg_rBuffer.pContext ? arg_rBuffer.pContext->pD3D11 : nullptr;
    if (arg_rBuffer.pD3D11 || !pDevice || arg_rBuffer.vData.empty())
        return arg_rBuffer.pD3D11 != nullptr;
    D3D11_BUFFER_DESC oDesc = {};
    oDesc.ByteWidth = Rounded16(arg_rBuffer.vData.size());
    // Default usage is what lets CgUploadBuffer change the contents later through
    // UpdateSubresource.
    oDesc.Usage = D3D11_USAGE_DEFAULT;
    oDesc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    // CreateBuffer reads ByteWidth bytes from the initial data. With 20 bytes in vData it would
    // read 32, so the data is first copied into a zero-filled block of the rounded size.
    std::vector<uint8_t> vInitial(oDesc.ByteWidth, 0);
    std::memcpy(vInitial.data(), arg_rBuffer.vData.data(), arg_rBuffer.vData.size());
    D3D11_SUBRESOURCE_DATA oData = {vInitial.data(), 0, 0};
    return SUCCEEDED(pDevice->CreateBuffer(&oDesc, &oData, &arg_rBuffer.pD3D11));
}

// The Direct3D 10 counterpart of EnsureBuffer11. It fills a separate field, so one buffer can hold
// an object for each API at the same time.
bool EnsureBuffer10(_CGbuffer& arg_rBuffer)
{
    ID3D10Device* pDevice = arg_rBuffer.pContext ? arg_rBuffer.pContext->pD3D10 : nullptr;
    if (arg_rBuffer.pD3D10 || !pDevice || arg_rBuffer.vData.empty())
        return arg_rBuffer.pD3D10 != nullptr;
    D3D10_BUFFER_DESC oDesc = {};
    oDesc.ByteWidth = Rounded16(arg_rBuffer.vData.size());
    oDesc.Usage = D3D10_USAGE_DEFAULT;
    oDesc.BindFlags = D3D10_BIND_CONSTANT_BUFFER;
    std::vector<uint8_t> vInitial(oDesc.ByteWidth, 0);
    std::memcpy(vInitial.data(), arg_rBuffer.vData.data(), arg_rBuffer.vData.size());
    D3D10_SUBRESOURCE_DATA oData = {vInitial.data(), 0, 0};
    return SUCCEEDED(pDevice->CreateBuffer(&oDesc, &oData, &arg_rBuffer.pD3D10));
}

// The buffer parameter of the program at a slot (for its first register in SM2/3).
const _CGparameter* BufferParameter(const _CGprogram& arg_rProgram, int arg_nSlot)
{
    for (const auto& p : arg_rProgram.vParameters)
        if (p->nBufferIndex == arg_nSlot)
            return p.get();
    return nullptr;
}

// Shader models 2 and 3 have no constant buffers, so the bytes are written to consecutive float
// registers, starting at the register of the slot's parameter. A slot that no parameter of the
// program uses is ignored.
void Upload9(const _CGprogram& arg_rProgram, int arg_nSlot, const _CGbuffer& arg_rBuffer)
{
    const _CGparameter* pParameter = BufferParameter(arg_rProgram, arg_nSlot);
    IDirect3DDevice9* pDevice = arg_rProgram.pD3D9;
    if (!pDevice || !pParameter || arg_rBuffer.vData.empty())
        return;
    // One register is four floats, or 16 bytes. For example 20 bytes need (20 + 15) / 16 = 2
    // registers, so 8 floats, and the 12 bytes left over stay zero.
    std::vector<float> vRegisters((arg_rBuffer.vData.size() + 15) / 16 * 4, 0.0f);
    std::memcpy(vRegisters.data(), arg_rBuffer.vData.data(), arg_rBuffer.vData.size());
    const UINT nCount = static_cast<UINT>(vRegisters.size() / 4);
    // The vertex and pixel stages have separate register files, so the same register number means
    // a different place in each.
    if (arg_rProgram.eDomain == CG_VERTEX_DOMAIN)
        pDevice->SetVertexShaderConstantF(static_cast<UINT>(pParameter->nRegister), vRegisters.data(), nCount);
    else
        pDevice->SetPixelShaderConstantF(static_cast<UINT>(pParameter->nRegister), vRegisters.data(), nCount);
}

// The profile's string serves both as the target given to the compiler and as the name shown in
// error texts.
const char* TargetName(CGprofile arg_eProfile)
{
    return cgGetProfileString(arg_eProfile);
}

}   // namespace

// The caller owns the returned blob and must release it. On failure the result is null and
// arg_rsError holds the reason; on success arg_rsError is left as it was.
ID3DBlob* CgCompileHLSL(const std::string& arg_sCode, const std::string& arg_sEntry, const char* arg_pszTarget,
                        std::string& arg_rsError)
{
    D3DCOMPILE_FN pfnCompile = Compiler();
    if (!pfnCompile)
    {
        arg_rsError = "error: no HLSL compiler on this system";
        return nullptr;
    }
    ID3DBlob* pCode = nullptr;
    ID3DBlob* pErrors = nullptr;
    // "effect" is only the source name shown in the compiler's messages. No macros and no include
    // handler are passed, so the effect code has to be complete in itself.
    const HRESULT hr = pfnCompile(arg_sCode.data(), arg_sCode.size(), "effect", nullptr, nullptr, arg_sEntry.c_str(),
                                  arg_pszTarget, 0, 0, &pCode, &pErrors);
    if (FAILED(hr) || !pCode)
    {
        arg_rsError = pErrors
                          ? std::string(static_cast<const char*>(pErrors->GetBufferPointer()), pErrors->GetBufferSize())
                          : HResultText("D3DCompile", hr);
        // The size of the message blob can include the closing zero, which would otherwise sit
        // inside the string and cut off text appended after it.
        while (!arg_rsError.empty() && arg_rsError.back() == '\0')
            arg_rsError.pop_back();
        if (pErrors)
            pErrors->Release();
        if (pCode)
            pCode->Release();
        return nullptr;
    }
    // A successful compile can still return a blob, holding warnings. They are dropped here.
    if (pErrors)
        pErrors->Release();
    return pCode;
}

// Picks a device, compiles if there is no bytecode yet, then makes the shader object. It can be
// called repeatedly: a program that already has its object on the chosen device returns true at
// once.
bool CgCreateOnDevice(_CGprogram& arg_rProgram, std::string& arg_rsError)
{
    const CgApi eApi = CgProfileApi(arg_rProgram.eProfile);
    if (eApi == CgApi::GL)
        return CgGLCreate(arg_rProgram, arg_rsError);
    _CGcontext* pContext = arg_rProgram.pEffect->pContext;
    const bool bVertex = arg_rProgram.eDomain == CG_VERTEX_DOMAIN;
    // Which device: Direct3D 11 first for the shader-model 4 profiles, else Direct3D 10 for 4.0.
    const bool bLevel9 =
        arg_rProgram.eProfile == CG_PROFILE_VS_4_0_LEVEL_9_1 || arg_rProgram.eProfile == CG_PROFILE_PS_4_0_LEVEL_9_1;
    const bool bSM40 = arg_rProgram.eProfile == CG_PROFILE_VS_4_0 || arg_rProgram.eProfile == CG_PROFILE_PS_4_0;
    CgApi eDevice = CgApi::None;
    // With only a Direct3D 10 device attached, a 4.0 profile falls back to it, while a 5.0 or
    // level 9 profile ends with None and an error.
    if (eApi == CgApi::D3D11)
        eDevice = pContext->pD3D11 ? CgApi::D3D11 : (pContext->pD3D10 && bSM40 ? CgApi::D3D10 : CgApi::None);
    else if (eApi == CgApi::D3D9)
        eDevice = s_pD3D9 ? CgApi::D3D9 : CgApi::None;
    (void)bLevel9;
    if (eDevice == CgApi::None)
    {
        arg_rsError = std::string("error: no device for profile ") + TargetName(arg_rProgram.eProfile);
        return false;
    }
    // Only the chosen API's fields count. A program made on Direct3D 10 therefore still gets a
    // Direct3D 11 object once such a device is attached, reusing its blob.
    const bool bCreated = eDevice == CgApi::D3D11   ? (arg_rProgram.pVS11 || arg_rProgram.pPS11)
                          : eDevice == CgApi::D3D10 ? (arg_rProgram.pVS10 || arg_rProgram.pPS10)
                                                    : (arg_rProgram.pVS9 || arg_rProgram.pPS9);
    if (bCreated)
        return true;
    if (!arg_rProgram.pBlob)
    {
        // The flag set with no blob means an earlier compile failed. The source is not compiled
        // again; the caller gets this short text, as the compiler's own messages went out with the
        // first attempt.
        if (arg_rProgram.bCompiled)
        {
            arg_rsError = std::string("error: ") + arg_rProgram.sEntry + " did not compile for " +
                          TargetName(arg_rProgram.eProfile);
            return false;
        }
        // Set before compiling so that a failure is remembered as well.
        arg_rProgram.bCompiled = true;
        arg_rProgram.pBlob =
            CgCompileHLSL(arg_rProgram.sCode, arg_rProgram.sEntry, TargetName(arg_rProgram.eProfile), arg_rsError);
        if (!arg_rProgram.pBlob)
            return false;
    }
    const void* pCode = arg_rProgram.pBlob->GetBufferPointer();
    const SIZE_T nCode = arg_rProgram.pBlob->GetBufferSize();
    HRESULT hr = E_FAIL;
    if (eDevice == CgApi::D3D11)
        hr = bVertex ? pContext->pD3D11->CreateVertexShader(pCode, nCode, nullptr, &arg_rProgram.pVS11)
                     : pContext->pD3D11->CreatePixelShader(pCode, nCode, nullptr, &arg_rProgram.pPS11);
    else if (eDevice == CgApi::D3D10)
        hr = bVertex ? pContext->pD3D10->CreateVertexShader(pCode, nCode, &arg_rProgram.pVS10)
                     : pContext->pD3D10->CreatePixelShader(pCode, nCode, &arg_rProgram.pPS10);
    else
    {
        // Direct3D 9 takes no length, because its bytecode carries its own end mark.
        hr = bVertex ? s_pD3D9->CreateVertexShader(static_cast<const DWORD*>(pCode), &arg_rProgram.pVS9)
                     : s_pD3D9->CreatePixelShader(static_cast<const DWORD*>(pCode), &arg_rProgram.pPS9);
        // Binding, constant uploads and cgD3D9SetTexture go through this recorded device, not the
        // thread's current one. It is set only on success, so a non-null value goes with an
        // existing shader.
        if (SUCCEEDED(hr))
            arg_rProgram.pD3D9 = s_pD3D9;
    }
    if (FAILED(hr))
    {
        arg_rsError = HResultText(bVertex ? "creating the vertex program" : "creating the fragment program", hr);
        return false;
    }
    return true;
}

void CgUploadBuffer(_CGbuffer& arg_rBuffer)
{
    // Direct3D 10 and 11: into the buffer's own object, bound or not (one made later starts with
    // the data).
    _CGcontext* pContext = arg_rBuffer.pContext;
    if (pContext && (arg_rBuffer.pD3D11 || arg_rBuffer.pD3D10))
    {
        // UpdateSubresource without a box replaces the whole constant buffer and reads its full
        // rounded size, so the source needs the same zero padding as at creation.
        std::vector<uint8_t> v(Rounded16(arg_rBuffer.vData.size()), 0);
        std::memcpy(v.data(), arg_rBuffer.vData.data(), arg_rBuffer.vData.size());
        if (arg_rBuffer.pD3D11 && pContext->pD3D11)
        {
            ID3D11DeviceContext* pImmediate = nullptr;
            pContext->pD3D11->GetImmediateContext(&pImmediate);
            pImmediate->UpdateSubresource(arg_rBuffer.pD3D11, 0, nullptr, v.data(), 0, 0);
            // GetImmediateContext adds a reference for the caller, and this gives it back.
            pImmediate->Release();
        }
        if (arg_rBuffer.pD3D10 && pContext->pD3D10)
            pContext->pD3D10->UpdateSubresource(arg_rBuffer.pD3D10, 0, nullptr, v.data(), 0, 0);
    }
    // Direct3D 9 and OpenGL keep constants in the device or the program: only where the buffer
    // sits now (binding sends the attached buffers again).
    for (auto& r : arg_rBuffer.vAttached)
    {
        _CGprogram* pProgram = r.first;
        // Programs made only on Direct3D 10 or 11 match neither branch; their buffer object was
        // already updated above.
        if (pProgram->pVS9 || pProgram->pPS9)
            Upload9(*pProgram, r.second, arg_rBuffer);
        else if (pProgram->nGLProgram)
            CgGLUpload(*pProgram, r.second, arg_rBuffer);
    }
}

extern "C"
{

    // ---- Direct3D 11 ----

    HRESULT cgD3D11SetDevice(CGcontext context, ID3D11Device* device)
    {
        if (!context)
            return E_POINTER;
        // Setting the same device again keeps everything made on it. Another device, or null,
        // first drops the old device's shaders and buffers, which a different device could not
        // use.
        if (context->pD3D11 != device)
            ReleaseApiObjects(context, CgApi::D3D11);
        context->pD3D11 = device;
        return S_OK;
    }

    ID3D11Device* cgD3D11GetDevice(CGcontext context)
    {
        return context ? context->pD3D11 : nullptr;
    }

    void cgD3D11RegisterStates(CGcontext)
    {
    }

    CGprofile cgD3D11GetLatestVertexProfile(void)
    {
        // A fixed answer that does not ask the attached device what it supports, so creating a
        // program of this profile can still fail.
        return CG_PROFILE_VS_5_0;
    }

    CGprofile cgD3D11GetLatestPixelProfile(void)
    {
        return CG_PROFILE_PS_5_0;
    }

    HRESULT cgD3D11LoadProgram(CGprogram program, UINT)
    {
        // A null program is answered with E_FAIL before its effect is read. The unnamed UINT
        // argument has no influence.
        return program && CgGuarded(program->pEffect->pContext, false, [&] { return CgBuildProgram(*program); })
                   ? S_OK
                   : E_FAIL;
    }

    ID3DBlob* cgD3D11GetIASignatureByPass(CGpass pass)
    {
        // An input layout is checked against the signature inside the vertex bytecode, so the
        // whole blob is handed out. No reference is added for the caller, and the result is null
        // until the vertex program has been compiled.
        return pass && pass->pVertex ? pass->pVertex->pBlob : nullptr;
    }

    HRESULT cgD3D11BindProgram(CGprogram program)
    {
        // Binding does not build: the program must already have its Direct3D 11 object, from
        // cgD3D11LoadProgram for example.
        if (!program || !(program->pVS11 || program->pPS11))
            return E_FAIL;
        ID3D11Device* pDevice = program->pEffect->pContext->pD3D11;
        if (!pDevice)
            return E_FAIL;
        return CgGuarded(program->pEffect->pContext, E_FAIL, [&] {
            ID3D11DeviceContext* pImmediate = nullptr;
            pDevice->GetImmediateContext(&pImmediate);
            // Only the program's own stage is changed, so a pass needs one call for its vertex
            // program and one for its fragment program.
            if (program->pVS11)
                pImmediate->VSSetShader(program->pVS11, nullptr, 0);
            else
                pImmediate->PSSetShader(program->pPS11, nullptr, 0);
            for (UINT i = 0; i < 16; ++i)
            {
                CGbuffer pBuffer = program->aBuffers[i];
                // A buffer's device object is made here, at its first bind. A slot without a
                // usable buffer is skipped, which leaves whatever the device had bound there.
                if (!pBuffer || !EnsureBuffer11(*pBuffer))
                    continue;
                if (program->pVS11)
                    pImmediate->VSSetConstantBuffers(i, 1, &pBuffer->pD3D11);
                else
                    pImmediate->PSSetConstantBuffers(i, 1, &pBuffer->pD3D11);
            }
            pImmediate->Release();
            return S_OK;
        });
    }

    // ---- Direct3D 10 ----

    HRESULT cgD3D10SetDevice(CGcontext context, ID3D10Device* device)
    {
        if (!context)
            return E_POINTER;
        // The Direct3D 11 objects are untouched, as the two devices are attached independently.
        if (context->pD3D10 != device)
            ReleaseApiObjects(context, CgApi::D3D10);
        context->pD3D10 = device;
        return S_OK;
    }

    ID3D10Device* cgD3D10GetDevice(CGcontext context)
    {
        return context ? context->pD3D10 : nullptr;
    }

    void cgD3D10RegisterStates(CGcontext)
    {
    }

    CGprofile cgD3D10GetLatestVertexProfile(void)
    {
        return CG_PROFILE_VS_4_0;
    }

    CGprofile cgD3D10GetLatestPixelProfile(void)
    {
        return CG_PROFILE_PS_4_0;
    }

    HRESULT cgD3D10LoadProgram(CGprogram program, UINT)
    {
        return program && CgGuarded(program->pEffect->pContext, false, [&] { return CgBuildProgram(*program); })
                   ? S_OK
                   : E_FAIL;
    }

    ID3D10Blob* cgD3D10GetIASignatureByPass(CGpass pass)
    {
        return pass && pass->pVertex ? pass->pVertex->pBlob : nullptr;
    }

    HRESULT cgD3D10BindProgram(CGprogram program)
    {
        if (!program || !(program->pVS10 || program->pPS10))
            return E_FAIL;
        ID3D10Device* pDevice = program->pEffect->pContext->pD3D10;
        if (!pDevice)
            return E_FAIL;
        // The Direct3D 10 device takes the binding calls itself, so there is no immediate context
        // to fetch and release.
        return CgGuarded(program->pEffect->pContext, E_FAIL, [&] {
            if (program->pVS10)
                pDevice->VSSetShader(program->pVS10);
            else
                pDevice->PSSetShader(program->pPS10);
            for (UINT i = 0; i < 16; ++i)
            {
                CGbuffer pBuffer = program->aBuffers[i];
                if (!pBuffer || !EnsureBuffer10(*pBuffer))
                    continue;
                if (program->pVS10)
                    pDevice->VSSetConstantBuffers(i, 1, &pBuffer->pD3D10);
                else
                    pDevice->PSSetConstantBuffers(i, 1, &pBuffer->pD3D10);
            }
            return S_OK;
        });
    }

    // ---- Direct3D 9 ----

    // The device this thread's next programs are made on; programs already made keep theirs.
    HRESULT cgD3D9SetDevice(IDirect3DDevice9* device)
    {
        s_pD3D9 = device;
        return S_OK;
    }

    IDirect3DDevice9* cgD3D9GetDevice(void)
    {
        return s_pD3D9;
    }

    void cgD3D9RegisterStates(CGcontext)
    {
    }

    CGprofile cgD3D9GetLatestVertexProfile(void)
    {
        return CG_PROFILE_VS_3_0;
    }

    CGprofile cgD3D9GetLatestPixelProfile(void)
    {
        return CG_PROFILE_PS_3_0;
    }

    HRESULT cgD3D9LoadProgram(CGprogram program, BOOL, DWORD)
    {
        return program && CgGuarded(program->pEffect->pContext, false, [&] { return CgBuildProgram(*program); })
                   ? S_OK
                   : E_FAIL;
    }

    HRESULT cgD3D9BindProgram(CGprogram program)
    {
        // pD3D9 is set when the shader is made, so a program not yet created on a Direct3D 9
        // device is refused here.
        if (!program || !program->pD3D9 || !(program->pVS9 || program->pPS9))
            return E_FAIL;
        return CgGuarded(program->pEffect->pContext, E_FAIL, [&] {
            if (program->pVS9)
                program->pD3D9->SetVertexShader(program->pVS9);
            else
                program->pD3D9->SetPixelShader(program->pPS9);
            // The registers belong to the device and are shared by its programs, so they may hold
            // another program's values. Each bind therefore sends the attached buffers again, even
            // if their data did not change.
            for (int i = 0; i < 16; ++i)
                if (program->aBuffers[i])
                    Upload9(*program, i, *program->aBuffers[i]);
            return S_OK;
        });
    }

    HRESULT cgD3D9SetTexture(CGparameter parameter, IDirect3DBaseTexture9* texture)
    {
        // The texture goes to the device the parameter's program was made on, so this fails until
        // that program exists. A negative unit means the parameter has no texture unit. A null
        // texture clears the unit.
        IDirect3DDevice9* pDevice = parameter ? parameter->pProgram->pD3D9 : nullptr;
        if (!pDevice || parameter->nUnit < 0)
            return E_FAIL;
        return pDevice->SetTexture(static_cast<DWORD>(parameter->nUnit), texture);
    }

}   // extern "C"
