// Names a user gives a file, in every form a Windows user may write one, entering the program every
// way a name enters: the command line, a drop, a dialog, inside a project, rack, device or workspace
// file. The current folder moves between the load and the save: the right file is read and written,
// and no file elsewhere is.
#include "support/BatteryTestSupport.h"
#include "support/OZTestDataObject.h"
#include "support/OZTestModal.h"
#include "support/OZTestNameForms.h"
#include "support/OZTestShare.h"
#include "support/OZTestWav.h"
#include "support/ProductTestFixture.h"

#include "core/files/OZFS.h"
#include "core/objects/OZDragDropData.h"
#include "core/text/OZString.h"
#include "core/undo/OZActions.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "gui/OZDropThread.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/device/IDevice.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using OZTestNameForms::FORM;

// The user's take and the file of the same name elsewhere, told apart by their lengths.
constexpr uint64_t kUserFrames = 24000;
constexpr uint64_t kOtherFrames = 1000;

std::string Utf8(const OZStrW& arg_sText)
{
    return OZString::WideToMultiByte(arg_sText, OZString::kEncodingUtf8);
}

// The text as an XML attribute's value.
std::string Escaped(const std::string& arg_sText)
{
    std::string s;
    for (char c : arg_sText)
        s += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
    return s;
}

std::string Wav(uint64_t arg_nFrames)
{
    return OZTestWav::Float(std::vector<float>(static_cast<size_t>(arg_nFrames) * 2, 0.25f), 2, 48000);
}

const char kHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";

std::string DeckElement(const OZStrW& arg_sTake, bool arg_bEmbed = false)
{
    return "<device type=\"tapedeck\" embed=\"" + std::string(arg_bEmbed ? "true" : "false") + "\" path=\"" +
           Escaped(Utf8(arg_sTake)) + "\"/>";
}

std::string RackText(const std::string& arg_sDevices)
{
    return "<rack app=\"518046\"><device type=\"input\"/>" + arg_sDevices + "<device type=\"output\"/></rack>";
}

std::string ProjectText(const std::string& arg_sDevices, const std::string& arg_sAttributes,
                        const std::string& arg_sBackground = std::string())
{
    return kHead + std::string("<project app=\"518046\" ver=\"1.0.0.0\"") + arg_sAttributes +
           "><mixer app=\"518046\" active=\"0\"><channel>" + RackText(arg_sDevices) + "</channel></mixer>" +
           (arg_sBackground.empty() ? std::string()
                                    : "<workspace app=\"518046\" background=\"" + Escaped(arg_sBackground) + "\"/>") +
           "</project>";
}

// The first value of the attribute in the file's text (empty when there is none).
std::string AttributeIn(const std::string& arg_sText, const std::string& arg_sName)
{
    const size_t nAt = arg_sText.find(" " + arg_sName + "=\"");
    if (nAt == std::string::npos)
        return std::string();
    const size_t nFrom = nAt + arg_sName.size() + 3;
    return arg_sText.substr(nFrom, arg_sText.find('"', nFrom) - nFrom);
}

// A product whose questions and messages are answered at once, and counted.
class OZNamesProduct : public OZLengthProduct
{
public:
    using OZLengthProduct::OZLengthProduct;
    uint32_t ShowMessage(uint32_t, const OZStrW& arg_sText, const OZStrW&, uint32_t) override
    {
        vsMessages.push_back(arg_sText);
        return kButtonOk;
    }
    // A device's own box (none is expected) goes with Enter.
    OZForm* ModalBegin() override
    {
        ++nBoxes;
        const HWND hwnd = GetHwnd();
        ModalTest::After(100, [hwnd] { ModalTest::PostKey(hwnd, VK_RETURN); });
        return OZProduct::ModalBegin();
    }
    OZVector<OZStrW> vsMessages;
    int nBoxes = 0;
};

