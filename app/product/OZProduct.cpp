#include "app/product/OZProduct.h"

#include "rack/midi/OZMIDI.h"

#include "app/OZSettings.h"
#include "app/OZSplash.h"
#include "app/OZVideoProbe.h"
#include "audio/OZWinALVST2.h"
#include "core/files/OZResource.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZGiveUp.h"
#include "core/system/OZSettingsStore.h"
#include "core/undo/OZActions.h"
#include "gui/OZDesktop.h"
#include "gui/OZDockable.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZLamp.h"
#include "rack/midi/OZMIDI.h"
#include "rack/mixer/OZMixer.h"

#include <wingdi.h>

#include <algorithm>
#include <functional>
#include <optional>

OZProduct* OZProduct::_spProduct = nullptr;
uint32_t OZProduct::_sbPluginMode = 0;
OZProduct** OZProduct::_sppHostSlot = nullptr;

namespace {

// The skin files by number, below the base folder. Numbers 7, 8 and 29 have none.
struct SKINFILE
{
    uint32_t nId;
    const wchar_t* pszPath;
};
const SKINFILE kSkinFiles[] = {
    {0, L"skins\\default\\forms\\battery.xml"},
    {1, L"skins\\default\\forms\\mixer.xml"},
    {2, L"skins\\default\\forms\\plugins.xml"},
    {3, L"skins\\default\\forms\\browser.xml"},
    {4, L"skins\\default\\forms\\color.xml"},
    {5, L"skins\\default\\forms\\settings.xml"},
    {6, L"skins\\default\\forms\\about.xml"},
    {9, L"skins\\default\\forms\\midilearn.xml"},
    {10, L"skins\\default\\forms\\messagebox.xml"},
    {11, L"skins\\default\\forms\\vst2editor.xml"},
    {12, L"skins\\default\\forms\\audioencode.xml"},
    {13, L"skins\\default\\forms\\videoplayer.xml"},
    {14, L"skins\\default\\forms\\3dview.xml"},
    {15, L"skins\\default\\forms\\multitrack.xml"},
    {16, L"skins\\default\\devices\\vst2.xml"},
    {17, L"skins\\default\\devices\\vst3.xml"},
    {18, L"skins\\default\\devices\\dxi.xml"},
    {19, L"skins\\default\\devices\\rewire.xml"},
    {20, L"skins\\default\\devices\\input.xml"},
    {21, L"skins\\default\\devices\\output.xml"},
    {22, L"skins\\default\\devices\\tapedeck.xml"},
    {23, L"skins\\default\\devices\\oscilloscope.xml"},
    {24, L"skins\\default\\devices\\equalizer.xml"},
    {25, L"skins\\default\\devices\\filterLPF.xml"},
    {26, L"skins\\default\\devices\\filterHPF.xml"},
    {27, L"skins\\default\\devices\\spectrumanalyzer.xml"},
    {28, L"skins\\default\\devices\\spectrumanalyzerthirdoctave.xml"},
    {30, L"skins\\default\\devices\\phasecorrelator.xml"},
    {31, L"skins\\default\\devices\\phaseinverter.xml"},
    {32, L"skins\\default\\devices\\rmsmeter.xml"},
    {33, L"skins\\default\\devices\\noisegate.xml"},
    {34, L"skins\\default\\devices\\panner.xml"},
    {35, L"skins\\default\\devices\\gain.xml"},
    {36, L"skins\\default\\devices\\reverb.xml"},
    {37, L"skins\\default\\devices\\peakmeter.xml"},
};

}   // namespace

