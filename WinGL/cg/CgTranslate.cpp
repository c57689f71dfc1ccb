// Writes one program of an effect in the language of its profile: only what the entry function
// reaches (the functions it calls, the buffers and samplers they use), so programs of one source
// never collide in their registers. Buffers become constant buffers at their slot from shader
// model 4 on, and constant registers (every member starting a register) below it; matrices are
// read by rows, as the program uploads them.
#include "WinGL/cg/CgInternal.h"

#include <map>
#include <regex>
#include <set>

namespace {

struct PROFILE
{
    CGprofile eProfile;
    const char* pszName;
    CgApi eApi;
};

const PROFILE s_aProfiles[] = {
    {CG_PROFILE_VS_5_0, "vs_5_0", CgApi::D3D11},
    {CG_PROFILE_PS_5_0, "ps_5_0", CgApi::D3D11},
    {CG_PROFILE_VS_4_0, "vs_4_0", CgApi::D3D11},
    {CG_PROFILE_PS_4_0, "ps_4_0", CgApi::D3D11},
    {CG_PROFILE_VS_4_0_LEVEL_9_1, "vs_4_0_level_9_1", CgApi::D3D11},
    {CG_PROFILE_PS_4_0_LEVEL_9_1, "ps_4_0_level_9_1", CgApi::D3D11},
    {CG_PROFILE_VS_3_0, "vs_3_0", CgApi::D3D9},
    {CG_PROFILE_PS_3_0, "ps_3_0", CgApi::D3D9},
    {CG_PROFILE_VS_2_0, "vs_2_0", CgApi::D3D9},
    {CG_PROFILE_PS_2_0, "ps_2_0", CgApi::D3D9},
    {CG_PROFILE_GLSLV, "glslv", CgApi::GL},
    {CG_PROFILE_GLSLF, "glslf", CgApi::GL},
    // Known, but not built by this runtime: techniques using them never validate.
    {CG_PROFILE_GP4VP, "gp4vp", CgApi::None},
    {CG_PROFILE_GP4FP, "gp4fp", CgApi::None},
    {CG_PROFILE_ARBVP1, "arbvp1", CgApi::None},
    {CG_PROFILE_ARBFP1, "arbfp1", CgApi::None},
};

std::set<std::string> Identifiers(const std::string& arg_s)
{
    std::set<std::string> s;
    static const std::regex s_re(R"([A-Za-z_]\w*)");
    for (std::sregex_iterator it(arg_s.begin(), arg_s.end(), s_re), end; it != end; ++it)
        s.insert(it->str());
    return s;
}

// Registers a member takes when each starts a register: rows of a matrix (read by rows), array
// length, else 1.
int RegisterCount(const std::string& arg_sMember)
{
    static const std::regex s_reMatrix(R"(\b(float|half|int)([1-4])x([1-4])\b)");
    static const std::regex s_reArray(R"(\[\s*(\d+)\s*\])");
    std::smatch m;
    int nRows = 1;
    if (std::regex_search(arg_sMember, m, s_reMatrix))
        nRows = std::stoi(m[2]);
    if (std::regex_search(arg_sMember, m, s_reArray))
        nRows *= std::stoi(m[1]);
    return nRows;
}

std::vector<std::string> Members(const std::string& arg_sBody)
{
    std::vector<std::string> vs;
    size_t nStart = 0;
    for (size_t i = 0; i < arg_sBody.size(); ++i)
    {
        if (arg_sBody[i] != ';')
            continue;
        std::string s = arg_sBody.substr(nStart, i - nStart);
        nStart = i + 1;
        const size_t b = s.find_first_not_of(" \t\r\n");
        if (b != std::string::npos)
            vs.push_back(s.substr(b));
    }
    return vs;
}

std::string RowMajor(const std::string& arg_sMember)
{
    static const std::regex s_reMatrix(R"(^(float[1-4]x[1-4]))");
    return std::regex_replace(arg_sMember, s_reMatrix, "row_major $1");
}

std::string ReplaceWord(const std::string& arg_s, const std::string& arg_sFrom, const std::string& arg_sTo)
{
    return std::regex_replace(arg_s, std::regex("\\b" + arg_sFrom + "\\b"), arg_sTo);
}

}   // namespace

CgApi CgProfileApi(CGprofile arg_eProfile)
{
    for (const PROFILE& r : s_aProfiles)
        if (r.eProfile == arg_eProfile)
            return r.eApi;
    return CgApi::None;
}

CGprofile CgProfileFromName(const std::string& arg_sName)
{
    for (const PROFILE& r : s_aProfiles)
        if (arg_sName == r.pszName)
            return r.eProfile;
    return CG_PROFILE_UNKNOWN;
}

extern "C" const char* cgGetProfileString(CGprofile arg_eProfile)
{
    for (const PROFILE& r : s_aProfiles)
        if (r.eProfile == arg_eProfile)
            return r.pszName;
    return "unknown";
}

