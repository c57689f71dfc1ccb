/*
 * Ties the shell's settings to named values in the settings store: a getter asks for a name with a
 * default of the right type, and the matching setter writes under the same name. Lists pass
 * through _JoinList on the way in and _SplitList on the way out. The driver, sample rate and
 * buffer length setters also act on the engine, after storing, which is why they need an object
 * while the other accessors are static. With a null engine they stop at the store.
 */
#include "app/OZSettings.h"

#include "audio/OZAudioEngine.h"
#include "core/files/OZFileSystem.h"
#include "core/system/OZSettingsStore.h"
#include "core/text/OZString.h"

namespace {

// These names are the link to values already stored: change a spelling and the old value is no
// longer found, so the getter falls back to its default.
const wchar_t kLanguage[] = L"appLang";
const wchar_t kAudioType[] = L"audiotype";
const wchar_t kAudioName[] = L"audioname";
const wchar_t kAutoCheckForUpdates[] = L"autocheckforupdates";
const wchar_t kAutoColorDevices[] = L"autocolordevices";
const wchar_t kAutoColorChannels[] = L"autocolorchannels";
const wchar_t kSampleRate[] = L"samplerate";
const wchar_t kAudioBuffer[] = L"audioBuffer";
const wchar_t kVideoPerformance[] = L"videoPerformance";
const wchar_t kPluginDirs[] = L"plugindirs";
const wchar_t kBrowserDirs[] = L"browserdirs";
const wchar_t kMidiIns[] = L"midiins";
const wchar_t kMasterGain[] = L"master_gain";

// A switch asks the new layer for its own buffer length with this value.
const uint32_t kLayerDefaultBuffer = 0xFFFFFFFF;

}   // namespace

// Two folders "A" and "B" become "A;B;", and an empty list becomes an empty text.
OZStrW OZSettings::_JoinList(const OZVector<OZStrW>& arg_vsList)
{
    return OZString::Join(arg_vsList, L';');
}

OZVector<OZStrW> OZSettings::_SplitList(const OZStrW& arg_sText)
{
    return OZString::Split(arg_sText, L';');
}

OZStrW OZSettings::GetLanguage()
{
    return OZSettingsStore::GetString(kLanguage, L"en");
}

void OZSettings::SetLanguage(const LANGUAGE* arg_pLanguage)
{
    // The first half of the pair, the file's base name, is what gets stored; the settings form
    // compares that same half with GetLanguage to find the current entry.
    if (arg_pLanguage)
        OZSettingsStore::SetString(kLanguage, arg_pLanguage->first);
}

WINAL::DRIVER OZSettings::GetDriver()
{
    const OZStrW sName = OZSettingsStore::GetString(kAudioName, OZStrW());
    // The store keeps the type as a signed number, so it is cast back here, mirroring the cast in
    // SetDriver.
    return WINAL::DRIVER(sName, static_cast<uint32_t>(OZSettingsStore::GetInt(kAudioType, WINAL::kDriverNone)));
}

int32_t OZSettings::GetAutoCheckForUpdates()
{
    return OZSettingsStore::GetInt(kAutoCheckForUpdates, 1);
}

void OZSettings::SetAutoCheckForUpdates(int32_t arg_nValue)
{
    OZSettingsStore::SetInt(kAutoCheckForUpdates, arg_nValue);
}

int32_t OZSettings::GetAutoColorDevices()
{
    return OZSettingsStore::GetInt(kAutoColorDevices, 0);
}

void OZSettings::SetAutoColorDevices(int32_t arg_nValue)
{
    OZSettingsStore::SetInt(kAutoColorDevices, arg_nValue);
}

int32_t OZSettings::GetAutoColorChannels()
{
    return OZSettingsStore::GetInt(kAutoColorChannels, 0);
}

void OZSettings::SetAutoColorChannels(int32_t arg_nValue)
{
    OZSettingsStore::SetInt(kAutoColorChannels, arg_nValue);
}

int32_t OZSettings::GetSampleRate()
{
    return OZSettingsStore::GetInt(kSampleRate, 44100);
}

int32_t OZSettings::GetAudioBuffer()
{
    return OZSettingsStore::GetInt(kAudioBuffer, 4096);
}

float OZSettings::GetVideoPerformance()
{
    return OZSettingsStore::GetFloat(kVideoPerformance, 1.0f);
}

OZVector<OZStrW> OZSettings::GetPluginDirs()
{
    const OZStrW sProgramFiles = OZFileSystem::GetProgramFilesFolder();
    // The names are appended directly, so the folder texts must end in a backslash. The default
    // splits into three entries, the last of them without a closing ";", which _SplitList accepts.
    const OZStrW sDefault = sProgramFiles + L"Steinberg\\VstPlugins\\;" + sProgramFiles + L"VstPlugins\\;" +
                            OZFileSystem::GetCommonFilesFolder() + L"VST3";
    return _SplitList(OZSettingsStore::GetString(kPluginDirs, sDefault));
}

void OZSettings::SetPluginDirs(const OZVector<OZStrW>& arg_vsDirs)
{
    OZSettingsStore::SetString(kPluginDirs, _JoinList(arg_vsDirs));
}

OZVector<OZStrW> OZSettings::GetBrowserDirs()
{
    return _SplitList(OZSettingsStore::GetString(kBrowserDirs, OZStrW()));
}

void OZSettings::SetBrowserDirs(const OZVector<OZStrW>& arg_vsDirs)
{
    OZSettingsStore::SetString(kBrowserDirs, _JoinList(arg_vsDirs));
}

void OZSettings::_SetVideoPerformance(float arg_fPerformance)
{
    OZSettingsStore::SetFloat(kVideoPerformance, arg_fPerformance);
}

OZVector<OZStrW> OZSettings::GetMidiIns()
{
    return _SplitList(OZSettingsStore::GetString(kMidiIns, OZStrW()));
}

void OZSettings::SetMidiIns(const OZVector<OZStrW>& arg_vsPorts)
{
    OZSettingsStore::SetString(kMidiIns, _JoinList(arg_vsPorts));
}

float OZSettings::GetMasterGain()
{
    return OZSettingsStore::GetFloat(kMasterGain, 1.0f);
}

void OZSettings::SetMasterGain(float arg_fGain)
{
    OZSettingsStore::SetFloat(kMasterGain, arg_fGain);
}

void OZSettings::SetDriver(const WINAL::DRIVER& arg_rsDriver)
{
    // Both values are stored before the engine switches, so the choice stays on record whatever
    // comes of the switch.
    OZSettingsStore::SetInt(kAudioType, static_cast<int32_t>(arg_rsDriver.nType));
    OZSettingsStore::SetString(kAudioName, arg_rsDriver.sName);
    if (_pEngine)
        _pEngine->Switch(arg_rsDriver, 44100, kLayerDefaultBuffer);
}

void OZSettings::SetSampleRate(uint32_t arg_nSampleRate)
{
    OZSettingsStore::SetInt(kSampleRate, static_cast<int32_t>(arg_nSampleRate));
    if (_pEngine)
        _pEngine->AL().SampleRate(arg_nSampleRate);
}

void OZSettings::SetAudioBuffer(uint32_t arg_nFrames)
{
    OZSettingsStore::SetInt(kAudioBuffer, static_cast<int32_t>(arg_nFrames));
    if (_pEngine)
        _pEngine->BufferSizeSet(arg_nFrames);
}
