// The tape deck keeps its take: what "path" a saved deck writes (a new recording holding nothing, a
// file that did not load), the device file holding everything recorded, a synced recording deck
// that the transport never rewinds, a save that fails while the disk has not written the take, a
// disk far behind that writes all of it before the deck moves on, and a WAV whose header claims
// more than it holds, which comes back from every save with the frames it plays.
#include "TapeDeckTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "core/files/OZFile.h"
#include "rack/OZRack.h"
#include "rack/device/OZSaveAsset.h"

#include "support/OZTestAudioFiles.h"

#include <string>

using namespace TapeDeckTest;

namespace {

struct TakeKept : public OZFixture
{
    OZStrW Wav(const OZStrW& arg_sName, uint32_t arg_nFrames)
    {
        const OZStrW sPath = folder.Path(arg_sName);
        WriteWav16(sPath, arg_nFrames, 2, 48000);
        return sPath;
    }
    // The deck's "device" element saved into a container for the path, and whether the save went.
    static bool SaveInto(OZTapeDeck& arg_rDeck, const OZStrW& arg_sPath, std::wstring& arg_rsWritten)
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", arg_sPath);
        {
            OZSaveAsset scope(asset);
            arg_rDeck.SaveXml(asset.Root());
        }
        arg_rsWritten = asset.Root().FirstChild("device").GetAttrStrW("path");
        return asset.Commit();
    }
};

}   // namespace

// What "path" a saved deck writes, and whether the save goes, by what the deck holds.
TEST_F(TakeKept, ThePathWrittenFollowsWhatTheDeckHolds)
{
    const OZStrW sMissing = folder.Path(L"Missing.wav");
    const OZStrW sDamaged = folder.Path(L"Damaged.wav");
    WriteDamaged(sDamaged);
    ModalTest::OZAnsweringPhase answerer(harness.Renderer());

    // A new recording that holds nothing: no path, so the deck built from it starts a new one
    // instead of asking for a file nobody wrote.
    {
        const OZTapeDeck::OZState state;
        auto piDeck = Make<OZTapeDeck>(harness, state);
        ASSERT_TRUE(piDeck);
        ASSERT_EQ(piDeck->GetDeckState().switchEmbed.GetValue(), 1);
        std::wstring sWritten = L"?";
        EXPECT_TRUE(SaveInto(*piDeck.PObject(), folder.Path(L"Empty.nxp"), sWritten));
        EXPECT_EQ(sWritten, L"");
    }

    // A deck whose file did not load writes the path it was given, "embed" on or off: a project
    // opened while its drive is missing keeps its audio's name.
    for (const OZStrW& sPath : {sMissing, sDamaged})
    {
        for (const int nEmbed : {0, 1})
        {
            SCOPED_TRACE(std::wstring(sPath) + L" embed " + std::to_wstring(nEmbed));
            OZTapeDeck::OZState state(sPath);
            auto piDeck = Make<OZTapeDeck>(harness, state);
            ASSERT_TRUE(piDeck);
            ASSERT_TRUE(WaitLoad(*piDeck.PObject()));
            ASSERT_FALSE(piDeck->GetDeckState().HasFile());
            piDeck->GetDeckState().switchEmbed.SetValue(nEmbed);
            std::wstring sWritten;
            EXPECT_TRUE(SaveInto(*piDeck.PObject(), folder.Path(L"NoFile.nxp"), sWritten));
            EXPECT_EQ(sWritten, sPath);
        }
    }
}

