/*
 * Keeps an image as a Direct3D 9 texture or render target, with a CPU surface, the prototype, as
 * the place where it is loaded and drawn. Loading and drawing only change the prototype and set
 * kDirtyImage; _Update later has _Create build the texture and, unless it is a render target, copy
 * the prototype in and drop it. Render targets get their optional depth buffer in
 * _CreateRenderTarget. OZDefSurfaceD3D09 replaces the texture by the back buffer of its own swap
 * chain and rebuilds that directly in Resize. Device objects are released when the owner is lost,
 * and methods that use the device first check the owner.
 */
#include "WinGL/d3d09/OZSurfaceD3D09.h"

#include "WinGL/cpu/OZSurfaceCPU.h"
#include "WinGL/d3d09/OZWinGLD3D09.h"

#include <algorithm>
#include <cstring>

namespace WINGL {

namespace {

// Takes the pointer by reference and clears it, so the release methods can run repeatedly, for
// example on owner loss and again in the destructor, without giving back a reference twice.
template <class T> void ReleaseCom(T*& arg_rpi)
{
    if (arg_rpi)
    {
        arg_rpi->Release();
        arg_rpi = nullptr;
    }
}

}   // namespace

OZSurfaceD3D09::OZSurfaceD3D09(OZWinGLD3D09* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight,
                               OZSurface* arg_pWindowSurface, uint32_t arg_bOwnerCounted)
    : OZSurface(arg_pOwner, arg_nWidth, arg_nHeight, kAlphaTransparent, arg_bOwnerCounted),
      _pWindowSurface(arg_pWindowSurface)
{
}

OZSurfaceD3D09::~OZSurfaceD3D09()
{
    _ReleasePrototype();
    _ReleaseTexture();
    _ReleaseDepth();
}

// The cast is unchecked and relies on the constructor accepting only an OZWinGLD3D09 as owner. A
// null owner stays null, which callers test for.
OZWinGLD3D09* OZSurfaceD3D09::GetOwnerD3D09() const
{
    return static_cast<OZWinGLD3D09*>(GetOwner());
}

void OZSurfaceD3D09::_ReleasePrototype()
{
    if (_piSurfProtoCPU)
    {
        _piSurfProtoCPU->Release();
        _piSurfProtoCPU = nullptr;
    }
}

void OZSurfaceD3D09::_ReleaseTexture()
{
    // GetSurfaceLevel handed out a reference of its own, so both must be released before the
    // texture's memory can go.
    ReleaseCom(_piTargetSurface);
    ReleaseCom(_piTexture);
}

void OZSurfaceD3D09::_ReleaseDepth()
{
    ReleaseCom(_piDepthSurface);
}

// Only device objects are dropped; a prototype not yet uploaded stays, as it is plain CPU memory.
void OZSurfaceD3D09::_OnOwnerLost()
{
    // The device goes with the back end: nothing of it may outlive it here.
    _ReleaseTexture();
    _ReleaseDepth();
}

OZSurfaceCPU* OZSurfaceD3D09::_NewPrototype(int32_t arg_nWidth, int32_t arg_nHeight)
{
    return new OZSurfaceCPU(GetOwner(), arg_nWidth, arg_nHeight, IsOwnerCounted());
}

// ---- Storage ----

void OZSurfaceD3D09::_Create()
{
    _ReleaseTexture();
    OZWinGLD3D09* pOwner = GetOwnerD3D09();
    if (!pOwner || !pOwner->GetDevice())
        return;
    // The prototype decides size and alpha mode. The row copy below runs over _nWidth and
    // _nHeight, so they must match the prototype or it would read past its rows.
    if (_piSurfProtoCPU)
    {
        _nWidth = _piSurfProtoCPU->GetWidth();
        _nHeight = _piSurfProtoCPU->GetHeight();
        _nAlphaMode = _piSurfProtoCPU->GetAlphaMode();
    }
    if (_nWidth == 0 || _nHeight == 0)
        return;
    // Direct3D 9 allows render targets only in the default pool. Other textures go into the
    // managed pool, where they can be locked for the copy.
    const DWORD nUsage = _bTarget ? D3DUSAGE_RENDERTARGET : 0;
    const D3DPOOL ePool = _bTarget ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    // The X8 format makes Direct3D ignore the alpha byte, so an opaque image shows fully whatever
    // that byte holds.
    const D3DFORMAT eFormat = _nAlphaMode ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (FAILED(
            pOwner->GetDevice()->CreateTexture(_nWidth, _nHeight, 1, nUsage, eFormat, ePool, &_piTexture, nullptr)) ||
        !_piTexture)
    {
        _piTexture = nullptr;
        return;
    }
    // The prototype's 0xAARRGGBB words are the texture's B, G, R, A bytes; rows are copied one by one
    // because the texture's pitch is the driver's. A render target in the default pool cannot be
    // locked: its image starts empty.
    if (_piSurfProtoCPU && !_bTarget)
    {
        _piSurfProtoCPU->_UpdateIfDirty();
        D3DLOCKED_RECT sLocked = {};
        const uint32_t* pnSource = _piSurfProtoCPU->GetPixels();
        if (pnSource && SUCCEEDED(_piTexture->LockRect(0, &sLocked, nullptr, 0)))
        {
            // This pitch counts pixels while the locked one counts bytes, hence the different
            // pointer types in the two offsets. Only the visible width is copied, 4 bytes per
            // pixel.
            const uint32_t nPitch = _piSurfProtoCPU->GetPitch();
            for (uint32_t y = 0; y < _nHeight; ++y)
                std::memcpy(static_cast<uint8_t*>(sLocked.pBits) + static_cast<size_t>(y) * sLocked.Pitch,
                            pnSource + static_cast<size_t>(y) * nPitch, static_cast<size_t>(_nWidth) * 4);
            _piTexture->UnlockRect(0);
        }
        // The texture now stands for the image. A later draw therefore begins with a new, cleared
        // prototype, whose upload replaces the whole picture.
        _ReleasePrototype();
    }
    if (FAILED(_piTexture->GetSurfaceLevel(0, &_piTargetSurface)))
        _piTargetSurface = nullptr;
}

// _Create must run first: it takes the size from the prototype, which _CreateRenderTarget
// releases, and the depth buffer needs that size. A change of the image alone skips the second
// step and keeps the depth buffer.
void OZSurfaceD3D09::_Update()
{
    if (_nDirty & (kDirtySize | kDirtyImage | kDirtyTarget))
        _Create();
    if (_nDirty & (kDirtySize | kDirtyTarget))
        _CreateRenderTarget();
    _nDirty = 0;
}

void OZSurfaceD3D09::_CreateRenderTarget()
{
    _ReleasePrototype();
    _ReleaseDepth();
    OZWinGLD3D09* pOwner = GetOwnerD3D09();
    if (!pOwner || !pOwner->GetDevice() || !_bTarget || _nWidth == 0 || _nHeight == 0)
        return;
    // The depth buffer must cover the whole target, whatever the window's size.
    if (_bDepth && FAILED(pOwner->GetDevice()->CreateDepthStencilSurface(
                       _nWidth, _nHeight, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, FALSE, &_piDepthSurface, nullptr)))
        _piDepthSurface = nullptr;
    _Reset();
}

uint32_t OZSurfaceD3D09::_BindTarget()
{
    OZWinGLD3D09* pOwner = GetOwnerD3D09();
    if (!_piTargetSurface || !pOwner)
        return 0;
    pOwner->GetDevice()->SetRenderTarget(0, _piTargetSurface);
    // Set even when null, which turns depth off. Otherwise the device would keep the previous
    // target's depth surface, which may be smaller than this target.
    pOwner->GetDevice()->SetDepthStencilSurface(_piDepthSurface);
    return 1;
}

// Clears both places an image can be in: the pending prototype and the device's render target.
void OZSurfaceD3D09::Clear()
{
    if (_piSurfProtoCPU)
        _piSurfProtoCPU->Clear();
    OZWinGLD3D09* pOwner = GetOwnerD3D09();
    if (!_bTarget || !pOwner || !pOwner->GetDevice() || !_piTargetSurface)
        return;
    // The device clears whichever target is bound, and nothing here binds one, so _BindTarget has
    // to come first. The depth flag is added only with a depth surface, since Direct3D fails the
    // call without one.
    pOwner->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | (_piDepthSurface ? D3DCLEAR_ZBUFFER : 0),
                               _nAlphaMode ? 0x00000000 : 0xFF000000, 1.0f, 0);
}

