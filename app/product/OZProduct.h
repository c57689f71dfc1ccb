#pragma once
// The one object of the running program: the application and the main window at once, the owner of
// the audio engine, the mixer and the panels, and the host of the program's modal phases. Its
// constructor builds everything in a fixed order: the members, the skin-file registry, the meter
// font, the main window's placement, the graphics back end and, when that came up, the skin, the
// interface-online lamp's timer, a new project and the registered document types. Its destructor
// locks the audio layer for good before anything goes, then takes the product out of every
// process-wide registry, so that a later product starts clean.
//
// Only one product lives in a process at a time (see CreateProduct). Everything here runs on the
// UI thread that built it, except OnProcess (the audio thread), which only marks the audio alive.
#include "app/OZAbout.h"
#include "app/OZApplication.h"
#include "app/OZBrowser.h"
#include "app/OZPlugins.h"
#include "audio/IOnProcess.h"
#include "audio/OZAudioEngine.h"
#include "audio/drivers/vst2/VST2Plugin.h"
#include "core/objects/OZMorph.h"
#include "core/objects/OZWinUIContext.h"
#include "core/threads/OZTimer.h"
#include "gui/OZAppWinUI.h"
#include "gui/controls/OZModalPhase.h"

#include <windows.h>

#include <atomic>
#include <cstdint>

class OZButtonSwitch;
class OZControl;
class OZDockable;
class OZFormGL;
class OZLamp;
class OZMixer;
class OZSettings;

class OZProduct : public OZAppWinUI,
                  public IOnMorph,
                  public WINAL::IOnProcess,
                  public OZTimer::IOnTimer,
                  public OZAudioEngine::IMaxTimes,
                  public OZModalPhase::IHost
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

    // ---- the application's face ----
    // An empty button set answers 8 (cancel) at once and shows nothing; otherwise the program's
    // message box, whose answer is the pressed button's flag.
    uint32_t ShowMessage(uint32_t arg_nButtons, const OZStrW& arg_sText, const OZStrW& arg_sCaption,
                         uint32_t arg_nDefault) override;
    // Shows the control "newversion" of the main window with the notice as its hint.
    void _OnAppNewVersion(const OZStrW& arg_sVersion) override;
    // Builds the panels from their skins (plug-in list, browser, mixer).
    void _OnAppDesign() override;

    // ---- the main window ----
    // The application's close question; on yes the user workspace is kept when asked for.
    uint32_t CanClose() override;

    // ---- modal phases ----
    // A dimmed backdrop over the main window (the skin's "global" style "modal"), hidden until the
    // dialog's loop shows it and released when hidden again; the visible plug-in editor windows of
    // this thread are hidden until ModalEnd.
    OZForm* ModalBegin() override;
    // Shows the editor windows the phase hid, last hidden first, and forgets them.
    void ModalEnd() override;
    // The enumeration callback of ModalBegin: hides a visible editor window and remembers it.
    static BOOL CALLBACK _HideEditorWindow(HWND arg_hwnd, LPARAM arg_pProduct);

    // The morph law of the product's glides: sin(t x 3.14) x 0.5, and 0 at t = 1.
    float GetOffset(float arg_fT) override;

    // [audio thread] Marks the audio alive for the interface-online lamp.
    void OnProcess(const DATA& arg_rsData) override;
    // No device reports material here yet: all zero.
    void MaxTimesGet(OZAudioTime& arg_rsTimes) override;
    // The fade timer moves the interface-online lamp a tenth towards lit while audio runs and
    // towards hidden while it does not; the blink timer swaps the record switch's captions.
    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;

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

    // The live product, or null.
    static OZProduct* GetProduct() { return _spProduct; }
    // Set by CreateProduct for a product inside a VST 2 host: no driver, no first-start settings.
    static uint32_t _sbPluginMode;

    // What tests and later parts reach.
    OZAudioEngine& GetEngine() { return _engine; }
    OZMixer* GetMixer() const { return _pMixer; }
    const OZVector<OZProductForm*>& GetForms() const { return _forms; }
    OZLamp* GetLamp() const { return _pLamp; }
    OZTimer& GetFadeTimer() { return _timerFade; }
    OZTimer& GetBlinkTimer() { return _timerBlink; }
    // [any thread] What the audio callback sets and each fade tick clears.
    void SetAudioAlive() { _bAudioAlive.store(1, std::memory_order_relaxed); }
    const OZVector<HWND>& GetModalHidden() const { return _vModalHidden; }

private:
    OZAudioEngine _engine;
    OZDockable* _pDock;   // one reference; the main window's list holds another
    OZLamp* _pLamp;
    OZMixer* _pMixer;
    OZPlugins _plugins;
    OZAbout _about;
    OZBrowser _browser;
    OZSettings* _pSettings;
    OZVector<HWND> _vModalHidden;
    std::atomic<uint32_t> _bAudioAlive{0};
    OZTimer _timerFade;
    OZTimer _timerBlink;
    double _dTempo = 120.0;
    double _dTempoMax = 360.0;
    double _dSignatureN = 4.0;
    double _dSignatureD = 4.0;
    double _dSignatureMax = 8.0;
    uint32_t _bCpuAttach = 1;
    // The docked panels in the order the design step builds them and workspaces walk them.
    OZVector<OZProductForm*> _forms;
    OZStrW _sWorkspacePath;
    uint32_t _bUserWorkspace = 0;
    OZControlRef<OZControl> _monitorInterfaceOnline;
    OZControlRef<OZButtonSwitch> _transRec;
    OZControlRef<OZControl> _newVersion;

    static OZProduct* _spProduct;
};

/** The program's entry in both modules: runs the application on the calling thread until its main
    window closes. With a non-null out-pointer (a VST 2 host's instance) the product is stored there
    before the message loop and the pointer is null again before the product goes. One product per
    process: while one lives, a further call builds nothing and returns with the pointer null; a
    host's instance then shows a small notice of its own until the host closes it. */
extern "C" __declspec(dllexport) void CreateProduct(OZProduct** arg_ppProduct);
