#pragma once
// The base of every form: the OS window, the forms drawn inside it and the split layouts. A form owns
// its window frame (background, caption, bars and the client control with the form's controls) and
// two lists of further forms: the client forms, laid out in the frame's client area and clipped to
// it, and the child forms laid over the whole form (popups, menus, hints, modal layers). It routes
// the mouse and the keys down to the form or control under the pointer, lays itself out against its
// parent, runs a nested modal loop, and passes what only the OS window can serve (focus, hints, the
// cursor position, dragging, redraw) up its parent chain.
//
// Forms live on the UI thread; the UI lock guards their lists. Invalidate and Close may come from
// other threads: the first only sets flags, the second posts itself to the form's thread.
#include "gui/OZFrame.h"
#include "gui/OZWinUIObject.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>

class OZDamage;
class OZWinUIContext;
class OZXmlElement;

class OZForm : public OZWinUIObject
{
public:
    // Form states.
    enum : uint32_t
    {
        kNormal = 0,
        kMinimized = 1,
        kMaximized = 2,
    };
    // Modal results: single bits.
    enum : uint32_t
    {
        kResultYes = 1,
        kResultNo = 2,
        kResultOk = 4,
        kResultCancel = 8,
        kResultRetry = 16,
        kResultIgnore = 32,
        kResultAbort = 64,
    };

    // Named forms enter the registry; with a parent the form joins its child-form list (as-child
    // flag set) or its client-form list.
    OZForm(OZForm* arg_pParent, const std::string& arg_sName, uint32_t arg_bAsChild);
    ~OZForm() override;

