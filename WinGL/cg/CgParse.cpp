// The effect-file format: HLSL-style declarations at the top level, each read as one statement.
//   cbuffer NAME : BUFFER[n] { members };        a constant buffer at the program's slot n
//   sampler2D NAME : TEXUNITn;  samplerCUBE ...  a sampler of texture unit n
//   TYPE NAME = VALUE;                            a uniform with its fixed value
//   struct NAME { ... };                          a structure
//   TYPE NAME(ARGUMENTS) [: SEMANTIC] { ... }     a function
//   technique NAME { pass [NAME] { VertexProgram = compile PROFILE ENTRY();
//                                  FragmentProgram = compile PROFILE ENTRY(); } }
// Comments are // and /* */.
#include "WinGL/cg/CgInternal.h"

#include <cctype>
#include <cstring>
#include <regex>

namespace {

std::string Trim(const std::string& arg_s)
{
    size_t b = 0, e = arg_s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(arg_s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(arg_s[e - 1])))
        --e;
    return arg_s.substr(b, e - b);
}

// Skips white space and comments; false at an unterminated comment.
bool SkipSpace(const char*& p, int& arg_rnLine)
{
    for (;;)
    {
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
        {
            if (*p == '\n')
                ++arg_rnLine;
            ++p;
        }
        if (p[0] == '/' && p[1] == '/')
        {
            while (*p && *p != '\n')
                ++p;
            continue;
        }
        if (p[0] == '/' && p[1] == '*')
        {
            const char* pEnd = std::strstr(p + 2, "*/");
            if (!pEnd)
                return false;
            for (; p < pEnd; ++p)
                if (*p == '\n')
                    ++arg_rnLine;
            p = pEnd + 2;
            continue;
        }
        return true;
    }
}

std::string FirstWord(const std::string& arg_s)
{
    size_t i = 0;
    while (i < arg_s.size() && (std::isalnum(static_cast<unsigned char>(arg_s[i])) || arg_s[i] == '_'))
        ++i;
    return arg_s.substr(0, i);
}

// The names declared in a member list ("float4x4 a; float b[2];" gives a, b).
std::vector<std::string> MemberNames(const std::string& arg_sBody)
{
    std::vector<std::string> vs;
    static const std::regex s_re(R"(([A-Za-z_]\w*)\s*(\[[^\]]*\])?\s*(:\s*\w+\s*)?;)");
    for (std::sregex_iterator it(arg_sBody.begin(), arg_sBody.end(), s_re), end; it != end; ++it)
        vs.push_back((*it)[1]);
    return vs;
}

bool ParseTechnique(const std::string& arg_s, CGSOURCETECHNIQUE& arg_rTechnique)
{
    static const std::regex s_reName(R"(^technique\s+(\w+)\s*\{)");
    std::smatch m;
    if (!std::regex_search(arg_s, m, s_reName))
        return false;
    arg_rTechnique.sName = m[1];
    static const std::regex s_rePass(R"(\bpass\b\s*\w*\s*\{)");
    arg_rTechnique.bPass = std::regex_search(arg_s, s_rePass);
    static const std::regex s_reProgram(
        R"((VertexProgram|FragmentProgram)\s*=\s*compile\s+(\w+)\s+(\w+)\s*\(\s*\)\s*;)");
    for (std::sregex_iterator it(arg_s.begin(), arg_s.end(), s_reProgram), end; it != end; ++it)
    {
        if ((*it)[1] == "VertexProgram")
        {
            arg_rTechnique.sVertexProfile = (*it)[2];
            arg_rTechnique.sVertexEntry = (*it)[3];
        }
        else
        {
            arg_rTechnique.sFragmentProfile = (*it)[2];
            arg_rTechnique.sFragmentEntry = (*it)[3];
        }
    }
    return true;
}

}   // namespace

