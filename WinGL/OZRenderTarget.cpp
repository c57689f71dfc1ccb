/*
 * Keeps the matrices, clip and viewport of one drawable surface in stacks and hands their top
 * entries to the owning back end. Setters and transforms write the top entry; the push and pop
 * methods change the depth. Writers go through _Stacks(), which creates the storage on demand,
 * while the const getters only read. State reaches the owner in two ways: _Apply sends all of it,
 * and PopClip and PopViewport send the restored rectangle when this is the current target. Values
 * are sent with the push flag 0, so the stack depth stays as it is.
 */
#include "WinGL/OZRenderTarget.h"

#include "WinGL/OZSurface.h"
#include "WinGL/OZWinGL.h"
#include "core/log/OZLog.h"

namespace WINGL {

namespace {

// The single bits that PushMatrix, PopMatrix and LoadIdentity look for in a flag mask.
// _MatrixStack has a stack for each of them, which is why those loops use its result without a
// null check.
const uint32_t s_anMatrixBits[3] = {kMatrixWorld, kMatrixView, kMatrixProjection};

}   // namespace

OZRenderTarget::OZRenderTarget(OZWinGL* arg_pOwner, uint32_t arg_bOwnerCounted)
    : OZImplementation(arg_pOwner, arg_bOwnerCounted)
{
}

// Takes exactly one selector. A mask that joins several falls to the default and gives null, and
// SetMatrix, Translate, Scale and Rotate then do nothing.
OZBoundedStack<MATRIX>* OZRenderTarget::_MatrixStack(uint32_t arg_nSelector)
{
    switch (arg_nSelector)
    {
    case kMatrixWorld: return &_Stacks().stWorld;
    case kMatrixView: return &_Stacks().stView;
    case kMatrixProjection: return &_Stacks().stProjection;
    default: return nullptr;
    }
}

OZRenderTarget::STACKS& OZRenderTarget::_Stacks()
{
    if (!_pStacks)
        _pStacks.reset(new STACKS);
    return *_pStacks;
}

const MATRIX& OZRenderTarget::GetMatrix(uint32_t arg_nSelector) const
{
    static const MATRIX s_mNone = {};
    if (!_pStacks)
        return s_mNone;
    switch (arg_nSelector)
    {
    case kMatrixView: return _pStacks->stView.Top();
    case kMatrixProjection: return _pStacks->stProjection.Top();
    default: return _pStacks->stWorld.Top();
    }
}

const RECT6& OZRenderTarget::GetClip() const
{
    static const RECT6 s_rcNone{};
    return _pStacks ? _pStacks->stClip.Top() : s_rcNone;
}

const RECT6& OZRenderTarget::GetViewport() const
{
    static const RECT6 s_rcNone{};
    return _pStacks ? _pStacks->stViewport.Top() : s_rcNone;
}

bool OZRenderTarget::_IsOwnersCurrentTarget() const
{
    const OZWinGL* pOwner = GetOwner();
    // Both sides are compared as IRenderTarget pointers, because the class has several bases and
    // one object can have a different address through each. A target without an owner is not
    // current.
    return pOwner && static_cast<const IRenderTarget*>(pOwner->GetCurrentTarget()) == this;
}

void OZRenderTarget::SetOrtho(int32_t arg_nWidth, int32_t arg_nHeight)
{
    const float w = static_cast<float>(arg_nWidth);
    const float h = static_cast<float>(arg_nHeight);
    // The negative height turns y downwards and the view moves the origin to the corner, so
    // coordinates count pixels from the top left. For 800 x 600 the point 0, 0 becomes -400, -300
    // in the view, which the projection puts at the left and top edges.
    _Stacks().stProjection.Top() = MatrixOrthoRH(w, -h, 0.0f, 200.0f);
    _Stacks().stView.Top() = MatrixTranslation(-w / 2.0f, -h / 2.0f, -200.0f);
}

void OZRenderTarget::SetPerspective(int32_t arg_nWidth, int32_t arg_nHeight)
{
    // A height of 0 gives the aspect ratio 1 instead of a division by zero; 800 x 600 gives about
    // 1.33. Unlike SetOrtho, this leaves the view matrix alone, so a view set earlier stays in
    // force.
    const float fAspect = arg_nHeight ? static_cast<float>(arg_nWidth) / static_cast<float>(arg_nHeight) : 1.0f;
    _Stacks().stProjection.Top() = MatrixPerspectiveFovRH(0.7853982f, fAspect, 0.1f, 500.0f);
}

void OZRenderTarget::SetMatrix(uint32_t arg_nSelector, const float arg_pfMatrix[16], uint32_t arg_bPush)
{
    OZBoundedStack<MATRIX>* pStack = _MatrixStack(arg_nSelector);
    // Checked before the push, so a rejected call leaves the stack depth unchanged and needs no
    // matching pop.
    if (!pStack || !arg_pfMatrix)
        return;
    if (arg_bPush)
        PushMatrix(arg_nSelector);
    for (uint32_t i = 0; i < 16; ++i)
        pStack->Top().m[i] = arg_pfMatrix[i];
}

void OZRenderTarget::PushMatrix(uint32_t arg_nFlags)
{
    for (uint32_t nBit : s_anMatrixBits)
    {
        if (arg_nFlags & nBit)
            OZ_CHECK(_MatrixStack(nBit)->Push(), L"Matrix stack is full", L"OZRenderTarget::PushMatrix");
    }
}

void OZRenderTarget::PopMatrix(uint32_t arg_nFlags)
{
    // Only the stacks change here: unlike PopClip, this sends nothing to the owner.
    for (uint32_t nBit : s_anMatrixBits)
    {
        if (arg_nFlags & nBit)
            OZ_CHECK(_MatrixStack(nBit)->Pop(), L"Matrix stack is empty", L"OZRenderTarget::PopMatrix");
    }
}

void OZRenderTarget::LoadIdentity(uint32_t arg_nFlags)
{
    for (uint32_t nBit : s_anMatrixBits)
    {
        if (arg_nFlags & nBit)
            _MatrixStack(nBit)->Top() = MatrixIdentity();
    }
}

void OZRenderTarget::Translate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ)
{
    // The new step is the right-hand factor of the product, so the order of calls matters:
    // Translate then Scale gives a different matrix from Scale then Translate.
    if (OZBoundedStack<MATRIX>* pStack = _MatrixStack(arg_nSelector))
        pStack->Top() = MatrixMultiply(pStack->Top(), MatrixTranslation(arg_fX, arg_fY, arg_fZ));
}