// ---- Loading ----

uint32_t OZSurfaceD3D09::_TakePrototype()
{
    // A failed load has already released the prototype, so this test is what turns the failure
    // into the loaders' return value of 0.
    if (!_piSurfProtoCPU)
        return 0;
    Resize(static_cast<int32_t>(_piSurfProtoCPU->GetWidth()), static_cast<int32_t>(_piSurfProtoCPU->GetHeight()),
           _piSurfProtoCPU->GetAlphaMode());
    // Set whatever Resize does, so that a new image of the same size is uploaded too.
    _nDirty |= kDirtyImage;
    return 1;
}

uint32_t OZSurfaceD3D09::LoadFromFile(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (arg_sPath.empty())
        return 0;
    // The old prototype goes before the attempt, so a failed load loses any drawing not yet
    // uploaded, while the texture stays as it was. An empty path returns earlier and changes
    // nothing.
    _ReleasePrototype();
    _piSurfProtoCPU = _NewPrototype(0, 0);
    if (!_piSurfProtoCPU->LoadFromFile(arg_sPath, arg_nWidth, arg_nHeight))
        _ReleasePrototype();
    return _TakePrototype();
}

uint32_t OZSurfaceD3D09::LoadFromStream(IStream* arg_piStream, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (!arg_piStream)
        return 0;
    _ReleasePrototype();
    _piSurfProtoCPU = _NewPrototype(0, 0);
    if (!_piSurfProtoCPU->LoadFromStream(arg_piStream, arg_nWidth, arg_nHeight))
        _ReleasePrototype();
    return _TakePrototype();
}

