/*
 * Keeps the drawing state shared by the back ends and turns their factory operations into
 * reference-counted surfaces, effects and scenes. Matrix, clip and viewport calls go to the
 * surface on top of the target stack, while render states live in four stacks of their own.
 * Changes to matrices, effects and constants gather in one dirty word, which _UpdateEffect turns
 * into uploads just before a draw and then clears. Drawing is bracketed by Lock and an unlock
 * call, and the owner's last unlock leads to the frame being shown. _Teardown has to run while the
 * device still exists.
 */
#include "WinGL/OZWinGL.h"

#include "WinGL/OZSurface.h"
#include "WinGL/WinGLRegistry.h"
#include "WinGL/fx/OZFxEffects.h"
#include "core/localisation/OZLocale.h"
#include "core/log/OZLog.h"

#include <algorithm>
#include <thread>

namespace WINGL {

namespace {

// The order in which Push/PopRenderState walk the four stacks.
const uint32_t s_anStateOrder[4] = {kRenderDepth, kRenderWireframe, kRenderCull, kRenderScissor};

}   // namespace

// The window surface and the default effect cannot be made here: they need the derived class's
// factory operations, which are not callable while the base is being constructed.
OZWinGL::OZWinGL(HWND arg_hWnd)
    : _hWnd(arg_hWnd), _oSurfaceServer(this), _bComplexScript(OZLocale::IsComplexScriptLanguage() ? 1 : 0)
{
}

OZWinGL::~OZWinGL()
{
    // The derived part is already gone here. After a derived destructor has called _Teardown, this
    // call finds the stacks emptied and the window surface null.
    _Teardown();
}

void OZWinGL::_Teardown()
{
    // The effects leave the stack first: nothing may bind them while they go.
    while (_stEffects.Pop())
    {
    }
    // Top still refers to a slot after Pop has failed, so that slot is cleared by hand; otherwise
    // it would keep a pointer to a released effect.
    _stEffects.Top() = nullptr;
    _riFxDefault = OZAutoInterface<IFxBase>();
    // The window surface does not count its owner, so releasing it here touches no count of ours.
    if (_pWindowSurface)
    {
        // The member is cleared before the release, so GetWindowSurface cannot hand out a surface
        // that is going away and a second call skips this block.
        OZSurface* pSurface = _pWindowSurface;
        _pWindowSurface = nullptr;
        while (_stTargets.Pop())
        {
        }
        _stTargets.Top() = nullptr;
        // Comes after the target stack is emptied, so that nothing run by the release can find
        // this surface as the current target.
        pSurface->Release();
    }
    _oSurfaceServer._Shutdown();
}

uint32_t OZWinGL::_InstallDefaultEffect()
{
    OZAutoInterface<IFxBase> riEffect = CreateEffect(eFX_Default, OZStrW());
    // The cast of a null pointer is null, so this one test covers both a failed creation and an
    // effect of another class.
    OZFxBase* pEffect = dynamic_cast<OZFxBase*>(riEffect.PObject());
    if (!pEffect)
        return 0;
    // The back end holds its default effect: the effect must not hold the back end in turn.
    if (OZCgStrategy* pStrategy = pEffect->GetStrategy())
        pStrategy->_WeakenOwner();
    // The stack holds plain pointers, so this member is what keeps the effect alive once the local
    // pointer is gone.
    _riFxDefault = riEffect;
    PushEffect(_riFxDefault.PObject());
    return 1;
}

IRenderTarget* OZWinGL::_Target() const
{
    // Null before the window surface is installed and after _Teardown, which is why the forwarding
    // methods test it.
    return _stTargets.Top();
}

// ---- IRenderTarget ----

void OZWinGL::SetOrtho(int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (IRenderTarget* p = _Target())
        p->SetOrtho(arg_nWidth, arg_nHeight);
    // Marks the matrices stale for _UpdateEffect, which fetches them from the target at the next
    // draw; without the bit the effect would go on using the old ones.
    _nDirty |= kDirtyMatrix;
}

void OZWinGL::SetPerspective(int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (IRenderTarget* p = _Target())
        p->SetPerspective(arg_nWidth, arg_nHeight);
    _nDirty |= kDirtyMatrix;
}

void OZWinGL::SetMatrix(uint32_t arg_nSelector, const float arg_pfMatrix[16], uint32_t arg_bPush)
{
    if (IRenderTarget* p = _Target())
        p->SetMatrix(arg_nSelector, arg_pfMatrix, arg_bPush);
    _nDirty |= kDirtyMatrix;
}

void OZWinGL::PushMatrix(uint32_t arg_nFlags)
{
    // Sets no dirty bit, unlike PopMatrix, because a push is taken to leave the current matrices
    // as they are.
    if (IRenderTarget* p = _Target())
        p->PushMatrix(arg_nFlags);
}

void OZWinGL::PopMatrix(uint32_t arg_nFlags)
{
    if (IRenderTarget* p = _Target())
        p->PopMatrix(arg_nFlags);
    _nDirty |= kDirtyMatrix;
}

void OZWinGL::LoadIdentity(uint32_t arg_nFlags)
{
    if (IRenderTarget* p = _Target())
        p->LoadIdentity(arg_nFlags);
    _nDirty |= kDirtyMatrix;
}

void OZWinGL::Translate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ)
{
    if (IRenderTarget* p = _Target())
        p->Translate(arg_nSelector, arg_fX, arg_fY, arg_fZ);
    _nDirty |= kDirtyMatrix;
}

