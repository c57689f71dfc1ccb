// The undo actions on devices: delete and undo at the device's place with the history file, expand and collapse, the
// add action's own copy of its state, and actions whose rack or device is gone or was rebuilt.
#include "app/OZApplication.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "rack/OZRack.h"
#include "rack/actions/OZActDeviceAddState.h"
#include "rack/actions/OZActDeviceDelete.h"
#include "rack/actions/OZActDeviceExpand.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include "support/OZDeviceHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

OZTestDevice::OZState GainState(float arg_fGain)
{
    OZXmlDocument doc = OZXmlDocument::New();
    EXPECT_TRUE(doc.Parse("<device type=\"testdevice\" gain=\"" + std::to_string(arg_fGain) + "\"/>"));
    return OZTestDevice::OZState(doc.GetRoot());
}

// The history files in the folder.
std::vector<OZStrW> HistoryFiles(const OZTestFolder& arg_rFolder)
{
    std::vector<OZStrW> vsFiles;
    WIN32_FIND_DATAW data;
    const HANDLE hFind = FindFirstFileW(arg_rFolder.Path(L"history*.nxd").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return vsFiles;
    do
        vsFiles.push_back(data.cFileName);
    while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return vsFiles;
}

struct DeviceActions : public ::testing::Test
{
    DeviceActions() { Actions::Clear(); }
    ~DeviceActions() override { Actions::Clear(); }

    // The test devices between the modules.
    static std::vector<OZTestDevice*> Middle(OZRack& arg_rRack)
    {
        std::vector<OZTestDevice*> vp;
        for (size_t i = 1; i + 1 < arg_rRack.GetDevices().Size(); ++i)
            vp.push_back(dynamic_cast<OZTestDevice*>(arg_rRack.GetDevices()[i]));
        return vp;
    }

    DeviceTest::OZDeviceHarness harness;
};

}   // namespace

TEST_F(DeviceActions, AnUndoneDeleteComesBackAtItsPlaceAndItsFileGoesWithTheHistory)
{
    auto piRack = harness.NewRack(nullptr, L"{rack}");
    const OZTestDevice::OZState aStates[] = {GainState(0.25f), GainState(0.5f), GainState(0.75f)};
    for (const OZTestDevice::OZState& rState : aStates)
        piRack->DeviceAdd(&rState, OZRack::kLast);
    const std::vector<OZTestDevice*> vp = Middle(*piRack);
    ASSERT_EQ(vp.size(), 3u);

    // Each place: first, between two devices, last before the output.
    for (size_t nPlace = 0; nPlace < vp.size(); ++nPlace)
    {
        SCOPED_TRACE(nPlace);
        const std::vector<OZTestDevice*> vpBefore = Middle(*piRack);
        OZTestDevice* pDeleted = vpBefore[nPlace];
        const float fGain = pDeleted->GetTestState().GetGain().GetValue();
        piRack->DeviceDelete(pDeleted);
        const size_t nEntries = Actions::_sHistory.vpiEntries.size();
        std::vector<OZTestDevice*> vpLeft = vpBefore;
        vpLeft.erase(vpLeft.begin() + static_cast<ptrdiff_t>(nPlace));
        EXPECT_EQ(Middle(*piRack), vpLeft);
        // The delete dropped the undone one before it, and its file.
        ASSERT_EQ(HistoryFiles(harness.TempFolder()).size(), 1u);
        DeviceTest::OZDeviceHarness::ReleasePass();

        Actions::Undo();
        const std::vector<OZTestDevice*> vpBack = Middle(*piRack);
        ASSERT_EQ(vpBack.size(), vpBefore.size());
        for (size_t i = 0; i < vpBack.size(); ++i)
        {
            if (i != nPlace)
            {
                EXPECT_EQ(vpBack[i], vpBefore[i]) << i;
            }
        }
        EXPECT_FLOAT_EQ(vpBack[nPlace]->GetTestState().GetGain().GetValue(), fGain);
        EXPECT_EQ(piRack->GetDevices()[4], static_cast<IDevice*>(piRack->GetOutput()));
        EXPECT_EQ(Actions::_sHistory.vpiEntries.size(), nEntries);   // the undo recorded nothing

        Actions::Redo();   // deletes the device the undo made
        EXPECT_EQ(Middle(*piRack), vpLeft);
        Actions::Undo();
        EXPECT_EQ(Middle(*piRack).size(), vpBefore.size());
        EXPECT_FLOAT_EQ(Middle(*piRack)[nPlace]->GetTestState().GetGain().GetValue(), fGain);
        DeviceTest::OZDeviceHarness::ReleasePass();
    }
    EXPECT_EQ(HistoryFiles(harness.TempFolder()).size(), 1u);
    Actions::Clear();
    EXPECT_TRUE(HistoryFiles(harness.TempFolder()).empty());
}

