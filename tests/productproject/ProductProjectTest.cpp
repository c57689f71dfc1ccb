// The product's project document: what a new project holds, the file's attributes in order, a full
// mixer saved, loaded and saved again unchanged, bad files refused before anything is dropped, the
// driver numbers a project may carry, a plug-in that fails to load, and a save that cannot write.
#include "support/OZTestDevices.h"
#include "support/OZTestModal.h"
#include "support/OZTestPointerStandIn.h"
#include "support/ProductTestFixture.h"

#include "TestAsioDriverHost.h"

#include "app/OZApplicationAsset.h"
#include "core/files/OZFile.h"
#include "core/localisation/OZLoc.h"
#include "core/text/OZString.h"
#include "core/xml/OZXmlDocument.h"
#include "core/undo/OZActions.h"
#include "devices/OZGain.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "gui/controls/OZButton.h"
#include "gui/OZLoadProgress.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/midi/OZMIDI.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

// A product whose message boxes are counted: the framework's messages are answered with OK at once,
// the boxes that devices show through the modal phase by Enter posted to the main window.
class OZAnsweringProduct : public OZLengthProduct
{
public:
    using OZLengthProduct::OZLengthProduct;
    uint32_t ShowMessage(uint32_t arg_nButtons, const OZStrW& arg_sText, const OZStrW& arg_sCaption,
                         uint32_t arg_nDefault) override
    {
        vsMessages.push_back(arg_sText);
        // The real box, answered by Enter as the devices' boxes are.
        if (bRealBoxes)
            return OZProduct::ShowMessage(arg_nButtons, arg_sText, arg_sCaption, arg_nDefault);
        return nAnswer;
    }
    uint32_t nAnswer = kButtonOk;
    OZForm* ModalBegin() override
    {
        ++nBoxes;
        s_hwnd = GetHwnd();
        // Keyboard commands that reach the main window while the box is up.
        for (uint32_t nCommand : vnCommandsInBox)
            PostMessageW(s_hwnd, WM_COMMAND, MAKEWPARAM(nCommand, 1), 0);
        // Each box's text, and with a name given a picture of the window with the box up.
        ModalTest::After(sBoxShot.empty() ? 100 : 400, [this] {
            if (OZLabel* pText = OZWinUIContext::_sDefault.GetControl<OZLabel>("msgtext"))
            {
                vsBoxTexts.push_back(pText->GetText());
                if (!sBoxShot.empty())
                {
                    shotBox = SaveScreenshot(s_hwnd, sBoxShot.c_str());
                    rcBoxText = pText->GetAbsoluteRect();
                    if (OZForm* pBox = pText->GetForm(0))
                    {
                        rcBox = *pBox->GetBounds();
                        if (OZForm* pLayer = pBox->GetParentForm())
                            ptLayer = OZPoint(pLayer->GetBounds()->left, pLayer->GetBounds()->top);
                    }
                }
            }
            ModalTest::PostKey(s_hwnd, VK_RETURN);
        });
        return OZProduct::ModalBegin();
    }
    // The main window is asked to close: with bKeepOpen the close is only counted when the
    // application agrees (its content then goes), and the window stays for the test.
    uint32_t CanClose() override
    {
        if (!bKeepOpen)
            return OZLengthProduct::CanClose();
        nClosesAgreed += AppClose() ? 1 : 0;
        return 0;
    }
    bool bKeepOpen = false;
    int nClosesAgreed = 0;
    bool bRealBoxes = false;
    OZVector<OZStrW> vsBoxTexts;
    std::wstring sBoxShot;
    OZScreenshot shotBox;
    OZRect rcBoxText;
    OZRect rcBox;
    OZPoint ptLayer;
    // A box of a plug-in's own halfway through building the content, when asked for.
    // Or, when given, whatever runs there (a loop of another's, as a plug-in's own system box runs).
    void _OnAppProjLoad(const OZXmlElement& arg_rElement) override
    {
        OZLengthProduct::_OnAppProjLoad(arg_rElement);
        if (bBoxInLoad)
            OZProduct::ShowMessage(kButtonOk, L"A plug-in says something", L"Plug-in", kButtonOk);
        if (fnInLoad)
            fnInLoad();
    }
    OZVector<OZStrW> vsMessages;
    int nBoxes = 0;
    OZVector<uint32_t> vnCommandsInBox;
    bool bBoxInLoad = false;
    std::function<void()> fnInLoad;

private:
    static HWND s_hwnd;
};
HWND OZAnsweringProduct::s_hwnd = nullptr;

// The light pixels of the box's text between two fractions of its height, in the picture taken with
// the box up.
size_t BoxTextLight(const OZAnsweringProduct& arg_rProduct, float arg_fFrom, float arg_fTo)
{
    const OZRect& rc = arg_rProduct.rcBoxText;
    const int32_t nLeft = arg_rProduct.ptLayer.x + arg_rProduct.rcBox.left + rc.left;
    const int32_t nTop = arg_rProduct.ptLayer.y + arg_rProduct.rcBox.top + rc.top;
    const int32_t nFrom = nTop + static_cast<int32_t>(static_cast<float>(rc.height) * arg_fFrom);
    const int32_t nTo = nTop + static_cast<int32_t>(static_cast<float>(rc.height) * arg_fTo);
    return ScreenshotCheck::CountIn(arg_rProduct.shotBox, nLeft, nFrom, rc.width, nTo - nFrom, 0xFFE8ECF0u, 40);
}

// The save dialog answers the queued paths in turn (none left: cancelled) and counts its showings;
// the open dialog answers its one path.
class OZSaveAnswers : public OZInterface, public OZFileSystem::IDialogs
{
public:
    OZSaveAnswers() { OZFileSystem::SetDialogs(this); }
    ~OZSaveAnswers() override { OZFileSystem::SetDialogs(nullptr); }
    bool ShowOpen(OPENFILENAMEW& arg_rofn) override
    {
        if (sOpen.empty())
            return false;
        wcsncpy(arg_rofn.lpstrFile, sOpen.c_str(), arg_rofn.nMaxFile - 1);
        arg_rofn.lpstrFile[arg_rofn.nMaxFile - 1] = 0;
        return true;
    }
    bool ShowSave(OPENFILENAMEW& arg_rofn) override
    {
        ++nShown;
        if (qAnswers.empty())
            return false;
        const OZStrW sPath = qAnswers.front();
        qAnswers.pop_front();
        wcsncpy(arg_rofn.lpstrFile, sPath.c_str(), arg_rofn.nMaxFile - 1);
        arg_rofn.lpstrFile[arg_rofn.nMaxFile - 1] = 0;
        return true;
    }
    OZStrW ShowBrowse(BROWSEINFOW&) override { return OZStrW(); }
    std::deque<OZStrW> qAnswers;
    int nShown = 0;
    OZStrW sOpen;   // the open dialog's answer (none: cancelled)
};

const char kHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";

std::string Rack(const std::string& arg_sDevices)
{
    return "<rack app=\"518046\"><device type=\"input\"/>" + arg_sDevices + "<device type=\"output\"/></rack>";
}

std::string Project(const std::string& arg_sBody, const std::string& arg_sAttributes = std::string())
{
    return std::string(kHead) + "<project app=\"518046\" ver=\"1.0.0.0\"" + arg_sAttributes + ">" + arg_sBody +
           "</project>";
}

std::string Repeat(const std::string& arg_sText, size_t arg_nTimes)
{
    std::string s;
    s.reserve(arg_sText.size() * arg_nTimes);
    for (size_t i = 0; i < arg_nTimes; ++i)
        s += arg_sText;
    return s;
}

std::string ReadAll(const OZStrW& arg_sPath)
{
    OZFile file;
    if (!file.Open(arg_sPath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0))
        return std::string();
    std::string s(static_cast<size_t>(file.GetSize()), '\0');
    if (!s.empty())
        file.Read(&s[0], static_cast<uint32_t>(s.size()));
    return s;
}

// The text without the value of its first "ver" attribute.
std::string WithoutVersion(std::string arg_s)
{
    const size_t nAt = arg_s.find(" ver=\"");
    if (nAt != std::string::npos)
        arg_s.erase(nAt, arg_s.find('"', nAt + 6) + 1 - nAt);
    return arg_s;
}

