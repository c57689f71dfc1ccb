// Texture names of looks: equal names share one kept copy, and a name set on one look never reaches
// another look, whether set directly, through a state style or through a skin read.
#include "core/xml/OZXmlDocument.h"
#include "gui/OZAnimStyle.h"
#include "gui/OZSkinName.h"
#include "gui/controls/OZStateStyle.h"
#include "support/OZFuzzSetting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <vector>

namespace {

// Two ways to set a name, from a string object and from a literal, and two ways to empty it, must
// each end in the same state.
TEST(SkinName, EqualNamesShareOneCopyAndReadAsTheirText)
{
    OZSkinName a, b;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.Str(), OZStrW());
    EXPECT_EQ(a, b);

    a = OZStrW(L"device_back");
    b = L"device_back";
    EXPECT_FALSE(a.empty());
    // Counts characters: "device" 6, the underscore 1, "back" 4.
    EXPECT_EQ(a.size(), 11u);
    EXPECT_EQ(a, L"device_back");
    EXPECT_EQ(a, OZStrW(L"device_back"));
    EXPECT_EQ(OZStrW(L"device_back"), a);
    EXPECT_EQ(a, b);
    // On two wide pointers EXPECT_EQ compares addresses, not text, so this holds only when both
    // names hand out the same storage.
    EXPECT_EQ(a.c_str(), b.c_str()) << "one copy for both";

    // An empty text is the empty name.
    b = OZStrW();
    EXPECT_TRUE(b.empty());
    // Emptying b must leave a as it was, although both shared one copy until then.
    EXPECT_NE(a, b);
    a.clear();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, L"");
}

TEST(SkinName, ANameSetOnOneLookLeavesEveryOtherLook)
{
    OZAnimStyle first(1.0f), second(1.0f);
    first.asNames[OZAnimStyle::kDiffuse] = L"knob";
    second.asNames[OZAnimStyle::kDiffuse] = L"knob";
    // Both looks share the copy of "knob" at this point; writing into that copy instead of
    // switching to another would change the first look too.
    second.asNames[OZAnimStyle::kDiffuse] = L"knob_lit";
    EXPECT_EQ(first.asNames[OZAnimStyle::kDiffuse], L"knob");
    EXPECT_EQ(second.asNames[OZAnimStyle::kDiffuse], L"knob_lit");

    OZStateStyle<2> one, two;
    EXPECT_TRUE(one.SetMapName(L"led_on", OZAnimStyle::kDiffuse, 1));
    EXPECT_TRUE(two.SetMapName(L"led_on", OZAnimStyle::kDiffuse, 1));
    // The result tells whether the name changed, so setting "led_on" a second time gives false and
    // "led_off" afterwards gives true.
    EXPECT_FALSE(two.SetMapName(L"led_on", OZAnimStyle::kDiffuse, 1)) << "the same name is no change";
    EXPECT_TRUE(two.SetMapName(L"led_off", OZAnimStyle::kDiffuse, 1));
    EXPECT_EQ(one.GetMapName(OZAnimStyle::kDiffuse, 1), L"led_on");
    EXPECT_EQ(two.GetMapName(OZAnimStyle::kDiffuse, 1), L"led_off");
    // Only index 1 was set; index 0 must not pick the name up.
    EXPECT_TRUE(one.GetMapName(OZAnimStyle::kDiffuse, 0).empty());

    // Two looks read from one skin element, then one of them read from another.
    OZXmlDocument same = OZXmlDocument::New(), other = OZXmlDocument::New();
    ASSERT_TRUE(same.Parse(R"(<c bkgnd="panel_back:diff panel_bump:norm"/>)"));
    ASSERT_TRUE(other.Parse(R"(<c bkgnd="panel_dark:diff"/>)"));
    OZAnimStyle read1(1.0f), read2(1.0f);
    EXPECT_TRUE(read1.ReadMaps(same.GetRoot(), "bkgnd", nullptr));
    EXPECT_TRUE(read2.ReadMaps(same.GetRoot(), "bkgnd", nullptr));
    // Again an address check: two separate reads of one attribute end at the same copy.
    EXPECT_EQ(read1.asNames[OZAnimStyle::kDiffuse].c_str(), read2.asNames[OZAnimStyle::kDiffuse].c_str());
    EXPECT_TRUE(read2.ReadMaps(other.GetRoot(), "bkgnd", nullptr));
    EXPECT_EQ(read1.asNames[OZAnimStyle::kDiffuse], L"panel_back");
    EXPECT_EQ(read1.asNames[OZAnimStyle::kNormal], L"panel_bump");
    EXPECT_EQ(read2.asNames[OZAnimStyle::kDiffuse], L"panel_dark");
    // The second element names no normal map, so reading it has to empty that slot; otherwise
    // "panel_bump" from the first read would stay beside "panel_dark".
    EXPECT_TRUE(read2.asNames[OZAnimStyle::kNormal].empty());
}

// Many names set, copied and cleared at random read back as a plain text held beside each would, and
// equal texts always share their copy.
TEST(SkinName, RandomSetsCopiesAndClearsReadAsPlainTexts)
{
    const uint32_t nSeed = FuzzTest::Setting("NORVANE_FUZZ_SEED", 86);
    const uint32_t nSteps = FuzzTest::Setting("NORVANE_FUZZ_ITERATIONS", 4000);
    // Printed so that a failing run can be repeated with the same seed and step count.
    std::printf("seed %u\n", nSeed);
    std::mt19937 random(nSeed);
    // Six texts for 24 names guarantee that some names are equal. Among them are the empty text,
    // one text that begins another, and two that differ only in case.
    const OZStrW asTexts[] = {L"", L"a", L"knob", L"knob_lit", L"a rather long picture name of a skin", L"Knob"};
    std::vector<OZSkinName> vNames(24);
    std::vector<OZStrW> vModel(24);
    // A plain remainder keeps the run repeatable: the standard fixes what mt19937 yields for a
    // seed, but not what its distributions make of it.
    const auto Pick = [&](size_t arg_nCount) { return static_cast<size_t>(random() % arg_nCount); };
    for (uint32_t nStep = 0; nStep < nSteps; ++nStep)
    {
        const size_t n = Pick(vNames.size());
        switch (Pick(3))
        {
        case 0:
        {
            const OZStrW& sText = asTexts[Pick(std::size(asTexts))];
            vNames[n] = sText;
            vModel[n] = sText;
            break;
        }
        case 1:
        {
            // May equal n, so assigning a name to itself is covered too.
            const size_t nFrom = Pick(vNames.size());
            vNames[n] = vNames[nFrom];
            vModel[n] = vModel[nFrom];
            break;
        }
        default:
            vNames[n].clear();
            vModel[n].clear();
            break;
        }
        // All names are checked after each step, because a fault in sharing would show in a name
        // other than the one just changed.
        for (size_t i = 0; i < vNames.size(); ++i)
        {
            ASSERT_EQ(vNames[i].Str(), vModel[i]) << "seed " << nSeed << " step " << nStep << " name " << i;
            ASSERT_EQ(vNames[i].empty(), vModel[i].empty());
            ASSERT_EQ(vNames[i] == vNames[n], vModel[i] == vModel[n]) << "seed " << nSeed << " step " << nStep;
            // Empty names are held only to compare equal; nothing is asked of their addresses.
            if (vModel[i] == vModel[n] && !vModel[i].empty())
            {
                ASSERT_EQ(vNames[i].c_str(), vNames[n].c_str()) << "seed " << nSeed << " step " << nStep;
            }
        }
    }
}

}   // namespace