TEST_F(DeviceActions, ADeleteWhoseHistoryFileCannotBeWrittenKeepsTheDevice)
{
    auto piRack = harness.NewRack(nullptr, L"{rack}");
    const OZTestDevice::OZState quarter = GainState(0.25f);
    piRack->DeviceAdd(&quarter, OZRack::kLast);
    ASSERT_EQ(Middle(*piRack).size(), 1u);
    OZTestDevice* pDevice = Middle(*piRack)[0];

    // The temporary folder is a path below a plain file: nothing can be written there.
    const OZStrW sBlocker = harness.TempFolder().Path(L"blocker");
    OZTestFolder::WriteBytes(sBlocker, "x");
    const OZStrW sOldTemp = OZApplication::_sTempFolder;
    OZApplication::_sTempFolder = sBlocker + L"\\sub";
    piRack->DeviceDelete(pDevice);
    OZApplication::_sTempFolder = sOldTemp;

    EXPECT_EQ(Middle(*piRack), std::vector<OZTestDevice*>{pDevice});
    Actions::Undo();   // must not add a second device beside the one that stayed
    EXPECT_EQ(Middle(*piRack), std::vector<OZTestDevice*>{pDevice});
    EXPECT_FLOAT_EQ(pDevice->GetTestState().GetGain().GetValue(), 0.25f);
}

TEST_F(DeviceActions, TheAddActionKeepsItsOwnStateForLaterRedos)
{
    auto piRack = harness.NewRack(nullptr, L"{rack}");
    {
        const std::unique_ptr<OZTestDevice::OZState> piState(new OZTestDevice::OZState(GainState(0.125f)));
        EXPECT_NE(piRack->DeviceAdd(piState.get(), 1), nullptr);
    }
    Actions::Undo();
    EXPECT_TRUE(Middle(*piRack).empty());
    DeviceTest::OZDeviceHarness::ReleasePass();
    Actions::Redo();
    ASSERT_EQ(Middle(*piRack).size(), 1u);
    EXPECT_FLOAT_EQ(Middle(*piRack)[0]->GetTestState().GetGain().GetValue(), 0.125f);
}

TEST_F(DeviceActions, ExpandDoublesTheHeightAndCollapseHalvesIt)
{
    auto piRack = harness.NewRack(nullptr, L"{rack}");
    const OZTestDevice::OZState state;
    OZTestDevice* pDevice = dynamic_cast<OZTestDevice*>(piRack->DeviceAdd(&state, OZRack::kLast));
    ASSERT_NE(pDevice, nullptr);
    EXPECT_EQ(pDevice->GetHeight(), 75);
    const int32_t nInput = piRack->GetInput()->GetHeight();

    OZActDeviceExpand* piExpand = new OZActDeviceExpand(pDevice);
    piExpand->Release();
    EXPECT_EQ(pDevice->GetHeight(), 150);
    EXPECT_EQ(pDevice->GetDeviceState().GetExpanded(), 1u);
    EXPECT_EQ(pDevice->GetControl<OZGroup>("expansion")->IsVisible(), 1u);
    EXPECT_EQ(piRack->GetOutput()->GetPanel()->GetBounds()->top, nInput + 150);   // the rack re-stacked
    Actions::Undo();
    EXPECT_EQ(pDevice->GetHeight(), 75);
    EXPECT_EQ(pDevice->GetControl<OZGroup>("expansion")->IsVisible(), 0u);
    EXPECT_EQ(piRack->GetOutput()->GetPanel()->GetBounds()->top, nInput + 75);

    // A panel marked expanded but 75 high collapses to 37.
    pDevice->GetDeviceState().SetExpanded(1);
    piExpand = new OZActDeviceExpand(pDevice);
    piExpand->Release();
    EXPECT_EQ(pDevice->GetHeight(), 37);
    EXPECT_EQ(pDevice->GetDeviceState().GetExpanded(), 0u);
}

