// The shell's settings values: what a first read leaves in the registry, the folder list's defaults,
// how lists are read and written, a disabled store, and the setters that act on the audio engine
// (against the test ASIO driver).
#include "AppTestSupport.h"
#include "TestAsioDriverHost.h"

#include "app/OZSettings.h"
#include "audio/OZAudioEngine.h"
#include "core/system/OZSettingsStore.h"
#include "core/text/OZString.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <functional>

namespace {

using LIST = OZVector<OZStrW>;

// The engine's audio callback: these tests only switch drivers.
class SilentHook : public WINAL::IOnProcess
{
public:
    // The samples are ignored, since the tests here look at stored values and driver state and not
    // at sound.
    void OnProcess(const DATA&) override {}
};

// A 4-byte value as the store keeps it.
template <class T> bool ReadBinary(const AppTestEnvironment& arg_rEnv, const wchar_t* arg_pszName, T& arg_rValue)
{
    // nSize goes in as the room available and comes back as the bytes read. A value longer than T
    // makes the call itself fail, while a shorter one would succeed, so the size is compared
    // afterwards as well.
    DWORD nType = 0;
    DWORD nSize = sizeof(T);
    // The filter admits REG_BINARY alone: a number stored as REG_DWORD would fail here even though
    // it also has four bytes.
    return RegGetValueW(HKEY_CURRENT_USER, arg_rEnv.Key().c_str(), arg_pszName, RRF_RT_REG_BINARY, &nType, &arg_rValue,
                        &nSize) == ERROR_SUCCESS &&
           nSize == sizeof(T);
}

// Reading has a side effect: a getter that finds no value writes its default back. Each number is
// therefore checked by the answer, by the raw registry value and by a second read.
TEST(Settings, FirstReadsOnAnEmptyKeyStoreNumbersAndTextsButNoEmptyText)
{
    AppTestEnvironment env(L"Settings-first");

    // One getter with its default. Integers are widened to float so that both kinds fit one table,
    // which is exact for values as small as 44100. bFloat says how the four stored bytes are to be
    // read back.
    struct NUMBER
    {
        const wchar_t* pszName;
        std::function<float()> fnRead;
        float fDefault;
        bool bFloat;
    };
    // The lambdas even out the getters' different return types, and pick nType out of the driver
    // record for audiotype.
    const NUMBER asNumbers[] = {
        {L"samplerate", [] { return float(OZSettings::GetSampleRate()); }, 44100.0f, false},
        {L"audioBuffer", [] { return float(OZSettings::GetAudioBuffer()); }, 4096.0f, false},
        {L"audiotype", [] { return float(OZSettings::GetDriver().nType); }, 0.0f, false},
        {L"autocheckforupdates", [] { return float(OZSettings::GetAutoCheckForUpdates()); }, 1.0f, false},
        {L"autocolordevices", [] { return float(OZSettings::GetAutoColorDevices()); }, 0.0f, false},
        {L"autocolorchannels", [] { return float(OZSettings::GetAutoColorChannels()); }, 0.0f, false},
        {L"videoPerformance", [] { return OZSettings::GetVideoPerformance(); }, 1.0f, true},
        {L"master_gain", [] { return OZSettings::GetMasterGain(); }, 1.0f, true},
    };
    for (const NUMBER& sCase : asNumbers)
    {
        SCOPED_TRACE(testing::Message() << OZString::WideToMultiByte(sCase.pszName, CP_UTF8));
        // This call has to come before the registry is queried, because it is what creates the
        // value.
        EXPECT_EQ(sCase.fnRead(), sCase.fDefault);
        DWORD nType = 0;
        DWORD nSize = 0;
        ASSERT_TRUE(env.QueryValue(sCase.pszName, nType, nSize));
        EXPECT_EQ(nType, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(nSize, 4u);
        if (sCase.bFloat)
        {
            // None of the defaults is -1, so a variable that was never filled cannot pass for a
            // stored one.
            float fStored = -1.0f;
            ASSERT_TRUE(ReadBinary(env, sCase.pszName, fStored));
            EXPECT_EQ(fStored, sCase.fDefault);
        }
        else
        {
            // The split by bFloat matters because the same bytes mean different numbers: 1.0f is
            // held as 0x3F800000, which as an int32_t would read 1065353216.
            int32_t nStored = -1;
            ASSERT_TRUE(ReadBinary(env, sCase.pszName, nStored));
            EXPECT_EQ(nStored, static_cast<int32_t>(sCase.fDefault));
        }
        // A second read finds the stored value.
        EXPECT_EQ(sCase.fnRead(), sCase.fDefault);
    }

    // Texts: a default that is not empty is stored; an empty one is only answered.
    EXPECT_EQ(OZSettings::GetLanguage(), L"en");
    EXPECT_EQ(env.ReadText(L"appLang"), L"en");
    EXPECT_EQ(OZSettings::GetDriver().sName, L"");
    EXPECT_TRUE(OZSettings::GetBrowserDirs().empty());
    EXPECT_TRUE(OZSettings::GetMidiIns().empty());
    // The getters for these three names have already run, so a missing value shows that they left
    // the empty default unstored, and not merely that nobody asked.
    for (const wchar_t* pszName : {L"audioname", L"browserdirs", L"midiins"})
    {
        DWORD nType = 0;
        DWORD nSize = 0;
        EXPECT_FALSE(env.QueryValue(pszName, nType, nSize)) << OZString::WideToMultiByte(pszName, CP_UTF8);
    }
}

// Follows plugindirs through its three states: missing (the defaults are answered and stored),
// stored with entries, and stored empty.
TEST(Settings, PluginFoldersDefaultToTheThreeStandardFoldersAndAreStoredJoined)
{
    AppTestEnvironment env(L"Settings-plugindirs");
    const OZStrW sProgramFiles = OZFileSystem::GetProgramFilesFolder();
    const OZStrW sCommonFiles = OZFileSystem::GetCommonFilesFolder();
    ASSERT_FALSE(sProgramFiles.empty());
    // The expected paths below are joined without a separator, so they depend on the folder ending
    // in a backslash.
    ASSERT_EQ(sProgramFiles.back(), L'\\');

    // The order counts, as vectors compare entry by entry. The first two folders end in a
    // backslash and the VST3 one does not.
    const LIST vsExpected = {sProgramFiles + L"Steinberg\\VstPlugins\\", sProgramFiles + L"VstPlugins\\",
                             sCommonFiles + L"VST3"};
    EXPECT_EQ(OZSettings::GetPluginDirs(), vsExpected);
    // The stored defaults have semicolons between the entries but none at the end, unlike a list
    // written by the setter. The read after this one shows that this form gives the same three
    // entries.
    EXPECT_EQ(env.ReadText(L"plugindirs"), vsExpected[0] + L";" + vsExpected[1] + L";" + vsExpected[2]);
    EXPECT_EQ(OZSettings::GetPluginDirs(), vsExpected);

    // A list the user emptied stays empty: the stored empty text is not replaced by the defaults.
    OZSettings::SetPluginDirs(LIST());
    // The getter's empty answer below is what tells a stored empty text from a missing value,
    // since a missing one would bring the three defaults back.
    EXPECT_EQ(env.ReadText(L"plugindirs"), L"");
    EXPECT_TRUE(OZSettings::GetPluginDirs().empty());
}

// A semicolon ends an entry, and what follows the last one counts only if it is not empty. So
// "a;;b;" gives three entries with an empty one in the middle, ";" gives a single empty entry, and
// an empty text gives none.
TEST(Settings, ListsReadEveryEntryBeforeASemicolonAndANonEmptyRest)
{
    AppTestEnvironment env(L"Settings-lists");
    struct CASE
    {
        const wchar_t* pszStored;
        LIST vsRead;
    };
    const CASE asCases[] = {
        {L"C:\\a;D:\\b;", {L"C:\\a", L"D:\\b"}}, {L"C:\\a;D:\\b", {L"C:\\a", L"D:\\b"}},
        {L"a;;b;", {L"a", L"", L"b"}},           {L";", {L""}},
        {L"one entry", {L"one entry"}},          {L"", {}},
    };
    // The getters are static, so plain function pointers are enough to run one table of cases over
    // all three lists.
    const struct
    {
        const wchar_t* pszName;
        LIST (*pfnGet)();
    } asLists[] = {{L"plugindirs", &OZSettings::GetPluginDirs},
                   {L"browserdirs", &OZSettings::GetBrowserDirs},
                   {L"midiins", &OZSettings::GetMidiIns}};
    for (const auto& sList : asLists)
    {
        for (const CASE& sCase : asCases)
        {
            // The text goes straight into the registry, past the setters. Each pass overwrites the
            // one before, so a getter that answered from a cached list would fail as soon as the
            // expected entries change.
            env.WriteText(sList.pszName, sCase.pszStored);
            EXPECT_EQ(sList.pfnGet(), sCase.vsRead) << OZString::WideToMultiByte(sList.pszName, CP_UTF8) << " \""
                                                    << OZString::WideToMultiByte(sCase.pszStored, CP_UTF8) << "\"";
        }
    }
}

// The closing semicolon is what lets every list survive the round trip: {"a", "", "b"} becomes
// "a;;b;" and reads back as the same three entries, and an empty last entry would be lost without
// it.
TEST(Settings, ListsAreWrittenWithEveryEntryFollowedByASemicolon)
{
    AppTestEnvironment env(L"Settings-listwrite");
    struct CASE
    {
        LIST vsWritten;
        const wchar_t* pszStored;
    };
    const CASE asCases[] = {
        {{L"C:\\a", L"D:\\b"}, L"C:\\a;D:\\b;"},
        {{L"Port 1"}, L"Port 1;"},
        {{L"a", L"", L"b"}, L"a;;b;"},
        {{}, L""},
    };
    const struct
    {
        const wchar_t* pszName;
        LIST (*pfnGet)();
        void (*pfnSet)(const LIST&);
    } asLists[] = {{L"plugindirs", &OZSettings::GetPluginDirs, &OZSettings::SetPluginDirs},
                   {L"browserdirs", &OZSettings::GetBrowserDirs, &OZSettings::SetBrowserDirs},
                   {L"midiins", &OZSettings::GetMidiIns, &OZSettings::SetMidiIns}};
    for (const auto& sList : asLists)
    {
        for (const CASE& sCase : asCases)
        {
            SCOPED_TRACE(testing::Message() << OZString::WideToMultiByte(sList.pszName, CP_UTF8) << " \""
                                            << OZString::WideToMultiByte(sCase.pszStored, CP_UTF8) << "\"");
            sList.pfnSet(sCase.vsWritten);
            DWORD nType = 0;
            DWORD nSize = 0;
            // The value must exist for the empty list too, holding an empty text; if it were
            // removed, plugindirs would read as its defaults again.
            ASSERT_TRUE(env.QueryValue(sList.pszName, nType, nSize));
            EXPECT_EQ(nType, static_cast<DWORD>(REG_SZ));
            EXPECT_EQ(env.ReadText(sList.pszName), sCase.pszStored);
            EXPECT_EQ(sList.pfnGet(), sCase.vsWritten);
        }
    }
}

// The values differ from the defaults, so a setter that did nothing would show. The 7 and the -1
// also show that the flags are kept as plain integers and not reduced to 0 or 1.
TEST(Settings, SettersStoreWhatTheyAreGiven)
{
    AppTestEnvironment env(L"Settings-setters");
    OZSettings::SetAutoCheckForUpdates(0);
    OZSettings::SetAutoColorDevices(7);
    OZSettings::SetAutoColorChannels(-1);
    // A quarter has an exact binary form, so the comparison below can ask for equality.
    OZSettings::SetMasterGain(0.25f);
    EXPECT_EQ(OZSettings::GetAutoCheckForUpdates(), 0);
    EXPECT_EQ(OZSettings::GetAutoColorDevices(), 7);
    EXPECT_EQ(OZSettings::GetAutoColorChannels(), -1);
    EXPECT_EQ(OZSettings::GetMasterGain(), 0.25f);

    // Only the first text, the code, reaches the registry; the display name is not stored with it.
    const OZSettings::LANGUAGE sGerman(L"de", L"Deutsch");
    OZSettings::SetLanguage(&sGerman);
    EXPECT_EQ(OZSettings::GetLanguage(), L"de");
    // A null language is ignored and leaves the earlier choice in place, so the check still finds
    // "de".
    OZSettings::SetLanguage(nullptr);
    EXPECT_EQ(env.ReadText(L"appLang"), L"de");

    // Without an engine the engine's setters only store.
    OZSettings settings(nullptr);
    settings.SetDriver(WINAL::DRIVER(L"Some Card", WINAL::kDriverDirectSound));
    settings.SetSampleRate(96000);
    settings.SetAudioBuffer(512);
    // The getters are static and read the store, so they see what was written through the settings
    // object.
    EXPECT_EQ(OZSettings::GetDriver().sName, L"Some Card");
    EXPECT_EQ(OZSettings::GetDriver().nType, WINAL::kDriverDirectSound);
    EXPECT_EQ(OZSettings::GetSampleRate(), 96000);
    EXPECT_EQ(OZSettings::GetAudioBuffer(), 512);
}

// With empty company and product names the store is off: setters have no effect and getters fall
// back on their defaults, without the write that a first read otherwise makes.
TEST(Settings, ADisabledStoreAnswersDefaultsAndWritesNothing)
{
    AppTestEnvironment env(L"Settings-disabled");
    // The names are shared by the whole process and the Init call below replaces them, so they are
    // kept here to be put back at the end.
    const OZStrW sCompany = OZSettingsStore::GetCompany();
    const OZStrW sProduct = OZSettingsStore::GetProduct();
    OZSettingsStore::Init(L"", L"");
    ASSERT_FALSE(OZSettingsStore::IsEnabled());

    // Every value set here differs from its default, so the default answers further down also show
    // that nothing was remembered in memory.
    OZSettings settings(nullptr);
    settings.SetSampleRate(48000);
    settings.SetDriver(WINAL::DRIVER(L"Card", WINAL::kDriverASIO));
    OZSettings::SetMasterGain(0.5f);
    OZSettings::SetBrowserDirs(LIST{L"C:\\x"});
    OZSettings::SetAutoCheckForUpdates(0);

    EXPECT_EQ(OZSettings::GetSampleRate(), 44100);
    EXPECT_EQ(OZSettings::GetAudioBuffer(), 4096);
    EXPECT_EQ(OZSettings::GetDriver().sName, L"");
    EXPECT_EQ(OZSettings::GetDriver().nType, WINAL::kDriverNone);
    EXPECT_EQ(OZSettings::GetMasterGain(), 1.0f);
    EXPECT_EQ(OZSettings::GetAutoCheckForUpdates(), 1);
    EXPECT_TRUE(OZSettings::GetBrowserDirs().empty());
    EXPECT_EQ(OZSettings::GetPluginDirs().size(), 3u);
    EXPECT_EQ(OZSettings::GetLanguage(), L"en");

    // The store is switched on again before the key is looked up, and no getter may run in
    // between: a first read would store its default and so create the key.
    OZSettingsStore::Init(sCompany, sProduct);
    // Stays null when the open fails as expected; the close below serves the case where the key
    // exists after all.
    HKEY hKey = nullptr;
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, env.Key().c_str(), 0, KEY_READ, &hKey), ERROR_SUCCESS);
    if (hKey)
        RegCloseKey(hKey);
}

