// A device that does not come up (a plug-in whose file went, a ReWire device without its application)
// changes nothing: no history entry, no call to the history's listener (the project's modified mark),
// and the undone steps stay to be redone.
#include "core/objects/OZMethod.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "rack/OZRack.h"

#include "support/OZDeviceHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr float kRefused = 0.5f;   // the gain of the states that build no device

OZTestDevice::OZState GainState(float arg_fGain)
{
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.Parse("<device type=\"testdevice\" gain=\"" + std::to_string(arg_fGain) + "\"/>"));
    return OZTestDevice::OZState(doc.GetRoot());
}

struct RefusedDevice : public ::testing::Test
{
    RefusedDevice()
    {
        Actions::Clear();
        OZTestDevice::s_fnRefuse = [](OZTestDevice::OZState& arg_rState) {
            return arg_rState.GetGain().GetValue() == kRefused;
        };
        Actions::_sListener = OZMethod<RefusedDevice, void>::Create(this, &RefusedDevice::OnChanged);
    }
    ~RefusedDevice() override
    {
        Actions::_sListener = OZAutoInterface<IEvent>();
        OZTestDevice::s_fnRefuse = nullptr;
        Actions::Clear();
    }
    void OnChanged() { ++nFired; }

    // The gains of the devices between the modules.
    static std::vector<float> Gains(OZRack& arg_rRack)
    {
        std::vector<float> vf;
        for (size_t i = 1; i + 1 < arg_rRack.GetDevices().Size(); ++i)
            vf.push_back(dynamic_cast<OZTestDevice*>(arg_rRack.GetDevices()[i])->GetTestState().GetGain().GetValue());
        return vf;
    }

    DeviceTest::OZDeviceHarness harness;
    int nFired = 0;
};

}   // namespace

// One state, or a paste of several with refused ones among them, on an empty history and on one with
// an undone step: the devices that came up are one entry, a refused one is none.
TEST_F(RefusedDevice, LeavesNoHistoryEntryNoModifiedMarkAndKeepsTheRedo)
{
    const struct
    {
        const char* pszCase;
        bool bUndoneStep;                // one add made and undone first
        std::vector<float> vfAdded;      // added as one paste (a single state through the one-state call)
        std::vector<float> vfExpected;   // the rack's devices after the add
    } aCases[] = {
        {"one refused, fresh history", false, {kRefused}, {}},
        {"one refused, undone step", true, {kRefused}, {}},
        {"paste, one of three refused", false, {0.25f, kRefused, 0.75f}, {0.25f, 0.75f}},
        {"paste, all refused, undone step", true, {kRefused, kRefused}, {}},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        auto piRack = harness.NewRack(nullptr, L"{rack}");
        Actions::Clear();
        if (rCase.bUndoneStep)
        {
            const OZTestDevice::OZState undone = GainState(0.125f);
            ASSERT_TRUE(piRack->DeviceAdd(&undone, OZRack::kLast));
            Actions::Undo();
            ASSERT_TRUE(Gains(*piRack).empty());
        }
        const int32_t nIndexBefore = Actions::_sHistory.nIndex;
        const size_t nEntriesBefore = Actions::_sHistory.vpiEntries.size();
        nFired = 0;

        std::vector<OZTestDevice::OZState> vStates;
        for (float fGain : rCase.vfAdded)
            vStates.push_back(GainState(fGain));
        if (vStates.size() == 1)
        {
            EXPECT_EQ(piRack->DeviceAdd(&vStates[0], OZRack::kLast), nullptr);
        }
        else
        {
            OZVector<const IDevice::IState*> vpiStates;
            for (const OZTestDevice::OZState& rState : vStates)
                vpiStates.push_back(&rState);
            piRack->DeviceAdd(vpiStates, OZRack::kLast);
        }
        EXPECT_EQ(Gains(*piRack), rCase.vfExpected);

        // Only the devices that came up are in the history, each telling the listener once; a paste
        // is one undo step whatever it holds.
        const int32_t nBuilt = static_cast<int32_t>(rCase.vfExpected.size());
        EXPECT_EQ(nFired, nBuilt);
        EXPECT_EQ(Actions::_sHistory.nIndex, nIndexBefore + (nBuilt ? 1 : 0));
        if (nBuilt == 0)
        {
            EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), nEntriesBefore);
            EXPECT_EQ(Actions::_sHistory.nTouches.load(), Actions::_sHistory.nTouchesSaved);
            // The undone step is still there to redo, and the next undo takes it away again.
            Actions::Redo();
            EXPECT_EQ(Gains(*piRack), rCase.bUndoneStep ? std::vector<float>{0.125f} : std::vector<float>{});
            Actions::Undo();
            EXPECT_TRUE(Gains(*piRack).empty());
        }
        else
        {
            Actions::Undo();
            EXPECT_TRUE(Gains(*piRack).empty());
            EXPECT_EQ(Actions::_sHistory.nIndex, nIndexBefore);
        }
        DeviceTest::OZDeviceHarness::ReleasePass();
    }
}