// The decks of the rack, once their loads have ended.
OZVector<OZTapeDeck*> DecksOf(OZRack* arg_pRack)
{
    OZVector<OZTapeDeck*> vpDecks;
    if (!arg_pRack)
        return vpDecks;
    for (IDevice* piDevice : arg_pRack->GetDevices().Devices())
    {
        if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
        {
            for (int i = 0; i < 2000 && (pDeck->GetHandshake() != OZTapeDeck::kDecodeIdle || pDeck->IsLoadPending());
                 ++i)
                PumpFor(10, kRunLoop);
            vpDecks.push_back(pDeck);
        }
    }
    PumpFor(0, kRunLoop);
    return vpDecks;
}

// The frames the decks of the rack hold, one count per deck.
OZVector<uint64_t> FramesIn(OZRack* arg_pRack)
{
    OZVector<uint64_t> vnFrames;
    for (OZTapeDeck* pDeck : DecksOf(arg_pRack))
        vnFrames.push_back(pDeck->GetPlayHead().Get().nLength);
    return vnFrames;
}

class ProductNames : public ProductFixture
{
protected:
    ProductNames() : ProductFixture(L"NorvaneTest-productnames", L"ProductNames")
    {
        // The user's files on a share where the system has one: they have a drive's and a share's names.
        sUser = share.IsValid() ? share.LocalPath() : local.Path();
        sOther = other.Path();
        // The host's rate is the takes' own: the decks hold their frames as the files do.
        link.nSampleRate = 48000;
        _sSavedTemp = OZApplication::_sTempFolder;
        OZApplication::_sTempFolder = temp.Path();
    }
    ~ProductNames() override
    {
        Destroy();
        OZApplication::_sTempFolder = _sSavedTemp;
    }

    // The same relative path in the user's folder and the other one, each with its own bytes.
    void Both(const OZStrW& arg_sRelative, const std::string& arg_sUser, const std::string& arg_sOther)
    {
        OZTestFolder::WriteFile(sUser + arg_sRelative, arg_sUser);
        OZTestFolder::WriteFile(sOther + arg_sRelative, arg_sOther);
    }
    OZRack* Rack(uint32_t arg_nChannel = 0)
    {
        OZChannel* pChannel = pProduct ? pProduct->GetMixer()->GetChannel(arg_nChannel) : nullptr;
        return pChannel ? pChannel->GetRack() : nullptr;
    }
    void MoveTo(const OZStrW& arg_sFolder) { ASSERT_TRUE(OZTestCurrentFolder::Move(arg_sFolder)); }

    OZTestShare share{L"names"};
    OZTestFolder local{L"names-user"};
    OZTestFolder other{L"names-other"};
    OZTestFolder temp{L"names-temp"};
    OZTestCurrentFolder current;   // after the folders: it leaves them before they go
    OZStrW sUser;
    OZStrW sOther;

private:
    OZStrW _sSavedTemp;
};

}   // namespace

