// The undo history over a rack of hosted plug-ins, which are all of one kind for the device factory:
// a rack built again without one of them (its file went away) leaves every undo on the plug-in it
// names.
#include "PluginDeviceTestSupport.h"

#include "core/undo/OZActions.h"

#include "support/BatteryTestSupport.h"
#include "support/OZTestLog.h"

#include <vector>

namespace {

// The files of the VST 2 plug-ins in the channel's rack, in order.
std::vector<OZStrW> Plugins(BatteryTest::OZBatteryFixture& arg_rFixture)
{
    std::vector<OZStrW> vsPaths;
    const OZRack* pRack = arg_rFixture.Channel(0).GetRack();
    for (IDevice* piDevice : pRack ? pRack->GetDevices().Devices() : OZVector<IDevice*>())
    {
        if (auto* pPlugin = dynamic_cast<OZVST2*>(piDevice))
            vsPaths.push_back(OZPlugin::OZState::PathOf(pPlugin->GetState()));
    }
    return vsPaths;
}

// Plug-in A, then B, in a rack; the rack deleted; A's file gone; the delete undone: the rack is back
// with B alone. Undoing B's add takes B away; undoing A's add does nothing, and the log says so; the
// redos bring B back and A never.
TEST(PluginRackHistory, ARackBackWithoutAPluginWhoseFileWentAwayUndoesEachAddOnItsOwnPlugin)
{
    BatteryTest::OZBatteryFixture f(1);
    PluginDeviceTest::RegisterSkins();
    OZTestLog log(L"NorvaneTest-plugindevices", L"RackHistory");
    OZTestFolder folder(L"plugindevices-rack");
    const OZStrW sFirst = folder.Path(L"First Gain.dll");
    const OZStrW sSecond = folder.Path(L"Second Gain.dll");
    for (const OZStrW& sPath : {sFirst, sSecond})
        ASSERT_TRUE(CopyFileW(Vst2Test::PluginPath(L"Gain").c_str(), sPath.c_str(), FALSE));
    OZRack* pRack = f.AddRack(0);
    ASSERT_NE(pRack, nullptr);
    for (const OZStrW& sPath : {sFirst, sSecond})
    {
        const OZVST2::OZStateEx state(sPath);
        ASSERT_NE(pRack->DeviceAdd(&state, OZRack::kLast), nullptr);
    }
    ASSERT_EQ(Plugins(f), (std::vector<OZStrW>{sFirst, sSecond}));
    f.Battery().RackDelete(pRack, 0);
    BatteryTest::OZBatteryFixture::Pass();
    ASSERT_TRUE(DeleteFileW(sFirst.c_str()));

    Actions::Undo();   // the box that tells of the plug-in left out closes by itself
    ASSERT_EQ(Plugins(f), std::vector<OZStrW>{sSecond});
    EXPECT_TRUE(log.Has(OZLog::kWarning,
                        L"The rack's device at place 1 could not be built again: the actions on it do nothing",
                        L"OZRackHistory::Restore"));
    Actions::Undo();
    EXPECT_TRUE(Plugins(f).empty());
    EXPECT_FALSE(
        log.Has(OZLog::kWarning, L"The device added is in no rack: nothing undone", L"OZActDeviceAddState::Undo"));
    Actions::Undo();
    EXPECT_TRUE(Plugins(f).empty());
    EXPECT_NE(f.Channel(0).GetRack(), nullptr);
    EXPECT_TRUE(
        log.Has(OZLog::kWarning, L"The device added is in no rack: nothing undone", L"OZActDeviceAddState::Undo"));
    Actions::Redo();
    Actions::Redo();
    EXPECT_EQ(Plugins(f), std::vector<OZStrW>{sSecond});
    Actions::Clear();
    f.Battery().Clear();
    BatteryTest::OZBatteryFixture::Pass();
}

}   // namespace
