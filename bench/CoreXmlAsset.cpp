// Skin-style XML reading (the GUI reads every control's attributes, most of them through a style
// element as fallback, while it builds its forms) and the asset container with a large embedded file
// (saving and loading a project that holds a recording).
#include "app/OZApplicationAsset.h"
#include "core/files/OZFile.h"
#include "core/xml/OZXmlDocument.h"
#include "support/OZBench.h"
#include "support/OZTestFolder.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace {

// About 1 MB: a style element per 50 controls, and controls that set some attributes themselves and
// take the rest from their style.
std::string SkinText()
{
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<skin>\n";
    // All 100 styles carry the same set of attributes, so it makes no difference to a fallback
    // read which of them it is given.
    for (int i = 0; i < 100; ++i)
        s += "  <style name=\"s" + std::to_string(i) +
             "\" rect=\"r0 0 120 24\" color=\"ff203040\" font=\"Tahoma\" size=\"11\" align=\"1\" pos=\"4 4\"/>\n";
    s += "  <form name=\"main\">\n";
    // The text size ends the loop, not a count, so the number of controls follows from the length
    // of their lines; main reports it. The controls set rect, value and hint themselves, while
    // size and pos exist only on the styles.
    for (int i = 0; s.size() < 1000000; ++i)
        s += "    <control name=\"ctl" + std::to_string(i) + "\" style=\"s" + std::to_string(i % 100) + "\" rect=\"" +
             std::to_string(i % 800) + " " + std::to_string(i % 600) + " 64 20\" value=\"" + std::to_string(i) +
             "\" hint=\"control number " + std::to_string(i) + "\"/>\n";
    s += "  </form>\n</skin>\n";
    return s;
}

}   // namespace

