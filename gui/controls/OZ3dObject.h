#pragma once
// Draws one 3D model, read from a fixed file next to the program, at the control's place in the
// form: in the form's own 2D projection, so the model's units are pixels from the control's top left.
#include "WinGL/I3dScene.h"
#include "gui/OZControl.h"

#include <cstdint>

class OZ3dObject : public OZControl
{
public:
    // The name of the model file in the program's folder.
    static constexpr const wchar_t* kModelFile = L"object3d.3ds";

    explicit OZ3dObject(OZControl* arg_pParent = nullptr);
    ~OZ3dObject() override;

    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    // The model file: kModelFile in the program's folder.
    static OZStrW GetModelPath();
    WINGL::I3dScene* GetScene() const { return _piScene.PObject(); }

private:
    WINGL::IWinGL* _WinGL() const;

    OZAutoInterface<WINGL::I3dScene> _piScene;
};
