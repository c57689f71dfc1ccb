#pragma once
// The one object of the running program: the application and the main window at once, the owner of
// the audio engine, the mixer and the panels, and the host of the program's modal phases. Its
// constructor builds everything in a fixed order: the members, the skin-file registry, the meter
// font, the main window's placement, the graphics back end and, when that came up, the skin, the
// interface-online lamp's timer and a new project; the splash goes with the main window's first
// frame, and the document types, the list scans and a first start's settings follow it. Its destructor
// locks the audio layer for good before anything goes, then takes the product out of every
// process-wide registry, so that a later product starts clean.
//
// Only one product lives in a process at a time (see CreateProduct). Everything here runs on the
// UI thread that built it, except OnProcess (the audio thread), which only marks the audio alive.
#include "app/OZAbout.h"
#include "app/OZApplication.h"
#include "app/OZBrowser.h"
#include "app/OZKeptProjects.h"
#include "app/OZPlugins.h"
#include "audio/IOnProcess.h"
#include "audio/OZAudioEngine.h"
#include "audio/drivers/vst2/VST2Plugin.h"
#include "core/files/OZFileSystem.h"
#include "core/objects/OZMorph.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZCallbackLoad.h"
#include "core/system/OZCpuUsage.h"
#include "core/threads/OZThread.h"
#include "core/threads/OZTimer.h"
#include "gui/OZUIPost.h"
#include "gui/OZAppWinUI.h"
#include "gui/OZDragDrop.h"
#include "gui/OZHint.h"
#include "gui/OZLoadProgress.h"
#include "gui/controls/OZListView.h"
#include "gui/controls/OZModalPhase.h"
#include "rack/OZRack.h"
#include "rack/midi/OZMIDI.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

class OZButton;
class OZButtonSwitch;
class OZControl;
class OZDockable;
class OZFormGL;
class OZLabel;
class OZLamp;
class OZLED;
class OZProgressBar;
class OZRack;
class OZSSEG;
class OZTrackBar;
class OZWheel;
class OZMenu;
class OZMIDI;
class OZMixer;
class OZSettings;
class OZSplitBoxGL;
class OZXmlElement;

