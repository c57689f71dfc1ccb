// The plug-in device state against generated device elements: every plug-in type with attributes out
// of range, parameter counts that lie, values that are no numbers, MIDI links with any index, chunks of
// Base64 text that is broken or large. The state the factory reads must keep its own bounds, and once
// written it must read back to the same text. A bounded, seeded run in every test run;
// NORVANE_FUZZ_ITERATIONS and NORVANE_FUZZ_SEED make longer or new ones.
#include "core/xml/OZXmlDocument.h"
#include "plugins/devices/OZPluginState.h"
#include "rack/device/IDevice.h"
#include "support/OZFuzzSetting.h"
#include "support/OZTestXml.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>

using OZTestXml::Children;

namespace {

class OZDeviceXmlMaker
{
public:
    explicit OZDeviceXmlMaker(uint32_t arg_nSeed) : _random(arg_nSeed) {}

    std::string Make()
    {
        static const char* const s_apszTypes[] = {"vst2", "vst3", "dx", "rewire", "vst2", "vst3"};
        static const char* const s_apszNumbers[] = {
            "0",   "1",   "-1",    "15",  "16",         "-2", "2147483647", "-2147483648", "99999999999",
            "1e9", "nan", "-inf",  "0.5", "abc",        "",   " 3",         "0x10",        "3.9",
            "-0",  "255", "65536", "7",   "4294967296", "+2", "1.5e-40",
        };
        static const char* const s_apszAttributes[] = {
            "preset",       "params",     "midiin_channel", "stereoinl",
            "stereoinr",    "stereooutl", "stereooutr",     "vol",
            "pan",          "mix",        "editorintvis",   "editorextvis",
            "power",        "color",      "expanded",       "editorintpos",
            "editorextpos",
        };
        static const char* const s_apszBase64[] = {"AAAA", "////", "QUJD", "=", "==", "A", "\n", " ", "*", "QQ=="};
        std::string s = "<device type=\"";
        s += s_apszTypes[_Below(std::size(s_apszTypes))];
        s += "\" path=\"C:\\Plugins\\Fuzz.dll\"";
        if (_Below(2))
            s += " subpluginname=\"" + std::string(_Below(2) ? "Sub One" : "") + "\"";
        for (size_t n = _Below(10); n > 0; --n)
        {
            s += std::string(" ") + s_apszAttributes[_Below(std::size(s_apszAttributes))] + "=\"";
            s += s_apszNumbers[_Below(std::size(s_apszNumbers))];
            if (_Below(5) == 0)
                s += std::string(" ") + s_apszNumbers[_Below(std::size(s_apszNumbers))];
            s += "\"";
        }
        s += ">";
        for (size_t n = _Below(3) == 0 ? _Below(400) : _Below(6); n > 0; --n)
            s += std::string("<param value=\"") + s_apszNumbers[_Below(std::size(s_apszNumbers))] + "\"/>";
        for (size_t n = _Below(4); n > 0; --n)
            s += std::string("<midilink index=\"") + s_apszNumbers[_Below(std::size(s_apszNumbers))] + "\" device=\"" +
                 s_apszNumbers[_Below(std::size(s_apszNumbers))] + "\" channel=\"" +
                 s_apszNumbers[_Below(std::size(s_apszNumbers))] + "\" controller=\"" +
                 s_apszNumbers[_Below(std::size(s_apszNumbers))] + "\"/>";
        if (_Below(3) == 0)
        {
            s += "<preset>";
            for (size_t n = _Below(4) == 0 ? _Below(20000) : _Below(40); n > 0; --n)
                s += s_apszBase64[_Below(std::size(s_apszBase64))];
            s += "</preset>";
        }
        s += "</device>";
        return s;
    }

private:
    size_t _Below(size_t arg_n) { return arg_n ? static_cast<size_t>(_random() % arg_n) : 0; }

    std::mt19937 _random;
};

// The text a state writes into an element of its own.
std::string Written(IDevice::IState& arg_riState)
{
    OZXmlElement element = OZXmlElement::Create("device");
    arg_riState.Save(element);
    TiXmlPrinter printer;
    element.PElement()->Accept(&printer);
    return printer.CStr();
}

TEST(PluginStateFuzz, ReadStatesKeepTheirBoundsAndWriteBackStably)
{
    const uint32_t nIterations = FuzzTest::Setting("NORVANE_FUZZ_ITERATIONS", 1500);
    OZDeviceXmlMaker maker(FuzzTest::Setting("NORVANE_FUZZ_SEED", 20240601) + 7);
    uint32_t nRead = 0;
    for (uint32_t i = 0; i < nIterations; ++i)
    {
        const std::string sText = maker.Make();
        OZXmlDocument doc = OZXmlDocument::New();
        if (!doc.Parse(sText))
            continue;   // an attribute given twice: no document to read
        const std::unique_ptr<IDevice::IState> piState(IDevice::CreateState(doc.GetRoot()));
        if (!piState)
            continue;
        ++nRead;
        auto* pState = dynamic_cast<OZPlugin::OZState*>(piState.get());
        ASSERT_NE(pState, nullptr) << "iteration " << i << ": " << sText;
        // Its own bounds, whatever the file said.
        EXPECT_GE(pState->nMidiInChannel, -1) << sText;
        EXPECT_LE(pState->nMidiInChannel, 15) << sText;
        EXPECT_LE(pState->vfParams.size(), Children(doc.GetRoot(), "param")) << sText;
        EXPECT_TRUE(pState->vfParams.empty() || pState->sChunk.IsEmpty()) << sText;
        EXPECT_LE(pState->sChunk.Size(), sText.size()) << sText;
        // Written, read back and written again: the same text.
        const std::string sFirst = Written(*pState);
        OZXmlDocument again = OZXmlDocument::New();
        ASSERT_TRUE(again.Parse(sFirst)) << sFirst;
        const std::unique_ptr<IDevice::IState> piBack(IDevice::CreateState(again.GetRoot()));
        ASSERT_NE(piBack, nullptr) << sFirst;
        ASSERT_EQ(Written(*piBack), sFirst) << "iteration " << i << ": " << sText;
    }
    // Most elements name a plug-in type the factory reads.
    EXPECT_GT(nRead, nIterations / 2);
}

}   // namespace
