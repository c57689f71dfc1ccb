// The modified mark tells the truth: whenever what a save would write differs from the project's file,
// the title is marked and the question before closing, New and Open comes.
//
// The generator takes the attributes from the save's own output: a project with one device of every
// kind the factory builds, the tape deck, the VST 2 and VST 3 test plug-ins, two strips and their
// racks is saved, and every attribute and text of the file, once per kind, is changed through each
// way a user or a plug-in reaches it; after each change what a save would write is compared with the
// file. An attribute no way of the test reaches fails, so a new one cannot slip past.
// The random model mixes those changes with plug-in edits, deck loads, a recording across a save,
// undo, redo, saves, reopens and new projects.
#include "mark/MarkTestSupport.h"
#include "support/OZFakeMidiPorts.h"
#include "tapedeck/TapeDeckTestSupport.h"

#include "core/undo/OZActions.h"
#include "devices/OZGain.h"
#include "devices/tapedeck/OZTrackBarEx.h"
#include "gui/controls/OZButton.h"
#include "rack/OZBattery.h"
#include "rack/device/OZDeviceFactory.h"

#include <cstdlib>
#include <initializer_list>
#include <random>

namespace {

using namespace MarkTest;

constexpr uint32_t kFrames = 256;

class Mark : public ProductFixture
{
public:
    Mark() : ProductFixture(L"NorvaneTest-mark", L"Mark"), _midiPorts(_ports)
    {
        sFolder = DataFolder();
        sTemp = sFolder + L"temp\\";
        CreateDirectoryW(sTemp.c_str(), nullptr);
        sSavedTemp = OZApplication::_sTempFolder;
        OZApplication::_sTempFolder = sTemp;
        OZMIDI::ClearLinks();
        // Takes are recorded at the host's rate.
        link.nSampleRate = 48000;
        sSong = sFolder + L"Song.wav";
        sOther = sFolder + L"Other.wav";
        OZTestFolder::WriteBytes(sSong, Wav(4800, 0.25f));
        OZTestFolder::WriteBytes(sOther, Wav(7200, -0.5f));
    }
    ~Mark() override
    {
        Destroy();
        OZMIDI::ClearLinks();
        OZApplication::_sTempFolder = sSavedTemp;
        OZTestFolder::Remove(sTemp);
        for (const OZStrW& sPath : vsWritten)
            DeleteFileW(sPath.c_str());
        DeleteFileW(sSong.c_str());
        DeleteFileW(sOther.c_str());
    }

    static std::string Wav(uint32_t arg_nFrames, float arg_fLevel)
    {
        return OZTestWav::Float(std::vector<float>(arg_nFrames * 2, arg_fLevel), 2, 48000);
    }

    OZMarkProduct& Open()
    {
        pMark = &Create<OZMarkProduct>();
        return *pMark;
    }
    // The window closed as the user closes it, the changes dropped, and the product gone.
    void Close()
    {
        pMark->nAnswer = OZApplication::kButtonNo;
        SendMessageW(pMark->GetHwnd(), WM_CLOSE, 0, 0);
        Destroy();
    }
    OZMixer& Mixer() { return *pMark->GetMixer(); }
    OZRack* RackOf(uint32_t arg_nChannel) { return Mixer().GetChannel(arg_nChannel)->GetRack(); }
    template <class D> D* First(uint32_t arg_nChannel = 0)
    {
        OZRack* pRack = RackOf(arg_nChannel);
        for (IDevice* piDevice : pRack ? pRack->GetDevices().Devices() : OZVector<IDevice*>())
        {
            if (auto* pDevice = dynamic_cast<D*>(piDevice))
                return pDevice;
        }
        return nullptr;
    }
    OZStrW Title() const
    {
        wchar_t szText[512] = {};
        GetWindowTextW(pMark->GetHwnd(), szText, 512);
        return szText;
    }
    bool TitleMarked() const { return Title().find(L"* - ") != std::wstring::npos; }

    bool SaveAs(const OZStrW& arg_sPath)
    {
        vsWritten.push_back(arg_sPath);
        dialogs.qAnswers.push_back(arg_sPath);
        return pMark->AppProjSave(1);
    }
    // What a save would write now, written where no project is.
    std::string WouldSave()
    {
        const OZStrW sProbe = sTemp + L"probe.nxp";
        {
            OZApplication::ASSET asset = OZApplication::ASSET::New("project", sProbe);
            {
                OZSaveAsset scope(asset);
                pMark->_OnAppProjSave(asset.Root());
            }
            EXPECT_TRUE(asset.Commit());
        }
        const std::string sBytes = OZTestFolder::ReadBytes(sProbe);
        DeleteFileW(sProbe.c_str());
        return sBytes;
    }
    FLAT OnDisk() const { return Flatten(OZTestFolder::ReadBytes(pMark->GetProjectPath())); }
    FLAT Now() { return Flatten(WouldSave()); }

    // Blocks of the host's audio, on an audio thread of the test.
    void Blocks(int arg_nCount)
    {
        for (int i = 0; i < arg_nCount; ++i)
        {
            OZTestDriverBuffer buffer(kFrames);
            for (uint32_t n = 0; n < kFrames; ++n)
            {
                buffer.vInputs[0].Samples()[n] = 0.125f;
                buffer.vInputs[1].Samples()[n] = -0.125f;
            }
            Process(buffer);
        }
    }
    // What the change left on its way to the UI thread and the plug-ins arrives.
    void Settle()
    {
        PumpFor(2, kRunLoop);
        Blocks(3);
        PumpFor(2, kRunLoop);
    }

