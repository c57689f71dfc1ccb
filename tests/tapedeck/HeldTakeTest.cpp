// A deck made from a copied state (what the clipboard's copy, a drag copy and the undo history keep)
// plays the frames that were copied, whatever took the take's name since: a device file read into
// this project with another take of that name, or another project opened in between; the next save
// embeds both takes under names that clash with nothing. So it does for takes in every format the
// program reads, however the deck got them, and the copy keeps its take on the disk once.
#include "TapeDeckTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "core/files/OZFile.h"
#include "core/files/OZFileCloser.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZSaveAsset.h"

#include "support/OZTestHeldBytes.h"
#include "support/OZTestShare.h"
#include "support/OZTestTakeFormats.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace TapeDeckTest;

namespace {

struct HeldTake : public OZFixture
{
    // A device file whose deck embeds a take of that many frames under the entry name.
    OZStrW DeviceFile(const std::wstring& arg_sFile, const OZStrW& arg_sEntry, uint32_t arg_nFrames)
    {
        const OZStrW sWav = folder.Path((arg_sFile + L".wav").c_str());
        WriteWav16(sWav, arg_nFrames, 2, 48000);
        const OZStrW sPath = folder.Path(arg_sFile.c_str());
        OZApplication::ASSET asset = OZApplication::ASSET::New("device", sPath);
        OZTapeDeck::OZState state(arg_sEntry);
        state.switchEmbed.SetValue(1);
        state.WriteXml(asset.Root(), nullptr);
        OZFile take(sWav, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        EXPECT_TRUE(asset.AddFile(arg_sEntry, take));
        EXPECT_TRUE(asset.Commit());
        return sPath;
    }

    // A deck built from the state, its load ended.
    OZAutoInterface<OZTapeDeck> Built(const IDevice::IState& arg_rState)
    {
        auto piDeck = Make<OZTapeDeck>(harness, arg_rState);
        EXPECT_TRUE(piDeck);
        if (piDeck)
        {
            EXPECT_TRUE(WaitLoad(*piDeck.PObject()));
        }
        return piDeck;
    }

    // A project holding the deck alone, saved as the program saves it.
    static void SaveDeck(OZTapeDeck& arg_rDeck, const OZStrW& arg_sProject)
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", arg_sProject);
        {
            OZSaveAsset scope(asset);
            arg_rDeck.SaveXml(asset.Root());
        }
        EXPECT_TRUE(asset.Commit());
    }

    // The deck a project holding one deck builds when it is opened, its takes extracted anew.
    OZAutoInterface<OZTapeDeck> Reopened(const OZStrW& arg_sProject)
    {
        OZApplication::ASSET::_sFiles.clear();
        OZApplication::ASSET loaded = OZApplication::ASSET::Load(arg_sProject);
        EXPECT_EQ(loaded.GetReadState(), OZApplication::ASSET::kReadDone);
        StatePtr pState(IDevice::CreateState(loaded.Root().FirstChild("device")));
        EXPECT_TRUE(pState);
        return pState ? Built(*pState) : OZAutoInterface<OZTapeDeck>();
    }
};

// What happens between the copy and the paste.
enum eBetween
{
    kSameNamedDeviceFile,      // a device file carrying another take of the name is read
    kAnotherProject,           // the project closes (its deck and folder go), another opens
    kAnotherProjectSameName,   // ... and a device file carrying another take of the name is read there
};

}   // namespace