OZVector<OZStrW> FilesIn(const OZStrW& arg_sFolder)
{
    OZVector<OZStrW> vsNames;
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((arg_sFolder + L"*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return vsNames;
    do
    {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            vsNames.push_back(data.cFileName);
    } while (FindNextFileW(hFind, &data));
    FindClose(hFind);
    return vsNames;
}

OZStrW WindowText(HWND arg_hwnd)
{
    wchar_t szText[512] = {};
    GetWindowTextW(arg_hwnd, szText, 512);
    return szText;
}

class ProductProject : public ProductFixture
{
protected:
    ProductProject() : ProductFixture(L"NorvaneTest-productproject", L"ProductProject")
    {
        sFolder = DataFolder();
        sTemp = sFolder + L"temp\\";
        CreateDirectoryW(sTemp.c_str(), nullptr);
        _sSavedTemp = OZApplication::_sTempFolder;
        OZApplication::_sTempFolder = sTemp;
        OZMIDI::ClearLinks();
    }
    ~ProductProject() override
    {
        Destroy();
        OZMIDI::ClearLinks();
        OZApplication::_sTempFolder = _sSavedTemp;
        // The projects' own folders below it too.
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW((sTemp + L"Project *").c_str(), &data);
        for (BOOL bMore = hFind != INVALID_HANDLE_VALUE; bMore; bMore = FindNextFileW(hFind, &data))
        {
            const OZStrW sSub = sTemp + data.cFileName + L"\\";
            for (const OZStrW& sName : FilesIn(sSub))
                DeleteFileW((sSub + sName).c_str());
            RemoveDirectoryW(sSub.c_str());
        }
        if (hFind != INVALID_HANDLE_VALUE)
            FindClose(hFind);
        for (const OZStrW& sName : FilesIn(sTemp))
            DeleteFileW((sTemp + sName).c_str());
        RemoveDirectoryW(sTemp.c_str());
        for (const OZStrW& sName : vsWritten)
        {
            SetFileAttributesW(sName.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(sName.c_str());
        }
    }
    OZStrW Write(const OZStrW& arg_sName, const std::string& arg_sBytes)
    {
        const OZStrW sPath = sFolder + arg_sName;
        OZTestFolder::WriteBytes(sPath, arg_sBytes);
        vsWritten.push_back(sPath);
        return sPath;
    }
    OZStrW Path(const OZStrW& arg_sName)
    {
        vsWritten.push_back(sFolder + arg_sName);
        return sFolder + arg_sName;
    }
    // Saves under the path through the save dialog.
    bool SaveAs(OZProduct& arg_rProduct, const OZStrW& arg_sPath)
    {
        OZSaveAnswers answers;
        answers.qAnswers.push_back(arg_sPath);
        return arg_rProduct.AppProjSave(1);
    }
    static OZRack* RackOf(OZProduct& arg_rProduct, uint32_t arg_nChannel)
    {
        OZChannel* pChannel = arg_rProduct.GetMixer()->GetChannel(arg_nChannel);
        return pChannel ? pChannel->GetRack() : nullptr;
    }
    static size_t RackCount(OZProduct& arg_rProduct)
    {
        size_t nCount = 0;
        for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
            nCount += RackOf(arg_rProduct, i) ? 1 : 0;
        return nCount;
    }

    OZStrW sFolder;
    OZStrW sTemp;
    OZVector<OZStrW> vsWritten;

private:
    OZStrW _sSavedTemp;
};

TEST_F(ProductProject, NewProjectHoldsInputTapeDeckOutputWithNothingToUndo)
{
    OZProduct& rProduct = Create();
    ASSERT_TRUE(rProduct.IsValid());
    OZChannel* pActive = rProduct.GetMixer()->GetActiveChannel();
    ASSERT_NE(pActive, nullptr);
    OZRack* pRack = pActive->GetRack();
    ASSERT_NE(pRack, nullptr);
    const OZDeviceList& rDevices = pRack->GetDevices();
    ASSERT_EQ(rDevices.Size(), 3u);
    EXPECT_EQ(rDevices[0], static_cast<IDevice*>(pRack->GetInput()));
    EXPECT_NE(dynamic_cast<OZTapeDeck*>(rDevices[1]), nullptr);
    EXPECT_EQ(rDevices[2], static_cast<IDevice*>(pRack->GetOutput()));
    EXPECT_EQ(RackCount(rProduct), 1u);
    EXPECT_EQ(Actions::_sHistory.nIndex, -1);
    EXPECT_EQ(rProduct.IsModified(), 0u);
    EXPECT_EQ(rProduct.GetTempo(), 120.0);
    EXPECT_EQ(rProduct.GetSignatureN(), 4.0);
    EXPECT_EQ(rProduct.GetSignatureD(), 4.0);
    EXPECT_EQ(WindowText(rProduct.GetHwnd()), L"Untitled - Norvane");
    Destroy();
}

TEST_F(ProductProject, SaveWritesTheAttributesInOrderAndTheTempoAsAWholeNumber)
{
    OZProduct& rProduct = Create();
    rProduct.SetTempo(133.7);
    rProduct.SetSignature(3.5, 6.0);
    const OZStrW sPath = Path(L"order.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sPath));
    const std::string sText = ReadAll(sPath);
    ASSERT_EQ(sText.compare(0, 39, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>"), 0);
    const size_t nRoot = sText.find("<project ");
    ASSERT_NE(nRoot, std::string::npos);
    const std::string sTag = sText.substr(nRoot, sText.find('>', nRoot) - nRoot);
    const char* const apszOrder[] = {" app=",        " ver=",   " audiodriver=", " audiotype=",  " audiobuffer=",
                                     " samplerate=", " tempo=", " mastergain=",  " signatureN=", " signatureD="};
    size_t nLast = 0;
    for (const char* pszName : apszOrder)
    {
        const size_t nAt = sTag.find(pszName);
        ASSERT_NE(nAt, std::string::npos) << pszName;
        EXPECT_GT(nAt, nLast) << pszName;
        nLast = nAt;
    }
    EXPECT_NE(sTag.find(" tempo=\"133\""), std::string::npos) << sTag;
    const size_t nMixer = sText.find("<mixer ");
    const size_t nWorkspace = sText.find("<workspace ");
    ASSERT_NE(nMixer, std::string::npos);
    ASSERT_NE(nWorkspace, std::string::npos);
    EXPECT_LT(nMixer, nWorkspace);
    EXPECT_EQ(WindowText(rProduct.GetHwnd()), L"order - Norvane");

    // Read back: the fraction of the tempo is gone, the signature keeps its own.
    rProduct.SetTempo(90.0);
    rProduct.SetSignature(4.0, 4.0);
    rProduct.AppProjLoad(&sPath);
    EXPECT_EQ(rProduct.GetTempo(), 133.0);
    EXPECT_EQ(rProduct.GetSignatureN(), 3.5);
    EXPECT_EQ(rProduct.GetSignatureD(), 6.0);
    Destroy();
}

TEST_F(ProductProject, FullMixerSavedLoadedAndSavedAgainIsUnchangedButItsVersion)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    OZMixer& rMixer = *rProduct.GetMixer();
    // The new project's tape deck names its empty recording, which no file holds: it is not part of
    // what is compared here.
    OZRack* pFirst = RackOf(rProduct, 0);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_EQ(pFirst->GetDevices().Size(), 3u);
    pFirst->DeviceDelete(pFirst->GetDevices()[1]);
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        OZChannel& rChannel = *rMixer.GetChannel(i);
        if (!rChannel.GetRack())
        {
            ASSERT_EQ(rChannel.RackAdd(), 1) << i;
        }
        for (uint32_t n = 0; n < 2; ++n)
        {
            OZGain::OZState sGain;
            ASSERT_NE(rChannel.GetRack()->DeviceAdd(&sGain, OZRack::kLast), nullptr);
        }
        OZChannel::STRIPSTATE& rState = rChannel.GetState();
        rState.trackVol.GetControl()->SetValue(0.25f + 0.02f * i, 0);
        rState.wheelPan.GetControl()->SetValue(1.0f - 0.03f * i, 0);
        if (i % 3 == 2)
            OZMIDI::SetLink(rState.wheelPan.GetControl(), {i % 8, i % 16, 10 + i}, 1);
        if (i + 1 < OZMixer::kChannels)
        {
            EXPECT_EQ(rChannel.SetSend(i + 1, 0.5f), 1u);
        }
        if (i % 6 == 0 && i + 5 < OZMixer::kChannels)
        {
            EXPECT_EQ(rChannel.SetSend(i + 5, 0.125f), 1u);
        }
    }
    rMixer.SelectChannel(rMixer.GetChannel(7), 0);
    rProduct.SetTempo(98.0);
    const OZStrW sFirst = Path(L"full1.nxp");
    const OZStrW sSecond = Path(L"full2.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sFirst));

    rProduct.AppProjNew();
    EXPECT_EQ(RackCount(rProduct), 1u);
    rProduct.AppProjLoad(&sFirst);
    EXPECT_EQ(RackCount(rProduct), OZMixer::kChannels);
    EXPECT_EQ(RackOf(rProduct, 31)->GetDevices().Size(), 4u);
    EXPECT_EQ(rMixer.GetChannel(30)->GetSends().size(), 1u);
    EXPECT_EQ(OZMIDI::GetLink(rMixer.GetChannel(2)->GetState().wheelPan.GetControl()).nController, 12u);
    EXPECT_EQ(rProduct.GetProjectPath(), sFirst);
    ASSERT_TRUE(SaveAs(rProduct, sSecond));
    const std::string sOne = ReadAll(sFirst);
    const std::string sTwo = ReadAll(sSecond);
    ASSERT_FALSE(sOne.empty());
    // The layout's part is the workspace's own round trip; the project's content ends before it.
    const std::string sA = WithoutVersion(sOne.substr(0, sOne.find("<workspace ")));
    const std::string sB = WithoutVersion(sTwo.substr(0, sTwo.find("<workspace ")));
    ASSERT_NE(sA.find("</mixer>"), std::string::npos);
    size_t nAt = 0;
    while (nAt < sA.size() && nAt < sB.size() && sA[nAt] == sB[nAt])
        ++nAt;
    EXPECT_EQ(sA.size(), sB.size());
    EXPECT_EQ(nAt, sA.size()) << "first:  ..." << sA.substr(nAt > 200 ? nAt - 200 : 0, 300) << "\nsecond: ..."
                              << sB.substr(nAt > 200 ? nAt - 200 : 0, 300);
    Destroy();
}

// Racks and devices die after the message that dropped them; a product that goes before that message
// ends takes them with it. Left behind, they would die later, reaching into its engine (the next
// product's first message crashed in a dropped tape deck's teardown).
TEST_F(ProductProject, ContentDroppedJustBeforeTheProductGoesDiesWithIt)
{
    OZProduct& rProduct = Create();
    OZRack* pRack = RackOf(rProduct, 0);
    ASSERT_NE(pRack, nullptr);
    const size_t nQueued = OZWinUI::GetReleaseCount();
    // The new project's tape deck, deleted, waits for the end of the message.
    pRack->DeviceDelete(pRack->GetDevices()[1]);
    ASSERT_GT(OZWinUI::GetReleaseCount(), nQueued);
    {
        OZWinUI::OZLock lock;
        pProduct->Release();
    }
    pProduct = nullptr;
    EXPECT_EQ(OZWinUI::GetReleaseCount(), 0u);
}

// A file that is refused changes nothing: content, path, title, history, mark and temp folder stay,
// one message names the file (or the plug-in that is missing) and one error line gives the reason.
TEST_F(ProductProject, BadFilesLeaveTheOpenProjectAsItWas)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const OZStrW sGood = Path(L"good.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sGood));
    rProduct.SetTempo(77.0);

    // Sources of the containers.
    const OZStrW sEmbedded = Write(L"embedded.wav", std::string(64, 'w'));
    auto fnContainer = [&](const OZStrW& arg_sName, const std::string& arg_sChannels) {
        const OZStrW sPath = Path(arg_sName);
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sPath);
        OZFile source;
        source.Open(sEmbedded, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
        asset.AddFile(L"take1.wav", source);
        OZXmlDocument doc = OZXmlDocument::New();
        doc.Parse(std::string(kHead) + "<mixer app=\"518046\">" + arg_sChannels + "</mixer>");
        asset.Root().AppendChild(doc.GetRoot());
        EXPECT_TRUE(asset.Commit());
        return sPath;
    };
    const std::string sOneChannel = "<channel/>";
    const OZStrW sCutSource = fnContainer(L"cut-source.nxp", sOneChannel);
    const std::string sWhole = ReadAll(sCutSource);
    const OZStrW sTruncated = Write(L"truncated.nxp", sWhole.substr(0, sWhole.size() - 30));

    const std::string sGains = Repeat("<device type=\"gain\"/>", 255);
    const OZStrW sMissingPlugin = sFolder + L"nowhere\\missing.dll";
    struct CASE
    {
        const wchar_t* pszName;
        OZStrW sPath;
        OZStrW sShown = {};   // the file the message names; the project's when empty
    };
    const CASE aCases[] = {
        {L"damaged XML", Write(L"damaged.nxp", std::string(kHead) + "<project app=\"518046\"><mixer><chan")},
        {L"truncated container", sTruncated},
        {L"33 channels", fnContainer(L"channels33.nxp", Repeat("<channel/>", 33))},
        {L"send cycle",
         Write(L"cycle.nxp", Project("<mixer app=\"518046\"><channel><send index=\"1\" mix=\"0.5\"/></channel>"
                                     "<channel><send index=\"0\" mix=\"0.5\"/></channel></mixer>"))},
        {L"NaN send mix",
         Write(L"nanmix.nxp", Project("<mixer app=\"518046\"><channel><send index=\"1\" mix=\"nan\"/></channel>"
                                      "</mixer>"))},
        {L"100,000 devices",
         Write(L"devices100k.nxp", Project("<mixer app=\"518046\"><channel>" +
                                           Rack(Repeat("<device type=\"gain\"/>", 100000)) + "</channel></mixer>"))},
        {L"rack of 257 devices",
         Write(L"rack257.nxp", Project("<mixer app=\"518046\"><channel>" + Rack(sGains) + "</channel></mixer>"))},
        {L"unknown device type",
         Write(L"unknown.nxp", Project("<mixer app=\"518046\"><channel>" + Rack("<device type=\"warpdrive\"/>") +
                                       "</channel></mixer>"))},
        {L"absent plug-in",
         Write(L"absent.nxp",
               Project("<mixer app=\"518046\"><channel>" +
                       Rack("<device type=\"vst2\" path=\"" +
                            OZString::WideToMultiByte(sMissingPlugin, OZString::kEncodingUtf8) + "\"/>") +
                       "</channel></mixer>")),
         sMissingPlugin},
        {L"another application's", Write(L"other.nxp", std::string(kHead) + "<project app=\"4711\"/>")},
        {L"17 split boxes", Write(L"split17.nxp", Project("<workspace app=\"518046\">" +
                                                          Repeat("<splitform horz=\"1\"/>", 17) + "</workspace>"))},
        {L"no file", sFolder + L"nothing-here.nxp"},
        // The program's other documents given as the project.
        {L"a rack file", Write(L"rack.nxr", std::string(kHead) + Rack("<device type=\"gain\"/>"))},
        {L"a workspace file", Write(L"layout.nxw", std::string(kHead) + "<workspace app=\"518046\"/>")},
        {L"a device file", Write(L"gain.nxd", std::string(kHead) + "<device app=\"518046\" type=\"gain\"/>")},
        // Longer than any path Windows takes.
        {L"overlong deck path", Write(L"longpath.nxp", Project("<mixer app=\"518046\"><channel>" +
                                                               Rack("<device type=\"tapedeck\" path=\"C:\\" +
                                                                    std::string(40000, 'a') + ".wav\"/>") +
                                                               "</channel></mixer>"))},
        // Megabytes of it, as a damaged file may hold.
        {L"deck path of 4 MiB", Write(L"hugepath.nxp", Project("<mixer app=\"518046\"><channel>" +
                                                               Rack("<device type=\"tapedeck\" path=\"C:\\" +
                                                                    std::string(size_t(4) << 20, 'a') + ".wav\"/>") +
                                                               "</channel></mixer>"))},
    };
    // A rack of 256 devices is still a rack.
    OZStrW sReason;
    OZXmlDocument full = OZXmlDocument::New();
    ASSERT_TRUE(full.Parse(Project("<mixer app=\"518046\"><channel>" + Rack(Repeat("<device type=\"gain\"/>", 254)) +
                                   "</channel></mixer>")));
    EXPECT_TRUE(OZProduct::_CheckProject(full.GetRoot(), sReason)) << static_cast<const std::wstring&>(sReason);

    const OZStrW sTitle = WindowText(rProduct.GetHwnd());
    OZRack* pRack = RackOf(rProduct, 0);
    ASSERT_NE(pRack, nullptr);
    const size_t nDevices = pRack->GetDevices().Size();
    const int nHistory = Actions::_sHistory.nIndex;
    // The new project's tape deck keeps its recording in the temp folder.
    const OZVector<OZStrW> vsTemp = FilesIn(sTemp);
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        rProduct.vsMessages.clear();
        rProduct.AppProjLoad(&rCase.sPath);
        ASSERT_EQ(rProduct.vsMessages.size(), 1u);
        // The file, then the reason as the log line gives it.
        const std::wstring sMessage = rProduct.vsMessages[0];
        const std::wstring sFile =
            OZLoc::Text(L"error_cantloadfile", rCase.sShown.empty() ? rCase.sPath : rCase.sShown);
        ASSERT_EQ(sMessage.compare(0, sFile.size() + 1, sFile + L"\n"), 0) << sMessage;
        const OZStrW sReason = sMessage.substr(sFile.size() + 1);
        EXPECT_FALSE(sReason.empty());
        EXPECT_TRUE(log.Has(OZLog::kError, L"iAssetProject -> Invalid Asset for \"" + rCase.sPath + L"\": " + sReason,
                            L"OZApplication::AppProjLoad"))
            << static_cast<const std::wstring&>(sReason);
        EXPECT_EQ(rProduct.GetProjectPath(), sGood);
        EXPECT_EQ(WindowText(rProduct.GetHwnd()), sTitle);
        EXPECT_EQ(rProduct.IsModified(), 0u);
        EXPECT_EQ(Actions::_sHistory.nIndex, nHistory);
        EXPECT_EQ(RackOf(rProduct, 0), pRack);
        EXPECT_EQ(pRack->GetDevices().Size(), nDevices);
        EXPECT_EQ(RackCount(rProduct), 1u);
        EXPECT_EQ(rProduct.GetTempo(), 77.0);
        EXPECT_EQ(FilesIn(sTemp), vsTemp);
        EXPECT_EQ(rProduct.nBoxes, 0);
    }
    EXPECT_TRUE(log.Has(OZLog::kError,
                        L"iAssetProject -> Invalid Asset for \"" + sFolder + L"rack257.nxp\": " +
                            L"channel 0: a rack of more than 256 devices",
                        L"OZApplication::AppProjLoad"));
    Destroy();
}

// A path is too long by its UTF-16 characters, whatever its UTF-8 bytes: one to four bytes a
// character, on both sides of the limit.
TEST_F(ProductProject, PathLimitCountsCharactersNotBytes)
{
    struct CASE
    {
        const char* pszName;
        const char* pszCharacter;   // UTF-8
        size_t nRepeats;
        bool bAccepted;
    };
    const CASE aCases[] = {
        {"32767 ASCII", "a", 32767, true},
        {"32768 ASCII", "a", 32768, false},
        {"32767 of two bytes", "\xC3\xA9", 32767, true},
        {"32768 of two bytes", "\xC3\xA9", 32768, false},
        {"32767 of three bytes", "\xE4\xB8\x80", 32767, true},
        {"32768 of three bytes", "\xE4\xB8\x80", 32768, false},
        {"16383 pairs of four bytes", "\xF0\x9F\x98\x80", 16383, true},
        {"16384 pairs of four bytes", "\xF0\x9F\x98\x80", 16384, false},
    };
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(doc.Parse(
            Project("<mixer app=\"518046\"><channel>" +
                    Rack("<device type=\"tapedeck\" path=\"" + Repeat(rCase.pszCharacter, rCase.nRepeats) + "\"/>") +
                    "</channel></mixer>")));
        OZStrW sReason;
        EXPECT_EQ(OZProduct::_CheckProject(doc.GetRoot(), sReason), rCase.bAccepted)
            << static_cast<const std::wstring&>(sReason);
    }
}

// Every change that a save writes marks the project at once, so the close box asks before it is lost.
TEST_F(ProductProject, EveryChangeASaveWritesMarksTheProjectAndTheCloseBoxAsks)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const OZStrW sPath = Path(L"marked.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sPath));
    OZChannel* pChannel = rProduct.GetMixer()->GetActiveChannel();
    ASSERT_NE(pChannel, nullptr);
    OZOutput* pOutput = pChannel->GetRack()->GetOutput();
    ASSERT_NE(pOutput, nullptr);
    OZOutput::OZState& rOutput = pOutput->GetOutputState();
    ASSERT_NE(rOutput.wheelVol.GetControl(), nullptr);
    ASSERT_NE(rOutput.switchMute.GetControl(), nullptr);
    ASSERT_NE(pChannel->GetState().trackVol.GetControl(), nullptr);
    ASSERT_NE(Control<OZWheel>("wheelTempo"), nullptr);
    ASSERT_NE(Control<OZWheel>("wheel_master_gain"), nullptr);

    // Each is what the user's pointer or keys do to the control.
    struct CASE
    {
        const char* pszName;
        std::function<void()> fnChange;
    };
    const CASE aCases[] = {
        {"output gain +18 dB", [&] { rOutput.wheelVol.GetControl()->SetValue(0.95f, 0); }},
        {"output mute", [&] { rOutput.switchMute.GetControl()->SetValue(1); }},
        {"channel fader", [&] { pChannel->GetState().trackVol.GetControl()->SetValue(0.25f, 0); }},
        {"channel colour", [&] { pChannel->OnColor(OZColor(1.0f, 0.0f, 0.0f, 1.0f), 0); }},
        {"tempo wheel", [&] { Control<OZWheel>("wheelTempo")->SetValue(0.9f, 0); }},
        {"master gain", [&] { Control<OZWheel>("wheel_master_gain")->SetValue(0.3f, 0); }},
    };
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        ASSERT_TRUE(rProduct.AppProjSave(0));
        ASSERT_EQ(WindowText(rProduct.GetHwnd()), L"marked - Norvane");
        rCase.fnChange();
        EXPECT_EQ(rProduct.IsModified(), 1u);
        EXPECT_EQ(WindowText(rProduct.GetHwnd()), L"marked* - Norvane");
    }

    // The close box asks; cancelling keeps the window and the changes.
    ShowWindow(rProduct.GetHwnd(), SW_SHOW);
    rProduct.vsMessages.clear();
    rProduct.nAnswer = OZApplication::kButtonCancel;
    SendMessageW(rProduct.GetHwnd(), WM_CLOSE, 0, 0);
    ASSERT_EQ(rProduct.vsMessages.size(), 1u);
    EXPECT_EQ(static_cast<const std::wstring&>(rProduct.vsMessages[0]),
              OZLoc::Text(L"app_savechanges", L"marked", OZStrW()));
    EXPECT_TRUE(IsWindowVisible(rProduct.GetHwnd()));
    EXPECT_EQ(rProduct.IsModified(), 1u);
    Destroy();
}

// A gesture that leaves what a save writes as it was leaves no mark: the rack list's row dragged and
// let go so that the picked rack snaps back, a press that picks the channel already picked (its strip,
// its number typed). The row dragged on until another rack snaps picks that one's channel: a change.
TEST_F(ProductProject, AGestureThatKeepsThePickedChannelLeavesNoMark)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const HWND hwnd = rProduct.GetHwnd();
    MoveWindow(hwnd, 0, 0, 1200, 800, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    OZMixer& rMixer = *rProduct.GetMixer();
    OZBattery& rBattery = *rMixer.GetBattery();
    for (uint32_t nChannel : {1u, 2u})
        ASSERT_EQ(rMixer.GetChannel(nChannel)->RackAdd(), 1) << nChannel;
    OZChannel* pPicked = rMixer.GetChannel(1);
    const auto Centre = [&] {
        rMixer.SelectChannel(pPicked, 1);
        PumpFor(900, kRunLoop);   // the glide's end
    };
    Centre();
    ASSERT_EQ(rBattery.GetSelectedRack(), pPicked->GetRack());
    ASSERT_TRUE(SaveAs(rProduct, Path(L"kept.nxp")));
    ASSERT_EQ(WindowText(hwnd), L"kept - Norvane");

    // The row is taken by the rack list's background below the racks.
    const OZRect rcPanel = RectInWindow(pPicked->GetRack()->GetPanel());
    const OZRect rcBox = RectInWindow(rBattery.GetBox());
    const OZPoint ptRow(rcPanel.left + rcPanel.width / 2,
                        (rcPanel.top + rcPanel.height + rcBox.top + rcBox.height) / 2);
    ASSERT_GT(rcBox.top + rcBox.height, rcPanel.top + rcPanel.height + 8) << "the rack list is taller than the rack";
    OZTestPointerStandIn pointer;
    const auto DragRow = [&](std::initializer_list<int32_t> arg_lnBy) {
        pointer.Deliver(hwnd, WM_MOUSEMOVE, 0, ptRow);
        pointer.Deliver(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ptRow);
        OZPoint pt = ptRow;
        for (int32_t nBy : arg_lnBy)
        {
            pt = OZPoint(ptRow.x + nBy, ptRow.y);
            pointer.Deliver(hwnd, WM_MOUSEMOVE, MK_LBUTTON, pt);
        }
        pointer.Deliver(hwnd, WM_LBUTTONUP, 0, pt);
        if (GetCapture() == hwnd)
            ReleaseCapture();
    };
    const struct
    {
        const char* pszCase;
        std::function<void()> fnGesture;
    } aCases[] = {
        {"the row dragged and let go where it began",
         [&] {
             DragRow({30, 90, 30, 0});
         }},
        {"the row dragged less than half a rack",
         [&] {
             DragRow({20, rcPanel.width / 3});
         }},
        {"the row dragged the other way and back",
         [&] {
             DragRow({-rcPanel.width / 3, -20});
         }},
        {"a click on the row", [&] { DragRow({}); }},
        {"a press on the picked channel's strip",
         [&] { rMixer.GetSelectEvent()->Fire(reinterpret_cast<uintptr_t>(pPicked)); }},
        {"the picked channel's number typed", [&] { rProduct._PickChannel(2, GetTickCount() + 100000); }},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszCase);
        rCase.fnGesture();
        PumpFor(0, kRunLoop);
        EXPECT_EQ(rMixer.GetActiveChannel(), pPicked);
        EXPECT_EQ(rBattery.GetSelectedRack(), pPicked->GetRack());
        EXPECT_EQ(rProduct.IsModified(), 0u);
        EXPECT_EQ(WindowText(hwnd), L"kept - Norvane");
        Centre();
    }

    // On past half a rack to the left: the next rack snaps, its channel is picked, and that is saved.
    DragRow({-rcPanel.width / 3, -rcPanel.width * 2 / 3});
    EXPECT_EQ(rMixer.GetActiveChannel(), rMixer.GetChannel(2));
    EXPECT_EQ(rProduct.IsModified(), 1u);
    EXPECT_EQ(WindowText(hwnd), L"kept* - Norvane");
    Destroy();
}

// Logging off or shutting down asks as the close box does; a cancel keeps the session, and the
// question alone drops nothing, since Windows may still keep the session going.
TEST_F(ProductProject, EndOfTheSessionAsksAndACancelKeepsItGoing)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const OZStrW sPath = Path(L"session.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sPath));
    OZRack* pRack = RackOf(rProduct, rProduct.GetMixer()->GetActiveChannel()->GetIndex());
    ASSERT_NE(pRack, nullptr);
    OZButtonSwitch* pMute = pRack->GetOutput()->GetOutputState().switchMute.GetControl();
    ASSERT_NE(pMute, nullptr);
    ShowWindow(rProduct.GetHwnd(), SW_SHOW);

    struct CASE
    {
        uint32_t nAnswer;
        LRESULT nEnds;        // what the window answers Windows
        uint32_t bModified;   // afterwards
    };
    const CASE aCases[] = {
        {OZApplication::kButtonCancel, FALSE, 1},
        {OZApplication::kButtonNo, TRUE, 1},
        {OZApplication::kButtonYes, TRUE, 0},
    };
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.nAnswer);
        pMute->SetValue(pMute->GetValue() > 0 ? 0 : 1);
        ASSERT_EQ(rProduct.IsModified(), 1u);
        const int nMute = pMute->GetValue();
        rProduct.vsMessages.clear();
        rProduct.nAnswer = rCase.nAnswer;
        EXPECT_EQ(SendMessageW(rProduct.GetHwnd(), WM_QUERYENDSESSION, 0, 0), rCase.nEnds);
        ASSERT_EQ(rProduct.vsMessages.size(), 1u);
        EXPECT_EQ(static_cast<const std::wstring&>(rProduct.vsMessages[0]),
                  OZLoc::Text(L"app_savechanges", L"session", OZStrW()));
        EXPECT_EQ(rProduct.IsModified(), rCase.bModified);
        EXPECT_EQ(RackOf(rProduct, pRack->GetChannel()->GetIndex()), pRack);
        EXPECT_EQ(pMute->GetValue(), nMute);
        EXPECT_TRUE(IsWindowVisible(rProduct.GetHwnd()));
        // Another program kept the session going: nothing more happens.
        SendMessageW(rProduct.GetHwnd(), WM_ENDSESSION, FALSE, 0);
        EXPECT_TRUE(IsWindowVisible(rProduct.GetHwnd()));
    }
    EXPECT_NE(ReadAll(sPath).find("mute=\"true\""), std::string::npos);
    Destroy();
}