    // After a change: when a save would write anything the file does not hold, the title is marked
    // and the question comes before the project goes (asked here as the end of a session asks, then
    // cancelled). Answers what differs.
    std::string CheckMarked(const std::string& arg_sWhat, FLAT* arg_pNow = nullptr, const FLAT* arg_pDisk = nullptr)
    {
        Settle();
        const FLAT now = Now();
        const std::string sDiff = Differences(arg_pDisk ? *arg_pDisk : OnDisk(), now);
        if (arg_pNow)
            *arg_pNow = now;
        if (!sDiff.empty())
        {
            EXPECT_TRUE(TitleMarked()) << arg_sWhat << " left the title clean, though a save would write:\n" << sDiff;
            pMark->nAnswer = OZApplication::kButtonCancel;
            const int nAsked = pMark->nQuestions;
            EXPECT_FALSE(pMark->AppQueryEndSession()) << arg_sWhat;
            EXPECT_EQ(pMark->nQuestions, nAsked + 1) << arg_sWhat << " left nothing to ask about:\n" << sDiff;
        }
        return sDiff;
    }
    // The file takes what the change left, with no deck running; answers what it holds.
    FLAT Resave()
    {
        for (IDevice* piDevice : RackOf(0) ? RackOf(0)->GetDevices().Devices() : OZVector<IDevice*>())
        {
            auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice);
            if (pDeck && pDeck->GetDeckState().switchPlay.GetValue() > 0)
                pDeck->_OnStop();
        }
        Settle();
        EXPECT_TRUE(pMark->AppProjSave(0));
        EXPECT_FALSE(TitleMarked()) << Narrow(Title());
        return OnDisk();
    }

    // The project the tests start from: channel 0's rack holds the new project's deck with a file of
    // the disk, a device of every built-in kind the factory makes, the VST 2 gain, the VST 2
    // instrument, a VST 2 shell and the VST 3 test plug-in; channel 1 has a rack too and channel 0 a send to it;
    // devices and strips have colours. Saved under arg_sName.
    void BuildProject(const OZStrW& arg_sName)
    {
        OZRack* pRack = RackOf(0);
        ASSERT_NE(pRack, nullptr);
        OZTapeDeck* pDeck = First<OZTapeDeck>();
        ASSERT_NE(pDeck, nullptr);
        pDeck->_OpenDialog(sSong);
        ASSERT_TRUE(TapeDeckTest::WaitLoad(*pDeck));
        // A deck of a file with "embed" off, as one made of a dropped file is.
        {
            const OZTapeDeck::OZState state(sOther);
            auto* pOther = dynamic_cast<OZTapeDeck*>(pRack->DeviceAdd(&state, 2));
            ASSERT_NE(pOther, nullptr);
            ASSERT_TRUE(TapeDeckTest::WaitLoad(*pOther));
            ASSERT_EQ(pOther->GetDeckState().switchEmbed.GetValue(), 0);
        }
        for (const OZDeviceFactory::ROW& rRow : OZDeviceFactory::Rows())
        {
            if (rRow.bPlugin || !rRow.pszType || !rRow.pfnFromXml || rRow.nOrder <= OZDeviceFactory::kOrderTapeDeck ||
                rRow.nOrder >= OZDeviceFactory::kOrderOthers)
                continue;
            const DeviceTest::StatePtr piState =
                DeviceTest::StateOf(std::string("<device type=\"") + rRow.pszType + "\"/>");
            ASSERT_NE(piState, nullptr) << rRow.pszType;
            ASSERT_NE(pRack->DeviceAdd(piState.get(), OZRack::kLast), nullptr) << rRow.pszType;
        }
        for (const wchar_t* pszVariant : {L"Gain", L"ConstSynth", L"Shell"})
        {
            const OZVST2::OZStateEx state(Vst2Test::PluginPath(pszVariant));
            ASSERT_NE(pRack->DeviceAdd(&state, OZRack::kLast), nullptr) << Narrow(pszVariant);
        }
        const OZVST3::OZStateEx vst3(vst3Module.sPath);
        ASSERT_NE(pRack->DeviceAdd(&vst3, OZRack::kLast), nullptr);
        ASSERT_EQ(Mixer().GetChannel(1)->RackAdd(), 1);
        Mixer().SelectChannel(Mixer().GetChannel(0), 0);
        ASSERT_EQ(Mixer().GetChannel(0)->SetSend(1, 0.5f), 1u);
        for (uint32_t c : {0u, 1u})
        {
            Mixer().GetChannel(c)->OnColor(OZColor(0.5f, 0.25f, 0.125f, 1.0f), 0);
            for (IDevice* piDevice : RackOf(c)->GetDevices().Devices())
            {
                if (auto* pDevice = dynamic_cast<OZDevice*>(piDevice))
                    pDevice->OnColor(OZColor(0.25f, 0.5f, 0.75f, 1.0f), 0);
            }
        }
        Settle();
        ASSERT_TRUE(SaveAs(sFolder + arg_sName));
        Settle();
        ASSERT_FALSE(TitleMarked());
    }

    OZStrW sFolder;
    OZStrW sTemp;
    OZStrW sSong;
    OZStrW sOther;
    OZVector<OZStrW> vsWritten;
    OZMarkProduct* pMark = nullptr;
    // Every file dialog is answered: with the queued paths, then cancelled.
    BatteryTest::OZDialogs dialogs;
    // The test plug-ins' own ends: the effect or controller the device made last is the one they act as.
    Vst2Test::OZTestModule vst2Gain{L"Gain"};
    Vst3Test::Module vst3Module{L"Vst3TestOne.vst3"};
    OZStrW sSavedTemp;

private:
    // One MIDI input port, which a plug-in's MIDI input can name.
    OZFakeMidiPorts::PORTS _ports{{L"Keys"}, {}, {}};
    OZFakeMidiPorts _midiPorts;
};

// ------------------------------------------------------------------ the generator

// What an entry of the file belongs to: its path taken apart.
struct OWNER
{
    bool bProject = false;   // the project element itself
    bool bMixer = false;
    int nChannel = -1;        // the channel element (its strip), or the one holding the rest
    int nSend = -1;           // a "send" child of the channel
    bool bRack = false;       // the rack element
    int nDevice = -1;         // the device element (its place in the rack's list)
    std::string sChild;       // a device's child ("param", "preset", "midilink") and its number
    std::string sAttribute;   // the attribute's name, "#" for the element's text
};