void OZWinGL::Scale(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ)
{
    // A zero factor would flatten an axis and leave a matrix without an inverse, so the whole call
    // is dropped, dirty bit included. Negative factors pass.
    if (arg_fX == 0.0f || arg_fY == 0.0f || arg_fZ == 0.0f)
        return;
    if (IRenderTarget* p = _Target())
        p->Scale(arg_nSelector, arg_fX, arg_fY, arg_fZ);
    _nDirty |= kDirtyMatrix;
}

void OZWinGL::Rotate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ)
{
    if (IRenderTarget* p = _Target())
        p->Rotate(arg_nSelector, arg_fX, arg_fY, arg_fZ);
    _nDirty |= kDirtyMatrix;
}

void OZWinGL::SetClip(const RECT6& arg_rRect, uint32_t arg_bPush)
{
    OZSurface* pTarget = _stTargets.Top();
    if (!pTarget)
        return;
    static_cast<IRenderTarget*>(pTarget)->SetClip(arg_rRect, arg_bPush);
    // The device gets the clip read back from the target and not arg_rRect, so it follows whatever
    // the target made of the request.
    _ApplyScissor(pTarget->GetClip());
}

void OZWinGL::SetClip2(const RECT6& arg_rRect, uint32_t arg_bPush)
{
    OZSurface* pTarget = _stTargets.Top();
    if (!pTarget)
        return;
    static_cast<IRenderTarget*>(pTarget)->SetClip2(arg_rRect, arg_bPush);
    _ApplyScissor(pTarget->GetClip());
}

void OZWinGL::SetViewport(const RECT6& arg_rRect, uint32_t arg_bPush)
{
    OZSurface* pTarget = _stTargets.Top();
    if (!pTarget)
        return;
    static_cast<IRenderTarget*>(pTarget)->SetViewport(arg_rRect, arg_bPush);
    // Read back from the target for the same reason as the clip.
    _ApplyViewport(pTarget->GetViewport());
}

void OZWinGL::PushClip()
{
    if (IRenderTarget* p = _Target())
        p->PushClip();
}

void OZWinGL::PopClip()
{
    if (IRenderTarget* p = _Target())
        p->PopClip();
}

void OZWinGL::PushViewport()
{
    if (IRenderTarget* p = _Target())
        p->PushViewport();
}

void OZWinGL::PopViewport()
{
    if (IRenderTarget* p = _Target())
        p->PopViewport();
}

// ---- Render states ----

OZBoundedStack<uint32_t>* OZWinGL::_RenderStateStack(uint32_t arg_nBit)
{
    // Takes exactly one bit; a combined mask matches no case and gives null, so callers split
    // masks first.
    switch (arg_nBit)
    {
    case kRenderDepth: return &_stDepth;
    case kRenderScissor: return &_stScissor;
    case kRenderCull: return &_stCull;
    case kRenderWireframe: return &_stWireframe;
    default: return nullptr;
    }
}

uint32_t OZWinGL::GetRenderState(uint32_t arg_nBit) const
{
    // The casts are there because the lookup is shared with writers; nothing is changed here. An
    // unknown bit reads as 0.
    return const_cast<OZWinGL*>(this)->_RenderStateStack(arg_nBit)
               ? const_cast<OZWinGL*>(this)->_RenderStateStack(arg_nBit)->Top()
               : 0;
}

