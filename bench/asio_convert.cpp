// Cost of the ASIO layer's sample conversions: nanoseconds per sample for each converted type, into
// floats (driver to program) and out of them, at every instruction-set level the processor has,
// against a plain copy of the same bytes (the floor no conversion can beat). Reported at the buffer
// lengths drivers commonly run with; the ratio line is for the level the layer uses.
#include "audio/drivers/asio/OZAsioSampleConverter.h"
#include "support/OZBench.h"

#include <cstdio>
#include <cstring>
#include <vector>

int main()
{
    const struct
    {
        ASIOSampleType nType;
        const char* pszName;
    } asTypes[] = {{ASIOSTInt16LSB, "Int16LSB"},
                   {ASIOSTInt24LSB, "Int24LSB"},
                   {ASIOSTInt32LSB, "Int32LSB"},
                   {ASIOSTFloat32LSB, "Float32LSB"},
                   {ASIOSTFloat64LSB, "Float64LSB"}};
    const char* const apszLevels[] = {"plain", "SSE2", "AVX2"};
    const uint32_t nBest = OZAsioSampleConverter::LevelGet();
    std::printf("conversions run at level %s\n", apszLevels[nBest]);
    for (uint32_t nFrames : {64u, 256u, 1024u})
    {
        std::vector<float> vfBlock(nFrames);
        for (uint32_t i = 0; i < nFrames; ++i)
            vfBlock[i] = static_cast<float>(i % 200) / 100.0f - 1.0f;
        std::vector<uint8_t> vDriver(nFrames * 8);
        std::vector<uint8_t> vCopy(nFrames * 8);
        for (const auto& rsType : asTypes)
        {
            const size_t nBytes = nFrames * AsioSampleTypeBytes(rsType.nType);
            OZAsioSampleConverter::FromFloat(rsType.nType, vDriver.data(), vfBlock.data(), nFrames);
            const double fCopy = OZBench::Measure([&] {
                                     std::memcpy(vCopy.data(), vDriver.data(), nBytes);
                                     OZBench::Keep(vCopy[0]);
                                 }) /
                                 nFrames;
            char szName[96];
            std::snprintf(szName, sizeof(szName), "%s %4u frames: memcpy of the same bytes", rsType.pszName, nFrames);
            OZBench::Report(szName, fCopy, "ns/sample");
            double fIn = 0.0;
            double fOut = 0.0;
            for (uint32_t nLevel = 0; nLevel <= nBest; ++nLevel)
            {
                fIn =
                    OZBench::Measure([&] {
                        OZAsioSampleConverter::ToFloatAt(nLevel, rsType.nType, vDriver.data(), vfBlock.data(), nFrames);
                        OZBench::Keep(vfBlock[0]);
                    }) /
                    nFrames;
                fOut = OZBench::Measure([&] {
                           OZAsioSampleConverter::FromFloatAt(nLevel, rsType.nType, vDriver.data(), vfBlock.data(),
                                                              nFrames);
                           OZBench::Keep(vDriver[0]);
                       }) /
                       nFrames;
                std::snprintf(szName, sizeof(szName), "%s %4u frames: in, %s", rsType.pszName, nFrames,
                              apszLevels[nLevel]);
                OZBench::Report(szName, fIn, "ns/sample");
                std::snprintf(szName, sizeof(szName), "%s %4u frames: out, %s", rsType.pszName, nFrames,
                              apszLevels[nLevel]);
                OZBench::Report(szName, fOut, "ns/sample");
            }
            std::snprintf(szName, sizeof(szName), "%s %4u frames: in / memcpy, out / memcpy", rsType.pszName, nFrames);
            std::printf("%-60s %7.2f x %6.2f x\n", szName, fIn / fCopy, fOut / fCopy);
        }
    }
    return 0;
}
