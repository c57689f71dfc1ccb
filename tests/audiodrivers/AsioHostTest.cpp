// The host side of the ASIO interface against the test driver: the registry's driver list, loading by
// exact name, one current driver, and the calls reaching the driver.
#include "TestAsioDriverHost.h"
#include "asio/AsioAbi.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each test gets its own driver host. The current driver is removed in TearDown, which runs before
// the fixture's members are destroyed, so no driver object is still loaded when sDriver goes.
class AsioHost : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sDriver.IsValid()) << sDriver.Error(); }
    void TearDown() override { removeCurrentDriver(); }

    // Builds a new list on each call, so entries added earlier in the test are seen. The index
    // just past the end must give null.
    static std::vector<std::string> ListedNames()
    {
        AsioDriverList sList;
        std::vector<std::string> vsNames;
        for (int32_t i = 0; i < sList.Count(); ++i)
            vsNames.emplace_back(sList.Name(i));
        EXPECT_EQ(sList.Name(sList.Count()), nullptr);
        return vsNames;
    }

    TestAsioDriverHost sDriver;
};

TEST_F(AsioHost, ListsTheInstalledDrivers)
{
    // Listing needs only the registry entry: the name appears although no class is registered
    // under this id.
    sDriver.AddListEntry("Another Driver", L"{00000000-0000-0000-0000-000000000001}");
    const std::vector<std::string> vsNames = ListedNames();
    ASSERT_EQ(vsNames.size(), 2u);
    // Searched for by name, as the order of the list is not part of the check.
    EXPECT_NE(std::find(vsNames.begin(), vsNames.end(), TestAsioDriverHost::kDriverName), vsNames.end());
    EXPECT_NE(std::find(vsNames.begin(), vsNames.end(), "Another Driver"), vsNames.end());
}

TEST_F(AsioHost, LoadsOnlyAnExactListedName)
{
    std::string sName = TestAsioDriverHost::kDriverName;
    EXPECT_TRUE(loadAsioDriver(&sName[0]));
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kObjects), 1);

    char szUpper[] = "NORVANETEST-AUDIODRIVERS ASIO";
    EXPECT_FALSE(loadAsioDriver(szUpper));
    // Loading removed the earlier driver first.
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kObjects), 0);
    // Read as a registry path, this name would lead back to the driver's own entry. It must be
    // refused because no listed name equals it as a whole.
    std::string sPath = std::string(TestAsioDriverHost::kDriverName) + "\\..\\" + TestAsioDriverHost::kDriverName;
    EXPECT_FALSE(loadAsioDriver(&sPath[0]));
    char szMissing[] = "No Such Driver";
    EXPECT_FALSE(loadAsioDriver(szMissing));
    // A listed driver whose class is not registered.
    sDriver.AddListEntry("Unregistered", L"{00000000-0000-0000-0000-000000000001}");
    char szUnregistered[] = "Unregistered";
    EXPECT_FALSE(loadAsioDriver(szUnregistered));
    // After a failed load there is no current driver, so the call is answered with ASE_NotPresent.
    EXPECT_EQ(ASIOStart(), ASE_NotPresent);
}

TEST_F(AsioHost, CallsReachTheCurrentDriverUntilItIsRemoved)
{
    TESTASIOCONFIG sConfig;
    // Inputs and outputs differ, so a swap of the two would show below.
    sConfig.nInputs = 3;
    sConfig.nOutputs = 5;
    sConfig.nPreferredFrames = 128;
    sDriver.Configure(&sConfig);
    std::string sName = TestAsioDriverHost::kDriverName;
    ASSERT_TRUE(loadAsioDriver(&sName[0]));

    ASIODriverInfo sInfo = {};
    ASSERT_EQ(ASIOInit(&sInfo), ASE_OK);
    EXPECT_STREQ(sInfo.name, "Norvane Test ASIO");
    EXPECT_EQ(sInfo.driverVersion, 7);
    int32_t nIn = 0, nOut = 0;
    ASSERT_EQ(ASIOGetChannels(&nIn, &nOut), ASE_OK);
    EXPECT_EQ(nIn, 3);
    EXPECT_EQ(nOut, 5);
    int32_t nMin = 0, nMax = 0, nPreferred = 0, nGranularity = 0;
    ASSERT_EQ(ASIOGetBufferSize(&nMin, &nMax, &nPreferred, &nGranularity), ASE_OK);
    EXPECT_EQ(nPreferred, 128);
    ASIOChannelInfo sChannel = {};
    // Channels count from 0 while their names count from 1, so channel 1 is "Test In 2".
    sChannel.channel = 1;
    sChannel.isInput = ASIOTrue;
    ASSERT_EQ(ASIOGetChannelInfo(&sChannel), ASE_OK);
    EXPECT_EQ(sChannel.type, ASIOSTFloat32LSB);
    EXPECT_STREQ(sChannel.name, "Test In 2");

    // Removing the driver destroys its object, and from then on even ASIOInit reports that no
    // driver is present.
    removeCurrentDriver();
    EXPECT_EQ(sDriver.Counter(TestAsioDriverHost::kObjects), 0);
    EXPECT_EQ(ASIOGetChannels(&nIn, &nOut), ASE_NotPresent);
    EXPECT_EQ(ASIOInit(&sInfo), ASE_NotPresent);
}

TEST_F(AsioHost, FailedInitCarriesTheDriversMessage)
{
    TESTASIOCONFIG sConfig;
    sConfig.bFailInit = 1;
    sDriver.Configure(&sConfig);
    std::string sName = TestAsioDriverHost::kDriverName;
    // Loading still succeeds; the refusal comes only from ASIOInit, which passes the driver's text
    // on in errorMessage.
    ASSERT_TRUE(loadAsioDriver(&sName[0]));
    ASIODriverInfo sInfo = {};
    EXPECT_NE(ASIOInit(&sInfo), ASE_OK);
    EXPECT_STREQ(sInfo.errorMessage, "Test driver refused to start");
}

}   // namespace