void OZWinGL::PushRenderState(uint32_t arg_nFlags)
{
    for (uint32_t nBit : s_anStateOrder)
    {
        // Each stack is pushed on its own, so a full one is reported without holding back the
        // others.
        if (arg_nFlags & nBit)
            OZ_CHECK(_RenderStateStack(nBit)->Push(), L"Render-state stack is full", L"OZWinGL::PushRenderState");
    }
}

void OZWinGL::PopRenderState(uint32_t arg_nFlags)
{
    for (uint32_t nBit : s_anStateOrder)
    {
        if (!(arg_nFlags & nBit))
            continue;
        OZBoundedStack<uint32_t>* pStack = _RenderStateStack(nBit);
        // An empty stack is reported and skipped, and the remaining bits are still restored.
        if (!OZ_CHECK(pStack->Pop(), L"Render-state stack is empty", L"OZWinGL::PopRenderState"))
            continue;
        // The stored top is inverted so that the back end sees a change and always applies the
        // restored value to its device.
        const uint32_t nValue = pStack->Top();
        pStack->Top() = nValue == 0 ? 1 : 0;
        const uint32_t nOn = nValue != 0 ? 1 : 0;
        // All four fields carry the value, but the mask selects just this one. The push flag is 0
        // so that the level just popped is not added again. For a restored 1 the top was set to 0
        // above, so the comparison finds a change and writes 1 back.
        SetRenderState(RENDERSTATE{nBit, nOn, nOn, nOn, nOn}, 0);
    }
}

uint32_t OZWinGL::_UpdateRenderStateTops(const RENDERSTATE& arg_rState, uint32_t arg_bPush)
{
    // Pushing first puts the new values on a fresh level and leaves the old ones below for
    // PopRenderState.
    if (arg_bPush)
        PushRenderState(arg_rState.nMask);
    // The values and the bits are paired by index, so both arrays must keep the same order.
    const uint32_t anValues[4] = {arg_rState.nDepth, arg_rState.nScissor, arg_rState.nCull, arg_rState.nWireframe};
    const uint32_t anBits[4] = {kRenderDepth, kRenderScissor, kRenderCull, kRenderWireframe};
    uint32_t nChanged = 0;
    for (uint32_t i = 0; i < 4; ++i)
    {
        if (!(arg_rState.nMask & anBits[i]))
            continue;
        uint32_t& rTop = _RenderStateStack(anBits[i])->Top();
        // Equal values are left out to spare the device a call. With tops depth 1 and cull 0, a
        // request for depth 1 and cull 1 returns kRenderCull alone.
        if (rTop == anValues[i])
            continue;
        rTop = anValues[i];
        nChanged |= anBits[i];
    }
    return nChanged;
}

void OZWinGL::_ResetRenderStates(uint32_t arg_b2D)
{
    if (arg_b2D > 1)
        return;
    // Depth, scissor, cull, wire-frame.
    const uint32_t anWanted[4] = {arg_b2D ? 0u : 1u, arg_b2D ? 1u : 0u, arg_b2D ? 0u : 1u, 0u};
    // Each top is set to the opposite of the wanted value, so that a back end comparing against
    // the tops sends all four states, whatever the device held. For 2D the wanted values are 0, 1,
    // 0, 0 and the tops become 1, 0, 1, 1.
    _stDepth.Top() = anWanted[0] ? 0 : 1;
    _stScissor.Top() = anWanted[1] ? 0 : 1;
    _stCull.Top() = anWanted[2] ? 0 : 1;
    _stWireframe.Top() = anWanted[3] ? 0 : 1;
    SetRenderState(RENDERSTATE{kRenderAll, anWanted[0], anWanted[1], anWanted[2], anWanted[3]}, 0);
}

// ---- Targets and effects ----

void OZWinGL::_InstallWindowSurface(OZSurface* arg_pSurface, uint32_t arg_nAlphaMode, uint32_t arg_bDepth)
{
    // Takes over the creator's reference, which _Teardown releases.
    _pWindowSurface = arg_pSurface;
    if (!arg_pSurface)
        return;
    _stTargets.Push(arg_pSurface);
    arg_pSurface->_Activate(arg_nAlphaMode, arg_bDepth);
}

