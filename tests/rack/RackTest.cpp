// The rack: its modules and stacking, moves, processing with and without fx, clearing, racks built
// from states (skipped states, missing or misplaced modules), the fixed modules, and the screw's
// undoable delete.
#include "core/objects/OZWinUIContext.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZContainer.h"
#include "rack/OZRack.h"
#include "rack/actions/OZActDeviceDelete.h"
#include "rack/device/OZScrew.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using DeviceTest::Time;

class OZCounter : public IEvent
{
public:
    void Fire(uint64_t) override { ++nFires; }
    uint32_t nFires = 0;
};

// A state of no device class the factory knows.
class OZOrphanState : public IDevice::IState
{
public:
    void Save(OZXmlElement&) override {}
};

struct RackFixture : public ::testing::Test
{
    RackFixture()
    {
        Actions::Clear();
        OZCounter* pSize = new OZCounter();
        piSize = OZAutoInterface<OZCounter>(pSize);
        pSize->Release();
        OZWinUIContext::Register("racksize", OZAutoInterface<IEvent>(piSize));
    }
    ~RackFixture() override
    {
        Actions::Clear();
        OZWinUIContext::Unregister("racksize");
    }

    // A rack of the input module (pair 0), test devices of these gains, and the output module (pair 0).
    OZAutoInterface<OZRack> RackOf(const std::vector<float>& arg_vfGains, const OZStrW& arg_sId = L"{rack}")
    {
        OZInput::OZState input;
        input.nInPair = 0;
        OZOutput::OZState output;
        output.nOutPair = 0;
        std::vector<std::unique_ptr<OZTestDevice::OZState>> vStates;
        OZVector<const IDevice::IState*> vpiStates{&input};
        for (float fGain : arg_vfGains)
        {
            OZXmlDocument doc = OZXmlDocument::New();
            EXPECT_TRUE(doc.Parse("<device type=\"testdevice\" gain=\"" + std::to_string(fGain) + "\"/>"));
            vStates.emplace_back(new OZTestDevice::OZState(doc.GetRoot()));
            vpiStates.push_back(vStates.back().get());
        }
        vpiStates.push_back(&output);
        return harness.NewRack(&vpiStates, arg_sId);
    }

    // The rack's devices other than the modules, as test devices.
    static std::vector<OZTestDevice*> Middle(OZRack& arg_rRack)
    {
        std::vector<OZTestDevice*> vpDevices;
        const OZDeviceList& rList = arg_rRack.GetDevices();
        for (size_t i = 1; i + 1 < rList.Size(); ++i)
            vpDevices.push_back(dynamic_cast<OZTestDevice*>(rList[i]));
        return vpDevices;
    }

    // Every panel stands right below the one before it, from y = 0.
    static void ExpectStacked(OZRack& arg_rRack)
    {
        int32_t nY = 0;
        for (IDevice* piDevice : arg_rRack.GetDevices().Devices())
        {
            EXPECT_EQ(dynamic_cast<OZDevice*>(piDevice)->GetPanel()->GetBounds()->top, nY);
            nY += piDevice->GetHeight();
        }
        EXPECT_EQ(arg_rRack.GetHeight(), static_cast<uint32_t>(nY));
    }

    DeviceTest::OZDeviceHarness harness{4, 4};
    OZAutoInterface<OZCounter> piSize;
};

}   // namespace

