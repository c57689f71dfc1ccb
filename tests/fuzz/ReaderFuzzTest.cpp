// Mutation fuzzing of the readers of outside input: the asset container reader, the XML reader
// with its typed attribute readers, the 3D model reader and the DDS image reader. Mutations reach nesting far deeper
// than the readers accept. A bounded, seeded run in every test run (the same cases each time); for a longer hunt by
// hand set NORVANE_FUZZ_ITERATIONS (and NORVANE_FUZZ_SEED for new cases). A crash ends the program, which fails the
// test; the container reader must also never write an extracted file anywhere but directly into the temp folder.
#include "WinGL/OZParser3DS.h"
#include "WinGL/d3d11/OZDdsReader.h"
#include "app/OZApplicationAsset.h"
#include "core/xml/OZXmlDocument.h"
#include "support/OZTest3dsBuilder.h"
#include "support/OZTestDds.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

uint32_t Setting(const char* arg_pszName, uint32_t arg_nDefault)
{
    const char* pszValue = std::getenv(arg_pszName);
    return pszValue && *pszValue ? static_cast<uint32_t>(std::strtoul(pszValue, nullptr, 10)) : arg_nDefault;
}

std::string U32(uint32_t arg_n)
{
    return std::string(reinterpret_cast<const char*>(&arg_n), 4);
}

// Byte-level mutations that reach the interesting paths of a length-prefixed format and of XML.
class OZMutator
{
public:
    explicit OZMutator(uint32_t arg_nSeed) : _random(arg_nSeed) {}

    std::string Mutate(std::string arg_sBytes, const std::string& arg_sOther)
    {
        const int nSteps = 1 + static_cast<int>(_Below(5));
        for (int i = 0; i < nSteps; ++i)
        {
            const size_t nSize = arg_sBytes.size();
            switch (_Below(10))
            {
            case 0:   // flip a bit
                if (nSize)
                    arg_sBytes[_Below(nSize)] ^= static_cast<char>(1u << _Below(8));
                break;
            case 1:   // a random byte
                if (nSize)
                    arg_sBytes[_Below(nSize)] = static_cast<char>(_random());
                break;
            case 2:   // an interesting 32-bit value at an aligned or unaligned place
                if (nSize >= 4)
                {
                    static const uint32_t s_anValues[] = {0,           1,           2,           7,
                                                          0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u};
                    uint32_t nValue = s_anValues[_Below(sizeof(s_anValues) / sizeof(s_anValues[0]))];
                    if (_Below(3) == 0)
                        nValue = static_cast<uint32_t>(nSize + _Below(16) - 8);
                    std::memcpy(&arg_sBytes[_Below(nSize - 3)], &nValue, 4);
                }
                break;
            case 3:   // cut
                arg_sBytes.resize(_Below(nSize + 1));
                break;
            case 4:   // delete a piece
                if (nSize)
                {
                    const size_t nAt = _Below(nSize);
                    arg_sBytes.erase(nAt, _Below(nSize - nAt + 1));
                }
                break;
            case 5:   // repeat a piece
                if (nSize)
                {
                    const size_t nAt = _Below(nSize);
                    const std::string sPiece = arg_sBytes.substr(nAt, 1 + _Below(64));
                    arg_sBytes.insert(_Below(nSize + 1), sPiece);
                }
                break;
            case 6:   // splice in a piece of another input
                if (!arg_sOther.empty())
                {
                    const size_t nAt = _Below(arg_sOther.size());
                    arg_sBytes.insert(_Below(nSize + 1), arg_sOther.substr(nAt, 1 + _Below(128)));
                }
                break;
            case 8:   // nesting far beyond what the readers accept: a start tag repeated
            {
                const size_t nAt = nSize ? arg_sBytes.find('<', _Below(nSize)) : std::string::npos;
                const size_t nEnd = nAt == std::string::npos ? nAt : arg_sBytes.find('>', nAt);
                const std::string sTag = nEnd != std::string::npos && nEnd - nAt < 64
                                             ? arg_sBytes.substr(nAt, nEnd - nAt + 1)
                                             : std::string("<a>");
                const size_t nCount = 200 + _Below(10000);
                std::string sNest;
                sNest.reserve(sTag.size() * nCount);
                for (size_t n = 0; n < nCount; ++n)
                    sNest += sTag;
                arg_sBytes.insert(_Below(nSize + 1), sNest);
                break;
            }
            case 9:   // one character of markup gone (an end of a comment, a declaration, a tag)
            {
                const size_t nAt = nSize ? arg_sBytes.find_first_of("<>?!-]/", _Below(nSize)) : std::string::npos;
                if (nAt != std::string::npos)
                    arg_sBytes.erase(nAt, 1);
                break;
            }
            default:   // characters that matter to XML
            {
                static const char s_acSyntax[] = "<>/=\"'!?-[]& \r\n\0";
                arg_sBytes.insert(_Below(nSize + 1), 1, s_acSyntax[_Below(sizeof(s_acSyntax))]);
                break;
            }
            }
        }
        return arg_sBytes;
    }

private:
    size_t _Below(size_t arg_n) { return arg_n ? static_cast<size_t>(_random() % arg_n) : 0; }