// Numbers that are not finite read as absent: the master gain and tempo stay where they were.
TEST_F(ProductProject, NonFiniteNumbersReadAsAbsent)
{
    OZProduct& rProduct = Create();
    OZWheel* pGain = Control<OZWheel>("wheel_master_gain");
    ASSERT_NE(pGain, nullptr);
    pGain->SetValue(0.5f, 1);
    rProduct.SetTempo(111.0);
    const OZStrW sPath =
        Write(L"nan.nxp", Project("", " mastergain=\"nan\" tempo=\"inf\" signatureN=\"-nan\" signatureD=\"3\""));
    rProduct.AppProjLoad(&sPath);
    EXPECT_EQ(rProduct.GetProjectPath(), sPath);
    EXPECT_EQ(pGain->GetValue(), 0.5f);
    EXPECT_EQ(rProduct.GetTempo(), 111.0);
    EXPECT_EQ(rProduct.GetSignatureN(), 4.0);
    EXPECT_EQ(rProduct.GetSignatureD(), 3.0);
    // And what reaches the outputs is the input scaled by the kept gain.
    OZTestDriverBuffer buffer(64);
    Process(buffer);
    for (const WINAL::OZAudioBlock& rBlock : buffer.vOutputs)
        for (uint32_t i = 0; i < buffer.nFrames; ++i)
            ASSERT_TRUE(std::isfinite(rBlock.Samples()[i]));

    // A gain out of range is clamped, without touching the stored setting.
    const float fStored = OZSettings::GetMasterGain();
    const OZStrW sLoud = Write(L"loud.nxp", Project("", " mastergain=\"7.5\""));
    rProduct.AppProjLoad(&sLoud);
    EXPECT_EQ(pGain->GetValue(), 1.0f);
    EXPECT_EQ(OZSettings::GetMasterGain(), fStored);
    Destroy();
}

// A channel selection a file holds that is no number, or one beyond 32 bits, reads as the file without
// it does: what each device writes for an element without its selections, it writes again.
TEST(ProductProjectFiles, HostileChannelSelectionsReadAsAbsent)
{
    const struct
    {
        const char* pszType;
        std::vector<const char*> vpszSelections;
    } aDevices[] = {
        {"tapedeck", {"stereooutl", "stereooutr"}},
        {"vst2", {"stereoinl", "stereoinr", "stereooutl", "stereooutr", "midiin_channel"}},
        {"input", {"inpair"}},
        {"output", {"outpair"}},
    };
    const auto Written = [](const std::string& arg_sXml) {
        const DeviceTest::StatePtr piState = DeviceTest::StateOf(arg_sXml);
        EXPECT_NE(piState, nullptr) << arg_sXml;
        OZXmlElement element = OZXmlElement::Create("device");
        if (piState)
            piState->Save(element);
        const DeviceTest::ATTRIBUTES vWritten = DeviceTest::AttributesOf(element);
        element.Release();
        return vWritten;
    };
    for (const auto& rDevice : aDevices)
    {
        const std::string sHead = "<device type=\"" + std::string(rDevice.pszType) + "\" guid=\"{G}\"";
        const DeviceTest::ATTRIBUTES vAbsent = Written(sHead + "/>");
        for (const char* pszSelection : rDevice.vpszSelections)
        {
            for (const char* pszHostile : {"abc", "1abc", "", " ", "0x1", "1.5", "99999999999", "-99999999999",
                                           "4294967296", "18446744073709551617"})
            {
                const std::string sXml = sHead + " " + pszSelection + "=\"" + pszHostile + "\"/>";
                EXPECT_EQ(Written(sXml), vAbsent) << sXml;
            }
        }
    }
}