bool CgTranslate(_CGprogram& arg_rProgram, std::string& arg_rsError)
{
    if (arg_rProgram.bTranslated)
        return true;
    const CGSOURCE& rSource = arg_rProgram.pEffect->oSource;
    std::map<std::string, size_t> mFunctions;
    for (size_t i = 0; i < rSource.vItems.size(); ++i)
        if (rSource.vItems[i].eKind == CGSOURCEITEM::kFunction)
            mFunctions[rSource.vItems[i].sName] = i;
    auto itEntry = mFunctions.find(arg_rProgram.sEntry);
    if (itEntry == mFunctions.end())
    {
        arg_rsError = "error: entry function '" + arg_rProgram.sEntry + "' not found";
        return false;
    }

    // The functions the entry reaches and every name they use.
    std::set<size_t> setReached;
    std::set<std::string> setUsed;
    std::vector<size_t> vPending{itEntry->second};
    while (!vPending.empty())
    {
        const size_t nItem = vPending.back();
        vPending.pop_back();
        if (!setReached.insert(nItem).second)
            continue;
        for (const std::string& s : Identifiers(rSource.vItems[nItem].sText))
        {
            setUsed.insert(s);
            auto it = mFunctions.find(s);
            if (it != mFunctions.end() && !setReached.count(it->second))
                vPending.push_back(it->second);
        }
    }

    const CgApi eApi = CgProfileApi(arg_rProgram.eProfile);
    const bool bSM4 = eApi == CgApi::D3D11 || eApi == CgApi::D3D10;
    const bool bVertex = arg_rProgram.eDomain == CG_VERTEX_DOMAIN;
    std::string sCode;
    _CGparameter* pLast = nullptr;
    int nRegister = 0;
    auto Add = [&](std::unique_ptr<_CGparameter> p) {
        p->pProgram = &arg_rProgram;
        if (pLast)
            pLast->pNext = p.get();
        pLast = p.get();
        arg_rProgram.vParameters.push_back(std::move(p));
    };
    for (const auto& rOrder : rSource.vOrder)
    {
        if (rOrder.first == 0)
        {
            const CGSOURCEBUFFER& rBuffer = rSource.vBuffers[rOrder.second];
            bool bUsed = setUsed.count(rBuffer.sName) != 0;
            for (const std::string& s : rBuffer.vsMembers)
                bUsed = bUsed || setUsed.count(s) != 0;
            if (!bUsed)
                continue;
            std::unique_ptr<_CGparameter> p(new _CGparameter);
            p->sName = rBuffer.sName;
            p->nBufferIndex = rBuffer.nIndex;
            p->nRegister = nRegister;
            if (bSM4)
            {
                sCode += "cbuffer " + rBuffer.sName + " : register(b" + std::to_string(rBuffer.nIndex) + ")\n{\n";
                for (const std::string& s : Members(rBuffer.sBody))
                    sCode += "    " + RowMajor(s) + ";\n";
                sCode += "};\n";
            }
            else
            {
                for (const std::string& s : Members(rBuffer.sBody))
                {
                    sCode += RowMajor(s) + " : register(c" + std::to_string(nRegister) + ");\n";
                    nRegister += RegisterCount(s);
                }
            }
            Add(std::move(p));
        }
        else
        {
            const CGSOURCESAMPLER& rSampler = rSource.vSamplers[rOrder.second];
            if (!setUsed.count(rSampler.sName))
                continue;
            std::unique_ptr<_CGparameter> p(new _CGparameter);
            p->sName = rSampler.sName;
            p->sSemantic = rSampler.sSemantic;
            p->nUnit = rSampler.nUnit;
            p->bCube = rSampler.bCube;
            const std::string sUnit = std::to_string(rSampler.nUnit);
            // The texture-object form for every Direct3D profile: the system compiler may know no
            // tex2D.
            sCode += std::string(rSampler.bCube ? "TextureCube " : "Texture2D ") + rSampler.sName +
                     "_tex : register(t" + sUnit + ");\nSamplerState " + rSampler.sName + " : register(s" + sUnit +
                     ");\n";
            Add(std::move(p));
        }
    }

    for (size_t i = 0; i < rSource.vItems.size(); ++i)
    {
        const CGSOURCEITEM& rItem = rSource.vItems[i];
        if (rItem.eKind == CGSOURCEITEM::kStruct)
            sCode += rItem.sText + "\n";
        else if (rItem.eKind == CGSOURCEITEM::kUniform)
            sCode += (rItem.sText.find('=') != std::string::npos ? "static const " : "static ") + rItem.sText + "\n";
        else if (setReached.count(i))
            sCode += rItem.sText + "\n";
    }
    static const std::regex s_reTex2D(R"(\btex2D\s*\(\s*(\w+)\s*,)");
    static const std::regex s_reTexCube(R"(\btexCUBE\s*\(\s*(\w+)\s*,)");
    sCode = std::regex_replace(sCode, s_reTex2D, "$1_tex.Sample($1,");
    sCode = std::regex_replace(sCode, s_reTexCube, "$1_tex.Sample($1,");
    if (!bSM4)
    {
        sCode = ReplaceWord(sCode, "SV_Position", "POSITION");
        sCode = ReplaceWord(sCode, "SV_Target", "COLOR");
    }
    (void)bVertex;
    arg_rProgram.sCode = sCode;
    arg_rProgram.bTranslated = true;
    return true;
}