// A device file holds everything recorded up to the save, though the disk thread may not have
// written it yet; read where its take cannot be extracted, it makes no deck.
TEST_F(TakeKept, ADeviceFileHoldsTheWholeRecording)
{
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    const uint32_t nFrames = 10 * OZTapeDeck::kBlockFrames;
    Record(*piDeck.PObject(), nFrames);
    const OZStrW sDevice = folder.Path(L"Take.nxd");
    piDeck->SaveToFile(sDevice);
    piDeck->_OnStop();

    OZApplication::ASSET::_sFiles.clear();
    OZApplication::ASSET loaded = OZApplication::ASSET::Load(sDevice);
    ASSERT_EQ(loaded.GetReadState(), OZApplication::ASSET::kReadDone);
    const OZStrW sEntry = loaded.Root().GetAttrStrW("path");
    ASSERT_EQ(OZApplication::ASSET::_sFiles.count(sEntry), 1u) << std::wstring(sEntry);
    OZFile take;
    ASSERT_TRUE(take.Open(OZApplication::ASSET::_sFiles[sEntry], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          OPEN_EXISTING, 0));
    EXPECT_EQ(take.GetSize(), 44u + nFrames * 8ull);
    take.Close();
    DeleteFileW(OZApplication::ASSET::_sFiles[sEntry].c_str());
    OZApplication::ASSET::_sFiles.clear();

    // Where the take cannot be extracted (a file stands in the temporary folder's place) the device
    // file makes no deck: one without its take would lose it at the next save.
    const OZStrW sTemp = OZApplication::_sTempFolder;
    const OZStrW sBlocker = folder.Path(L"blocker");
    OZTestFolder::WriteBytes(sBlocker, "a file");
    OZApplication::_sTempFolder = sBlocker + L"\\";
    const StatePtr piRefused(IDevice::CreateStateFromFile(sDevice));
    OZApplication::_sTempFolder = sTemp;
    EXPECT_EQ(piRefused, nullptr);
    const StatePtr piState(IDevice::CreateStateFromFile(sDevice));
    ASSERT_NE(piState, nullptr);
    for (const auto& rEntry : OZApplication::ASSET::_sFiles)
        DeleteFileW(rEntry.second.c_str());
    OZApplication::ASSET::_sFiles.clear();
}

// The transport's seeks (its cycle going back to the start among them) move a synced deck while it
// plays, never while it records.
TEST_F(TakeKept, TheTransportNeverRewindsASyncedRecordingDeck)
{
    const struct
    {
        int nRec;
        uint64_t nAfterSeek;
    } aCases[] = {{0, 0}, {1, 1000}};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.nRec);
        auto piDeck = Loaded(Wav(L"Long.wav", 96000));
        ASSERT_TRUE(piDeck);
        OZTapeDeck::OZState& rState = piDeck->GetDeckState();
        piDeck->Sync(1);
        piDeck->_SetPosition(1000);
        piDeck->Record(static_cast<uint32_t>(rCase.nRec));
        piDeck->Play(1);
        ASSERT_EQ(rState.switchRec.GetValue(), rCase.nRec);
        ASSERT_EQ(rState.switchPlay.GetValue(), 1);
        piDeck->Seek(0);
        EXPECT_EQ(piDeck->GetPlayHead().Get().nPosition, rCase.nAfterSeek);
        piDeck->Stop();
    }
}

namespace {

// A deck recording into a gated file (closed: the disk writes nothing), that many blocks of 256
// frames, block i at i + 1; embedding it names an entry.
OZTest::OZGatedFile* RecordGated(OZTapeDeck& arg_rDeck, uint32_t arg_nBlocks)
{
    auto* pFile = new OZTest::OZGatedFile();
    pFile->sEntry = L"gated.wav";
    OZAutoInterface<WINAL::IAudioFile> piFile(pFile);
    pFile->Release();
    arg_rDeck._SwapFile(piFile);
    OZTapeDeck::OZState& rState = arg_rDeck.GetDeckState();
    rState.switchRec.GetControl()->SetValue(1);
    rState.switchPlay.SetValue(1);
    for (uint32_t i = 0; i < arg_nBlocks; ++i)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(256, static_cast<float>(i + 1), 0.0f);
        arg_rDeck.Process(vBlocks, DeviceTest::Time(256));
    }
    return pFile;
}

// Whether the file holds the blocks RecordGated recorded, each at its place.
bool HoldsTake(const OZTest::OZGatedFile& arg_rFile, uint32_t arg_nBlocks)
{
    if (arg_rFile.vfLeft.size() < arg_nBlocks * 256u)
        return false;
    for (uint32_t i = 0; i < arg_nBlocks; ++i)
    {
        if (arg_rFile.vfLeft[i * 256u + 7] != static_cast<float>(i + 1))
            return false;
    }
    return true;
}

}   // namespace