// A plug-in file that is there but does not load is left out with its message; the project keeps
// only its file's name, so the next save asks and the file with the plug-in's state stays.
TEST_F(ProductProject, PluginThatFailsToLoadIsLeftOutAndTheNextSaveAsks)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const OZStrW sPlugin = Write(L"broken.dll", "this is no library");
    const std::string sBytes = Project("<mixer app=\"518046\" active=\"0\"><channel>" +
                                       Rack("<device type=\"gain\"/><device type=\"vst2\" path=\"" +
                                            OZString::WideToMultiByte(sPlugin, OZString::kEncodingUtf8) + "\"/>") +
                                       "</channel></mixer>");
    const OZStrW sPath = Write(L"broken.nxp", sBytes);
    rProduct.AppProjLoad(&sPath);
    // One message once the load is done, listing the plug-in; no box of its own.
    EXPECT_EQ(rProduct.nBoxes, 0);
    ASSERT_EQ(rProduct.vsMessages.size(), 1u);
    // A long line keeps its start and its end (the file's name) around "...".
    const std::wstring sMessage = rProduct.vsMessages[0];
    const std::wstring sWhole =
        OZLoc::Text(L"error_loadincomplete", L"\n" + OZLoc::Text(L"error_cantloadplugin", sPlugin));
    const std::wstring sEnd = L"broken.dll";
    EXPECT_TRUE(sMessage == sWhole || (sMessage.compare(0, 20, sWhole, 0, 20) == 0 &&
                                       sMessage.find(L"...") != std::wstring::npos && sMessage.size() >= sEnd.size() &&
                                       sMessage.compare(sMessage.size() - sEnd.size(), sEnd.size(), sEnd) == 0));
    OZRack* pRack = RackOf(rProduct, 0);
    ASSERT_NE(pRack, nullptr);
    EXPECT_EQ(pRack->GetDevices().Size(), 3u);
    EXPECT_EQ(rProduct.GetProjectPath(), L"broken.nxp");
    EXPECT_EQ(WindowText(rProduct.GetHwnd()), L"broken - Norvane");

    OZSaveAnswers answers;
    EXPECT_FALSE(rProduct.AppProjSave(0));
    EXPECT_EQ(answers.nShown, 1);
    EXPECT_EQ(ReadAll(sPath), sBytes);
    Destroy();
}

// A plug-in's message box during a load runs a loop of its own, in which the keyboard still reaches
// the main window: no command there changes the project halfway through its load.
TEST_F(ProductProject, KeyboardCommandsInAMessageBoxDuringALoadChangeNothing)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const std::string sBytes = Project("<mixer app=\"518046\" active=\"0\"><channel>" +
                                       Rack("<device type=\"gain\"/>") + "</channel></mixer>");
    const OZStrW sPath = Write(L"boxed.nxp", sBytes);
    rProduct.bBoxInLoad = true;
    // New, Save, Save As, Undo, Insert (a rack), the channel's mute, solo and fx, channel 2.
    rProduct.vnCommandsInBox = {32773, 32781, 32782, 32809, 32813, 32817, 32818, 32823, 32785};
    OZSaveAnswers answers;
    rProduct.AppProjLoad(&sPath);
    rProduct.vnCommandsInBox.clear();
    rProduct.bBoxInLoad = false;
    PumpFor(0, kRunLoop);
    EXPECT_EQ(rProduct.nBoxes, 1);
    EXPECT_EQ(answers.nShown, 0);
    EXPECT_TRUE(rProduct.vsMessages.empty());
    EXPECT_EQ(RackCount(rProduct), 1u);
    OZRack* pRack = RackOf(rProduct, 0);
    ASSERT_NE(pRack, nullptr);
    EXPECT_EQ(pRack->GetDevices().Size(), 3u);
    EXPECT_EQ(rProduct.GetMixer()->GetActiveChannel(), rProduct.GetMixer()->GetChannel(0));
    const OZChannel::STRIPSTATE& rStrip = rProduct.GetMixer()->GetChannel(0)->GetState();
    EXPECT_EQ(rStrip.switchMute.GetValue(), 0);
    EXPECT_EQ(rStrip.switchSolo.GetValue(), 0);
    EXPECT_EQ(rStrip.switchFx.GetValue(), 1);
    EXPECT_EQ(rProduct.IsModified(), 0u);
    EXPECT_EQ(WindowText(rProduct.GetHwnd()), L"boxed - Norvane");
    EXPECT_EQ(ReadAll(sPath), sBytes);
    // Once the load is over the keys act again.
    PostMessageW(rProduct.GetHwnd(), WM_COMMAND, MAKEWPARAM(32813, 1), 0);
    PumpFor(0, kRunLoop);
    EXPECT_EQ(RackCount(rProduct), 2u);
    Destroy();
}

// The first button of the form's controls, at any depth, that shows the text; null for none.
OZButton* ButtonShowing(OZControl* arg_pControl, const OZStrW& arg_sText)
{
    if (!arg_pControl)
        return nullptr;
    if (auto* pButton = dynamic_cast<OZButton*>(arg_pControl); pButton && pButton->GetText() == arg_sText)
        return pButton;
    for (size_t i = 0; i < arg_pControl->GetChildCount(); ++i)
    {
        if (OZButton* pFound = ButtonShowing(dynamic_cast<OZControl*>(arg_pControl->GetChild(i)), arg_sText))
            return pFound;
    }
    return nullptr;
}

// A plug-in's system message box during a load runs a loop of another's, which hands the pointer to
// the main window as well: no click or wheel there changes the project halfway through its load (the
// keys are the test above).
TEST_F(ProductProject, PointerInAModalLoopOfAnothersDuringALoadChangesNothing)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const HWND hwnd = rProduct.GetHwnd();
    MoveWindow(hwnd, 0, 0, 1200, 800, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    KeepOnTop(hwnd);
    PumpFor(300, kRunLoop);
    const std::string sBytes = Project("<mixer app=\"518046\" active=\"0\"><channel>" +
                                       Rack("<device type=\"gain\"/>") + "</channel></mixer>");
    const OZStrW sPath = Write(L"pointer.nxp", sBytes);
    OZForm* pMixerForm = OZForm::Find("mixer");
    ASSERT_NE(pMixerForm, nullptr);
    OZButton* pAddRack = ButtonShowing(&pMixerForm->GetFrame(), OZLoc::Text(L"rack_add"));
    ASSERT_NE(pAddRack, nullptr);
    const OZPoint ptAddRack = CentreInWindow(pAddRack);

    // Inside the loop: a click on the mixer's Add rack, a click on the first channel's mute switch and
    // the wheel over its pan knob.
    bool bRan = false;
    float fPan = 0.0f;
    rProduct.fnInLoad = [&] {
        bRan = true;
        OZChannel::STRIPSTATE& rStrip = rProduct.GetMixer()->GetChannel(0)->GetState();
        fPan = rStrip.wheelPan.GetControl()->GetValue();
        const OZPoint ptMute = CentreInWindow(rStrip.switchMute.GetControl());
        ClickAt(hwnd, ptAddRack);
        ClickAt(hwnd, ptMute);
        WheelAt(hwnd, CentreInWindow(rStrip.wheelPan.GetControl()), 120);
        PumpFor(400, kRunLoop);
    };
    rProduct.AppProjLoad(&sPath);
    rProduct.fnInLoad = nullptr;
    PumpFor(100, kRunLoop);
    ASSERT_TRUE(bRan);
    EXPECT_EQ(rProduct.nBoxes, 0);
    EXPECT_TRUE(rProduct.vsMessages.empty());
    EXPECT_EQ(RackCount(rProduct), 1u);
    OZChannel::STRIPSTATE& rStrip = rProduct.GetMixer()->GetChannel(0)->GetState();
    EXPECT_EQ(rStrip.switchMute.GetValue(), 0);
    EXPECT_EQ(rStrip.wheelPan.GetControl()->GetValue(), fPan);
    EXPECT_EQ(rProduct.IsModified(), 0u);
    EXPECT_EQ(WindowText(hwnd), L"pointer - Norvane");
    // Once the load is over the pointer acts again.
    ClickAt(hwnd, ptAddRack);
    EXPECT_TRUE(PumpUntil([&] { return RackCount(rProduct) == 2u; }, 2000, kRunLoop));
    Destroy();
}

// A product whose loads take a set time per device built, and that records what a load showed: the
// main window's frames drawn while it ran, the bar's values, and two pictures of the window, one
// when the bar is first seen past half and one at the end.
class OZSlowLoadProduct : public OZAnsweringProduct
{
public:
    using OZAnsweringProduct::OZAnsweringProduct;
    void OnLoadStep(const OZStrW& arg_sWhat, float arg_fDone, uint32_t arg_nElapsed) override
    {
        Sleep(nStepMilliseconds);
        if (fnOnStep)
            fnOnStep();
        const uint32_t nFramesBefore = nFramesInLoad;
        OZAnsweringProduct::OnLoadStep(arg_sWhat, arg_fDone, arg_nElapsed);
        if (nFramesInLoad != nFramesBefore)
            vnFramesPerShow.push_back(nFramesInLoad - nFramesBefore);
        OZProgressBar* pBar = OZWinUIContext::_sDefault.GetControl<OZProgressBar>("loadbar");
        // Without names for its pictures the load only runs slowly.
        if (!GetLoadProgressForm() || !pBar || sHalfName.empty())
            return;
        vfValues.push_back(pBar->GetValue());
        if (arg_fDone >= 1.0f && nFramesInLoad > nFramesAtHalf)
            shotEnd = SaveScreenshot(GetHwnd(), sEndName.c_str());
        else if (arg_fDone >= 0.5f && shotHalf.vPixels.empty() && nFramesInLoad > 0)
        {
            shotHalf = SaveScreenshot(GetHwnd(), sHalfName.c_str());
            nFramesAtHalf = nFramesInLoad;
            ptBar = CentreInWindow(pBar);
            nBarWidth = pBar->GetBounds()->width;
        }
    }
    // Frames drawn whole or in parts (the bar's advance alone draws only its part).
    void Paint(uint32_t arg_nTime) override
    {
        const uint32_t nWhole = GetWholeFrames();
        const uint32_t nBefore = nWhole + GetPartFrames();
        OZAnsweringProduct::Paint(arg_nTime);
        if (GetWholeFrames() + GetPartFrames() == nBefore || !OZLoadProgress::IsLoading())
            return;
        ++nFramesInLoad;
        if (GetWholeFrames() != nWhole)
            ++nWholeFramesInLoad;
    }
    // The transport's total time, worked out over every device there is, is asked for once a rack
    // the load builds.
    void MaxTimesGet(OZAudioTime& arg_rsTimes) override
    {
        if (OZLoadProgress::IsLoading())
            ++nTotalsInLoad;
        OZAnsweringProduct::MaxTimesGet(arg_rsTimes);
    }
    // The bar's stripe colour at the fraction of its width, in the picture.
    bool StripeAt(const OZScreenshot& arg_rShot, float arg_fAt) const
    {
        const int32_t x = ptBar.x - nBarWidth / 2 + static_cast<int32_t>(static_cast<float>(nBarWidth) * arg_fAt);
        return ScreenshotCheck::Near(arg_rShot.At(x, ptBar.y), 0xFF2A9FD4u, 8);
    }
    uint32_t nStepMilliseconds = 0;
    std::function<void()> fnOnStep;
    uint32_t nFramesInLoad = 0;
    uint32_t nWholeFramesInLoad = 0;
    uint32_t nTotalsInLoad = 0;
    uint32_t nFramesAtHalf = 0;
    // The frames each step that showed the progress drew.
    OZVector<uint32_t> vnFramesPerShow;
    OZVector<float> vfValues;
    OZScreenshot shotHalf;
    OZScreenshot shotEnd;
    OZPoint ptBar;
    int32_t nBarWidth = 0;
    std::wstring sHalfName;
    std::wstring sEndName;
};