TEST_F(RackFixture, ANewRackHoldsItsModulesStackedFromTheTop)
{
    auto piRack = harness.NewRack();
    const OZDeviceList& rList = piRack->GetDevices();
    ASSERT_EQ(rList.Size(), 2u);
    EXPECT_EQ(rList[0], static_cast<IDevice*>(piRack->GetInput()));
    EXPECT_EQ(rList[1], static_cast<IDevice*>(piRack->GetOutput()));
    EXPECT_EQ(piRack->GetInput()->GetPanel()->GetBounds()->top, 0);
    EXPECT_EQ(piRack->GetOutput()->GetPanel()->GetBounds()->top, piRack->GetInput()->GetHeight());
    EXPECT_EQ(piRack->GetHeight(), 168u);
    EXPECT_EQ(piRack->GetPanel()->GetParent(), harness.Battery());
    EXPECT_EQ(piRack->GetInput()->GetPanel()->GetParent(), piRack->GetPanel());
    EXPECT_EQ(piRack->GetInput()->GetRack(), piRack.PObject());
    EXPECT_EQ(OZRack::Find(L"{rack}"), piRack.PObject());

    // A rack that dies takes its panel out of the rack list, and its identifier with it.
    const size_t nPanels = harness.Battery()->GetChildCount();
    piRack = nullptr;
    EXPECT_EQ(harness.Battery()->GetChildCount(), nPanels - 1);
    EXPECT_EQ(OZRack::Find(L"{rack}"), nullptr);
}

TEST_F(RackFixture, MovesStayBetweenTheModulesAndTheOwnIndexChangesNothing)
{
    auto piRack = RackOf({0.1f, 0.2f, 0.3f});
    std::vector<OZTestDevice*> vp = Middle(*piRack);
    OZTestDevice *pA = vp[0], *pB = vp[1], *pC = vp[2];
    piRack->_DeviceInsert(pC, 0);
    EXPECT_EQ(Middle(*piRack), (std::vector<OZTestDevice*>{pC, pA, pB}));
    piRack->_DeviceInsert(pA, 99);
    EXPECT_EQ(Middle(*piRack), (std::vector<OZTestDevice*>{pC, pB, pA}));
    ExpectStacked(*piRack);
    const uint32_t nStacks = piSize->nFires;
    piRack->_DeviceInsert(pB, 2);
    EXPECT_EQ(Middle(*piRack), (std::vector<OZTestDevice*>{pC, pB, pA}));
    EXPECT_EQ(piSize->nFires, nStacks);

    // A new device never lands before the input module or after the output module.
    const OZTestDevice::OZState fresh;
    IDevice* piFirst = piRack->DeviceAdd(&fresh, 0);
    IDevice* piEnd = piRack->DeviceAdd(&fresh, 99);
    EXPECT_EQ(piRack->GetDevices()[1], piFirst);
    EXPECT_EQ(piRack->GetDevices()[piRack->GetDevices().Size() - 2], piEnd);
    piRack->DeviceDelete(piFirst);
    piRack->DeviceDelete(piEnd);

    // Into another rack: the device and its panel move; a module is refused.
    auto piOther = harness.NewRack(nullptr, L"{other}");
    piOther->_DeviceInsert(pA, OZRack::kLast);
    EXPECT_EQ(Middle(*piRack), (std::vector<OZTestDevice*>{pC, pB}));
    EXPECT_EQ(Middle(*piOther), std::vector<OZTestDevice*>{pA});
    EXPECT_EQ(pA->GetRack(), piOther.PObject());
    EXPECT_EQ(pA->GetPanel()->GetParent(), piOther->GetPanel());
    ExpectStacked(*piRack);
    ExpectStacked(*piOther);
    piOther->_DeviceInsert(piRack->GetInput(), 1);
    piRack->_DeviceInsert(piRack->GetOutput(), 1);
    EXPECT_EQ(piOther->GetDevices().Size(), 3u);
    EXPECT_EQ(piRack->GetDevices()[0], static_cast<IDevice*>(piRack->GetInput()));
    EXPECT_EQ(piRack->GetDevices()[3], static_cast<IDevice*>(piRack->GetOutput()));
}