    std::mt19937 _random;
};

class ReaderFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _sSavedTemp = OZApplication::_sTempFolder;
        _sSavedId = OZApplication::_sAppId;
        OZApplication::_sTempFolder = _sBase + L"temp\\";
        OZApplication::_sAppId = L"518046";
    }
    void TearDown() override
    {
        OZApplication::_sTempFolder = _sSavedTemp;
        OZApplication::_sAppId = _sSavedId;
        OZApplication::ASSET::_sFiles.clear();
    }
    // Everything directly in the sandbox: the input file and the temp folder, nothing else.
    void ExpectOnlyInputAndTemp(uint32_t arg_nIteration)
    {
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW((_sBase + L"*").c_str(), &data);
        ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
        do
        {
            const OZStrW sName = data.cFileName;
            EXPECT_TRUE(sName == L"." || sName == L".." || sName == L"input" || sName == L"temp")
                << "iteration " << arg_nIteration << ": " << std::string(sName.begin(), sName.end());
        } while (FindNextFileW(hFind, &data));
        FindClose(hFind);
    }

    OZTestFolder _folder{L"fuzz"};
    const OZStrW& _sBase = _folder.Path();
    OZStrW _sSavedTemp;
    OZStrW _sSavedId;
};

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";

std::string SeedXml()
{
    return std::string(kDeclaration) +
           "\n<project app=\"518046\" ver=\"1.2.3.4\" tempo=\"120.000000\">\n"
           "    <?skin layout?><!DOCTYPE x>\n"
           "    <mixer active=\"0\" rect=\"r10 20 300 40\" pos=\"3 4\" color=\"ff8000\">\n"
           "        <channel vol=\"0.5\" mute=\"true\" name=\"Dr&amp;ms\"><![CDATA[x]]><!-- c --></channel>\n"
           "        text\n"
           "    </mixer>\n"
           "</project>\n";
}

std::string SeedContainer()
{
    auto File = [](const std::wstring& arg_sName, const std::string& arg_sData) {
        return U32(0) + U32(static_cast<uint32_t>(arg_sData.size())) +
               U32(static_cast<uint32_t>(arg_sName.size() * 2)) +
               std::string(reinterpret_cast<const char*>(arg_sName.data()), arg_sName.size() * 2) + arg_sData;
    };
    const std::string sXml = SeedXml();
    return std::string("OZApplication::ASSET", 21) + U32(3) + File(L"take1.wav", "RIFF....WAVEfmt ") +
           File(L"take2.wav", std::string(40, '\x7f')) + U32(1) + U32(static_cast<uint32_t>(sXml.size())) + sXml;
}

