// Localised text lookups (the GUI asks one per labelled control while it builds its forms) and digest
// throughput (the language update hashes every language file).
#include "core/text/OZDigest.h"
#include "core/localisation/OZLoc.h"
#include "support/OZBench.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <string>

namespace {

// An English and a second language file of 2000 entries each, in the folder.
void WriteLanguages(const OZTestFolder& arg_rFolder)
{
    // Both files get the same 2000 keys and texts, each text with two %% places for arguments.
    for (const wchar_t* pszCode : {L"en", L"xx"})
    {
        std::string sXml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<language name=\"Bench\">\n";
        for (int i = 0; i < 2000; ++i)
            sXml += "  <key_" + std::to_string(i) + ">Text number %% of %% for entry " + std::to_string(i) + "</key_" +
                    std::to_string(i) + ">\n";
        // Only the English file gets this key, so a lookup while "xx" is active has to take the
        // fallback path.
        if (pszCode[0] == L'e')
            sXml += "  <only_english>English only</only_english>\n";
        sXml += "</language>\n";
        OZTestFolder::WriteBytes(arg_rFolder.Path(OZStrW(pszCode) + L".xml"), sXml);
    }
}

}   // namespace

int main()
{
    {
        const OZTestFolder folder(L"bench-loc");
        WriteLanguages(folder);
        OZLoc::SetFolder(folder.Path());
        // "xx" stays the active language for all the lookups that follow, up to the initialisation
        // measurement.
        OZLoc::SetLanguage(L"xx");
        // One of the keys 0 to 1999 that both files contain.
        const OZStrW sKey = L"key_1234";
        const OZStrW sEnglish = L"only_english";
        const OZStrW sMissing = L"no_such_key";
        const OZStrW sArg1 = L"C:\\Audio\\take.wav";
        const OZStrW sArg2 = L"12";
        OZBench::Report("OZLoc::Text, translated, no arguments",
                        OZBench::Measure([&] { OZBench::Keep(OZLoc::Text(sKey)); }), "ns");
        OZBench::Report("OZLoc::Text, translated, two arguments",
                        OZBench::Measure([&] { OZBench::Keep(OZLoc::Text(sKey, sArg1, sArg2)); }), "ns");
        OZBench::Report("OZLoc::Text, English fallback",
                        OZBench::Measure([&] { OZBench::Keep(OZLoc::Text(sEnglish)); }), "ns");
        OZBench::Report("OZLoc::Text, missing key", OZBench::Measure([&] { OZBench::Keep(OZLoc::Text(sMissing)); }),
                        "ns");
        OZBench::Report("OZLoc initialisation (two files of 2000 entries)",
                        OZBench::Measure(
                            [&] {
                                // Switching to the other language and back makes both calls a real
                                // change in every run. Dividing by 2e6 halves the time and turns
                                // nanoseconds into milliseconds: 6,000,000 ns per run is reported
                                // as 3 ms for one switch.
                                OZLoc::SetLanguage(L"en");
                                OZLoc::SetLanguage(L"xx");
                            },
                            1, 1.0) /
                            2e6,
                        "ms");
        // Takes the localisation off the test folder while that folder object still exists; it
        // ends with this block.
        OZLoc::SetFolder(OZStrW());
    }

    OZBuffer block(4 * 1024 * 1024);
    // Fills the block with a fixed pattern that repeats every 256 bytes; the product is cut to its
    // low byte, so index 9 gives 279 - 256 = 23.
    for (uint64_t i = 0; i < block.Size(); ++i)
        block.Data()[i] = static_cast<uint8_t>(i * 31);
    for (uint32_t nType : {OZDigest::kMD5, OZDigest::kSHA384, OZDigest::kSHA512})
    {
        const double fNs = OZBench::Measure([&] { OZBench::Keep(OZDigest::ToText(nType, block)); }, 1, 1.0);
        // Indexed by the digest type itself, so the names must stay in the order of the constants,
        // and these must be 0, 1 and 2.
        const char* const apszNames[] = {"OZDigest MD5 of 4 MiB", "OZDigest SHA-384 of 4 MiB",
                                         "OZDigest SHA-512 of 4 MiB"};
        // Millions of bytes per second, not MiB: 4,194,304 bytes in 10 ms are about 419 MB/s.
        OZBench::Report(apszNames[nType], static_cast<double>(block.Size()) / (fNs * 1e-9) / 1e6, "MB/s");
    }
    return 0;
}