TEST_F(HeldTake, APastedCopyPlaysTheCopiedFramesWhateverCameUnderItsNameSince)
{
    const OZStrW sEntry = L"Take.wav";
    const OZStrW sCopied = DeviceFile(L"Copied.nxd", sEntry, 4800);
    const OZStrW sOther = DeviceFile(L"Other.nxd", sEntry, 9600);
    for (const eBetween eCase : {kSameNamedDeviceFile, kAnotherProject, kAnotherProjectSameName})
    {
        SCOPED_TRACE(static_cast<int>(eCase));
        OZApplication::ASSET::_sFiles.clear();
        StatePtr pFromFile(IDevice::CreateStateFromFile(sCopied));
        ASSERT_TRUE(pFromFile);
        auto piSource = Built(*pFromFile);
        ASSERT_TRUE(piSource);
        ASSERT_EQ(piSource->GetPlayHead().Get().nLength, 4800u);

        // Copied as the clipboard copies: a clone of the device's state.
        StatePtr pCopy(OZDeviceFactory::CloneState(piSource->GetState()));
        ASSERT_TRUE(pCopy);

        OZAutoInterface<OZTapeDeck> piOther;
        if (eCase != kSameNamedDeviceFile)
        {
            // The project closes: its decks go, and so do its extracted files and folder.
            piSource = nullptr;
            pFromFile.reset();
            Pump();
            OZApplication::ASSET::_sFiles.clear();
            OZApplication::ASSET::RemoveFolder(OZApplication::ASSET::CurrentFolder());
            OZApplication::ASSET::SetFolder(OZStrW());
        }
        if (eCase != kAnotherProject)
        {
            StatePtr pOther(IDevice::CreateStateFromFile(sOther));
            ASSERT_TRUE(pOther);
            piOther = Built(*pOther);
            ASSERT_TRUE(piOther);
            ASSERT_EQ(piOther->GetPlayHead().Get().nLength, 9600u);
        }

        // Pasted: the copied take, with no word.
        ModalTest::OZAnsweringPhase answerer(harness.Renderer());
        auto piPasted = Built(*pCopy);
        ASSERT_TRUE(piPasted);
        EXPECT_EQ(piPasted->GetPlayHead().Get().nLength, 4800u);
        EXPECT_EQ(answerer.nBegins, 0);

        // Saved with the other take: each under a name of its own, each read back with its frames.
        const OZStrW sProject = folder.Path(L"Both.nxp");
        {
            OZApplication::ASSET asset = OZApplication::ASSET::New("project", sProject);
            {
                OZSaveAsset scope(asset);
                for (OZTapeDeck* pDeck : {piPasted.PObject(), piOther.PObject()})
                {
                    if (!pDeck)
                        continue;
                    pDeck->SaveXml(asset.Root());
                }
            }
            ASSERT_TRUE(asset.Commit());
        }
        piPasted = nullptr;
        piOther = nullptr;
        piSource = nullptr;
        Pump();
        OZApplication::ASSET::_sFiles.clear();
        OZApplication::ASSET loaded = OZApplication::ASSET::Load(sProject);
        ASSERT_EQ(loaded.GetReadState(), OZApplication::ASSET::kReadDone);
        std::vector<uint64_t> vnLengths;
        std::vector<std::wstring> vsNames;
        for (OZXmlElement device = loaded.Root().FirstChild("device"); device.IsValid();
             device = device.NextSibling("device"))
        {
            vsNames.push_back(device.GetAttrStrW("path"));
            StatePtr pState(IDevice::CreateState(device));
            ASSERT_TRUE(pState);
            auto piDeck = Built(*pState);
            ASSERT_TRUE(piDeck);
            vnLengths.push_back(piDeck->GetPlayHead().Get().nLength);
        }
        if (eCase == kAnotherProject)
            EXPECT_EQ(vnLengths, (std::vector<uint64_t>{4800}));
        else
        {
            EXPECT_EQ(vnLengths, (std::vector<uint64_t>{4800, 9600}));
            ASSERT_EQ(vsNames.size(), 2u);
            EXPECT_NE(vsNames[0], vsNames[1]);
        }
    }
}