OWNER OwnerOf(const std::string& arg_sKey)
{
    OWNER owner;
    const size_t nAt = arg_sKey.find_last_of("@#");
    owner.sAttribute = arg_sKey[nAt] == '#' ? "#" : arg_sKey.substr(nAt + 1);
    const std::string sPath = arg_sKey.substr(0, nAt);
    owner.bProject = sPath == "project";
    size_t nPos = 0;
    const auto Index = [&](const char* arg_pszName) {
        const std::string sNeedle = std::string("/") + arg_pszName + "[";
        const size_t nFound = sPath.find(sNeedle);
        if (nFound == std::string::npos)
            return -1;
        nPos = nFound + sNeedle.size();
        return std::atoi(sPath.c_str() + nPos);
    };
    owner.bMixer = sPath == "project/mixer[0]";
    owner.nChannel = Index("channel");
    owner.nSend = Index("send");
    owner.bRack = sPath.find("/rack[0]") != std::string::npos && sPath.find("/device[") == std::string::npos;
    owner.nDevice = Index("device");
    if (owner.nDevice >= 0)
    {
        const size_t nChild = sPath.find('/', sPath.find("/device[") + 1);
        if (nChild != std::string::npos)
            owner.sChild = sPath.substr(nChild + 1, sPath.find('[', nChild) - nChild - 1);
    }
    return owner;
}

// One way to change an entry; false when it cannot be taken here.
struct WAY
{
    std::string sName;
    std::function<bool(int)> fnChange;
};

// The ways of a value control: the user's hand on the UI thread, and a controller from the MIDI thread.
void ValueWays(std::function<OZControl*()> arg_fnControl, std::vector<WAY>& arg_rvWays)
{
    arg_rvWays.push_back({"the hand", [arg_fnControl](int arg_nTurn) {
                              const VALUECONTROL control(arg_fnControl());
                              if (!control.IsValid())
                                  return false;
                              control.Set(control.Other(arg_nTurn));
                              return true;
                          }});
    arg_rvWays.push_back({"a controller on the MIDI thread", [arg_fnControl](int arg_nTurn) {
                              const VALUECONTROL control(arg_fnControl());
                              if (!control.IsValid())
                                  return false;
                              control.SetFromThread(control.Other(arg_nTurn));
                              return true;
                          }});
}

