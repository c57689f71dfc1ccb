// Writes one program of an effect as GLSL 1.20 for the OpenGL profiles (glslv, glslf). The source
// is the common subset of Cg and HLSL the effects are written in; the program keeps its structs and
// functions and gets a main() that fills the entry's inputs and stores its outputs:
// - vertex inputs come from the fixed-function arrays by semantic (POSITION gl_Vertex, TEXCOORDn
//   gl_MultiTexCoordn, COLOR0 gl_Color, NORMAL gl_Normal), which glInterleavedArrays fills;
// - outputs and fragment inputs pass through varyings named after their semantic, the position
//   semantic through gl_Position, the fragment's colour through gl_FragColor;
// - a buffer becomes one vec4 array uniform named like the buffer, every member starting a
//   16-byte register (matrices one register per row), so its bytes upload with one call; members
//   read as expressions on the array. Matrices are read by rows, as the program uploads them:
//   mul(M, v) becomes v * M.
#include "WinGL/cg/CgInternal.h"
#include "WinGL/cg/CgScanner.h"

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace {

// One declaration of the form "TYPE NAME : SEMANTIC", used alike for struct members, buffer
// members and parameters. CgTranslateGLSL also builds nameless ones for a parameter or result that
// is not a struct; there the empty sName means the value itself rather than a member of it.
struct FIELD
{
    std::string sType;
    std::string sName;
    std::string sSemantic;   // upper case, without a trailing 0 for COLOR and TEXCOORD
};

std::string Upper(std::string arg_s)
{
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : arg_s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return arg_s;
}

// "COLOR" and "COLOR0" are one semantic, as are "TEXCOORD" and "TEXCOORD0"; SV_ names lose the prefix.
std::string Semantic(const std::string& arg_s)
{
    // Upper case comes first, so that the comparisons below hold for any spelling. The steps build
    // on one another: "SV_Target" becomes "SV_TARGET", then "TARGET", then "COLOR0", while
    // "TEXCOORD" becomes "TEXCOORD0" and "TEXCOORD3" stays as it is.
    std::string s = Upper(arg_s);
    if (s.compare(0, 3, "SV_") == 0)
        s = s.substr(3);
    if (s == "COLOR" || s == "TEXCOORD" || s == "NORMAL")
        s += "0";
    if (s == "TARGET" || s == "TARGET0")
        s = "COLOR0";
    return s;
}

bool IsPosition(const std::string& arg_sSemantic)
{
    // Semantic() adds no 0 to a bare POSITION, so both spellings can arrive here. SV_Position has
    // already lost its prefix by then.
    return arg_sSemantic == "POSITION" || arg_sSemantic == "POSITION0";
}

// Splits a struct body, buffer body or parameter list at the separator and reads each piece as one
// declaration. A piece that does not fit the form, such as one with an array size or an
// initialiser, is left out without a message; a caller that needs every member must compare
// counts, as CgTranslateGLSL does for buffers.
std::vector<FIELD> Fields(const std::string& arg_sBody, char arg_cSeparator)
{
    std::vector<FIELD> v;
    size_t nStart = 0;
    // The loop runs one step past the end, so the last piece is closed even when no separator
    // follows it, as in a parameter list. After a final ';' this yields a blank piece, which the
    // first Word() call turns away.
    for (size_t i = 0; i <= arg_sBody.size(); ++i)
    {
        if (i < arg_sBody.size() && arg_sBody[i] != arg_cSeparator)
            continue;
        const std::string s = arg_sBody.substr(nStart, i - nStart);
        nStart = i + 1;
        // "[in|uniform|const] TYPE NAME [: SEMANTIC]"
        CgScanner oScan(s);
        FIELD oField;
        std::string sFirst;
        if (!oScan.Word(sFirst))
            continue;
        const size_t nAfter = oScan.Pos();
        const bool bQualifier = sFirst == "in" || sFirst == "uniform" || sFirst == "const";
        // With "const float4 x" the type is float4 and the name x, and the qualifier is dropped.
        // If two words do not follow the qualifier, the scan goes back to just after the first
        // word and takes that word as the type.
        if (!(bQualifier && oScan.Word(oField.sType) && oScan.Word(oField.sName)))
        {
            // Without a qualifier ("const x" alone is a field x of type const).
            oScan.SetPos(nAfter);
            oField.sType = sFirst;
            if (!oScan.Word(oField.sName))
                continue;
        }
        std::string sSemantic;
        if (oScan.Take(':') && !oScan.Word(sSemantic))
            continue;
        // Text left over after the name and the semantic means the piece is more than a plain
        // declaration, so it is not recorded.
        if (!oScan.AtEnd())
            continue;
        oField.sSemantic = sSemantic.empty() ? std::string() : Semantic(sSemantic);
        v.push_back(oField);
    }
    return v;
}

int Components(const std::string& arg_sType)
{
    // The last character of the type gives the width: "float3" gives 3, while "float" ends in a
    // letter and gives 1. An empty type also counts as one component.
    const char c = arg_sType.empty() ? '1' : arg_sType.back();
    return c >= '1' && c <= '4' ? c - '0' : 1;
}

const char* Swizzle(int arg_nComponents)
{
    // Four components need no swizzle, so the last entry is empty. Widths outside 1 to 4 are sent
    // to entry 0, which is empty too, so the index stays within the table.
    static const char* const s_apsz[] = {"", ".x", ".xy", ".xyz", ""};
    return s_apsz[arg_nComponents < 1 || arg_nComponents > 4 ? 0 : arg_nComponents];
}

// Replaces whole words in a single pass; the text put in is not scanned again, so one replacement
// cannot set off another. With arg_bAfterDot false a name behind a '.' stays as it is, which keeps
// a struct member such as v.color apart from a buffer member called color.
std::string ReplaceWords(std::string arg_s, const std::map<std::string, std::string>& arg_mWords,
                         bool arg_bAfterDot = true)
{
    std::string sOut;
    size_t i = 0;
    while (i < arg_s.size())
    {
        const char c = arg_s[i];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            size_t j = i;
            while (j < arg_s.size() && (std::isalnum(static_cast<unsigned char>(arg_s[j])) || arg_s[j] == '_'))
                ++j;
            const std::string sWord = arg_s.substr(i, j - i);
            // Looks back over blanks in the input, so that "v . color" is recognised as a member
            // access just like "v.color".
            size_t k = i;
            while (k > 0 && std::isspace(static_cast<unsigned char>(arg_s[k - 1])))
                --k;
            const bool bMember = k > 0 && arg_s[k - 1] == '.';
            auto it = arg_mWords.find(sWord);
            sOut += it != arg_mWords.end() && (arg_bAfterDot || !bMember) ? it->second : sWord;
            i = j;
        }
        else if (std::isdigit(static_cast<unsigned char>(c)))
        {
            // A number with its exponent; a float suffix is dropped (GLSL 1.20 has none).
            size_t j = i;
            // A sign belongs to the number when it directly follows an e or E, so "1e-3f" is read
            // whole and becomes "1e-3", whereas "1-3" ends at the minus. Reading arg_s[j - 1]
            // stays in range because the first character is a digit, so j has moved on before a
            // sign is tested.
            while (j < arg_s.size() &&
                   (std::isalnum(static_cast<unsigned char>(arg_s[j])) || arg_s[j] == '.' ||
                    ((arg_s[j] == '+' || arg_s[j] == '-') && (arg_s[j - 1] == 'e' || arg_s[j - 1] == 'E'))))
                ++j;
            std::string sNumber = arg_s.substr(i, j - i);
            // In a hexadecimal number a final F is a digit and not a suffix: "0x1F" must stay
            // whole, while "1.0f" becomes "1.0".
            const bool bHex = sNumber.size() > 1 && (sNumber[1] == 'x' || sNumber[1] == 'X');
            if (!bHex && !sNumber.empty() && std::strchr("fFhH", sNumber.back()))
                sNumber.pop_back();
            sOut += sNumber;
            i = j;
        }
        else
            sOut += arg_s[i++];
    }
    return sOut;
}

