#pragma once
// A control that casts a shadow from a named lamp onto its parent: the parent draws the shadows of
// such children before the children themselves. Every picture control derives from it.
#include "gui/OZAnimStyle.h"
#include "gui/OZControl.h"
#include "gui/controls/OZLamp.h"

#include <cstdint>

class OZShadowCast : public OZControl
{
public:
    explicit OZShadowCast(OZControl* arg_pParent = nullptr);
    ~OZShadowCast() override;

    // The shadow picture, the height above the panel and the lamp (null: no shadow). The parent
    // lists the control among its shadows exactly while it has a lamp.
    void SetShadow(const OZStrW& arg_sPicture, int32_t arg_nAltitude, OZLamp* arg_pLamp);
    // Draws the shadow: the lamp's perspective quad, or the rectangle projected away from the lamp.
    void DrawShadow(uint32_t arg_nTime) override;
    // "lamp", "altitude" and "shadow", then the common keys.
    void ReadAttributes(const OZXmlElement& arg_rStyle, const OZXmlElement& arg_rElement,
                        OZWinUIContext* arg_pContext) override;

    OZLamp* GetLamp() const { return _pLamp; }
    int32_t GetAltitude() const { return _nAltitude; }
    void SetPerspective(uint32_t arg_bPerspective) { _bPerspective = arg_bPerspective; }
    OZAnimStyle& GetShadowLook() { return _lookShadow; }

    // The rectangle's shadow projected away from the lamp at (x, y) and height h for the altitude a:
    // every edge moves away from the lamp by its distance x a / (h - a); at or above the lamp the
    // rectangle itself.
    static OZRect ProjectShadow(const OZRect& arg_rRect, const OZLamp& arg_rLamp, int32_t arg_nAltitude);

protected:
    OZAnimStyle _lookShadow{1.0f};
    OZLamp* _pLamp = nullptr;   // holds a reference
    int32_t _nAltitude = 0;
    uint32_t _bPerspective = 0;
};