TEST_F(Mark, EveryAttributeASaveWritesMarksTheProjectWhicheverWayItChanges)
{
    ASSERT_TRUE(vst3Module.Ready());
    ASSERT_TRUE(vst2Gain.IsLoaded());
    Open();
    ASSERT_TRUE(pMark->IsValid());
    BuildProject(L"generated.nxp");
    if (HasFatalFailure())
        return;

    const auto Device = [this](int arg_nChannel, int arg_nDevice) -> OZDevice* {
        OZRack* pRack = RackOf(static_cast<uint32_t>(arg_nChannel));
        if (!pRack || arg_nDevice < 0 || static_cast<size_t>(arg_nDevice) >= pRack->GetDevices().Size())
            return nullptr;
        return dynamic_cast<OZDevice*>(pRack->GetDevices()[static_cast<size_t>(arg_nDevice)]);
    };
    const auto Named = [](std::function<OZDevice*()> arg_fnDevice, const char* arg_pszName) {
        return [arg_fnDevice, arg_pszName]() -> OZControl* {
            OZDevice* pDevice = arg_fnDevice();
            return pDevice ? pDevice->GetControl<OZControl>(arg_pszName) : nullptr;
        };
    };
    const FLAT saved = OnDisk();
    ASSERT_FALSE(saved.empty());
    FLAT disk = saved;
    // The kinds reached; those no instance was reached at, and those no way changed, with the entry.
    std::set<std::string> setKinds;
    std::map<std::string, std::string> mapUnreached;
    std::map<std::string, std::string> mapUnchanged;
    int nChanges = 0;
    for (const auto& [sKey, sValue] : saved)
    {
        if (sKey.rfind("file:", 0) == 0)
            continue;   // the deck's take: its ways are the deck's ("path", "play", "rec")
        const OWNER owner = OwnerOf(sKey);
        std::string sType;
        if (owner.nDevice >= 0)
        {
            const size_t nDevice = sKey.find("/device[");
            const auto it = saved.find(sKey.substr(0, sKey.find(']', nDevice) + 1) + "@type");
            sType = it == saved.end() ? "?" : it->second;
        }
        // One of each kind: the channels are alike, and so are devices of one type.
        const std::string sKind =
            (owner.bProject ? "project"
             : owner.bMixer ? "mixer"
                            : "") +
            (owner.nSend >= 0      ? std::string("send")
             : owner.nDevice >= 0  ? "device:" + sType + (owner.sChild.empty() ? "" : "/" + owner.sChild)
             : owner.bRack         ? "rack"
             : owner.nChannel >= 0 ? "channel"
                                   : "") +
            "@" + owner.sAttribute;
        if (setKinds.count(sKind))
            continue;
        SCOPED_TRACE(sKey);

        // What a user cannot change: identities and counts, and what the file format itself says.
        static const std::set<std::string> s_setFixed = {"app", "ver", "type", "guid", "index", "params"};
        if (s_setFixed.count(owner.sAttribute) ||
            (owner.nDevice >= 0 && sType.rfind("vst", 0) == 0 && owner.sAttribute == "path"))
            continue;

        std::vector<WAY> vWays;
        std::string sUnreachable;
        const int nChannel = owner.nChannel;
        const int nPlace = owner.nDevice;
        const std::function<OZDevice*()> fnDevice = [=] { return Device(nChannel, nPlace); };
        const std::string sName = owner.sAttribute;
        if (owner.bProject)
        {
            const std::map<std::string, const char*> mapWheels = {{"tempo", "wheelTempo"},
                                                                  {"mastergain", "wheel_master_gain"},
                                                                  {"signatureN", "wheelSignatureN"},
                                                                  {"signatureD", "wheelSignatureD"}};
            const auto it = mapWheels.find(sName);
            if (it != mapWheels.end())
            {
                const char* pszWheel = it->second;
                ValueWays([pszWheel] { return Control<OZControl>(pszWheel); }, vWays);
            }
            if (sName == "tempo")
                vWays.push_back({"tapped", [this](int arg_nTurn) {
                                     const uint32_t nNow =
                                         GetTickCount() + 100000u * static_cast<uint32_t>(arg_nTurn + 1);
                                     pMark->_TapAt(nNow);
                                     pMark->_TapAt(nNow + 400 + 100 * static_cast<uint32_t>(arg_nTurn % 3));
                                     return true;
                                 }});
        }
        else if (owner.bMixer && sName == "active")
            vWays.push_back({"a strip picked", [this](int) {
                                 OZChannel* pActive = Mixer().GetActiveChannel();
                                 Mixer().SelectChannel(Mixer().GetChannel(pActive == Mixer().GetChannel(0) ? 1 : 0), 1);
                                 return true;
                             }});
        else if (owner.nSend >= 0 && sName == "mix")
            // The target's send knob sets the active channel's send to it.
            ValueWays(
                [this] {
                    Mixer().SelectChannel(Mixer().GetChannel(0), 0);
                    return static_cast<OZControl*>(Mixer().GetChannel(1)->GetState().wheelSend.GetControl());
                },
                vWays);
        else if (owner.nDevice < 0 && owner.nChannel >= 0 && !owner.bRack)
        {
            OZChannel* pChannel = Mixer().GetChannel(static_cast<uint32_t>(nChannel));
            if (sName == "color")
                vWays.push_back({"the palette", [pChannel](int arg_nTurn) {
                                     pChannel->OnColor(
                                         OZColor(0.1f * static_cast<float>(arg_nTurn % 9), 0.9f, 0.3f, 1.0f), 0);
                                     return true;
                                 }});
            else if (BoundControl(pChannel->GetState().vpBindings, sName))
                ValueWays([pChannel, sName] { return BoundControl(pChannel->GetState().vpBindings, sName); }, vWays);
        }
        else if (owner.nDevice >= 0 && owner.sChild.empty())
        {
            OZDevice* pDevice = fnDevice();
            ASSERT_NE(pDevice, nullptr);
            const bool bPlugin = dynamic_cast<OZPlugin*>(pDevice) != nullptr;
            if (sName == "color")
                vWays.push_back({"the palette", [fnDevice](int arg_nTurn) {
                                     fnDevice()->OnColor(
                                         OZColor(0.9f, 0.1f * static_cast<float>(arg_nTurn % 9), 0.3f, 1.0f), 0);
                                     return true;
                                 }});
            else if (sName == "expanded" && dynamic_cast<OZTapeDeck*>(pDevice))
                sUnreachable = "the deck's panel has no expansion";
            else if (sName == "expanded" && !bPlugin)
                vWays.push_back({"its expand button", [fnDevice](int) {
                                     fnDevice()->Expand();
                                     return true;
                                 }});
            else if (sName == "expanded")
                sUnreachable = "a plug-in's panel has no expansion";
            else if (BoundControl(pDevice->GetDeviceState().GetBindings(), sName))
                ValueWays([fnDevice, sName] { return BoundControl(fnDevice()->GetDeviceState().GetBindings(), sName); },
                          vWays);
            else
            {
                const std::map<std::string, const char*> mapWheels = {{"stereooutl", "device_out_L"},
                                                                      {"stereooutr", "device_out_R"},
                                                                      {"stereoinl", "device_in_L"},
                                                                      {"stereoinr", "device_in_R"},
                                                                      {"midiin_channel", "wheel_midiin_channel"}};
                const std::map<std::string, const char*> mapCombos = {{"preset", "preset"},
                                                                      {"midiin_device", "midiin_device"},
                                                                      {"subpluginname", "subplugin"},
                                                                      {"inpair", "combo_inputs"},
                                                                      {"outpair", "combo_outputs"}};
                if (mapWheels.count(sName))
                    ValueWays(Named(fnDevice, mapWheels.at(sName)), vWays);
                else if (mapCombos.count(sName))
                {
                    const char* pszCombo = mapCombos.at(sName);
                    OZComboBox* pCombo = pDevice->GetControl<OZComboBox>(pszCombo);
                    if (!pCombo || !pCombo->IsVisible() || !pCombo->IsEnabled() ||
                        pCombo->GetMenu().GetList().GetItems().size() < 2)
                        sUnreachable = "this device offers no choice of it";
                    else
                        vWays.push_back({"its menu", [fnDevice, pszCombo](int) {
                                             return ChooseAnother(fnDevice()->GetControl<OZComboBox>(pszCombo));
                                         }});
                }
                else if (auto* pDeck = dynamic_cast<OZTapeDeck*>(pDevice))
                {
                    if (sName == "begin" || sName == "end")
                        vWays.push_back(
                            {"its shutter dragged", [pDeck, sName](int arg_nTurn) {
                                 OZTapeDeck::OZTrackBarEx* pBar = pDeck->GetPositionBar();
                                 if (!pBar)
                                     return false;
                                 // Inward from where the shutter stands, a little further each turn.
                                 const int32_t nBy = 24 + 8 * (arg_nTurn % 3);
                                 if (sName == "begin")
                                 {
                                     pBar->_OnLimit1Drag(OZSize(0, 0), 1);
                                     pBar->_OnLimit1Drag(OZSize(pBar->GetLimit1() < 0.5f ? nBy : -nBy, 0), 0);
                                 }
                                 else
                                 {
                                     pBar->_OnLimit2Drag(OZSize(0, 0), 1);
                                     pBar->_OnLimit2Drag(OZSize(pBar->GetLimit2() > 0.5f ? -nBy : nBy, 0), 0);
                                 }
                                 return true;
                             }});
                    else if (sName == "path")
                    {
                        // New first: the Open after it leaves the deck with a file for the ways that follow.
                        vWays.push_back({"its New button", [pDeck](int) {
                                             pDeck->GetControl<OZButton>("new")->Click();
                                             return true;
                                         }});
                        vWays.push_back({"its Open button", [this, pDeck](int arg_nTurn) {
                                             dialogs.qAnswers.push_back(arg_nTurn % 2 ? sSong : sOther);
                                             pDeck->GetControl<OZButton>("open")->Click();
                                             return TapeDeckTest::WaitLoad(*pDeck);
                                         }});
                    }
                }
            }
        }
        else if (owner.nDevice >= 0 && (owner.sChild == "param" || owner.sChild == "preset"))
        {
            // A plug-in's own values: its editor on the UI thread, the plug-in's own thread, its
            // automation from the audio thread, the generic panel and its programs.
            OZDevice* pDevice = fnDevice();
            const bool bVst3 = dynamic_cast<OZVST3*>(pDevice) != nullptr;
            auto* pVst = dynamic_cast<OZVST*>(pDevice);
            ASSERT_NE(pVst, nullptr);
            if (bVst3)
            {
                vWays.push_back({"its editor", [this](int arg_nTurn) {
                                     return vst3Module.Edit(100, arg_nTurn % 2 ? 0.2 : 0.8) == 0;
                                 }});
                vWays.push_back(
                    {"its own thread", [this](int arg_nTurn) {
                         Steinberg::tresult nAnswer = -1;
                         std::thread([&] { nAnswer = vst3Module.Edit(100, arg_nTurn % 2 ? 0.35 : 0.65); }).join();
                         return nAnswer == 0;
                     }});
            }
            else if (sType == "vst2" && pDevice->GetInfo() && pDevice->GetInfo()->sName == L"Test Gain")
            {
                vWays.push_back({"its editor", [this](int arg_nTurn) {
                                     vst2Gain.pfnOption(kTestVst2OptionEdit,
                                                        TestVst2Edit(0, arg_nTurn % 2 ? 0.2f : 0.8f));
                                     return true;
                                 }});
                vWays.push_back({"its own thread", [this](int arg_nTurn) {
                                     std::thread([&] {
                                         vst2Gain.pfnOption(kTestVst2OptionEdit,
                                                            TestVst2Edit(1, arg_nTurn % 2 ? 0.3f : 0.7f));
                                     }).join();
                                     return true;
                                 }});
                vWays.push_back({"its automation on the audio thread", [this](int arg_nTurn) {
                                     vst2Gain.pfnOption(kTestVst2OptionEditInProcess,
                                                        TestVst2Edit(2, arg_nTurn % 2 ? 0.4f : 0.6f));
                                     return true;
                                 }});
                vWays.push_back({"a program of its menu", [fnDevice](int) {
                                     return ChooseAnother(fnDevice()->GetControl<OZComboBox>("preset"));
                                 }});
            }
            vWays.push_back({"the generic panel's slider", [fnDevice](int arg_nTurn) {
                                 auto* pPanelled = dynamic_cast<OZVST*>(fnDevice());
                                 if (!pPanelled || !pPanelled->_CreatePanel() || pPanelled->GetParamControls().empty())
                                     return false;
                                 OZTrackBar* pSlider = pPanelled->GetParamControls()[0];
                                 if (!pSlider)
                                     return false;
                                 pSlider->SetValue(arg_nTurn % 2 ? 0.15f : 0.85f, 0);
                                 return true;
                             }});
        }

        // Another device of the type may offer it (an instrument takes MIDI, a shell sub-plugins).
        if (!sUnreachable.empty())
        {
            mapUnreached.emplace(sKind, sKey + ": " + sUnreachable);
            continue;
        }
        ASSERT_FALSE(vWays.empty()) << "no way of this test reaches " << sKey
                                    << ": a new attribute needs its ways here";
        bool bReached = false;
        int nTurn = 0;
        for (const WAY& rWay : vWays)
        {
            SCOPED_TRACE(rWay.sName);
            const FLAT before = disk;
            if (!rWay.fnChange(nTurn++))
                continue;
            FLAT now;
            const std::string sDiff = CheckMarked(sKey + " through " + rWay.sName, &now, &before);
            const auto itNow = now.find(sKey);
            const auto itBefore = before.find(sKey);
            bReached = bReached || itNow == now.end() || itBefore == before.end() || itNow->second != itBefore->second;
            nChanges += sDiff.empty() ? 0 : 1;
            disk = Resave();
            if (HasFatalFailure())
                return;
        }
        // Another instance of the kind may be where a way changes it (the deck with "embed" off).
        if (bReached)
            setKinds.insert(sKind);
        else
            mapUnchanged.emplace(sKind, sKey);
    }
    for (const auto& [sKind, sKey] : mapUnchanged)
    {
        if (!setKinds.count(sKind))
            ADD_FAILURE() << "no way changed " << sKey;
    }
    // What no device of the project offers here is told, not failed (no MIDI port under the test).
    for (const auto& [sKind, sWhy] : mapUnreached)
    {
        if (!setKinds.count(sKind))
            std::printf("[   NOTE   ] not reached: %s\n", sWhy.c_str());
    }

    // MIDI learn: a knob of the strip and of every device learns a controller from the port, which
    // its element saves under the knob's name and "midi".
    uint32_t nController = 1;
    const auto Learn = [&](OZControl* arg_pControl, const std::string& arg_sWhat) {
        SCOPED_TRACE(arg_sWhat);
        const uint32_t nNow = nController++;
        OZMIDI* pHub = pMark->GetMidi();
        ASSERT_NE(pHub, nullptr);
        // The control stands where the learned message puts it: only the link changes.
        VALUECONTROL(arg_pControl).Set(64.0f / 127.0f);
        disk = Resave();
        ModalTest::After(20, [pHub, nNow] {
            std::thread([pHub, nNow] {
                const uint32_t nMessage = 0xB0u | (nNow << 8) | (64u << 16);
                pHub->OnMIDI(0, nMessage, 0);
            }).join();
        });
        ModalTest::After(3000, [pHub] {
            if (OZFormGL* pForm = pHub->GetLearnForm())
                pForm->Close();
        });
        pMark->bAnswerBoxes = false;
        pHub->_OnLearn(arg_pControl);
        pMark->bAnswerBoxes = true;
        ModalTest::StopTimers();
        EXPECT_TRUE(OZMIDI::GetLink(arg_pControl).IsLinked());
        EXPECT_FALSE(CheckMarked(arg_sWhat + " learned", nullptr, &disk).empty()) << "the learned link is not saved";
        disk = Resave();
    };
    const auto Knob = [](const OZVProtoControl::LIST& arg_rvpBindings) -> OZControl* {
        for (OZVProtoControl* pBinding : arg_rvpBindings)
        {
            if (auto* pWheel = dynamic_cast<OZVCWheel*>(pBinding); pWheel && pWheel->GetControl())
                return pWheel->GetControl();
            if (auto* pTrack = dynamic_cast<OZVCTrack*>(pBinding); pTrack && pTrack->GetControl())
                return pTrack->GetControl();
        }
        return nullptr;
    };
    Learn(Knob(Mixer().GetChannel(0)->GetState().vpBindings), "the strip");
    std::set<std::string> setLearned;
    for (IDevice* piDevice : RackOf(0)->GetDevices().Devices())
    {
        auto* pDevice = dynamic_cast<OZDevice*>(piDevice);
        OZControl* pKnob = pDevice ? Knob(pDevice->GetDeviceState().GetBindings()) : nullptr;
        const std::string sWhat = pDevice && pDevice->GetInfo() ? Narrow(pDevice->GetInfo()->sName) : std::string();
        if (!pKnob || !setLearned.insert(sWhat).second)
            continue;
        Learn(pKnob, sWhat);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(nChanges, 50);
    Close();
}

// ------------------------------------------------------------------ what reached no mark before

// A change a hosted plug-in makes of its own accord (its editor, its own thread, its automation on the
// audio thread; a VST 3 controller's edit) marks the project at once, and the close box asks.
TEST_F(Mark, AChangeAPluginMakesOfItsOwnIsAskedAboutWhenTheWindowCloses)
{
    ASSERT_TRUE(vst3Module.Ready());
    struct CASE
    {
        const char* pszWay;
        std::function<void(Mark&)> fnEdit;
    };
    const CASE aCases[] = {
        {"VST 2 editor", [](Mark& m) { m.vst2Gain.pfnOption(kTestVst2OptionEdit, TestVst2Edit(0, 0.9f)); }},
        {"VST 2 plug-in thread",
         [](Mark& m) {
             std::thread([&m] { m.vst2Gain.pfnOption(kTestVst2OptionEdit, TestVst2Edit(1, 0.1f)); }).join();
         }},
        {"VST 2 automation in its process call",
         [](Mark& m) {
             m.vst2Gain.pfnOption(kTestVst2OptionEditInProcess, TestVst2Edit(2, 0.3f));
             m.Blocks(2);
         }},
        {"VST 3 editor", [](Mark& m) { m.vst3Module.Edit(100, 0.9); }},
        {"VST 3 controller's thread", [](Mark& m) { std::thread([&m] { m.vst3Module.Edit(100, 0.1); }).join(); }},
    };
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszWay);
        Open();
        for (const wchar_t* pszVariant : {L"Gain"})
        {
            const OZVST2::OZStateEx state(Vst2Test::PluginPath(pszVariant));
            ASSERT_NE(RackOf(0)->DeviceAdd(&state, OZRack::kLast), nullptr);
        }
        const OZVST3::OZStateEx vst3(vst3Module.sPath);
        ASSERT_NE(RackOf(0)->DeviceAdd(&vst3, OZRack::kLast), nullptr);
        Settle();
        ASSERT_TRUE(SaveAs(sFolder + L"edited.nxp"));
        Settle();
        ASSERT_FALSE(TitleMarked());
        rCase.fnEdit(*this);
        // Only the count is kept from the other threads until the UI thread comes round.
        Settle();
        EXPECT_TRUE(TitleMarked()) << Narrow(Title());
        EXPECT_NE(Differences(OnDisk(), Now()), "");
        pMark->nAnswer = OZApplication::kButtonCancel;
        const int nAsked = pMark->nQuestions;
        ShowWindow(pMark->GetHwnd(), SW_SHOW);
        SendMessageW(pMark->GetHwnd(), WM_CLOSE, 0, 0);
        EXPECT_EQ(pMark->nQuestions, nAsked + 1);
        EXPECT_TRUE(IsWindow(pMark->GetHwnd()) && IsWindowVisible(pMark->GetHwnd()));
        // Closed for good: the changes are dropped.
        Close();
    }
}

