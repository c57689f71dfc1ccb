/*
 * Checks the order in which globals are built before main. An unmarked global, g_recordBeforeMain,
 * uses the library's static objects from its constructor and notes in g_seen which of them already
 * work; three further globals each add a letter to g_szOrder as they are built. The single test
 * runs much later and only reads these two records, so a failure in it points to what happened
 * during start-up, not to the state at the time of the test.
 */
#include "app/OZApplication.h"
#include "app/OZApplicationAsset.h"
#include "core/undo/OZActions.h"
#include "core/text/OZBase64.h"
#include "core/files/OZFile.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/files/OZResource.h"
#include "core/system/OZSettingsStore.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZStartupOrder.h"
#include "core/system/OZSystem.h"
#include "core/objects/OZWinUIContext.h"

#include <gtest/gtest.h>

#include <new>
#include <cstring>

namespace {

// What a global of this program sees while it is built, before main: every marked global of the
// library is already there.
struct SEEN
{
    bool bNewHandler = false;
    bool bAlphabet = false;
    bool bHandlerRegistry = false;
    bool bDefaultContext = false;
    bool bHistory = false;
    bool bLoc = false;
    bool bProcessFacts = false;
    bool bApplication = false;
    bool bStores = false;
};
// All its members start from constants, so it needs no constructor run at start-up and can't be
// reset after the recorder has filled it.
SEEN g_seen;

// All its work happens in the constructor, which runs before main and can thus only note results.
// Checks that a table is empty would pass on zeroed memory too, so they are paired with values
// only a finished constructor leaves, such as a bucket count of at least 8 or an index of -1.
struct OZRecordBeforeMain
{
    OZRecordBeforeMain()
    {
        // With no handler installed this is null, so a non-null one shows that start-up code has
        // already set it.
        g_seen.bNewHandler = std::get_new_handler() != nullptr;
        // "abc" is three bytes, hence four letters and no padding; this only works once the
        // 64-letter alphabet has been built.
        g_seen.bAlphabet = OZBase64::_sAlphabet.size() == 64 && OZBase64::Encode("abc", 3) == "YWJj";
        // The handler registry and its critical section work.
        OZWinUIContext::Register("coreStartup",
                                 OZMethod<OZRecordBeforeMain, void>::Create(this, &OZRecordBeforeMain::_Nothing));
        // The unknown name must fail as well, or a lookup that accepts everything would pass.
        g_seen.bHandlerRegistry =
            OZWinUIContext::Lookup("coreStartup").IsValid() && !OZWinUIContext::Lookup("coreStartupUnknown").IsValid();
        OZWinUIContext::Unregister("coreStartup");
        // So does the default name context, with a map of its own.
        OZWinUIContext::_sDefault.RegisterHandler(
            "coreStartupDefault", OZMethod<OZRecordBeforeMain, void>::Create(this, &OZRecordBeforeMain::_Nothing));
        // The name must be found in the default context and stay unknown to the plain Lookup,
        // which shows that the two don't share a map.
        g_seen.bDefaultContext = OZWinUIContext::LookupIn("coreStartupDefault", &OZWinUIContext::_sDefault).IsValid() &&
                                 !OZWinUIContext::Lookup("coreStartupDefault").IsValid();
        OZWinUIContext::_sDefault.UnregisterHandler("coreStartupDefault");
        g_seen.bHistory = Actions::_sHistory.nIndex == -1 && Actions::_sHistory.vpiEntries.empty() &&
                          !Actions::_sListener.IsValid() && Actions::_sUniques.bucket_count() >= 8 &&
                          Actions::_sUniques.max_load_factor() == 1.0f;
        g_seen.bLoc = OZLoc::_sFolder.empty() && OZLoc::_sLangFile.empty() && OZLoc::_szLangNameLocalized.empty() &&
                      OZLoc::_sTable.empty() && OZLoc::_sTableEnglish.empty() && OZLoc::_sTable.bucket_count() >= 8 &&
                      OZLoc::_sTableEnglish.bucket_count() >= 8 && !OZLoc::_bInitialized;
        // Unlike the empty tables, these facts must already hold real values: the module handle,
        // the processor features and the start tick.
        g_seen.bProcessFacts = OZResource::_sModule == GetModuleHandleW(nullptr) &&
                               OZSystem::_sCpuFeatures == OZSystem::GetCpuFeatures() &&
                               (OZSystem::_sCpuFeatures & 16) && OZApplication::_sStartTick != 0;
        g_seen.bApplication = OZApplication::_sAppId.empty() && OZApplication::_sProductName.empty() &&
                              OZApplication::_sSiteUrl.empty() && OZApplication::_sTempFolder.empty() &&
                              OZApplication::_sUserFolder.empty() && OZApplication::ASSET::_sFiles.empty() &&
                              OZApplication::ASSET::_sFiles.bucket_count() >= 8;
        // The log and the settings store must exist but still be idle: no file open, no names set.
        g_seen.bStores = !OZLog::_sFile.IsOpen() && !OZSettingsStore::IsEnabled() &&
                         OZSettingsStore::GetCompany().empty() && OZSettingsStore::_sValues.empty() &&
                         OZSettingsStore::_sValues.bucket_count() >= 8 && OZSettingsStore::_sFilePaths.empty();
    }
    // Does nothing; it only gives the registered handlers a valid target.
    void _Nothing() {}
} g_recordBeforeMain;

// Levels run in ascending order and before unmarked globals, also across files (the order of the
// three definitions below is deliberately the reverse).
// A constant-initialised record: ready before any constructor runs.
char g_szOrder[8] = {};
// Adds its letter at the end of the text so far, so the finished text is the order of
// construction. The last byte is never filled and stays as the terminator: with 8 bytes there is
// room for 7 letters, and further ones are dropped.
struct OZAppend
{
    explicit OZAppend(char arg_c)
    {
        const size_t nLength = strlen(g_szOrder);
        if (nLength + 1 < sizeof(g_szOrder))
            g_szOrder[nLength] = arg_c;
    }
};
// In plain order of definition these three would give "UAC"; the levels turn that into "CAU".
OZAppend g_appendUnmarked('U');
OZAppend g_appendApp OZ_STARTUP(OZ_STARTUP_APP)('A');
OZAppend g_appendCore OZ_STARTUP(OZ_STARTUP_CORE)('C');

TEST(StartupOrder, LevelsAreBuiltInOrderBeforeUnmarkedGlobals)
{
    EXPECT_TRUE(g_seen.bNewHandler);
    EXPECT_TRUE(g_seen.bAlphabet);
    EXPECT_TRUE(g_seen.bHandlerRegistry);
    EXPECT_TRUE(g_seen.bDefaultContext);
    EXPECT_TRUE(g_seen.bHistory);
    EXPECT_TRUE(g_seen.bLoc);
    EXPECT_TRUE(g_seen.bProcessFacts);
    EXPECT_TRUE(g_seen.bApplication);
    EXPECT_TRUE(g_seen.bStores);
    EXPECT_STREQ(g_szOrder, "CAU");
}

}   // namespace
