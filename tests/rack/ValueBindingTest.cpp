// Value bindings: reading values and links from a device element, handing them to the control
// once, saving the live value and link, copies that resolve in their own registry, and bindings
// whose control the skin lacks.
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/bindings/OZVControl.h"
#include "rack/midi/OZMIDI.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

// A failed parse is reported together with its text but does not stop the test, so a broken
// literal shows up here before the checks that depend on it fail.
OZXmlDocument Parse(const std::string& arg_sXml)
{
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.Parse(arg_sXml)) << arg_sXml;
    return doc;
}

// Controls registered by name in a registry of their own, under the harness's parent.
struct BindingFixture : public ::testing::Test
{
    // The links live in static tables of OZMIDI and outlast a test. Clearing on both sides keeps a
    // control of one test out of the next test's tables.
    BindingFixture() { OZMIDI::ClearLinks(); }
    ~BindingFixture() override { OZMIDI::ClearLinks(); }

    // Creates the control under the harness's parent and makes it findable by name. The creator's
    // reference is dropped before the registration, so the returned pointer is a borrowed one that
    // must not be released again.
    template <class T> T* Add(OZWinUIContext& arg_rContext, const char* arg_pszName)
    {
        T* pControl;
        // OZTrackBar takes one more constructor argument than the others. The choice must be made
        // at compile time, since the call that does not fit T would not compile.
        if constexpr (std::is_same<T, OZTrackBar>::value)
            pControl = new T(1, harness.Parent());
        else
            pControl = new T(harness.Parent());
        pControl->Release();
        arg_rContext.RegisterControl(arg_pszName, pControl);
        return pControl;
    }

    // Declared before the registry, so it is destroyed after it: the parent window outlives the
    // registry that names its controls.
    DeviceTest::OZDeviceHarness harness;
    OZWinUIContext context;
};

}   // namespace

// Values and defaults are both held to 0..1, while text that is not a finite float counts as
// absent. So "1.7" becomes 1.0, but "1e40", too large for a float, gives the default 0.25 and not
// 1.0. A default of -0.5 reaches the control as 0.0 even when the element has a value.
TEST_F(BindingFixture, KnobAndTrackValuesAreReadWithinRangeElseTheDefault)
{
    const struct
    {
        const char* pszXml;
        float fDefault;
        float fValue;            // the control's value once resolved
        float fControlDefault;   // what a double-click restores
    } aCases[] = {
        {"<d/>", 0.25f, 0.25f, 0.25f},
        {"<d v=\"0.3\"/>", 0.25f, 0.3f, 0.25f},
        {"<d v=\"1.7\"/>", 0.25f, 1.0f, 0.25f},
        {"<d v=\"-2\"/>", 0.25f, 0.0f, 0.25f},
        {"<d v=\"0.3\"/>", -0.5f, 0.3f, 0.0f},
        {"<d/>", 1.5f, 1.0f, 1.0f},
        {"<d v=\"nan\"/>", 0.25f, 0.25f, 0.25f},
        {"<d v=\"1e40\"/>", 0.25f, 0.25f, 0.25f},
        {"<d v=\"-1e40\"/>", 0.75f, 0.75f, 0.75f},
        {"<d v=\"loud\"/>", 0.25f, 0.25f, 0.25f},
        {"<d v=\"0.5dB\"/>", 0.25f, 0.25f, 0.25f},
        {"<d v=\"-\"/>", 0.25f, 0.25f, 0.25f},
        {"<d v=\" \"/>", 0.25f, 0.25f, 0.25f},
        {"<d v=\" 0.5 \"/>", 0.25f, 0.5f, 0.25f},
    };
    for (const auto& rCase : aCases)
    {
        // Both bindings look for the name "v", so the wheel and the track each need their own
        // registry.
        OZWinUIContext ctx, ctxTrack;
        OZWheel* pWheel = Add<OZWheel>(ctx, "v");
        OZTrackBar* pTrack = Add<OZTrackBar>(ctxTrack, "v");
        const OZXmlDocument doc = Parse(rCase.pszXml);
        OZVCWheel wheel("v", doc.GetRoot(), rCase.fDefault, nullptr);
        OZVCTrack bar("v", doc.GetRoot(), rCase.fDefault, nullptr);
        wheel.SetContext(&ctx);
        bar.SetContext(&ctxTrack);
        // The first GetControl with a registry set is what hands value and default to the control;
        // the checks below would read an untouched control without it.
        EXPECT_EQ(wheel.GetControl(), pWheel);
        EXPECT_EQ(bar.GetControl(), pTrack);
        EXPECT_FLOAT_EQ(pWheel->GetValue(), rCase.fValue) << rCase.pszXml;
        EXPECT_FLOAT_EQ(pWheel->GetDefault(), rCase.fControlDefault) << rCase.pszXml;
        EXPECT_FLOAT_EQ(pTrack->GetValue(), rCase.fValue) << rCase.pszXml;
        EXPECT_FLOAT_EQ(pTrack->GetDefault(), rCase.fControlDefault) << rCase.pszXml;
    }
}