// A take named in a project, a rack file or a device file, in any form, is the one the name means
// beside that file: it plays whatever the current folder is, a save writes its whole path, and the
// project reopened from anywhere plays it again. The project's background picture alike. (Some 20
// forms through three kinds of file, each load decoding its take: some 20 s.)
TEST_F(ProductNames, ATakeNamedInsideAFileIsTheOneBesideThatFile)
{
    const OZStrW sTake = L"sub\\take.wav";
    Both(sTake, Wav(kUserFrames), Wav(kOtherFrames));
    Both(L"sub\\back.png", "the user's picture", "another picture");
    OZNamesProduct& rProduct = Create<OZNamesProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const std::map<OZStrW, std::string> mapOther = OZTestFolder::Contents(sOther);
    const std::vector<FORM> vTakes = OZTestNameForms::Of(sUser, sTake, share.Path());
    const std::vector<FORM> vPictures = OZTestNameForms::Of(sUser, L"sub\\back.png", share.Path());
    ASSERT_EQ(vTakes.size(), vPictures.size());
    for (size_t i = 0; i < vTakes.size(); ++i)
    {
        const FORM& rForm = vTakes[i];
        SCOPED_TRACE(rForm.sForm + ": " + Utf8(rForm.sName));

        // A project, opened and saved with the current folder elsewhere each time.
        const OZStrW sProject = sUser + L"p.nxp";
        OZTestFolder::WriteFile(sProject, ProjectText(DeckElement(rForm.sName), "", Utf8(vPictures[i].sName)));
        MoveTo(sOther);
        rProduct.AppProjLoad(&sProject);
        EXPECT_EQ(FramesIn(Rack()), OZVector<uint64_t>{kUserFrames});
        EXPECT_EQ(OZTestFolder::ReadBytes(OZFileSystem::SystemPath(rProduct.GetMixer()->GetBattery()->GetBackground())),
                  "the user's picture");
        MoveTo(sOther + L"sub\\");
        EXPECT_TRUE(rProduct.AppProjSave(0));
        // What the save wrote names the take whole: read against any folder, it is the user's.
        const std::string sWritten = AttributeIn(OZTestFolder::ReadFile(sProject), "path");
        const OZStrW sWrittenW = OZString::MultiByteToWide(sWritten, OZString::kEncodingUtf8);
        EXPECT_EQ(OZTestFolder::ReadBytes(OZFileSystem::SystemPath(sWrittenW)), Wav(kUserFrames)) << sWritten;
        MoveTo(sOther);
        rProduct.AppProjLoad(&sProject);
        EXPECT_EQ(FramesIn(Rack()), OZVector<uint64_t>{kUserFrames});

        // A rack file loaded into a channel.
        const OZStrW sRack = sUser + L"r.nxr";
        OZTestFolder::WriteFile(sRack, kHead + RackText(DeckElement(rForm.sName)));
        OZChannel* pChannel = rProduct.GetMixer()->GetChannel(1);
        ASSERT_NE(pChannel, nullptr);
        if (pChannel->GetRack())
            rProduct.GetMixer()->GetBattery()->RackDelete(pChannel->GetRack(), 0);
        EXPECT_EQ(pChannel->RackLoad(sRack, 0), 1);
        EXPECT_EQ(FramesIn(Rack(1)), OZVector<uint64_t>{kUserFrames});

        // A device file, as a drop on a rack makes it.
        const OZStrW sDevice = sUser + L"d.nxd";
        OZTestFolder::WriteFile(sDevice,
                                kHead + std::string("<device app=\"518046\"") + DeckElement(rForm.sName).substr(7));
        const std::unique_ptr<IDevice::IState> piState(IDevice::CreateStateFromFile(sDevice));
        ASSERT_NE(piState, nullptr);
        ASSERT_NE(Rack(1)->DeviceAdd(piState.get(), 1), nullptr);
        EXPECT_EQ(FramesIn(Rack(1)), (OZVector<uint64_t>{kUserFrames, kUserFrames}));
    }
    EXPECT_EQ(rProduct.nBoxes, 0);
    EXPECT_TRUE(OZTestFolder::Contents(sOther) == mapOther);
    Destroy();
}

// A take named in any form that loads can be embedded: a save with "embed" on succeeds, and the
// project reopened plays it from the container, the take itself gone. A plain name the file does not
// embed (written by hand or by another program) is the take beside the file.
TEST_F(ProductNames, EveryTakeThatLoadsIsEmbeddedAndComesBack)
{
    const OZStrW sTake = L"take.wav";
    OZNamesProduct& rProduct = Create<OZNamesProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    // A file of the take's name in the folder that is current: no form of the name reads it.
    OZTestFolder::WriteFile(sOther + sTake, Wav(kOtherFrames));
    for (const FORM& rForm : OZTestNameForms::Of(sUser, sTake, share.Path()))
    {
        // A plain name in a file that embeds nothing of that name is the file beside it.
        SCOPED_TRACE(rForm.sForm + ": " + Utf8(rForm.sName));
        OZTestFolder::WriteFile(sUser + sTake, Wav(kUserFrames));
        const OZStrW sProject = sUser + L"e.nxp";
        OZTestFolder::WriteFile(sProject, ProjectText(DeckElement(rForm.sName, true), ""));
        MoveTo(sOther);
        rProduct.AppProjLoad(&sProject);
        ASSERT_EQ(FramesIn(Rack()), OZVector<uint64_t>{kUserFrames});
        rProduct.vsMessages.clear();
        EXPECT_TRUE(rProduct.AppProjSave(0));
        EXPECT_TRUE(rProduct.vsMessages.empty());
        // The take goes once no deck holds it.
        rProduct.AppProjNew();
        PumpFor(100, kRunLoop);
        ASSERT_TRUE(DeleteFileW(OZTestFolder::Long(sUser + sTake).c_str()));
        rProduct.AppProjLoad(&sProject);
        EXPECT_EQ(FramesIn(Rack()), OZVector<uint64_t>{kUserFrames});
        EXPECT_TRUE(rProduct.vsMessages.empty());
    }
    Destroy();
}