// A deck that records or overdubs changes the project with every block: a save made meanwhile leaves
// it marked, and Exit, New and Open ask until the take that went on after the save is saved too.
TEST_F(Mark, ASaveWhileADeckRecordsLeavesTheProjectMarkedUntilTheTakeIsSaved)
{
    for (const bool bOverdub : {false, true})
    {
        SCOPED_TRACE(bOverdub ? "overdub" : "new recording");
        Open();
        OZTapeDeck* pDeck = First<OZTapeDeck>();
        ASSERT_NE(pDeck, nullptr);
        if (bOverdub)
        {
            pDeck->_OpenDialog(sSong);
            ASSERT_TRUE(TapeDeckTest::WaitLoad(*pDeck));
            pDeck->GetDeckState().switchOverdub.SetValue(1);
        }
        else
            pDeck->GetControl<OZButton>("new")->Click();
        ASSERT_TRUE(SaveAs(sFolder + L"recording.nxp"));
        pDeck->_OnRecord(1);
        pDeck->_OnPlay(1);
        Blocks(8);
        ASSERT_TRUE(pMark->AppProjSave(0));
        Settle();
        EXPECT_TRUE(TitleMarked()) << "a save while the take goes on";
        Blocks(8);
        PumpFor(20, kRunLoop);
        EXPECT_TRUE(TitleMarked());
        EXPECT_NE(Differences(OnDisk(), Now()), "");
        pMark->nAnswer = OZApplication::kButtonCancel;
        for (const char* pszWay : {"exit", "new", "open"})
        {
            SCOPED_TRACE(pszWay);
            const int nAsked = pMark->nQuestions;
            if (std::string(pszWay) == "exit")
                EXPECT_FALSE(pMark->AppClose());
            else if (std::string(pszWay) == "new")
                pMark->AppProjNew();
            else
            {
                const OZStrW sPath = pMark->GetProjectPath();
                pMark->AppProjLoad(&sPath);
            }
            EXPECT_EQ(pMark->nQuestions, nAsked + 1);
            ASSERT_EQ(First<OZTapeDeck>(), pDeck) << "the project went without a question";
        }
        // Stopped and saved: the file holds the whole take.
        pDeck->_OnStop();
        Settle();
        EXPECT_TRUE(TitleMarked());
        ASSERT_TRUE(pMark->AppProjSave(0));
        Settle();
        EXPECT_FALSE(TitleMarked());
        EXPECT_EQ(Differences(OnDisk(), Now()), "");
        Close();
    }
}

