// Skin images by name: the image description file, its search rules and attribute texts, the
// cache, replaceable loaders and the warnings of failed loads.
#include "GraphicsTestSupport.h"
#include "WinGL/OZSurfaceServer.h"

#include <gtest/gtest.h>
#include <string>

using namespace WINGL;

namespace {

// Tests the image lookup of a back end's surface server through real files on disk. Each test gets
// its own back end, server and temporary folder; it typically writes PNGs and an XML description,
// registers that with Describe, then calls Query and checks the surface returned. An element's tag
// is the name to query, its text is the image file's name without extension, and its attributes
// set search folder, margins, glow, frames and pattern. An invalid result stands for a failed
// load.
struct SurfaceServer : ::testing::Test
{
    OZAutoInterface<IWinGL> piGL = GraphicsTest::NewCpuBackEnd();
    // Members are initialised in declaration order, so piGL must stay above this line.
    ISurfaceServer* pServer = piGL->GetSurfaceServer();
    GraphicsTest::TempFolder oTemp;

    // Converts each character on its own with no UTF-8 encoding, so only ASCII text comes through
    // unchanged.
    static std::string Narrow(const OZStrW& arg_s) { return std::string(arg_s.begin(), arg_s.end()); }

    // A small opaque PNG of the given size in a file of the temporary folder (sub-folders allowed).
    void Image(const OZStrW& arg_sRelativePath, uint32_t w = 4, uint32_t h = 4)
    {
        oTemp.Write(arg_sRelativePath,
                    GraphicsTest::MakePng(w, h, false, [](uint32_t, uint32_t) { return 0xFF808080u; }));
    }
    // Writes the description file (UTF-8 XML) and makes it the server's image-file list.
    OZStrW Describe(const OZStrW& arg_sRelativePath, const std::string& arg_sXml)
    {
        oTemp.Write(arg_sRelativePath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + arg_sXml);
        const OZStrW sPath = oTemp.File(arg_sRelativePath);
        pServer->SetImageFiles(OZVector<OZStrW>{sPath});
        return sPath;
    }
};

}   // namespace

TEST_F(SurfaceServer, LoadsEachNameOnceAndHandsOutTheSameSurface)
{
    oTemp.Folder(L"img");
    Image(L"img\\knob_big.png", 8, 6);
    // Path() ends with a separator, so "img" can be appended directly. The tag "knob" differs from
    // the file name "knob_big", which shows that the query goes by tag.
    Describe(L"images.xml", "<skin path=\"" + Narrow(oTemp.Path()) + "img\"><knob>knob_big</knob></skin>");
    OZAutoInterface<ISurface> piFirst = pServer->Query(L"knob", -1, -1);
    ASSERT_TRUE(piFirst.IsValid());
    EXPECT_EQ(piFirst->GetWidth(), 8u);

    // Neither the image nor the description file is read again, and the size asked for is ignored.
    DeleteFileW(oTemp.File(L"img\\knob_big.png").c_str());
    DeleteFileW(oTemp.File(L"images.xml").c_str());
    OZAutoInterface<ISurface> piSecond = pServer->Query(L"knob", 3, 3);
    // Compares object addresses: an equal copy would not be enough.
    EXPECT_EQ(piSecond.PObject(), piFirst.PObject());
    EXPECT_EQ(piSecond->GetWidth(), 8u);
    EXPECT_FALSE(pServer->Query(L"Knob", -1, -1).IsValid());   // names are case-sensitive
    EXPECT_FALSE(pServer->Query(L"", -1, -1).IsValid());
}

