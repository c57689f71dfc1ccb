// The "device" element and the device file: what is written, the round trip, the save dialog, the
// asset handed down to the state, and a save that fails.
#include "app/OZApplicationAsset.h"
#include "core/files/OZFileSystem.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZWheel.h"
#include "rack/device/OZSaveAsset.h"
#include "rack/midi/OZMIDI.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Answers the save dialog with a path (empty: cancelled) and notes what it was shown.
class OZSaveAnswer : public OZFileSystem::IDialogs
{
public:
    explicit OZSaveAnswer(const OZStrW& arg_sPath) : sPath(arg_sPath) {}
    // The count is fixed because the object lives on the test's stack and must never be deleted
    // through its references.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ShowOpen(OPENFILENAMEW&) override { return false; }
    bool ShowSave(OPENFILENAMEW& arg_rofn) override
    {
        ++nShown;
        // The buffer works both ways: it holds the suggested name on entry and the chosen path on
        // return. It has to be read before the copy below overwrites it.
        sShownName = arg_rofn.lpstrFile;
        // A filter is a run of null-terminated strings, so the assignment stops at the first null.
        sShownFilter = arg_rofn.lpstrFilter;   // the first description
        if (sPath.empty())
            return false;
        // Copies at most nMaxFile - 1 characters and so never writes the buffer's last one. After
        // a shorter path the rest of that length is filled with zeros.
        wcsncpy(arg_rofn.lpstrFile, sPath.c_str(), arg_rofn.nMaxFile - 1);
        return true;
    }
    OZStrW ShowBrowse(BROWSEINFOW&) override { return OZStrW(); }

    OZStrW sPath;
    uint32_t nShown = 0;
    OZStrW sShownName;
    OZStrW sShownFilter;
};

struct DeviceFileFixture : public ::testing::Test
{
    // The link table is static and shared by all tests, so it is emptied on both sides of each
    // one.
    DeviceFileFixture() { OZMIDI::ClearLinks(); }
    ~DeviceFileFixture() override
    {
        // The dialog answers are locals of a test body, so the pointer must not stay set beyond
        // the test.
        OZFileSystem::SetDialogs(nullptr);
        OZMIDI::ClearLinks();
    }

    // A device whose knob, power link and colour differ from the defaults.
    OZAutoInterface<OZTestDevice> NewSetUpDevice()
    {
        auto piDevice = harness.NewTestDevice(OZTestDevice::OZState());
        piDevice->GetControl<OZWheel>("gain")->SetValue(0.5f, 0);
        // Comes out in the file as powermidi="1 2 3 0".
        OZMIDI::SetLink(piDevice->GetControl<OZButtonSwitch>("power"), {1, 2, 3}, 1);
        // In eight bits 0.2, 0.4 and 0.6 are 51, 102 and 153, or 33, 66 and 99 in hex, which gives
        // the "ff336699" expected in the file.
        piDevice->OnColor(OZColor(0.2f, 0.4f, 0.6f, 1.0f), 0);
        return piDevice;
    }

    OZTestLog log{L"NorvaneTest-rack", L"devicefile"};
    DeviceTest::OZDeviceHarness harness;
    OZTestFolder folder{L"devicefile"};
};

}   // namespace