TEST_F(RackFixture, WithFxOffOnlyTheModulesRun)
{
    auto piRack = RackOf({0.5f});
    WINAL::OZAudioBlocks vInputs = DeviceTest::Pair(64, 1.0f, 2.0f);
    for (uint32_t bFx : {1u, 0u})
    {
        piRack->SetFx(bFx);
        WINAL::OZAudioBlocks vOutputs = DeviceTest::Silence(4, 64);
        WINAL::OZAudioBlocks& rvWork = piRack->Process(vInputs, vOutputs, Time(64));
        EXPECT_EQ(&rvWork, &piRack->GetInput()->GetBlocks());
        const float fGain = bFx ? 0.5f : 1.0f;
        EXPECT_FLOAT_EQ(vOutputs[0].Samples()[3], 1.0f * fGain) << bFx;
        EXPECT_FLOAT_EQ(vOutputs[1].Samples()[3], 2.0f * fGain) << bFx;
        for (WINAL::OZAudioBlock& rBlock : rvWork)   // the channel clears the pair after each buffer
            std::fill(rBlock.Samples(), rBlock.Samples() + 64, 0.0f);
    }
}

TEST_F(RackFixture, EmptyAddsAreLoggedAndChangeNothing)
{
    OZTestLog log(L"NorvaneTest-rack", L"rack");
    auto piRack = RackOf({0.5f});
    piRack->DeviceAdd(OZVector<IDevice*>(), 1);
    piRack->DeviceAdd(OZVector<const IDevice::IState*>(), 1);
    EXPECT_EQ(piRack->GetDevices().Size(), 3u);
    EXPECT_EQ(log.Count(OZLog::kError, L"arg_rvpiDevices -> Invalid Device Vector", L"OZRack::DeviceAdd"), 1u);
    EXPECT_EQ(log.Count(OZLog::kError, L"arg_rvpiStates -> Invalid Device States", L"OZRack::DeviceAdd"), 1u);
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 0u);
}

TEST_F(RackFixture, ClearKeepsTheModulesAndTheOthersGoAfterTheMessage)
{
    auto piRack = RackOf({0.1f, 0.2f});
    const std::vector<OZTestDevice*> vpGone = Middle(*piRack);
    piRack->Clear();
    ASSERT_EQ(piRack->GetDevices().Size(), 2u);
    EXPECT_EQ(piRack->GetDevices()[0], static_cast<IDevice*>(piRack->GetInput()));
    EXPECT_EQ(piRack->GetDevices()[1], static_cast<IDevice*>(piRack->GetOutput()));
    EXPECT_EQ(piRack->GetPanel()->GetChildCount(), 2u);   // the cleared panels left at once
    for (OZTestDevice* pDevice : vpGone)
        EXPECT_EQ(pDevice->GetRack(), nullptr);
    ExpectStacked(*piRack);
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 2u);
    DeviceTest::OZDeviceHarness::ReleasePass();

    const uint32_t nStacks = piSize->nFires;
    piRack->Clear();
    EXPECT_EQ(piRack->GetDevices().Size(), 2u);
    EXPECT_EQ(piSize->nFires, nStacks + 1);
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 0u);
}

TEST_F(RackFixture, ARackFromStatesSkipsWhatTheFactoryCannotMakeAndGetsItsModules)
{
    {
        // A state of no device: the next one takes the next place.
        const OZOrphanState orphan;
        const OZTestDevice::OZState first, second;
        const OZInput::OZState input;
        const OZOutput::OZState output;
        OZVector<const IDevice::IState*> vpiStates{&input, &first, &orphan, &second, &output};
        auto piRack = harness.NewRack(&vpiStates);
        EXPECT_EQ(piRack->GetDevices().Size(), 4u);
        EXPECT_EQ(Middle(*piRack).size(), 2u);
        ExpectStacked(*piRack);
    }
    {
        // Modules missing from the ends are made; modules elsewhere are dropped.
        OZInput::OZState input;
        input.nInPair = 2;
        const OZOutput::OZState output;
        const OZTestDevice::OZState a, b;
        OZVector<const IDevice::IState*> vpiStates{&a, &output, &input, &b};
        auto piRack = harness.NewRack(&vpiStates, L"{other}");
        const OZDeviceList& rList = piRack->GetDevices();
        ASSERT_EQ(rList.Size(), 4u);
        EXPECT_NE(dynamic_cast<OZInput*>(rList[0]), nullptr);
        EXPECT_EQ(piRack->GetInput()->GetInputState().nInPair.load(), OZInput::kNone);   // a default one
        EXPECT_EQ(Middle(*piRack).size(), 2u);
        EXPECT_NE(dynamic_cast<OZOutput*>(rList[3]), nullptr);
        EXPECT_EQ(piRack->GetInput(), rList[0]);
        EXPECT_EQ(piRack->GetOutput(), rList[3]);
        ExpectStacked(*piRack);
        DeviceTest::OZDeviceHarness::ReleasePass();
    }
    {
        OZVector<const IDevice::IState*> vpiNone;
        auto piRack = harness.NewRack(&vpiNone, L"{none}");
        EXPECT_EQ(piRack->GetDevices().Size(), 2u);
    }
}

