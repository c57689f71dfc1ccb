// Devices travelling between racks: copy, cut and paste through the program's clipboard, Ctrl+V on a
// rack, the drag payloads (Shift copies, a plain drag moves), and the payloads' safety when the
// devices they came from are deleted.
#include "support/BatteryTestSupport.h"

#include "core/system/OZClipboard.h"
#include "core/undo/OZActions.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZContainer.h"
#include "rack/clipboard/OZDeviceClipboard.h"

#include <gtest/gtest.h>

namespace {

using namespace BatteryTest;

IDevice* DeviceAt(OZRack* arg_pRack, size_t arg_nIndex)
{
    return arg_pRack->GetDevices()[arg_nIndex];
}

// A point inside the device's band of the rack.
OZPoint Over(OZRack* arg_pRack, size_t arg_nIndex)
{
    int32_t nY = 0;
    for (size_t i = 0; i < arg_nIndex; ++i)
        nY += DeviceAt(arg_pRack, i)->GetHeight();
    return OZPoint(10, nY + DeviceAt(arg_pRack, arg_nIndex)->GetHeight() / 2);
}

TEST(DeviceClipboard, CopyOfNothingEmptiesTheClipboard)
{
    OZBatteryFixture f;
    OZRack* pRack = f.AddRack(0, {0.5f});
    Clipboard::SetFloat(0.25f);
    OZWinUIContext::Lookup("device_copy")->Fire(0);
    auto* pStates = dynamic_cast<Clipboard::OZContainer<OZVector<const IDevice::IState*>>*>(Clipboard::Get());
    ASSERT_NE(pStates, nullptr);
    EXPECT_TRUE(pStates->GetStates().empty());
    pRack->Paste();
    EXPECT_EQ(pRack->GetDevices().Size(), 3u);
}

TEST(DeviceClipboard, CopiedStatesPasteAgainAndAgainAndOutliveTheirDevice)
{
    OZBatteryFixture f;
    OZRack* pSource = f.AddRack(0, {0.5f, 0.25f});
    OZRack* pTarget = f.AddRack(1);
    DeviceAt(pSource, 2)->SetSelected(1);
    DeviceAt(pSource, 0)->SetSelected(1);   // the input module never travels
    OZWinUIContext::Lookup("device_copy")->Fire(0);
    // The source device goes; its copy stays on the clipboard.
    pSource->DeviceDelete(DeviceAt(pSource, 2));
    f.Pass();
    pTarget->Paste();
    pTarget->Paste();
    EXPECT_EQ(OZBatteryFixture::Gains(pTarget), (std::vector<float>{0.25f, 0.25f}));
    EXPECT_EQ(OZBatteryFixture::Gains(pSource), (std::vector<float>{0.5f}));
    EXPECT_EQ(pTarget->GetDevices().Size(), 4u);
    EXPECT_NE(dynamic_cast<OZOutput*>(DeviceAt(pTarget, 3)), nullptr);   // pasted before the output
}

TEST(DeviceClipboard, CutAndPasteMovesTheDevices)
{
    OZBatteryFixture f;
    OZRack* pSource = f.AddRack(0, {0.5f, 0.25f});
    OZRack* pTarget = f.AddRack(2, {1.0f});
    for (size_t i : {1u, 2u})
        DeviceAt(pSource, i)->SetSelected(1);
    IDevice* piFirst = DeviceAt(pSource, 1);
    OZWinUIContext::Lookup("device_cut")->Fire(0);
    // Cut devices stay where they are until pasted.
    EXPECT_EQ(pSource->GetDevices().Size(), 4u);
    pTarget->Paste();
    EXPECT_EQ(OZBatteryFixture::Gains(pSource), std::vector<float>{});
    EXPECT_EQ(pSource->GetDevices().Size(), 2u);
    EXPECT_EQ(OZBatteryFixture::Gains(pTarget), (std::vector<float>{1.0f, 0.5f, 0.25f}));
    EXPECT_EQ(DeviceAt(pTarget, 2), piFirst);   // the same device, not a copy
    EXPECT_EQ(dynamic_cast<OZDevice*>(piFirst)->GetRack(), pTarget);
}

TEST(DeviceClipboard, CutDevicesDeletedMeanwhileAreNotPasted)
{
    OZBatteryFixture f;
    OZRack* pSource = f.AddRack(0, {0.5f, 0.25f});
    OZRack* pTarget = f.AddRack(1);
    DeviceAt(pSource, 1)->SetSelected(1);
    DeviceAt(pSource, 2)->SetSelected(1);
    f.Battery().CutSelected();
    pSource->DeviceDelete(DeviceAt(pSource, 1));
    f.Pass();
    pTarget->Paste();
    EXPECT_EQ(OZBatteryFixture::Gains(pTarget), (std::vector<float>{0.25f}));
    // The whole source rack goes: nothing of it is pasted.
    DeviceAt(pTarget, 1)->SetSelected(1);
    f.Battery().CutSelected();
    {
        OZAnswers answers({"dlgYes"});
        f.Battery().RackDelete(pTarget);
    }
    f.Pass();
    pSource->Paste();
    EXPECT_EQ(pSource->GetDevices().Size(), 2u);
}

// The device menu's Paste puts what the clipboard holds right after the device it was opened on;
// Replace puts it there and deletes that device, which an undo brings back at its place.
TEST(DeviceClipboard, TheDeviceMenusPasteGoesAfterItsDeviceAndReplaceTakesItsPlace)
{
    const struct
    {
        const char* pszName;
        bool bCut;
        size_t nItem;   // 2 Paste, 3 Replace
        std::vector<float> vfTarget;
        std::vector<float> vfSource;
    } aCases[] = {
        {"copy, paste", false, 2, {0.125f, 0.5f, 1.0f}, {0.5f, 0.25f}},
        {"copy, replace", false, 3, {0.5f, 1.0f}, {0.5f, 0.25f}},
        {"cut, paste", true, 2, {0.125f, 0.5f, 1.0f}, {0.25f}},
        {"cut, replace", true, 3, {0.5f, 1.0f}, {0.25f}},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        OZBatteryFixture f;
        Actions::Clear();
        OZRack* pSource = f.AddRack(0, {0.5f, 0.25f});
        OZRack* pTarget = f.AddRack(1, {0.125f, 1.0f});
        DeviceAt(pSource, 1)->SetSelected(1);
        OZWinUIContext::Lookup(rCase.bCut ? "devcut" : "devcopy")->Fire(0);
        Actions::Clear();

        auto* pMenuDevice = dynamic_cast<OZDevice*>(DeviceAt(pTarget, 1));
        ASSERT_NE(pMenuDevice, nullptr);
        OZMenu* pMenu = pMenuDevice->_OnPopupMenu();
        ASSERT_NE(pMenu, nullptr);
        auto* piItem = dynamic_cast<OZMenu::OZMenuList::IItem*>(pMenu->GetList().GetItems()[rCase.nItem]);
        ASSERT_NE(piItem, nullptr);
        ASSERT_TRUE(piItem->GetCommand().IsValid());
        piItem->GetCommand()->Fire(piItem->GetId());
        pMenu->Release();
        f.Pass();
        EXPECT_EQ(OZBatteryFixture::Gains(pTarget), rCase.vfTarget);
        EXPECT_EQ(OZBatteryFixture::Gains(pSource), rCase.vfSource);
        EXPECT_NE(dynamic_cast<OZOutput*>(DeviceAt(pTarget, pTarget->GetDevices().Size() - 1)), nullptr);
        // A replace's paste and delete are one undo step. Cut devices pasted are moved, and a move
        // is no undo step: the undo brings back the replaced device beside the moved one.
        if (rCase.nItem == 3)
        {
            Actions::Undo();
            EXPECT_EQ(OZBatteryFixture::Gains(pTarget),
                      rCase.bCut ? (std::vector<float>{0.125f, 0.5f, 1.0f}) : (std::vector<float>{0.125f, 1.0f}));
        }
        Actions::Clear();
    }
}

// Replace does nothing with an empty clipboard, on a module, or with the device itself cut.
TEST(DeviceClipboard, ReplaceKeepsTheDeviceWhenThereIsNothingElseToPutThere)
{
    OZBatteryFixture f;
    OZRack* pRack = f.AddRack(0, {0.5f, 0.25f});
    IDevice* piDevice = DeviceAt(pRack, 1);
    const auto Replace = [&](IDevice* arg_piDevice) {
        OZWinUIContext::Lookup("device_replace")->Fire(reinterpret_cast<uintptr_t>(arg_piDevice));
        f.Pass();
    };
    Clipboard::Set(nullptr);
    Replace(piDevice);
    EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.5f, 0.25f}));
    piDevice->SetSelected(1);
    f.Battery().CutSelected();
    Replace(piDevice);
    EXPECT_EQ(DeviceAt(pRack, 1), piDevice);
    EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.5f, 0.25f}));
    f.Battery().CopySelected();
    Replace(pRack->GetOutput());
    Replace(pRack->GetInput());
    EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(pRack->GetDevices().Size(), 4u);
}