OZProduct::OZProduct(const OZAutoInterface<IRenderer>& arg_piRenderer)
    // Inside a host the back end is chosen later, once the rack is there (see below).
    : OZAppWinUI(arg_piRenderer, kAppId, !_sbPluginMode),
      _engine(this, this),
      _pDock(new OZDockable(this, "")),
      _pLamp(new OZLamp("global")),
      _pMidi(new OZMIDI(this)),
      _pMixer(new OZMixer(this, &_engine, _pMidi->GetLearnEvent())),
      _plugins(this),
      _about(this),
      _browser(this),
      _pSettings(new OZSettings(&_engine, this, &_pMidi->GetPorts())),
      _timerFade(100, nullptr, 0),
      _timerBlink(500, nullptr, 0),
      _monitorInterfaceOnline(nullptr, "monitor_interfaceonline"),
      _transRec(nullptr, "transrec"),
      _newVersion(nullptr, "newversion")
{
    // The timers tell the product which of them fired by their own address; the product owns them
    // and is not counted by them.
    _timerFade.AddListener(OZAutoInterface<OZTimer::IOnTimer>(this, 0), reinterpret_cast<uint64_t>(&_timerFade));
    _timerBlink.AddListener(OZAutoInterface<OZTimer::IOnTimer>(this, 0), reinterpret_cast<uint64_t>(&_timerBlink));

    // The keyboard reaches the plug-ins through the callback.
    SetMidiRing(_pMidi);
    _forms = {&_plugins, &_browser, _pMixer};
    _SkinFileList();
    _AddMeterFont();
    _spProduct = this;
    OZModalPhase::SetHost(this);
    OZModalPhase::SetMainForm(this);
    OZLoadProgress::SetHost(this);

    OZMethodValue1<OZProduct, const OZSize&>::Connect(_evSize, this, &OZProduct::_OnBoundsChanged);
    OZMethodValue2<OZProduct, const DRAGDROPSTRUCT&, int32_t&>::Connect(_evDragOver, this, &OZProduct::_OnDragOver);
    OZMethodValue1<OZProduct, IDragDropData*>::Connect(_evDrop, this, &OZProduct::_OnDrop);

    // Inside a host a close that comes during the start ends it at its next step, and the slow calls
    // of a step see it too (OZGiveUp): the window's making, the back end's probe and device. None of
    // them waits for the rest of its work.
    std::optional<OZGiveUp> oGiveUp;
    if (_sbPluginMode)
        oGiveUp.emplace([] { return OZWinALVST2::CloseAsked(); });

    // Placement first: it makes the window that the graphics back end draws into. Its drop target
    // comes after the first frame. A close before it makes no window, and one while it is made
    // leaves the window unshown.
    SetDropLater(1);
    _RestorePlacement(0, _DefaultPlacement());

    // Each step of the start first looks whether the VST 2 host closes the effect: a close that
    // comes during the start ends it there, and the product then closes as the user would close it.
    // The first three make the new project's rack and its audio path.
    struct STEP
    {
        bool bAudioPath;
        std::function<void()> fn;
    };
    const STEP asSteps[] = {
        {true,
         [this] {
             _BuildMainMenu();
             _LoadSkin();
             const OZRect& rc = *GetBounds();
             _OnBoundsChanged(OZSize(rc.width, rc.height));
         }},
        {true,
         [this] {
             _ConnectLists();
             _ConnectControls();
             _ConnectTransport();
         }},
        {true,
         [this] {
             // What the start itself set while connecting its controls changed no project: the
             // first project starts unmarked and its New has nothing to ask about.
             Actions::Clear();
             AppProjNew();
         }},
        {false, [this] { _StartMeterThreads(); }},
    };
    bool bCut = false;
    auto fnRun = [&](bool arg_bAudioPath) {
        for (const STEP& rsStep : asSteps)
        {
            if (rsStep.bAudioPath != arg_bAudioPath)
                continue;
            bCut = bCut || OZWinALVST2::CloseAsked();
            if (bCut)
                return;
            rsStep.fn();
        }
    };

    // Inside a host the host's audio waits for the new project's rack, not for the window: the rack
    // is built on the skin before the graphics back end, which can take seconds to come up, and the
    // host's process call reaches the product as soon as the rack is there. The panels are drawn
    // once the back end exists.
    if (_sbPluginMode)
    {
        fnRun(true);
        if (!bCut && _sppHostSlot)
            __atomic_store_n(_sppHostSlot, this, __ATOMIC_RELEASE);
    }
    // A first start inside a host chooses its back end only now: probing can take seconds, which
    // neither the host's audio nor a close waits for.
    if (_sbPluginMode && !bCut && !_ChooseGraphics())
        bCut = true;
    if (_sbPluginMode && (bCut || OZWinALVST2::CloseAsked()))
    {
        // Closed before the back end came up (a host's plug-in scan): the window is never drawn, so
        // nothing waits for a back end to come up and go again. The product ends here, as a host's
        // close ends it (nothing of it is under way), and no loop runs.
        EndForHost();
        return;
    }
    _bIsValid = _InitGraphics(GetAppGL());
    oGiveUp.reset();
    if (!_bIsValid && _sbPluginMode && OZWinALVST2::CloseAsked())
    {
        // Closed while the device was being made: that device ends by itself.
        EndForHost();
        return;
    }
    if (!_bIsValid)
    {
        OZLog::Write(0, L"_bIsValid -> Can't initialize graphics subsystem", L"OZProduct::OZProduct", __LINE__,
                     OZLog::kError);
        // The user has read it once this returns; no splash may stay behind (inside a host).
        OZSplash::SetStatus(OZLoc::Text(L"error_gfx"));
        OZSplash::Close();
        return;
    }
    // The window redraws at the period the stored redraw speed gives from its first frame on.
    SetRepaintPeriod(OZSettings::_RepaintPeriod(OZSettings::GetVideoPerformance()));
    if (_sbPluginMode)
    {
        _UpdateStatus();   // the status line names the back end, which exists only now
        // The first frame can take a second under load: a host's close meanwhile does not wait for it.
        SetFirstFrameStop([] { return OZWinALVST2::CloseAsked(); });
    }
    else
        fnRun(true);
    fnRun(false);
    // The window a VST 2 host's close is posted to: marked only now, so that the close never runs
    // inside the start.
    SetPropW(GetHwnd(), kCloseProperty, reinterpret_cast<HANDLE>(1));
    if (bCut || OZWinALVST2::CloseAsked())
    {
        OZSplash::Close();
        if (OZWinALVST2::CloseTake())
            PostMessageW(GetHwnd(), WM_CLOSE, 0, 0);
        return;
    }
    // The window is complete: its first frame ends the splash, also one drawn while a project given
    // on the command line loads.
    _AwaitFirstFrame();
    // Inside a host the command line is the host's own (its project, its options): never ours to open.
    if (!_sbPluginMode)
        _ProcessCommandLine();
    if (OZSettings::GetAutoCheckForUpdates())
        _CheckVersion();
    // A first start without a driver opens the settings, over the main window once that is on the
    // screen; inside a host the host is the driver.
    _bFirstStartSettings = !_sbPluginMode && !WINAL::DriverIsSet(_engine.AL().DriverGet()) ? 1 : 0;
    _EndStart();
}