    // ---- operations of the UI object ----
    void Draw(const OZAutoInterface<WINGL::IRenderTarget>&, const OZPoint&) override {}
    void SetBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) override;
    void KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void Render(uint32_t arg_nTime) override;
    void Layout() override;
    void SetRenderer(const OZAutoInterface<IRenderer>& arg_piRenderer) override;
    const OZRect* GetBounds() override { return _nState == kMaximized ? &_rcMaximized : &_rcBounds; }
    void Place(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) override;
    void MouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) override;

    // ---- operations of the form ----
    // The frame, the client forms clipped to the client area, then the child forms.
    virtual void Paint(uint32_t arg_nTime);
    // The form's own answer to a drag over it (0 refuses).
    virtual uint32_t DragOver(IDragDropData*, const OZPoint&) { return 0; }
    // A drop that landed on the form.
    virtual void Drop(IDragDropData*, const OZPoint&) {}
    virtual uint32_t CanClose() { return 1; }
    // The Windows session is about to end (log-off, shut-down): 0 asks Windows to keep it going.
    virtual uint32_t CanEndSession() { return 1; }
    // The Windows session ends now: the process goes once this returns.
    virtual void EndSession() {}
    // Passed up to the OS window, which keeps the focused form.
    virtual void SetFocus(OZForm* arg_pForm);
    virtual void KillFocus(OZForm* arg_pForm);
    // A form leaves the tree (removed from its parent): windows drop their uncounted pointers into
    // its subtree. Passed up the parent chain.
    virtual void ForgetForm(const OZForm* arg_pForm);
    // The caption shows its active or its default background.
    virtual void OnActivate();
    virtual void OnDeactivate();
    // The OS window captures the mouse; a form inside it does nothing.
    virtual void SetCapture(OZForm*) {}
    virtual void ReleaseCapture() {}
    // A request for the OS window that the forms only pass on; 0 without one.
    virtual uint32_t PassOn(uint32_t arg_nCode, uintptr_t arg_nValue);
    // 1 while the OS window holds drag data.
    virtual uint32_t IsDragging();
    // The caption is dragged by the offset (first call: begin flag set); only in the normal state.
    virtual void MoveStart(const OZSize& arg_rOffset, uint32_t arg_bBegin);
    virtual void MoveTo(int32_t arg_nX, int32_t arg_nY);
    virtual void Show(uint32_t arg_bVisible, uint32_t arg_bNotify);
    // Hides the form unless CanClose refuses (then 0); a modal form's loop ends. Off the form's
    // thread the close is posted to that thread and 1 returned.
    virtual uint32_t Close();
    virtual void Maximize() { _nState = kMaximized; }
    virtual void Minimize() { _nState = kMinimized; }
    virtual void Restore() { _nState = kNormal; }
    virtual void ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate,
                          const OZPoint* arg_pPoint);
    virtual void HideHint();
    // The text of the caption's title.
    virtual void SetCaption(const OZStrW& arg_sText);
    // Builds the form from its skin element; handler names are looked up, and the dialog handlers
    // entered, in the context (the program-wide registry when null).
    virtual void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext);
    // Appends the form's "form" state element to the parent element.
    virtual void SaveState(OZXmlElement& arg_rParent);
    virtual uint32_t GetCursorPos(OZPoint& arg_rPoint, uint32_t arg_bFlag);
    // The rectangle offset by the top-left of the client control (flag set) or of the frame.
    virtual void MapToForm(OZRect& arg_rOut, const OZRect& arg_rRect, uint32_t arg_bClient);
    virtual void DragStart(IDragDropData* arg_pData, IDrawable* arg_pImage);
    // Asks for a repaint: sets the redraw flag and passes up. Any thread.
    virtual void Invalidate();
    // Where a look changed only (OZControl::InvalidateLook): a control of the frame, or a form
    // inside.
    enum : uint32_t
    {
        kLookFrame = 1,
        kLookForms = 2,
    };
    // Marks the form and passes the mark up. Any thread, as Invalidate.
    void _LookChanged(uint32_t arg_nWhere);
    // [UI thread] Adds the parts of the surface this form is drawn onto that changed looks inside
    // the form ask to draw again, and clears their marks; a form with a surface of its own keeps
    // its own parts for its next paint.
    virtual void _CollectLook(OZDamage& arg_rDamage);
    // [UI thread] Whether this form or one drawn inside it waits for a whole repaint.
    bool _AnyRedraw() const;

    // ---- form lists ----
    // Into the child-form list (flag set) or the client-form list; a form already there is ignored,
    // and so are this form and its ancestors (a form inside itself would loop every parent walk).
    void ChildAdd(OZForm* arg_pForm, uint32_t arg_bAsChild);
    void ChildRemove(OZForm* arg_pForm);
    void ClientAdd(OZControl* arg_pControl);
    // Drawn last and hit first in whichever list holds it.
    void ChildToFront(OZForm* arg_pForm);
    // The frame over the whole form, then the layout of every child and client form.
    void LayoutChildren();
    size_t GetChildFormCount() const { return _vpChildForms.size(); }
    OZForm* GetChildForm(size_t arg_nIndex) const { return _vpChildForms[arg_nIndex]; }
    size_t GetClientFormCount() const { return _vpChildren.size(); }
    OZForm* GetClientForm(size_t arg_nIndex) const { return static_cast<OZForm*>(_vpChildren[arg_nIndex]); }
    OZForm* GetParentForm() const { return static_cast<OZForm*>(_pParent); }
    uint32_t IsChildForm() const { return _bAsChild; }
    // Whether the form is this one or lies somewhere inside it.
    bool Encloses(const OZForm* arg_pForm) const;

    // ---- modal loop ----
    // Shows the form over the layer form and pumps the thread's messages until the form closes;
    // answers the modal result (8 unless a dialog button set another).
    int32_t ShowModal(OZForm* arg_pLayer);
    uint32_t IsModal() const { return _bModal; }
    uint32_t GetModalResult() const { return _nModalResult; }
    void SetModalResult(uint32_t arg_nResult) { _nModalResult = arg_nResult; }

    // ---- drag and drop ----
    // The form that takes the drag data at the point (this form's coordinates), or null.
    OZForm* DragFind(IDragDropData* arg_pData, const OZPoint& arg_rPoint);
    // Delivers a drop at the point that the last successful DragFind stored.
    void DragDrop(IDragDropData* arg_pData);

    // ---- look ----
    // The frame's picture (diffuse map) and colours.
    void SetBackground(const OZStrW& arg_sName, const OZSkinColors& arg_rColors);
    // The form's and the frame's border; the frame is laid out again.
    void SetBorder(int32_t arg_nBorder);
    int32_t GetBorder() const { return _nBorder; }
    // The caption buttons (kinds: close, maximise, minimise); every one does nothing for the
    // maximise button while the frame's no-size flag is set.
    void SetCaptionButtonIcon(const OZStrW& arg_sName, uint32_t arg_nKind);
    void PlaceCaptionButton(const OZRect& arg_rRect, uint32_t arg_nKind);
    void SetCaptionButtonColors(const OZSkinColors& arg_rColors, uint32_t arg_nState, uint32_t arg_nKind);
    void SetCaptionButtonBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nKind);

    // ---- main menu bar (the frame's) ----
    // Each forwards to the frame's menu bar; all but SetMainMenuOnMenu and SetMainMenuPara make it
    // first when missing.
    void MainMenuAdd(const OZStrW& arg_sText, OZMenu* arg_pMenu, const OZStrW& arg_sIcon);
    void SetMainMenuOnMenu(const OZAutoInterface<IEvent>& arg_piHandler);
    void SetMainMenuPara(const OZParaStyle& arg_rPara);
    void SetMainMenuItemsColors(const OZSkinColors& arg_rColors, uint32_t arg_nState);
    void SetMainMenuItemsBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap);
    // Ignored for 0; otherwise the frame is laid out again with the caption height and this height.
    void SetMainMenuItemsHeight(int32_t arg_nHeight);
    void SetMainMenuBackground(const OZStrW& arg_sName, const OZSkinColors& arg_rColors);

    const std::string& GetName() const { return _sName; }
    uint32_t GetState() const { return _nState; }
    // The bounds the form has while it is not maximised.
    const OZRect& GetNormalBounds() const { return _rcBounds; }
    OZFrame& GetFrame() { return _frame; }
    uint32_t NeedsRedraw() const { return _bRedraw.load(std::memory_order_relaxed); }

    // ---- named forms ----
    // The living form registered under the name, or null. UI thread.
    static OZForm* Find(const std::string& arg_sName);
    // Name to form, no reference held; a form leaves it when it dies.
    static std::unordered_map<std::string, OZForm*> _Registry;
    // The form the mouse last entered; null for none.
    static OZForm* _spHover;
    // Where the move of a dragged caption started.
    static OZPoint _sptMoveOrigin;
    // The point, in the answering form's coordinates, of the last successful DragFind.
    static OZPoint _sptDrop;