TEST(DeviceClipboard, CtrlVPastesCtrlShiftVDoesNot)
{
    OZBatteryFixture f;
    OZRack* pSource = f.AddRack(0, {0.5f});
    OZRack* pTarget = f.AddRack(1);
    // An empty clipboard pastes nothing.
    pTarget->GetPanel()->KeyDown(OZKey(0x56, 0), OZModifiers(0, 1, 0, 0));
    EXPECT_EQ(pTarget->GetDevices().Size(), 2u);
    DeviceAt(pSource, 1)->SetSelected(1);
    f.Battery().CopySelected();
    pTarget->GetPanel()->KeyDown(OZKey(0x56, 0), OZModifiers(0, 1, 1, 0));
    EXPECT_EQ(pTarget->GetDevices().Size(), 2u);
    pTarget->GetPanel()->KeyDown(OZKey(0x56, 0), OZModifiers(0, 1, 0, 0));
    EXPECT_EQ(OZBatteryFixture::Gains(pTarget), (std::vector<float>{0.5f}));
}

TEST(DeviceClipboard, ShiftDragCopiesPlainDragMoves)
{
    OZBatteryFixture f;
    OZRack* pSource = f.AddRack(0, {0.5f});
    OZRack* pTarget = f.AddRack(1, {1.0f});
    IDevice* piDevice = DeviceAt(pSource, 1);
    piDevice->SetSelected(1);

    IDragDropData* piCopy = f.Battery()._NewDragPayload(1);
    ASSERT_NE(dynamic_cast<OZDragDropData<OZVector<const IDevice::IState*>>*>(piCopy), nullptr);
    pTarget->_OnDrop(piCopy, Over(pTarget, 1));
    piCopy->Release();
    EXPECT_EQ(OZBatteryFixture::Gains(pTarget), (std::vector<float>{0.5f, 1.0f}));
    EXPECT_EQ(OZBatteryFixture::Gains(pSource), (std::vector<float>{0.5f}));
    EXPECT_NE(DeviceAt(pTarget, 1), piDevice);

    IDragDropData* piMove = f.Battery()._NewDragPayload(0);
    ASSERT_NE(dynamic_cast<OZDragDropData<VPDevice>*>(piMove), nullptr);
    pTarget->_OnDrop(piMove, Over(pTarget, 3));   // over the output module: the last place
    piMove->Release();
    EXPECT_EQ(OZBatteryFixture::Gains(pSource), std::vector<float>{});
    EXPECT_EQ(DeviceAt(pTarget, 3), piDevice);
}

