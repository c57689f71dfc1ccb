#pragma once
// What the tests of the modified mark share: the product in its window (inside a VST 2 host's link, its
// audio fed by the test), its project file and what a save would write now, both flattened into one
// entry per attribute and text ("project/mixer[0]/channel[0]/rack[0]/device[2]@vol" = "0.500000",
// the embedded files as "file:<name>"), the test plug-ins and the ways a user reaches a control.
//
// What a save writes for the program's surroundings and its windows' layout is left out of the
// comparison: the workspace element (the panels, the lamp, the background picture), the driver, its
// buffer and rate, and where plug-in editors stand and whether they show. Saved for the user's
// convenience, they change with every window moved; no question on closing is owed for them.
#include "support/BatteryTestSupport.h"
#include "support/OZTestContainer.h"
#include "support/OZTestDevices.h"
#include "support/OZTestDriverBuffer.h"
#include "support/OZTestModal.h"
#include "support/OZTestWav.h"
#include "support/ProductTestFixture.h"

#include "plugins/Vst2TestSupport.h"
#include "vst3/Vst3HostTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "core/text/OZString.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "plugins/devices/OZPluginState.h"
#include "plugins/devices/OZVST2.h"
#include "plugins/devices/OZVST3.h"
#include "rack/OZRack.h"
#include "rack/device/OZDeviceState.h"
#include "rack/device/OZSaveAsset.h"
#include "rack/midi/OZMIDI.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace MarkTest {

using FLAT = std::map<std::string, std::string>;

inline std::string Narrow(const OZStrW& arg_s)
{
    return OZString::WideToMultiByte(arg_s, OZString::kEncodingUtf8);
}

inline bool EndsWith(const std::string& arg_s, const char* arg_pszEnd)
{
    const size_t nEnd = std::strlen(arg_pszEnd);
    return arg_s.size() >= nEnd && arg_s.compare(arg_s.size() - nEnd, nEnd, arg_pszEnd) == 0;
}

// Attributes of the surroundings and the layout: no part of the comparison.
inline bool IsLayout(const std::string& arg_sKey)
{
    static const char* const s_apszEnds[] = {"@editorintpos", "@editorextpos", "@editorintvis", "@editorextvis"};
    if (arg_sKey.rfind("project/workspace[", 0) == 0)
        return true;
    for (const char* pszKey : {"project@audiodriver", "project@audiotype", "project@audiobuffer", "project@samplerate"})
    {
        if (arg_sKey == pszKey)
            return true;
    }
    for (const char* pszEnd : s_apszEnds)
    {
        if (EndsWith(arg_sKey, pszEnd))
            return true;
    }
    return false;
}

inline void FlattenInto(const OZXmlElement& arg_rElement, const std::string& arg_sPath, FLAT& arg_rFlat)
{
    for (const auto& [sName, sValue] : DeviceTest::AttributesOf(arg_rElement))
        arg_rFlat[arg_sPath + "@" + sName] = sValue;
    const std::string sText = arg_rElement.GetText();
    if (!sText.empty())
        arg_rFlat[arg_sPath + "#"] = sText;
    std::map<std::string, int> mapCounts;
    for (OZXmlElement child = arg_rElement.FirstChild(); child.IsValid(); child = child.NextSibling())
    {
        const std::string sName = child.GetName();
        FlattenInto(child, arg_sPath + "/" + sName + "[" + std::to_string(mapCounts[sName]++) + "]", arg_rFlat);
    }
}

// A file's content, one entry per attribute, text and embedded file, the layout left out.
inline FLAT Flatten(const std::string& arg_sBytes)
{
    const OZTestContainer::CONTENT content = OZTestContainer::Read(arg_sBytes);
    FLAT flat;
    OZXmlDocument doc = OZXmlDocument::New();
    if (!doc.Parse(content.sXml))
    {
        flat["unreadable"] = content.sXml;
        return flat;
    }
    FlattenInto(doc.GetRoot(), doc.GetRoot().GetName(), flat);
    for (const auto& [sName, sBytes] : content.vFiles)
        flat["file:" + Narrow(sName)] = sBytes;
    for (auto it = flat.begin(); it != flat.end();)
        it = IsLayout(it->first) ? flat.erase(it) : std::next(it);
    return flat;
}

// The entries that differ, one a line (shown when an expectation fails); empty when none.
inline std::string Differences(const FLAT& arg_rWas, const FLAT& arg_rNow)
{
    std::string s;
    const auto Shown = [](const std::string& arg_sValue) {
        return arg_sValue.size() > 40 ? arg_sValue.substr(0, 40) + "... (" + std::to_string(arg_sValue.size()) + ")"
                                      : arg_sValue;
    };
    for (const auto& [sKey, sValue] : arg_rWas)
    {
        const auto it = arg_rNow.find(sKey);
        if (it == arg_rNow.end())
            s += "  " + sKey + ": gone\n";
        else if (it->second != sValue)
            s += "  " + sKey + ": " + Shown(sValue) + " -> " + Shown(it->second) + "\n";
    }
    for (const auto& [sKey, sValue] : arg_rNow)
    {
        if (!arg_rWas.count(sKey))
            s += "  " + sKey + ": new " + Shown(sValue) + "\n";
    }
    return s;
}