// Rewrites calls of the named functions, innermost arguments first.
using CALLWRITER = std::function<std::string(const std::vector<std::string>&)>;

// Calls nest no deeper than this: a source that does is refused rather than followed down the stack.
const int kMaxCallDepth = 64;

// Copies the text and hands the arguments of each call found in arg_mWriters to its writer. On
// failure it returns its input unchanged and sets arg_rsError, so callers must test the message
// and not the text. The message has to be empty on entry, because the loop over the arguments
// takes any text in it as a failure.
std::string RewriteCalls(const std::string& arg_s, const std::map<std::string, CALLWRITER>& arg_mWriters,
                         std::string& arg_rsError, int arg_nDepth = 0)
{
    // The depth grows with each rewritten call around the text, not with plain parentheses. The
    // outermost text has depth 0, so 64 nested calls pass and the 65th is refused.
    if (arg_nDepth > kMaxCallDepth)
    {
        arg_rsError = "error: calls nested too deeply";
        return arg_s;
    }
    std::string sOut;
    size_t i = 0;
    while (i < arg_s.size())
    {
        const char c = arg_s[i];
        if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '_'))
        {
            sOut += arg_s[i++];
            continue;
        }
        size_t j = i;
        while (j < arg_s.size() && (std::isalnum(static_cast<unsigned char>(arg_s[j])) || arg_s[j] == '_'))
            ++j;
        const std::string sWord = arg_s.substr(i, j - i);
        size_t k = j;
        while (k < arg_s.size() && std::isspace(static_cast<unsigned char>(arg_s[k])))
            ++k;
        auto it = arg_mWriters.find(sWord);
        // A listed name without a '(' after it is no call and is copied as a plain word. Scanning
        // resumes right behind the word, so the blanks skipped to look for the parenthesis are
        // still copied.
        if (it == arg_mWriters.end() || k >= arg_s.size() || arg_s[k] != '(')
        {
            sOut += sWord;
            i = j;
            continue;
        }
        // The arguments up to the matching parenthesis, split at commas outside brackets.
        std::vector<std::string> vArgs(1);
        // Brackets opened inside the argument list raise the depth, and a ')' at depth 0 ends the
        // call. In "mul(a[i], f(b, c))" the comma inside f is at depth 1, so two arguments result.
        // The list starts with one empty string, so "f()" yields one empty argument, not none.
        int nDepth = 0;
        size_t p = k + 1;
        for (; p < arg_s.size(); ++p)
        {
            const char d = arg_s[p];
            if (d == '(' || d == '[')
                ++nDepth;
            else if ((d == ')' || d == ']') && nDepth > 0)
                --nDepth;
            else if (d == ')')
                break;
            else if (d == ',' && nDepth == 0)
            {
                vArgs.emplace_back();
                continue;
            }
            vArgs.back() += d;
        }
        // The scan reached the end of the text without meeting the closing parenthesis of this
        // call.
        if (p >= arg_s.size())
        {
            arg_rsError = "error: unbalanced parentheses after " + sWord;
            return arg_s;
        }
        for (std::string& s : vArgs)
        {
            // Arguments are rewritten before the writer sees them, since its result is not scanned
            // again. Blanks aside, "mul(M, mul(N, v))" first turns its second argument into "((v)
            // * (N))" and then the whole into "((((v) * (N))) * (M))".
            s = RewriteCalls(s, arg_mWriters, arg_rsError, arg_nDepth + 1);
            if (!arg_rsError.empty())
                return arg_s;
        }
        sOut += it->second(vArgs);
        i = p + 1;
    }
    return sOut;
}