// Reads everything an element offers, the way the skin and device readers do.
void ReadAll(const OZXmlElement& arg_rElement, int arg_nDepth)
{
    if (arg_nDepth > 300)
        return;
    const OZXmlElement fallback = arg_rElement.NextSibling();
    for (const char* pszName : {"app", "ver", "tempo", "active", "rect", "pos", "color", "vol", "mute", "name", ""})
    {
        arg_rElement.GetAttrInt(pszName, &fallback, 1);
        arg_rElement.GetAttrDouble(pszName, &fallback, 1.0);
        arg_rElement.GetAttrStrW(pszName, &fallback, L"d");
        arg_rElement.GetAttrBool(pszName, &fallback, true);
        arg_rElement.GetAttrHex(pszName, &fallback, 1);
        arg_rElement.GetAttrColor(pszName, &fallback, 1);
        arg_rElement.GetAttrPoint(pszName, &fallback);
        arg_rElement.GetAttrFloat2(pszName, &fallback);
        arg_rElement.GetAttrRect(pszName, &fallback);
    }
    arg_rElement.GetTextW();
    arg_rElement.GetNameW();
    for (OZXmlElement e = arg_rElement.FirstChild(); e.IsValid(); e = e.NextSibling())
        ReadAll(e, arg_nDepth + 1);
}

TEST_F(ReaderFuzz, ContainerReader)
{
    const uint32_t nIterations = Setting("NORVANE_FUZZ_ITERATIONS", 1500);
    OZMutator mutator(Setting("NORVANE_FUZZ_SEED", 20240601));
    const std::string sSeed = SeedContainer();
    const std::string sXml = SeedXml();
    const OZStrW sInput = _sBase + L"input";
    for (uint32_t i = 0; i < nIterations; ++i)
    {
        OZApplication::ASSET::_sFiles.clear();
        OZTestFolder::WriteBytes(sInput, mutator.Mutate(i % 2 ? sSeed : sXml, i % 2 ? sXml : sSeed));
        {
            OZApplication::ASSET asset = OZApplication::ASSET::Load(sInput);
            ReadAll(asset, 0);
        }
        for (const auto& entry : OZApplication::ASSET::_sFiles)
        {
            const OZStrW& sPath = entry.second;
            // Straight in the open project's folder below the temp folder.
            const OZStrW& sFolder = OZApplication::ASSET::CurrentFolder();
            ASSERT_EQ(sFolder.rfind(OZApplication::_sTempFolder, 0), 0u) << i;
            ASSERT_EQ(sPath.rfind(sFolder, 0), 0u) << i;
            ASSERT_EQ(sPath.find(L'\\', sFolder.size()), OZStrW::npos) << i;
        }
        if (i % 100 == 0)
            ExpectOnlyInputAndTemp(i);
    }
    ExpectOnlyInputAndTemp(nIterations);
}

TEST_F(ReaderFuzz, XmlReader)
{
    const uint32_t nIterations = Setting("NORVANE_FUZZ_ITERATIONS", 3000);
    OZMutator mutator(Setting("NORVANE_FUZZ_SEED", 20240601) + 1);
    const std::string sSeed = SeedXml();
    std::string sDeep;
    for (int i = 0; i < 300; ++i)
        sDeep += "<a x='1'>";
    for (uint32_t i = 0; i < nIterations; ++i)
    {
        OZXmlDocument doc = OZXmlDocument::New();
        doc.Parse(mutator.Mutate(sSeed, sDeep));
        ReadAll(doc.GetRoot(), 0);
        doc.ToString();
    }
}

TEST_F(ReaderFuzz, DdsReader)
{
    const uint32_t nIterations = Setting("NORVANE_FUZZ_ITERATIONS", 3000);
    OZMutator mutator(Setting("NORVANE_FUZZ_SEED", 20240601) + 2);
    std::mt19937 fields(Setting("NORVANE_FUZZ_SEED", 20240601) + 3);
    // A DXT5 cube map with its whole mip chain, and a 24-bit image with mips.
    const std::string sCube = OZTestDds::Header(16, 16, 5, OZTestDds::Compressed("DXT5"), 0xFE00) +
                              OZTestDds::Pattern(6 * (256 + 64 + 16 + 16 + 16));
    const OZTestDds::FORMAT oRgb = {0x40, 0, 24, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}};
    const std::string sRgb = OZTestDds::Header(4, 4, 3, oRgb) + OZTestDds::Pattern(3 * (16 + 4 + 1));
    for (uint32_t i = 0; i < nIterations; ++i)
    {
        std::string sFile = mutator.Mutate(i % 2 ? sCube : sRgb, i % 2 ? sRgb : sCube);
        // Half the cases also get a header field (size, flags, sides, mip count, pixel format, caps)
        // set to a value that lies.
        if (i % 2 == 0 && sFile.size() >= 128)
        {
            static const uint32_t s_anValues[] = {0,      1,           3,           6,      0x4000,
                                                  0x4001, 0x7FFFFFFFu, 0xFFFFFFFFu, 0xFE00, 0x200000};
            const uint32_t nValue = s_anValues[fields() % (sizeof(s_anValues) / sizeof(s_anValues[0]))];
            std::memcpy(&sFile[4 + 4 * (fields() % 31)], &nValue, 4);
        }
        WINGL::DDSIMAGE oImage;
        if (!WINGL::OZDdsReader::Read(reinterpret_cast<const uint8_t*>(sFile.data()), sFile.size(), oImage))
        {
            ASSERT_TRUE(oImage.data.empty()) << i;
            continue;
        }
        // What a texture upload will read lies inside the image's data.
        ASSERT_EQ(oImage.levels.size(), static_cast<size_t>(oImage.nFaces) * oImage.nMipLevels) << i;
        for (const WINGL::DDSIMAGE::LEVEL& rLevel : oImage.levels)
            ASSERT_LE(rLevel.nOffset + rLevel.nSize, oImage.data.size()) << i;
    }
}

