// The effect-file format: HLSL-style declarations at the top level, each read as one statement.
//   cbuffer NAME : BUFFER[n] { members };        a constant buffer at the program's slot n
//   sampler2D NAME : TEXUNITn;  samplerCUBE ...  a sampler of texture unit n
//   TYPE NAME = VALUE;                            a uniform with its fixed value
//   struct NAME { ... };                          a structure
//   TYPE NAME(ARGUMENTS) [: SEMANTIC] { ... }     a function
//   technique NAME { pass [NAME] { VertexProgram = compile PROFILE ENTRY();
//                                  FragmentProgram = compile PROFILE ENTRY(); } }
// Comments are // and /* */. Statements are read by CgScanner: no pattern matching that recurses
// over a source's length.
#include "WinGL/cg/CgInternal.h"
#include "WinGL/cg/CgScanner.h"

#include <cstring>

namespace {

std::string Trim(const std::string& arg_s)
{
    size_t b = 0, e = arg_s.size();
    while (b < e && CgIsSpace(arg_s[b]))
        ++b;
    while (e > b && CgIsSpace(arg_s[e - 1]))
        --e;
    return arg_s.substr(b, e - b);
}

// Skips white space and comments; false at an unterminated comment.
bool SkipSpace(const char*& p, int& arg_rnLine)
{
    for (;;)
    {
        while (*p && CgIsSpace(*p))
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

std::string Error(int arg_nLine, const std::string& arg_sText)
{
    return "(" + std::to_string(arg_nLine) + ") : error: " + arg_sText;
}

// The names declared in a member list ("float4x4 a; float b[2] : X;" gives a, b): the last name
// of each declaration before its array size and semantic.
std::vector<std::string> MemberNames(const std::string& arg_sBody)
{
    std::vector<std::string> vs;
    size_t nStart = 0;
    for (size_t i = 0; i < arg_sBody.size(); ++i)
    {
        if (arg_sBody[i] != ';')
            continue;
        std::string sDeclaration = arg_sBody.substr(nStart, i - nStart);
        nStart = i + 1;
        // Without its semantic and its array size.
        const size_t nColon = sDeclaration.find(':');
        if (nColon != std::string::npos)
            sDeclaration.erase(nColon);
        const size_t nBracket = sDeclaration.find('[');
        if (nBracket != std::string::npos)
            sDeclaration.erase(nBracket);
        size_t e = sDeclaration.size();
        while (e > 0 && CgIsSpace(sDeclaration[e - 1]))
            --e;
        size_t b = e;
        while (b > 0 && CgIsWordChar(sDeclaration[b - 1]))
            --b;
        if (b < e && CgIsWordStart(sDeclaration[b]))
            vs.push_back(sDeclaration.substr(b, e - b));
    }
    return vs;
}

// "technique NAME { pass [NAME] { VertexProgram = compile PROFILE ENTRY(); FragmentProgram = ...; } }"
bool ParseTechnique(const std::string& arg_s, CGSOURCETECHNIQUE& arg_rTechnique)
{
    CgScanner oScan(arg_s);
    if (!oScan.Keyword("technique") || !oScan.Word(arg_rTechnique.sName) || !oScan.Take('{'))
        return false;
    while (!oScan.AtEnd())
    {
        std::string sWord;
        if (!oScan.Word(sWord))
        {
            oScan.SetPos(oScan.Pos() + 1);
            continue;
        }
        if (sWord == "pass")
        {
            const size_t nAfter = oScan.Pos();
            std::string sName;
            oScan.Word(sName);
            if (oScan.Take('{'))
                arg_rTechnique.bPass = true;
            else
                oScan.SetPos(nAfter);
            continue;
        }
        if (sWord != "VertexProgram" && sWord != "FragmentProgram")
            continue;
        const size_t nAfter = oScan.Pos();
        std::string sProfile, sEntry;
        if (!oScan.Take('=') || !oScan.Keyword("compile") || !oScan.Word(sProfile) || !oScan.Word(sEntry) ||
            !oScan.Take('(') || !oScan.Take(')') || !oScan.Take(';'))
        {
            oScan.SetPos(nAfter);
            continue;
        }
        (sWord == "VertexProgram" ? arg_rTechnique.sVertexProfile : arg_rTechnique.sFragmentProfile) = sProfile;
        (sWord == "VertexProgram" ? arg_rTechnique.sVertexEntry : arg_rTechnique.sFragmentEntry) = sEntry;
    }
    return true;
}

// "cbuffer NAME : BUFFER[n] { members };" with n from 0 to 15.
bool ParseBuffer(const std::string& arg_s, CGSOURCEBUFFER& arg_rBuffer)
{
    CgScanner oScan(arg_s);
    uint32_t nIndex = 0;
    if (!oScan.Keyword("cbuffer") || !oScan.Word(arg_rBuffer.sName) || !oScan.Take(':') || !oScan.Keyword("BUFFER") ||
        !oScan.Take('[') || !oScan.Number(15, nIndex) || !oScan.Take(']') || !oScan.Take('{'))
        return false;
    const size_t nBodyStart = oScan.Pos();
    const size_t nBodyEnd = arg_s.rfind('}');
    if (nBodyEnd == std::string::npos || nBodyEnd < nBodyStart)
        return false;
    oScan.SetPos(nBodyEnd + 1);
    if (!oScan.Take(';') || !oScan.AtEnd())
        return false;
    arg_rBuffer.nIndex = static_cast<int>(nIndex);
    arg_rBuffer.sBody = arg_s.substr(nBodyStart, nBodyEnd - nBodyStart);
    arg_rBuffer.vsMembers = MemberNames(arg_rBuffer.sBody);
    return true;
}

// "sampler2D NAME : TEXUNITn;" (or samplerCUBE); false with the message.
bool ParseSampler(const std::string& arg_s, CGSOURCESAMPLER& arg_rSampler, std::string& arg_rsMessage)
{
    CgScanner oScan(arg_s);
    std::string sKind;
    oScan.Word(sKind);
    arg_rSampler.bCube = sKind == "samplerCUBE";
    if (!oScan.Word(arg_rSampler.sName) || !oScan.Take(':') || !oScan.Word(arg_rSampler.sSemantic) ||
        !oScan.Take(';') || !oScan.AtEnd())
    {
        arg_rsMessage = "a sampler needs a name and a TEXUNIT";
        return false;
    }
    const std::string& sSemantic = arg_rSampler.sSemantic;
    uint32_t nUnit = 0;
    CgScanner oUnit(sSemantic, 7);
    if (sSemantic.compare(0, 7, "TEXUNIT") != 0 || !oUnit.Number(15, nUnit) || oUnit.Pos() != sSemantic.size())
    {
        // Long digit strings are cut in the message.
        arg_rsMessage = "unknown sampler semantic " + sSemantic.substr(0, 40);
        return false;
    }
    arg_rSampler.nUnit = static_cast<int>(nUnit);
    return true;
}

// A function: only names and blanks before its first '(', which comes before its body and any
// '='; the name is the last name before the '('.
bool FunctionName(const std::string& arg_s, std::string& arg_rsName)
{
    const size_t nParen = arg_s.find('(');
    const size_t nBrace = arg_s.find('{');
    const size_t nEquals = arg_s.find('=');
    if (nParen == std::string::npos || nBrace == std::string::npos || nParen > nBrace ||
        (nEquals != std::string::npos && nEquals < nParen))
        return false;
    size_t nWords = 0;
    CgScanner oScan(arg_s);
    std::string sWord;
    while (oScan.Word(sWord))
        ++nWords;
    // A return type (one name at least) and the function's name.
    if (nWords < 2 || oScan.Peek() != '(' || oScan.Pos() != nParen)
        return false;
    arg_rsName = sWord;
    return true;
}

// A uniform: "TYPE NAME [ARRAY] = VALUE;" or "TYPE NAME [ARRAY];".
bool UniformName(const std::string& arg_s, std::string& arg_rsName)
{
    CgScanner oScan(arg_s);
    std::string sType;
    if (!oScan.Word(sType) || !oScan.Word(arg_rsName))
        return false;
    if (oScan.Take('['))
    {
        const size_t nClose = arg_s.find(']', oScan.Pos());
        if (nClose == std::string::npos)
            return false;
        oScan.SetPos(nClose + 1);
    }
    return oScan.Take('=') || oScan.Take(';');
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
            arg_rsError = Error(nLine, "unterminated comment");
            return false;
        }
        if (!*p)
            break;
        // One statement, its comments each kept as one blank: nothing after this sees a comment.
        const int nStart = nLine;
        std::string sStatement;
        int nDepth = 0;
        bool bEnded = false;
        while (*p && !bEnded)
        {
            if (p[0] == '/' && (p[1] == '/' || p[1] == '*'))
            {
                if (!SkipSpace(p, nLine))
                    break;
                sStatement += ' ';
                continue;
            }
            const char c = *p++;
            sStatement += c;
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
            arg_rsError = Error(nStart, "unbalanced braces or missing ';'");
            return false;
        }
        sStatement = Trim(sStatement);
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

        CgScanner oScan(sStatement);
        std::string sWord;
        oScan.Word(sWord);
        if (sWord == "technique")
        {
            CGSOURCETECHNIQUE oTechnique;
            if (!ParseTechnique(sStatement, oTechnique))
            {
                arg_rsError = Error(nStart, "technique without a name");
                return false;
            }
            arg_rSource.vTechniques.push_back(oTechnique);
        }
        else if (sWord == "cbuffer")
        {
            CGSOURCEBUFFER oBuffer;
            if (!ParseBuffer(sStatement, oBuffer))
            {
                arg_rsError = Error(nStart, "cbuffer needs a name and BUFFER[0..15]");
                return false;
            }
            arg_rSource.vOrder.emplace_back(0, static_cast<int>(arg_rSource.vBuffers.size()));
            arg_rSource.vBuffers.push_back(oBuffer);
        }
        else if (sWord == "sampler2D" || sWord == "samplerCUBE")
        {
            CGSOURCESAMPLER oSampler;
            std::string sMessage;
            if (!ParseSampler(sStatement, oSampler, sMessage))
            {
                arg_rsError = Error(nStart, sMessage);
                return false;
            }
            arg_rSource.vOrder.emplace_back(1, static_cast<int>(arg_rSource.vSamplers.size()));
            arg_rSource.vSamplers.push_back(oSampler);
        }
        else if (sWord == "struct")
        {
            std::string sName;
            if (!oScan.Word(sName))
            {
                arg_rsError = Error(nStart, "struct without a name");
                return false;
            }
            arg_rSource.vItems.push_back(CGSOURCEITEM{CGSOURCEITEM::kStruct, sName, sStatement});
        }
        else
        {
            std::string sName;
            if (FunctionName(sStatement, sName))
                arg_rSource.vItems.push_back(CGSOURCEITEM{CGSOURCEITEM::kFunction, sName, sStatement});
            else if (UniformName(sStatement, sName))
                arg_rSource.vItems.push_back(CGSOURCEITEM{CGSOURCEITEM::kUniform, sName, sStatement});
            else
            {
                arg_rsError = Error(nStart, "unexpected '" + sStatement.substr(0, 40) + "'");
                return false;
            }
        }
    }
    return true;
}
