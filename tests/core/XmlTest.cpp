#include "app/OZApplication.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"
#include "rack/AcceptAppTag.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";

class Xml : public ::testing::Test
{
protected:
    static std::string ReadBytes(const OZStrW& arg_sPath) { return OZTestFolder::ReadBytes(arg_sPath); }
    static void WriteBytes(const OZStrW& arg_sPath, const std::string& arg_sBytes)
    {
        OZTestFolder::WriteBytes(arg_sPath, arg_sBytes);
    }
    OZXmlDocument ParsedDocument(const std::string& arg_sText)
    {
        OZXmlDocument doc = OZXmlDocument::New();
        EXPECT_TRUE(doc.Parse(arg_sText)) << arg_sText;
        return doc;
    }

    OZTestFolder _folder{L"core-xml"};
    const OZStrW& _sFolder = _folder.Path();
};

TEST_F(Xml, NewDocumentSavesTheDeclarationWithCrLf)
{
    const OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.IsValid());
    EXPECT_FALSE(doc.IsLoaded());
    const OZStrW sPath = _sFolder + L"empty.xml";
    ASSERT_TRUE(doc.Save(sPath));
    EXPECT_EQ(ReadBytes(sPath), std::string(kDeclaration) + "\r\n");
    EXPECT_EQ(sizeof(kDeclaration) - 1, 39u);
    EXPECT_EQ(GetFileAttributesW((sPath + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(doc.ToString(), std::string(kDeclaration) + "\n");
}

TEST_F(Xml, AppendedRootIsWrittenButNotReadBack)
{
    OZXmlDocument doc = OZXmlDocument::New();
    OZXmlElement iRoot = OZXmlElement::Create("project");
    iRoot.SetAttrInt("a", 1);
    OZXmlElement iChild = OZXmlElement::CreateW(L"rack");
    iChild.SetAttrStrW("name", L"Caf\u00e9 <1> & \"2\"");
    iRoot.AppendChild(iChild);
    iChild.SetAttrInt("late", 7);   // after the append: the appended copy does not change
    doc.AppendRoot(iRoot);
    iRoot.Release();
    iChild.Release();

    EXPECT_FALSE(doc.GetRoot().IsValid());   // the loaded flag is 0 after New
    const std::string sText = doc.ToString();
    EXPECT_EQ(sText.find("late"), std::string::npos);
    EXPECT_NE(sText.find("<project a=\"1\">"), std::string::npos);

    const OZStrW sPath = _sFolder + L"project.xml";
    ASSERT_TRUE(doc.Save(sPath));
    const std::string sBytes = ReadBytes(sPath);
    EXPECT_EQ(sBytes.compare(0, 39, kDeclaration), 0);
    EXPECT_EQ(sBytes.find('\n'), sBytes.find("\r\n") + 1);   // text mode: CR LF line breaks

    OZXmlDocument back = OZXmlDocument::New(sPath);
    ASSERT_TRUE(back.IsLoaded());
    OZXmlElement iBackRoot = back.GetRoot();
    ASSERT_TRUE(iBackRoot.IsValid());
    EXPECT_FALSE(iBackRoot.IsOwned());
    EXPECT_EQ(iBackRoot.GetName(), "project");
    OZXmlElement iRack = iBackRoot.FirstChild("rack");
    EXPECT_EQ(iRack.GetNameW(), L"rack");
    EXPECT_EQ(iRack.GetAttrStrW("name"), L"Caf\u00e9 <1> & \"2\"");
    EXPECT_EQ(iRack.GetAttrInt("late", nullptr, -1), -1);
}

TEST_F(Xml, LoadParseAndFailures)
{
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_FALSE(doc.Load(L""));
    EXPECT_FALSE(doc.Load(_sFolder + L"missing.xml"));
    WriteBytes(_sFolder + L"bad.xml", "<a><b></a>");
    EXPECT_FALSE(doc.Load(_sFolder + L"bad.xml"));
    EXPECT_FALSE(doc.GetRoot().IsValid());
    EXPECT_FALSE(OZXmlDocument::New(_sFolder + L"missing.xml").IsLoaded());
    EXPECT_FALSE(doc.Save(L""));
    EXPECT_FALSE(doc.Save(_sFolder + L"no\\such\\folder.xml"));

    EXPECT_FALSE(doc.Parse(""));
    EXPECT_FALSE(doc.Parse("<a>"));
    ASSERT_TRUE(doc.Parse("<first x=\"1\"/>"));
    ASSERT_TRUE(doc.Parse("<second>text<b/></second>"));   // replaces the earlier content
    EXPECT_EQ(doc.GetRoot().GetName(), "second");
    EXPECT_EQ(doc.GetRoot().GetText(), "text");
    EXPECT_EQ(doc.GetRoot().FirstChild().GetName(), "b");
    EXPECT_EQ(doc.GetRoot().FirstChild().GetText(), "");
    EXPECT_EQ(doc.ToString().find("first"), std::string::npos);

    // An empty handle answers everything with nothing.
    OZXmlDocument none;
    EXPECT_FALSE(none.Load(_sFolder + L"bad.xml"));
    EXPECT_FALSE(none.Parse("<a/>"));
    EXPECT_FALSE(none.GetRoot().IsValid());
    EXPECT_EQ(none.ToString(), "");
}

TEST_F(Xml, DeepNestingIsRefusedNotCrashed)
{
    auto Nested = [](size_t arg_nDepth, const std::string& arg_sInner) {
        std::string s;
        for (size_t i = 0; i < arg_nDepth; ++i)
            s += "<a>";
        s += arg_sInner;
        for (size_t i = 0; i < arg_nDepth; ++i)
            s += "</a>";
        return s;
    };
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_FALSE(doc.Parse(Nested(100000, "")));
    EXPECT_FALSE(doc.Parse(Nested(257, "")));
    EXPECT_TRUE(doc.Parse(Nested(256, "")));
    // What only looks like nesting does not count: empty elements, comments, CDATA, quoted values.
    std::string sFlat = "<r>";
    for (int i = 0; i < 100000; ++i)
        sFlat += "<e x=\"<a>\" y='>'/><!-- <a> --><![CDATA[<a>]]>";
    sFlat += "</r>";
    EXPECT_TRUE(doc.Parse(sFlat));
    EXPECT_TRUE(doc.Parse(Nested(250, "<b x=\"/>\"><c/></b>")));

    WriteBytes(_sFolder + L"deep.xml", Nested(100000, "text"));
    EXPECT_FALSE(doc.Load(_sFolder + L"deep.xml"));
    EXPECT_FALSE(doc.GetRoot().IsValid());
    WriteBytes(_sFolder + L"fine.xml", std::string(kDeclaration) + Nested(200, "text"));
    EXPECT_TRUE(doc.Load(_sFolder + L"fine.xml"));
}

// The depth is the parser's own: markup that a plain scan of the text reads differently from the
// parser (a processing instruction ends at its first '>', a declaration's quoted value may hold '>'
// and end tags, a multi-byte lead swallows the bytes after it) cannot hide deep nesting.
TEST_F(Xml, NestingIsCountedTheWayTheParserReadsIt)
{
    std::string sDeep;
    for (int i = 0; i < 30000; ++i)
        sDeep += "<a>";
    const struct
    {
        const char* pszName;
        std::string sPrefix;
    } aCases[] = {
        {"processing instruction", "<r><?x >"},
        {"declaration with quoted markup", "<r><?xml version='?></r>' ?>"},
        {"end tags in a declaration's value", "<r><q><?xml version='</q></r></x></y>'>"},
        {"unknown markup", "<r><!x >"},
        {"unterminated comment", "<r><!-- "},
        {"unterminated CDATA", "<r><![CDATA["},
        {"multi-byte lead before an end tag", "\xef\xbb\xbf<r>\xf0</r>"},
        {"nothing", ""},
    };
    OZXmlDocument doc = OZXmlDocument::New();
    for (const auto& c : aCases)
    {
        EXPECT_FALSE(doc.Parse(c.sPrefix + sDeep)) << c.pszName;
        EXPECT_FALSE(doc.GetRoot().IsValid()) << c.pszName;
        EXPECT_EQ(doc.ToString(), "") << c.pszName;   // nothing of the refused tree stays
        WriteBytes(_sFolder + L"hidden.xml", c.sPrefix + sDeep);
        EXPECT_FALSE(doc.Load(_sFolder + L"hidden.xml")) << c.pszName;
    }
    // Deep but closed, and deep behind a finished processing instruction: refused the same way.
    std::string sClosed = "<?x a?><r>" + sDeep;
    for (int i = 0; i < 30000; ++i)
        sClosed += "</a>";
    EXPECT_FALSE(doc.Parse(sClosed + "</r>"));
    // A processing instruction and a declaration with '>' in a value are fine at a normal depth.
    EXPECT_TRUE(doc.Parse("<r><?x >?><a><?xml version='>'?><b/></a></r>"));
    EXPECT_EQ(doc.GetRoot().FirstChild("a").FirstChild().GetName(), "b");
}

std::string Repeated(const std::string& arg_sPiece, size_t arg_nCount)
{
    std::string s;
    s.reserve(arg_sPiece.size() * arg_nCount);
    for (size_t i = 0; i < arg_nCount; ++i)
        s += arg_sPiece;
    return s;
}

// The parser counts the depth itself: an element below 256 enclosing ones fails the parse, however
// the text got there, and a very deep text fails as soon as the limit is passed.
TEST_F(Xml, ParserRefusesElementsBeyondTheDepthLimit)
{
    EXPECT_EQ(TIXML_MAX_ELEMENT_DEPTH, 256);
    const struct
    {
        const char* pszName;
        std::string sText;
        bool bParses;
    } aCases[] = {
        {"256 levels", Repeated("<a>", 256) + Repeated("</a>", 256), true},
        {"an empty element at level 256", Repeated("<a>", 255) + "<b/>" + Repeated("</a>", 255), true},
        {"an empty element at level 257", Repeated("<a>", 256) + "<b/>" + Repeated("</a>", 256), false},
        {"200,000 levels", Repeated("<a>", 200000), false},
    };
    for (const auto& c : aCases)
    {
        TiXmlDocument doc;
        doc.Parse(c.sText.c_str());
        EXPECT_EQ(!doc.Error(), c.bParses) << c.pszName;
        if (!c.bParses)
        {
            EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_TOO_DEEP) << c.pszName;
        }
    }
}

// Where the nesting scan used to read the text differently from the parser: the encoding the parser
// settles on (a declaration without "encoding", a value that only starts with "utf-8", two
// "encoding" values) decides whether a multi-byte lead swallows a quote. Texts the parser reads as
// shallow load; texts it reads as deep are refused, and quickly.
TEST_F(Xml, EncodingIsSettledAsTheParserSettlesIt)
{
    const std::string sDeep = Repeated("<a>", 300);
    // In UTF-8 the lead byte takes the quote after it: the value runs on to the next quote.
    const std::string sSwallowed = "<r a='\xC3'>" + sDeep + "'/>";
    const std::string sHidden = "<r a='\xC3'/><!--'>" + sDeep;
    const struct
    {
        const char* pszName;
        std::string sText;
        bool bLoads;
    } aCases[] = {
        {"no encoding: UTF-8", "<?xml version=\"1.0\"?>" + sSwallowed, true},
        {"no encoding: UTF-8, deep", "<?xml version=\"1.0\"?>" + sHidden, false},
        {"UTF-8 by prefix", "<?xml version=\"1.0\" encoding=\"utf-8x\"?>" + sSwallowed, true},
        {"UTF8 by prefix, any case", "<?xml version=\"1.0\" encoding=\"Utf8-ish\"?>" + sSwallowed, true},
        {"the last encoding holds: UTF-8", "<?xml encoding=\"latin1\" encoding=\"utf-8\"?>" + sSwallowed, true},
        {"the last encoding holds: single bytes", "<?xml encoding=\"utf-8\" encoding=\"latin1\"?>" + sHidden, true},
        {"a reference in the encoding", "<?xml encoding=\"utf&#45;8\"?>" + sSwallowed, true},
        {"a bare encoding value", "<?xml encoding=latin1 ?>" + sHidden, true},
        {"single bytes: the quote ends the value", "<?xml version=\"1.0\" encoding=\"latin1\"?>" + sSwallowed, false},
        {"the issue's 200,000 levels", "<?xml version=\"1.0\"?><r a='\xC3'/><!--'>" + Repeated("<a>", 200000), false},
    };
    OZXmlDocument doc = OZXmlDocument::New();
    for (const auto& c : aCases)
    {
        EXPECT_EQ(doc.Parse(c.sText), c.bLoads) << c.pszName;
        EXPECT_EQ(doc.GetRoot().IsValid(), c.bLoads) << c.pszName;
        WriteBytes(_sFolder + L"encoding.xml", c.sText);
        EXPECT_EQ(doc.Load(_sFolder + L"encoding.xml"), c.bLoads) << c.pszName;
    }
}

// A file is scanned as the parser reads it: after CR LF and a lone CR have become LF.
TEST_F(Xml, LoadReadsLineBreaksAsTheParserDoes)
{
    const std::string sDeep = Repeated("<a>", 300);
    const std::string sDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // A three-byte lead: raw it takes CR LF, after the change it takes LF and the quote.
    const std::string sCrLf = sDeclaration + "\r\n<r a='\xE0\r\n'>" + sDeep + "'/>\r\n";
    OZXmlDocument doc = OZXmlDocument::New();
    WriteBytes(_sFolder + L"lines.xml", sCrLf);
    EXPECT_TRUE(doc.Load(_sFolder + L"lines.xml"));
    EXPECT_EQ(doc.GetRoot().GetName(), "r");
    EXPECT_EQ(doc.GetRoot().GetAttrStr("a").substr(0, 5), "\xE0\n'><");
    EXPECT_FALSE(doc.Parse(sCrLf));   // a text is parsed as it stands: the lead takes CR LF there

    WriteBytes(_sFolder + L"lines.xml", "<r a='1\r2\r\n3'/>");
    EXPECT_TRUE(doc.Load(_sFolder + L"lines.xml"));
    EXPECT_EQ(doc.GetRoot().GetAttrStr("a"), "1\n2\n3");
}

// Texts that end inside a multi-byte character, and texts without a root element, fail.
TEST_F(Xml, CutCharactersAndMissingRootsAreRefused)
{
    const std::string sBom = "\xEF\xBB\xBF";
    const struct
    {
        const char* pszName;
        std::string sText;
    } aCases[] = {
        {"text ends in a lead byte", sBom + "<r>\xF0"},
        {"text ends in a cut sequence", sBom + "<r>\xE2\x82"},
        {"value ends in a lead byte", sBom + "<r a='\xE2"},
        {"declaration ends in a lead byte", sBom + "<r/><?xml version='\xF0"},
        {"unfinished declaration", "<r/><?xml version='1.0' "},
        {"document type with an internal subset", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>"},
        {"declaration only", "<?xml version=\"1.0\"?>"},
        {"comment only", "<!-- nothing -->"},
    };
    OZXmlDocument doc = OZXmlDocument::New();
    for (const auto& c : aCases)
    {
        ASSERT_TRUE(doc.Parse("<kept/>"));
        EXPECT_FALSE(doc.Parse(c.sText)) << c.pszName;
        EXPECT_FALSE(doc.GetRoot().IsValid()) << c.pszName;
        EXPECT_EQ(doc.ToString(), "") << c.pszName;
        WriteBytes(_sFolder + L"cut.xml", c.sText);
        EXPECT_FALSE(doc.Load(_sFolder + L"cut.xml")) << c.pszName;
    }
    // A complete character at the very end is fine, and so is a document type without a subset.
    EXPECT_TRUE(doc.Parse(sBom + "<r>\xE2\x82\xAC</r>"));
    EXPECT_EQ(doc.GetRoot().GetText(), "\xE2\x82\xAC");
    EXPECT_TRUE(doc.Parse("<!DOCTYPE r><r/>"));
}

// With the depth bounded by the parser, documents are parsed, copied, printed and freed on the
// calling thread: a thread with a small stack handles the deepest document accepted.
TEST_F(Xml, DeepestAcceptedDocumentFitsASmallStack)
{
    struct JOB
    {
        std::string sText;
        bool bParsed = false;
        std::string sPrinted;
    } job;
    job.sText = Repeated("<a x='1'>", 256) + "text" + Repeated("</a>", 256);
    auto Run = [](void* arg_pJob) -> DWORD {
        JOB& rJob = *static_cast<JOB*>(arg_pJob);
        OZXmlDocument doc = OZXmlDocument::New();
        rJob.bParsed = doc.Parse(rJob.sText);
        OZXmlDocument copy = OZXmlDocument::New();
        copy.AppendRoot(doc.GetRoot());   // a deep copy of the whole tree
        rJob.sPrinted = copy.ToString();
        doc.Parse(rJob.sText + Repeated("<a>", 1000));   // refused at level 257
        return 0;
    };
    HANDLE hThread = CreateThread(nullptr, 128 << 10, Run, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    ASSERT_NE(hThread, nullptr);
    EXPECT_EQ(WaitForSingleObject(hThread, 60000), WAIT_OBJECT_0);
    DWORD nCode = 0;
    EXPECT_TRUE(GetExitCodeThread(hThread, &nCode));
    EXPECT_EQ(nCode, 0u);
    CloseHandle(hThread);
    EXPECT_TRUE(job.bParsed);
    EXPECT_NE(job.sPrinted.find("text"), std::string::npos);
}

// A load that fails leaves nothing of what the document held before.
TEST_F(Xml, FailedLoadEmptiesTheDocument)
{
    WriteBytes(_sFolder + L"good.xml", std::string(kDeclaration) + "<kept a=\"1\"/>");
    WriteBytes(_sFolder + L"bad.xml", "<a><b></a>");
    const OZStrW asFailing[] = {_sFolder + L"missing.xml", _sFolder + L"bad.xml", L""};
    for (const OZStrW& sPath : asFailing)
    {
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Load(_sFolder + L"good.xml"));
        EXPECT_FALSE(doc.Load(sPath));
        EXPECT_FALSE(doc.IsLoaded());
        EXPECT_FALSE(doc.GetRoot().IsValid());
        EXPECT_EQ(doc.ToString().find("kept"), std::string::npos);
    }
}

TEST_F(Xml, CopiesShareOneDocument)
{
    OZXmlElement iRoot;
    {
        OZXmlDocument copy;
        {
            OZXmlDocument doc = ParsedDocument("<root><a/></root>");
            copy = doc;
            iRoot = doc.GetRoot();
        }
        // The first handle is gone; the copy keeps the document and its elements alive.
        EXPECT_EQ(iRoot.FirstChild().GetName(), "a");
        OZXmlDocument moved(std::move(copy));
        EXPECT_FALSE(copy.IsValid());
        EXPECT_EQ(moved.GetRoot().GetName(), "root");
    }
}

TEST_F(Xml, NavigationAndHandleOwnership)
{
    OZXmlDocument doc = ParsedDocument("<r><a i=\"1\"/><b/><a i=\"2\"/>text</r>");
    OZXmlElement iRoot = doc.GetRoot();
    std::string sOrder;
    for (OZXmlElement e = iRoot.FirstChild(); e.IsValid(); e = e.NextSibling())
        sOrder += e.GetName();
    EXPECT_EQ(sOrder, "aba");
    EXPECT_EQ(iRoot.Child("a").Next("a").GetAttrInt("i"), 2);
    EXPECT_FALSE(iRoot.Child("zz").IsValid());
    EXPECT_FALSE(OZXmlElement().FirstChild().IsValid());
    EXPECT_FALSE(OZXmlElement().NextSibling("a").IsValid());
    EXPECT_EQ(OZXmlElement().GetName(), "");

    // Moving an owning handle empties the source; a non-owning one stays as it was.
    OZXmlElement iOwned = OZXmlElement::Create("x");
    OZXmlElement iTaken(std::move(iOwned));
    EXPECT_FALSE(iOwned.IsValid());
    EXPECT_EQ(iOwned.IsOwned(), 0u);
    EXPECT_EQ(iTaken.IsOwned(), 1u);
    OZXmlElement iView(iTaken);   // a copy only views
    EXPECT_EQ(iView.IsOwned(), 0u);
    EXPECT_EQ(iView.GetName(), "x");
    OZXmlElement iRootMoved(std::move(iRoot));
    EXPECT_TRUE(iRoot.IsValid());
    EXPECT_EQ(iRootMoved.GetName(), "r");

    OZXmlElement iText = OZXmlElement::Create("t");
    iText.AddTextW(L"\u00fc");
    EXPECT_EQ(iText.GetTextW(), L"\u00fc");
    EXPECT_EQ(iText.GetText(), "\xc3\xbc");
}

TEST_F(Xml, NumberAndTextRules)
{
    OZXmlDocument doc = ParsedDocument("<r><e n=\"12\" f=\"2.5\" abc=\"abc\" empty=\"\" s=\"text\" w=\"\xc3\xa9\"/>"
                                       "<fb only=\"7\" s=\"fallback\" empty=\"fb\" fo=\"1.25\"/></r>");
    const OZXmlElement e = doc.GetRoot().Child("e");
    const OZXmlElement fb = doc.GetRoot().Child("fb");

    EXPECT_EQ(e.GetAttrInt("n", nullptr, 5), 12);
    EXPECT_EQ(e.GetAttrInt("abc", nullptr, 5), 0);   // present but not numeric: 0, not the default
    EXPECT_EQ(e.GetAttrInt("empty", &fb, 5), 0);     // present but empty: 0, the fallback is not used
    EXPECT_EQ(e.GetAttrInt("only", &fb, 5), 7);      // missing: from the fallback
    EXPECT_EQ(e.GetAttrInt("none", &fb, 5), 5);
    EXPECT_EQ(e.GetAttrInt("", &fb, 5), 5);   // empty name: the default even with a fallback
    EXPECT_EQ(e.GetAttrInt(nullptr, &fb, 5), 5);
    EXPECT_DOUBLE_EQ(e.GetAttrDouble("f"), 2.5);
    EXPECT_DOUBLE_EQ(e.GetAttrDouble("fo", &fb, 9.0), 1.25);
    EXPECT_FLOAT_EQ(e.GetAttrFloat("f", nullptr, 1.0f), 2.5f);
    EXPECT_FLOAT_EQ(OZXmlElement().GetAttrFloat("f", nullptr, 1.0f), 1.0f);

    EXPECT_EQ(e.GetAttrStr("s", &fb, "d"), "text");
    EXPECT_EQ(e.GetAttrStr("empty", nullptr, "d"), "d");   // present but empty counts as missing
    EXPECT_EQ(e.GetAttrStr("empty", &fb, "d"), "fb");
    EXPECT_EQ(e.GetAttrStr("none", &fb, "d"), "d");
    EXPECT_EQ(e.GetAttrStr("", &fb, "d"), "d");
    EXPECT_EQ(e.GetAttrStrW("w"), L"\u00e9");
    EXPECT_EQ(e.GetAttrStrW("none", nullptr, L"def"), L"def");
    EXPECT_EQ(OZXmlElement().GetAttrStrW("s", &fb, L"def"), L"fallback");
}

// What a file names by number (a channel, a pair) reads only as the number its whole text spells:
// any other text, and a number beyond 32 bits, reads as a file without the value does.
TEST_F(Xml, ASelectionReadsAsTheNumberItSpellsOrAsAbsent)
{
    const struct
    {
        const char* pszText;   // null: absent
        int32_t nRead;
    } aCases[] = {
        {nullptr, -7},
        {"", -7},
        {"abc", -7},
        {"1abc", -7},
        {"0x10", -7},
        {"1.5", -7},
        {"-", -7},
        {" ", -7},
        {"99999999999", -7},
        {"2147483648", -7},
        {"-2147483649", -7},
        {"184467440737095516160", -7},
        {"0", 0},
        {"1", 1},
        {"-1", -1},
        {"+3", 3},
        {" 2 ", 2},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
    };
    for (const auto& c : aCases)
    {
        OZXmlElement element = OZXmlElement::Create("device");
        if (c.pszText)
            element.SetAttrStr("stereooutl", c.pszText);
        EXPECT_EQ(element.GetAttrIntExact("stereooutl", -7), c.nRead) << (c.pszText ? c.pszText : "(absent)");
        EXPECT_EQ(element.GetAttrIntExact("", -7), -7);
        element.Release();
    }
    EXPECT_EQ(OZXmlElement().GetAttrIntExact("x", 4), 4);
}

// A document saves in place at any name length a file may have: the file it writes first beside
// the target never passes the limit itself.
TEST_F(Xml, ADocumentSavesInPlaceAtEveryNameLength)
{
    for (const size_t nName : {size_t{250}, size_t{251}, size_t{252}, size_t{254}, size_t{255}})
    {
        const OZStrW sPath = _sFolder + OZStrW(nName - 4, L'd') + L".xml";
        OZXmlDocument doc = OZXmlDocument::New();
        OZXmlElement root = OZXmlElement::Create("r");
        doc.AppendRoot(root);
        root.Release();
        EXPECT_TRUE(doc.Save(sPath)) << nName;
        EXPECT_NE(ReadBytes(L"\\\\?\\" + sPath).find("<r />"), std::string::npos) << nName;
        EXPECT_EQ(OZTestFolder::CountFiles(_sFolder), 1u) << nName;   // nothing beside it
        DeleteFileW((L"\\\\?\\" + sPath).c_str());
    }
}

TEST_F(Xml, BoolHexAndColour)
{
    OZXmlDocument doc =
        ParsedDocument("<e t=\"true\" T=\"TRUE\" one=\"1\" no=\"false\" empty=\"\" c=\"ff8000\" x=\"1F\" bad=\"zz\"/>");
    const OZXmlElement e = doc.GetRoot();
    const struct
    {
        const char* pszName;
        bool bDefault;
        bool bResult;
    } aBools[] = {{"t", false, true},    {"T", true, false},   {"one", true, false},  {"no", true, false},
                  {"empty", true, true}, {"none", true, true}, {"none", false, false}};
    for (const auto& c : aBools)
        EXPECT_EQ(e.GetAttrBool(c.pszName, nullptr, c.bDefault), c.bResult) << c.pszName;

    EXPECT_EQ(e.GetAttrHex("x", nullptr, 3), 0x1Fu);
    EXPECT_EQ(e.GetAttrHex("none", nullptr, 3), 3u);
    EXPECT_EQ(e.GetAttrHex("bad", nullptr, 3), 0u);

    const OZXmlElement::COLOR c = e.GetAttrColor("c", nullptr, 0x123);
    EXPECT_EQ(c.nValue, 0xff8000u);
    EXPECT_EQ(c.bDefaulted, 0u);
    const OZXmlElement::COLOR d = e.GetAttrColor("none", nullptr, 0x123);
    EXPECT_EQ(d.nValue, 0x123u);
    EXPECT_EQ(d.bDefaulted, 1u);
    EXPECT_EQ(e.GetAttrColor("empty", nullptr, 0x5).bDefaulted, 1u);
}

TEST_F(Xml, PairsAndRectangles)
{
    OZXmlDocument doc = ParsedDocument("<e/>");
    OZXmlElement e = doc.GetRoot();
    const OZPoint ptDefault(-1, -2);
    const struct
    {
        const char* pszText;
        OZPoint pt;
    } aPoints[] = {
        {"3 4", {3, 4}}, {"7", {-1, 7}},   {"1 2 3", {2, 3}}, {"", {-1, -2}},
        {"5 ", {5, -2}}, {"1  2", {1, 2}}, {"  5", {0, 5}},   // a blank while the token is empty joins the token: " "
                                                              // then ends it as 0
    };
    for (const auto& c : aPoints)
    {
        e.SetAttrStr("p", c.pszText);
        EXPECT_EQ(e.GetAttrPoint("p", nullptr, ptDefault), c.pt) << '"' << c.pszText << '"';
    }
    e.SetAttrStr("s", "640 480");
    EXPECT_EQ(e.GetAttrSize("s"), OZSize(640, 480));
    e.SetAttrStr("f2", "0.5 -1.25");
    const OZXmlElement::FLOAT2 f2 = e.GetAttrFloat2("f2");
    EXPECT_FLOAT_EQ(f2.f0, 0.5f);
    EXPECT_FLOAT_EQ(f2.f1, -1.25f);

    const OZRect rcDefault(1, 2, 3, 4);   // right 3, bottom 5
    const struct
    {
        const char* pszText;
        OZRect rc;
    } aRects[] = {
        {"10 20 300 40", OZRect(10, 20, 300, 40)},
        {"r10 20 300 40", OZRect(10, 20, 300, 40)},
        {"10 20r 300 4r0", OZRect(10, 20, 300, 40)},
        {"", rcDefault},
        {"9", OZRect(1, 2, 3, 9)},         // a single number sets the height
        {"10 20", OZRect(10, 2, 3, 20)},   // left, then the final number is the height
        {"1 2 3 4 5", OZRect(1, 2, 3, 5)},
    };
    for (const auto& c : aRects)
    {
        e.SetAttrStr("rc", c.pszText);
        const OZRect rc = e.GetAttrRect("rc", nullptr, rcDefault);
        EXPECT_EQ(rc, c.rc) << '"' << c.pszText << '"';
    }
    e.SetAttrStr("rc", "10 20 300 40");
    EXPECT_EQ(e.GetAttrRect("rc").GetRight(), 309);
    EXPECT_EQ(e.GetAttrRect("rc").GetBottom(), 59);
}

TEST_F(Xml, WritersAndAttributeOrder)
{
    OZXmlElement e = OZXmlElement::Create("e");
    e.SetAttrDouble("d", 0.5)
        .SetAttrFloat("f", 1.25f)
        .SetAttrInt("i", -3)
        .SetAttrBool("b", true)
        .SetAttrHex("h", 0xABCDEF)
        .SetAttrPoint("p", OZPoint(4, -5))
        .SetAttrRect("r", OZRect(10, 20, 300, 40))
        .SetAttrStrW("w", L"\u20ac")
        .SetAttrInt("", 9);
    e.SetAttrInt("i", 8);   // replaced in place
    OZXmlDocument doc = OZXmlDocument::New();
    doc.AppendRoot(e);
    const std::string sText = doc.ToString();
    EXPECT_NE(sText.find("<e d=\"0.500000\" f=\"1.250000\" i=\"8\" b=\"true\" h=\"abcdef\" p=\"4 -5\" "
                         "r=\"10 20 300 40\" w=\"\xe2\x82\xac\" />"),
              std::string::npos)
        << sText;

    OZXmlElement none;
    none.SetAttrInt("i", 1);   // nothing for an empty handle
    EXPECT_EQ(none.GetAttrInt("i", nullptr, -1), -1);
}

TEST_F(Xml, AcceptAppTag)
{
    const OZStrW sSavedId = OZApplication::_sAppId;
    OZApplication::_sAppId = L"518046";
    OZXmlDocument doc = ParsedDocument("<r><mine app=\"518046\"/><other app=\"1\"/><none/></r>");

    OZXmlElement iMine = doc.GetRoot().Child("mine");
    OZXmlElement iAccepted = AcceptAppTag(iMine);
    EXPECT_EQ(iAccepted.GetName(), "mine");
    EXPECT_FALSE(iMine.IsValid());

    for (const char* pszName : {"other", "none"})
    {
        OZXmlElement iOther = doc.GetRoot().Child(pszName);
        EXPECT_FALSE(AcceptAppTag(iOther).IsValid()) << pszName;
        EXPECT_EQ(iOther.GetName(), pszName);   // left as it was
    }
    EXPECT_FALSE(AcceptAppTag(OZXmlElement()).IsValid());

    OZXmlElement iOwned = OZXmlElement::Create("owned");
    iOwned.SetAttrStrW("app", L"518046");
    OZXmlElement iTaken = AcceptAppTag(std::move(iOwned));
    EXPECT_EQ(iTaken.IsOwned(), 1u);
    EXPECT_FALSE(iOwned.IsValid());
    OZApplication::_sAppId = sSavedId;
}

}   // namespace