// A rack built from states stacks its panels and tells the rack list once, not once a device: each
// stacking walks every device of the rack, and the rack list's every rack.
TEST_F(RackFixture, ARackFromStatesIsStackedOnce)
{
    for (const size_t nDevices : {0u, 1u, 40u})
    {
        SCOPED_TRACE(nDevices);
        const uint32_t nStacks = piSize->nFires;
        auto piRack = RackOf(std::vector<float>(nDevices, 1.0f));
        EXPECT_EQ(piSize->nFires, nStacks + 1);
        EXPECT_EQ(Middle(*piRack).size(), nDevices);
        ExpectStacked(*piRack);
        piRack = nullptr;
        DeviceTest::OZDeviceHarness::ReleasePass();
    }
}

TEST_F(RackFixture, TheModulesAreNeverSelectedNorDeleted)
{
    auto piRack = RackOf({0.1f, 0.2f});
    for (IDevice* piDevice : piRack->GetDevices().Devices())
        piDevice->SetSelected(1);
    const std::vector<OZTestDevice*> vpMiddle = Middle(*piRack);
    EXPECT_EQ(piRack->GetSelectedDevices(), (OZVector<IDevice*>{vpMiddle[0], vpMiddle[1]}));
    piRack->DeviceDelete(piRack->GetInput());
    piRack->DeviceDelete(piRack->GetOutput());
    EXPECT_EQ(piRack->GetDevices().Size(), 4u);
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 0u);
    piRack->DeleteSelected();
    EXPECT_EQ(piRack->GetDevices().Size(), 2u);
    // One Delete of both is one undo step.
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 1u);
}

TEST_F(RackFixture, AScrewsLeftReleaseDeletesTheDeviceUndoablyOtherButtonsDoNothing)
{
    auto piRack = RackOf({0.5f});
    OZTestDevice* pDevice = Middle(*piRack)[0];
    OZScrew* pScrew = nullptr;
    for (size_t i = 0; i < pDevice->GetPanel()->GetChildCount() && !pScrew; ++i)
        pScrew = dynamic_cast<OZScrew*>(pDevice->GetPanel()->GetChild(i));
    ASSERT_NE(pScrew, nullptr);
    const OZPoint ptInside(2, 2);
    for (const OZModifiers& rOther : {OZModifiers(4, 0, 0, 0), OZModifiers(5, 0, 0, 0), OZModifiers(2, 0, 0, 0)})
    {
        pScrew->MouseDown(ptInside, rOther);
        pScrew->MouseUp(ptInside, rOther);
        EXPECT_EQ(piRack->GetDevices().Size(), 3u) << rOther.nButtons;
    }
    EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), 0u);
    pScrew->MouseDown(ptInside, OZModifiers(1, 0, 0, 0));
    pScrew->MouseUp(ptInside, OZModifiers(1, 0, 0, 0));
    EXPECT_EQ(piRack->GetDevices().Size(), 2u);
    ASSERT_EQ(Actions::_sHistory.vpiEntries.size(), 1u);
    EXPECT_NE(dynamic_cast<OZActDeviceDelete*>(Actions::_sHistory.vpiEntries[0]), nullptr);
    EXPECT_EQ(pDevice->GetRack(), nullptr);
    DeviceTest::OZDeviceHarness::ReleasePass();   // the device goes after the message
    Actions::Undo();
    EXPECT_EQ(Middle(*piRack).size(), 1u);
    EXPECT_FLOAT_EQ(Middle(*piRack)[0]->GetTestState().GetGain().GetValue(), 0.5f);
}