class OZProduct : public OZAppWinUI,
                  public IOnMorph,
                  public WINAL::IOnProcess,
                  public OZThread::IOnThread,
                  public OZTimer::IOnTimer,
                  public OZAudioEngine::IMaxTimes,
                  public OZModalPhase::IHost,
                  public OZLoadProgress::IHost
{
public:
    // The class of the plug-in editor windows that a modal phase hides.
    static constexpr const wchar_t* kEditorClass = L"OZAudioPlugin::_hwndEditor";
    // The window property that marks the window a VST 2 host's close ends (the main window, or the
    // notice of a refused instance): posting it WM_CLOSE is the user's Alt+X.
    static constexpr const wchar_t* kCloseProperty = VST2Plugin::kCloseProperty;

    // Builds the product on the calling thread, which becomes its UI thread; IsValid tells whether
    // the graphics back end came up.
    explicit OZProduct(const OZAutoInterface<IRenderer>& arg_piRenderer);
    ~OZProduct() override;

    bool IsValid() const { return _bIsValid != 0; }

    // ---- the start's end (OZProductStart.cpp) ----
    // The main window's paint. The first frame after the window is built ends the splash; what the
    // window need not wait for (the list scans, a first start's settings) runs after it.
    void Render(uint32_t arg_nTime) override;
    // The main window has drawn its first frame since the start (or gave up waiting for it).
    bool IsFirstFrameDrawn() const { return _bFirstFrame != 0; }
    // The work after the first frame has run: the start is over.
    bool IsStarted() const { return _bStarted != 0; }

    // ---- the application's face ----
    // An empty button set answers 8 (cancel) at once and shows nothing, and so does every question
    // once a VST 2 host closes the effect; otherwise the program's message box, whose answer is the
    // pressed button's flag.
    uint32_t ShowMessage(uint32_t arg_nButtons, const OZStrW& arg_sText, const OZStrW& arg_sCaption,
                         uint32_t arg_nDefault) override;
    // Shows the control "newversion" of the main window with the notice as its hint.
    void _OnAppNewVersion(const OZStrW& arg_sVersion) override;
    // Builds the panels from their skins (plug-in list, browser, mixer).
    void _OnAppDesign() override;

    // ---- the settings form ----
    // The settings form on its first page (the settings command, and a first start without driver).
    void _OnAppSettings() override;
    // The settings form on its paths page (the "paths" command).
    void _ShowPathsSettings();
    OZSettings* GetSettings() const { return _pSettings; }

    // ---- the main window ----
    // The application's close question; on yes the user workspace is kept when asked for. Once a VST 2
    // host closes the effect it answers no and ends the message loops instead, the dialogs' first:
    // the application then ends from its outermost loop (EndForHost).
    uint32_t CanClose() override;
    // Log-off or shut-down: the same question as the close box; a cancel keeps the session going.
    uint32_t CanEndSession() override;
    // The session ends after the question: closes as the close box does, without asking again.
    void EndSession() override;
    // While a project is loaded or saved, the pointer and the keys reach the window only inside the
    // program's own dialogs: a modal loop of another's (a plug-in's message box during the load)
    // dispatches them too, and a button, menu or list there would change the project halfway.
    void MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override;
    void MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers) override;
    void KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;
    void KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers) override;

    // ---- a VST 2 host's close (OZProductKeep.cpp) ----
    // True once the host closes the effect: nobody answers from then on, every question the program
    // asks is answered as cancelled, and a load under way gives up.
    bool HostCloses() const;
    // [after the message loop] Ends the application for the host's close, unless the user's close
    // has ended it already: a project with changes is kept for the user in a file of its own (the
    // next start offers it), the project is dropped without asking, the closing line is logged, the
    // user workspace kept as a close keeps it, and the main window goes.
    void EndForHost();
    // Ends every message loop of this thread once, the dialogs' first, each answered as cancelled; the
    // outermost loop's end then ends the application (EndForHost).
    void _EndLoopsForHost();
    // A load gives up once the host closes the effect: it builds nothing more.
    bool LoadGivenUp() override { return HostCloses(); }
    // The project kept for the user when the host ends the program: its latest copy is written a while
    // after the last change, while no dialog, load, save, press or drag is under way (inside a host
    // only: a host may end its process without closing the effect). Called by the fade timer.
    void _KeepTick();
    // The kept projects no start has offered yet: each is named, and opened when the user says yes.
    void _OfferKeptProjects();
    // The project's copy waits this long after its last change, and no longer than kKeepLongest
    // after the first change it has not written.
    static constexpr ULONGLONG kKeepQuiet = 2000;
    static constexpr ULONGLONG kKeepLongest = 30000;

    // ---- modal phases ----
    // A dimmed backdrop over the main window (the skin's "global" style "modal"), hidden until the
    // dialog's loop shows it and released when hidden again; the visible plug-in editor windows of
    // this thread are hidden until ModalEnd.
    OZForm* ModalBegin() override;
    // Shows the editor windows the phase hid, last hidden first, and forgets them.
    void ModalEnd() override;
    // The enumeration callback of ModalBegin: hides a visible editor window and remembers it.
    static BOOL CALLBACK _HideEditorWindow(HWND arg_hwnd, LPARAM arg_pProduct);
    // Input is held back: the project is loaded or saved and none of the program's dialogs is up.
    bool _InputHeld() const { return IsDocumentBusy() && _nModalDepth == 0; }

    // ---- long loads ----
    // The skin file of the load's progress form below the base folder (no number of the registry
    // names it): a caption "loadtext" and the bar "loadbar".
    static constexpr const wchar_t* kLoadProgressForm = L"skins\\default\\forms\\loadprogress.xml";
    // A load shorter than this shows no progress: the form would only flash.
    static constexpr uint32_t kLoadProgressDelay = 1000;
    // How often a long load shows its progress and lets the windows repaint, in milliseconds: at
    // most every kLoadProgressPeriod (ten times a second moves a bar smoothly), and at least every
    // kLoadProgressLongest. In between, the longer a repaint took, the longer the load builds before
    // the next: the repaints take about one part in kLoadProgressShare of the load, however slow
    // this machine draws or its window system answers.
    static constexpr double kLoadProgressPeriod = 100.0;
    static constexpr double kLoadProgressLongest = 500.0;
    static constexpr double kLoadProgressShare = 50.0;
    // Once a load has run kLoadProgressDelay: the progress form over a dimmed main window, its bar at
    // the fraction done; now and then (above) the windows repaint, while the keys, the pointer and
    // commands that arrive meanwhile are dropped, so nothing acts on content not yet whole. Once the
    // form is shown, the main window draws only the form's part (a dialog up meanwhile excepted):
    // what the load builds under the dimmed window waits for its end, so a step costs the same
    // however much is built.
    void OnLoadStep(const OZStrW& arg_sWhat, float arg_fDone, uint32_t arg_nElapsed) override;
    // The progress form goes and the window shows the loaded content.
    void OnLoadEnd() override;
    // The progress form shown (null when none is).
    OZFormGL* GetLoadProgressForm() const { return _pLoadBox; }

    // The morph law of the product's glides: sin(t x 3.14) x 0.5, and 0 at t = 1.
    float GetOffset(float arg_fT) override;

    // ---- audio callback and transport ----
    // [audio thread] One driver buffer: input activity, the transport record, every mixer channel in
    // send order, the transport's advance and the master gain. Allocates, locks and waits for nothing.
    void OnProcess(const DATA& arg_rsData) override;
    // The body of both meter threads: 1 the CPU shares every 500 ms, 2 the working set every second.
    void OnThread(uint64_t arg_nUserValue) override;
    // The longest material of every device in the racks.
    void MaxTimesGet(OZAudioTime& arg_rsTimes) override;
    // [UI thread, after its message loop ended] The callback's posts to the UI thread stop: one still
    // queued is dropped, so that its reference on the product cannot keep the product alive.
    void EndPosts();

    // [audio thread] The record of one block from the transport's word as it was on entry.
    void _FillTimeInfo(const DATA& arg_rsData, uint32_t arg_nStatus, const OZAudioEngine::MIDIEVENTS& arg_rsMidi,
                       OZAudioEngine::TIMEINFO& arg_rsTime);
    // The MIDI hub whose ring the callback reads, each block taking the hub's next run of events into
    // a buffer of its own; null reads no events.
    void SetMidiRing(OZMIDI* arg_pHub) { _pMidiRing.store(arg_pHub, std::memory_order_release); }

    // Transport switches (UI thread).
    void _SetTransport(int arg_bOn);
    void _OnTransStop();
    void _OnTransStopValue(int arg_nValue);
    void _OnTransRec(int arg_bOn);
    void _OnTransSync(int arg_bOn);
    void _OnTransCycle(int arg_bOn);
    void _SeekTo(float arg_fFraction);
    // Tempo (0 to 360 BPM) and time signature (0 to 8 each), shown on their wheels and readouts.
    void SetTempo(double arg_dTempo);
    void SetSignature(double arg_dNumerator, double arg_dDenominator);
    double GetTempo() const { return _dTempo.load(std::memory_order_relaxed); }
    double GetSignatureN() const { return _dSignatureN.load(std::memory_order_relaxed); }
    double GetSignatureD() const { return _dSignatureD.load(std::memory_order_relaxed); }
    void _OnTempoWheel(float arg_fValue);
    // Tap tempo from the time between two taps; the first tap, and one more than 2 s after the last,
    // only store its time.
    void _OnTapTempo();
    void _TapAt(uint32_t arg_nTime);
    void _OnSignatureNWheel(float arg_fValue);
    void _OnSignatureDWheel(float arg_fValue);
    void _OnMasterGain(float arg_fValue);
    // Start-up wiring of the main window's controls and the transport switches.
    void _ConnectControls();
    void _ConnectTransport();
    // The meter threads run from the end of construction until the destructor stops them; stopping
    // wakes them from their sleep.
    void _StartMeterThreads();
    void _StopMeterThreads();
    uint32_t MeterThreadsRunning() const { return _bRunThreads.load(); }
    // The status line: driver with its technology, rate, buffer length and graphics back end.
    void _UpdateStatus();

    // ---- project document (OZProductProject.cpp) ----
    // A new project: tempo 120, 4/4, a rack on the active channel holding a tape deck, the stored
    // driver, the user's workspace (saved again when the program closes).
    void _OnAppProjNew() override;
    // Forgets the MIDI links and empties the mixer.
    void _OnAppProjClose() override;
    // Driver, tempo, signature and master gain as attributes, then the mixer and the workspace.
    void _OnAppProjSave(OZXmlElement& arg_rElement) override;
    // Reads what _OnAppProjSave wrote. Numbers that are not finite read as absent, driver numbers the
    // settings would not offer as the settings' own, and a project naming no driver keeps the current
    // one. A device that does not come up is left out and the project keeps only its file's name.
    void _OnAppProjLoad(const OZXmlElement& arg_rElement) override;
    // Refuses, before anything is dropped, a project whose mixer the mixer refuses, with a rack of
    // more than kMaxRackDevices devices, a device of an unknown type, a plug-in whose file is absent
    // (named in the reason) or a workspace of more than kMaxSplitBoxes split boxes.
    bool _OnAppProjCheck(const OZXmlElement& arg_rElement, OZStrW& arg_rsReason) override;
    // The check itself; a missing plug-in file goes to arg_psFile as well.
    static bool _CheckProject(const OZXmlElement& arg_rElement, OZStrW& arg_rsReason, OZStrW* arg_psFile = nullptr);
    static constexpr uint32_t kMaxRackDevices = OZRack::kMaxDevices;

    // ---- the new project's rack inside a host (OZProductHostRouting.cpp) ----
    // Inside a VST 2 host the new project's rack listens to the host's first input pair and plays to
    // its first output pair, so that the effect passes the track's audio until the user changes it.
    // Stand-alone it keeps no pair: the user chooses the driver's channels.
    void _RouteNewRackToHost(OZRack* arg_pRack);

    // ---- workspace ----
    // With an element (a project's), applies it at once; else loads a file (the dialog's choice
    // without a path) through an undoable action.
    void _WorkSpaceLoad(const OZStrW& arg_sPath = OZStrW(), const OZXmlElement* arg_pElement = nullptr);
    // With an element, appends a "workspace" child to it; else saves to a file the user picks.
    void _WorkSpaceSave(OZXmlElement* arg_pElement = nullptr);
    void _WorkSpaceReset();
    void _WorkSpaceUserRestore();
    void _WorkSpaceUserSave();
    // The user's layout as "user.nxw" holds it: what the close compares with before it writes.
    std::string _UserLayoutText();
    // Loads a workspace file and applies it; false (nothing changed) for a missing, foreign or
    // refused file.
    bool _WorkSpaceApplyFile(const OZStrW& arg_sPath);
    // The rack list's background and lamp position with the main window's form state.
    void _WriteBackground(OZXmlElement& arg_rElement);
    void _WorkspaceXml(const OZXmlElement& arg_rElement, uint32_t& arg_rnPosition, OZSplitBoxGL* arg_pParent);
    const OZStrW& GetWorkspacePath() const { return _sWorkspacePath; }
    // The rack list's background picture and lamp place, as the workspace writes them.
    const OZStrW& GetBackground() const;
    float GetLampPosX() const;
    float GetLampPosY() const;
    // A workspace holds at most this many split boxes.
    static constexpr uint32_t kMaxSplitBoxes = 16;
    // The fade timer moves the interface-online lamp a tenth towards lit while audio runs and
    // towards hidden while it does not; the blink timer swaps the record switch's captions.
    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;

    // ---- plug-in list and file browser (OZProductLists.cpp) ----
    // Which list an item-leave event came from (its user value).
    enum eList : uint32_t
    {
        kListPlugins = 1,
        kListBrowser = 2,
    };
    // The events of both lists: drags out, F5 rescans, the removed entries' data, and in the plug-in
    // list double-click and Enter.
    void _ConnectLists();
    // Rebuilds the plug-in list: the plug-in files of the plug-in folders (nothing is loaded), then
    // the built-in devices; every device entry owns a ready state.
    void _RescanPlugins();
    // Rebuilds the browser: the projects, racks, devices, workspaces, media and pictures of the
    // browser folders; every file entry owns a copy of its path.
    void _RescanBrowser();
    // One scanned entry (and for a folder everything below it) under the parent, or at the top level.
    static void _FillPluginList(OZListView* arg_pList, OZListView::IItem* arg_pParent,
                                const OZFileSystem::FOLDERNODE& arg_rNode, uint32_t& arg_rnCount);
    static void _FillBrowserList(OZListView* arg_pList, OZListView::IItem* arg_pParent,
                                 const OZFileSystem::FOLDERNODE& arg_rNode, uint32_t& arg_rnCount);
    // The order of both lists' top level: folders first, then the texts without regard to case.
    static bool _ListLess(OZListView::IItem* arg_pA, OZListView::IItem* arg_pB);
    // Double-click with the left button alone, and Enter: the entry's device joins the current rack.
    void _OnPluginDouble(OZListView::IItem& arg_rItem, const OZModifiers& arg_rModifiers);
    void _OnPluginKey(OZListView::IItem& arg_rItem, const OZKey& arg_rKey);
    // The entry's state, or path copy, and those of every entry below it, are deleted.
    void _OnPluginItemRemoved(OZListView::IItem& arg_rItem);
    void _OnBrowserItemRemoved(OZListView::IItem& arg_rItem);
    // The pointer left an item with the left button held: drags the selected device entries (as
    // copies of their states) or the browser entry's path.
    void _OnItemLeave(OZListView::IItem& arg_rItem, const OZModifiers& arg_rModifiers, eList arg_eList);
    OZListView* GetPluginList() { return _listPlugins.Get(); }
    OZListView* GetBrowserList() { return _listBrowser.Get(); }

    // ---- commands ----
    // The main window's keyboard commands (accelerator table 109): project, settings, undo and redo,
    // Insert, the active channel's switches, the transport and the two-digit channel pick.
    void OnCommand(uint32_t arg_nId) override;
    // A digit of the channel pick: a second digit within 250 ms of the first makes a two-digit
    // number; a lone 0 picks nothing.
    void _PickChannel(uint32_t arg_nDigit, uint32_t arg_nNow);
    // Registers the named commands of the main window's menu and buttons (replacing any of the same
    // name); _DropMainMenu takes back those still registered by this product.
    void _BuildMainMenu();
    void _DropMainMenu();
    // The View menu's panel commands: a shown panel closes, a hidden one comes up through the handler
    // of its name.
    void _TogglePanel(const char* arg_pszPanel);
    // A menu of the main menu bar opens: the panels' entries are ticked while their panel shows.
    void _OnMainMenuOpened(OZMenu* arg_pMenu);

    // ---- start-up steps ----
    // Registers every skin file the forms and devices look up by number, below the base folder.
    static void _SkinFileList();
    // Makes the meter font resource "PEAKMETER" of the program's module available; nothing without it.
    static void _AddMeterFont();
    // The four document types with their icons (project, workspace, device, rack).
    void _RegisterDocTypes();
    // The lamp "global" stands at the middle of the main window.
    void _OnBoundsChanged(const OZSize& arg_rSize);
    // 90 % of the screen, centred: the placement of a first start.
    static OZRect _DefaultPlacement();

    // ---- value laws and the control menu ----
    // The hint laws "vol", "pan" and "per": the control's hint text, a colon and the value as a
    // percentage (with its level in dB for "vol" and "pan", and the side for "pan").
    class OZHintVol : public OZHint::OZLaw
    {
    public:
        OZStrW ToText(OZControl* arg_pControl, float arg_fValue) override;
    };
    class OZHintPan : public OZHint::OZLaw
    {
    public:
        OZStrW ToText(OZControl* arg_pControl, float arg_fValue) override;
    };
    class OZHintPer : public OZHint::OZLaw
    {
    public:
        OZStrW ToText(OZControl* arg_pControl, float arg_fValue) override;
    };
    // The control menu's commands: each acts on the control it was made for, which outlives its menu.
    template <class C> class OZControlCommand : public IEvent
    {
    public:
        explicit OZControlCommand(C* arg_pControl) : _pControl(arg_pControl) {}

    protected:
        C* _pControl;
    };
    // Copy puts the value on the program's clipboard; paste sets the clipboard's value of the same
    // kind (telling the listeners); reset sets the control's default.
    class OZCopyWheel : public OZControlCommand<OZWheel>
    {
    public:
        using OZControlCommand::OZControlCommand;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZPasteWheel : public OZControlCommand<OZWheel>
    {
    public:
        using OZControlCommand::OZControlCommand;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZResetWheel : public OZControlCommand<OZWheel>
    {
    public:
        using OZControlCommand::OZControlCommand;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZCopyTrack : public OZControlCommand<OZTrackBar>
    {
    public:
        using OZControlCommand::OZControlCommand;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZPasteTrack : public OZControlCommand<OZTrackBar>
    {
    public:
        using OZControlCommand::OZControlCommand;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZResetTrack : public OZControlCommand<OZTrackBar>
    {
    public:
        using OZControlCommand::OZControlCommand;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZCopyBtn : public OZControlCommand<OZButtonSwitch>
    {
    public:
        using OZControlCommand::OZControlCommand;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZPasteBtn : public OZControlCommand<OZButtonSwitch>
    {
    public:
        using OZControlCommand::OZControlCommand;
        void Fire(uint64_t arg_nUserValue) override;
    };
    class OZResetBtn : public OZControlCommand<OZButtonSwitch>
    {
    public:
        using OZControlCommand::OZControlCommand;
        void Fire(uint64_t arg_nUserValue) override;
    };
    // The handler "controlmenu": the menu of a wheel, track bar or button (copy, paste, reset, MIDI
    // learn and forget), stored in the out-pointer with its one reference; for any other control, or
    // without the skin's "popupmenu" style, the out-pointer is left as it is.
    void _OnControlMenu(OZMenu** arg_ppMenu, OZControl* arg_pControl);

    // ---- drops and tool commands ----
    // Projects and workspaces dropped on the main window: the drag-over accepts a file list holding
    // one; the drop opens the first project, else the first workspace.
    void _OnDragOver(const DRAGDROPSTRUCT& arg_rsDrag, int32_t& arg_rnAccept);
    void _OnDrop(IDragDropData* arg_pData);
    // "workspace_load" and "workspace_save": through their file dialogs.
    void _OnWorkSpaceLoad();
    void _OnWorkSpaceSave();
    // "bugReport" and "featureRequest": start the feedback tool beside the program's own module
    // without waiting; a missing tool is not reported.
    void _BugReport();
    void _FeatureRequest();
    // The feedback tool's path.
    static OZStrW _FeedbackToolPath();

    // The live product, or null.
    static OZProduct* GetProduct() { return _spProduct; }
    // Set by CreateProduct for a product inside a VST 2 host: no driver, no first-start settings.
    static uint32_t _sbPluginMode;
    // Set by CreateProduct inside a VST 2 host: where the host's process call looks for the product.
    // The product stores itself there as soon as its new project's rack can pass audio.
    static OZProduct** _sppHostSlot;

    // What tests and later parts reach.
    OZAudioEngine& GetEngine() { return _engine; }
    OZMixer* GetMixer() const { return _pMixer; }
    const OZVector<OZProductForm*>& GetForms() const { return _forms; }
    OZLamp* GetLamp() const { return _pLamp; }
    OZMIDI* GetMidi() const { return _pMidi; }
    OZTimer& GetFadeTimer() { return _timerFade; }
    OZTimer& GetBlinkTimer() { return _timerBlink; }
    // [any thread] What the audio callback sets and each fade tick clears.
    void SetAudioAlive() { _bAudioAlive.store(1, std::memory_order_relaxed); }
    const OZVector<HWND>& GetModalHidden() const { return _vModalHidden; }

private:
    // The start waits for the main window's first frame from here on; the constructor's end calls
    // _EndStart, which hands the rest to the first frame.
    void _AwaitFirstFrame();
    void _EndStart();
    void _OnFirstFrame();
    static void _AfterFirstFramePosted(IInterface* arg_piProduct);
    // A window that never paints (minimised, off every screen) must not keep the splash up.
    static void CALLBACK _FirstFrameLate(HWND arg_hwnd, UINT, UINT_PTR arg_nId, DWORD);
    static constexpr UINT_PTR kFirstFrameTimer = 1;
    static constexpr UINT kFirstFrameWait = 2000;   // milliseconds

    // [UI thread] What the callback's end of the transport leaves to the UI thread.
    static void _OnTransportEndPosted(IInterface* arg_piProduct);
    void _StopBlink();
    template <class F> void _ForEachDevice(F&& arg_fDo);
    // Builds the load's progress form over the main window, with the caption for the load's name.
    void _LoadProgressShow(const OZStrW& arg_sWhat);
    // Repaints the windows (the main window only where the progress form is, once it has been
    // drawn over all of it); drops the input and commands that wait, keeping a close asked for
    // among them for the load's end.
    void _LoadProgressPump();
    // Holds the main window's frames to where the progress form is now and, unless arg_bFresh,
    // where it was at the last frame (its show animation moves it); releases them when the form
    // lies tilted.
    void _LoadProgressHold(bool arg_bFresh);
    // Whether the message asks the main window to close: Exit's command or its keys (accelerator
    // table 109), Alt+F4, the system menu's Close.
    static bool _IsCloseRequest(const MSG& arg_rMsg);

    OZAudioEngine _engine;
    OZDockable* _pDock;   // one reference; the main window's list holds another
    OZLamp* _pLamp;
    OZMIDI* _pMidi;
    OZMixer* _pMixer;
    OZPlugins _plugins;
    OZAbout _about;
    OZBrowser _browser;
    OZSettings* _pSettings;
    OZVector<HWND> _vModalHidden;
    // Modal phases begun and not yet ended: the program's own dialogs are up.
    uint32_t _nModalDepth = 0;
    // The progress form of a long load over its dimmed backdrop (one reference each; the
    // backdrop's list holds the form, the main window's the backdrop); when the last repaint ended
    // (milliseconds, 0 before the first), how long the load builds before the next, and the
    // fraction done that it showed.
    OZFormGL* _pLoadBackdrop = nullptr;
    OZFormGL* _pLoadBox = nullptr;
    OZProgressBar* _pLoadBar = nullptr;   // the form's bar, while the form is shown
    double _fLoadPumped = 0.0;
    double _fLoadPumpWait = 0.0;
    float _fLoadShown = 0.0f;
    OZRect _rcLoadHeld;   // where the progress form was at the last step, once the frames are held
    uint32_t _bCloseAfterLoad = 0;
    std::atomic<uint32_t> _bAudioAlive{0};
    OZTimer _timerFade;
    OZTimer _timerBlink;
    // Written on the UI thread, read by the callback.
    std::atomic<double> _dTempo{120.0};
    double _dTempoMax = 360.0;
    std::atomic<double> _dSignatureN{4.0};
    std::atomic<double> _dSignatureD{4.0};
    double _dSignatureMax = 8.0;
    std::atomic<uint32_t> _bCpuAttach{1};
    OZCpuUsage _cpuGui{true};
    OZCpuUsage _cpuAudio{false};
    OZCallbackLoad _loadAudio;   // the callback's time over its blocks' (a stalling plug-in uses no CPU)
    std::atomic<uint32_t> _bRunThreads{1};
    HANDLE _hStopThreads = nullptr;   // set when the meter threads are to end: it cuts their sleep
    OZThread* _pThreadCpu = nullptr;
    OZThread* _pThreadMem = nullptr;
    uint32_t _nLastTap = 0;
    std::atomic<OZMIDI*> _pMidiRing{nullptr};
    OZAudioEngine::MIDIEVENT _aMidiBlock[OZMIDI::kRingSize];   // the events of the current block
    // What the callback's end of the transport asks of the UI thread (kPending bits).
    std::atomic<uint32_t> _nTransportEnd{0};
    OZUIPost _postTransportEnd{&OZProduct::_OnTransportEndPosted};
    // The start's end: waiting for the first frame, the frame seen, the constructor returned (the
    // work after the frame may run), that work done, and whether it opens the settings.
    uint32_t _bAwaitFrame = 0;
    uint32_t _bFirstFrame = 0;
    uint32_t _bBuilt = 0;
    uint32_t _bStarted = 0;
    uint32_t _bClosing = 0;       // a close is under way (its save prompt may be open) or done
    uint32_t _bClosed = 0;        // the close has run to its end (the user's, or EndForHost)
    uint32_t _bHostClosing = 0;   // the host closes the effect: the loops are ending
    // The project's copy kept for the user: the change count it holds, the count last seen and when
    // it changed, and when the first change not in the copy came (GetTickCount64).
    OZKeptProjects _kept;
    uint32_t _nKeptChanges = 0;
    uint32_t _nKeepSeen = 0;
    ULONGLONG _nKeepChangedAt = 0;
    ULONGLONG _nKeepPendingSince = 0;
    uint32_t _bFirstStartSettings = 0;
    OZUIPost _postAfterFirstFrame{&OZProduct::_AfterFirstFramePosted};
    OZControlRef<OZLED> _activityAudio{nullptr, "activityaudio"};
    OZControlRef<OZWheel> _wheelMasterGain{nullptr, "wheel_master_gain"};
    OZControlRef<OZButtonSwitch> _transPlay{nullptr, "transplay"};
    OZControlRef<OZButtonSwitch> _transStop{nullptr, "transstop"};
    OZControlRef<OZButtonSwitch> _transSync{nullptr, "transsync"};
    OZControlRef<OZButtonSwitch> _transCycle{nullptr, "transcycle"};
    OZControlRef<OZTrackBar> _transSeek{nullptr, "transseek"};
    OZControlRef<OZButton> _btnTempo{nullptr, "btnTempo"};
    OZControlRef<OZWheel> _wheelTempo{nullptr, "wheelTempo"};
    OZControlRef<OZWheel> _wheelSignatureN{nullptr, "wheelSignatureN"};
    OZControlRef<OZWheel> _wheelSignatureD{nullptr, "wheelSignatureD"};
    OZControlRef<OZSSEG> _ssegTempo{nullptr, "ssegTempo"};
    OZControlRef<OZSSEG> _ssegSignatureN{nullptr, "ssegSignatureN"};
    OZControlRef<OZSSEG> _ssegSignatureD{nullptr, "ssegSignatureD"};
    OZControlRef<OZProgressBar> _usageCpuGui{nullptr, "usagecpugui"};
    OZControlRef<OZProgressBar> _usageCpuAudio{nullptr, "usagecpuaudio"};
    OZControlRef<OZProgressBar> _usageMem{nullptr, "usagemem"};
    OZControlRef<OZLabel> _lblStatus{nullptr, "lbl_status"};
    OZControlRef<OZListView> _listPlugins{nullptr, "pluginslist"};
    OZControlRef<OZListView> _listBrowser{nullptr, "browser"};
    // The docked panels in the order the design step builds them and workspaces walk them.
    OZVector<OZProductForm*> _forms;
    OZStrW _sWorkspacePath;
    uint32_t _bUserWorkspace = 0;
    std::string _sLayoutAtStart;   // the user's layout when the window was first on the screen
    OZControlRef<OZControl> _monitorInterfaceOnline;
    OZControlRef<OZButtonSwitch> _transRec;
    OZControlRef<OZControl> _newVersion;

    // The named commands this product registered.
    OZVector<std::pair<std::string, OZAutoInterface<IEvent>>> _vMenuCommands;

    static OZProduct* _spProduct;
};

/** The program's entry in both modules: runs the application on the calling thread until its main
    window closes. With a non-null out-pointer (a VST 2 host's instance) the product is stored there
    before the message loop and the pointer is null again before the product goes. One product per
    process: while one lives, a further call builds nothing and returns with the pointer null; a
    host's instance then shows a small notice of its own until the host closes it. */
extern "C" __declspec(dllexport) void CreateProduct(OZProduct** arg_ppProduct);
