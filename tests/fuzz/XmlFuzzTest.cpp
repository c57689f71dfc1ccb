// The XML reader against TinyXML's parser alone, on generated texts that mix declarations of every
// encoding spelling, byte-order marks, multi-byte leads, quotes, comments, line breaks and deep runs of
// start tags: the reader's nesting scan is only a first refusal, so the reader must accept exactly
// what the parser accepts with a root element, from a text (Parse) and from a file (Load). A bounded,
// seeded run in every test run; NORVANE_FUZZ_ITERATIONS and NORVANE_FUZZ_SEED make longer or new ones.
#include "core/xml/OZXmlDocument.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

namespace {

uint32_t FromEnvironment(const char* arg_pszName, uint32_t arg_nDefault)
{
    const char* pszValue = std::getenv(arg_pszName);
    return pszValue && *pszValue ? static_cast<uint32_t>(std::strtoul(pszValue, nullptr, 10)) : arg_nDefault;
}

class OZXmlTextMaker
{
public:
    explicit OZXmlTextMaker(uint32_t arg_nSeed) : _random(arg_nSeed) {}

    std::string Make()
    {
        static const char* const s_apszEncodings[] = {
            "utf-8", "UTF-8", "utf8", "Utf8-ish", "utf-8x", "latin1", "", "utf&#45;8", "u&amp;tf-8", "&#0;x",
        };
        static const char* const s_apszPieces[] = {
            "<a>",    "</a>", "<r a='", "'",    "\"",  "\xC3",  "\xE0",      "\xF0",   "\xEF\xBB\xBF",
            "\r\n",   "\r",   "\n",     "<!--", "-->", " ",     "<![CDATA[", "]]>",    "<?x ?>",
            "<?xml ", "?>",   "/>",     ">",    "t",   "&#45;", "&amp;",     "&#x3c;", "<b x=\"1\"/>",
            "<!x >",  "</r>", "<r>",    "=",    "b='", "&",     "\xE2\x82",  "<",      "'/><!--'>",
        };
        std::string s;
        if (_Below(4) == 0)
            s += "\xEF\xBB\xBF";
        switch (_Below(4))
        {
        case 0: break;
        case 1: s += "<?xml version=\"1.0\"?>"; break;
        default:
        {
            s += "<?xml version=\"1.0\"";
            for (size_t n = 1 + _Below(2); n > 0; --n)
            {
                const char* pszEncoding = s_apszEncodings[_Below(std::size(s_apszEncodings))];
                s += _Below(5) == 0 ? std::string(" encoding=") + (*pszEncoding ? pszEncoding : "x")
                                    : std::string(" encoding=\"") + pszEncoding + "\"";
            }
            s += _Below(6) == 0 ? "" : " ?>";
            break;
        }
        }
        for (size_t n = _Below(24); n > 0; --n)
        {
            if (_Below(10) == 0)
            {
                // A run of start tags around the accepted depth or far beyond it.
                const size_t nRun = _Below(3) == 0 ? 2000 + _Below(20000) : 240 + _Below(40);
                for (size_t i = 0; i < nRun; ++i)
                    s += "<a>";
            }
            else
                s += s_apszPieces[_Below(std::size(s_apszPieces))];
        }
        return s;
    }

private:
    size_t _Below(size_t arg_n) { return arg_n ? static_cast<size_t>(_random() % arg_n) : 0; }

    std::mt19937 _random;
};

bool ParserAccepts(TiXmlDocument& arg_rDocument)
{
    return !arg_rDocument.Error() && arg_rDocument.RootElement() != nullptr;
}

TEST(XmlFuzz, ReaderAcceptsWhatTheParserAccepts)
{
    OZTestFolder folder(L"fuzz-xml");
    const OZStrW sPath = folder.Path() + L"input.xml";
    const uint32_t nIterations = FromEnvironment("NORVANE_FUZZ_ITERATIONS", 3000);
    OZXmlTextMaker maker(FromEnvironment("NORVANE_FUZZ_SEED", 20240601) + 2);
    uint32_t nAccepted = 0;
    for (uint32_t i = 0; i < nIterations; ++i)
    {
        const std::string sText = maker.Make();
        OZXmlDocument doc = OZXmlDocument::New();
        TiXmlDocument parsed;
        parsed.Parse(sText.c_str());
        const bool bAccepted = ParserAccepts(parsed);
        ASSERT_EQ(doc.Parse(sText), bAccepted) << "iteration " << i;
        nAccepted += bAccepted ? 1 : 0;

        OZTestFolder::WriteBytes(sPath, sText);
        TiXmlDocument loaded;
        FILE* pFile = _wfopen(sPath.c_str(), L"rb");
        ASSERT_NE(pFile, nullptr);
        loaded.LoadFile(pFile);
        std::fclose(pFile);
        ASSERT_EQ(doc.Load(sPath), ParserAccepts(loaded)) << "iteration " << i;
    }
    // The texts reach both answers often enough to mean something.
    EXPECT_GT(nAccepted, nIterations / 50);
    EXPECT_LT(nAccepted, nIterations - nIterations / 50);
}

}   // namespace
