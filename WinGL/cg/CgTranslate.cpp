// Writes one program of an effect in the language of its profile: only what the entry function
// reaches (the functions it calls, the buffers and samplers they use), so programs of one source
// never collide in their registers. Buffers become constant buffers at their slot from shader
// model 4 on, and constant registers (every member starting a register) below it; matrices are
// read by rows, as the program uploads them.
#include "WinGL/cg/CgInternal.h"
#include "WinGL/cg/CgScanner.h"

#include <map>
#include <set>

namespace {

struct PROFILE
{
    CGprofile eProfile;
    const char* pszName;
    CgApi eApi;
};

// The lookups below search this table from the top, by enum or by name. A profile's enum, name and
// API are paired only here, so a new row serves all of them at once.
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

// The distinct words of a text. They are matched by spelling alone: a local variable spelled like
// a buffer member counts as a use of that buffer.
std::set<std::string> Identifiers(const std::string& arg_s)
{
    std::set<std::string> s;
    CgForEachWord(arg_s, [&](size_t arg_nPos, size_t arg_nLength) { s.insert(arg_s.substr(arg_nPos, arg_nLength)); });
    return s;
}

// The rows of a matrix type name ("float4x3" gives 4), or 0 for another name.
int MatrixRows(const std::string& arg_sWord)
{
    for (const char* pszBase : {"float", "half", "int"})
    {
        const size_t n = std::char_traits<char>::length(pszBase);
        // The exact length is tested first, so the three characters indexed after the base name
        // exist. For "float4x3" n is 5: '4' at 5, 'x' at 6 and '3' at 7.
        if (arg_sWord.size() == n + 3 && arg_sWord.compare(0, n, pszBase) == 0 && arg_sWord[n] >= '1' &&
            arg_sWord[n] <= '4' && arg_sWord[n + 1] == 'x' && arg_sWord[n + 2] >= '1' && arg_sWord[n + 2] <= '4')
            return arg_sWord[n] - '0';
    }
    return 0;
}

// Registers a member takes when each starts a register: rows of a matrix (read by rows), array
// length, else 1. An array length past any register file counts as that file.
int RegisterCount(const std::string& arg_sMember)
{
    int nRows = 1;
    CgForEachWord(arg_sMember, [&](size_t arg_nPos, size_t arg_nLength) {
        const int n = MatrixRows(arg_sMember.substr(arg_nPos, arg_nLength));
        // Once a word has given more than one row, later words no longer count.
        if (n && nRows == 1)
            nRows = n;
    });
    const size_t nBracket = arg_sMember.find('[');
    if (nBracket != std::string::npos)
    {
        // "float4x4 m[60]" takes 4 * 60 = 240 registers. The length multiplies only when ']'
        // follows it; otherwise the member counts its rows alone. The cap of 4096 also keeps the
        // product small, at most 4 * 4096 = 16384.
        CgScanner oScan(arg_sMember, nBracket + 1);
        uint32_t nLength = 0;
        const bool bFits = oScan.Number(4096, nLength);
        if (oScan.Take(']'))
            nRows *= static_cast<int>(bFits ? nLength : 4096);
    }
    return nRows;
}

// Cuts a buffer body at its semicolons: "float4x4 a; float b[2];" gives "float4x4 a" and "float
// b[2]". Text after the last semicolon is dropped, and so are pieces of blanks only.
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
        // Leading blanks must go because RowMajor looks for the type at position 0.
        const size_t b = s.find_first_not_of(" \t\r\n");
        if (b != std::string::npos)
            vs.push_back(s.substr(b));
    }
    return vs;
}

// "float4x4 m" becomes "row_major float4x4 m". One length serves all float matrices, since their
// names all have eight characters, and the word test refuses a longer name that merely begins like
// one. A member that starts with anything else, such as a qualifier, comes back unchanged.
std::string RowMajor(const std::string& arg_sMember)
{
    const size_t n = std::char_traits<char>::length("float4x4");
    const bool bMatrix = arg_sMember.size() >= n && MatrixRows(arg_sMember.substr(0, n)) &&
                         arg_sMember.compare(0, 5, "float") == 0 && CgIsWordAt(arg_sMember, 0, n);
    return bMatrix ? "row_major " + arg_sMember : arg_sMember;
}

// "tex2D(s," and "texCUBE(s," become "s_tex.Sample(s,".
std::string TextureObjectCalls(const std::string& arg_s)
{
    std::string sOut;
    // Everything before nCopied has already been written or replaced. The final append adds the
    // rest, so a text without such calls comes back as it was.
    size_t nCopied = 0;
    CgForEachWord(arg_s, [&](size_t arg_nPos, size_t arg_nLength) {
        // Words before nCopied belong to a call already rewritten, such as its sampler name, and
        // must not be handled twice.
        if (arg_nPos < nCopied || (arg_s.compare(arg_nPos, arg_nLength, "tex2D") != 0 &&
                                   arg_s.compare(arg_nPos, arg_nLength, "texCUBE") != 0))
            return;
        CgScanner oScan(arg_s, arg_nPos + arg_nLength);
        std::string sSampler;
        // Only a plain name followed by a comma can be turned into a texture and sampler pair; any
        // other first argument leaves the call as written.
        if (!oScan.Take('(') || !oScan.Word(sSampler) || !oScan.Take(','))
            return;
        sOut.append(arg_s, nCopied, arg_nPos - nCopied);
        sOut += sSampler + "_tex.Sample(" + sSampler + ",";
        // Copying resumes right after the comma, not after the closing bracket, so a tex2D nested
        // in the coordinates is still visited and rewritten.
        nCopied = oScan.Pos();
    });
    sOut.append(arg_s, nCopied, std::string::npos);
    return sOut;
}

}   // namespace

