#pragma once
// The shell's own settings: the interface language, the audio driver with its sample rate and buffer
// length, the update check, automatic colours, the main window's redraw speed, the plug-in and
// browser folders, the MIDI inputs and the master gain. Nothing is cached: every getter reads the
// settings store afresh (a missing value is written with its default, except an empty text) and
// every setter writes through at once. Values are not checked: what a setter is given is stored.
//
// A list is one text in which every entry, the last included, is followed by ";"; reading also takes
// a last entry without its ";". UI thread only.
#include "audio/WinALRecords.h"
#include "core/text/OZStrW.h"

#include <cstdint>
#include <utility>

class OZAudioEngine;

class OZSettings
{
public:
    // A language as OZLoc::EnumLanguages lists it: the file's base name and its display name.
    using LANGUAGE = std::pair<OZStrW, OZStrW>;

    // The engine that the driver, rate and buffer setters act on (not owned; may be null, then they
    // only store).
    explicit OZSettings(OZAudioEngine* arg_pEngine) : _pEngine(arg_pEngine) {}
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

private:
    OZAudioEngine* _pEngine;
};