// One user action is one undo step, and undoing it back to the saved project leaves what the file
// holds and no mark: Insert (the rack and its channel's selection), a paste of several devices, a
// replace, a Delete of several, a rack file loaded, several files dropped together.
TEST_F(Mark, OneUserActionIsOneUndoStepAndUndoingItBackToTheSaveLeavesNoMark)
{
    Open();
    OZBattery& rBattery = *Mixer().GetBattery();
    // Three gains told apart by their values.
    for (int i = 0; i < 3; ++i)
    {
        const OZGain::OZState gain;
        auto* pGain = dynamic_cast<OZDevice*>(RackOf(0)->DeviceAdd(&gain, OZRack::kLast));
        ASSERT_NE(pGain, nullptr);
        VALUECONTROL(BoundControl(pGain->GetDeviceState().GetBindings(), "gain")).Set(0.2f * static_cast<float>(i + 1));
    }
    ASSERT_EQ(Mixer().GetChannel(3)->RackAdd(), 1);
    const OZStrW sRackFile = sFolder + L"three.nxr";
    vsWritten.push_back(sRackFile);
    ASSERT_TRUE(RackOf(0)->_WriteFile(sRackFile));
    const auto Select = [&](uint32_t arg_nChannel, std::initializer_list<size_t> arg_lnPlaces) {
        for (OZRack* pEach : rBattery.GetRacks())
            for (IDevice* piDevice : pEach->GetDevices().Devices())
                piDevice->SetSelected(0);
        for (size_t nPlace : arg_lnPlaces)
            RackOf(arg_nChannel)->GetDevices()[nPlace]->SetSelected(1);
    };
    struct CASE
    {
        const char* pszAction;
        std::function<void()> fnAct;
    };
    const CASE aCases[] = {
        // The first channel without a rack from the active one on gets it, and is picked.
        {"Insert", [&] { Mixer().RackAdd(); }},
        {"a paste of three devices",
         [&] {
             Select(0, {2, 3, 4});
             rBattery.CopySelected();
             RackOf(3)->Paste();
         }},
        {"a replace",
         [&] {
             Select(0, {2});
             rBattery.CopySelected();
             rBattery.ReplaceWithPaste(RackOf(0)->GetDevices()[3]);
         }},
        {"a Delete of several",
         [&] {
             Select(0, {2, 4});
             rBattery.DeleteSelected();
         }},
        {"a rack file", [&] { EXPECT_EQ(Mixer().GetChannel(3)->RackLoad(sRackFile), 1); }},
        {"files dropped together",
         [&] {
             OZAutoInterface<IDragDropData> piFiles(new OZDragDropData<const FS::FILES>(FS::FILES{sSong, sOther}), 1);
             piFiles->Release();
             RackOf(3)->_OnDrop(piFiles.PObject(), OZPoint(5, 2));
         }},
    };
    ASSERT_TRUE(SaveAs(sFolder + L"steps.nxp"));
    for (const CASE& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszAction);
        Mixer().SelectChannel(Mixer().GetChannel(0), 0);
        ASSERT_TRUE(pMark->AppProjSave(0));
        const FLAT saved = OnDisk();
        const int32_t nIndex = Actions::_sHistory.nIndex;
        rCase.fnAct();
        Settle();
        EXPECT_EQ(Actions::_sHistory.nIndex, nIndex + 1) << "one action, one entry";
        EXPECT_TRUE(TitleMarked());
        EXPECT_NE(Differences(saved, Now()), "");
        Actions::Undo();
        Settle();
        EXPECT_EQ(Differences(saved, Now()), "") << "one undo takes the whole action back";
        EXPECT_FALSE(TitleMarked()) << "back at what the file holds";
        Actions::Redo();
        Settle();
        EXPECT_TRUE(TitleMarked());
        Actions::Undo();
        Settle();
        EXPECT_FALSE(TitleMarked());
    }
    Close();
}

