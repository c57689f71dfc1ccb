// The plug-in device state without a device: what it writes, what it reads back (a chunk or the
// parameter values, never both), counts from files that lie, the editor windows, the MIDI links,
// and the state class the device factory makes of each type.
#include "core/xml/OZXmlDocument.h"
#include "rack/device/OZDeviceFactory.h"

#include "PluginDeviceTestSupport.h"
#include "support/OZTestXml.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using OZTestXml::Children;

namespace {

using StatePtr = std::unique_ptr<IDevice::IState>;

// The document sits beside the state read from it. Members are destroyed in reverse order, so
// piState goes first and the document it was read from outlives it.
struct PARSED
{
    OZXmlDocument doc = OZXmlDocument::New();
    StatePtr piState;
};

// The state the device factory reads from the XML text.
std::unique_ptr<PARSED> Read(const std::string& arg_sXml)
{
    auto pParsed = std::make_unique<PARSED>();
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. After a
    // failed parse the read goes on, so callers still check the state for null before using it.
    EXPECT_TRUE(pParsed->doc.Parse(arg_sXml)) << arg_sXml;
    // The raw pointer from the factory is owned from here on by piState.
    pParsed->piState.reset(IDevice::CreateState(pParsed->doc.GetRoot()));
    return pParsed;
}

// Gives null both for an empty pointer and for a state of some other class, so one check in the
// caller covers both. The result is only borrowed: it is valid as long as the PARSED it came from.
OZPlugin::OZState* AsPlugin(const StatePtr& arg_rpiState)
{
    return dynamic_cast<OZPlugin::OZState*>(arg_rpiState.get());
}

}   // namespace

// Takes each type text through reading, cloning and writing. No device is made on the way, so the
// type written at the end can only come from the state itself.
TEST(PluginState, EachTypeGivesItsStateClassAndWritesItsTypeBack)
{
    struct CASE
    {
        const char* pszType;
        bool (*pfnIs)(const IDevice::IState*);
    };
    // The first three checks use dynamic_cast and would accept derived classes too. "dx" has no
    // class of its own and needs typeid for an exact match: a cast to OZPlugin::OZState would also
    // succeed for the vst2 state. typeid on a null pointer's target throws, which is why the loop
    // asserts non-null before calling pfnIs.
    const CASE asCases[] = {
        {"vst2", [](const IDevice::IState* p) { return dynamic_cast<const OZVST2::OZStateEx*>(p) != nullptr; }},
        {"vst3", [](const IDevice::IState* p) { return dynamic_cast<const OZVST3::OZStateEx*>(p) != nullptr; }},
        {"rewire", [](const IDevice::IState* p) { return dynamic_cast<const OZReWire::OZStateEx*>(p) != nullptr; }},
        {"dx", [](const IDevice::IState* p) { return typeid(*p) == typeid(OZPlugin::OZState); }},
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszType);
        auto pParsed = Read(std::string("<device type=\"") + rCase.pszType + "\" path=\"C:\\x.dll\"/>");
        ASSERT_NE(pParsed->piState, nullptr);
        EXPECT_TRUE(rCase.pfnIs(pParsed->piState.get()));
        // A state saved without ever meeting its device (a copy, a clone) keeps its kind.
        const StatePtr piClone(OZDeviceFactory::CloneState(pParsed->piState.get()));
        ASSERT_NE(piClone, nullptr);
        EXPECT_TRUE(rCase.pfnIs(piClone.get()));
        const OZXmlElement written = PluginDeviceTest::Written(*piClone);
        EXPECT_EQ(written.GetAttrStr("type"), rCase.pszType);
        EXPECT_EQ(written.GetAttrStrW("path"), L"C:\\x.dll");
    }
}

// With both a chunk and parameter values set, the chunk wins: the values are neither written nor
// found again after reading.
TEST(PluginState, AChunkRoundTripsWithoutParameterValues)
{
    OZVST2::OZStateEx state(OZStrW(L"C:\\Plugins\\Chunky.dll"));
    // The zero comes first, so a copy that treats the bytes as text would end with 0 of 9 bytes.
    // 0xFF and 0x80 have the top bit set and would show a mistake with signed characters.
    const uint8_t abBytes[] = {0x00, 0xFF, 0x10, 'T', 'G', 0x7F, 0x80, 0x01, 0x02};
    state.sChunk = OZSharedBuffer::Copy(abBytes, sizeof(abBytes));
    state.vfParams = {0.1f, 0.2f};   // never written beside a chunk
    state.nPreset = 2;
    const OZXmlElement written = PluginDeviceTest::Written(state);
    EXPECT_TRUE(written.GetAttrStr("params").empty());
    EXPECT_EQ(Children(written, "param"), 0u);
    // "preset" names two things here: a child element that appears with a chunk (a state with
    // values only has none), and the attribute with the number checked next.
    EXPECT_EQ(Children(written, "preset"), 1u);
    EXPECT_EQ(written.GetAttrInt("preset"), 2);   // the attribute keeps the preset number

    const StatePtr piBack(IDevice::CreateState(written));
    auto* pBack = dynamic_cast<OZVST2::OZStateEx*>(piBack.get());
    ASSERT_NE(pBack, nullptr);
    // Must be fatal: the memcmp below reads sizeof(abBytes) bytes and would run past a shorter
    // chunk.
    ASSERT_EQ(pBack->sChunk.Size(), sizeof(abBytes));
    EXPECT_EQ(std::memcmp(pBack->sChunk.Data(), abBytes, sizeof(abBytes)), 0);
    EXPECT_TRUE(pBack->vfParams.empty());
    EXPECT_EQ(pBack->nPreset, 2);
    // The identifier has to come from the file; a new one made while reading would differ from the
    // original.
    EXPECT_EQ(pBack->sGuid, state.sGuid);
}