// A project or a rack file that takes over a second to build shows the load's progress over the
// dimmed window, which keeps drawing frames while the bar advances, then only where the form is, so
// a step costs the same however much the load has built. The form goes when the load ends, and a
// short load shows none and draws nothing meanwhile.
TEST_F(ProductProject, ALongLoadShowsItsProgressOverTheRepaintedWindowAndAShortOneNone)
{
    OZSlowLoadProduct& rProduct = Create<OZSlowLoadProduct>();
    const HWND hwnd = rProduct.GetHwnd();
    MoveWindow(hwnd, 0, 0, 1000, 640, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    KeepOnTop(hwnd);
    PumpFor(300, kRunLoop);
    const std::string sGains = Repeat("<device type=\"gain\"/>", 6);
    std::string sChannels;
    for (int i = 0; i < 4; ++i)
        sChannels += "<channel>" + Rack(sGains) + "</channel>";
    // 4 racks of 8 devices and a rack file of 32, at 60 ms a device: about two seconds each.
    const OZStrW sLong = Write(L"long.nxp", Project("<mixer app=\"518046\" active=\"0\">" + sChannels + "</mixer>"));
    const OZStrW sRack =
        Write(L"long.nxr", std::string(kHead) + "<rack app=\"518046\" ver=\"1.0.0.0\">" + "<device type=\"input\"/>" +
                               Repeat("<device type=\"gain\"/>", 30) + "<device type=\"output\"/></rack>");
    const OZStrW sShort = Write(L"short.nxp", Project("<mixer app=\"518046\" active=\"0\"><channel>" +
                                                      Rack("<device type=\"gain\"/>") + "</channel></mixer>"));

    const struct
    {
        const wchar_t* pszName;
        std::function<void()> fnLoad;
    } kLongLoads[] = {
        {L"project", [&] { rProduct.AppProjLoad(&sLong); }},
        // Into a channel without a rack: no question first.
        {L"rackfile", [&] { rProduct.GetMixer()->GetChannel(4)->RackLoad(sRack, 0); }},
    };
    for (const auto& rCase : kLongLoads)
    {
        SCOPED_TRACE(std::string(rCase.pszName, rCase.pszName + wcslen(rCase.pszName)));
        rProduct.nStepMilliseconds = 60;
        rProduct.nFramesInLoad = 0;
        rProduct.nWholeFramesInLoad = 0;
        rProduct.nTotalsInLoad = 0;
        rProduct.nFramesAtHalf = 0;
        rProduct.vnFramesPerShow.clear();
        rProduct.vfValues.clear();
        rProduct.shotHalf = OZScreenshot();
        rProduct.shotEnd = OZScreenshot();
        rProduct.sHalfName = std::wstring(L"load_progress_") + rCase.pszName + L"_half.png";
        rProduct.sEndName = std::wstring(L"load_progress_") + rCase.pszName + L"_end.png";
        rCase.fnLoad();
        EXPECT_EQ(rProduct.GetLoadProgressForm(), nullptr);
        // The window drew while the load ran, never whole: over all of it once when the form
        // appeared, the forms under the backdrop keeping their pictures, then only the form's part.
        EXPECT_GE(rProduct.nFramesInLoad, 5u);
        EXPECT_EQ(rProduct.nWholeFramesInLoad, 0u);
        // After the first, each showing of the progress draws the window once: the window's own
        // repaint ticks meanwhile draw no frame of their own.
        ASSERT_GE(rProduct.vnFramesPerShow.size(), 3u);
        EXPECT_EQ(std::count_if(rProduct.vnFramesPerShow.begin() + 1, rProduct.vnFramesPerShow.end(),
                                [](uint32_t arg_n) { return arg_n != 1; }),
                  0)
            << "frames per showing: " << ::testing::PrintToString(rProduct.vnFramesPerShow);
        // The total time once a rack (4 racks, or the file's one), not once a device (32).
        EXPECT_GE(rProduct.nTotalsInLoad, 1u);
        EXPECT_LE(rProduct.nTotalsInLoad, 4u);
        ASSERT_GE(rProduct.vfValues.size(), 2u);
        EXPECT_LT(rProduct.vfValues.front(), 0.9f);
        EXPECT_EQ(rProduct.vfValues.back(), 1.0f);
        EXPECT_TRUE(std::is_sorted(rProduct.vfValues.begin(), rProduct.vfValues.end()));
        // The bar in the window's pictures: half way, and whole at the end.
        ASSERT_FALSE(rProduct.shotHalf.vPixels.empty());
        ASSERT_FALSE(rProduct.shotEnd.vPixels.empty());
        EXPECT_TRUE(ScreenshotCheck::NotBlank(rProduct.shotHalf));
        EXPECT_TRUE(rProduct.StripeAt(rProduct.shotHalf, 0.2f));
        EXPECT_FALSE(rProduct.StripeAt(rProduct.shotHalf, 0.97f));
        EXPECT_TRUE(rProduct.StripeAt(rProduct.shotEnd, 0.97f));
        PumpFor(300, kRunLoop);
        if (rCase.pszName == std::wstring(L"project"))
        {
            // The window without the form once the load is over, and the loaded project unmodified.
            const OZScreenshot shotAfter = SaveScreenshot(hwnd, L"load_progress_after.png");
            EXPECT_FALSE(rProduct.StripeAt(shotAfter, 0.2f));
            EXPECT_EQ(rProduct.IsModified(), 0u);
            EXPECT_EQ(WindowText(hwnd), L"long - Norvane");
        }
        else
        {
            // A rack file loaded into the project changes it.
            EXPECT_EQ(rProduct.IsModified(), 1u);
            EXPECT_EQ(WindowText(hwnd), L"long* - Norvane");
        }
    }
    EXPECT_EQ(RackCount(rProduct), 5u);
    for (uint32_t nChannel : {0u, 4u})
    {
        OZRack* pRack = RackOf(rProduct, nChannel);
        ASSERT_NE(pRack, nullptr);
        EXPECT_EQ(pRack->GetDevices().Size(), nChannel == 0 ? 8u : 32u);
    }

    rProduct.nStepMilliseconds = 0;
    rProduct.nFramesInLoad = 0;
    rProduct.vfValues.clear();
    rProduct.AppProjLoad(&sShort);
    EXPECT_TRUE(rProduct.vfValues.empty());
    EXPECT_EQ(rProduct.nFramesInLoad, 0u);
    EXPECT_EQ(RackCount(rProduct), 1u);
    Destroy();
}

// A message a device shows during a long load, once the window draws only where the progress is,
// is drawn whole over the window, from its first line to its last; the load then goes on.
TEST_F(ProductProject, AMessageDuringALongLoadIsDrawnWhole)
{
    OZSlowLoadProduct& rProduct = Create<OZSlowLoadProduct>();
    const HWND hwnd = rProduct.GetHwnd();
    MoveWindow(hwnd, 0, 0, 1000, 640, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    KeepOnTop(hwnd);
    PumpFor(300, kRunLoop);
    const OZStrW sLong =
        Write(L"message.nxp", Project("<mixer app=\"518046\" active=\"0\"><channel>" +
                                      Rack(Repeat("<device type=\"gain\"/>", 30)) + "</channel></mixer>"));
    rProduct.nStepMilliseconds = 60;
    rProduct.bRealBoxes = true;
    rProduct.sBoxShot = L"load_progress_message.png";
    bool bHeld = false;
    rProduct.fnOnStep = [&] {
        if (bHeld || !rProduct.GetHeldPart())
            return;
        bHeld = true;
        rProduct.ShowMessage(
            OZApplication::kButtonOk,
            L"A plug-in says something\nover\nseveral\nlines\nthat\nreach\nabove and below\nthe progress", L"Plug-in",
            OZApplication::kButtonOk);
    };
    rProduct.AppProjLoad(&sLong);
    rProduct.fnOnStep = nullptr;
    ASSERT_TRUE(bHeld);
    ASSERT_EQ(rProduct.nBoxes, 1);
    EXPECT_EQ(RackCount(rProduct), 1u);
    EXPECT_EQ(RackOf(rProduct, 0)->GetDevices().Size(), 32u);
    ASSERT_TRUE(ScreenshotCheck::NotBlank(rProduct.shotBox));
    EXPECT_GT(rProduct.rcBoxText.height, 70);
    EXPECT_GT(BoxTextLight(rProduct, 0.0f, 0.25f), 50u);
    EXPECT_GT(BoxTextLight(rProduct, 0.75f, 1.0f), 50u);
    Destroy();
}

// Decks whose files are gone (a moved audio folder) are listed in one message when the load is done,
// however many they are.
TEST_F(ProductProject, WhatALoadCannotBringBackIsListedInOneMessage)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const size_t kDecks = 40;
    std::string sDecks;
    OZVector<OZStrW> vsMissing;
    for (size_t i = 0; i < kDecks; ++i)
    {
        vsMissing.push_back(sFolder + L"moved\\take" + std::to_wstring(i) + L".wav");
        sDecks += "<device type=\"tapedeck\" path=\"" +
                  OZString::WideToMultiByte(vsMissing.back(), OZString::kEncodingUtf8) + "\"/>";
    }
    const std::string sBytes =
        Project("<mixer app=\"518046\" active=\"0\"><channel>" + Rack(sDecks) + "</channel></mixer>");
    const OZStrW sPath = Write(L"moved.nxp", sBytes);
    rProduct.AppProjLoad(&sPath);
    PumpFor(200, kRunLoop);
    EXPECT_EQ(rProduct.nBoxes, 0);
    ASSERT_EQ(rProduct.vsMessages.size(), 1u);
    // The first ten, each whole or, when too long for the box, with folders of its path left out:
    // the message, the path's drive and the file's name stay whole. Then how many more there are.
    const OZVector<OZStrW> vsLines = OZString::Split(rProduct.vsMessages[0], L'\n');
    ASSERT_EQ(vsLines.size(), 12u);
    EXPECT_EQ(vsLines[0] + L"\n|", OZLoc::Text(L"error_loadincomplete", L"\n|"));
    for (size_t i = 0; i < 10; ++i)
    {
        const OZStrW sWhole = OZLoc::Text(L"error_cantloadfile", vsMissing[i]) + L" (the file is missing)";
        const OZStrW& sShown = vsLines[i + 1];
        if (sWhole.size() <= 72)
            EXPECT_EQ(sShown, sWhole);
        else
        {
            const OZStrW sHead = OZLoc::Text(L"error_cantloadfile", vsMissing[i].substr(0, 3)) + L"...\\";
            const OZStrW sTail = L"\\take" + std::to_wstring(i) + L".wav (the file is missing)";
            EXPECT_LE(sShown.size(), 72u);
            EXPECT_EQ(sShown.substr(0, sHead.size()), sHead);
            ASSERT_GE(sShown.size(), sTail.size());
            EXPECT_EQ(sShown.substr(sShown.size() - sTail.size()), sTail);
        }
    }
    EXPECT_EQ(vsLines[11], OZLoc::Text(L"error_loadmore", L"30"));
    OZRack* pRack = RackOf(rProduct, 0);
    ASSERT_NE(pRack, nullptr);
    EXPECT_EQ(pRack->GetDevices().Size(), kDecks + 2);
    EXPECT_EQ(rProduct.GetProjectPath(), sPath);
    Destroy();
}

// Decks whose files are there but do not decode learn it after the load has ended: with a deck
// whose file is missing they still make one message, naming every file; each deck keeps its path.
// A file opened on a deck by hand that does not decode tells of itself, once.
TEST_F(ProductProject, FilesThatDoNotDecodeAreListedInOneMessage)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    // Few enough for the message to list them all.
    const size_t kBroken = 8;
    std::string sDecks;
    OZVector<OZStrW> vsPaths;
    OZVector<OZStrW> vsLines;
    for (size_t i = 0; i <= kBroken; ++i)
    {
        // The last one is gone; the others are there and hold no wave.
        const OZStrW sName = L"broken" + std::to_wstring(i) + L".wav";
        vsPaths.push_back(i < kBroken ? Write(sName, "RIFF....WAVEdata but no format") : sFolder + L"gone\\" + sName);
        vsLines.push_back(OZLoc::Text(L"error_cantloadfile", vsPaths.back()) +
                          (i < kBroken ? OZStrW() : OZStrW(L" (the file is missing)")));
        sDecks += "<device type=\"tapedeck\" path=\"" +
                  OZString::WideToMultiByte(vsPaths.back(), OZString::kEncodingUtf8) + "\"/>";
    }
    const OZStrW sPath = Write(L"undecodable.nxp", Project("<mixer app=\"518046\" active=\"0\"><channel>" +
                                                           Rack(sDecks) + "</channel></mixer>"));
    const auto Decks = [&] {
        OZVector<OZTapeDeck*> vpDecks;
        OZRack* pRack = RackOf(rProduct, 0);
        for (IDevice* piDevice : pRack ? pRack->GetDevices().Devices() : OZVector<IDevice*>())
        {
            if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
                vpDecks.push_back(pDeck);
        }
        return vpDecks;
    };
    // Until every deck's decode has ended and its end has run, then a little more for the message.
    const auto WaitDecodes = [&] {
        for (int i = 0; i < 1000; ++i)
        {
            const OZVector<OZTapeDeck*> vpDecks = Decks();
            if (std::none_of(vpDecks.begin(), vpDecks.end(), [](OZTapeDeck* arg_pDeck) {
                    return arg_pDeck->GetHandshake() != OZTapeDeck::kDecodeIdle || arg_pDeck->IsLoadPending();
                }))
                break;
            PumpFor(10);
        }
        PumpFor(300);
    };
    rProduct.AppProjLoad(&sPath);
    WaitDecodes();
    EXPECT_EQ(rProduct.nBoxes, 0);
    ASSERT_EQ(rProduct.vsMessages.size(), 1u);
    // The decodes end in any order: the lines are compared as a set.
    const std::wstring sMessage = rProduct.vsMessages[0];
    const std::wstring sMarked = OZLoc::Text(L"error_loadincomplete", L"|");
    const std::wstring sHead = sMarked.substr(0, sMarked.find(L'|'));
    ASSERT_EQ(sMessage.rfind(sHead, 0), 0u) << OZString::WideToMultiByte(sMessage, OZString::kEncodingUtf8);
    OZVector<OZStrW> vsShown;
    for (size_t nAt = sMessage.find(L'\n', sHead.size()); nAt != std::wstring::npos;)
    {
        const size_t nNext = sMessage.find(L'\n', nAt + 1);
        vsShown.push_back(sMessage.substr(nAt + 1, nNext == std::wstring::npos ? nNext : nNext - nAt - 1));
        nAt = nNext;
    }
    // A line too long for the box leaves out folders of its path: what stands before the path (the
    // whole message) and after its last backslash (the file's name and the rest) is compared.
    const auto Kept = [](const OZStrW& arg_sLine) {
        const size_t nPath = arg_sLine.find(L":\\");
        const size_t nName = arg_sLine.rfind(L'\\');
        if (nPath == OZStrW::npos || nPath == 0 || nName == OZStrW::npos)
            return arg_sLine;
        return OZStrW(arg_sLine.substr(0, nPath - 1) + L"|" + arg_sLine.substr(nName + 1));
    };
    for (OZStrW& rsLine : vsLines)
    {
        if (rsLine.size() > 72)
            rsLine = Kept(rsLine);
    }
    for (OZStrW& rsLine : vsShown)
    {
        EXPECT_LE(rsLine.size(), 72u);
        if (rsLine.find(L"...\\") != OZStrW::npos)
            rsLine = Kept(rsLine);
    }
    std::sort(vsShown.begin(), vsShown.end());
    std::sort(vsLines.begin(), vsLines.end());
    EXPECT_EQ(vsShown, vsLines);
    const OZVector<OZTapeDeck*> vpDecks = Decks();
    ASSERT_EQ(vpDecks.size(), kBroken + 1);
    for (size_t i = 0; i <= kBroken; ++i)
        EXPECT_EQ(vpDecks[i]->GetDeckState().sPath, vsPaths[i]);
    EXPECT_EQ(rProduct.GetProjectPath(), sPath);

    // By hand, after the load: one box of the deck's own.
    rProduct.vsMessages.clear();
    OZSaveAnswers answers;
    answers.sOpen = vsPaths[0];
    OZButton* pOpen = vpDecks[3]->GetControl<OZButton>("open");
    ASSERT_NE(pOpen, nullptr);
    pOpen->Click();
    WaitDecodes();
    EXPECT_EQ(rProduct.nBoxes, 1);
    EXPECT_TRUE(rProduct.vsMessages.empty());
    EXPECT_EQ(vpDecks[3]->GetDeckState().sPath, vsPaths[3]);
    Destroy();
}

