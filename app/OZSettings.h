#pragma once
// The shell's own settings: the interface language, the audio driver with its sample rate and buffer
// length, the update check, automatic colours, the main window's redraw speed, the plug-in and
// browser folders, the MIDI inputs and the master gain. Nothing is cached: every getter reads the
// settings store afresh (a missing value is written with its default, except an empty text) and
// every setter writes through at once. Values are not checked: what a setter is given is stored.
//
// A list is one text in which every entry, the last included, is followed by ";"; reading also takes
// a last entry without its ";". UI thread only.
//
// The settings form (ShowForm) shows these values on its pages. The driver, the sample rate, the
// buffer length and the redraw speed act at once while it is open; everything else is stored only
// when the user confirms with OK. Its skin is skin file 5; a control the skin lacks is logged once
// and the form works on without it.
#include "audio/WinALRecords.h"
#include "core/objects/OZEvent.h"
#include "core/objects/OZWinUIContext.h"
#include "core/text/OZStrW.h"
#include "core/threads/OZTimer.h"
#include "gui/OZDragDrop.h"
#include "gui/OZFormGL.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZListView.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

class OZAudioEngine;
class OZCheckBox;
class OZFormOS;
class OZLabel;
namespace MIDI {
class OZDevice;
}

class OZSettings
{
public:
    // A language as OZLoc::EnumLanguages lists it: the file's base name and its display name.
    using LANGUAGE = std::pair<OZStrW, OZStrW>;

    // The skin file number of the settings form.
    static constexpr uint32_t kSkinFile = 5;

    // What the events of the form share: the settings they act on.
    class OZSettingsEvent
    {
    public:
        explicit OZSettingsEvent(OZSettings* arg_pSettings) : _pSettings(arg_pSettings) {}

    protected:
        OZSettings* _pSettings;
    };
    // A folder button: the folder browser, for the plug-in list (user value 1) or the browser's.
    class OZOnDirAdd : public IEvent, public OZSettingsEvent
    {
    public:
        explicit OZOnDirAdd(OZSettings* arg_pSettings) : OZSettingsEvent(arg_pSettings) {}
        void Fire(uint64_t arg_nUserValue) override;
    };
    // A drag over a folder list is taken when it carries a file list naming at least one folder.
    class OZOnDirsDrag : public IEventDDMove, public OZSettingsEvent
    {
    public:
        explicit OZOnDirsDrag(OZSettings* arg_pSettings) : OZSettingsEvent(arg_pSettings) {}
        uint32_t DragMove(IDragDropData* arg_pData, const OZPoint& arg_rPoint, uint64_t arg_nUserValue) override;
    };
    // A folder list's selection enables its delete button (the user value) exactly while an item is
    // selected.
    class OZOnDirsSelected : public IEventValue1<OZListView::IItem*>, public OZSettingsEvent
    {
    public:
        explicit OZOnDirsSelected(OZSettings* arg_pSettings) : OZSettingsEvent(arg_pSettings) {}
        using IEventValue1<OZListView::IItem*>::Fire;
        void Fire(OZListView::IItem* arg_pItem, uint64_t arg_nUserValue) override;
    };
    // A rate chosen on the audio page: stored and applied to the layer at once.
    class OZOnSampleRate : public IEventValue1<uint64_t>, public OZSettingsEvent
    {
    public:
        explicit OZOnSampleRate(OZSettings* arg_pSettings) : OZSettingsEvent(arg_pSettings) {}
        using IEventValue1<uint64_t>::Fire;
        void Fire(uint64_t arg_nRate, uint64_t arg_nUserValue) override;
    };
    // A driver chosen on the audio page (its text and type): stored, switched to, the page refreshed.
    class OZOnDriverSwitch : public IEventValue1<const OZComboBox::TEXTID&>, public OZSettingsEvent
    {
    public:
        explicit OZOnDriverSwitch(OZSettings* arg_pSettings) : OZSettingsEvent(arg_pSettings) {}
        using IEventValue1<const OZComboBox::TEXTID&>::Fire;
        void Fire(const OZComboBox::TEXTID& arg_rItem, uint64_t arg_nUserValue) override;
    };
    // While the graphics back ends are still being asked: refills the list once the answer is known.
    class OZOnVideoProbed : public OZTimer::IOnTimer, public OZSettingsEvent
    {
    public:
        explicit OZOnVideoProbed(OZSettings* arg_pSettings) : OZSettingsEvent(arg_pSettings) {}
        void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;
    };
    // Any language chosen announces the restart it needs.
    class OZOnLangSwitch : public IEvent, public OZSettingsEvent
    {
    public:
        explicit OZOnLangSwitch(OZSettings* arg_pSettings) : OZSettingsEvent(arg_pSettings) {}
        void Fire(uint64_t arg_nUserValue) override;
    };