// A screw's release deletes only when the press began on that screw and is let go over it: a press on
// the panel's background let go over the screw, or a press on the screw let go on the background,
// keeps the device. The press finds its control through the panel, as the window's presses do.
TEST_F(RackFixture, OnlyAPressBegunOnAScrewAndLetGoOverItDeletesTheDevice)
{
    struct CASE
    {
        const char* pszName;
        bool bPressOnScrew;
        bool bReleaseOnScrew;
        size_t nDevicesAfter;
    };
    const CASE aCases[] = {
        {"background to screw", false, true, 3u},
        {"screw to background", true, false, 3u},
        {"background to background", false, false, 3u},
        {"screw to screw", true, true, 2u},
    };
    for (const CASE& rCase : aCases)
    {
        auto piRack = RackOf({0.5f});
        OZTestDevice* pDevice = Middle(*piRack)[0];
        OZContainer* pPanel = pDevice->GetPanel();
        OZScrew* pScrew = nullptr;
        for (size_t i = 0; i < pPanel->GetChildCount() && !pScrew; ++i)
            pScrew = dynamic_cast<OZScrew*>(pPanel->GetChild(i));
        ASSERT_NE(pScrew, nullptr);
        const OZRect rcScrew = *pScrew->GetBounds();
        const OZPoint ptScrew(rcScrew.left + rcScrew.width / 2, rcScrew.top + rcScrew.height / 2);
        // A point of the panel under none of its children.
        OZPoint ptBackground(-1, -1);
        const OZRect& rcPanel = *pPanel->GetBounds();
        for (int32_t y = 0; y < rcPanel.height && ptBackground.x < 0; ++y)
        {
            for (int32_t x = 0; x < rcPanel.width && ptBackground.x < 0; ++x)
            {
                bool bFree = true;
                for (size_t i = 0; i < pPanel->GetChildCount() && bFree; ++i)
                {
                    const OZRect& rc = *pPanel->GetChild(i)->GetBounds();
                    bFree = !(x >= rc.left && x <= rc.right && y >= rc.top && y <= rc.bottom);
                }
                if (bFree)
                    ptBackground = OZPoint(x, y);
            }
        }
        ASSERT_GE(ptBackground.x, 0);
        const OZModifiers left(1, 0, 0, 0);
        pPanel->MouseDown(rCase.bPressOnScrew ? ptScrew : ptBackground, left);
        // The release goes to the pressed control, in its coordinates, as the window's frame sends it.
        OZControl* pPressed = OZControl::_pCaptured;
        ASSERT_NE(pPressed, nullptr) << rCase.pszName;
        const OZRect rcPressed = pPressed->GetAbsoluteRect(), rcOrigin = pPanel->GetAbsoluteRect();
        const OZPoint ptRelease = rCase.bReleaseOnScrew ? ptScrew : ptBackground;
        pPressed->MouseUp(
            OZPoint(ptRelease.x + rcOrigin.left - rcPressed.left, ptRelease.y + rcOrigin.top - rcPressed.top), left);
        EXPECT_EQ(piRack->GetDevices().Size(), rCase.nDevicesAfter) << rCase.pszName;
        EXPECT_EQ(OZControl::_pCaptured, nullptr) << rCase.pszName;
        DeviceTest::OZDeviceHarness::ReleasePass();
    }
}