const std::map<std::string, std::string>& TypeAndIntrinsicWords()
{
    // Built once, on first use. Renaming a reserved word covers declarations and uses alike, since
    // both pass through the same table. "main" is in it because the generated main() needs that
    // name, and "static" maps to nothing, which removes the keyword.
    static const std::map<std::string, std::string> s_m = {
        {"float1", "float"},
        {"float2", "vec2"},
        {"float3", "vec3"},
        {"float4", "vec4"},
        {"half", "float"},
        {"half2", "vec2"},
        {"half3", "vec3"},
        {"half4", "vec4"},
        {"float2x2", "mat2"},
        {"float3x3", "mat3"},
        {"float4x4", "mat4"},
        {"int2", "ivec2"},
        {"int3", "ivec3"},
        {"int4", "ivec4"},
        {"bool2", "bvec2"},
        {"bool3", "bvec3"},
        {"bool4", "bvec4"},
        {"lerp", "mix"},
        {"frac", "fract"},
        {"rsqrt", "inversesqrt"},
        {"ddx", "dFdx"},
        {"ddy", "dFdy"},
        {"fmod", "mod"},
        {"atan2", "atan"},
        {"tex2D", "texture2D"},
        {"texCUBE", "textureCube"},
        {"static", ""},
        // Words GLSL reserves that the source may use as names.
        {"input", "cg_input"},
        {"output", "cg_output"},
        {"sample", "cg_sample"},
        {"filter", "cg_filter"},
        {"active", "cg_active"},
        {"common", "cg_common"},
        {"smooth", "cg_smooth"},
        {"flat", "cg_flat"},
        {"varying", "cg_varying"},
        {"attribute", "cg_attribute"},
        {"precision", "cg_precision"},
        {"main", "cg_main"},
        {"texture", "cg_texture"},
        {"fixed", "cg_fixed"},
    };
    return s_m;
}