// A scene that only takes the objects in: a damaged model must still give well-formed records.
class RecordScene : public WINGL::I3dScene, public OZInterface
{
public:
    void Draw() override {}
    void AddObject(const OZObject& arg_rObject) override
    {
        for (const OZSubset& rSubset : arg_rObject.GetSubsets())
        {
            ASSERT_EQ(rSubset.GetCornerIndices().size(), rSubset.GetFaces().size() * 3);
            nFaces += rSubset.GetFaces().size();
        }
    }
    void SetSurfaceServer(WINGL::ISurfaceServer*) override {}
    ISubset* FindSubset(const OZStrW&) override { return nullptr; }
    IObject* FindObject(const OZStrW&) override { return nullptr; }
    size_t nFaces = 0;
};

std::string SeedModel()
{
    using namespace Test3ds;
    const std::string sMaterial =
        Chunk(0xAFFF, "",
              {Chunk(0xA000, Str("mat")), Chunk(0xA040, "", {Chunk(0x0030, U16(10))}),
               Chunk(0xA200, "", {Chunk(0x0030, U16(50)), Chunk(0xA300, Str("maps\\RED.PNG"))})});
    const std::string sMore = Chunk(0x4140, U16(4) + Floats({0, 0, 1, 0, 1, 1, 0, 1})) +
                              Chunk(0x4160, Floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7}));
    return Model({sMaterial, Mesh("m", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1}, {0, 1, 2, 0, 2, 3},
                                  {Group("mat", {0, 1}), Chunk(0x4150, U32(1) + U32(3))}, sMore)},
                 {Chunk(0xB00A, U16(5) + Str("MODELBOX") + U32(100)), Node("m", {1, 2, 3}, {2, 2, 2}, {0.5f, 0, 0, 1}),
                  Node("m")});
}

}   // namespace

TEST(ModelReaderFuzz, DamagedModelsNeverCrashTheReader)
{
    const uint32_t nIterations = Setting("NORVANE_FUZZ_ITERATIONS", 3000);
    OZMutator mutator(Setting("NORVANE_FUZZ_SEED", 20240601) + 2);
    const std::string sSeed = SeedModel();
    // Rebuilt chunks make good splice material: real headers at odd places.
    const std::string sOther = Test3ds::Chunk(0x3D3D, Test3ds::Chunk(0x4D4D, sSeed.substr(6)));
    uint32_t nReaders = 0;
    for (uint32_t i = 0; i < nIterations; ++i)
    {
        std::string sBytes = mutator.Mutate(sSeed, sOther);
        sBytes.push_back('\0');   // a memory stream needs at least one byte
        WINGL::OZParser3DS* pReader = WINGL::OZParser3DS::CreateFromStream(Test3ds::Stream(sBytes), L".3ds");
        if (!pReader)
            continue;
        ++nReaders;
        RecordScene scene;
        pReader->Parse(&scene);
        pReader->Parse(&scene);
        pReader->Release();
    }
    // Most mutations leave the model readable; the walk must not give up on all of them.
    EXPECT_GT(nReaders, nIterations / 10);
}
