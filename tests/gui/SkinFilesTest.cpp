// The skin files panels are built from: read from the file every time, and once for a whole load.
#include "gui/OZSkinFiles.h"

#include "core/system/OZSettingsStore.h"
#include "gui/OZLoadProgress.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A number no skin of the program uses.
constexpr uint32_t kNumber = 990;

// What the skin file holds now: its root's "v", or -1 when it was not read.
int32_t Value(const OZXmlDocument& arg_rDoc)
{
    return arg_rDoc.IsLoaded() ? arg_rDoc.GetRoot().GetAttrInt("v", nullptr, -2) : -1;
}

// The file is read anew outside a load, so that an edited skin shows in the next panel; a load reads
// it once (inner loads included) and hands out that document until the outermost load ends. A file
// that cannot be read reads as nothing either way.
TEST(SkinFiles, ALoadReadsEachFileOnceAndEveryReadOutsideOneReadsItAgain)
{
    OZTestFolder folder(L"skinfiles");
    const OZStrW sPath = folder.Path(L"panel.xml");
    auto write = [&](int32_t arg_nValue) {
        OZTestFolder::WriteBytes(sPath, "<panel v=\"" + std::to_string(arg_nValue) + "\"/>");
    };
    OZSettingsStore::SetFilePath(kNumber, sPath);
    ASSERT_FALSE(OZLoadProgress::IsLoading());

    // (what the file holds, whether a load is open, whether an inner one is, the value read)
    struct STEP
    {
        int32_t nWritten;   // -1: removed, 0: left as it is
        bool bLoad;
        bool bInner;
        int32_t nRead;
    };
    const STEP aSteps[] = {
        {1, false, false, 1},  {2, false, false, 2},                         // outside: every read
        {0, true, false, 2},   {3, true, false, 2},  {4, true, true, 2},     // one load, an inner one
        {0, true, false, 2},   {0, false, false, 4},                         // after the inner, after all
        {-1, true, false, -1}, {5, true, false, -1}, {0, false, false, 5},   // a file that is not there
    };
    std::optional<OZLoadProgress::SCOPE> oLoad, oInner;
    for (size_t i = 0; i < sizeof(aSteps) / sizeof(aSteps[0]); ++i)
    {
        const STEP& rStep = aSteps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (rStep.nWritten > 0)
            write(rStep.nWritten);
        else if (rStep.nWritten < 0)
            DeleteFileW(sPath.c_str());
        if (!rStep.bInner)
            oInner.reset();
        if (!rStep.bLoad)
            oLoad.reset();
        if (rStep.bLoad && !oLoad)
            oLoad.emplace(L"load", 1);
        if (rStep.bInner && !oInner)
            oInner.emplace(L"inner", 1);
        const OZXmlDocument doc = OZSkinFiles::Read(kNumber);
        EXPECT_EQ(Value(doc), rStep.nRead);
        // Within a load every panel gets the one document read first.
        if (rStep.bLoad && doc.IsLoaded())
        {
            EXPECT_EQ(OZSkinFiles::Read(kNumber).GetRoot().PElement(), doc.GetRoot().PElement());
        }
    }
    oInner.reset();
    oLoad.reset();
    // A number no file is registered under reads as nothing, in a load too.
    EXPECT_FALSE(OZSkinFiles::Read(kNumber + 1).IsLoaded());
    const OZLoadProgress::SCOPE load(L"load", 1);
    EXPECT_FALSE(OZSkinFiles::Read(kNumber + 1).IsLoaded());
}

}   // namespace