TEST_F(TakeKept, ASaveWhoseTakeTheDiskHasNotWrittenFailsAndKeepsTheOldFile)
{
    // The disk writes nothing: a device file and a project save both fail (after waiting for the
    // disk) and leave what was there; once the disk writes, both go.
    ModalTest::OZAnsweringPhase answerer(harness.Renderer());
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    OZTest::OZGatedFile* pFile = RecordGated(*piDeck.PObject(), 20);
    const OZStrW sDevice = folder.Path(L"Deck.nxd");
    const OZStrW sProject = folder.Path(L"Deck.nxp");
    OZTestFolder::WriteBytes(sDevice, "old device");
    OZTestFolder::WriteBytes(sProject, "old project");
    piDeck->SaveToFile(sDevice);
    std::wstring sWritten;
    EXPECT_FALSE(SaveInto(*piDeck.PObject(), sProject, sWritten));
    EXPECT_EQ(OZTestFolder::ReadBytes(sDevice), "old device");
    EXPECT_EQ(OZTestFolder::ReadBytes(sProject), "old project");

    pFile->Open();
    piDeck->SaveToFile(sDevice);
    EXPECT_TRUE(SaveInto(*piDeck.PObject(), sProject, sWritten));
    EXPECT_NE(OZTestFolder::ReadBytes(sDevice), "old device");
    EXPECT_NE(OZTestFolder::ReadBytes(sProject), "old project");
    EXPECT_TRUE(HoldsTake(*pFile, 20));
    piDeck->_OnStop();
}

TEST_F(TakeKept, ADiskFarBehindWritesTheWholeTakeBeforeTheDeckMovesOn)
{
    // 900 blocks wait in the record ring; the disk takes 7 ms a block, over six seconds for them
    // all. A new recording, or the engine's switch, waits until the last is written.
    const struct
    {
        const char* pszName;
        void (*pfnMove)(OZTapeDeck&, DeviceTest::OZDeviceHarness&);
    } aCases[] = {
        {"new recording", [](OZTapeDeck& d, DeviceTest::OZDeviceHarness&) { d._NewRecordingName(); }},
        {"engine switch", [](OZTapeDeck& d, DeviceTest::OZDeviceHarness& h) { d.OnEngineSwitch(h.Engine()); }},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        const OZTapeDeck::OZState state;
        auto piDeck = Make<OZTapeDeck>(harness, state);
        ASSERT_TRUE(piDeck);
        OZTest::OZGatedFile* pFile = RecordGated(*piDeck.PObject(), 900);
        OZAutoInterface<WINAL::IAudioFile> piKeep(pFile);   // the deck may let it go
        ASSERT_EQ(piDeck->GetDisk().nDropped.load(), 0u);
        piDeck->_OnPlay(0);
        pFile->nWriteMs = 7;
        pFile->Open();
        c.pfnMove(*piDeck.PObject(), harness);
        EXPECT_TRUE(HoldsTake(*pFile, 900));
        piDeck->_OnStop();
    }
}

namespace {

// The left channel of the deck's first frames, played in one block once the disk holds them.
std::vector<float> PlayedFrames(OZTapeDeck& arg_rDeck, uint32_t arg_nFrames)
{
    for (int i = 0; i < 2000 && arg_rDeck.GetDisk().Buffered() < arg_nFrames; ++i)
        Sleep(5);
    arg_rDeck.GetDeckState().switchPlay.SetValue(1);
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Silence(2, arg_nFrames);
    arg_rDeck.Process(vBlocks, DeviceTest::Time(arg_nFrames));
    arg_rDeck._OnStop();
    return std::vector<float>(vBlocks[0].Samples(), vBlocks[0].Samples() + arg_nFrames);
}

}   // namespace