CgApi CgProfileApi(CGprofile arg_eProfile)
{
    for (const PROFILE& r : s_aProfiles)
        if (r.eProfile == arg_eProfile)
            return r.eApi;
    return CgApi::None;
}

// The name must match in full and in case; anything else gives CG_PROFILE_UNKNOWN.
CGprofile CgProfileFromName(const std::string& arg_sName)
{
    for (const PROFILE& r : s_aProfiles)
        if (arg_sName == r.pszName)
            return r.eProfile;
    return CG_PROFILE_UNKNOWN;
}

// Returns a string literal in both cases, never null, so the caller must not free it.
extern "C" const char* cgGetProfileString(CGprofile arg_eProfile)
{
    for (const PROFILE& r : s_aProfiles)
        if (r.eProfile == arg_eProfile)
            return r.pszName;
    return "unknown";
}

// Fills the program's sCode and vParameters from the source of its effect. A missing entry
// function is found before anything in the program is changed, so after that failure a later call
// starts afresh.
bool CgTranslate(_CGprogram& arg_rProgram, std::string& arg_rsError)
{
    // A second run would append every parameter again.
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
    // Work list of item indices, starting with the entry. A function may be queued several times
    // before it is handled; the insert into setReached lets only the first through, which also
    // ends the walk for functions that call each other.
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
    // The level_9_1 profiles are D3D11 in the table, so they get cbuffer blocks too.
    const bool bSM4 = eApi == CgApi::D3D11 || eApi == CgApi::D3D10;
    const bool bVertex = arg_rProgram.eDomain == CG_VERTEX_DOMAIN;
    std::string sCode;
    _CGparameter* pLast = nullptr;
    int nRegister = 0;
    // Chains the parameters through pNext in the order they are added, while vParameters owns
    // them. The raw pointers stay valid when the vector grows, because only the unique_ptr objects
    // move.
    auto Add = [&](std::unique_ptr<_CGparameter> p) {
        p->pProgram = &arg_rProgram;
        if (pLast)
            pLast->pNext = p.get();
        pLast = p.get();
        arg_rProgram.vParameters.push_back(std::move(p));
    };
    // A pair's first value tells a buffer (0) from a sampler, its second is the index in that
    // list. This order fixes both the parameter chain and, below shader model 4, the register
    // numbers.
    for (const auto& rOrder : rSource.vOrder)
    {
        if (rOrder.first == 0)
        {
            const CGSOURCEBUFFER& rBuffer = rSource.vBuffers[rOrder.second];
            // Naming the buffer or any one member is enough, and then the whole buffer is written,
            // so its members keep the places the declaration gives them.
            bool bUsed = setUsed.count(rBuffer.sName) != 0;
            for (const std::string& s : rBuffer.vsMembers)
                bUsed = bUsed || setUsed.count(s) != 0;
            if (!bUsed)
                continue;
            std::unique_ptr<_CGparameter> p(new _CGparameter);
            p->sName = rBuffer.sName;
            p->nBufferIndex = rBuffer.nIndex;
            // The first constant register of this buffer. Only the branch below shader model 4
            // advances the counter, so with cbuffer blocks it stays 0.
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
                // The counter runs on from buffer to buffer. Members float4x4 a, float4 b and
                // float c[2], starting at 0, get c0, c4 and c5, and the next buffer starts at c7.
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
            // The unit numbers both registers: sampler s at unit 2 gives s_tex at t2 and s at s2.
            const std::string sUnit = std::to_string(rSampler.nUnit);
            // The texture-object form for every Direct3D profile: the system compiler may know no
            // tex2D.
            sCode += std::string(rSampler.bCube ? "TextureCube " : "Texture2D ") + rSampler.sName +
                     "_tex : register(t" + sUnit + ");\nSamplerState " + rSampler.sName + " : register(s" + sUnit +
                     ");\n";
            Add(std::move(p));
        }
    }

    // Items keep their source order, because HLSL wants a name declared before its use. Structs
    // and uniforms are written whether used or not, functions only when reached.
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
    // Runs on the joined text, where the s_tex names it produces have been declared by the sampler
    // loop above.
    sCode = TextureObjectCalls(sCode);
    if (!bSM4)
    {
        // The SV_ semantics belong to shader model 4 and later; the older profiles know these two
        // as POSITION and COLOR.
        sCode = CgReplaceWord(sCode, "SV_Position", "POSITION");
        sCode = CgReplaceWord(sCode, "SV_Target", "COLOR");
    }
    (void)bVertex;
    arg_rProgram.sCode = sCode;
    arg_rProgram.bTranslated = true;
    return true;
}