TEST_F(DeviceActions, ActionsFindARebuiltRackAndDoNothingWhileItIsGone)
{
    // The add action.
    auto piRack = harness.NewRack(nullptr, L"{rack}");
    const OZTestDevice::OZState half = GainState(0.5f);
    piRack->DeviceAdd(&half, OZRack::kLast);
    Actions::Undo();
    piRack = nullptr;
    DeviceTest::OZDeviceHarness::ReleasePass();
    Actions::Redo();   // no rack answers: nothing
    Actions::Undo();
    piRack = harness.NewRack(nullptr, L"{rack}");
    Actions::Redo();
    ASSERT_EQ(Middle(*piRack).size(), 1u);
    EXPECT_FLOAT_EQ(Middle(*piRack)[0]->GetTestState().GetGain().GetValue(), 0.5f);

    // The delete action.
    Actions::Clear();
    piRack->DeviceDelete(Middle(*piRack)[0]);
    EXPECT_TRUE(Middle(*piRack).empty());
    piRack = nullptr;
    DeviceTest::OZDeviceHarness::ReleasePass();
    Actions::Undo();   // gone: nothing
    Actions::Redo();
    Actions::Undo();
    EXPECT_EQ(OZRack::Find(L"{rack}"), nullptr);
    piRack = harness.NewRack(nullptr, L"{rack}");
    Actions::Redo();   // the device it names is in no rack: nothing
    EXPECT_TRUE(Middle(*piRack).empty());
    Actions::Undo();   // builds it again from the history file, in the rebuilt rack
    ASSERT_EQ(Middle(*piRack).size(), 1u);
    EXPECT_FLOAT_EQ(Middle(*piRack)[0]->GetTestState().GetGain().GetValue(), 0.5f);

    // The expand action of a device that was deleted and built again.
    Actions::Clear();
    OZTestDevice* pDevice = Middle(*piRack)[0];
    OZActDeviceExpand* piExpand = new OZActDeviceExpand(pDevice);
    piExpand->Release();
    EXPECT_EQ(pDevice->GetHeight(), 150);
    piRack->DeviceDelete(pDevice);
    const int32_t nLiving = OZTestDevice::s_nLiving;
    DeviceTest::OZDeviceHarness::ReleasePass();   // no action keeps the deleted device
    EXPECT_EQ(OZTestDevice::s_nLiving, nLiving - 1);
    Actions::Undo();   // the delete: a new device, expanded as it was saved
    ASSERT_EQ(Middle(*piRack).size(), 1u);
    OZTestDevice* pBack = Middle(*piRack)[0];
    EXPECT_EQ(pBack->GetHeight(), 150);
    Actions::Undo();   // the expand, of the device built again
    EXPECT_EQ(pBack->GetHeight(), 75);
    EXPECT_EQ(pBack->GetDeviceState().GetExpanded(), 0u);
    Actions::Redo();   // the expand again
    Actions::Redo();   // and the delete: its file keeps the device expanded
    Actions::Undo();
    Actions::Undo();   // the expand's undo collapses the device built this time
    ASSERT_EQ(Middle(*piRack).size(), 1u);
    EXPECT_EQ(Middle(*piRack)[0]->GetHeight(), 75);
}

namespace {

std::vector<float> Gains(OZRack& arg_rRack)
{
    std::vector<float> vfGains;
    for (OZTestDevice* pDevice : DeviceActions::Middle(arg_rRack))
        vfGains.push_back(pDevice->GetTestState().GetGain().GetValue());
    return vfGains;
}

}   // namespace

