// The hint-law registry: entries made on demand, replacement releasing the old law, lookups that
// never add entries.
#include "gui/OZHint.h"

#include <gtest/gtest.h>

namespace {

class OZCountedLaw : public OZHint::OZLaw
{
public:
    explicit OZCountedLaw(int* arg_pnAlive) : _pnAlive(arg_pnAlive) { ++*_pnAlive; }
    ~OZCountedLaw() override { --*_pnAlive; }
    OZStrW ToText(OZControl*, float arg_fValue) override { return std::to_wstring(static_cast<int>(arg_fValue * 100)); }

private:
    int* _pnAlive;
};

class HintLaws : public ::testing::Test
{
protected:
    void TearDown() override { OZHint::_sLaws.clear(); }

    // A new law held by the registry entry only.
    void Store(const std::string& arg_sName)
    {
        OZCountedLaw* pLaw = new OZCountedLaw(&nAlive);
        OZHint::LawEntry(arg_sName) = OZAutoInterface<OZHint::OZLaw>(pLaw);
        pLaw->Release();
    }

    int nAlive = 0;
};

TEST_F(HintLaws, EntryIsMadeEmptyAndFindGivesTheStoredLaw)
{
    EXPECT_FALSE(OZHint::LawEntry("vol").IsValid());
    Store("vol");
    const OZAutoInterface<OZHint::OZLaw> piLaw = OZHint::LawFind("vol");
    ASSERT_TRUE(piLaw.IsValid());
    EXPECT_EQ(piLaw.PObject(), OZHint::LawEntry("vol").PObject());
    EXPECT_EQ(piLaw->ToText(nullptr, 0.5f), L"50");
}

TEST_F(HintLaws, UnknownAndDifferentlyCasedNamesFindNothingAndAddNoEntry)
{
    Store("pan");
    for (const char* pszName : {"", "Pan", "pan ", "vol"})
    {
        EXPECT_FALSE(OZHint::LawFind(pszName).IsValid()) << pszName;
        EXPECT_EQ(OZHint::_sLaws.count(pszName), 0u) << pszName;
    }
}

TEST_F(HintLaws, ReplacingAnEntryReleasesTheOldLawButNotOneStillHeld)
{
    Store("per");
    OZAutoInterface<OZHint::OZLaw> piHeld = OZHint::LawFind("per");
    Store("per");
    EXPECT_EQ(nAlive, 2);   // the control that took the first law keeps it
    EXPECT_NE(piHeld.PObject(), OZHint::LawFind("per").PObject());
    piHeld = nullptr;
    EXPECT_EQ(nAlive, 1);
    OZHint::LawEntry("per") = nullptr;
    EXPECT_EQ(nAlive, 0);
}

}   // namespace