// The product whose boxes are answered: the save-changes question with the answer set (counted),
// every other box of the application with OK, a device's box (a question before a rack goes) by
// Enter, its default button.
class OZMarkProduct : public OZLengthProduct
{
public:
    using OZLengthProduct::OZLengthProduct;
    OZForm* ModalBegin() override
    {
        const HWND hwnd = GetHwnd();
        if (bAnswerBoxes)
            ModalTest::After(100, [hwnd] { ModalTest::PostKey(hwnd, VK_RETURN); });
        return OZLengthProduct::ModalBegin();
    }
    bool bAnswerBoxes = true;   // off while the test answers a form of its own (the learn form)
    uint32_t ShowMessage(uint32_t arg_nButtons, const OZStrW& arg_sText, const OZStrW&, uint32_t) override
    {
        vsTexts.push_back(arg_sText);
        if (arg_nButtons & kButtonCancel)
        {
            ++nQuestions;
            return nAnswer;
        }
        return kButtonOk;
    }
    uint32_t nAnswer = kButtonCancel;
    int nQuestions = 0;
    OZVector<OZStrW> vsTexts;
};

// A value control of a device, a strip or the transport, reached as a user reaches it.
struct VALUECONTROL
{
    OZWheel* pWheel = nullptr;
    OZTrackBar* pTrack = nullptr;
    OZButtonSwitch* pSwitch = nullptr;

    explicit VALUECONTROL(OZControl* arg_pControl = nullptr)
        : pWheel(dynamic_cast<OZWheel*>(arg_pControl)),
          pTrack(dynamic_cast<OZTrackBar*>(arg_pControl)),
          pSwitch(dynamic_cast<OZButtonSwitch*>(arg_pControl))
    {
    }
    bool IsValid() const { return pWheel || pTrack || pSwitch; }
    // Another value than the one it has (a switch the other way); arg_nTurn varies it.
    float Other(int arg_nTurn) const
    {
        if (pSwitch)
            return pSwitch->GetValue() > 0 ? 0.0f : 1.0f;
        const float fNow = pWheel ? pWheel->GetValue() : pTrack->GetValue();
        const float fLow = pTrack ? pTrack->GetMinimum() : 0.0f;
        const float fHigh = pTrack ? pTrack->GetMaximum() : 1.0f;
        const float fShare = arg_nTurn % 2 ? 0.3f : 0.7f;
        float fValue = fLow + (fHigh - fLow) * fShare;
        if (std::fabs(fValue - fNow) < 0.05f)
            fValue = fLow + (fHigh - fLow) * (1.0f - fShare);
        return fValue;
    }
    // Set as a hand or a key does, on this (the UI) thread, its listeners told.
    void Set(float arg_fValue) const
    {
        if (pSwitch)
            pSwitch->SetValue(arg_fValue > 0.5f ? 1 : 0);
        else if (pWheel)
            pWheel->SetValue(arg_fValue, 0);
        else if (pTrack)
            pTrack->SetValue(arg_fValue, 0);
    }
    // Set as a MIDI controller sets it, from the MIDI input thread.
    void SetFromThread(float arg_fValue) const
    {
        std::thread([this, arg_fValue] { Set(arg_fValue); }).join();
    }
};

// The control a binding of that name stands for in the list, or none.
inline OZControl* BoundControl(const OZVProtoControl::LIST& arg_rvpBindings, const std::string& arg_sName)
{
    for (OZVProtoControl* pBinding : arg_rvpBindings)
    {
        if (auto* pWheel = dynamic_cast<OZVCWheel*>(pBinding); pWheel && pWheel->GetName() == arg_sName)
            return pWheel->GetControl();
        if (auto* pTrack = dynamic_cast<OZVCTrack*>(pBinding); pTrack && pTrack->GetName() == arg_sName)
            return pTrack->GetControl();
        if (auto* pSwitch = dynamic_cast<OZVCBtnSwitch*>(pBinding); pSwitch && pSwitch->GetName() == arg_sName)
            return pSwitch->GetControl();
    }
    return nullptr;
}

// Chooses an entry of the combo box other than the chosen one (and no separator), as the user's
// click on it does; false when it offers none.
inline bool ChooseAnother(OZComboBox* arg_pCombo)
{
    if (!arg_pCombo || !arg_pCombo->IsEnabled())
        return false;
    OZComboBox::OZComboMenu& rMenu = arg_pCombo->GetMenu();
    for (OZListView::IItem* pItem : rMenu.GetList().GetItems())
    {
        if (pItem == rMenu.GetChosen() || pItem->GetText() == L"-")
            continue;
        rMenu.ItemActivate(pItem);
        return true;
    }
    return false;
}

}   // namespace MarkTest