// The engine's setters against the test ASIO driver, which starts at 48000 Hz of its own accord.
TEST(Settings, ChoosingADriverSwitchesTheEngineAt44100AndKeepsTheStoredRate)
{
    // The driver host, the environment and the hook are declared outside the inner block, so they
    // outlive the engine that uses them.
    TestAsioDriverHost sDriver;
    ASSERT_TRUE(sDriver.IsValid()) << sDriver.Error();
    TESTASIOCONFIG sConfig;
    sConfig.fRate = 48000.0;
    sDriver.Configure(&sConfig);
    AppTestEnvironment env(L"Settings-driver");
    SilentHook sHook;
    OZSettings::SetMasterGain(1.0f);   // any value: the key exists
    {
        OZAudioEngine engine(&sHook, nullptr);
        OZSettings settings(&engine);
        // 96000 is neither the driver's own 48000 nor the 44100 used for a switch, so each rate
        // seen later tells where it came from.
        settings.SetSampleRate(96000);
        EXPECT_EQ(engine.AL().DriverGet().nType, WINAL::kDriverNone);   // nothing open yet: only stored

        const WINAL::DRIVER sAsio(TestAsioDriverHost::kDriverNameW, WINAL::kDriverASIO);
        settings.SetDriver(sAsio);
        EXPECT_EQ(OZSettings::GetDriver().sName, sAsio.sName);
        EXPECT_EQ(OZSettings::GetDriver().nType, WINAL::kDriverASIO);
        ASSERT_EQ(engine.AL().DriverGet().nType, WINAL::kDriverASIO);
        EXPECT_EQ(engine.AL().DriverGet().sName, sAsio.sName);
        // The switch overrides the driver's 48000 and passes over the stored 96000, which the
        // getter must still return unchanged.
        EXPECT_EQ(engine.AL().SampleRate(), 44100u);
        EXPECT_EQ(OZSettings::GetSampleRate(), 96000);   // the next new project asks for it again

        // The rate setter stores and switches the open driver.
        settings.SetSampleRate(48000);
        EXPECT_EQ(OZSettings::GetSampleRate(), 48000);
        EXPECT_EQ(engine.AL().SampleRate(), 48000u);
        // ASIO keeps its own buffer length; the value is stored all the same.
        const uint32_t nLength = engine.AL().BufferSizesGet().Length();
        settings.SetAudioBuffer(1024);
        EXPECT_EQ(OZSettings::GetAudioBuffer(), 1024);
        EXPECT_EQ(engine.AL().BufferSizesGet().Length(), nLength);

        // Type 0 is stored and leaves the engine on its built-in layer.
        settings.SetDriver(WINAL::DRIVER(L"", WINAL::kDriverNone));
        EXPECT_EQ(OZSettings::GetDriver().nType, WINAL::kDriverNone);
        EXPECT_EQ(OZSettings::GetDriver().sName, L"");
        EXPECT_EQ(engine.AL().DriverGet().nType, WINAL::kDriverNone);
        // Checked while the engine is still alive, so it is the switch to type 0 that released the
        // driver object and not the engine's destructor.
        EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kObjects), 0);
    }
}

}   // namespace