// A project opened by any form of its name from the command line, a drop or the open dialog is saved
// where it was opened from, whatever the current folder has become: the file of the same name
// elsewhere is never written. A name of 254 characters deep in long folders too.
TEST_F(ProductNames, AProjectIsSavedWhereItWasOpenedFromAndNowhereElse)
{
    OZNamesProduct& rProduct = Create<OZNamesProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const OZStrW sLong = OZStrW(110, L'd') + L"\\" + OZStrW(110, L'e') + L"\\" + OZStrW(250, L'p') + L".nxp";
    for (const OZStrW& sRelative : {OZStrW(L"sub\\rel.nxp"), sLong})
    {
        Both(sRelative, ProjectText("", " tempo=\"130\""), ProjectText("", " tempo=\"100\""));
        const std::map<OZStrW, std::string> mapOther = OZTestFolder::Contents(sOther);
        for (const FORM& rForm : OZTestNameForms::Of(sUser, sRelative, share.Path()))
        {
            for (const char* pszWay : {"command line", "drop", "dialog"})
            {
                const std::string sWay = pszWay;
                // A dialog answers a whole path.
                if (sWay == "dialog" && !rForm.bWhole)
                    continue;
                SCOPED_TRACE(sWay + ", " + rForm.sForm + (sRelative.size() > 100 ? " (long)" : ""));
                OZTestFolder::WriteFile(sUser + sRelative, ProjectText("", " tempo=\"130\""));
                rProduct.SetTempo(120.0);
                if (sWay == "command line")
                {
                    // Started in the user's folder.
                    MoveTo(sUser);
                    rProduct._ProcessCommandLine(L"\"Norvane.exe\" \"" + rForm.sName + L"\"");
                }
                else if (sWay == "drop")
                {
                    // A file manager in the user's folder lists the name as it has it.
                    MoveTo(sUser);
                    OZTestData data({FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}}, {rForm.sName});
                    const FS::FILES vsFiles = OZDropRelay::ReadFiles(&data);
                    // The window serves the drop later, when the current folder may be elsewhere.
                    MoveTo(sOther);
                    auto* pData = new OZDragDropData<const FS::FILES>(vsFiles);
                    rProduct._OnDrop(pData);
                    pData->Release();
                }
                else
                {
                    MoveTo(sOther);
                    BatteryTest::OZDialogs dialogs;
                    dialogs.qAnswers.push_back(rForm.sName);
                    rProduct.AppProjLoad(nullptr);
                }
                EXPECT_EQ(rProduct.GetTempo(), 130.0);
                // Changed and saved with the current folder elsewhere: in place, no dialog asked.
                MoveTo(sOther);
                rProduct.SetTempo(140.0);
                BatteryTest::OZDialogs none;
                EXPECT_TRUE(rProduct.AppProjSave(0));
                EXPECT_TRUE(none.vsFilters.empty());
                EXPECT_EQ(AttributeIn(OZTestFolder::ReadFile(sUser + sRelative), "tempo"), "140");
            }
        }
        EXPECT_TRUE(OZTestFolder::Contents(sOther) == mapOther);
    }
    Destroy();
}

// The command line's relative name is the current folder's when the program started, whatever has
// moved the current folder before the name is read (a driver, a plug-in).
TEST_F(ProductNames, TheCommandLinesNameIsTheStartsFolders)
{
    Both(L"sub\\rel.nxp", ProjectText("", " tempo=\"130\""), ProjectText("", " tempo=\"100\""));
    OZNamesProduct& rProduct = Create<OZNamesProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const OZStrW sWas = OZApplication::_sStartFolder;
    OZApplication::_sStartFolder = sUser;
    MoveTo(sOther);
    rProduct._ProcessCommandLine(L"Norvane.exe sub\\rel.nxp");
    OZApplication::_sStartFolder = sWas;
    EXPECT_EQ(rProduct.GetTempo(), 130.0);
    EXPECT_EQ(rProduct.GetProjectPath(), sUser + L"sub\\rel.nxp");
    Destroy();
}