int main()
{
    const OZTestFolder folder(L"bench-xmlasset");
    const OZStrW& sFolder = folder.Path();
    // Created up front, because the asset part below uses it as the application's temp folder.
    CreateDirectoryW((sFolder + L"temp\\").c_str(), nullptr);

    // ---- skin-style XML
    const std::string sSkin = SkinText();
    const OZStrW sSkinPath = sFolder + L"skin.xml";
    OZTestFolder::WriteBytes(sSkinPath, sSkin);
    OZBench::Report("XML: bytes of the skin file", static_cast<double>(sSkin.size()), "B");
    // Each run builds a new document from the file, so reading and parsing are both in the figure.
    // The division turns nanoseconds into milliseconds.
    OZBench::Report("XML: load a 1 MB skin file",
                    OZBench::Measure([&] { OZBench::Keep(OZXmlDocument::New(sSkinPath).IsLoaded()); }, 1, 2.0) / 1e6,
                    "ms");

    const std::string sSmall = "<r><a x=\"1\"/><b>text</b></r>";
    OZBench::Report("XML: parse a three-element text",
                    OZBench::Measure([&] { OZBench::Keep(OZXmlDocument::New().Parse(sSmall)); }, 100) / 1e3, "us");
    // 100,000 opening tags and not one closing tag, about 300 KB in all. It shows what a parser
    // spends on hostile nesting before it gives up.
    std::string sDeep = "<r><?x >";
    for (int i = 0; i < 100000; ++i)
        sDeep += "<a>";
    OZBench::Report("XML: refuse a text nested 100000 deep behind a processing instruction",
                    OZBench::Measure([&] { OZBench::Keep(OZXmlDocument::New().Parse(sDeep)); }, 1, 1.0) / 1e6, "ms");

    const OZXmlDocument doc = OZXmlDocument::New(sSkinPath);
    const OZXmlElement iRoot = doc.GetRoot();
    OZVector<OZXmlElement> vStyles;
    // The elements are collected beforehand, so the timed reads below do not include the walk from
    // sibling to sibling.
    for (OZXmlElement e = iRoot.FirstChild("style"); e.IsValid(); e = e.NextSibling("style"))
        vStyles.push_back(e);
    OZVector<OZXmlElement> vControls;
    for (OZXmlElement e = iRoot.FirstChild("form").FirstChild("control"); e.IsValid(); e = e.NextSibling("control"))
        vControls.push_back(e);
    OZBench::Report("XML: controls in the skin file", static_cast<double>(vControls.size()), "");

    // 100k reads of each kind over the controls, each with its style as fallback.
    const size_t nReads = 100000;
    // Times a whole pass of 100,000 reads and divides by that number: 5 ms per pass is 50 ns per
    // read, including the small cost of the two index calculations. Both indices wrap, as there
    // are fewer controls and styles than reads.
    auto PerRead = [&](auto arg_fnRead) {
        return OZBench::Measure(
                   [&] {
                       for (size_t i = 0; i < nReads; ++i)
                           arg_fnRead(vControls[i % vControls.size()], vStyles[i % vStyles.size()]);
                   },
                   1, 1.0) /
               static_cast<double>(nReads);
    };
    OZBench::Report(
        "XML: GetAttrRect, on the element",
        PerRead([](const OZXmlElement& e, const OZXmlElement& s) { OZBench::Keep(e.GetAttrRect("rect", &s)); }), "ns");
    // Every control sets "value" itself, so the style passed along is not needed to find it.
    OZBench::Report("XML: GetAttrInt, on the element", PerRead([](const OZXmlElement& e, const OZXmlElement& s) {
                        OZBench::Keep(e.GetAttrInt("value", &s, 0));
                    }),
                    "ns");
    // No control has "size", so each read misses on the element first and then finds it on the
    // style; the difference from the figure above is the price of the fallback.
    OZBench::Report("XML: GetAttrInt, from the fallback", PerRead([](const OZXmlElement& e, const OZXmlElement& s) {
                        OZBench::Keep(e.GetAttrInt("size", &s, 0));
                    }),
                    "ns");
    OZBench::Report(
        "XML: GetAttrPoint, from the fallback",
        PerRead([](const OZXmlElement& e, const OZXmlElement& s) { OZBench::Keep(e.GetAttrPoint("pos", &s)); }), "ns");
    OZBench::Report(
        "XML: GetAttrStrW, on the element",
        PerRead([](const OZXmlElement& e, const OZXmlElement& s) { OZBench::Keep(e.GetAttrStrW("hint", &s)); }), "ns");

    // ---- asset container with a large embedded file
    OZApplication::_sAppId = L"518046";
    // Set before the first ASSET is made, and pointing into the test folder, so that the benchmark
    // does not use the program's real temp folder.
    OZApplication::_sTempFolder = sFolder + L"temp\\";
    const uint64_t nFileSize = 256ull << 20;
    {
        // Written in 256 chunks of 1 MiB, so the source never has to be in memory as a whole. The
        // block ends the writing file object before the rounds open the file again.
        const std::string sChunk(1 << 20, '\x5a');
        OZFile out(sFolder + L"source.wav", GENERIC_WRITE, 0, CREATE_ALWAYS);
        for (uint64_t n = 0; n < nFileSize; n += sChunk.size())
            out.Write(sChunk.data(), static_cast<uint32_t>(sChunk.size()));
    }
    const OZStrW sProject = sFolder + L"project.nxp";
    const double fMegabytes = static_cast<double>(nFileSize) / (1 << 20);
    // Larger than any real time, so the first round always replaces it. The best of three rounds
    // is kept, which leaves out rounds slowed down by other activity on the machine.
    double fWrite = 1e300;
    double fRead = 1e300;
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        double f0 = OZBench::Now();
        {
            // The inner block puts the destruction of the asset and of the source file inside the
            // timed span, along with New, AddFile and Commit.
            OZFile source(sFolder + L"source.wav");
            OZApplication::ASSET asset = OZApplication::ASSET::New("project", sProject);
            asset.SetAttrInt("tempo", 120);
            asset.AddFile(L"take.wav", source);
            asset.Commit();
        }
        double f1 = OZBench::Now();
        fWrite = std::min(fWrite, f1 - f0);

        f0 = OZBench::Now();
        {
            // Reads the project written earlier in the same round, so the write step has to come
            // first.
            OZApplication::ASSET asset = OZApplication::ASSET::Load(sProject);
            OZBench::Keep(asset.IsValid());
        }
        f1 = OZBench::Now();
        fRead = std::min(fRead, f1 - f0);
    }
    OZBench::Report("Asset: write with a 256 MB file (New, AddFile, Commit)", fWrite * 1e3, "ms");
    // The times are in seconds and the size is in MiB: a write of 0.5 s is reported as 500 ms and
    // 512 MB/s.
    OZBench::Report("Asset: write throughput", fMegabytes / fWrite, "MB/s");
    OZBench::Report("Asset: read with a 256 MB file (Load, extraction)", fRead * 1e3, "ms");
    OZBench::Report("Asset: read throughput", fMegabytes / fRead, "MB/s");

    // This static list would otherwise outlive main's locals; it is emptied while the test folder
    // object still exists.
    OZApplication::ASSET::_sFiles.clear();
    return 0;
}