const std::map<std::string, CALLWRITER>& CallWriters()
{
    static const std::map<std::string, CALLWRITER> s_m = {
        {"mul",
         [](const std::vector<std::string>& v) {
             // GLSL matrix constructors take columns, so a matrix built from rows is held
             // transposed, and swapping the operands restores the product. The same holds for two
             // matrices, whose product stays transposed in turn. Each operand gets its own
             // parentheses, so "mul(a + b, c)" does not regroup. With another number of arguments
             // the result is a bare "mul()", which is not a GLSL built-in.
             return v.size() == 2 ? "((" + v[1] + ") * (" + v[0] + "))" : std::string("mul()");
         }},
        {"saturate",
         [](const std::vector<std::string>& v) {
             return v.size() == 1 ? "clamp(" + v[0] + ", 0.0, 1.0)" : std::string("saturate()");
         }},
    };
    return s_m;
}

// Types, intrinsics and calls of a piece of the source in GLSL.
std::string Expressions(const std::string& arg_s, std::string& arg_rsError)
{
    // When RewriteCalls fails, the words are still replaced in the text it gives back, so the
    // result may be used only while arg_rsError is empty.
    return ReplaceWords(RewriteCalls(arg_s, CallWriters(), arg_rsError), TypeAndIntrinsicWords());
}

std::string GlslType(const std::string& arg_sType)
{
    auto it = TypeAndIntrinsicWords().find(arg_sType);
    // Types missing from the table, such as the source's own structs or plain float, keep their
    // names.
    return it != TypeAndIntrinsicWords().end() ? it->second : arg_sType;
}