TEST(PluginState, ParameterValuesRoundTripExactly)
{
    OZVST3::OZStateEx state(OZStrW(L"C:\\Plugins\\Values.vst3"));
    // 0, 0.125, 0.75 and 1 have exact binary forms, while 0.333333 depends on how many digits the
    // text keeps. EXPECT_FLOAT_EQ accepts a difference of up to four units in the last place.
    state.vfParams = {0.0f, 0.125f, 0.75f, 1.0f, 0.333333f};
    const OZXmlElement written = PluginDeviceTest::Written(state);
    EXPECT_EQ(written.GetAttrInt("params"), 5);
    EXPECT_EQ(Children(written, "preset"), 0u);
    const StatePtr piBack(IDevice::CreateState(written));
    auto* pBack = dynamic_cast<OZVST3::OZStateEx*>(piBack.get());
    ASSERT_NE(pBack, nullptr);
    ASSERT_EQ(pBack->vfParams.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(pBack->vfParams[i], state.vfParams[i]) << i;
    EXPECT_TRUE(pBack->sChunk.IsEmpty());
}

// The number of values read is the smaller of the count and the children present, and never below
// 0: "4" with 1 child gives 1, "2" with 4 children gives 2. Sizing the vector from the count alone
// would ask for about 4 GB at 1000000000 floats.
TEST(PluginState, TheParameterCountNeverExceedsTheValuesTheFileHolds)
{
    struct CASE
    {
        const char* pszParams;
        uint32_t nChildren;
        size_t nExpected;
    };
    const CASE asCases[] = {
        {"3", 3, 3},            // as written
        {"-5", 2, 0},           // below 0 reads as 0
        {"1000000000", 3, 3},   // a huge count takes the children there are
        {"2", 4, 2},            // surplus children are ignored
        {"4", 1, 1},            // fewer children than the count
        {"abc", 2, 0},          // no number
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszParams);
        std::string sXml = std::string("<device type=\"vst2\" path=\"C:\\p.dll\" params=\"") + rCase.pszParams + "\">";
        // Child i holds 0.(i+1), so the values run 0.1, 0.2, 0.3, 0.4. This works for up to nine
        // children; a tenth would read "0.10" and equal the first.
        for (uint32_t i = 0; i < rCase.nChildren; ++i)
            sXml += "<param value=\"0." + std::to_string(i + 1) + "\"/>";
        sXml += "</device>";
        auto pParsed = Read(sXml);
        OZPlugin::OZState* pState = AsPlugin(pParsed->piState);
        ASSERT_NE(pState, nullptr);
        ASSERT_EQ(pState->vfParams.size(), rCase.nExpected);
        // Also shows which children are kept: for "2" with 4 children they are the first two, 0.1
        // and 0.2.
        for (size_t i = 0; i < rCase.nExpected; ++i)
            EXPECT_FLOAT_EQ(pState->vfParams[i], 0.1f * static_cast<float>(i + 1));
    }
}

TEST(PluginState, TheMidiInChannelIsKeptWithinEveryChannelAndTheSixteen)
{
    struct CASE
    {
        const char* pszChannel;
        int32_t nExpected;
    };
    // Channels run from -1, meaning every channel, to 15; anything outside moves to the nearer
    // end, so 16 gives 15 and -2 gives -1. The two longest numbers are the limits of int32_t. The
    // 99 passed when reading back lies outside the range and can't match an expected channel.
    const CASE asCases[] = {
        {"-1", -1}, {"0", 0}, {"15", 15}, {"16", 15}, {"40", 15}, {"2147483647", 15}, {"-2", -1}, {"-2147483648", -1},
    };
    for (const CASE& rCase : asCases)
    {
        SCOPED_TRACE(rCase.pszChannel);
        auto pParsed =
            Read(std::string("<device type=\"vst2\" path=\"C:\\p.dll\" midiin_channel=\"") + rCase.pszChannel + "\"/>");
        OZPlugin::OZState* pState = AsPlugin(pParsed->piState);
        ASSERT_NE(pState, nullptr);
        EXPECT_EQ(pState->nMidiInChannel, rCase.nExpected);
        // What is written again is the clamped channel.
        EXPECT_EQ(PluginDeviceTest::Written(*pState).GetAttrInt("midiin_channel", nullptr, 99), rCase.nExpected);
    }
}