void OZWinGL::PushRenderTarget(OZSurface* arg_pSurface, uint32_t arg_nAlphaMode, uint32_t arg_bDepth)
{
    // Pushing the current target again adds no level, so two such pushes in a row are matched by a
    // single pop.
    if (!arg_pSurface || arg_pSurface == _stTargets.Top() || arg_pSurface->GetOwner() != this)
        return;
    OZSurface* pCurrent = _stTargets.Top();
    // Tested before anything is unbound, so a refused push leaves the current target working. The
    // last push accepted is the one at a count of 126.
    if (!OZ_CHECK(_stTargets.GetCount() + 1 < 128, L"Render-target stack is full", L"OZWinGL::PushRenderTarget"))
        return;
    // The old target lets go before the new one is activated, so the two are not bound together.
    if (pCurrent)
        pCurrent->_UnbindTarget();
    _stTargets.Push(arg_pSurface);
    arg_pSurface->_Activate(arg_nAlphaMode, arg_bDepth);
}

void OZWinGL::PopRenderTarget(OZSurface* arg_pSurface)
{
    if (!arg_pSurface || arg_pSurface != _stTargets.Top() || arg_pSurface->GetOwner() != this)
        return;
    // The window surface stays at the bottom while the back end lives.
    if (!OZ_CHECK(_stTargets.GetCount() > 1, L"The bottom render target cannot be popped", L"OZWinGL::PopRenderTarget"))
        return;
    // Unbound while it is still on top; only then is the level removed and the surface below
    // activated again.
    arg_pSurface->_UnbindTarget();
    _stTargets.Pop();
    if (OZSurface* pCurrent = _stTargets.Top())
        pCurrent->_Activate(1, 1);
}

void OZWinGL::PushEffect(IFxBase* arg_piEffect)
{
    _nDirty |= kDirtyEffect;
    // The stack takes no reference, so the caller must keep the effect alive until it is popped. A
    // null effect is accepted and makes _ApplyEffect return 0, which skips draws.
    if (!OZ_CHECK(_stEffects.Push(arg_piEffect), L"Effect stack is full", L"OZWinGL::PushEffect"))
        return;
    if (IFxBase* piTop = _stEffects.Top())
        piTop->_Bind();
}

void OZWinGL::PopEffect()
{
    _nDirty |= kDirtyEffect;
    if (!OZ_CHECK(_stEffects.Pop(), L"Effect stack is empty", L"OZWinGL::PopEffect"))
        return;
    // The effect below was displaced on the device by the popped one and has to be bound again.
    if (IFxBase* piTop = _stEffects.Top())
        piTop->_Bind();
}

uint32_t OZWinGL::_ApplyEffect(const MATERIAL& arg_rMaterial)
{
    IFxBase* piTop = _stEffects.Top();
    if (!piTop)
        return 0;
    const uint32_t nResult = piTop->Apply(arg_rMaterial);
    // Only this bit matters here; the caller gets the full result and acts on the rest.
    if (nResult & kFxConstantsChanged)
        _nDirty |= kDirtyConstants;
    return nResult;
}

void OZWinGL::_UpdateEffect()
{
    // Draws that follow each other without a change end here and cost no upload.
    if (_nDirty == 0)
        return;
    IFxBase* piTop = _stEffects.Top();
    OZSurface* pTarget = _stTargets.Top();
    if (piTop)
    {
        // Changed constants alone (4) do not match the mask of 1 and 2, so the matrices are not
        // sent again and only the upload below runs.
        if ((_nDirty & (kDirtyEffect | kDirtyMatrix)) && pTarget)
            piTop->SetTransform(pTarget->GetMatrix(kMatrixWorld), pTarget->GetMatrix(kMatrixView),
                                pTarget->GetMatrix(kMatrixProjection));
        // Has to follow SetTransform, so that new matrices go out with this same draw.
        piTop->_UploadBuffers();
    }
    // Cleared even when there is no effect; a later PushEffect marks the word again.
    _nDirty = 0;
}