bool CgParse(const char* arg_pszText, CGSOURCE& arg_rSource, std::string& arg_rsError)
{
    const char* p = arg_pszText ? arg_pszText : "";
    int nLine = 1;
    for (;;)
    {
        if (!SkipSpace(p, nLine))
        {
            arg_rsError = "(" + std::to_string(nLine) + ") : error: unterminated comment";
            return false;
        }
        if (!*p)
            break;
        const int nStart = nLine;
        const char* pStart = p;
        int nDepth = 0;
        bool bEnded = false;
        while (*p && !bEnded)
        {
            if (p[0] == '/' && (p[1] == '/' || p[1] == '*'))
            {
                if (!SkipSpace(p, nLine))
                    break;
                continue;
            }
            const char c = *p++;
            if (c == '\n')
                ++nLine;
            else if (c == '{')
                ++nDepth;
            else if (c == '}')
            {
                if (--nDepth < 0)
                    break;
                if (nDepth == 0)
                    bEnded = true;
            }
            else if (c == ';' && nDepth == 0)
                bEnded = true;
        }
        if (!bEnded)
        {
            arg_rsError = "(" + std::to_string(nStart) + ") : error: unbalanced braces or missing ';'";
            return false;
        }
        std::string sStatement = Trim(std::string(pStart, p));
        // A declaration that ends with a brace may be followed by its ';'.
        const char* pAfter = p;
        int nAfter = nLine;
        if (SkipSpace(pAfter, nAfter) && *pAfter == ';' && sStatement.back() == '}')
        {
            p = pAfter + 1;
            nLine = nAfter;
        }
        if (sStatement.back() == '}')
            sStatement += ";";

        const std::string sWord = FirstWord(sStatement);
        std::smatch m;
        if (sWord == "technique")
        {
            CGSOURCETECHNIQUE oTechnique;
            if (!ParseTechnique(sStatement, oTechnique))
            {
                arg_rsError = "(" + std::to_string(nStart) + ") : error: technique without a name";
                return false;
            }
            arg_rSource.vTechniques.push_back(oTechnique);
        }
        else if (sWord == "cbuffer")
        {
            static const std::regex s_re(R"(^cbuffer\s+(\w+)\s*:\s*BUFFER\s*\[\s*(\d+)\s*\]\s*\{([\s\S]*)\}\s*;$)");
            if (!std::regex_match(sStatement, m, s_re) || std::stoi(m[2]) > 15)
            {
                arg_rsError = "(" + std::to_string(nStart) + ") : error: cbuffer needs a name and BUFFER[0..15]";
                return false;
            }
            CGSOURCEBUFFER oBuffer;
            oBuffer.sName = m[1];
            oBuffer.nIndex = std::stoi(m[2]);
            oBuffer.sBody = m[3];
            oBuffer.vsMembers = MemberNames(oBuffer.sBody);
            arg_rSource.vOrder.emplace_back(0, static_cast<int>(arg_rSource.vBuffers.size()));
            arg_rSource.vBuffers.push_back(oBuffer);
        }
        else if (sWord == "sampler2D" || sWord == "samplerCUBE")
        {
            static const std::regex s_re(R"(^(sampler2D|samplerCUBE)\s+(\w+)\s*:\s*(\w+)\s*;$)");
            static const std::regex s_reUnit(R"(TEXUNIT([0-9]+))");
            if (!std::regex_match(sStatement, m, s_re))
            {
                arg_rsError = "(" + std::to_string(nStart) + ") : error: a sampler needs a name and a TEXUNIT";
                return false;
            }
            CGSOURCESAMPLER oSampler;
            oSampler.bCube = m[1] == "samplerCUBE";
            oSampler.sName = m[2];
            oSampler.sSemantic = m[3];
            std::smatch mUnit;
            if (!std::regex_match(oSampler.sSemantic, mUnit, s_reUnit) || std::stoi(mUnit[1]) > 15)
            {
                arg_rsError =
                    "(" + std::to_string(nStart) + ") : error: unknown sampler semantic " + oSampler.sSemantic;
                return false;
            }
            oSampler.nUnit = std::stoi(mUnit[1]);
            arg_rSource.vOrder.emplace_back(1, static_cast<int>(arg_rSource.vSamplers.size()));
            arg_rSource.vSamplers.push_back(oSampler);
        }
        else if (sWord == "struct")
        {
            static const std::regex s_re(R"(^struct\s+(\w+))");
            if (!std::regex_search(sStatement, m, s_re))
            {
                arg_rsError = "(" + std::to_string(nStart) + ") : error: struct without a name";
                return false;
            }
            arg_rSource.vItems.push_back(CGSOURCEITEM{CGSOURCEITEM::kStruct, m[1], sStatement});
        }
        else
        {
            const size_t nParen = sStatement.find('(');
            const size_t nBrace = sStatement.find('{');
            const size_t nEquals = sStatement.find('=');
            static const std::regex s_reFunction(R"(^[\w\s]+?\b(\w+)\s*\()");
            static const std::regex s_reUniform(R"(^\w+\s+(\w+)\s*(\[[^\]]*\])?\s*(=|;))");
            if (nParen != std::string::npos && nBrace != std::string::npos && nParen < nBrace &&
                (nEquals == std::string::npos || nParen < nEquals) && std::regex_search(sStatement, m, s_reFunction))
                arg_rSource.vItems.push_back(CGSOURCEITEM{CGSOURCEITEM::kFunction, m[1], sStatement});
            else if (std::regex_search(sStatement, m, s_reUniform))
                arg_rSource.vItems.push_back(CGSOURCEITEM{CGSOURCEITEM::kUniform, m[1], sStatement});
            else
            {
                arg_rsError = "(" + std::to_string(nStart) + ") : error: unexpected '" + sStatement.substr(0, 40) + "'";
                return false;
            }
        }
    }
    return true;
}
