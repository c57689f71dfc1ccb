#pragma once
// What the built-in device tests share: the headless device harness with the devices' own skins
// registered, devices made by the factory from states or XML, the attributes a device writes, skins
// with controls taken out, and the read-outs' glyphs as text.
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"
#include "devices/OZGain.h"
#include "devices/OZNoiseGate.h"
#include "devices/OZPanner.h"
#include "devices/OZPeakMeterDevice.h"
#include "devices/OZPhaseInverter.h"
#include "devices/OZRMS.h"
#include "devices/OZVintageMeter.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/OZFilterHPF.h"
#include "devices/OZFilterLPF.h"
#include "devices/OZOscilloscope.h"
#include "devices/OZPhaseCorrelator.h"
#include "devices/OZReverb.h"
#include "devices/OZSpectrumAnalyzer.h"
#include "devices/OZSpectrumAnalyzerThirdOctave.h"
#include "gui/controls/OZSSEG.h"
#include "rack/midi/OZMIDI.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestDevices.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DevicesTest {

using DeviceTest::ATTRIBUTES;
using DeviceTest::AttributesOf;
using DeviceTest::Make;
using DeviceTest::StateOf;
using DeviceTest::StatePtr;

// The skin files of the devices under test, by settings-store id.
inline const std::vector<std::pair<uint32_t, const wchar_t*>>& Skins()
{
    static const std::vector<std::pair<uint32_t, const wchar_t*>> s_vSkins = {
        {OZGain::kSkinId, L"gain.xml"},
        {OZNoiseGate::kSkinId, L"noisegate.xml"},
        {OZPanner::kSkinId, L"panner.xml"},
        {OZPeakMeterDevice::kSkinId, L"peakmeter.xml"},
        {OZPhaseInverter::kSkinId, L"phaseinverter.xml"},
        {OZRMS::kSkinId, L"rmsmeter.xml"},
        {OZVintageMeter::kSkinId, L"oscilloscope.xml"},
        {OZTapeDeck::kSkinId, L"tapedeck.xml"},
        {OZFilterHPF::kSkinId, L"filterHPF.xml"},
        {OZFilterLPF::kSkinId, L"filterLPF.xml"},
        {OZPhaseCorrelator::kSkinId, L"phasecorrelator.xml"},
        {OZReverb::kSkinId, L"reverb.xml"},
        {OZSpectrumAnalyzer::kSkinId, L"spectrumanalyzer.xml"},
        {OZSpectrumAnalyzerThirdOctave::kSkinId, L"spectrumanalyzerthirdoctave.xml"},
    };
    return s_vSkins;
}

inline OZStrW SkinPath(const wchar_t* arg_pszFile)
{
    return DeviceTest::RootFolder() + L"skins\\default\\devices\\" + arg_pszFile;
}

// Registers the default skin of every device under test.
inline void RegisterSkins()
{
    for (const auto& [nId, pszFile] : Skins())
        OZSettingsStore::SetFilePath(nId, SkinPath(pszFile));
}

// What the device writes into its "device" element, without the application's "app" and "ver".
inline ATTRIBUTES Saved(IDevice& arg_riDevice)
{
    OZXmlElement rack = OZXmlElement::Create("rack");
    dynamic_cast<OZDevice&>(arg_riDevice).SaveXml(rack);
    ATTRIBUTES vAttributes = AttributesOf(rack.FirstChild());
    EXPECT_TRUE(vAttributes.size() >= 2 && vAttributes[0].first == "app" && vAttributes[1].first == "ver");
    if (vAttributes.size() >= 2)
        vAttributes.erase(vAttributes.begin(), vAttributes.begin() + 2);
    return vAttributes;
}

// Writes the skin file without the elements whose "id" is named (at any depth) into the folder and
// registers it under the id; answers its path.
inline OZStrW RegisterSkinWithout(const OZTestFolder& arg_rFolder, uint32_t arg_nId, const wchar_t* arg_pszFile,
                                  const std::vector<std::string>& arg_rvsIds)
{
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.Load(SkinPath(arg_pszFile)));
    std::vector<TiXmlElement*> vpStack{doc.GetRoot().PElement()};
    while (!vpStack.empty())
    {
        TiXmlElement* pParent = vpStack.back();
        vpStack.pop_back();
        for (TiXmlElement* pChild = pParent->FirstChildElement(); pChild;)
        {
            TiXmlElement* pNext = pChild->NextSiblingElement();
            const char* pszId = pChild->Attribute("id");
            bool bDrop = false;
            for (const std::string& rsId : arg_rvsIds)
                bDrop = bDrop || (pszId && rsId == pszId);
            if (bDrop)
                pParent->RemoveChild(pChild);
            else
                vpStack.push_back(pChild);
            pChild = pNext;
        }
    }
    const OZStrW sPath = arg_rFolder.Path(OZStrW(L"without-") + arg_pszFile);
    EXPECT_TRUE(doc.Save(sPath));
    OZSettingsStore::SetFilePath(arg_nId, sPath);
    return sPath;
}

// The glyphs of a read-out as text: digits, ' ' for a blank or an empty sign, '-' and '+'.
inline std::string Readout(const OZSSEG* arg_pReadout)
{
    std::string sText;
    for (size_t i = 0; arg_pReadout && i < arg_pReadout->GetCellCount(); ++i)
    {
        const uint8_t nGlyph = arg_pReadout->GetGlyph(i);
        sText += nGlyph < 10                ? static_cast<char>('0' + nGlyph)
                 : nGlyph == OZSSEG::kMinus ? '-'
                 : nGlyph == OZSSEG::kPlus  ? '+'
                                            : ' ';
    }
    return sText;
}

// The harness with the devices' skins and an empty MIDI-learn table.
struct OZFixture : public ::testing::Test
{
    OZFixture()
    {
        RegisterSkins();
        OZMIDI::ClearLinks();
    }
    ~OZFixture() override { OZMIDI::ClearLinks(); }

    DeviceTest::OZDeviceHarness harness;
    OZTestFolder folder{L"devices"};
};

}   // namespace DevicesTest