// A copy of a deck whose recording was never saved (it has no name yet) pastes that recording, not a
// new empty one: with its original still there, and after the original went (deleted, its project
// closed), when the copy is all that holds what was recorded. The next save embeds it.
TEST_F(HeldTake, APastedCopyOfAnUnsavedRecordingPlaysWhatWasRecorded)
{
    const uint32_t nFrames = 6 * OZTapeDeck::kBlockFrames;
    for (const bool bSourceGone : {false, true})
    {
        SCOPED_TRACE(bSourceGone ? "the original gone" : "the original there");
        const OZTapeDeck::OZState state;
        auto piSource = Make<OZTapeDeck>(harness, state);
        ASSERT_TRUE(piSource);
        Record(*piSource.PObject(), nFrames);
        piSource->_OnStop();
        ASSERT_TRUE(piSource->DrainToFile());
        ASSERT_TRUE(piSource->GetDeckState().sPath.empty());
        ASSERT_EQ(piSource->GetPlayHead().Get().nLength, nFrames);

        StatePtr pCopy(OZDeviceFactory::CloneState(piSource->GetState()));
        ASSERT_TRUE(pCopy);
        if (bSourceGone)
        {
            piSource = nullptr;
            Pump();
        }

        ModalTest::OZAnsweringPhase answerer(harness.Renderer());
        auto piPasted = Built(*pCopy);
        ASSERT_TRUE(piPasted);
        EXPECT_EQ(piPasted->GetPlayHead().Get().nLength, nFrames);
        EXPECT_EQ(answerer.nBegins, 0);

        const OZStrW sProject = folder.Path(L"Recorded.nxp");
        {
            OZApplication::ASSET asset = OZApplication::ASSET::New("project", sProject);
            {
                OZSaveAsset scope(asset);
                piPasted->SaveXml(asset.Root());
            }
            ASSERT_TRUE(asset.Commit());
        }
        piPasted = nullptr;
        piSource = nullptr;
        Pump();
        OZApplication::ASSET::_sFiles.clear();
        OZApplication::ASSET loaded = OZApplication::ASSET::Load(sProject);
        ASSERT_EQ(loaded.GetReadState(), OZApplication::ASSET::kReadDone);
        StatePtr pState(IDevice::CreateState(loaded.Root().FirstChild("device")));
        ASSERT_TRUE(pState);
        auto piReopened = Built(*pState);
        ASSERT_TRUE(piReopened);
        EXPECT_EQ(piReopened->GetPlayHead().Get().nLength, nFrames);
    }
}