TEST_F(DeviceFileFixture, AFileWrittenReadBackAndWrittenAgainIsByteIdentical)
{
    auto piDevice = NewSetUpDevice();
    const OZStrW sFirst = folder.Path(L"first.nxd"), sSecond = folder.Path(L"second.nxd");
    piDevice->SaveToFile(sFirst);
    const std::string sBytes = OZTestFolder::ReadBytes(sFirst);
    // The declaration is 39 characters long and must start at byte 0, so nothing may precede it.
    EXPECT_EQ(sBytes.compare(0, 39, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>"), 0) << sBytes;
    // Stops at the opening quote of the version, and the next search begins at its closing quote.
    // The version can change without breaking the test, while the names and order of the other
    // attributes are fixed.
    EXPECT_NE(sBytes.find("<device app=\"518046\" ver=\""), std::string::npos) << sBytes;
    EXPECT_NE(sBytes.find("\" type=\"testdevice\" power=\"true\" powermidi=\"1 2 3 0\" gain=\"0.500000\" "
                          "expanded=\"false\" color=\"ff336699\" />"),
              std::string::npos)
        << sBytes;

    OZApplication::ASSET asset = OZApplication::ASSET::Load(sFirst);
    ASSERT_TRUE(asset.Root().IsValid());
    // The first device is still alive and linked to the same message, so the entry now has to hold
    // the switches of both.
    auto piLoaded = harness.NewTestDevice(OZTestDevice::OZState(asset.Root()));
    EXPECT_FLOAT_EQ(piLoaded->GetControl<OZWheel>("gain")->GetValue(), 0.5f);
    EXPECT_EQ(OZMIDI::GetLink(piLoaded->GetControl<OZButtonSwitch>("power")), (OZMIDI::LINK{1, 2, 3}));
    piLoaded->SaveToFile(sSecond);
    // Holds only if loading loses nothing and saving adds nothing, down to the order of the
    // attributes.
    EXPECT_EQ(OZTestFolder::ReadBytes(sSecond), sBytes);
}

TEST_F(DeviceFileFixture, SaveXmlWritesIntoTheSavedDocumentAndHandsItsAssetDown)
{
    auto piDevice = NewSetUpDevice();
    OZApplication::ASSET rack = OZApplication::ASSET::New("rack", OZStrW());
    {
        // Makes the rack the current asset for the length of this block. The state's save then
        // receives it, which is what s_pLastAsset records.
        OZSaveAsset scope(rack);
        // With an element the device is written as a child of it; with null, as in the dialog test
        // below, the same method asks for a file.
        piDevice->Save(&rack.Root());
        EXPECT_EQ(OZTestDevice::OZState::s_pLastAsset, &rack);
    }
    OZXmlElement device = rack.Root().FirstChild();
    ASSERT_TRUE(device.IsValid());
    EXPECT_EQ(device.GetName(), "device");
    EXPECT_EQ(device.GetAttrStr("app"), "518046");
    EXPECT_FALSE(device.GetAttrStr("ver").empty());
    EXPECT_EQ(device.GetAttrStr("type"), "testdevice");
    EXPECT_EQ(device.GetAttrStr("gain"), "0.500000");
    // One save must append exactly one element.
    EXPECT_FALSE(device.NextSibling().IsValid());

    // Outside a save nothing is there to embed into; a device file's own save hands its asset down.
    OZXmlElement plain = OZXmlElement::Create("rack");
    // No save scope is open here, so the state is handed a null asset.
    piDevice->SaveXml(plain);
    EXPECT_EQ(OZTestDevice::OZState::s_pLastAsset, nullptr);
    piDevice->SaveToFile(folder.Path(L"d.nxd"));
    // The asset belongs to the save that has just ended, so its address is compared with null and
    // never followed.
    EXPECT_NE(OZTestDevice::OZState::s_pLastAsset, nullptr);
    // The file save must also put the current asset back, or a later save would embed into one
    // that is gone.
    EXPECT_EQ(OZSaveAsset::Current(), nullptr);
}

TEST_F(DeviceFileFixture, TheSaveDialogOffersDeviceFilesAndACancelWritesNothing)
{
    auto piDevice = NewSetUpDevice();
    OZSaveAnswer cancel{OZStrW()};
    OZFileSystem::SetDialogs(&cancel);
    piDevice->Save(nullptr);
    EXPECT_EQ(cancel.nShown, 1u);
    EXPECT_EQ(cancel.sShownName, L"Device.nxd");
    EXPECT_EQ(cancel.sShownFilter, L"Norvane Device (*.nxd)");
    WIN32_FIND_DATAW data;
    // The search fails outright when no file matches, so an invalid handle means that the cancel
    // left no device file in the folder.
    const HANDLE hFind = FindFirstFileW(folder.Path(L"*.nxd").c_str(), &data);
    EXPECT_EQ(hFind, INVALID_HANDLE_VALUE);
    if (hFind != INVALID_HANDLE_VALUE)
        FindClose(hFind);

    OZSaveAnswer choose{folder.Path(L"chosen.nxd")};
    OZFileSystem::SetDialogs(&choose);
    piDevice->Save(nullptr);
    OZApplication::ASSET asset = OZApplication::ASSET::Load(folder.Path(L"chosen.nxd"));
    ASSERT_TRUE(asset.Root().IsValid());
    EXPECT_EQ(asset.Root().GetAttrStr("type"), "testdevice");
}

TEST_F(DeviceFileFixture, AFailedWriteIsLoggedAndKeepsTheOldFile)
{
    auto piDevice = NewSetUpDevice();
    const OZStrW sPath = folder.Path(L"kept.nxd");
    piDevice->SaveToFile(sPath);
    const std::string sOld = OZTestFolder::ReadBytes(sPath);
    // Two empty strings would compare equal below and prove nothing.
    ASSERT_FALSE(sOld.empty());

    // The save's sibling file cannot be made: a folder stands in its place.
    ASSERT_TRUE(CreateDirectoryW((sPath + L".tmp").c_str(), nullptr));
    // Without a changed value, a save that did go through would write the same bytes and pass
    // unnoticed.
    piDevice->GetControl<OZWheel>("gain")->SetValue(0.125f, 0);
    piDevice->SaveToFile(sPath);
    EXPECT_EQ(OZTestFolder::ReadBytes(sPath), sOld);
    EXPECT_GE(log.CountText(L"Asset \"" + sPath + L"\" not saved"), 1u);
}