OZStrW OZWinGL::_ShaderModelName() const
{
    static const wchar_t* const s_apszNames[] = {L"SM1.x", L"SM2.0", L"SM2.x", L"SM3.0", L"SM4.0", L"SM4.x", L"SM5.0"};
    // Levels start at 1 while the table starts at 0: 1 gives "SM1.x" and 7 gives "SM5.0", while 0
    // and 8 fall through to the general name.
    if (_nShaderModel >= 1 && _nShaderModel <= 7)
        return s_apszNames[_nShaderModel - 1];
    return L"SM x.x";
}

// ---- IWinGL ----

void OZWinGL::OnResize()
{
    RECT rc = {};
    GetClientRect(_hWnd, &rc);
    if (!_pWindowSurface)
        return;
    _pWindowSurface->Resize(rc.right - rc.left, rc.bottom - rc.top, 1);
    // While another target is on top the window surface must not take over the device;
    // PopRenderTarget activates it when its turn comes.
    if (_pWindowSurface == _stTargets.Top())
        _pWindowSurface->_Activate(_pWindowSurface->GetAlphaMode(), _pWindowSurface->GetDepthFlag());
}

void OZWinGL::Lock()
{
    const DWORD nThread = GetCurrentThreadId();
    // Only this thread can have stored its own id, so a match proves that it holds the lock and
    // may change the plain depth counter.
    if (_nLockOwner.load(std::memory_order_acquire) == nThread)
    {
        ++_nLockDepth;
        return;
    }
    uint32_t nExpected = 0;
    while (!_nLock.compare_exchange_weak(nExpected, 1, std::memory_order_acquire, std::memory_order_relaxed))
    {
        // A failed exchange writes the value it saw into nExpected. Without the reset the next try
        // would swap 1 for 1 and take a lock that another thread holds.
        nExpected = 0;
        std::this_thread::yield();
    }
    _nLockOwner.store(nThread, std::memory_order_release);
    _nLockDepth = 1;
}

uint32_t OZWinGL::_Release()
{
    if (_nLockOwner.load(std::memory_order_acquire) != GetCurrentThreadId())
        return 0;
    // After two calls of Lock the first unlock brings the depth to 1 and returns 0; the second
    // reaches 0 and frees the word.
    if (--_nLockDepth != 0)
        return 0;
    // The owner is cleared before the word is freed. In the other order a waiting thread could
    // take the lock and then have its id wiped out here.
    _nLockOwner.store(0, std::memory_order_release);
    _nLock.store(0, std::memory_order_release);
    return 1;
}

void OZWinGL::Unlock()
{
    // Inner unlocks ask for no repaint. The window is invalidated after the lock is free, without
    // erasing its background.
    if (_Release())
        InvalidateRect(_hWnd, nullptr, FALSE);
}

void OZWinGL::UnlockParts(const RECT6* arg_prcParts, uint32_t arg_nCount)
{
    // _Release stands first so that the lock is given back even when there are no parts to show.
    if (_Release() && arg_nCount != 0)
        _ShowParts(arg_prcParts, arg_nCount);
}

void OZWinGL::_ShowParts(const RECT6*, uint32_t)
{
    // Shown at once: asking the window to repaint costs an invalidation, a paint message and
    // BeginPaint/EndPaint, several round trips to the window server each, for every frame.
    if (HDC hDC = GetDC(_hWnd))
    {
        _Present(hDC);
        ReleaseDC(_hWnd, hDC);
    }
}

void OZWinGL::Clear()
{
    if (OZSurface* p = _stTargets.Top())
        p->Clear();
}

void OZWinGL::OnPaint()
{
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it Windows would go on sending paint
    // messages.
    HDC hDC = BeginPaint(_hWnd, &ps);
    _Present(hDC);
    EndPaint(_hWnd, &ps);
}

uint32_t OZWinGL::SetAnisotropy(uint32_t arg_nLevel)
{
    // A request above the maximum is cut down, for example 16 to 8 when the maximum is 8, and the
    // caller is told the level in force.
    _nAnisotropy = std::min(arg_nLevel, _nMaxAnisotropy);
    return _nAnisotropy;
}