TEST(DeviceClipboard, DragWithinARackAndOntoItself)
{
    OZBatteryFixture f;
    OZRack* pRack = f.AddRack(0, {0.1f, 0.2f, 0.3f});
    DeviceAt(pRack, 1)->SetSelected(1);
    IDragDropData* piMove = f.Battery()._NewDragPayload(0);
    // Dropped on the dragged device itself: nothing moves.
    pRack->_OnDrop(piMove, Over(pRack, 1));
    EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    // Dropped over the third device: it leaves its place first, so it lands before that device.
    pRack->_OnDrop(piMove, Over(pRack, 3));
    EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.2f, 0.1f, 0.3f}));
    // Over the input module: right after it.
    pRack->_OnDrop(piMove, Over(pRack, 0));
    EXPECT_EQ(OZBatteryFixture::Gains(pRack), (std::vector<float>{0.1f, 0.2f, 0.3f}));
    piMove->Release();
}

TEST(DeviceClipboard, PressingADeviceSelectsItAloneAcrossRacks)
{
    OZBatteryFixture f;
    OZRack* pA = f.AddRack(0, {0.5f});
    OZRack* pB = f.AddRack(1, {0.5f});
    DeviceAt(pA, 1)->SetSelected(1);
    f.Battery().GetHooks().ppiDeviceSelect->PObject()->Fire(reinterpret_cast<uintptr_t>(DeviceAt(pB, 1)));
    EXPECT_EQ(DeviceAt(pA, 1)->IsSelected(), 0u);
    EXPECT_EQ(DeviceAt(pB, 1)->IsSelected(), 1u);
    EXPECT_EQ(f.Battery().GetSelectedDevices(), OZVector<IDevice*>{DeviceAt(pB, 1)});
    // "device_del" deletes it through the history.
    OZWinUIContext::Lookup("device_del")->Fire(0);
    f.Pass();
    EXPECT_EQ(pB->GetDevices().Size(), 2u);
    Actions::Undo();
    EXPECT_EQ(pB->GetDevices().Size(), 3u);
}

}   // namespace