// A WAV whose header claims more samples than the file holds (a writer that streamed and never
// came back to its header, a copy cut short) plays the frames it holds. Embedded in a device file,
// a rack file and a project, it comes back from each as a deck that plays those same frames: a
// save never writes a take that the program then refuses.
TEST_F(TakeKept, AWavWhoseHeaderClaimsMoreThanItHoldsComesBackFromEverySaveWithItsFrames)
{
    ModalTest::OZAnsweringPhase answerer(harness.Renderer());
    const struct
    {
        const char* pszName;
        uint32_t nHeld;   // frames the file holds
        void (*pfnDamage)(std::string&, uint32_t);
    } aFiles[] = {
        {"cut short", 3000, [](std::string& s, uint32_t n) { s.resize(44 + n * 4); }},
        {"streamed (0xFFFFFFFF sizes)", 4800,
         [](std::string& s, uint32_t) {
             const uint32_t nAll = 0xFFFFFFFFu;
             s.replace(4, 4, std::string(reinterpret_cast<const char*>(&nAll), 4));
             s.replace(40, 4, std::string(reinterpret_cast<const char*>(&nAll), 4));
         }},
    };
    const struct
    {
        const char* pszSave;
        const wchar_t* pszFile;
    } aSaves[] = {{"device file", L"Claims.nxd"}, {"rack file", L"Claims.nxr"}, {"project", L"Claims.nxp"}};
    for (const auto& rFile : aFiles)
    {
        for (const auto& rSave : aSaves)
        {
            const char* const pszSave = rSave.pszSave;
            SCOPED_TRACE(std::string(rFile.pszName) + ", " + pszSave);
            const OZStrW sWav = Wav(L"Claims.wav", 4800);
            std::string sBytes = OZTestFolder::ReadBytes(sWav);
            rFile.pfnDamage(sBytes, rFile.nHeld);
            OZTestFolder::WriteBytes(sWav, sBytes);
            const OZStrW sSaved = folder.Path(rSave.pszFile);
            StatePtr piState;
            {
                OZTapeDeck::OZState state(sWav);
                OZAutoInterface<OZRack> piRack;
                OZAutoInterface<OZTapeDeck> piDeck;
                if (std::string(pszSave) == "rack file")
                {
                    OZVector<const IDevice::IState*> vpiStates{&state};
                    piRack = harness.NewRack(&vpiStates);
                    ASSERT_TRUE(piRack);
                    ASSERT_EQ(piRack->GetDevices().Size(), 3u);
                    piDeck = OZAutoInterface<OZTapeDeck>(dynamic_cast<OZTapeDeck*>(piRack->GetDevices()[1]));
                }
                else
                    piDeck = Make<OZTapeDeck>(harness, state);
                ASSERT_TRUE(piDeck);
                ASSERT_TRUE(WaitLoad(*piDeck.PObject()));
                ASSERT_TRUE(piDeck->GetDeckState().HasFile());
                ASSERT_EQ(piDeck->GetPlayHead().Get().nLength, rFile.nHeld);
                piDeck->GetDeckState().switchEmbed.SetValue(1);
                OZApplication::ASSET::_sFiles.clear();
                if (std::string(pszSave) == "device file")
                {
                    ASSERT_TRUE(piDeck->SaveToFile(sSaved));
                    piState.reset(IDevice::CreateStateFromFile(sSaved));
                }
                else if (std::string(pszSave) == "rack file")
                {
                    ASSERT_TRUE(piRack->_WriteFile(sSaved));
                    OZVector<IDevice::IState*> vpiRead;
                    OZStrW sReason;
                    ASSERT_TRUE(OZRack::ReadFile(sSaved, vpiRead, sReason)) << std::wstring(sReason);
                    ASSERT_EQ(vpiRead.size(), 3u);
                    piState.reset(vpiRead[1]);
                    delete vpiRead[0];
                    delete vpiRead[2];
                }
                else
                {
                    std::wstring sWritten;
                    ASSERT_TRUE(SaveInto(*piDeck.PObject(), sSaved, sWritten));
                    OZApplication::ASSET loaded = OZApplication::ASSET::Load(sSaved);
                    ASSERT_EQ(loaded.GetReadState(), OZApplication::ASSET::kReadDone);
                    piState.reset(IDevice::CreateState(loaded.Root().FirstChild("device")));
                }
                ASSERT_NE(piState, nullptr);
            }
            // The deck made from what was read back loads its take from the container.
            auto piBack = Make<OZTapeDeck>(harness, *piState);
            ASSERT_TRUE(piBack);
            ASSERT_TRUE(WaitLoad(*piBack.PObject()));
            ASSERT_TRUE(piBack->GetDeckState().HasFile()) << "the embedded take was refused";
            EXPECT_EQ(answerer.nBegins, 0);
            ASSERT_EQ(piBack->GetPlayHead().Get().nLength, rFile.nHeld);
            const std::vector<float> vPlayed = PlayedFrames(*piBack.PObject(), rFile.nHeld);
            uint32_t nWrong = 0;
            for (uint32_t i = 0; i < rFile.nHeld; ++i)
                nWrong += vPlayed[i] == static_cast<float>(i % 1000) / 32768.0f ? 0 : 1;
            EXPECT_EQ(nWrong, 0u);
            piBack = nullptr;
            OZApplication::ASSET::_sFiles.clear();
        }
    }
}
