// The effect runtime's reading of hostile effect sources: numbers beyond any int, very long
// comments, names and blanks, deep nesting. Every call answers (an effect, or none with a listing)
// and throws nothing; programs of what was read are written for every profile without failing
// hard either.
#include "WinGL/cg/CgInternal.h"
#include "support/OZTestEffectUse.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length of the result is known beforehand, so it is reserved in one go: the largest texts
// here reach 100,000 characters or more. A count of 0 gives an empty string.
std::string Repeat(const std::string& arg_s, size_t arg_nCount)
{
    std::string s;
    s.reserve(arg_s.size() * arg_nCount);
    for (size_t i = 0; i < arg_nCount; ++i)
        s += arg_s;
    return s;
}

// Neither matWorldViewProj nor g_samplerDiff is declared here: a case puts Buffer() and Sampler()
// in front to supply them, and leaves one out or spoils it to test that part. The two techniques
// name Direct3D 11 and GLSL profiles for the same pair of entry points.
const char* const kPrograms = R"(
struct VS_OUTPUT
{
    float4 position : SV_Position;
};
VS_OUTPUT mainVS(float3 position : POSITION)
{
    VS_OUTPUT OUT;
    OUT.position = mul(matWorldViewProj, float4(position, 1.0));
    return OUT;
}
float4 mainPS() : SV_Target
{
    return tex2D(g_samplerDiff, float2(0.5, 0.5));
}
technique D3D11 { pass P0 { VertexProgram = compile vs_5_0 mainVS(); FragmentProgram = compile ps_5_0 mainPS(); } }
technique OGL_GLSL { pass P0 { VertexProgram = compile glslv mainVS(); FragmentProgram = compile glslf mainPS(); } }
)";

// The index is text, not an int, so that a case can write a number no int can hold. The extra text
// lands before the first member, where a reader that doesn't skip it would take it for a
// declaration.
std::string Buffer(const std::string& arg_sIndex, const std::string& arg_sInside = "")
{
    return "cbuffer g_sBufferVSDef : BUFFER[" + arg_sIndex + "]\n{\n" + arg_sInside +
           "    float4x4 matWorldViewProj;\n    float4 vfExtra[2];\n};\n";
}

std::string Sampler(const std::string& arg_sSemantic)
{
    return "sampler2D g_samplerDiff : " + arg_sSemantic + ";\n";
}

// The effects of these tests name this constant buffer.
const char* const kBuffer = "g_sBufferVSDef";

}   // namespace