// Removes the semantics of struct members and parameters ("TYPE NAME : SEMANTIC" before ';', ','
// or ')') and of the return value (": SEMANTIC" between ')' and '{').
std::string WithoutSemantics(const std::string& arg_s)
{
    std::string sOut;
    sOut.reserve(arg_s.size());
    // What the output ends with, blanks aside: the last two names in a row, or a ')'.
    size_t i = 0;
    // Two names in a row before a ':' mark a declaration, "float4 p : POSITION". In "a ? b : c;"
    // the '?' clears both, only b follows, and the ':' is kept as part of the conditional.
    std::string sLast, sBefore;
    bool bAfterParen = false;
    while (i < arg_s.size())
    {
        const char c = arg_s[i];
        if (c == ':')
        {
            CgScanner oScan(arg_s, i + 1);
            std::string sSemantic;
            const char cNext = oScan.Word(sSemantic) ? oScan.Peek() : '\0';
            const bool bMember = !sBefore.empty() && (cNext == ';' || cNext == ',' || cNext == ')');
            const bool bReturn = bAfterParen && cNext == '{';
            if (bMember || bReturn)
            {
                // The blanks in front of the ':' were copied before it was known to start a
                // semantic, so they are taken back here: "float4 p : POSITION;" becomes "float4
                // p;".
                while (!sOut.empty() && CgIsSpace(sOut.back()))
                    sOut.pop_back();
                if (bReturn)
                    sOut += '\n';
                oScan.SkipSpace();
                // Scanning goes on at the character that ended the semantic, which is then copied
                // in the normal way. When that is the ')' of a parameter list it sets bAfterParen,
                // so a return semantic right behind it is recognised as well.
                i = oScan.Pos();
                sLast.clear();
                sBefore.clear();
                bAfterParen = false;
                continue;
            }
        }
        if (CgIsWordStart(c))
        {
            size_t j = i;
            while (j < arg_s.size() && CgIsWordChar(arg_s[j]))
                ++j;
            sBefore = sLast;
            sLast.assign(arg_s, i, j - i);
            sOut.append(arg_s, i, j - i);
            bAfterParen = false;
            i = j;
            continue;
        }
        // A symbol breaks a run of names; blanks do not. The flag therefore survives the blanks
        // and line breaks between ')' and the ':' of a return semantic.
        if (!CgIsSpace(c))
        {
            sLast.clear();
            sBefore.clear();
            bAfterParen = c == ')';
        }
        sOut += c;
        ++i;
    }
    return sOut;
}

}   // namespace