// The default counts only when the attribute is absent. Text that is present but not recognised
// means off: "yes" with a default of 1 gives 0.
TEST_F(BindingFixture, SwitchesAreOnForTrueInAnyCaseAndForOne)
{
    const struct
    {
        const char* pszXml;
        int nDefault;
        int nValue;
    } aCases[] = {
        {"<d/>", 1, 1},
        {"<d/>", 0, 0},
        {"<d s=\"true\"/>", 0, 1},
        {"<d s=\"True\"/>", 0, 1},
        {"<d s=\"TRUE\"/>", 0, 1},
        {"<d s=\"1\"/>", 0, 1},
        {"<d s=\"false\"/>", 1, 0},
        {"<d s=\"0\"/>", 1, 0},
        {"<d s=\"yes\"/>", 1, 0},
    };
    for (const auto& rCase : aCases)
    {
        OZWinUIContext ctx;
        OZButtonSwitch* pSwitch = Add<OZButtonSwitch>(ctx, "s");
        pSwitch->SetValue(rCase.nValue ? 0 : 1);   // the binding must change it
        const OZXmlDocument doc = Parse(rCase.pszXml);
        OZVCBtnSwitch binding("s", doc.GetRoot(), rCase.nDefault, nullptr);
        // The value is readable from the binding before any registry or control is known.
        EXPECT_EQ(binding.GetValue(), rCase.nValue) << rCase.pszXml;
        binding.SetContext(&ctx);
        binding.GetControl();
        EXPECT_EQ(pSwitch->GetValue(), rCase.nValue) << rCase.pszXml;
        binding.SetValue(rCase.nValue ? 0 : 1);
        // Reapply shows the default, not the value set just before. The first two rows tell the
        // two apart: with a default of 1, the row sets 0 and expects 1 again. In the others the
        // value set already equals the default.
        binding.Reapply();
        EXPECT_EQ(pSwitch->GetValue(), rCase.nDefault) << rCase.pszXml;
    }
}

// The controls are changed directly, behind the bindings' backs, so Save has to ask the control
// and not the value it loaded: 0.25 was read, 0.500000 is written. The link goes under the
// attribute's name with "midi" appended.
TEST_F(BindingFixture, SaveWritesTheLiveValueAndTheControlsLink)
{
    OZWheel* pWheel = Add<OZWheel>(context, "v");
    OZButtonSwitch* pSwitch = Add<OZButtonSwitch>(context, "s");
    const OZXmlDocument doc = Parse("<d v=\"0.25\" s=\"true\" smidi=\"2 5 74 0\"/>");
    OZVCWheel wheel("v", doc.GetRoot(), 1.0f, nullptr);
    OZVCBtnSwitch power("s", doc.GetRoot(), 1, nullptr);
    wheel.SetContext(&context);
    power.SetContext(&context);
    // Resolving comes before the changes below, because the first resolve writes the loaded values
    // into the controls and would overwrite them.
    wheel.GetControl();
    power.GetControl();
    pWheel->SetValue(0.5f, 0);   // the user turned the knob
    pSwitch->SetValue(0);

    OZXmlElement out = OZXmlElement::Create("device");
    wheel.Save(out);
    power.Save(out);
    EXPECT_EQ(out.GetAttrStr("v"), "0.500000");
    EXPECT_EQ(out.GetAttrStr("vmidi"), "");   // not linked: no attribute
    EXPECT_EQ(out.GetAttrStr("s"), "false");
    EXPECT_EQ(out.GetAttrStr("smidi"), "2 5 74 0");
}