    // The form: a GL form read from the skin, with its own registry of its controls' names. The
    // registry comes first so that it dies last: the form's controls and dialog handlers leave it as
    // they die.
    class OZView : public OZWinUIContext, public OZFormGL
    {
    public:
        // Reads the skin, connects the controls to the settings' events and handlers, and disables
        // the folder delete buttons and the resampling choice.
        explicit OZView(OZSettings* arg_pSettings);
        ~OZView() override;

        // The named control as T; null when the skin lacks it (logged once per name and showing) or
        // it is of another kind.
        template <class T> T* Find(const char* arg_pszName)
        {
            T* pControl = GetControl<T>(arg_pszName);
            if (!pControl)
                _Missing(arg_pszName);
            return pControl;
        }
        template <class T> T* Find(OZControlRef<T>& arg_rRef, const char* arg_pszName)
        {
            T* pControl = arg_rRef.Get();
            if (!pControl)
                _Missing(arg_pszName);
            return pControl;
        }

        OZControlRef<OZComboBox> comboAudio{this, "combo_audio"};
        OZControlRef<OZComboBox> comboLangs{this, "combo_langs"};
        OZControlRef<OZComboBox> comboVideo{this, "combo_video"};
        OZControlRef<OZComboBox> comboAudioSampleRate{this, "combo_audio_samplerate"};
        OZControlRef<OZComboBox> comboAudioResampling{this, "combo_audio_resampling"};
        OZControlRef<OZListView> listDirsPlugins{this, "list_dirs_plugins"};
        OZControlRef<OZListView> listDirsBrowser{this, "list_dirs_browser"};
        OZControlRef<OZListView> listMidiIn{this, "list_midi_in"};
        OZControlRef<OZListView> listMidiOut{this, "list_midi_out"};
        OZControlRef<OZLabel> lblRestartLang{this, "lbl_restart_lang"};
        OZControlRef<OZLabel> lblRestartVideo{this, "lbl_restart_video"};
        OZControlRef<OZCheckBox> checkAutoCheckForUpdates{this, "check_autocheckforupdates"};
        OZControlRef<OZCheckBox> checkAutoColorDevices{this, "check_autocolor_devices"};
        OZControlRef<OZCheckBox> checkAutoColorChannels{this, "check_autocolor_channels"};

    private:
        void _Missing(const char* arg_pszName);

        std::set<std::string> _setMissing;   // names already logged
    };

    // The engine that the driver, rate and buffer setters act on (not owned; may be null, then they
    // only store). The form restarts the main window's redraw timer at the stored redraw speed and,
    // after OK, reopens the chosen MIDI inputs on the MIDI ports; either may be null.
    explicit OZSettings(OZAudioEngine* arg_pEngine, OZFormOS* arg_pMainWindow = nullptr,
                        MIDI::OZDevice* arg_pMidi = nullptr)
        : _pEngine(arg_pEngine), _pMainWindow(arg_pMainWindow), _pMidi(arg_pMidi)
    {
        _timerVideoProbed.AddListener(OZAutoInterface<OZTimer::IOnTimer>(&_evVideoProbed), 0);
    }
    OZSettings(const OZSettings&) = delete;
    OZSettings& operator=(const OZSettings&) = delete;

    // "appLang", "en" when absent. The framework itself starts with the user's language instead.
    static OZStrW GetLanguage();
    // Stores the language's file name; a null language stores nothing. Takes effect at the next start.
    static void SetLanguage(const LANGUAGE* arg_pLanguage);

    // "audioname" (empty when absent, and then not written) and "audiotype" (0).
    static WINAL::DRIVER GetDriver();

    static int32_t GetAutoCheckForUpdates();
    static void SetAutoCheckForUpdates(int32_t arg_nValue);
    static int32_t GetAutoColorDevices();
    static void SetAutoColorDevices(int32_t arg_nValue);
    static int32_t GetAutoColorChannels();
    static void SetAutoColorChannels(int32_t arg_nValue);

    // The rates the audio page offers (those the driver supports), in list order, and the buffer
    // lengths in frames it can set (the DirectSound layer's limits).
    static constexpr uint32_t kSampleRates[] = {11025, 22050, 32000, 44100, 48000, 64000, 88200, 96000, 192000};
    static constexpr uint32_t kBufferMin = 128;
    static constexpr uint32_t kBufferMax = 16384;

    // The rate and buffer length (frames) a new project opens the driver with.
    static int32_t GetSampleRate();
    static int32_t GetAudioBuffer();
    // The main window's redraw speed, 0 slowest to 1 fastest (stored by the settings form).
    static float GetVideoPerformance();

    // Absent: the Program Files folder + "Steinberg\VstPlugins\", the Program Files folder +
    // "VstPlugins\" and the Common Files folder + "VST3", which are then stored.
    static OZVector<OZStrW> GetPluginDirs();
    static void SetPluginDirs(const OZVector<OZStrW>& arg_vsDirs);
    static OZVector<OZStrW> GetBrowserDirs();
    static void SetBrowserDirs(const OZVector<OZStrW>& arg_vsDirs);
    // Names of the system MIDI input ports to open.
    static OZVector<OZStrW> GetMidiIns();
    static void SetMidiIns(const OZVector<OZStrW>& arg_vsPorts);