OZProduct::~OZProduct()
{
    // From here on no driver callback enters the product: the lock is never given back.
    _engine.AL().Lock();
    _StopMeterThreads();

    _timerBlink.Stop();
    _timerFade.Stop();
    if (HWND hwnd = GetHwnd())
        KillTimer(hwnd, kFirstFrameTimer);
    OZVideoProbe::Leave();   // a probe still running ends by itself, holding this module
    if (_spProduct == this)
        _spProduct = nullptr;
    if (OZModalPhase::GetHost() == this)
        OZModalPhase::SetHost(nullptr);
    if (OZLoadProgress::GetHost() == this)
        OZLoadProgress::SetHost(nullptr);
    OnLoadEnd();
    OZModalPhase::SetMainForm(nullptr);
    _DropMainMenu();
    // The history's actions refer to the content that goes now.
    Actions::Clear();

    delete _pSettings;
    delete _pMixer;
    SetMidiRing(nullptr);
    delete _pMidi;
    _pLamp->Release();
    ChildRemove(_pDock);
    _pDock->Release();
    // The racks and devices dropped above, or by the last command, wait for the end of the current
    // message, which may come only after this product is gone: they die now, while the engine they
    // point to still lives.
    OZWinUI::ReleaseQueued();
    if (HWND hwnd = GetHwnd())
        RemovePropW(hwnd, kCloseProperty);
}

void OZProduct::_SkinFileList()
{
    const OZStrW sBase = GetBaseFolder();
    for (const SKINFILE& rFile : kSkinFiles)
        OZSettingsStore::SetFilePath(rFile.nId, sBase + rFile.pszPath);
}