// Collects functions and structs, finds what the entry reaches, writes buffers and samplers, then
// the translated source, then main(). arg_rsCode is written only on success. arg_rsError must be
// empty on entry, since any text in it after the body is translated counts as a failure.
bool CgTranslateGLSL(const _CGprogram& arg_rProgram, std::string& arg_rsCode, std::string& arg_rsError)
{
    const CGSOURCE& rSource = arg_rProgram.pEffect->oSource;
    const bool bVertex = arg_rProgram.eDomain == CG_VERTEX_DOMAIN;
    std::map<std::string, size_t> mFunctions;
    std::map<std::string, std::vector<FIELD>> mStructs;
    for (size_t i = 0; i < rSource.vItems.size(); ++i)
    {
        const CGSOURCEITEM& r = rSource.vItems[i];
        if (r.eKind == CGSOURCEITEM::kFunction)
            mFunctions[r.sName] = i;
        else if (r.eKind == CGSOURCEITEM::kStruct)
        {
            // The outermost braces bound the member list. A struct without a proper pair is not
            // recorded, and a parameter of that type is then treated as a single value.
            const size_t b = r.sText.find('{'), e = r.sText.rfind('}');
            if (b != std::string::npos && e != std::string::npos && e > b)
                mStructs[r.sName] = Fields(r.sText.substr(b + 1, e - b - 1), ';');
        }
    }
    auto itEntry = mFunctions.find(arg_rProgram.sEntry);
    if (itEntry == mFunctions.end())
    {
        arg_rsError = "error: entry function '" + arg_rProgram.sEntry + "' not found";
        return false;
    }

    // The functions the entry reaches and every name they use.
    std::set<size_t> setReached;
    std::set<std::string> setUsed;
    // A work list instead of recursion. A function may be queued more than once before it is
    // visited; the insert into setReached drops the repeats and also ends the walk when functions
    // refer to each other.
    std::vector<size_t> vPending{itEntry->second};
    while (!vPending.empty())
    {
        const size_t nItem = vPending.back();
        vPending.pop_back();
        if (!setReached.insert(nItem).second)
            continue;
        const std::string& s = rSource.vItems[nItem].sText;
        CgForEachWord(s, [&](size_t arg_nPos, size_t arg_nLength) {
            const std::string sWord = s.substr(arg_nPos, arg_nLength);
            auto itFunction = mFunctions.find(sWord);
            if (itFunction != mFunctions.end() && !setReached.count(itFunction->second))
                vPending.push_back(itFunction->second);
            setUsed.insert(sWord);
        });
    }

    // GLSL requires the version directive ahead of all other statements, so the rest is appended
    // behind it.
    std::string sCode = "#version 120\n";
    // Buffers: one vec4 array each; members read as expressions on it.
    std::map<std::string, std::string> mMembers;
    for (const CGSOURCEBUFFER& rBuffer : rSource.vBuffers)
    {
        // The source may use a member without naming its buffer, so a use of either keeps the
        // buffer. One that is not used gets neither a uniform nor entries in mMembers.
        bool bUsed = setUsed.count(rBuffer.sName) != 0;
        for (const std::string& s : rBuffer.vsMembers)
            bUsed = bUsed || setUsed.count(s) != 0;
        if (!bUsed)
            continue;
        int nRegister = 0;
        for (const FIELD& rField : Fields(rBuffer.sBody, ';'))
        {
            const std::string r = rBuffer.sName + "[" + std::to_string(nRegister);
            // "floatRxC" or "halfRxC", R and C from 2 to 4.
            const std::string& t = rField.sType;
            // nBase is the length of the scalar name, or 0 if there is none. For "float4x4" it is
            // 5 and the length is 8, so characters 5, 6 and 7 are '4', 'x' and '4'. The length is
            // tested before those characters are read.
            const size_t nBase = t.compare(0, 5, "float") == 0 ? 5 : (t.compare(0, 4, "half") == 0 ? 4 : 0);
            const bool bMatrix = nBase && t.size() == nBase + 3 && t[nBase] >= '2' && t[nBase] <= '4' &&
                                 t[nBase + 1] == 'x' && t[nBase + 2] >= '2' && t[nBase + 2] <= '4';
            if (bMatrix)
            {
                const int nRows = t[nBase] - '0';
                const int nColumns = t[nBase + 2] - '0';
                if (nRows != nColumns)
                {
                    arg_rsError = "error: " + rField.sName + ": only square matrices in buffers on GLSL";
                    return false;
                }
                std::string sExpression = "mat" + std::to_string(nRows) + "(";
                for (int i = 0; i < nRows; ++i)
                    sExpression +=
                        (i ? ", " : "") + rBuffer.sName + "[" + std::to_string(nRegister + i) + "]" + Swizzle(nColumns);
                // One register per row: a float3x3 M at register 2 of buffer B becomes
                // "(mat3(B[2].xyz, B[3].xyz, B[4].xyz))", and the next member starts at register
                // 5.
                mMembers[rField.sName] = "(" + sExpression + "))";
                nRegister += nRows;
            }
            else
            {
                // A float3 at register 5 of B reads as "B[5].xyz" and a float as "B[5].x". Each
                // takes a whole register, so two floats in a row do not share one; the uploaded
                // data must be laid out the same way.
                mMembers[rField.sName] = r + "]" + Swizzle(Components(rField.sType));
                ++nRegister;
            }
        }
        // Fields() leaves out members it cannot read, and each one left out would shift the
        // registers of those after it. A difference in the counts therefore stops the translation.
        if (Fields(rBuffer.sBody, ';').size() != rBuffer.vsMembers.size())
        {
            arg_rsError = "error: buffer " + rBuffer.sName + ": only plain members are supported on GLSL";
            return false;
        }
        // GLSL has no arrays of length zero, so a buffer without members is not declared.
        if (nRegister > 0)
            sCode += "uniform vec4 " + rBuffer.sName + "[" + std::to_string(nRegister) + "];\n";
    }
    for (const CGSOURCESAMPLER& rSampler : rSource.vSamplers)
    {
        if (setUsed.count(rSampler.sName))
            sCode +=
                std::string("uniform ") + (rSampler.bCube ? "samplerCube " : "sampler2D ") + rSampler.sName + ";\n";
    }

    std::string sBody;
    // Items keep their source order, so a struct or function still comes before the code that uses
    // it. Functions the entry does not reach are left out.
    for (size_t i = 0; i < rSource.vItems.size(); ++i)
    {
        const CGSOURCEITEM& rItem = rSource.vItems[i];
        if (rItem.eKind == CGSOURCEITEM::kStruct)
            sBody += WithoutSemantics(rItem.sText) + "\n";
        else if (rItem.eKind == CGSOURCEITEM::kUniform)
            sBody += (rItem.sText.find('=') != std::string::npos ? "const " : "") + rItem.sText + "\n";
        else if (setReached.count(i))
            sBody += WithoutSemantics(rItem.sText) + "\n";
    }
    sBody = Expressions(sBody, arg_rsError);
    if (!arg_rsError.empty())
        return false;
    sCode += ReplaceWords(sBody, mMembers, false);

    // main(): the entry's inputs from the stage's inputs, its result to the stage's outputs.
    const std::string& sEntryText = rSource.vItems[itEntry->second].sText;
    // "TYPE NAME(PARAMETERS) [: SEMANTIC]"
    CgScanner oHeader(sEntryText);
    std::string sReturnType, sName, sReturnSemantic;
    const bool bHeader = oHeader.Word(sReturnType) && oHeader.Word(sName) && oHeader.Take('(');
    const size_t nParameters = oHeader.Pos();
    const size_t nClose = bHeader ? sEntryText.find(')', nParameters) : std::string::npos;
    if (nClose == std::string::npos)
    {
        arg_rsError = "error: cannot read the signature of " + arg_rProgram.sEntry;
        return false;
    }
    oHeader.SetPos(nClose + 1);
    if (oHeader.Take(':') && oHeader.Word(sReturnSemantic))
        sReturnSemantic = Semantic(sReturnSemantic);
    else
        sReturnSemantic.clear();
    const std::vector<FIELD> vParameters = Fields(sEntryText.substr(nParameters, nClose - nParameters), ',');
    // The body went through the same table, so the call in main() must use the changed name: an
    // entry called "main" is called as "cg_main".
    const std::string sEntryName = ReplaceWords(arg_rProgram.sEntry, TypeAndIntrinsicWords());

    std::string sDeclarations, sMain = "void main()\n{\n";
    std::set<std::string> setVaryings;
    // The name comes from the semantic alone, so a vertex output and a fragment input with
    // TEXCOORD0 both become cg_TEXCOORD0, and the GLSL linker joins varyings by name. The set
    // keeps a repeated semantic from being declared twice; the first type stands.
    auto Varying = [&](const std::string& arg_sType, const std::string& arg_sSemantic) {
        const std::string sName = "cg_" + arg_sSemantic;
        if (setVaryings.insert(sName).second)
            sDeclarations += "varying " + GlslType(arg_sType) + " " + sName + ";\n";
        return sName;
    };
    // The value of one input of the entry.
    auto Input = [&](const FIELD& rField) -> std::string {
        const int n = Components(rField.sType);
        if (!bVertex)
            return IsPosition(rField.sSemantic) ? std::string("gl_FragCoord") + Swizzle(n)
                                                : Varying(rField.sType, rField.sSemantic);
        if (IsPosition(rField.sSemantic))
            return std::string("gl_Vertex") + Swizzle(n);
        if (rField.sSemantic == "COLOR0")
            return std::string("gl_Color") + Swizzle(n);
        // gl_Normal has three components. Widening it lets the swizzle serve each width: a float3
        // reads "vec4(gl_Normal, 0.0).xyz" and a float4 takes the whole vector.
        if (rField.sSemantic == "NORMAL0")
            return "vec4(gl_Normal, 0.0)" + std::string(Swizzle(n));
        // A length of 9 means exactly one character after TEXCOORD, so "TEXCOORD2" gives
        // gl_MultiTexCoord2. Longer indices fall through to the empty result, which the caller
        // reports as an error.
        if (rField.sSemantic.compare(0, 8, "TEXCOORD") == 0 && rField.sSemantic.size() == 9)
            return "gl_MultiTexCoord" + rField.sSemantic.substr(8) + Swizzle(n);
        return std::string();
    };
    // Where one output of the entry goes.
    auto Output = [&](const FIELD& rField) -> std::string {
        // Vertex results other than the position go to varyings, COLOR0 included: it becomes
        // cg_COLOR0, which is also the name the fragment side reads.
        if (bVertex)
            return IsPosition(rField.sSemantic) ? std::string("gl_Position") : Varying(rField.sType, rField.sSemantic);
        // A colour result, or a plain result without a semantic.
        const bool bColour = rField.sSemantic == "COLOR0" || (rField.sName.empty() && rField.sSemantic.empty());
        return bColour ? std::string("gl_FragColor") : std::string();
    };

    std::string sArguments;
    for (const FIELD& rParameter : vParameters)
    {
        const std::string sLocal = "cg_in_" + rParameter.sName;
        sMain += "    " + GlslType(rParameter.sType) + " " + sLocal + ";\n";
        auto itStruct = mStructs.find(rParameter.sType);
        // A parameter that is not a struct becomes a list of one nameless field, so the loop below
        // handles both cases. "float4 p : POSITION" gives "cg_in_p = gl_Vertex;", while a struct
        // parameter v with the member "float3 pos : POSITION" gives "cg_in_v.pos =
        // gl_Vertex.xyz;".
        const std::vector<FIELD> vInputs = itStruct != mStructs.end()
                                               ? itStruct->second
                                               : std::vector<FIELD>{{rParameter.sType, "", rParameter.sSemantic}};
        for (const FIELD& rInput : vInputs)
        {
            const std::string sValue = Input(rInput);
            if (sValue.empty())
            {
                arg_rsError =
                    "error: input " + rInput.sName + " of " + arg_rProgram.sEntry + " has no semantic known here";
                return false;
            }
            sMain += "    " + sLocal + (rInput.sName.empty() ? "" : "." + rInput.sName) + " = " + sValue + ";\n";
        }
        sArguments += (sArguments.empty() ? "" : ", ") + sLocal;
    }
    sMain += "    " + GlslType(sReturnType) + " cg_out = " + sEntryName + "(" + sArguments + ");\n";
    auto itReturn = mStructs.find(sReturnType);
    const std::vector<FIELD> vOutputs =
        itReturn != mStructs.end() ? itReturn->second : std::vector<FIELD>{{sReturnType, "", sReturnSemantic}};
    for (const FIELD& rOutput : vOutputs)
    {
        const std::string sTarget = Output(rOutput);
        // Unlike an input without a source, an output without a target is no error: a fragment
        // result with a semantic other than COLOR0 is simply not stored.
        if (sTarget.empty())
            continue;
        sMain += "    " + sTarget + " = cg_out" + (rOutput.sName.empty() ? "" : "." + rOutput.sName) + ";\n";
    }
    sMain += "}\n";
    // The calls to Varying() filled sDeclarations while main() was being written, so the parts can
    // be joined only now, with the varyings ahead of the main() that uses them.
    arg_rsCode = sCode + sDeclarations + sMain;
    return true;
}