TEST_F(SurfaceServer, FindsFilesThroughTheRootFolderTheElementFolderOrTheDescriptionFilesFolder)
{
    oTemp.Folder(L"root");
    oTemp.Folder(L"own");
    oTemp.Folder(L"skin");
    oTemp.Folder(L"skin\\rel");
    // Each image has a different width, so the width found later tells which folder was searched:
    // 2 for root, 3 for own, 5 for the folder beside the description file.
    Image(L"root\\a.png", 2, 2);
    Image(L"own\\b.png", 3, 3);
    Image(L"skin\\rel\\c.png", 5, 5);
    Image(L"root\\sized.png", 20, 10);
    const std::string sBase = Narrow(oTemp.Path());
    // Element a inherits the root's path, b overrides it with its own, and the relative path of c
    // is resolved against skin, where images.xml lies, not against root. The outer tag can be any
    // word.
    Describe(L"skin\\images.xml", "<anything path=\"" + sBase +
                                      "root\">"
                                      "<a>a</a>"
                                      "<b path=\"" +
                                      sBase +
                                      "own\">b</b>"
                                      "<c path=\".\\rel\">c</c>"
                                      "<empty></empty>"
                                      "<nofile>nothing_here</nofile>"
                                      "<sized>sized</sized>"
                                      "</anything>");
    struct Case
    {
        const wchar_t* pszName;
        // 0 means that the query must fail: no file name, no such file, or no such element.
        uint32_t nWidth;
    } aCases[] = {{L"a", 2}, {L"b", 3}, {L"c", 5}, {L"empty", 0}, {L"nofile", 0}, {L"unlisted", 0}};
    for (const Case& c : aCases)
    {
        OZAutoInterface<ISurface> pi = pServer->Query(c.pszName, -1, -1);
        EXPECT_EQ(pi.IsValid() ? pi->GetWidth() : 0u, c.nWidth) << Narrow(c.pszName);
    }
    // The first load of a name takes the size asked for.
    OZAutoInterface<ISurface> piSized = pServer->Query(L"sized", 10, 5);
    ASSERT_TRUE(piSized.IsValid());
    EXPECT_EQ(piSized->GetWidth(), 10u);
    EXPECT_EQ(piSized->GetHeight(), 5u);
}