// A deck whose take came from the disk by its Open button (by a drive's path, a share's, or the
// share's "\\?\UNC\" form), left as it is, recorded or overdubbed into: a copy of it, pasted after
// the original went (as a paste, a drag copy or an add's redo builds it), plays what the original
// held, not what the disk file holds, and keeps the file's path as its name. A save embeds what it
// holds, which a reopen plays; a file left as it is and not embedded is named, and read again.
TEST_F(HeldTake, ACopyOfATakeFromTheDiskPlaysWhatTheOriginalHeld)
{
    OZTestShare share(L"heldtake");
    if (!share.IsValid())
        std::printf("No share reaches a folder here: the takes on a share are not tried\n");
    const uint32_t nFileFrames = 2 * OZTapeDeck::kBlockFrames;
    const uint32_t nRecorded = 3 * OZTapeDeck::kBlockFrames;
    enum eWhere
    {
        kDrive,
        kShare,
        kShareLongForm,
    };
    enum eWhat
    {
        kUntouched,
        kRecorded,
        kOverdubbed,
    };
    for (const eWhere eAt : {kDrive, kShare, kShareLongForm})
    {
        if (eAt != kDrive && !share.IsValid())
            continue;
        for (const eWhat eDone : {kUntouched, kRecorded, kOverdubbed})
        {
            // A recording switches embedding on: only a file left as it is can be named only.
            for (const bool bEmbed : {true, false})
            {
                if (!bEmbed && eDone != kUntouched)
                    continue;
                SCOPED_TRACE("place " + std::to_string(eAt) + ", take " + std::to_string(eDone) +
                             (bEmbed ? ", embedded" : ", named"));
                OZApplication::ASSET::_sFiles.clear();
                const OZStrW sPath = eAt == kDrive   ? folder.Path(L"Disk take.wav")
                                     : eAt == kShare ? share.Path(L"Disk take.wav")
                                                     : share.LongPath(L"Disk take.wav");
                WriteWav16(eAt == kDrive ? sPath : share.Path(L"Disk take.wav"), nFileFrames, 2, 48000);
                const std::string sOnDisk =
                    OZTestFolder::ReadBytes(eAt == kDrive ? sPath : share.Path(L"Disk take.wav"));

                // No box on the way (a file that cannot be loaded would show one).
                ModalTest::OZAnsweringPhase answerer(harness.Renderer());
                OZTapeDeck::OZState state(sPath);
                state.switchEmbed.SetValue(bEmbed ? 1 : 0);
                auto piSource = Built(state);
                ASSERT_TRUE(piSource);
                ASSERT_EQ(piSource->GetPlayHead().Get().nLength, nFileFrames);
                if (eDone != kUntouched)
                {
                    piSource->GetDeckState().switchOverdub.SetValue(eDone == kOverdubbed ? 1 : 0);
                    Record(*piSource.PObject(), nRecorded);
                    piSource->_OnStop();
                    ASSERT_TRUE(piSource->DrainToFile());
                }
                const uint64_t nHeld = piSource->GetPlayHead().Get().nLength;
                const std::string sHeld = OZTestHeldBytes(piSource->GetDeckState().File());
                ASSERT_FALSE(sHeld.empty());
                EXPECT_EQ(sHeld == sOnDisk, eDone == kUntouched) << "the recording is not on the disk";

                // Copied, the original gone, pasted: what the original held.
                StatePtr pCopy(OZDeviceFactory::CloneState(piSource->GetState()));
                ASSERT_TRUE(pCopy);
                piSource = nullptr;
                Pump();
                auto piPasted = Built(*pCopy);
                ASSERT_TRUE(piPasted);
                EXPECT_EQ(piPasted->GetPlayHead().Get().nLength, nHeld);
                EXPECT_EQ(piPasted->GetDeckState().sPath, sPath);
                EXPECT_TRUE(OZTestHeldBytes(piPasted->GetDeckState().File()) == sHeld) << "the frames held";
                EXPECT_EQ(answerer.nBegins, 0);

                // Saved (beside the take) and reopened.
                const OZStrW sProject = eAt == kDrive ? folder.Path(L"Disk.nxp") : share.Path(L"Disk.nxp");
                {
                    OZApplication::ASSET asset = OZApplication::ASSET::New("project", sProject);
                    {
                        OZSaveAsset scope(asset);
                        piPasted->SaveXml(asset.Root());
                    }
                    ASSERT_TRUE(asset.Commit());
                }
                piPasted = nullptr;
                pCopy.reset();
                Pump();
                OZApplication::ASSET::_sFiles.clear();
                OZApplication::ASSET loaded = OZApplication::ASSET::Load(sProject);
                ASSERT_EQ(loaded.GetReadState(), OZApplication::ASSET::kReadDone);
                const OZXmlElement device = loaded.Root().FirstChild("device");
                if (!bEmbed)
                {
                    EXPECT_EQ(device.GetAttrStrW("path"), sPath);
                }
                StatePtr pState(IDevice::CreateState(device));
                ASSERT_TRUE(pState);
                auto piReopened = Built(*pState);
                ASSERT_TRUE(piReopened);
                EXPECT_TRUE(OZTestHeldBytes(piReopened->GetDeckState().File()) == sHeld);
                piReopened = nullptr;
                Pump();
            }
        }
    }
}

namespace {

// How a deck got its take: from the disk by its Open button, or from a project that embedded it; left
// as it is, recorded into, or overdubbed into once or twice.
enum eFrom
{
    kFromDisk,
    kFromProject,
};
enum eTouched
{
    kLeft,
    kRecordedOver,
    kOverdubbedTwice,
};

}   // namespace