    // The master gain wheel's value, 0 to 1.
    static float GetMasterGain();
    static void SetMasterGain(float arg_fGain);

    // Stores the driver ("audiotype", then "audioname") and switches the engine to it at once, at
    // 44100 Hz and the new layer's own buffer length. The stored rate and buffer length stay: the
    // next new project opens the driver with them.
    void SetDriver(const WINAL::DRIVER& arg_rsDriver);
    // Stores the rate and asks the current layer to run at it.
    void SetSampleRate(uint32_t arg_nSampleRate);
    // Stores the buffer length and asks the current layer to take it (only DirectSound does).
    void SetAudioBuffer(uint32_t arg_nFrames);

    // The texts of a list as stored, and a stored text as a list.
    static OZStrW _JoinList(const OZVector<OZStrW>& arg_vsList);
    static OZVector<OZStrW> _SplitList(const OZStrW& arg_sText);

    // ---- the settings form ----
    // Shows the form modally during the modal phase and returns when it is closed; a non-zero page
    // flag opens it on the paths page (the fourth sheet). OK applies the confirmed values, reopens
    // the MIDI inputs and fires "plugins_rescan" or "browser_rescan" for the folder lists that
    // changed.
    void ShowForm(uint32_t arg_bPathsPage);
    // The open form, or null.
    OZView* GetView() const { return _pView; }
    // Whether the graphics back end of the API id can start here, for the ids the form offers (any
    // other id answers 0); waits for the answer when it is still being found.
    static uint32_t _IsApiAvailable(int32_t arg_nApi);

    // The redraw period of the main window for a redraw speed: (1 - p) x 200 + 10 ms, truncated.
    static uint32_t _RepaintPeriod(float arg_fPerformance);

private:
    // Filling the form from the values, and storing what it shows after OK.
    void _FillForm();
    void _FillLanguages();
    void _FillVideo();
    void _FillVideoList();
    void _FillFolders();
    void _FillMidiIns();
    void _FillMidiOuts();
    void _Apply();
    // Adds the folder the browser answers (no paths) or the existing folders among the paths to the
    // plug-in list (flag set) or the browser list, and marks that list changed.
    void _AddFolder(const OZVector<OZStrW>* arg_pvsPaths, uint64_t arg_bPlugins);
    static uint32_t _HasFolder(const OZVector<OZStrW>& arg_rvsPaths);
    void _OnDirsDrop(IDragDropData* arg_pData, uint64_t arg_bPlugins);
    void _OnDirDelete(uint64_t arg_bPlugins);
    void _OnVideoSwitch();
    void _OnVideoPerformance(float arg_fPerformance);
    static void _SetVideoPerformance(float arg_fPerformance);

    // ---- the audio page ----
    void _FillDrivers();
    // Refills the rates, information and buffer controls from the layer the engine runs now.
    void _UpdateAudioControls();
    void _FillSampleRates();
    void _ShowAudioInfo();
    void _ShowBufferLength(uint32_t arg_nFrames);
    void _OnBufferTrack(float arg_fPosition);
    void _OnControlPanel();
    // Inside a VST 2 host the engine never leaves its built-in layer: the page only shows it.
    bool _IsPluginMode() const;
    // Whether a driver runs: the host inside one, else a layer the engine opened. Without one the
    // built-in layer answers with channels, rates and lengths that no driver uses.
    bool _IsDriverRunning() const;
    // Whether a driver is stored but none runs: the stored one did not start (or is gone).
    bool _HasDriverNotStarted() const;
    // Whether the running driver plays on another device than its own, which was not found.
    bool _HasDeviceNotFound() const;

    OZAudioEngine* _pEngine;
    OZFormOS* _pMainWindow;   // not owned
    MIDI::OZDevice* _pMidi;   // not owned
    OZOnDirAdd _evDirAdd{this};
    OZOnDirsDrag _evDirsDrag{this};
    OZOnDirsSelected _evDirsSelected{this};
    OZOnSampleRate _evSampleRate{this};
    OZOnDriverSwitch _evDriverSwitch{this};
    OZOnLangSwitch _evLangSwitch{this};
    OZOnVideoProbed _evVideoProbed{this};
    OZTimer _timerVideoProbed{100, nullptr, 0};
    uint32_t _bPluginDirsChanged = 0;
    uint32_t _bBrowserDirsChanged = 0;
    OZView* _pView = nullptr;
    // The languages offered during one showing; the language items point into it.
    OZVector<LANGUAGE> _vLanguages;
    // Set while the form fills its lists: choosing an item then only marks it.
    uint32_t _bFilling = 0;
};