// A deck saved after it played to its end reopens there, and Play plays its range again.
TEST_F(Mark, ADeckSavedAfterPlayingToItsEndPlaysAgainWhenReopened)
{
    Open();
    OZTapeDeck* pDeck = First<OZTapeDeck>();
    ASSERT_NE(pDeck, nullptr);
    pDeck->_OpenDialog(sSong);
    ASSERT_TRUE(TapeDeckTest::WaitLoad(*pDeck));
    pDeck->_OnPlay(1);
    for (int i = 0; i < 400 && pDeck->GetDeckState().switchPlay.GetValue() > 0; ++i)
    {
        Blocks(1);
        PumpFor(0, kRunLoop);
        Sleep(2);
    }
    ASSERT_EQ(pDeck->GetDeckState().switchPlay.GetValue(), 0) << "the deck did not play to its end";
    PumpFor(20, kRunLoop);
    const OZStrW sPath = sFolder + L"played.nxp";
    ASSERT_TRUE(SaveAs(sPath));
    for (const char* pszWhere : {"in the session", "reopened"})
    {
        SCOPED_TRACE(pszWhere);
        if (std::string(pszWhere) == "reopened")
        {
            pMark->AppProjLoad(&sPath);
            pDeck = First<OZTapeDeck>();
            ASSERT_NE(pDeck, nullptr);
            ASSERT_TRUE(TapeDeckTest::WaitLoad(*pDeck));
            PumpFor(20, kRunLoop);
            EXPECT_FALSE(TitleMarked());
        }
        pDeck->_OnPlay(1);
        bool bSound = false;
        for (int i = 0; i < 200 && !bSound; ++i)
        {
            OZTestDriverBuffer buffer(kFrames);
            Process(buffer);
            bSound = std::fabs(buffer.vOutputs[0].Samples()[kFrames - 1] - 0.25f) < 1e-3f;
            PumpFor(0, kRunLoop);
            Sleep(2);
        }
        EXPECT_TRUE(bSound) << "Play played nothing";
        pDeck->_OnStop();
        PumpFor(20, kRunLoop);
        ASSERT_TRUE(pMark->AppProjSave(0));
    }
    Close();
}

// ------------------------------------------------------------------ the random model