void OZRenderTarget::Scale(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ)
{
    // A factor of 0 would flatten an axis and leave a matrix without an inverse, so the whole call
    // is ignored. Factors 2, 2, 0 change nothing at all; flat scaling needs 2, 2, 1.
    if (arg_fX == 0.0f || arg_fY == 0.0f || arg_fZ == 0.0f)
        return;
    if (OZBoundedStack<MATRIX>* pStack = _MatrixStack(arg_nSelector))
        pStack->Top() = MatrixMultiply(pStack->Top(), MatrixScaling(arg_fX, arg_fY, arg_fZ));
}

void OZRenderTarget::Rotate(uint32_t arg_nSelector, float arg_fX, float arg_fY, float arg_fZ)
{
    // The helper takes yaw, pitch and roll, which are the turns about y, x and z, hence the
    // swapped first two arguments.
    if (OZBoundedStack<MATRIX>* pStack = _MatrixStack(arg_nSelector))
        pStack->Top() = MatrixMultiply(pStack->Top(), MatrixRotationYawPitchRoll(arg_fY, arg_fX, arg_fZ));
}

void OZRenderTarget::SetClip(const RECT6& arg_rRect, uint32_t arg_bPush)
{
    if (arg_bPush)
        PushClip();
    _Stacks().stClip.Top() = arg_rRect;
}

void OZRenderTarget::SetClip2(const RECT6& arg_rRect, uint32_t arg_bPush)
{
    SetClip(arg_rRect, arg_bPush);
}

void OZRenderTarget::PushClip()
{
    OZ_CHECK(_Stacks().stClip.Push(), L"Clip stack is full", L"OZRenderTarget::PushClip");
}

void OZRenderTarget::PopClip()
{
    if (!OZ_CHECK(_Stacks().stClip.Pop(), L"Clip stack is empty", L"OZRenderTarget::PopClip"))
        return;
    // The back end applies the restored clip to its device; only the current target is the
    // device's, and handing another target's clip to the back end would overwrite the current one.
    if (_IsOwnersCurrentTarget())
        GetOwner()->SetClip(_Stacks().stClip.Top(), 0);
}

void OZRenderTarget::SetViewport(const RECT6& arg_rRect, uint32_t arg_bPush)
{
    if (arg_bPush)
        PushViewport();
    _Stacks().stViewport.Top() = arg_rRect;
}

void OZRenderTarget::PushViewport()
{
    OZ_CHECK(_Stacks().stViewport.Push(), L"Viewport stack is full", L"OZRenderTarget::PushViewport");
}

void OZRenderTarget::PopViewport()
{
    if (!OZ_CHECK(_Stacks().stViewport.Pop(), L"Viewport stack is empty", L"OZRenderTarget::PopViewport"))
        return;
    // The flag 0 replaces the entry that the pop uncovered; a push here would undo the pop.
    if (_IsOwnersCurrentTarget())
        GetOwner()->SetViewport(_Stacks().stViewport.Top(), 0);
}

void OZRenderTarget::_Apply()
{
    OZWinGL* pOwner = GetOwner();
    if (!pOwner)
        return;
    // Copies: the owner forwards to the current target, which may be this one.
    const MATRIX mWorld = _Stacks().stWorld.Top();
    const MATRIX mView = _Stacks().stView.Top();
    const MATRIX mProjection = _Stacks().stProjection.Top();
    const RECT6 rcClip = _Stacks().stClip.Top();
    const RECT6 rcViewport = _Stacks().stViewport.Top();
    pOwner->SetMatrix(kMatrixWorld, mWorld.m, 0);
    pOwner->SetMatrix(kMatrixView, mView.m, 0);
    pOwner->SetMatrix(kMatrixProjection, mProjection.m, 0);
    pOwner->SetClip(rcClip, 0);
    pOwner->SetViewport(rcViewport, 0);
}

void OZRenderTarget::_Reset()
{
    // Must come first: SetOrtho writes both view and projection, and a later identity would wipe
    // them. In perspective mode the view stays the identity. Only the top entries are reset, so
    // earlier pushes remain on the stacks.
    LoadIdentity(kMatrixAll);
    const int32_t w = static_cast<int32_t>(_nWidth);
    const int32_t h = static_cast<int32_t>(_nHeight);
    if (_nProjectionMode == kOrthographic)
        SetOrtho(w, h);
    else
        SetPerspective(w, h);
    const RECT6 rcWhole(0, 0, w, h);
    SetClip(rcWhole, 0);
    SetViewport(rcWhole, 0);
}

}   // namespace WINGL