// Files a project's container held are extracted only for a project that loads, and those no device
// took over leave the temp folder with the project.
TEST_F(ProductProject, EmbeddedFilesNoDeviceTookGoWithTheProject)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const OZStrW sSource = Write(L"embedded.wav", std::string(64, 'w'));
    const OZStrW sPath = Path(L"embedding.nxp");
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sPath);
        for (const wchar_t* pszName : {L"left1.wav", L"left2.wav", L"left3.wav"})
        {
            OZFile source;
            ASSERT_TRUE(source.Open(sSource, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
            ASSERT_TRUE(asset.AddFile(pszName, source));
        }
        OZXmlDocument doc = OZXmlDocument::New();
        ASSERT_TRUE(
            doc.Parse(std::string(kHead) + "<mixer app=\"518046\"><channel>" + Rack("") + "</channel></mixer>"));
        asset.Root().AppendChild(doc.GetRoot());
        ASSERT_TRUE(asset.Commit());
    }
    // In the temp folder and the projects' own folders below it.
    size_t nFolders = 0;
    const auto Extracted = [&] {
        OZVector<OZStrW> vsFolders = {sTemp};
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW((sTemp + L"Project *").c_str(), &data);
        for (BOOL bMore = hFind != INVALID_HANDLE_VALUE; bMore; bMore = FindNextFileW(hFind, &data))
            vsFolders.push_back(sTemp + data.cFileName + L"\\");
        if (hFind != INVALID_HANDLE_VALUE)
            FindClose(hFind);
        nFolders = vsFolders.size() - 1;
        OZVector<OZStrW> vsLeft;
        for (const OZStrW& sSub : vsFolders)
        {
            for (const OZStrW& sName : FilesIn(sSub))
            {
                if (sName.rfind(L"left", 0) == 0)
                    vsLeft.push_back(sName);
            }
        }
        std::sort(vsLeft.begin(), vsLeft.end());
        return vsLeft;
    };
    rProduct.AppProjLoad(&sPath);
    ASSERT_EQ(rProduct.GetProjectPath(), sPath);
    EXPECT_EQ(Extracted(), (OZVector<OZStrW>{L"left1.wav", L"left2.wav", L"left3.wav"}));
    EXPECT_EQ(nFolders, 1u);
    rProduct.AppProjNew();
    EXPECT_TRUE(Extracted().empty());
    // The project's folder went with it.
    EXPECT_EQ(nFolders, 0u);
    // The same again, closed by loading another project.
    rProduct.AppProjLoad(&sPath);
    EXPECT_EQ(Extracted().size(), 3u);
    const OZStrW sGood = Path(L"plain.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sGood));
    rProduct.AppProjLoad(&sGood);
    EXPECT_EQ(rProduct.GetProjectPath(), sGood);
    EXPECT_TRUE(Extracted().empty());
    Destroy();
}

// A target that cannot be replaced keeps the old file; the project keeps its path and mark.
TEST_F(ProductProject, ReadOnlyTargetKeepsTheOldFile)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const OZStrW sPath = Path(L"readonly.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sPath));
    const std::string sBefore = ReadAll(sPath);
    SetFileAttributesW(sPath.c_str(), FILE_ATTRIBUTE_READONLY);
    OZGain::OZState sGain;
    ASSERT_NE(RackOf(rProduct, 0)->DeviceAdd(&sGain, OZRack::kLast), nullptr);
    EXPECT_EQ(rProduct.IsModified(), 1u);
    EXPECT_FALSE(rProduct.AppProjSave(0));
    EXPECT_EQ(ReadAll(sPath), sBefore);
    EXPECT_EQ(rProduct.GetProjectPath(), sPath);
    EXPECT_EQ(rProduct.IsModified(), 1u);
    ASSERT_EQ(rProduct.vsMessages.size(), 1u);
    EXPECT_EQ(rProduct.vsMessages[0], OZLoc::Text(L"error_cantsavefile", sPath));
    EXPECT_EQ(GetFileAttributesW((sPath + L".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
    SetFileAttributesW(sPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    Destroy();
}

// A project names the driver with its numbers: numbers the audio settings would not offer take the
// settings' own, a project naming no driver keeps the one that is open.
TEST_F(ProductProject, DriverNumbersOutsideTheOfferedOnesTakeTheSettingsValues)
{
    TestAsioDriverHost sDriver;
    ASSERT_TRUE(sDriver.IsValid()) << sDriver.Error();
    TESTASIOCONFIG sConfig;
    sConfig.fRate = 48000.0;
    sDriver.Configure(&sConfig);
    OZSettingsStore::SetInt(L"samplerate", 96000);
    OZProduct& rProduct = Create(false);
    ASSERT_TRUE(rProduct.IsValid());
    OZAudioEngine& rEngine = rProduct.GetEngine();
    const std::string sName = TestAsioDriverHost::kDriverName;
    struct CASE
    {
        const char* pszAttributes;
        uint32_t nRate;
    };
    const CASE aCases[] = {
        {" audiotype=\"3\" samplerate=\"12345\" audiobuffer=\"99999\"", 96000},
        {" audiotype=\"3\" samplerate=\"nan\" audiobuffer=\"-4\"", 96000},
        {" audiotype=\"3\" samplerate=\"88200\" audiobuffer=\"512\"", 88200},
    };
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszAttributes);
        rEngine.Switch(WINAL::DRIVER(L"", WINAL::kDriverNone), 0, 0);
        const OZStrW sPath = Write(L"driver.nxp", Project("", " audiodriver=\"" + sName + "\"" + rCase.pszAttributes));
        rProduct.AppProjLoad(&sPath);
        ASSERT_EQ(rEngine.AL().DriverGet().nType, WINAL::kDriverASIO);
        EXPECT_EQ(rEngine.AL().SampleRate(), rCase.nRate);
    }

    // Naming no driver (as inside a host) keeps the open one.
    const OZStrW sNone = Write(L"nodriver.nxp", Project("", " audiodriver=\"\" audiotype=\"0\" samplerate=\"0\""));
    rProduct.AppProjLoad(&sNone);
    EXPECT_EQ(rEngine.AL().DriverGet().nType, WINAL::kDriverASIO);
    EXPECT_EQ(rEngine.AL().DriverGet().sName, TestAsioDriverHost::kDriverNameW);
    rEngine.Switch(WINAL::DRIVER(L"", WINAL::kDriverNone), 0, 0);
    Destroy();
}

// ---- the tape deck's take through the project's save and reopen ----

// A 16-bit stereo WAV of that many frames: left 8192 (0.25), right -8192.
std::string WavBytes(uint32_t arg_nFrames)
{
    std::string s;
    const auto U32 = [&s](uint32_t n) { s.append(reinterpret_cast<const char*>(&n), 4); };
    const auto U16 = [&s](uint16_t n) { s.append(reinterpret_cast<const char*>(&n), 2); };
    s += "RIFF";
    U32(36 + arg_nFrames * 4);
    s += "WAVEfmt ";
    U32(16);
    U16(1);
    U16(2);
    U32(48000);
    U32(48000 * 4);
    U16(4);
    U16(16);
    s += "data";
    U32(arg_nFrames * 4);
    for (uint32_t i = 0; i < arg_nFrames; ++i)
    {
        U16(8192);
        U16(static_cast<uint16_t>(-8192));
    }
    return s;
}

// The first tape deck of the first rack, once its load (if any) has ended.
OZTapeDeck* DeckOf(OZProduct& arg_rProduct)
{
    OZChannel* pChannel = arg_rProduct.GetMixer()->GetChannel(0);
    OZRack* pRack = pChannel ? pChannel->GetRack() : nullptr;
    if (!pRack)
        return nullptr;
    for (IDevice* piDevice : pRack->GetDevices().Devices())
    {
        if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
        {
            for (int i = 0; i < 2000 && (pDeck->GetHandshake() != OZTapeDeck::kDecodeIdle || pDeck->IsLoadPending());
                 ++i)
                PumpFor(10, kRunLoop);
            PumpFor(0, kRunLoop);
            return pDeck;
        }
    }
    return nullptr;
}

class ProductTake : public ProductProject
{
protected:
    // Plays the deck with silent inputs until the left output carries the take's 0.25 (the disk
    // thread reads ahead meanwhile); whether it did.
    bool PlaysTheTake(OZTapeDeck& arg_rDeck)
    {
        arg_rDeck._OnPlay(1);
        for (int i = 0; i < 400; ++i)
        {
            OZTestDriverBuffer buffer(256);
            Process(buffer);
            if (std::fabs(buffer.vOutputs[0].Samples()[255] - 0.25f) < 1e-3f)
                return true;
            Sleep(5);
        }
        return false;
    }
};

// A take recorded with "embed" on, and a file opened with "embed" on whose own file is gone, both
// come back from the saved project and play.
TEST_F(ProductTake, EmbeddedAudioComesBackFromTheSavedProjectAndPlays)
{
    for (const bool bRecorded : {true, false})
    {
        SCOPED_TRACE(bRecorded ? "recorded" : "opened");
        // The host's rate is the one the take is recorded at (a layer that said 0 wrote takes no
        // reader plays).
        link.nSampleRate = 48000;
        OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
        ASSERT_TRUE(rProduct.IsValid());
        const uint32_t nFrames = 24 * 512;
        if (bRecorded)
        {
            OZTapeDeck* pDeck = DeckOf(rProduct);
            ASSERT_NE(pDeck, nullptr);
            // Inside a host the rack hands its input to the deck, which records it.
            pDeck->_OnRecord(1);
            pDeck->_OnPlay(1);
            for (uint32_t nDone = 0; nDone < nFrames; nDone += 512)
            {
                OZTestDriverBuffer buffer(512);
                for (uint32_t i = 0; i < 512; ++i)
                {
                    buffer.vInputs[0].Samples()[i] = 0.25f;
                    buffer.vInputs[1].Samples()[i] = -0.25f;
                }
                Process(buffer);
            }
            pDeck->_OnStop();
            ASSERT_EQ(pDeck->GetDeckState().switchEmbed.GetValue(), 1);
        }
        else
        {
            const OZStrW sSong = Write(L"Song.wav", WavBytes(nFrames));
            OZTapeDeck::OZState state(sSong);
            ASSERT_NE(RackOf(rProduct, 0)->DeviceAdd(&state, 1), nullptr);
        }
        OZTapeDeck* pDeck = DeckOf(rProduct);
        ASSERT_NE(pDeck, nullptr);
        ASSERT_TRUE(pDeck->GetDeckState().HasFile());
        pDeck->GetDeckState().switchEmbed.SetValue(1);
        const OZStrW sPath = Path(L"take.nxp");
        ASSERT_TRUE(SaveAs(rProduct, sPath));
        if (!bRecorded)
            DeleteFileW((sFolder + L"Song.wav").c_str());

        rProduct.AppProjLoad(&sPath);
        OZTapeDeck* pAgain = DeckOf(rProduct);
        ASSERT_NE(pAgain, nullptr);
        EXPECT_EQ(rProduct.nBoxes, 0);
        EXPECT_TRUE(rProduct.vsMessages.empty())
            << (rProduct.vsMessages.empty() ? std::string()
                                            : OZString::WideToMultiByte(rProduct.vsMessages[0], CP_UTF8));
        ASSERT_TRUE(pAgain->GetDeckState().HasFile());
        EXPECT_EQ(pAgain->GetPlayHead().Get().nLength, nFrames);
        if (bRecorded)
        {
            ASSERT_NE(pAgain->GetAudioFile(), nullptr);
            EXPECT_EQ(pAgain->GetAudioFile()->SampleRateGet(), 48000u);
        }
        EXPECT_TRUE(PlaysTheTake(*pAgain));
        pAgain->_OnStop();
        Destroy();
    }
}

// A new project saved and opened again at once: its deck held no file, so none is looked for.
TEST_F(ProductTake, ANewProjectReopensWithoutLookingForAFile)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const OZStrW sPath = Path(L"new.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sPath));
    rProduct.AppProjLoad(&sPath);
    OZTapeDeck* pDeck = DeckOf(rProduct);
    ASSERT_NE(pDeck, nullptr);
    EXPECT_EQ(rProduct.nBoxes, 0);
    EXPECT_TRUE(rProduct.vsMessages.empty());
    EXPECT_TRUE(pDeck->GetDeckState().HasFile());
    EXPECT_TRUE(pDeck->GetDeckState().sPath.empty());
    Destroy();
}

// Audio that cannot be embedded (a take of 4 GiB or more, as the file answers here) fails the
// save: the old file, the path and the modified mark stay, and the user is told.
TEST_F(ProductTake, ASaveThatCannotEmbedFailsAndStaysModified)
{
    // A file that holds audio and cannot go into a container.
    class OZUnembeddable : public WINAL::OZAudioNULL
    {
    public:
        OZAudioTime TimeGet(uint32_t) override { return OZAudioTime(4800, 48000); }
        const OZStrW& PathGet() override { return _sName; }
        uint32_t StatusGet() override { return 1; }

    private:
        OZStrW _sName = L"Take.wav";
    } unembeddable;

    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const OZStrW sPath = Path(L"unembeddable.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sPath));
    const std::string sBefore = ReadAll(sPath);
    OZGain::OZState sGain;
    ASSERT_NE(RackOf(rProduct, 0)->DeviceAdd(&sGain, OZRack::kLast), nullptr);
    ASSERT_EQ(rProduct.IsModified(), 1u);
    OZTapeDeck* pDeck = DeckOf(rProduct);
    ASSERT_NE(pDeck, nullptr);
    OZTapeDeck::OZState& rState = pDeck->GetDeckState();
    const OZAutoInterface<WINAL::IAudioFile> piTake = rState.piFile;
    rState.piFile = OZAutoInterface<WINAL::IAudioFile>(&unembeddable);
    rState.sPath = L"C:\\Takes\\Take.wav";
    rState.switchEmbed.SetValue(1);

    EXPECT_FALSE(rProduct.AppProjSave(0));
    rState.piFile = piTake;
    EXPECT_EQ(ReadAll(sPath), sBefore);
    EXPECT_EQ(rProduct.GetProjectPath(), sPath);
    EXPECT_EQ(rProduct.IsModified(), 1u);
    ASSERT_EQ(rProduct.vsMessages.size(), 1u);
    EXPECT_EQ(rProduct.vsMessages[0], OZLoc::Text(L"error_cantsavefile", sPath));
    Destroy();
}

// A project whose embedded audio cannot be extracted (the temporary folder cannot take it) is
// refused: the open project stays as it was.
TEST_F(ProductTake, EmbeddedAudioThatCannotBeExtractedRefusesTheLoad)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const OZStrW sSong = Write(L"Song.wav", WavBytes(4800));
    OZTapeDeck::OZState state(sSong);
    ASSERT_NE(RackOf(rProduct, 0)->DeviceAdd(&state, 1), nullptr);
    OZTapeDeck* pDeck = DeckOf(rProduct);
    ASSERT_NE(pDeck, nullptr);
    pDeck->GetDeckState().switchEmbed.SetValue(1);
    const OZStrW sPath = Path(L"embedded.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sPath));
    OZRack* pRack = RackOf(rProduct, 0);
    const size_t nDevices = pRack->GetDevices().Size();

    // A file stands where the temporary folder should be.
    const OZStrW sBlocker = Write(L"blocker", "a file");
    OZApplication::_sTempFolder = sBlocker + L"\\";
    rProduct.AppProjLoad(&sPath);
    OZApplication::_sTempFolder = sTemp;
    ASSERT_EQ(rProduct.vsMessages.size(), 1u);
    // The box names the file, then the reason.
    EXPECT_EQ(rProduct.vsMessages[0].rfind(OZLoc::Text(L"error_cantloadfile", sPath) + L"\n", 0), 0u);
    EXPECT_NE(rProduct.vsMessages[0].find(L"extracted"), OZStrW::npos);
    EXPECT_EQ(RackOf(rProduct, 0), pRack);
    EXPECT_EQ(pRack->GetDevices().Size(), nDevices);
    EXPECT_EQ(DeckOf(rProduct), pDeck);
    EXPECT_EQ(rProduct.nBoxes, 0);
    Destroy();
}

// ---- saves, loads and embedded files ----

// A project container holding the files under their names, its document the body.
void WriteContainer(const OZStrW& arg_sPath, const std::string& arg_sBody,
                    const OZVector<std::pair<OZStrW, std::string>>& arg_vFiles, const OZStrW& arg_sScratch)
{
    OZApplication::ASSET asset = OZApplication::ASSET::New("project", arg_sPath);
    for (const auto& rFile : arg_vFiles)
    {
        OZTestFolder::WriteBytes(arg_sScratch, rFile.second);
        OZFile source;
        ASSERT_TRUE(source.Open(arg_sScratch, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
        ASSERT_TRUE(asset.AddFile(rFile.first, source));
    }
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(std::string(kHead) + arg_sBody));
    for (OZXmlElement child = doc.GetRoot().FirstChild(); child.IsValid(); child = child.NextSibling())
        asset.Root().AppendChild(child);
    ASSERT_TRUE(asset.Commit());
    DeleteFileW(arg_sScratch.c_str());
}

std::string DeckElement(const OZStrW& arg_sPath)
{
    return "<device type=\"tapedeck\" path=\"" + OZString::WideToMultiByte(arg_sPath, OZString::kEncodingUtf8) + "\"/>";
}

// Until every deck of the first rack has ended its decode, and the notices after it have run.
void WaitDecks(OZProduct& arg_rProduct)
{
    for (int i = 0; i < 1000; ++i)
    {
        OZRack* pRack = arg_rProduct.GetMixer()->GetChannel(0)->GetRack();
        bool bBusy = false;
        for (IDevice* piDevice : pRack ? pRack->GetDevices().Devices() : OZVector<IDevice*>())
        {
            if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
                bBusy = bBusy || pDeck->GetHandshake() != OZTapeDeck::kDecodeIdle || pDeck->IsLoadPending();
        }
        if (!bBusy)
            break;
        PumpFor(10, kRunLoop);
    }
    PumpFor(300, kRunLoop);
}

// A rack file or a device file the user saves that cannot be written (a read-only file in its
// place) is told in a box that names it, as a project save is; the old file stays.
TEST_F(ProductProject, RackAndDeviceSavesThatFailAreToldAndKeepTheOldFile)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    OZRack* pRack = RackOf(rProduct, 0);
    ASSERT_NE(pRack, nullptr);
    OZGain::OZState sGain;
    IDevice* piGain = pRack->DeviceAdd(&sGain, OZRack::kLast);
    ASSERT_NE(piGain, nullptr);
    const struct
    {
        const wchar_t* pszName;
        std::function<void()> fnSave;
    } kCases[] = {
        {L"kept.nxr", [&] { pRack->SaveToFile(nullptr); }},
        {L"kept.nxd", [&] { piGain->Save(nullptr); }},
    };
    for (const auto& rCase : kCases)
    {
        SCOPED_TRACE(OZString::WideToMultiByte(rCase.pszName, OZString::kEncodingUtf8));
        const OZStrW sPath = Write(rCase.pszName, "the old file");
        OZSaveAnswers answers;
        answers.qAnswers.push_back(sPath);
        // Written: no box.
        rCase.fnSave();
        EXPECT_NE(ReadAll(sPath), "the old file");
        OZTestFolder::WriteBytes(sPath, "the old file");
        SetFileAttributesW(sPath.c_str(), FILE_ATTRIBUTE_READONLY);
        answers.qAnswers.push_back(sPath);
        rProduct.nBoxes = 0;
        rProduct.vsBoxTexts.clear();
        rCase.fnSave();
        PumpFor(0, kRunLoop);
        EXPECT_EQ(ReadAll(sPath), "the old file");
        EXPECT_EQ(answers.nShown, 2);
        EXPECT_EQ(rProduct.nBoxes, 1);
        ASSERT_EQ(rProduct.vsBoxTexts.size(), 1u);
        EXPECT_EQ(rProduct.vsBoxTexts[0], OZLoc::Text(L"error_cantsavefile", sPath));
        SetFileAttributesW(sPath.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    Destroy();
}

// Embedded takes go into a folder of the project's own: a file of the same name that was in the
// temp folder before (another instance's, another program's) is neither written over nor removed
// when the project goes. Names match without case, as Windows matches file names.
TEST_F(ProductTake, EmbeddedTakesGoIntoAFolderOfTheProjectsOwnAndMatchWithoutCase)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const OZStrW sOthers = sTemp + L"collide.wav";
    OZTestFolder::WriteBytes(sOthers, "another instance's take");
    const OZStrW sPath = Path(L"collide.nxp");
    WriteContainer(sPath,
                   "<project app=\"518046\"><mixer app=\"518046\" active=\"0\"><channel>" +
                       Rack(DeckElement(L"collide.wav") + DeckElement(L"CLIP.wav")) + "</channel></mixer></project>",
                   {{L"collide.wav", WavBytes(4800)}, {L"Clip.WAV", WavBytes(480)}, {L"clip.wav", WavBytes(960)}},
                   sFolder + L"scratch.wav");
    rProduct.AppProjLoad(&sPath);
    WaitDecks(rProduct);
    // Both decks found their takes: nothing is missing.
    EXPECT_TRUE(rProduct.vsMessages.empty())
        << (rProduct.vsMessages.empty() ? std::string() : OZString::WideToMultiByte(rProduct.vsMessages[0], CP_UTF8));
    EXPECT_EQ(rProduct.GetProjectPath(), sPath);
    OZRack* pRack = RackOf(rProduct, 0);
    ASSERT_NE(pRack, nullptr);
    OZVector<OZTapeDeck*> vpDecks;
    for (IDevice* piDevice : pRack->GetDevices().Devices())
    {
        if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
            vpDecks.push_back(pDeck);
    }
    ASSERT_EQ(vpDecks.size(), 2u);
    EXPECT_EQ(vpDecks[0]->GetDeckState().File().TimeGet(3).nSamples, 4800u);
    // No entry is "CLIP.wav" exactly: of the two that differ only in case, the first in ordinal order.
    EXPECT_EQ(vpDecks[1]->GetDeckState().File().TimeGet(3).nSamples, 480u);
    EXPECT_EQ(OZTestFolder::ReadBytes(sOthers), "another instance's take");
    rProduct.AppProjNew();
    Destroy();
    EXPECT_EQ(OZTestFolder::ReadBytes(sOthers), "another instance's take");
    DeleteFileW(sOthers.c_str());
}

// The project's folders below the temp folder, by name.
OZVector<OZStrW> ProjectFolders(const OZStrW& arg_sTemp)
{
    OZVector<OZStrW> vsNames;
    WIN32_FIND_DATAW data;
    HANDLE hFind = FindFirstFileW((arg_sTemp + L"Project *").c_str(), &data);
    for (BOOL bMore = hFind != INVALID_HANDLE_VALUE; bMore; bMore = FindNextFileW(hFind, &data))
        vsNames.push_back(data.cFileName);
    if (hFind != INVALID_HANDLE_VALUE)
        FindClose(hFind);
    return vsNames;
}

// Every deck gets the entry it names: an exact name first, a name that differs only in case when
// nothing matches exactly, one entry for as many decks as name it. A name the container holds three
// times is extracted once (the last), which the log tells. Every file extracted goes when the
// project closes, by a new project and by the program's end, and the project's folder with them;
// the folder names this process as its owner.
TEST_F(ProductTake, EveryDeckGetsTheEntryItNamesAndNothingExtractedOutlivesTheProject)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const struct
    {
        const wchar_t* pszDeck;
        uint64_t nFrames;
    } kDecks[] = {
        {L"Clip.WAV", 48000}, {L"clip.wav", 24000},
        {L"CLIP.wav", 12000}, {L"Clip.WAV", 48000},   // a second deck on one entry
        {L"cLIP.wav", 12000},                         // no exact entry: "CLIP.wav" comes first in ordinal order
        {L"dup.wav", 300},
    };
    std::string sDecks;
    for (const auto& rDeck : kDecks)
        sDecks += DeckElement(rDeck.pszDeck);
    const OZStrW sPath = Path(L"spellings.nxp");
    WriteContainer(sPath,
                   "<project app=\"518046\"><mixer app=\"518046\" active=\"0\"><channel>" + Rack(sDecks) +
                       "</channel></mixer></project>",
                   {{L"Clip.WAV", WavBytes(48000)},
                    {L"dup.wav", WavBytes(100)},
                    {L"clip.wav", WavBytes(24000)},
                    {L"dup.wav", WavBytes(200)},
                    {L"CLIP.wav", WavBytes(12000)},
                    {L"dup.wav", WavBytes(300)}},
                   sFolder + L"scratch.wav");
    for (const bool bByExit : {false, true})
    {
        SCOPED_TRACE(bByExit ? "closed by the program's end" : "closed by a new project");
        OZAnsweringProduct& rOpen = rProduct;
        rOpen.AppProjLoad(&sPath);
        WaitDecks(rOpen);
        EXPECT_TRUE(rOpen.vsMessages.empty())
            << (rOpen.vsMessages.empty() ? std::string() : OZString::WideToMultiByte(rOpen.vsMessages[0], CP_UTF8));
        ASSERT_EQ(rOpen.GetProjectPath(), sPath);
        OZVector<OZTapeDeck*> vpDecks;
        for (IDevice* piDevice : RackOf(rOpen, 0)->GetDevices().Devices())
        {
            if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
                vpDecks.push_back(pDeck);
        }
        ASSERT_EQ(vpDecks.size(), std::size(kDecks));
        for (size_t i = 0; i < vpDecks.size(); ++i)
        {
            SCOPED_TRACE(OZString::WideToMultiByte(kDecks[i].pszDeck, CP_UTF8) + " " + std::to_string(i));
            ASSERT_TRUE(vpDecks[i]->GetDeckState().HasFile());
            EXPECT_EQ(vpDecks[i]->GetDeckState().File().TimeGet(3).nSamples, kDecks[i].nFrames);
        }
        EXPECT_TRUE(log.Has(OZLog::kWarning, L"Embedded file named 3 times: \"dup.wav\": its last entry is used",
                            L"OZApplication::ASSET::Load"));
        // Four entries extracted, in the one folder of this process's.
        const OZVector<OZStrW> vsFolders = ProjectFolders(sTemp);
        ASSERT_EQ(vsFolders.size(), 1u);
        FILETIME created, ended, kernel, user;
        ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user));
        wchar_t szOwner[48] = {};
        swprintf(szOwner, 48, L" %lu.%08lX%08lX", static_cast<unsigned long>(GetCurrentProcessId()),
                 static_cast<unsigned long>(created.dwHighDateTime), static_cast<unsigned long>(created.dwLowDateTime));
        ASSERT_GT(vsFolders[0].size(), std::wcslen(szOwner));
        EXPECT_EQ(vsFolders[0].substr(vsFolders[0].size() - std::wcslen(szOwner)), szOwner);
        EXPECT_EQ(FilesIn(sTemp + vsFolders[0] + L"\\").size(), 4u);
        if (bByExit)
            Destroy();
        else
            rOpen.AppProjNew();
        EXPECT_TRUE(ProjectFolders(sTemp).empty());
    }
}

// A deck opens with the limits and position its project saved, and that is no change: the project
// opens unmodified, with the title unmarked, whatever the take's length (a take of no frames
// included, whose position lies past its end) and however the saved values stand to one another.
TEST_F(ProductTake, ADecksSavedLimitsAndPositionOpenUnmodified)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const struct
    {
        uint32_t nFrames;
        const char* pszBegin;
        const char* pszEnd;
        const char* pszPos;
    } kCases[] = {
        {0, "0.5", "0.5", "0.7"},       // no frames: every limit and position is frame 0
        {4800, "0.5", "0.75", "0.6"},   // the position within the limits
        {4800, "0.25", "0.5", "0.7"},   // the position past the end
        {4800, "0.5", "0.25", "0"},     // the end before the begin, the position before both
        {4800, "0", "1", "0.3"},        // the whole take
    };
    for (const auto& rCase : kCases)
    {
        SCOPED_TRACE(std::to_string(rCase.nFrames) + " frames, begin " + rCase.pszBegin + ", end " + rCase.pszEnd +
                     ", pos " + rCase.pszPos);
        const OZStrW sPath = Path(L"limits.nxp");
        WriteContainer(sPath,
                       std::string("<project app=\"518046\"><mixer app=\"518046\" active=\"0\"><channel>") +
                           Rack(std::string("<device type=\"tapedeck\" path=\"take.wav\" embed=\"true\" begin=\"") +
                                rCase.pszBegin + "\" end=\"" + rCase.pszEnd + "\" pos=\"" + rCase.pszPos + "\"/>") +
                           "</channel></mixer></project>",
                       {{L"take.wav", WavBytes(rCase.nFrames)}}, sFolder + L"scratch.wav");
        rProduct.AppProjLoad(&sPath);
        OZTapeDeck* pDeck = DeckOf(rProduct);
        ASSERT_NE(pDeck, nullptr);
        WaitDecks(rProduct);
        ASSERT_TRUE(pDeck->GetDeckState().HasFile());
        EXPECT_EQ(pDeck->GetDeckState().File().TimeGet(3).nSamples, rCase.nFrames);
        EXPECT_EQ(rProduct.IsModified(), 0u);
        EXPECT_EQ(WindowText(rProduct.GetHwnd()), L"limits - Norvane");
        // The bar holds the saved limits (the end no lower than the begin).
        auto* pBar = dynamic_cast<OZTrackBar*>(pDeck->GetDeckState().trackPos.GetControl());
        ASSERT_NE(pBar, nullptr);
        const float fBegin = std::stof(rCase.pszBegin);
        EXPECT_FLOAT_EQ(pBar->GetMinimum(), fBegin);
        EXPECT_FLOAT_EQ(pBar->GetMaximum(), std::max(fBegin, std::stof(rCase.pszEnd)));
    }
    Destroy();
}

// Embedded WAVs whose headers are damaged do not load: each deck that names one is listed in the
// load's one message and logged, with the takes that are missing.
TEST_F(ProductTake, DamagedEmbeddedWavsAreListedWithTheFilesThatDoNotDecode)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const auto Patched = [](uint32_t arg_nFrames, size_t arg_nAt, const std::string& arg_sBytes) {
        std::string s = WavBytes(arg_nFrames);
        s.replace(arg_nAt, arg_sBytes.size(), arg_sBytes);
        return s;
    };
    const auto U32 = [](uint32_t n) { return std::string(reinterpret_cast<const char*>(&n), 4); };
    const OZVector<std::pair<OZStrW, std::string>> vFiles = {
        {L"four-gib.wav", Patched(4800, 40, U32(0xFFFFFFFFu))},
        {L"no-channels.wav", Patched(4800, 22, std::string("\0\0", 2))},
        {L"tiny-huge.wav", Patched(4, 40, U32(0x7FFFFFF0u))},
        {L"rate-max.wav", Patched(4800, 24, U32(0xFFFFFFFFu))},
        {L"good.wav", WavBytes(4800)},
    };
    std::string sDecks;
    for (const auto& rFile : vFiles)
        sDecks += DeckElement(rFile.first);
    const OZStrW sPath = Path(L"damaged.nxp");
    WriteContainer(sPath,
                   "<project app=\"518046\"><mixer app=\"518046\" active=\"0\"><channel>" + Rack(sDecks) +
                       "</channel></mixer></project>",
                   vFiles, sFolder + L"scratch.wav");
    rProduct.AppProjLoad(&sPath);
    WaitDecks(rProduct);
    ASSERT_EQ(rProduct.vsMessages.size(), 1u);
    const OZStrW& sMessage = rProduct.vsMessages[0];
    const OZStrW sLog = log.Read();
    for (size_t i = 0; i + 1 < vFiles.size(); ++i)
    {
        SCOPED_TRACE(OZString::WideToMultiByte(vFiles[i].first, CP_UTF8));
        EXPECT_NE(sMessage.find(OZLoc::Text(L"error_cantloadfile", vFiles[i].first)), OZStrW::npos);
        EXPECT_NE(sLog.find(L"Can't load &quot;" + vFiles[i].first + L"&quot;"), OZStrW::npos);
    }
    EXPECT_EQ(sMessage.find(L"good.wav"), OZStrW::npos);
    Destroy();
}