// One number out of range or negative discards the whole link; nothing is clamped. "7 15 127 0" is
// kept, while "100 99 999 0" saves as no link at all.
TEST_F(BindingFixture, LinksReadFromTheElementAreValidatedAndLoadingTwiceLinksOnce)
{
    const struct
    {
        const char* pszXml;
        const char* pszSaved;   // "" when the saved element has no link
    } aCases[] = {
        {"<d vmidi=\"2 5 74 0\"/>", "2 5 74 0"},
        {"<d vmidi=\"7 15 127 0\"/>", "7 15 127 0"},
        {"<d/>", ""},
        {"<d vmidi=\"100 99 999 0\"/>", ""},
        {"<d vmidi=\"-4 5 74 0\"/>", ""},
        {"<d vmidi=\"2 -5 74 0\"/>", ""},
        {"<d vmidi=\"2 5 -74 0\"/>", ""},
    };
    for (const auto& rCase : aCases)
    {
        // The count below runs over the whole table, so a link left by the previous row would be
        // counted too.
        OZMIDI::ClearLinks();
        OZWinUIContext ctx;
        OZWheel* pWheel = Add<OZWheel>(ctx, "v");
        const OZXmlDocument doc = Parse(rCase.pszXml);
        OZVCWheel wheel("v", doc.GetRoot(), 1.0f, nullptr);
        wheel.SetContext(&ctx);
        // With the constructor the element is read three times. Each load must replace the link;
        // appending it would leave several entries for one control.
        wheel.Load(doc.GetRoot());
        wheel.Load(doc.GetRoot());
        OZXmlElement out = OZXmlElement::Create("device");
        wheel.Save(out);
        EXPECT_EQ(out.GetAttrStr("vmidi"), rCase.pszSaved) << rCase.pszXml;
        const OZMIDI::LINK link = OZMIDI::GetLink(pWheel);
        size_t nInTable = 0;
        // Counts every entry, not only the expected one, so that a link filed under a wrong place
        // is noticed as well.
        for (const auto& rvpEntry : OZMIDI::_sLearnTable)
            nInTable += rvpEntry.size();
        EXPECT_EQ(nInTable, link.IsLinked() ? 1u : 0u) << rCase.pszXml;
    }
}

// A copy takes the value the source's control has now, 0.8, and not the 0.25 from the element. It
// takes neither the registry nor the resolved control, so two devices never share a control
// through a copied binding.
TEST_F(BindingFixture, ACopyResolvesInItsOwnRegistryWithTheSourcesLiveValue)
{
    OZWinUIContext other;
    OZWheel* pFirst = Add<OZWheel>(context, "v");
    OZWheel* pSecond = Add<OZWheel>(other, "v");
    const OZXmlDocument doc = Parse("<d v=\"0.25\" vmidi=\"1 2 3 0\"/>");
    OZVCWheel source("v", doc.GetRoot(), 1.0f, nullptr);
    source.SetContext(&context);
    source.GetControl();
    pFirst->SetValue(0.8f, 0);

    OZVCWheel copy(source);
    EXPECT_EQ(copy.GetContext(), nullptr);
    EXPECT_EQ(copy.IsResolved(), 0u);
    EXPECT_FLOAT_EQ(copy.GetValue(), 0.8f);
    EXPECT_EQ(copy.GetControl(), nullptr);   // no registry yet: nothing is looked up
    copy.SetContext(&other);
    EXPECT_EQ(copy.GetControl(), pSecond);
    EXPECT_FLOAT_EQ(pSecond->GetValue(), 0.8f);
    // Moving the copy's control must leave the source and its control at 0.8.
    pSecond->SetValue(0.1f, 0);
    EXPECT_FLOAT_EQ(pFirst->GetValue(), 0.8f);
    EXPECT_FLOAT_EQ(source.GetValue(), 0.8f);
    // The link is copied too: both controls stand under the same entry, in the order in which they
    // were resolved.
    EXPECT_EQ(OZMIDI::EntryOf({1, 2, 3}), (OZVector<OZControl*>{pFirst, pSecond}));
}

// With no control to ask, the binding itself holds value and link, and Save writes both back, so a
// skin lacking the control loses nothing from the saved device.
TEST_F(BindingFixture, ABindingWithoutItsControlKeepsItsValueAndLogsTheNameOnce)
{
    OZTestLog log(L"NorvaneTest-rack", L"bindings");
    const OZXmlDocument doc = Parse("<d v=\"0.7\" vmidi=\"1 1 1 0\"/>");
    OZVCWheel wheel("v", doc.GetRoot(), 1.0f, nullptr);
    wheel.SetContext(&context);   // the registry has no "v"
    EXPECT_EQ(wheel.GetControl(), nullptr);
    // Asked a second time on purpose: the lookup fails again, but the warning counted at the end
    // must appear once.
    EXPECT_EQ(wheel.GetControl(), nullptr);
    EXPECT_FLOAT_EQ(wheel.GetValue(), 0.7f);

    OZXmlElement out = OZXmlElement::Create("device");
    wheel.Save(out);
    EXPECT_EQ(out.GetAttrStr("v"), "0.700000");
    EXPECT_EQ(out.GetAttrStr("vmidi"), "1 1 1 0");
    const OZXmlDocument other = Parse("<d v=\"0.2\"/>");
    wheel.Load(other.GetRoot());
    EXPECT_FLOAT_EQ(wheel.GetValue(), 0.2f);
    EXPECT_EQ(log.Count(OZLog::kWarning, L"piControl -> Missing Control \"v\"", L"OZVControl::GetControl"), 1u);
}