// One Delete of several selected devices, undone and redone again and again while the memory of the
// devices let go is free for the ones built again: every device comes back at its place with its
// state every time, and a redo takes out the same ones again.
TEST_F(DeviceActions, OneDeleteOfSeveralDevicesUndoesAndRedoesInFullEveryRound)
{
    auto piRack = harness.NewRack(nullptr, L"{rack}");
    const std::vector<float> vfAll = {0.125f, 0.25f, 0.375f, 0.5f, 0.625f};
    for (float fGain : vfAll)
    {
        const OZTestDevice::OZState state = GainState(fGain);
        piRack->DeviceAdd(&state, OZRack::kLast);
    }
    Actions::Clear();
    const std::vector<std::vector<size_t>> vvnSelections = {{0, 2}, {0, 4}, {1, 2, 3}, {0, 1, 2, 3, 4}, {1, 3}, {4}};
    for (int nRound = 0; nRound < 100; ++nRound)
    {
        SCOPED_TRACE(nRound);
        const std::vector<size_t>& vnSelected = vvnSelections[static_cast<size_t>(nRound) % vvnSelections.size()];
        std::vector<float> vfLeft;
        const std::vector<OZTestDevice*> vp = Middle(*piRack);
        for (size_t i = 0; i < vp.size(); ++i)
        {
            const bool bSelected = std::find(vnSelected.begin(), vnSelected.end(), i) != vnSelected.end();
            vp[i]->SetSelected(bSelected ? 1 : 0);
            if (!bSelected)
                vfLeft.push_back(vfAll[i]);
        }
        piRack->DeleteSelected();
        ASSERT_EQ(Gains(*piRack), vfLeft);
        DeviceTest::OZDeviceHarness::ReleasePass();
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            for (size_t i = 0; i < vnSelected.size(); ++i)
            {
                Actions::Undo();
                DeviceTest::OZDeviceHarness::ReleasePass();
            }
            ASSERT_EQ(Gains(*piRack), vfAll) << "undo " << nPass;
            if (nPass == 1)
                break;
            for (size_t i = 0; i < vnSelected.size(); ++i)
            {
                Actions::Redo();
                DeviceTest::OZDeviceHarness::ReleasePass();
            }
            ASSERT_EQ(Gains(*piRack), vfLeft) << "redo";
        }
        for (OZTestDevice* pDevice : Middle(*piRack))
            pDevice->SetSelected(0);
    }
}

// A device's add and its delete name the same device: once the delete is undone, undoing the add
// takes out the device built again (not the one first made, which something else still holds), and
// redoing both makes it and takes it out again.
TEST_F(DeviceActions, UndoingAnAddTakesOutTheDeviceItsUndoneDeleteBuiltAgain)
{
    auto piRack = harness.NewRack(nullptr, L"{rack}");
    for (int nRound = 0; nRound < 20; ++nRound)
    {
        SCOPED_TRACE(nRound);
        Actions::Clear();
        const OZTestDevice::OZState state = GainState(0.25f);
        OZAutoInterface<IDevice> piFirst(piRack->DeviceAdd(&state, OZRack::kLast));
        ASSERT_TRUE(piFirst);
        piRack->DeviceDelete(piFirst.PObject());
        DeviceTest::OZDeviceHarness::ReleasePass();
        Actions::Undo();   // the delete: built again
        ASSERT_EQ(Gains(*piRack), std::vector<float>{0.25f});
        EXPECT_NE(Middle(*piRack)[0], piFirst.PObject());
        Actions::Undo();   // the add
        EXPECT_TRUE(Middle(*piRack).empty());
        DeviceTest::OZDeviceHarness::ReleasePass();
        Actions::Redo();
        ASSERT_EQ(Gains(*piRack), std::vector<float>{0.25f});
        Actions::Redo();
        EXPECT_TRUE(Middle(*piRack).empty());
        DeviceTest::OZDeviceHarness::ReleasePass();
    }
}