// The one message after a load shows what was lost readably at any length: the first lines, each
// short enough for the box, and how many more there are, in a real box whose text is drawn; the
// log names every file, those that do not decode as well as those that are missing.
TEST_F(ProductProject, ALongListOfLossesIsReadableInTheBoxAndWholeInTheLog)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const HWND hwnd = rProduct.GetHwnd();
    MoveWindow(hwnd, 0, 0, 1000, 640, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    KeepOnTop(hwnd);
    PumpFor(300, kRunLoop);
    const size_t kEach = 20;
    std::string sDecks;
    OZVector<OZStrW> vsFiles;
    const OZStrW sDeep = sFolder + L"a folder with a long name\\and another one below it\\";
    for (size_t i = 0; i < kEach; ++i)
    {
        vsFiles.push_back(sDeep + L"missing take " + std::to_wstring(i) + L".wav");
        sDecks += DeckElement(vsFiles.back());
    }
    for (size_t i = 0; i < kEach; ++i)
    {
        vsFiles.push_back(Write(L"corrupt take " + std::to_wstring(i) + L".wav", "RIFF....WAVEdata but no format"));
        sDecks += DeckElement(vsFiles.back());
    }
    const OZStrW sPath = Write(
        L"losses.nxp", Project("<mixer app=\"518046\" active=\"0\"><channel>" + Rack(sDecks) + "</channel></mixer>"));
    rProduct.bRealBoxes = true;
    rProduct.sBoxShot = L"load_losses_box.png";
    rProduct.AppProjLoad(&sPath);
    WaitDecks(rProduct);
    ASSERT_EQ(rProduct.vsMessages.size(), 1u);
    ASSERT_EQ(rProduct.nBoxes, 1);
    const OZStrW& sMessage = rProduct.vsMessages[0];
    const OZVector<OZStrW> vsLines = OZString::Split(sMessage, L'\n');
    ASSERT_EQ(vsLines.size(), 1u + 10u + 1u);
    EXPECT_EQ(vsLines.back(), OZLoc::Text(L"error_loadmore", L"30"));
    // A shortened line leaves out folders of its path only: the whole message and the file's name.
    const OZStrW sMarked = OZLoc::Text(L"error_cantloadfile", L"|");
    const OZStrW sStart = sMarked.substr(0, sMarked.find(L'|'));
    for (size_t i = 1; i + 1 < vsLines.size(); ++i)
    {
        const OZStrW& sLine = vsLines[i];
        EXPECT_LE(sLine.size(), 72u);
        EXPECT_EQ(sLine.substr(0, sStart.size()), sStart) << OZString::WideToMultiByte(sLine, CP_UTF8);
        const size_t nName = sLine.find(L"\\missing take ");
        ASSERT_NE(nName, OZStrW::npos) << OZString::WideToMultiByte(sLine, CP_UTF8);
        EXPECT_EQ(sLine.substr(nName + 1), L"missing take " + std::to_wstring(i - 1) + L".wav (the file is missing)");
    }
    const OZStrW sLog = log.Read();
    for (const OZStrW& sFile : vsFiles)
        EXPECT_NE(sLog.find(sFile), OZStrW::npos) << OZString::WideToMultiByte(sFile, CP_UTF8);

    // The box in the picture: its text is drawn, from the first line to the last.
    ASSERT_TRUE(ScreenshotCheck::NotBlank(rProduct.shotBox));
    EXPECT_GT(rProduct.rcBoxText.height, 70);
    EXPECT_GT(BoxTextLight(rProduct, 0.0f, 0.25f), 50u);
    EXPECT_GT(BoxTextLight(rProduct, 0.75f, 1.0f), 50u);
    Destroy();
}