OZAutoInterface<ISurface> OZWinGL::CreateSurface(const OZStrW& arg_sPath, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (arg_sPath.empty())
        return {};
    OZAutoInterface<OZSurface> piSurface(_CreateSurfaceEmpty());
    if (piSurface.IsValid())
    {
        piSurface->Release();   // the creator's reference; the smart pointer keeps one
        // A failed load swaps in an empty pointer, which gives up the reference held here.
        if (!piSurface->LoadFromFile(arg_sPath, arg_nWidth, arg_nHeight))
            piSurface = OZAutoInterface<OZSurface>();
    }
    // A surface that could not be made and a file that could not be loaded both end in this one
    // warning; an empty path returned earlier without one.
    if (!piSurface.IsValid())
        OZLog::Write(0, OZStrW(L"piSurface -> Can't load Image - \"") + arg_sPath + L"\"", L"OZWinGL::CreateSurface",
                     __LINE__, OZLog::kWarning);
    return piSurface;
}

OZAutoInterface<ISurface> OZWinGL::CreateSurfaceFromStream(IStream* arg_piStream, int32_t arg_nWidth,
                                                           int32_t arg_nHeight)
{
    if (!arg_piStream)
        return {};
    OZAutoInterface<OZSurface> piSurface(_CreateSurfaceEmpty());
    if (piSurface.IsValid())
    {
        piSurface->Release();
        // Handled as in CreateSurface: a failed load leaves an empty pointer and leads to the
        // warning below.
        if (!piSurface->LoadFromStream(arg_piStream, arg_nWidth, arg_nHeight))
            piSurface = OZAutoInterface<OZSurface>();
    }
    if (!piSurface.IsValid())
        OZLog::Write(0, L"piSurface -> Can't load Image from Stream", L"OZWinGL::CreateSurface", __LINE__,
                     OZLog::kWarning);
    return piSurface;
}

OZAutoInterface<ISurface> OZWinGL::CreateSurfaceSized(uint32_t arg_nWidth, uint32_t arg_nHeight)
{
    OZAutoInterface<ISurface> piSurface(_CreateSurface(arg_nWidth, arg_nHeight));
    // The factory's reference and the smart pointer's make two; this drops the factory's, so the
    // caller's pointer ends up as the only holder.
    if (piSurface.IsValid())
        piSurface->Release();
    return piSurface;
}

OZAutoInterface<ISurface> OZWinGL::CreateSurfaceEmpty()
{
    OZAutoInterface<ISurface> piSurface(_CreateSurfaceEmpty());
    if (piSurface.IsValid())
        piSurface->Release();
    return piSurface;
}

OZAutoInterface<IFxBase> OZWinGL::CreateEffect(eFX arg_eId, const OZStrW& arg_sName)
{
    // Rejected before a strategy is made, so a bad id costs nothing.
    if (arg_eId < eFX_Default || arg_eId > eFX_Displacement)
        return {};
    OZCgStrategy* pStrategy = _CreateCgStrategy();
    if (!pStrategy)
        return {};
    if (!pStrategy->IsValid())
    {
        // No effect has taken the strategy yet, so the creator's reference has to be given back
        // here.
        pStrategy->Release();
        return {};
    }
    OZFxBase* pEffect = nullptr;
    switch (arg_eId)
    {
    case eFX_Default: pEffect = new OZFxDefault(pStrategy, arg_sName); break;
    case eFX_Color: pEffect = new OZFxColor(pStrategy); break;
    case eFX_Lambert: pEffect = new OZFxLambert(pStrategy, arg_sName); break;
    case eFX_Phong: pEffect = new OZFxPhong(pStrategy, arg_sName); break;
    case eFX_RadialBlur: pEffect = new OZFxRadialBlur(pStrategy, arg_sName); break;
    case eFX_GaussianBlur: pEffect = new OZFxGaussianBlur(pStrategy, arg_sName); break;
    case eFX_Displacement: pEffect = new OZFxDisplacement(pStrategy, arg_sName); break;
    }
    // The effect holds its own reference.
    pStrategy->Release();
    if (!pEffect)
        return {};
    OZAutoInterface<IFxBase> riEffect;
    // A valid effect gets a second reference from the smart pointer and survives the Release below
    // with one; an invalid one has only the creator's and goes with it.
    if (pEffect->IsValid())
        riEffect = OZAutoInterface<IFxBase>(pEffect);
    pEffect->Release();
    return riEffect;
}

OZAutoInterface<I3dScene> OZWinGL::Create3dScene()
{
    OZAutoInterface<I3dScene> piScene(_Create3dScene());
    // A back end without scenes returns null, and the caller then gets an empty pointer.
    if (piScene.IsValid())
        piScene->Release();
    return piScene;
}

}   // namespace WINGL