// A workspace named in any form by a drop, and the picture a workspace file names in any form, are the
// files the names meant: loading, undoing and redoing with the current folder elsewhere reads them.
TEST_F(ProductNames, AWorkspaceAndItsPictureAreTheFilesTheirNamesMeant)
{
    Both(L"sub\\back.png", "the user's picture", "another picture");
    OZNamesProduct& rProduct = Create<OZNamesProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    OZBattery* pBattery = rProduct.GetMixer()->GetBattery();
    ASSERT_NE(pBattery, nullptr);
    const auto Background = [pBattery] {
        return OZTestFolder::ReadBytes(OZFileSystem::SystemPath(pBattery->GetBackground()));
    };
    for (const FORM& rPicture : OZTestNameForms::Of(sUser, L"sub\\back.png", share.Path()))
    {
        SCOPED_TRACE("picture " + rPicture.sForm);
        const std::string sWorkspace =
            kHead + std::string("<workspace app=\"518046\" background=\"") + Escaped(Utf8(rPicture.sName)) + "\"/>";
        Both(L"w.nxw", sWorkspace, sWorkspace);
        MoveTo(sOther);
        rProduct._WorkSpaceLoad(sUser + L"w.nxw");
        EXPECT_EQ(Background(), "the user's picture");
    }
    const std::string sWorkspace = kHead + std::string("<workspace app=\"518046\" background=\"sub\\back.png\"/>");
    Both(L"ws\\w.nxw", sWorkspace, sWorkspace);
    Both(L"ws\\sub\\back.png", "the user's picture", "another picture");
    for (const FORM& rForm : OZTestNameForms::Of(sUser, L"ws\\w.nxw", share.Path()))
    {
        SCOPED_TRACE("workspace " + rForm.sForm);
        pBattery->_ApplyBackground(OZStrW());
        MoveTo(sUser);
        OZTestData data({FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}}, {rForm.sName});
        auto* pData = new OZDragDropData<const FS::FILES>(OZDropRelay::ReadFiles(&data));
        MoveTo(sOther);
        rProduct._OnDrop(pData);
        pData->Release();
        EXPECT_EQ(Background(), "the user's picture");
        // The history reads the file again with the current folder elsewhere still.
        MoveTo(sOther + L"ws\\");
        Actions::Undo();
        Actions::Redo();
        EXPECT_EQ(Background(), "the user's picture");
    }
    EXPECT_EQ(rProduct.nBoxes, 0);
    Destroy();
}

// A plug-in named in a project in any form is looked for beside the project: the project loads (the
// plug-in, which is no library, is told as lost) instead of being refused for a missing file.
TEST_F(ProductNames, APlugInNamedInAProjectIsLookedForBesideIt)
{
    OZTestFolder::WriteFile(sUser + L"sub\\plug.dll", "no library");
    OZNamesProduct& rProduct = Create<OZNamesProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    for (const FORM& rForm : OZTestNameForms::Of(sUser, L"sub\\plug.dll", share.Path()))
    {
        SCOPED_TRACE(rForm.sForm);
        const OZStrW sProject = sUser + L"plug.nxp";
        OZTestFolder::WriteFile(
            sProject,
            ProjectText("<device type=\"vst2\" path=\"" + Escaped(Utf8(rForm.sName)) + "\"/>", " tempo=\"130\""));
        rProduct.SetTempo(120.0);
        MoveTo(sOther);
        rProduct.vsMessages.clear();
        rProduct.AppProjLoad(&sProject);
        EXPECT_EQ(rProduct.GetTempo(), 130.0);
        ASSERT_EQ(rProduct.vsMessages.size(), 1u);
        EXPECT_NE(OZTestNameForms::Upper(rProduct.vsMessages[0]).find(L"PLUG.DLL"), OZStrW::npos);
    }
    Destroy();
}