// Takes in every format the program reads (OZTest::TakeFormats), got every way a deck gets one: a file
// from the disk or a take a project embedded, each left as it is, recorded into, or overdubbed into
// twice. A copy of the deck, pasted after the original went (a paste, a drag copy and an add's redo all
// build the deck from such a copy), plays the frames the original held, read as what their bytes are
// whatever its name says, and keeps the original's name; a copy of that copy does too, and a save of
// it, reopened. 54 takes, each built into four or five decks (the Media Foundation ones decoded as
// often), take most of a minute: every format meets every way, and the decks are as few as the ways
// of copying need.
TEST_F(HeldTake, ACopyOfATakeInAnyFormatGotAnyWayPlaysWhatTheOriginalHeld)
{
    const uint32_t nFileFrames = 9600;
    const uint32_t nRecorded = 12000;
    uint32_t nCases = 0;
    for (const OZTest::eTakeFormat eFormat : OZTest::TakeFormats())
    {
        if (!OZTest::TakeFormatReadable(eFormat))
        {
            std::printf("Media Foundation is missing: %s takes are not tried\n", OZTest::TakeFormatName(eFormat));
            continue;
        }
        for (const eFrom eGot : {kFromDisk, kFromProject})
        {
            for (const eTouched eDone : {kLeft, kRecordedOver, kOverdubbedTwice})
            {
                SCOPED_TRACE(std::string(OZTest::TakeFormatName(eFormat)) +
                             (eGot == kFromDisk ? ", disk" : ", embedded") + ", touched " + std::to_string(eDone));
                ++nCases;
                OZApplication::ASSET::_sFiles.clear();
                // Named as its format is named: what it is told by is its bytes all the same.
                const OZStrW sPath =
                    folder.Path(L"Take" + std::to_wstring(nCases) + OZTest::TakeFormatExtension(eFormat));
                ASSERT_TRUE(OZTest::WriteTake(sPath, eFormat, nFileFrames, 48000, nCases));
                ModalTest::OZAnsweringPhase answerer(harness.Renderer());
                OZTapeDeck::OZState state(sPath);
                state.switchEmbed.SetValue(1);
                auto piSource = Built(state);
                ASSERT_TRUE(piSource);
                ASSERT_TRUE(piSource->GetDeckState().HasFile());
                if (eGot == kFromProject)
                {
                    // Embedded as it is, and opened from the project.
                    const OZStrW sProject = folder.Path(L"Embedded.nxp");
                    SaveDeck(*piSource.PObject(), sProject);
                    piSource = nullptr;
                    Pump();
                    piSource = Reopened(sProject);
                    ASSERT_TRUE(piSource);
                    ASSERT_TRUE(piSource->GetDeckState().HasFile());
                }
                const OZStrW sName = piSource->GetDeckState().sPath;
                const uint64_t nLoaded = piSource->GetPlayHead().Get().nLength;
                ASSERT_GT(nLoaded, 0u);
                for (int nPass = 0; nPass < (eDone == kOverdubbedTwice ? 2 : eDone == kLeft ? 0 : 1); ++nPass)
                {
                    piSource->GetDeckState().switchOverdub.SetValue(eDone == kRecordedOver ? 0 : 1);
                    Record(*piSource.PObject(), nRecorded);
                    StopAndRewind(*piSource.PObject());
                    ASSERT_TRUE(piSource->DrainToFile());
                }
                const uint64_t nHeld = piSource->GetPlayHead().Get().nLength;
                EXPECT_EQ(nHeld, eDone == kLeft ? nLoaded : std::max<uint64_t>(nLoaded, nRecorded));
                const std::string sHeld = OZTestHeldBytes(piSource->GetDeckState().File());
                ASSERT_FALSE(sHeld.empty());

                // Copied, the original gone, pasted.
                StatePtr pCopy(OZDeviceFactory::CloneState(piSource->GetState()));
                ASSERT_TRUE(pCopy);
                piSource = nullptr;
                Pump();
                auto piPasted = Built(*pCopy);
                ASSERT_TRUE(piPasted);
                EXPECT_TRUE(piPasted->GetDeckState().HasFile());
                EXPECT_EQ(piPasted->GetPlayHead().Get().nLength, nHeld);
                // A file from the disk keeps its path (a save without embedding names it again).
                if (eGot == kFromDisk)
                {
                    EXPECT_EQ(piPasted->GetDeckState().sPath, sName);
                }
                EXPECT_TRUE(OZTestHeldBytes(piPasted->GetDeckState().File()) == sHeld) << "the frames held";
                // A copy of the copy, with the first still there.
                StatePtr pAgain(OZDeviceFactory::CloneState(piPasted->GetState()));
                auto piAgain = Built(*pAgain);
                ASSERT_TRUE(piAgain);
                EXPECT_EQ(piAgain->GetPlayHead().Get().nLength, nHeld);
                EXPECT_TRUE(OZTestHeldBytes(piAgain->GetDeckState().File()) == sHeld) << "the frames held, again";
                piAgain = nullptr;
                pAgain.reset();

                // Saved and reopened.
                const OZStrW sProject = folder.Path(L"Pasted.nxp");
                SaveDeck(*piPasted.PObject(), sProject);
                piPasted = nullptr;
                pCopy.reset();
                Pump();
                auto piReopened = Reopened(sProject);
                ASSERT_TRUE(piReopened);
                EXPECT_EQ(piReopened->GetPlayHead().Get().nLength, nHeld);
                EXPECT_TRUE(OZTestHeldBytes(piReopened->GetDeckState().File()) == sHeld) << "the frames saved";
                EXPECT_EQ(answerer.nBegins, 0);
                piReopened = nullptr;
                Pump();
            }
        }
    }
    std::printf("%u takes copied\n", nCases);
}

