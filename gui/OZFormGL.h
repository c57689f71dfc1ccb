#pragma once
// A form drawn by the graphics layer inside the OS window (popups, menus, hints, the drag image,
// panels, modal layers). It paints its subtree into a surface of its own only when something in it
// was invalidated, and every frame composites that surface onto its parent as a quad that its show
// animation scales, turns, moves and fades, with an optional effect and a shadow cast from a lamp.
#include "WinGL/IFxBase.h"
#include "WinGL/ISurface.h"
#include "core/threads/OZAnimator.h"
#include "gui/OZAnimPoint.h"
#include "gui/OZAnimStyle.h"
#include "gui/OZDamage.h"
#include "gui/OZForm.h"
#include "gui/OZShowStyle.h"
#include "gui/controls/OZLamp.h"

#include <cstdint>

class OZFormGL : public OZForm, public OZAnimator::IOnAnimation
{
public:
    // While one lives (a frame held to one part of its window), only the form given and the forms
    // inside it draw their surfaces again; every other form shows its surface as it is and keeps
    // what it has to draw for a later frame. UI thread; they do not nest.
    class OZOnlyInside
    {
    public:
        explicit OZOnlyInside(const OZForm* arg_pForm) { _spForm = arg_pForm; }
        ~OZOnlyInside() { _spForm = nullptr; }
        OZOnlyInside(const OZOnlyInside&) = delete;
        OZOnlyInside& operator=(const OZOnlyInside&) = delete;
        // Whether the form may draw its surface now.
        static bool Draws(const OZForm* arg_pForm);

    private:
        static const OZForm* _spForm;
    };

    OZFormGL(OZForm* arg_pParent, const std::string& arg_sName, uint32_t arg_bAsChild);
    ~OZFormGL() override;

    // The surface at the offset, at its own size and half opacity (drag images).
    void Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget, const OZPoint& arg_ptOffset) override;
    // Loads the shadow's pictures and makes or resizes the surface, as the dirty bits ask.
    void Validate() override;
    void SetBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) override;
    // Paints the surface when asked to, then composites it (and its shadow) onto the parent.
    void Render(uint32_t arg_nTime) override;
    // Repaints the subtree into the surface while the redraw flag is set; otherwise only the parts
    // that changed looks inside asked for, when there are any and the back end keeps frames.
    void Paint(uint32_t arg_nTime) override;
    // Keeps the parts for the surface, and hands the parent the part of its own surface they cover
    // (all of it while the composite is turned, scaled, moved or drawn through an effect).
    void _CollectLook(OZDamage& arg_rDamage) override;
    // Animates towards the show style's on or off values.
    void Show(uint32_t arg_bVisible, uint32_t arg_bNotify) override;
    void Maximize() override;
    void Minimize() override;
    void Restore() override;
    // The form keys, then "lamp", "altitude", "shadow", "fx" and "show".
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    void OnAnimation(float arg_fValue, uint64_t arg_nUserValue) override;

    // Copies the style, listens to its animators and jumps to its on or off values.
    void SetShow(const OZShowStyle& arg_rShow);
    // The shadow's picture, the height above the parent and the lamp (null: no shadow).
    void SetShadow(const OZStrW& arg_sName, int32_t arg_nAltitude, OZLamp* arg_pLamp);
    void SetFx(const OZAutoInterface<WINGL::IFxBase>& arg_piFx) { _piFx = arg_piFx; }

    const OZAutoInterface<WINGL::ISurface>& GetSurface() const { return _piSurface; }
    const OZShowStyle& GetShow() const { return _show; }
    OZAnimStyle& GetShadowLook() { return _lookShadow; }
    OZLamp* GetLamp() const { return _piLamp.PObject(); }
    int32_t GetAltitude() const { return _nAltitude; }
    float GetAngle() const { return _fAngle; }
    const OZAnimVec2& GetScale() const { return _vScale; }
    const OZAnimPoint& GetTranslation() const { return _ptTrans; }
    // The quad the surface is drawn into on the parent.
    OZQuad CompositeQuad();
    // The rectangle on the parent's surface that the composite and its shadow cover now; false
    // when one of them is tilted (no rectangle holds it).
    bool GetReach(OZRect& arg_rReach);
    // The form's alpha times that of every ancestor, within [0, 1].
    float TotalAlpha() const;

protected:
    // After a size change: the surface is resized on the next validation, the hook, the layout of
    // the children, the size listeners.
    void _OnResized();
    // The scale, move and turn of the show animation applied to a quad.
    void _Transform(OZQuad& arg_rQuad) const;
    // The shadow's quad for the composite's rectangle; false when the form casts none.
    bool _ShadowQuad(const OZRect& arg_rRect, OZQuad& arg_rQuad) const;
    void _DrawShadow(const OZRect& arg_rRect, float arg_fOpacity);
    // A hidden form that is released when hidden goes to the release queue once no part of its
    // show animation runs any more.
    void _ReleaseIfGone();

    OZAutoInterface<WINGL::IFxBase> _piFx;
    OZAutoInterface<WINGL::ISurface> _piSurface;
    OZDamage _damage;   // parts of the surface to draw again at the next paint
    OZAutoInterface<OZLamp> _piLamp;
    int32_t _nAltitude = 0;
    OZAnimStyle _lookShadow{1.0f};
    WINGL::MATERIAL _matComposite;
    float _fOpacity = 1.0f;
    OZShowStyle _show;
    IOnMorph* _piAngleLaw = nullptr;   // not counted
    float _fAngleStart = 0.0f, _fAngle = 0.0f, _fAngleTarget = 0.0f;
    OZAnimVec2 _vScale;
    OZAnimPoint _ptTrans;
};

// A GL form that starts hidden and hides itself as soon as it loses the focus.
class OZFormPopup : public OZFormGL
{
public:
    // Unnamed; a child form of the parent when there is one.
    explicit OZFormPopup(OZForm* arg_pParent);
    void OnDeactivate() override;
    // Moves the popup to (x, y), kept inside its parent (a negative coordinate becomes 0, a larger
    // one at most the parent's size less the popup's), and shows it.
    void PopupAt(int32_t arg_nX, int32_t arg_nY);
};