// ---- Drawing into the image ----

OZSurfaceCPU* OZSurfaceD3D09::_DrawingPrototype()
{
    // Draws between two updates gather in one prototype and are uploaded together. The prototype
    // takes the surface's current size, so drawing before a size is set has no pixels to work on.
    if (!_piSurfProtoCPU)
    {
        _piSurfProtoCPU = _NewPrototype(static_cast<int32_t>(_nWidth), static_cast<int32_t>(_nHeight));
        _piSurfProtoCPU->Clear();
    }
    _nDirty |= kDirtyImage;
    return _piSurfProtoCPU;
}

void OZSurfaceD3D09::DrawText(OZText& arg_rText)
{
    _DrawingPrototype()->DrawText(arg_rText);
}

void OZSurfaceD3D09::DrawLines(const float* arg_pfPoints, uint32_t arg_nCount, const uint32_t* arg_pnColor,
                               uint32_t arg_nMode)
{
    _DrawingPrototype()->DrawLines(arg_pfPoints, arg_nCount, arg_pnColor, arg_nMode);
}

void OZSurfaceD3D09::FillRect(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                              const uint32_t* arg_pnColor)
{
    _DrawingPrototype()->FillRect(arg_nX, arg_nY, arg_nWidth, arg_nHeight, arg_pnColor);
}

// ---- Window surface ----

OZDefSurfaceD3D09::OZDefSurfaceD3D09(OZWinGLD3D09* arg_pOwner, int32_t arg_nWidth, int32_t arg_nHeight,
                                     uint32_t arg_nProjectionMode)
    : OZSurfaceD3D09(arg_pOwner, arg_nWidth, arg_nHeight, nullptr, 0)
{
    _nProjectionMode = arg_nProjectionMode;
}

OZDefSurfaceD3D09::~OZDefSurfaceD3D09()
{
    // The swap chain is known only to this class, so it must be released here. The base destructor
    // then finds the shared pointers already null.
    _ReleaseAll();
}

void OZDefSurfaceD3D09::_ReleaseAll()
{
    _bBound = 0;
    _ReleasePrototype();
    // The back buffer belongs to the swap chain and holds a reference of its own, so it is given
    // back first.
    ReleaseCom(_piTargetSurface);
    ReleaseCom(_piSwapChain);
    _ReleaseDepth();
}

void OZDefSurfaceD3D09::_OnOwnerLost()
{
    _ReleaseAll();
}

void OZDefSurfaceD3D09::Resize(int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nAlphaMode)
{
    // Negative sizes count as 0. An unchanged size returns before the alpha mode is stored, so a
    // new mode takes effect only together with a new size.
    const uint32_t nWidth = static_cast<uint32_t>(std::max(arg_nWidth, 0));
    const uint32_t nHeight = static_cast<uint32_t>(std::max(arg_nHeight, 0));
    if (nWidth == _nWidth && nHeight == _nHeight)
        return;
    _nAlphaMode = arg_nAlphaMode;
    _nWidth = nWidth;
    _nHeight = nHeight;
    _CreateRenderTarget();
}

void OZDefSurfaceD3D09::_CreateRenderTarget()
{
    _ReleaseAll();
    OZWinGLD3D09* pOwner = GetOwnerD3D09();
    if (!pOwner || !pOwner->GetDevice())
        return;
    // A size of 0 x 0 sizes the swap chain to the window's client area and writes that size back.
    D3DPRESENT_PARAMETERS& rParameters = pOwner->_PresentParameters();
    // These parameters are the owner's, and the previous creation left its size in them. Without
    // the reset a new swap chain would take that old size instead of the window's.
    rParameters.BackBufferWidth = 0;
    rParameters.BackBufferHeight = 0;
    if (FAILED(pOwner->GetDevice()->CreateAdditionalSwapChain(&rParameters, &_piSwapChain)) || !_piSwapChain)
    {
        _piSwapChain = nullptr;
        return;
    }
    if (FAILED(_piSwapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &_piTargetSurface)))
        _piTargetSurface = nullptr;
    // Uses the size written back, not _nWidth and _nHeight, so the depth buffer matches the back
    // buffer even if the client area differs from the requested size.
    if (_bDepth && FAILED(pOwner->GetDevice()->CreateDepthStencilSurface(
                       rParameters.BackBufferWidth, rParameters.BackBufferHeight, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0,
                       FALSE, &_piDepthSurface, nullptr)))
        _piDepthSurface = nullptr;
    _Reset();
}

uint32_t OZDefSurfaceD3D09::_BindTarget()
{
    OZWinGLD3D09* pOwner = GetOwnerD3D09();
    if (!_piTargetSurface || !pOwner)
        return 0;
    // _bBound records whether the device accepted the target; the return value only says that
    // there was a surface to bind.
    _bBound = SUCCEEDED(pOwner->GetDevice()->SetRenderTarget(0, _piTargetSurface)) ? 1 : 0;
    pOwner->GetDevice()->SetDepthStencilSurface(_piDepthSurface);
    return 1;
}

}   // namespace WINGL