// Random sequences of the user's and the plug-ins' changes, deck loads, recordings that go on across
// saves, undo, redo, saves and reopens: after every step, whenever what a save would write differs
// from the file the title is marked and the question comes; after a save with nothing running and
// after a reopen the title is clean. NORVANE_MARK_SEED reruns one sequence.
TEST_F(Mark, RandomSequencesNeverLeaveTheTitleCleanWhileTheFileDiffers)
{
    ASSERT_TRUE(vst3Module.Ready());
    Open();
    BuildProject(L"random.nxp");
    if (HasFatalFailure())
        return;
    const OZStrW sBase = pMark->GetProjectPath();
    const char* pszSeed = std::getenv("NORVANE_MARK_SEED");
    const uint32_t nFirstSeed = pszSeed ? static_cast<uint32_t>(std::strtoul(pszSeed, nullptr, 10)) : 1;
    const int nSequences = pszSeed ? 1 : 12;
    const int nSteps = 24;
    const auto Gains = [this] {
        std::vector<OZDevice*> vp;
        for (IDevice* piDevice : RackOf(0)->GetDevices().Devices())
            if (auto* pGain = dynamic_cast<OZGain*>(piDevice))
                vp.push_back(pGain);
        return vp;
    };
    std::map<std::string, int> mapTaken;
    for (int nSequence = 0; nSequence < nSequences; ++nSequence)
    {
        const uint32_t nSeed = nFirstSeed + static_cast<uint32_t>(nSequence);
        SCOPED_TRACE("seed " + std::to_string(nSeed));
        std::mt19937 random(nSeed);
        const auto Below = [&random](uint32_t arg_n) { return static_cast<uint32_t>(random() % arg_n); };
        pMark->nAnswer = OZApplication::kButtonNo;
        pMark->AppProjLoad(&sBase);
        Settle();
        ASSERT_EQ(pMark->GetProjectPath(), sBase);
        for (int nStep = 0; nStep < nSteps; ++nStep)
        {
            OZTapeDeck* pDeck = First<OZTapeDeck>();
            auto* pVst2 = First<OZVST2>();
            ASSERT_TRUE(pDeck && pVst2);
            const bool bRunning = pDeck->GetDeckState().switchPlay.GetValue() > 0;
            std::string sStep;
            switch (Below(13))
            {
            case 0:
            {
                const std::vector<OZDevice*> vp = Gains();
                if (vp.empty())
                    break;
                const VALUECONTROL knob(
                    BoundControl(vp[Below(static_cast<uint32_t>(vp.size()))]->GetDeviceState().GetBindings(), "gain"));
                Below(2) ? knob.Set(knob.Other(nStep)) : knob.SetFromThread(knob.Other(nStep));
                sStep = "a gain's knob";
                break;
            }
            case 1:
                switch (Below(3))
                {
                case 0:
                    vst2Gain.pfnOption(kTestVst2OptionEdit, TestVst2Edit(0, 0.1f * static_cast<float>(Below(10))));
                    break;
                case 1:
                    std::thread([&] {
                        vst2Gain.pfnOption(kTestVst2OptionEdit, TestVst2Edit(1, 0.1f * static_cast<float>(Below(10))));
                    }).join();
                    break;
                default:
                    vst2Gain.pfnOption(kTestVst2OptionEditInProcess,
                                       TestVst2Edit(2, 0.1f * static_cast<float>(Below(10))));
                }
                sStep = "the VST 2 plug-in's own edit";
                break;
            case 2:
                if (Below(2))
                    vst3Module.Edit(100, 0.1 * Below(10));
                else
                    std::thread([&] { vst3Module.Edit(100, 0.1 * Below(10)); }).join();
                sStep = "the VST 3 controller's edit";
                break;
            case 3:
                if (pVst2->_CreatePanel() && !pVst2->GetParamControls().empty() && pVst2->GetParamControls()[1])
                    pVst2->GetParamControls()[1]->SetValue(0.1f * static_cast<float>(Below(10)), 0);
                sStep = "the generic panel";
                break;
            case 4:
                ChooseAnother(pVst2->GetControl<OZComboBox>("preset"));
                sStep = "a program";
                break;
            case 5:
                if (bRunning)
                    break;
                dialogs.qAnswers.push_back(Below(2) ? sSong : sOther);
                pDeck->GetControl<OZButton>("open")->Click();
                EXPECT_TRUE(TapeDeckTest::WaitLoad(*pDeck));
                sStep = "a file opened in the deck";
                break;
            case 6:
                if (bRunning)
                    break;
                pDeck->GetDeckState().switchOverdub.SetValue(static_cast<int>(Below(2)));
                pDeck->_OnRecord(1);
                pDeck->_OnPlay(1);
                sStep = "a recording started";
                break;
            case 7:
                pDeck->_OnStop();
                sStep = "the deck stopped";
                break;
            case 8:
                EXPECT_TRUE(pMark->AppProjSave(0));
                sStep = "a save";
                break;
            case 9:
                Actions::Undo();
                sStep = "an undo";
                break;
            case 10:
                Actions::Redo();
                sStep = "a redo";
                break;
            case 11:
            {
                const std::vector<OZDevice*> vp = Gains();
                if (Below(2) || vp.empty())
                {
                    const OZGain::OZState gain;
                    RackOf(0)->DeviceAdd(&gain, 2 + Below(3));
                    sStep = "a gain added";
                }
                else
                {
                    RackOf(0)->DeviceDelete(vp[Below(static_cast<uint32_t>(vp.size()))]);
                    sStep = "a gain deleted";
                }
                break;
            }
            default:
            {
                if (bRunning)
                    break;
                pMark->nAnswer = OZApplication::kButtonNo;
                const OZStrW sPath = pMark->GetProjectPath();
                pMark->AppProjLoad(&sPath);
                Settle();
                // A deck comes up stopped and disarmed: a file saved while one ran differs at once.
                bool bSavedRunning = false;
                for (const auto& [sKey, sValue] : OnDisk())
                    bSavedRunning =
                        bSavedRunning || (sValue == "true" && (EndsWith(sKey, "@play") || EndsWith(sKey, "@rec")));
                if (!bSavedRunning)
                {
                    EXPECT_FALSE(TitleMarked()) << "a project just opened";
                }
                sStep = "a reopen";
                break;
            }
            }
            if (sStep.empty())
                continue;
            ++mapTaken[sStep];
            SCOPED_TRACE("step " + std::to_string(nStep) + ": " + sStep);
            CheckMarked(sStep);
            if (sStep == "a save" && First<OZTapeDeck>()->GetDeckState().switchPlay.GetValue() <= 0)
            {
                EXPECT_FALSE(TitleMarked()) << "saved with nothing running";
            }
            if (HasFailure())
                return;
        }
        First<OZTapeDeck>()->_OnStop();
    }
    for (const auto& [sStep, nCount] : mapTaken)
        std::printf("[  STEPS   ] %-32s %d\n", sStep.c_str(), nCount);
    Close();
}

}   // namespace