TEST_F(SurfaceServer, ReadsTheDrawingAttributesByTheirOwnRules)
{
    Image(L"i.png");
    const std::string sBase = Narrow(oTemp.Path());
    // All elements name the same file i.png yet expect different attributes, so surfaces belong to
    // the element name and not to the image file.
    Describe(L"images.xml", "<skin path=\"" + sBase.substr(0, sBase.size() - 1) +
                                "\">"
                                "<m1 margins=\"5\">i</m1>"
                                "<m2 margins=\"3 4\" glow=\"2 6\">i</m2>"
                                "<m3 margins=\"1 2 3\">i</m3>"
                                "<f3 frames=\"20 20 5\">i</f3>"
                                "<f2 frames=\"16 4\">i</f2>"
                                "<f4 frames=\"8 9 7 6\">i</f4>"
                                "<f1 frames=\"3\">i</f1>"
                                "<p1 pattern=\"true\">i</p1>"
                                "<p2 pattern=\"True\">i</p2>"
                                "<neg margins=\"-2 +7x\">i</neg>"
                                "<none>i</none>"
                                "</skin>");
    struct Case
    {
        const wchar_t* pszName;
        int32_t nMarginX, nMarginY, nGlowX, nGlowY, nFrameWidth, nFrameHeight;
        uint32_t nFrameCount;
    } aCases[] = {
        {L"m1", 0, 5, 0, 0, 0, 0, 1},   {L"m2", 3, 4, 2, 6, 0, 0, 1},   {L"m3", 2, 3, 0, 0, 0, 0, 1},
        {L"f3", 0, 0, 0, 0, 20, 20, 5}, {L"f2", 0, 0, 0, 0, 16, 0, 4},  {L"f4", 0, 0, 0, 0, 8, 9, 6},
        {L"f1", 0, 0, 0, 0, 0, 0, 3},   {L"neg", -2, 7, 0, 0, 0, 0, 1}, {L"none", 0, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(Narrow(c.pszName));
        OZAutoInterface<ISurface> pi = pServer->Query(c.pszName, -1, -1);
        ASSERT_TRUE(pi.IsValid());
        EXPECT_EQ(pi->GetMarginX(), c.nMarginX);
        EXPECT_EQ(pi->GetMarginY(), c.nMarginY);
        EXPECT_EQ(pi->GetGlowX(), c.nGlowX);
        EXPECT_EQ(pi->GetGlowY(), c.nGlowY);
        EXPECT_EQ(pi->GetFrameWidth(), c.nFrameWidth);
        EXPECT_EQ(pi->GetFrameHeight(), c.nFrameHeight);
        EXPECT_EQ(pi->GetFrameCount(), c.nFrameCount);
    }
    // No interface is kept here, so these raw pointers are usable only while the server's cache
    // holds the surfaces.
    OZSurface* pTiled = dynamic_cast<OZSurface*>(pServer->Query(L"p1", -1, -1).PObject());
    OZSurface* pNotTiled = dynamic_cast<OZSurface*>(pServer->Query(L"p2", -1, -1).PObject());
    ASSERT_TRUE(pTiled && pNotTiled);
    EXPECT_EQ(pTiled->IsPattern(), 1u);
    // "True" does not count as "true": the value is compared case-sensitively.
    EXPECT_EQ(pNotTiled->IsPattern(), 0u);
}

TEST_F(SurfaceServer, AbsoluteNamesLoadTheFirstMatchingFileWithoutAttributes)
{
    oTemp.Folder(L"abs");
    Image(L"abs\\logo.png", 7, 3);
    Describe(L"images.xml", "<skin/>");
    // The absolute name also omits the extension; the loader finds the .png itself.
    OZAutoInterface<ISurface> pi = pServer->Query(oTemp.File(L"abs\\logo"), -1, -1);
    ASSERT_TRUE(pi.IsValid());
    EXPECT_EQ(pi->GetWidth(), 7u);
    EXPECT_EQ(pi->GetMarginX(), 0);
    EXPECT_EQ(pi->GetFrameCount(), 1u);
    EXPECT_FALSE(pServer->Query(oTemp.File(L"abs\\missing"), -1, -1).IsValid());

    // No description file: every name that is not an absolute path fails.
    pServer->SetImageFiles(OZVector<OZStrW>());
    EXPECT_FALSE(pServer->Query(L"logo", -1, -1).IsValid());
    EXPECT_TRUE(pServer->Query(oTemp.File(L"abs\\logo"), -1, -1).IsValid());
}

TEST_F(SurfaceServer, FailuresAreWarnedAndTriedAgainAndLoadersCanBeReplaced)
{
    GraphicsTest::LogCapture oLog;
    Image(L"late_src.png", 6, 6);
    const std::string sBase = Narrow(oTemp.Path());
    Describe(L"images.xml", "<skin path=\"" + sBase.substr(0, sBase.size() - 1) + "\"><late>late</late></skin>");

    // Only late_src.png exists so far, so the listed file "late" cannot be found.
    EXPECT_FALSE(pServer->Query(L"late", -1, -1).IsValid());
    // The log holds escaped text, so expected strings must spell arrows and quotes as entities.
    EXPECT_EQ(oLog.Count(L"aiSurface -&gt; Can't load Surface for &quot;late&quot;"), 1u);
    MoveFileW(oTemp.File(L"late_src.png").c_str(), oTemp.File(L"late.png").c_str());
    // Succeeds after the rename without a new Describe, so a failure is not remembered.
    EXPECT_TRUE(pServer->Query(L"late", -1, -1).IsValid());
    EXPECT_EQ(oLog.Count(L"Can't load Surface for"), 1u);

    struct Fixed : ISurfaceServer::IOnLoad
    {
        OZAutoInterface<ISurface> OnLoad(IWinGL* arg_piOwner, const OZVector<OZStrW>*, const OZStrW&, int32_t,
                                         int32_t) override
        {
            return arg_piOwner->CreateSurfaceSized(1, 1);
        }
    } oFixed;
    pServer->SetOnLoad(&oFixed);
    // No element has this name, so a valid surface can only come from the replacement loader.
    OZAutoInterface<ISurface> piOther = pServer->Query(L"anything", -1, -1);
    ASSERT_TRUE(piOther.IsValid());
    EXPECT_EQ(piOther->GetWidth(), 1u);
    // oFixed is local while the server lives in the fixture, so it is unhooked before the test
    // ends.
    pServer->SetOnLoad(nullptr);
    // Needs a name not loaded before, as a cached one would not show which loader is active.
    EXPECT_FALSE(pServer->Query(L"something", -1, -1).IsValid());   // the built-in loader again
    EXPECT_EQ(oLog.Count(L"Can't load Surface for &quot;something&quot;"), 1u);
}

TEST_F(SurfaceServer, BackEndLogsImagesItCannotDecodeButNotAnEmptyPath)
{
    GraphicsTest::LogCapture oLog;
    const size_t nBefore = oLog.Entries();
    // Calls the back end directly, bypassing the server's lookup and its own warnings.
    EXPECT_FALSE(piGL->CreateSurface(L"", -1, -1).IsValid());
    EXPECT_EQ(oLog.Entries(), nBefore);
    // The file exists, so it is the decoding that fails, not the search.
    oTemp.Write(L"bad.png", "not an image");
    EXPECT_FALSE(piGL->CreateSurface(oTemp.File(L"bad.png"), -1, -1).IsValid());
    EXPECT_EQ(oLog.Count(L"piSurface -&gt; Can't load Image - &quot;" + oTemp.File(L"bad.png") + L"&quot;"), 1u);
    EXPECT_EQ(oLog.Count(L"OZWinGL::CreateSurface"), 1u);
}
