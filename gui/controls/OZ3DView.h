#pragma once
// Shows the 3D models that its skin element names (3DS resources of the program) in perspective.
// Dragging with the left button turns them, the mouse wheel moves them nearer or farther.
#include "WinGL/I3dScene.h"
#include "gui/OZControl.h"

#include <cstdint>

class OZ3DView : public OZControl
{
public:
    // A press on the view captures the mouse, so a drag goes on outside it.
    explicit OZ3DView(OZControl* arg_pParent = nullptr);
    ~OZ3DView() override;

    void MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) override;
    void Paint(uint32_t arg_nTime) override;
    void OnDrag(const OZSize& arg_rOffset, uint32_t arg_bStart, const OZModifiers& arg_rModifiers) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    // The view matrix of the current angles, distance and height.
    WINGL::MATRIX GetViewMatrix() const;

    size_t GetSceneCount() const { return _vpiScenes.size(); }
    WINGL::I3dScene* GetScene(size_t arg_nIndex) const { return _vpiScenes[arg_nIndex].PObject(); }
    float GetPitch() const { return _fPitch; }
    float GetYaw() const { return _fYaw; }
    float GetRoll() const { return _fRoll; }
    float GetDistance() const { return _fDistance; }
    float GetHeight() const { return _fHeight; }
    float GetSense() const { return _fSense; }

private:
    WINGL::IWinGL* _WinGL() const;

    OZVector<OZAutoInterface<WINGL::I3dScene>> _vpiScenes;
    float _fPitch = 0.0f, _fYaw = 0.0f, _fRoll = 0.0f;   // radians
    float _fDistance = 0.0f;                             // moved by the wheel
    float _fHeight = 0.0f;                               // moved by drags with other buttons
    // The values when the drag started.
    float _fStartPitch = 0.0f, _fStartYaw = 0.0f, _fStartRoll = 0.0f, _fStartDistance = 0.0f, _fStartHeight = 0.0f;
    float _fSense = 1.0f;   // radians per pixel of drag
};