TEST(PluginState, EditorWindowsUndecidedAreLeftOutAndReadBackAsNew)
{
    OZVST2::OZStateEx fresh(OZStrW(L"C:\\p.dll"));
    EXPECT_EQ(fresh.nEditorIntVis, -1);
    EXPECT_EQ(fresh.nEditorExtVis, 1);
    EXPECT_EQ(fresh.ptEditorIntPos, OZPoint(-1, -1));
    EXPECT_EQ(fresh.ptEditorExtPos, OZPoint(-1, -1));
    // A new state has the external editor on, so it is set to undecided by hand to have both
    // switches left out.
    fresh.nEditorExtVis = -1;
    const OZXmlElement written = PluginDeviceTest::Written(fresh);
    EXPECT_TRUE(written.GetAttrStr("editorintvis").empty());
    EXPECT_TRUE(written.GetAttrStr("editorextvis").empty());
    // Unlike the switches, an unset position is written. Left out, it would read back as (0, 0)
    // and no longer as (-1, -1).
    EXPECT_EQ(written.GetAttrStr("editorintpos"), "-1 -1");
    const StatePtr piBack(IDevice::CreateState(written));
    auto* pBack = dynamic_cast<OZPlugin::OZState*>(piBack.get());
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->nEditorIntVis, -1);
    // The undecided -1 does not survive here: a missing external switch reads as 1, the value of a
    // new state, while a missing internal one stays -1.
    EXPECT_EQ(pBack->nEditorExtVis, 1);

    // An old file without positions places both editors at (0, 0); switches read as 6.106 writes them.
    auto pParsed = Read("<device type=\"vst2\" path=\"C:\\p.dll\" editorintvis=\"TRUE\" editorextvis=\"0\"/>");
    OZPlugin::OZState* pOld = AsPlugin(pParsed->piState);
    ASSERT_NE(pOld, nullptr);
    EXPECT_EQ(pOld->nEditorIntVis, 1);
    EXPECT_EQ(pOld->nEditorExtVis, 0);
    EXPECT_EQ(pOld->ptEditorIntPos, OZPoint(0, 0));
    EXPECT_EQ(pOld->ptEditorExtPos, OZPoint(0, 0));
}

// A link is its four numbers plus the index of its parameter. Index 0 is valid, so a missing index
// has to be told apart from zero: the second link is dropped, the third kept.
TEST(PluginState, MidiLinksRoundTripAndThoseWithoutAnIndexAreSkipped)
{
    auto pParsed = Read("<device type=\"vst2\" path=\"C:\\p.dll\">"
                        "<midilink value=\"1 2 7 0\" index=\"4\"/>"
                        "<midilink value=\"0 0 9 0\"/>"
                        "<midilink value=\"3 15 127 0\" index=\"0\"/>"
                        "</device>");
    OZPlugin::OZState* pState = AsPlugin(pParsed->piState);
    ASSERT_NE(pState, nullptr);
    ASSERT_EQ(pState->vParamLinks.size(), 2u);
    EXPECT_TRUE(pState->HasMidiLinks());
    EXPECT_EQ(pState->vParamLinks[0].nIndex, 4u);
    // The first three numbers of "1 2 7 0" are device, channel and controller, in that order.
    EXPECT_EQ(pState->vParamLinks[0].link.nDevice, 1u);
    EXPECT_EQ(pState->vParamLinks[0].link.nChannel, 2u);
    EXPECT_EQ(pState->vParamLinks[0].link.nController, 7u);

    const StatePtr piBack(IDevice::CreateState(PluginDeviceTest::Written(*pState)));
    auto* pBack = dynamic_cast<OZPlugin::OZState*>(piBack.get());
    ASSERT_NE(pBack, nullptr);
    ASSERT_EQ(pBack->vParamLinks.size(), 2u);
    // This link was third in the text and moved up to position 1 when the one before it was
    // skipped. It would be lost here if index 0 were left out when writing.
    EXPECT_EQ(pBack->vParamLinks[1].nIndex, 0u);
    EXPECT_EQ(pBack->vParamLinks[1].link.nDevice, 3u);
    EXPECT_EQ(pBack->vParamLinks[1].link.nChannel, 15u);
    EXPECT_EQ(pBack->vParamLinks[1].link.nController, 127u);
}
