/*
 * Loads the scenes named by the skin element and draws them with a viewport and camera of their
 * own. ReadSkin fills the scene list, while drags and the wheel change only the angles, height and
 * distance and then invalidate the view. Paint turns those values into a view matrix through
 * GetViewMatrix, so input never touches the scenes themselves.
 */
#include "gui/controls/OZ3DView.h"

#include "WinGL/IWinGL.h"
#include "core/files/OZResource.h"
#include "core/xml/OZXmlElement.h"
#include "gui/IRenderer.h"
#include "gui/OZSkin.h"

namespace {

// The model sits this far in front of the eye and this far below it before the wheel and drags
// move it.
const float kModelDistance = 100.0f;
const float kModelDrop = 20.0f;
const float kWheelStep = 10.0f;   // wheel delta per unit of distance

}   // namespace

OZ3DView::OZ3DView(OZControl* arg_pParent) : OZControl(arg_pParent)
{
    _bCapture = 1;
}

OZ3DView::~OZ3DView()
{
    _vpiScenes.clear();
}

// Null until a renderer has been set; ReadSkin and Paint both check for that.
WINGL::IWinGL* OZ3DView::_WinGL() const
{
    return _piRenderer ? _piRenderer->GetWinGL() : nullptr;
}

void OZ3DView::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "view3d", arg_rElement.GetAttrStr("style"), arg_rElement);
    _fSense = style.GetAttrFloat("sense", &style, _fSense);
    WINGL::IWinGL* piWinGL = _WinGL();
    for (OZXmlElement model = arg_rElement.FirstChild("model"); model.IsValid(); model = model.NextSibling("model"))
    {
        // Without a device no model can be loaded, but the attributes after the loop are still
        // read.
        if (!piWinGL)
            break;
        OZAutoInterface<IStream> piStream = OZResource::LoadStream(model.GetAttrStrW("id"), L"3DS");
        if (!piStream)
            continue;
        OZAutoInterface<WINGL::I3dScene> piScene = piWinGL->Load3dSceneFromStream(piStream.PObject());
        if (!piScene)
            continue;
        // A scene that is already listed is not added again, or Paint would draw it twice.
        bool bListed = false;
        for (const auto& rpiScene : _vpiScenes)
            bListed = bListed || rpiScene.PObject() == piScene.PObject();
        if (bListed)
            continue;
        piScene->SetSurfaceServer(piWinGL->GetSurfaceServer());
        _vpiScenes.push_back(piScene);
    }
    ReadAttributes(style, arg_rElement, arg_pContext);
}

WINGL::MATRIX OZ3DView::GetViewMatrix() const
{
    // The rotation comes first, so the model turns about its own origin and not about the eye.
    // With distance and height at 0 the translation is (0, -20, -100).
    return WINGL::MatrixMultiply(WINGL::MatrixRotationYawPitchRoll(_fYaw, _fPitch, _fRoll),
                                 WINGL::MatrixTranslation(0.0f, -kModelDrop - _fHeight, _fDistance - kModelDistance));
}

void OZ3DView::Paint(uint32_t)
{
    WINGL::IWinGL* piWinGL = _WinGL();
    if (!piWinGL)
        return;
    const OZRect rcView = GetAbsoluteRect();
    // The viewport, matrices and render state set from here on are popped at the end, so later
    // drawing gets its own back. The return above comes before the first push, which keeps the
    // stacks balanced.
    piWinGL->SetViewport(rcView, 1);
    piWinGL->PushMatrix(WINGL::kMatrixAll);
    piWinGL->SetPerspective(rcView.width, rcView.height);
    piWinGL->LoadIdentity(WINGL::kMatrixWorld);
    const WINGL::MATRIX view = GetViewMatrix();
    piWinGL->SetMatrix(WINGL::kMatrixView, view.m, 0);
    const WINGL::RENDERSTATE state = {WINGL::kRenderDepth | WINGL::kRenderCull | WINGL::kRenderWireframe, 1, 0, 1, 0};
    piWinGL->SetRenderState(state, 1);
    for (const auto& rpiScene : _vpiScenes)
        rpiScene->Draw();
    piWinGL->PopMatrix(WINGL::kMatrixAll);
    piWinGL->PopRenderState(WINGL::kRenderDepth | WINGL::kRenderCull | WINGL::kRenderWireframe);
    piWinGL->PopViewport();
}

void OZ3DView::OnDrag(const OZSize& arg_rOffset, uint32_t arg_bStart, const OZModifiers& arg_rModifiers)
{
    // Offsets count from the start of the drag, so each move is applied to these saved values;
    // adding to the current ones would count earlier movement again.
    if (arg_bStart)
    {
        _fStartPitch = _fPitch;
        _fStartYaw = _fYaw;
        _fStartRoll = _fRoll;
        _fStartDistance = _fDistance;
        _fStartHeight = _fHeight;
    }
    // Only the left button alone turns the model. With a sense of 0.01, 50 pixels across add 0.5
    // radians of roll.
    if (arg_rModifiers.nButtons == 1)
    {
        _fRoll = _fStartRoll + static_cast<float>(arg_rOffset.width) * _fSense;
        _fPitch = _fStartPitch + static_cast<float>(arg_rOffset.height) * _fSense;
    }
    else
        _fHeight = _fStartHeight - static_cast<float>(arg_rOffset.height);
    Invalidate();
}

void OZ3DView::MouseWheel(int32_t arg_nDelta, const OZModifiers&)
{
    // A delta of 120 adds 12, which brings the model from -100 to -88.
    _fDistance += static_cast<float>(arg_nDelta) / kWheelStep;
    Invalidate();
}