// A pasted copy of a deck holding a take from the disk costs the disk its own working copy and nothing
// more once its original, and the copy it was pasted from, went: a take is on the disk once for each
// deck that holds it.
TEST_F(HeldTake, APastedCopyKeepsItsTakeOnTheDiskOnce)
{
    for (const OZTest::eTakeFormat eFormat : {OZTest::eTakeFormat::kWav16, OZTest::eTakeFormat::kFlac})
    {
        for (const bool bRecorded : {false, true})
        {
            SCOPED_TRACE(std::string(OZTest::TakeFormatName(eFormat)) + (bRecorded ? ", recorded into" : ""));
            const OZStrW sPath =
                folder.Path(L"Once" + std::to_wstring(bRecorded) + OZTest::TakeFormatExtension(eFormat));
            ASSERT_TRUE(OZTest::WriteTake(sPath, eFormat, 96000, 48000, 7));
            auto piSource = Loaded(sPath);
            ASSERT_TRUE(piSource);
            if (bRecorded)
            {
                Record(*piSource.PObject(), 4800);
                piSource->_OnStop();
                ASSERT_TRUE(piSource->DrainToFile());
            }
            StatePtr pCopy(OZDeviceFactory::CloneState(piSource->GetState()));
            ASSERT_TRUE(pCopy);
            auto piPasted = Built(*pCopy);
            ASSERT_TRUE(piPasted);
            piSource = nullptr;
            pCopy.reset();
            Pump();
            OZFileCloser::Wait();
            // The pasted deck's working copy, the bytes of a WAV file of what it holds, is all.
            const uint64_t nWorking = 44 + 4 * piPasted->GetPlayHead().Get().nLength;
            const uint64_t nOnDisk = OZTestFolder::BytesUnder(harness.TempFolder().Path());
            EXPECT_GE(nOnDisk, nWorking);
            EXPECT_LE(nOnDisk, nWorking + 4096) << "copies of the take: " << static_cast<double>(nOnDisk) / nWorking;
            piPasted = nullptr;
            Pump();
        }
    }
}
