#pragma once
// The only form that owns a Win32 window. Every other form is drawn inside it through the graphics
// layer, so operating-system input enters the form tree here, the tree is painted from here (a
// repaint timer that paints only after an invalidation), and focus, mouse capture, the cursor,
// hints and dragging are served here for all the forms inside. Files dropped from the shell arrive
// through its drop target.
//
// A frame draws the whole window after any Invalidate in the tree; when only looks changed
// (OZControl::InvalidateLook: meters, readouts, traces) and the back end keeps frames, it draws only
// those parts, each from the back, and shows only them: a window whose meters move costs what the
// meters cost, and a tick with nothing changed draws nothing.
//
// The window is made lazily by the first Validate. UI thread only: window messages and the drag
// calls of other programs (posted by the process's drop apartment, see OZDropThread) arrive inside
// the run loop, which holds the UI lock.
#include "gui/OZDamage.h"
#include "gui/OZDropThread.h"
#include "gui/OZForm.h"
#include "gui/OZHint.h"

#include <ole2.h>
#include <windows.h>

#include <cstdint>

class OZFormOS : public OZForm
{
public:
    // The window's side of a drag from another program: the shell's calls, answered on the window's
    // thread. The process's drop apartment (OZDropThread) registers a relay for the window and hands
    // it the calls it gets there; on the window's thread they may come here directly too. It lives in
    // the window and keeps no count of its own.
    class OZDropTarget : public IDropTarget
    {
    public:
        explicit OZDropTarget(OZFormOS* arg_pWindow) : _pWindow(arg_pWindow) {}
        virtual ~OZDropTarget() = default;
        OZDropTarget(const OZDropTarget&) = delete;
        OZDropTarget& operator=(const OZDropTarget&) = delete;

        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rId, void** arg_ppObject) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* arg_piData, DWORD arg_nKeyState, POINTL arg_ptPoint,
                                            DWORD* arg_pnEffect) override;
        HRESULT STDMETHODCALLTYPE DragOver(DWORD arg_nKeyState, POINTL arg_ptPoint, DWORD* arg_pnEffect) override;
        HRESULT STDMETHODCALLTYPE DragLeave() override;
        HRESULT STDMETHODCALLTYPE Drop(IDataObject* arg_piData, DWORD arg_nKeyState, POINTL arg_ptPoint,
                                       DWORD* arg_pnEffect) override;

    private:
        OZFormOS* _pWindow;
    };

    // An unnamed form without parent; the drag cursors come from the program's own resources.
    explicit OZFormOS(const OZAutoInterface<IRenderer>& arg_piRenderer);
    ~OZFormOS() override;

    // ---- operations of the UI object ----
    void Draw(const OZAutoInterface<WINGL::IRenderTarget>& arg_piTarget, const OZPoint& arg_ptOffset) override;
    void Validate() override;
    void SetBounds(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) override;
    void KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void Render(uint32_t arg_nTime) override;
    void Place(int32_t arg_nX, int32_t arg_nY, int32_t arg_nWidth, int32_t arg_nHeight) override;
    void MouseMove(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) override;

    // ---- operations of the form ----
    void Paint(uint32_t arg_nTime) override;
    void SetFocus(OZForm* arg_pForm) override;
    void KillFocus(OZForm* arg_pForm) override;
    void ForgetForm(const OZForm* arg_pForm) override;
    void SetCapture(OZForm* arg_pForm) override;
    void ReleaseCapture() override;
    uint32_t IsDragging() override { return _piDragData ? 1 : 0; }
    void MoveTo(int32_t arg_nX, int32_t arg_nY) override;
    uint32_t Close() override;
    void Maximize() override;
    void Minimize() override;
    void Restore() override;
    void ShowHint(const OZStrW& arg_sText, uint32_t arg_bFlag, uint32_t arg_bImmediate,
                  const OZPoint* arg_pPoint) override;
    void HideHint() override;
    void SetCaption(const OZStrW& arg_sText) override;
    uint32_t GetCursorPos(OZPoint& arg_rPoint, uint32_t arg_bFlag) override;
    void DragStart(IDragDropData* arg_pData, IDrawable* arg_pImage) override;
    // Accelerator commands (the low word of WM_COMMAND); nothing here.
    virtual void OnCommand(uint32_t) {}

    // ---- the window ----
    HWND GetHwnd() const { return _hwnd; }
    // Before the window exists: it is made as a child window of this one.
    void SetParentWindow(HWND arg_hwndParent) { _hwndParent = arg_hwndParent; }
    // Before the window exists: 0 makes it without frame and caption.
    void SetFramed(uint32_t arg_bFramed) { _bFramed = arg_bFramed; }
    uint32_t IsFramed() const { return _bFramed; }
    // Before the window exists: 1 leaves the shell's drop target unregistered until
    // RegisterDropTarget, so that a window's first frame need not wait for it.
    void SetDropLater(uint32_t arg_bLater) { _bDropLater = arg_bLater; }
    // Registers the shell's drop target of the window in the process's drop apartment; nothing
    // without a window or when it is registered already. The window's destruction revokes it.
    void RegisterDropTarget();
    uint32_t IsDropRegistered() const { return _bDropRegistered; }
    // Gives back what windows took of COM on the calling thread (its single-threaded apartment), once
    // the thread's windows are gone and before it ends: an apartment still open when its thread ends
    // stays in the process.
    static void ThreadEnd();
    // Frames drawn whole, and frames that drew only the parts that changed looks asked for.
    uint32_t GetWholeFrames() const { return _nWholeFrames; }
    uint32_t GetPartFrames() const { return _nPartFrames; }
    // Before the first frame: that frame stops drawing as soon as the question answers true (a start
    // given up, which must not wait for a frame nobody will see); the next frame is drawn whole. Only
    // the first frame asks.
    void SetFirstFrameStop(bool (*arg_pfnAsked)()) { _pfnFirstFrameStop = arg_pfnAsked; }
    // Holds the frames to one part of the window and one form in it (a long load's progress over
    // content that is not whole yet): until ReleasePart, every frame draws only that part, from the
    // back, and only that form and the forms inside it draw their surfaces again: the others show
    // theirs as they are, and everything else that changes waits. A back end that does not keep
    // frames draws them whole all the same. Holding again moves the part. The form (not counted)
    // must outlive the hold.
    void HoldPart(const OZRect& arg_rcPart, const OZForm* arg_pForm);
    // The frames draw what changed again; the next one is drawn whole.
    void ReleasePart();
    // The part the frames are held to; null when they are not.
    const OZRect* GetHeldPart() const { return _bHeld ? &_rcHeld : nullptr; }
    // The repaint timer's period in milliseconds (10 by default); a running timer restarts with it.
    void SetRepaintPeriod(uint32_t arg_nMilliseconds);
    uint32_t GetRepaintPeriod() const { return _nRepaintPeriod; }
    // The repaint timer's period now. A window left alone for kIdleAfter milliseconds of ticks that
    // found nothing to draw ticks at kIdleTickPeriod (when the repaint period is shorter): a window
    // that only waits costs next to nothing. Its first change is then drawn within that period,
    // input at once, and the ticks come at the repaint period again from that change on.
    uint32_t GetTickPeriod() const { return _nTickPeriod; }
    static constexpr uint32_t kIdleAfter = 250;
    static constexpr uint32_t kIdleTickPeriod = 50;
    OZForm* GetFocusedForm() const { return _pFocused; }
    OZHint& GetHint() { return _hint; }
    OZDropTarget& GetDropTarget() { return _dropTarget; }
    IDragDropData* GetDragData() const { return _piDragData.PObject(); }
    OZForm* GetDropForm() const { return _pDropForm; }

    // The window procedure of the class "OZFormOS".
    static LRESULT CALLBACK _WndProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam);

    // The cursor every mouse move applies: that of the control the mouse last entered, or the drag
    // cursor while dragging.
    static HCURSOR _shCursor;
    // The last button press (time 0: none to pair with) and its window, for the double-click test:
    // presses in two windows are no pair, even at the same point of each.
    static DWORD _snPressTime;
    static OZPoint _sptPress;
    static HWND _shwndPress;
    static DWORD _snDoubleClickTime;

