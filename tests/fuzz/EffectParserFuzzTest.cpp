// Mutation fuzzing of the effect runtime's reading of effect sources: the program's own effect
// files, mutated at the level of their text (numbers beyond any int, names and comments of great
// length, nesting far beyond reason, pieces cut, repeated and spliced), go through everything a
// strategy asks of an effect without a device: parsing, the technique walk (each program written
// for its profile, then refused for want of a device), parameters, and the GLSL writer. A bounded,
// seeded run in every test run; NORVANE_FUZZ_ITERATIONS and NORVANE_FUZZ_SEED as for the readers.
// A crash or an exception fails the test.
#include "WinGL/cg/CgInternal.h"
#include "support/OZTestEffectUse.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

uint32_t Setting(const char* arg_pszName, uint32_t arg_nDefault)
{
    const char* pszValue = std::getenv(arg_pszName);
    return pszValue && *pszValue ? static_cast<uint32_t>(std::strtoul(pszValue, nullptr, 10)) : arg_nDefault;
}

// The program's effect sources, from the source tree (the test runs in tests/fuzz).
std::vector<std::string> Seeds()
{
    std::vector<std::string> v;
    WIN32_FIND_DATAA data;
    const std::string sFolder = "..\\..\\WinGL\\Source\\FX\\CgFx-source\\";
    HANDLE hFind = FindFirstFileA((sFolder + "*.cgfx").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return v;
    do
    {
        std::ifstream oFile(sFolder + data.cFileName, std::ios::binary);
        std::ostringstream oText;
        oText << oFile.rdbuf();
        v.push_back(oText.str());
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    return v;
}

class OZTextMutator
{
public:
    explicit OZTextMutator(uint32_t arg_nSeed) : _random(arg_nSeed) {}

    std::string Mutate(std::string s, const std::string& arg_sOther)
    {
        const int nSteps = 1 + static_cast<int>(_Below(4));
        for (int i = 0; i < nSteps; ++i)
        {
            const size_t n = s.size();
            switch (_Below(9))
            {
            case 0:   // a number replaced by a huge one, or digits run on
            {
                const size_t nAt = n ? s.find_first_of("0123456789", _Below(n)) : std::string::npos;
                static const char* const s_apszNumbers[] = {"99999999999", "4294967296", "-1", "16",
                                                            "00000000000000000000000000000000000015"};
                if (nAt != std::string::npos)
                    s.replace(nAt, 1, s_apszNumbers[_Below(5)]);
                break;
            }
            case 1:   // a long comment, name or run of blanks somewhere
            {
                static const char* const s_apszPieces[] = {"/*", "a", " ", "\n", "//x"};
                const uint32_t nPiece = static_cast<uint32_t>(_Below(5));
                std::string sRun = nPiece == 0 ? "/*" + std::string(5000 + _Below(20000), 'c') + "*/"
                                               : std::string(s_apszPieces[nPiece]);
                if (nPiece != 0)
                {
                    const size_t nCount = 1000 + _Below(10000);
                    std::string sRepeated;
                    for (size_t k = 0; k < nCount; ++k)
                        sRepeated += sRun;
                    sRun = sRepeated + (nPiece == 4 ? "\n" : "");
                }
                s.insert(_Below(n + 1), sRun);
                break;
            }
            case 2:   // nesting: braces, parentheses, calls, brackets
            {
                static const char* const s_apszOpen[] = {"{", "(", "mul(", "[", "saturate("};
                static const char* const s_apszClose[] = {"}", ")", ", x)", "]", ")"};
                const uint32_t nKind = static_cast<uint32_t>(_Below(5));
                const size_t nCount = 100 + _Below(5000);
                std::string sOpen, sClose;
                for (size_t k = 0; k < nCount; ++k)
                {
                    sOpen += s_apszOpen[nKind];
                    sClose += s_apszClose[nKind];
                }
                const size_t nAt = _Below(n + 1);
                s.insert(nAt, sOpen + (_Below(2) ? sClose : std::string()));
                break;
            }
            case 3:   // cut
                s.resize(_Below(n + 1));
                break;
            case 4:   // delete a piece
                if (n)
                {
                    const size_t nAt = _Below(n);
                    s.erase(nAt, _Below(std::min<size_t>(n - nAt, 200) + 1));
                }
                break;
            case 5:   // repeat a piece
                if (n)
                {
                    const size_t nAt = _Below(n);
                    s.insert(_Below(n + 1), s.substr(nAt, 1 + _Below(300)));
                }
                break;
            case 6:   // splice in a piece of another source
                if (!arg_sOther.empty())
                    s.insert(_Below(n + 1), arg_sOther.substr(_Below(arg_sOther.size()), 1 + _Below(400)));
                break;
            case 7:   // one character of syntax gone
            {
                const size_t nAt = n ? s.find_first_of("{}();:[]=,*/", _Below(n)) : std::string::npos;
                if (nAt != std::string::npos)
                    s.erase(nAt, 1);
                break;
            }
            default:   // a character that matters, or any byte
            {
                static const char s_acSyntax[] = "{}();:[]=,*/\"'\\#.\x80\xff\t";
                s.insert(_Below(n + 1), 1,
                         _Below(4) ? s_acSyntax[_Below(sizeof(s_acSyntax) - 1)] : static_cast<char>(_random()));
                break;
            }
            }
        }
        return s;
    }

private:
    size_t _Below(size_t arg_n) { return arg_n ? static_cast<size_t>(_random() % arg_n) : 0; }

    std::mt19937 _random;
};

}   // namespace

TEST(EffectParserFuzz, MutatedSourcesNeverThrowOrCrashTheRuntime)
{
    const std::vector<std::string> vSeeds = Seeds();
    ASSERT_GE(vSeeds.size(), 9u) << "the effect sources are read from the source tree";
    const uint32_t nIterations = Setting("NORVANE_FUZZ_ITERATIONS", 800);
    OZTextMutator mutator(Setting("NORVANE_FUZZ_SEED", 20240601) + 5);
    CGcontext cgContext = cgCreateContext();
    ASSERT_NE(cgContext, nullptr);
    uint32_t nParsed = 0;
    for (uint32_t i = 0; i < nIterations; ++i)
    {
        const std::string sSource = mutator.Mutate(vSeeds[i % vSeeds.size()], vSeeds[(i * 7 + 3) % vSeeds.size()]);
        CGeffect cgEffect = nullptr;
        ASSERT_NO_THROW(cgEffect = cgCreateEffect(cgContext, sSource.c_str(), nullptr)) << i;
        if (!cgEffect)
        {
            ASSERT_NE(cgGetLastListing(cgContext), nullptr) << i;
            continue;
        }
        ++nParsed;
        ASSERT_NO_THROW(OZTestEffectUse::UseEverything(cgEffect, "g_sBufferVSPhong")) << i;
        cgDestroyEffect(cgEffect);
    }
    cgDestroyContext(cgContext);
    // Most mutations leave a source that still reads: the walk past the parser must be reached.
    EXPECT_GT(nParsed, nIterations / 10);
}
