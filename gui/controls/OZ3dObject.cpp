/*
 * Loads one fixed model when the skin is read and draws it at the control's absolute position.
 * Only the world matrix is replaced while painting, so the view and projection already in force
 * still apply.
 */
#include "gui/controls/OZ3dObject.h"

#include "WinGL/IWinGL.h"
#include "core/files/OZFileSystem.h"
#include "core/xml/OZXmlElement.h"
#include "gui/IRenderer.h"
#include "gui/OZSkin.h"

OZ3dObject::OZ3dObject(OZControl* arg_pParent) : OZControl(arg_pParent)
{
}

OZ3dObject::~OZ3dObject()
{
    _piScene = nullptr;
}

OZStrW OZ3dObject::GetModelPath()
{
    return OZFileSystem::GetModuleFolder(OZStrW()) + kModelFile;
}

WINGL::IWinGL* OZ3dObject::_WinGL() const
{
    return _piRenderer ? _piRenderer->GetWinGL() : nullptr;
}

void OZ3dObject::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "object3d", arg_rElement.GetAttrStr("style"), arg_rElement);
    // Without a device the model is skipped, yet the attributes and child controls are still read.
    // A failed load leaves the scene null, which Paint tolerates.
    if (WINGL::IWinGL* piWinGL = _WinGL())
    {
        _piScene = piWinGL->Load3dScene(GetModelPath());
        if (_piScene)
            _piScene->SetSurfaceServer(piWinGL->GetSurfaceServer());
    }
    ReadAttributes(style, arg_rElement, arg_pContext);
    CreateControls(arg_rElement, this, arg_pContext);
}

void OZ3dObject::Paint(uint32_t)
{
    WINGL::IWinGL* piWinGL = _WinGL();
    if (!piWinGL)
        return;
    piWinGL->PushMatrix(WINGL::kMatrixWorld);
    piWinGL->LoadIdentity(WINGL::kMatrixWorld);
    const OZRect rcControl = GetAbsoluteRect();
    // A control at left 40, top 25 puts the model's origin at (40, 25, 0).
    const WINGL::MATRIX world =
        WINGL::MatrixTranslation(static_cast<float>(rcControl.left), static_cast<float>(rcControl.top), 0.0f);
    piWinGL->SetMatrix(WINGL::kMatrixWorld, world.m, 0);
    if (_piScene)
        _piScene->Draw();
    // Gives back the world matrix saved above, so this control's offset does not shift what is
    // drawn next.
    piWinGL->PopMatrix(WINGL::kMatrixWorld);
}