protected:
    enum : uint32_t
    {
        kMoved = 1,
        kSized = 2,
    };
    // SetBounds' clamping, docking and writing (into the maximised bounds in state 2, at (0, 0)
    // there when asked); answers kMoved and kSized.
    uint32_t _WriteBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight,
                          uint32_t arg_bOriginWhenMaximized);
    // The child form, then the client form, under the point (form coordinates); the point is
    // converted into the hit form's coordinates.
    OZForm* _HitForm(const OZPoint& arg_rPoint, OZPoint& arg_rLocal, OZForm* arg_pSkip = nullptr) const;
    void _HoverEnter(const OZModifiers& arg_rModifiers);
    // Whether at least 2 x 2 pixels of the rectangle lie inside the form.
    bool _Shows(const OZRect& arg_rRect);
    // Takes a form out of a list without releasing it (a dying form leaving its parent).
    void _Unlink(OZForm* arg_pForm);
    // The area a form is laid out in: the parent's bounds for a child form, else the parent frame's
    // client area.
    OZRect _ReferenceArea();
    // The dialog-button handlers into the context (or the program-wide registry), and out again.
    void _RegisterDialogHandlers(OZWinUIContext* arg_pContext);
    void _UnregisterDialogHandlers();
    template <uint32_t N> void _DialogResult()
    {
        _nModalResult = N;
        Close();
    }
    // The "mainmenu" element of the non-client area: the bar's look and one drop-down menu per
    // "submenu".
    void _ReadMainMenu(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext);
    // The caption's background for the active (1) or inactive state.
    void _ShowActive(uint32_t arg_bActive);

    OZFrame _frame;
    std::atomic<uint32_t> _bRedraw{1};
    std::atomic<uint32_t> _nLook{0};   // kLookFrame, kLookForms
    OZVector<OZForm*> _vpChildForms;   // each entry holds one reference
    uint32_t _bAsChild = 0;
    uint32_t _bModal = 0;
    std::string _sName;
    uint32_t _nModalResult = kResultCancel;
    DWORD _nModalThread = 0;
    OZRect _rcMaximized;
    int32_t _nBorder = 0;
    uint32_t _nState = kNormal;

    DWORD _nThreadId;                       // the form's UI thread
    HWND _hwndSink;                         // where closes from other threads are posted
    uint32_t _bQuitPosted = 0;              // the modal loop's quit message is the form's own
    OZWinUIContext* _pHandlers = nullptr;   // where the dialog handlers went (null: program-wide)
    uint32_t _bHandlersRegistered = 0;
    OZAutoInterface<IEvent> _apiDialogHandlers[7];
};