// The deck's New gives it a new file of the project's: the project is modified, the title says so.
TEST_F(ProductTake, ANewRecordingOnADeckMarksTheProject)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    ASSERT_TRUE(rProduct.IsValid());
    const OZStrW sPath = Path(L"fresh.nxp");
    ASSERT_TRUE(SaveAs(rProduct, sPath));
    ASSERT_EQ(rProduct.IsModified(), 0u);
    OZTapeDeck* pDeck = DeckOf(rProduct);
    ASSERT_NE(pDeck, nullptr);
    OZButton* pNew = pDeck->GetControl<OZButton>("new");
    ASSERT_NE(pNew, nullptr);
    pNew->Click();
    EXPECT_EQ(rProduct.IsModified(), 1u);
    EXPECT_EQ(WindowText(rProduct.GetHwnd()), L"fresh* - Norvane");
    Destroy();
}

// While a project is read and built the title shows no change mark, and a close asked for meanwhile
// (Exit's command in a box of the load, Alt+X during a long load) is not dropped: it comes once the
// load has ended.
TEST_F(ProductProject, ACloseAskedForDuringALoadComesWhenItEnds)
{
    OZAnsweringProduct& rProduct = Create<OZAnsweringProduct>();
    const HWND hwnd = rProduct.GetHwnd();
    const OZStrW sPath = Write(L"closing.nxp", Project("<mixer app=\"518046\" active=\"0\"><channel>" +
                                                       Rack("<device type=\"gain\"/>") + "</channel></mixer>"));
    rProduct.bKeepOpen = true;
    rProduct.bBoxInLoad = true;
    rProduct.vnCommandsInBox = {32771};
    OZStrW sTitleInLoad;
    rProduct.fnInLoad = [&] {
        // A change while the content is built (a control that reports its value).
        Actions::Touch();
        sTitleInLoad = WindowText(hwnd);
    };
    rProduct.AppProjLoad(&sPath);
    rProduct.vnCommandsInBox.clear();
    rProduct.bBoxInLoad = false;
    rProduct.fnInLoad = nullptr;
    EXPECT_EQ(sTitleInLoad, L"Untitled - Norvane");
    EXPECT_EQ(WindowText(hwnd), L"closing - Norvane");
    EXPECT_EQ(rProduct.IsModified(), 0u);
    EXPECT_EQ(rProduct.nClosesAgreed, 0);
    PumpFor(200, kRunLoop);
    EXPECT_EQ(rProduct.nClosesAgreed, 1);
    Destroy();
}

TEST_F(ProductProject, AltXDuringALongLoadClosesWhenItEnds)
{
    OZSlowLoadProduct& rProduct = Create<OZSlowLoadProduct>();
    const HWND hwnd = rProduct.GetHwnd();
    ShowWindow(hwnd, SW_SHOW);
    PumpFor(100, kRunLoop);
    const OZStrW sPath =
        Write(L"slow.nxp", Project("<mixer app=\"518046\" active=\"0\"><channel>" +
                                   Rack(Repeat("<device type=\"gain\"/>", 30)) + "</channel></mixer>"));
    rProduct.bKeepOpen = true;
    rProduct.nStepMilliseconds = 60;
    bool bPosted = false;
    rProduct.fnOnStep = [&] {
        if (bPosted || !rProduct.GetLoadProgressForm())
            return;
        bPosted = true;
        // Alt+X as the keyboard sends it: a system key with the context bit.
        PostMessageW(hwnd, WM_SYSKEYDOWN, 'X', (1 << 29) | 1);
        PostMessageW(hwnd, WM_SYSKEYUP, 'X', (1 << 29) | 0xC0000001);
    };
    rProduct.AppProjLoad(&sPath);
    rProduct.fnOnStep = nullptr;
    rProduct.nStepMilliseconds = 0;
    ASSERT_TRUE(bPosted);
    EXPECT_EQ(rProduct.nClosesAgreed, 0);
    EXPECT_TRUE(PumpUntil([&] { return rProduct.nClosesAgreed == 1; }, 2000, kRunLoop));
    Destroy();
}

}   // namespace