TEST(EffectParser, HostileSourcesAnswerWithoutThrowingOrOverflowing)
{
    // The phrase has 13 characters, so 1600 of them and the 5 characters around them make 20,805.
    const std::string sComment = "/*" + Repeat("comment text ", 1600) + "*/\n";
    const std::string sLongName = Repeat("n", 100000);
    // The refused indices and units come in two kinds: 16, the first past the range 0..15, and
    // numbers too large to convert at all. Both must end in the same listing, so an overflow must
    // not wrap round into a valid index. Rows that expect an effect leave the listing empty, as it
    // isn't looked at.
    const struct
    {
        const char* pszName;
        std::string sSource;
        bool bEffect;
        const char* pszListing;   // a part of the listing when there is no effect
    } aCases[] = {
        {"well formed", Buffer("0") + Sampler("TEXUNIT1") + kPrograms, true, ""},
        {"buffer index beyond every int", Buffer("99999999999") + Sampler("TEXUNIT1") + kPrograms, false,
         "BUFFER[0..15]"},
        {"buffer index 16", Buffer("16") + Sampler("TEXUNIT1") + kPrograms, false, "BUFFER[0..15]"},
        {"buffer index of 5000 digits", Buffer(Repeat("9", 5000)) + kPrograms, false, "BUFFER[0..15]"},
        {"texture unit beyond every int", Buffer("0") + Sampler("TEXUNIT99999999999") + kPrograms, false,
         "unknown sampler semantic"},
        {"texture unit 16", Buffer("0") + Sampler("TEXUNIT16") + kPrograms, false, "unknown sampler semantic"},
        {"a 20 KB comment inside a buffer", Buffer("0", sComment) + Sampler("TEXUNIT1") + kPrograms, true, ""},
        {"a 20 KB comment inside a function",
         Buffer("0") + Sampler("TEXUNIT1") + "float4 helper()\n{\n" + sComment + "    return float4(1, 1, 1, 1);\n}\n" +
             kPrograms,
         true, ""},
        {"100 KB of blanks between the words of a buffer",
         "cbuffer" + Repeat(" ", 50000) + "g_sBufferVSDef :" + Repeat("\n", 50000) +
             " BUFFER[0] { float4x4 "
             "matWorldViewProj; };\n" +
             Sampler("TEXUNIT1") + kPrograms,
         true, ""},
        {"a name of 100,000 letters",
         Buffer("0") + Sampler("TEXUNIT1") + "float4 " + sLongName + " = float4(0, 0, 0, 0);\nfloat4 " + sLongName +
             "2() : SV_Target { return tex2D(g_samplerDiff, float2(0, 0)); }\n" + kPrograms,
         true, ""},
        {"calls nested 20,000 deep",
         Buffer("0") + Sampler("TEXUNIT1") + "float4 deep() : SV_Target\n{\n    return " + Repeat("mul(", 20000) +
             "matWorldViewProj" + Repeat(", float4(1, 1, 1, 1))", 20000) +
             ";\n}\ntechnique DEEP { pass { VertexProgram = compile glslv mainVS(); FragmentProgram = compile "
             "glslf deep(); } }\n" +
             kPrograms,
         true, ""},
        {"braces nested 100,000 deep", Repeat("{", 100000) + Repeat("}", 100000), false, "error"},
        {"a statement without an end", Buffer("0") + "float4 x = " + Repeat("1 + ", 20000), false, "error"},
        {"an unterminated comment", Buffer("0") + "/* " + Repeat("x", 1000), false, "unterminated comment"},
        {"a technique without a name", std::string("technique { pass { } }\n"), false, "technique"},
        {"a sampler without a semantic", Buffer("0") + "sampler2D g_samplerDiff;\n" + kPrograms, false, "sampler"},
    };
    // All cases share one context, so each also shows that a source refused before it left nothing
    // behind that spoils the next.
    CGcontext cgContext = cgCreateContext();
    ASSERT_NE(cgContext, nullptr);
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        // Starts as null so that a call that throws, and so assigns nothing, is checked as no
        // effect rather than through an unset handle.
        CGeffect cgEffect = nullptr;
        EXPECT_NO_THROW(cgEffect = cgCreateEffect(cgContext, rCase.sSource.c_str(), nullptr));
        EXPECT_EQ(cgEffect != nullptr, rCase.bEffect);
        if (!cgEffect)
        {
            const char* pszListing = cgGetLastListing(cgContext);
            // Must stop the test here, since building a std::string from a null pointer on the
            // next line is undefined.
            ASSERT_NE(pszListing, nullptr);
            EXPECT_NE(std::string(pszListing).find(rCase.pszListing), std::string::npos) << pszListing;
            continue;
        }
        // Being read isn't enough: an accepted source, such as the one with 20,000 nested calls,
        // must also survive having its programs written.
        EXPECT_NO_THROW(OZTestEffectUse::UseEverything(cgEffect, kBuffer));
    }
    // What the buffers declare is read past comments and blanks.
    CGeffect cgEffect = cgCreateEffect(cgContext, (Buffer("3", sComment) + kPrograms).c_str(), nullptr);
    ASSERT_NE(cgEffect, nullptr);
    // The size is asserted first because the next lines index the vector.
    ASSERT_EQ(cgEffect->oSource.vBuffers.size(), 1u);
    EXPECT_EQ(cgEffect->oSource.vBuffers[0].nIndex, 3);
    // Members are expected in the order of declaration and by bare name: vfExtra comes without its
    // [2].
    EXPECT_EQ(cgEffect->oSource.vBuffers[0].vsMembers, (std::vector<std::string>{"matWorldViewProj", "vfExtra"}));
    // Only the absence of an exception is checked for a null source, not what is returned.
    EXPECT_NO_THROW(cgCreateEffect(cgContext, nullptr, nullptr));
}