void OZProduct::_AddMeterFont()
{
    const OZResource::BYTES bytes = OZResource::LoadBytes(L"PEAKMETER", L"FNT");
    if (!bytes.pData || !bytes.nSize)
        return;
    DWORD nFonts = 0;
    AddFontMemResourceEx(const_cast<void*>(bytes.pData), static_cast<DWORD>(bytes.nSize), nullptr, &nFonts);
}

void OZProduct::_RegisterDocTypes()
{
    _RegisterFileTypes({
        {L"nxp", L"Project", 1, 137},
        {L"nxw", L"Workspace", 0, 136},
        {L"nxd", L"Device", 0, 135},
        {L"nxr", L"Rack", 0, 134},
    });
}

void OZProduct::_OnBoundsChanged(const OZSize& arg_rSize)
{
    _pLamp->_nX = arg_rSize.width / 2;
    _pLamp->_nY = arg_rSize.height / 2;
}

OZRect OZProduct::_DefaultPlacement()
{
    const OZDesktop desktop;
    const float fWidth = static_cast<float>(desktop.GetScreenWidth());
    const float fHeight = static_cast<float>(desktop.GetScreenHeight());
    return OZRect(static_cast<int32_t>((fWidth - fWidth * 0.9f) * 0.5f + 0.5f),
                  static_cast<int32_t>((fHeight - fHeight * 0.9f) * 0.5f + 0.5f), static_cast<int32_t>(fWidth * 0.9f),
                  static_cast<int32_t>(fHeight * 0.9f));
}

void OZProduct::_OnAppNewVersion(const OZStrW& arg_sVersion)
{
    if (OZControl* pNotice = _newVersion.Get())
    {
        pNotice->SetVisible(1);
        pNotice->SetHint(OZLoc::Text(L"newversion", arg_sVersion), 0);
    }
}

uint32_t OZProduct::CanClose()
{
    // What the start left for after the first frame does not begin once a close has: only a close
    // the user calls off lets it run. A close before the first frame ends the start, and its splash
    // with it: the save prompt must not stand behind it, and no frame may come to close it later.
    OZSplash::Close();
    // A VST 2 host's close: every loop ends, the dialogs' first (each answered as cancelled, so that
    // what their callers hold stays whole), and the application ends from its outermost loop, where
    // nothing of it is under way any more (EndForHost).
    if (HostCloses())
    {
        _bClosing = 1;
        _EndLoopsForHost();
        return 0;
    }
    const uint32_t bWasClosing = _bClosing;
    _bClosing = 1;
    if (!AppClose())
    {
        _bClosing = bWasClosing;
        if (!_bClosing && _bBuilt && _bFirstFrame && !_bStarted)
            _postAfterFirstFrame.Request(static_cast<OZApplication*>(this));
        return 0;
    }
    // The layout of a new project is the user's own, kept for the next one; a start given up before
    // the user had the window (a host's plug-in scan) changed nothing of it.
    if (_bUserWorkspace && _bStarted)
        _WorkSpaceUserSave();
    _bClosed = 1;
    return 1;
}

uint32_t OZProduct::CanEndSession()
{
    return AppQueryEndSession() ? 1 : 0;
}

void OZProduct::EndSession()
{
    // The user answered when the session asked to end; what was not saved then was given up.
    _bModified = 0;
    CanClose();
}

void OZProduct::OnTimer(uint32_t, uint64_t arg_nUserValue)
{
    if (arg_nUserValue == reinterpret_cast<uint64_t>(&_timerFade))
    {
        const float fStep = _bAudioAlive.load(std::memory_order_relaxed) ? 0.1f : -0.1f;
        if (OZControl* pLamp = _monitorInterfaceOnline.Get())
        {
            const float fAlpha = std::min(1.0f, std::max(0.0f, pLamp->GetAlpha() + fStep));
            if (fAlpha != pLamp->GetAlpha())
                pLamp->SetAlpha(fAlpha);
        }
        _bAudioAlive.store(0, std::memory_order_relaxed);
        // The callback only stores the play position: the readouts and the seek bar follow here.
        _engine.Transport().Refresh();
        _KeepTick();
        return;
    }
    if (OZButtonSwitch* pRecord = _transRec.Get())
        pRecord->SwapCaption();
}