protected:
    void _CreateWindow();
    // Whether a form takes the drag data under the cursor, or under the screen point a drag from
    // another program reports (the system's cursor, read here, may not have caught up with it yet).
    uint32_t _DragTrack(const POINTL* arg_pptScreen = nullptr);
    // Ends the drag: what its targets show goes (the target is told it was left), then the image and
    // the data.
    void _DragEnd();
    void _DragDrop();
    // A press of this window's own given up, or its drag (Escape, the mouse capture lost, the window
    // deactivated): a drag ends without a drop, and the press ends without a release, so that moves
    // with the button still down start nothing until the button comes up.
    void _GestureCancel();
    // Asks the system to report the pointer's leaving the window, unless it does so already. Under
    // some systems the report starts only while the pointer is over the window, so each move renews
    // it; a press of the window's own follows the pointer outside and is not tracked.
    void _TrackLeave();
    // The pointer left the window: the hovered control, when it is the window's, is left, and the
    // window's hint goes.
    void _PointerLeft();
    // A gesture ended (released, or given up) with the pointer at the point: outside the window the
    // pointer has left it; inside, its leaving is tracked again.
    void _GestureEnded(const OZPoint& arg_rPoint);
    // The form of the pressed control, when it lies in this window, and the point in its coordinates;
    // null without one.
    OZForm* _PressedForm(const OZPoint& arg_rPoint, OZPoint& arg_rInForm);
    // A frame of the held part alone; false when the back end cannot show a part by itself.
    bool _PaintHeld(uint32_t arg_nTime);
    // The double-click test after a press.
    void _PressDone(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers);
    // Starts the repaint timer at the repaint period.
    void _StartRepaintTimer();
    static void CALLBACK _RepaintTimer(HWND arg_hwnd, UINT, UINT_PTR arg_nId, DWORD arg_nTime);
    // After a tick or an input message: busy (something was or is to be drawn, or input came) brings
    // the ticks back to the repaint period, a tick with nothing to draw counts towards the idle pace.
    void _PaceTicks(bool arg_bBusy);
    // Reads the window's client (framed) or window rectangle into the bounds.
    void _TakeBounds();
    // A drag call from another program, on the window's thread: whether the window takes the drag at
    // the call's point (for a leave, false).
    bool _DropCall(const OZDropRelay::CALL& arg_rCall);
    // The drop relay's message: serves the next call waiting.
    void _ServeDropCall();
    // Closes the relay and revokes the registration, before the window goes.
    void _RevokeDropTarget();

    HWND _hwnd = nullptr;
    HWND _hwndParent = nullptr;
    uint32_t _bFramed = 1;
    OZForm* _pFocused = nullptr;   // not counted
    OZHint _hint;
    OZAutoInterface<IDragDropData> _piDragData;
    OZForm* _pDropForm = nullptr;
    uint32_t _bReleasing = 0;   // inside a button's release, which gives the capture back itself
    uint32_t _nHeld = 0;        // the buttons of the press under way
    uint32_t _nGivenUp = 0;     // the buttons of a press given up while they stay down
    HCURSOR _hAccept;
    HCURSOR _hRefuse;
    uint32_t _nIconId = 107;
    uint32_t _nRepaintPeriod = 10;
    uint32_t _nTickPeriod = 10;
    uint32_t _nIdleTime = 0;     // milliseconds of ticks in a row that found nothing to draw
    uint32_t _bFrameDrawn = 0;   // drawn since last shown
    OZDamage _damage;            // the parts of the frame under way
    uint32_t _nWholeFrames = 0;
    uint32_t _nPartFrames = 0;
    bool (*_pfnFirstFrameStop)() = nullptr;
    uint32_t _bHeld = 0;
    OZRect _rcHeld;
    const OZForm* _pHeldForm = nullptr;
    uint32_t _bDropRegistered = 0;
    uint32_t _bDropLater = 0;
    OZDropRelay* _pDropRelay = nullptr;   // counted, while registered
    OZDropTarget _dropTarget{this};
};
