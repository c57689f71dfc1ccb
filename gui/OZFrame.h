#pragma once
// The root control of a form: its background picture, the caption bar, the optional menu, tool and
// status bars, and the client control that holds the form's own controls, laid out inside a border.
// It is also the form's input hub: it routes the mouse to the control under the pointer or to the
// pressed one, resizes the form when its border is dragged (with the sizing cursors), keeps the
// form's focused control, sends it the keys and the wheel, and moves the focus with Tab. Requests it
// cannot answer (redraw, hints, cursor position) go to its form.
//
// The frame lies in form coordinates at (0, 0) and has no parent control. UI thread only, except
// Invalidate.
#include "gui/controls/OZCaption.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZMainMenu.h"
#include "gui/controls/OZStatusBar.h"
#include "gui/controls/OZToolBar.h"

#include <cstdint>

class OZForm;
class OZSkinColors;

class OZFrame : public OZImage
{
public:
    // The area that holds the form's controls; anchored to all four sides of the frame.
    class OZClient : public OZControl
    {
    public:
        explicit OZClient(OZControl* arg_pParent);
        // Its children, clipped to its rectangle; nothing of its own.
        void Render(uint32_t arg_nTime) override;
        // Its own bounds: it lies in form coordinates.
        OZRect GetAbsoluteRect() override;
    };

    explicit OZFrame(OZForm* arg_pForm);
    ~OZFrame() override;

    // ---- input ----
    void KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void Render(uint32_t arg_nTime) override;
    void MouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) override;

    // ---- requests from the controls ----
    void Invalidate() override;
    // Only a visible, enabled control that takes the keyboard becomes the focused control.
    void SetFocus(OZControl* arg_pControl) override;
    void KillFocus(OZControl* arg_pControl) override;
    void ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate,
                  const OZPoint* arg_pPoint) override;
    void HideHint() override;
    uint32_t GetCursorPos(OZPoint& arg_rPoint, uint32_t arg_bFlag) override;
    // The owning form; with the flag the top-most form above it.
    OZForm* GetForm(uint32_t arg_bTopmost) override;
    // The non-client keys ("nonclient": "toolbar", "statusbar") and the controls of "client".
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    OZRect GetAbsoluteRect() override;

    // ---- layout ----
    using OZImage::Layout;
    // Caption, menu, tool bar, status bar and client inside the border, with these heights.
    void Layout(int32_t arg_nCaption, int32_t arg_nMenu, int32_t arg_nTool, int32_t arg_nStatus);
    // The same with the heights the caption and the bars have now.
    void LayoutAgain();
    // Nothing for 0; otherwise the bar is made when missing and the frame laid out again.
    void SetToolBarHeight(int32_t arg_nHeight);
    // Nothing for 0; otherwise the menu bar's entries take the height and the frame leaves room for it.
    void SetMainMenuHeight(int32_t arg_nHeight);
    void SetStatusBarHeight(int32_t arg_nHeight);
    // The picture (its diffuse map, stretched) and colours of a bar, made when missing.
    void SetToolBarBackground(const OZStrW& arg_sName, const OZSkinColors& arg_rColors);
    void SetStatusBarBackground(const OZStrW& arg_sName, const OZSkinColors& arg_rColors);
    // A listener of the caption's drags (offset, first flag).
    void AddCaptionDragListener(const OZAutoInterface<IEvent>& arg_piListener);
    void SetBorder(int32_t arg_nBorder) { _nBorder = arg_nBorder; }
    int32_t GetBorder() const { return _nBorder; }
    void SetNoSize(uint32_t arg_bNoSize) { _bNoSize = arg_bNoSize; }
    uint32_t IsNoSize() const { return _bNoSize; }

    // ---- drag and drop ----
    // 1 when a control under the point (frame coordinates) takes the drag data, else 0.
    uint32_t _DragFind(IDragDropData* arg_pData, const OZPoint& arg_rPoint);

    // ---- sizing zones ----
    // The zone of a point: 1 to 9 counted down the columns of a three-by-three grid over the border
    // (5 never occurs), 0 elsewhere.
    uint32_t ZoneAt(const OZPoint& arg_rPoint) const;
    // The system cursor id of a zone.
    static uint32_t CursorOfZone(uint32_t arg_nZone);
    uint32_t GetZone() const { return _nZone; }

    OZForm* GetOwner() const { return _pForm; }
    OZCaption* GetCaption() const { return _pCaption; }
    OZClient* GetClient() const { return _pClient; }
    OZMainMenu* GetMainMenu() const { return _piMainMenu.PObject(); }
    // The menu bar, made when missing.
    OZMainMenu* MakeMainMenu();
    OZToolBar* GetToolBar() const { return _piToolBar.PObject(); }
    OZStatusBar* GetStatusBar() const { return _piStatusBar.PObject(); }
    OZControl* GetFocused() const { return _pFocused; }

protected:
    // The mark goes on to the form, which draws the frame.
    void _LookInside() override;
    OZToolBar* _MakeToolBar();
    OZStatusBar* _MakeStatusBar();
    void _SetCursor(uint32_t arg_nZone);
    // Gives the focus to the next control of the tree that may take it, wrapping around.
    void _TabNext();
    // A release of the frame itself: the press ends, then its hook and listeners.
    void _OwnMouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers);

    OZForm* _pForm;
    uint32_t _nZone = 0;
    OZPoint _ptPressCursor;
    OZPoint _ptPressCorner;
    int32_t _nBorder = 0;
    OZControl* _pFocused = nullptr;
    OZAutoInterface<OZMainMenu> _piMainMenu;   // the menu bar, once a form has one
    OZAutoInterface<OZToolBar> _piToolBar;
    OZAutoInterface<OZStatusBar> _piStatusBar;
    uint32_t _bNoSize = 0;
    // Made last: as they are made they already ask the frame (focus, redraw), which must be whole.
    OZCaption* _pCaption;   // a child of the frame
    OZClient* _pClient;     // a child of the frame
};
