// The tape deck device: a new recording, loading with progress and file information, failed loads,
// the transport, positions and loop limits, the output selectors, the record blink, saving with the
// audio embedded, copies, decks built from saved files, and a deck that dies while it loads.
#include "TapeDeckTestSupport.h"

#include "app/OZApplicationAsset.h"
#include "audio/files/IAudioFile.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "devices/tapedeck/OZMediaFiles.h"
#include "gui/OZFormOS.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZWheel.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZSaveAsset.h"
#include "support/OZTestModal.h"

using namespace TapeDeckTest;

namespace {

// Cancels every save dialog.
class OZCancelSave : public OZFileSystem::IDialogs
{
public:
    // The counts are constants because the tests keep this object on their stack: Release must not
    // delete it, and its lifetime ends with the test's scope.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ShowOpen(OPENFILENAMEW&) override { return false; }
    // Returning false is how the dialog reports a cancel. The count lets a test tell a cancelled
    // question from one that was not asked.
    bool ShowSave(OPENFILENAMEW&) override
    {
        ++nShown;
        return false;
    }
    OZStrW ShowBrowse(BROWSEINFOW&) override { return OZStrW(); }

    int nShown = 0;
};

// GoogleTest builds a new fixture for each test, so the harness and the folder are not shared
// between tests and file names such as Long.wav can be reused.
struct TapeDeck : public OZFixture
{
    // Writes a 16-bit file into the fixture's folder and hands back its full path, ready to be
    // given to Loaded or to a state.
    OZStrW Wav(const wchar_t* arg_pszName, uint32_t arg_nFrames, uint32_t arg_nChannels, uint32_t arg_nRate)
    {
        const OZStrW sPath = folder.Path(arg_pszName);
        WriteWav16(sPath, arg_nFrames, arg_nChannels, arg_nRate);
        return sPath;
    }
};

// A null display counts as not blank, so a control that the skin does not provide fails the
// expectation instead of passing it. The loop condition tests the pointer before the cell count is
// read.
bool Blank(OZSSEG* arg_pDisplay)
{
    for (size_t i = 0; arg_pDisplay && i < arg_pDisplay->GetCellCount(); ++i)
    {
        if (arg_pDisplay->GetGlyph(i) != OZSSEG::kBlank)
            return false;
    }
    return arg_pDisplay != nullptr;
}

// Answers 1 or 0 for the export entry's enabled state, and 2 when the last menu entry is not the
// export entry. The tests expect 0 or 1, so a reordered menu fails them too.
uint32_t ExportEnabled(OZTapeDeck& arg_rDeck)
{
    OZMenu* pMenu = arg_rDeck._OnPopupMenu();
    OZMenu::OZMenuList& rList = pMenu->GetList();
    // The items are refreshed first, so that the enabled state read below is that of the deck as
    // it is now.
    rList.UpdateItems();
    const auto& rvItems = rList.GetItems();
    auto* piLast = dynamic_cast<OZMenu::OZMenuList::IItem*>(rvItems.back());
    const uint32_t bEnabled = piLast->GetText() == OZLoc::Text(L"tapedeck_export") ? piLast->IsEnabled() : 2;
    // Text and enabled state are read before this, since the items belong to the menu being
    // released.
    pMenu->Release();
    return bEnabled;
}

}   // namespace

TEST_F(TapeDeck, ADeckWithoutAPathHoldsANewEmbeddedRecordingAtOnce)
{
    // A default state names no file. No WaitLoad follows in this test: the recording has to be
    // there as soon as the factory returns.
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    ASSERT_TRUE(rState.HasFile());
    EXPECT_EQ(piDeck->GetAudioFile(), rState.piFile.PObject());
    EXPECT_EQ(rState.File().TimeGet(3).nSamples, 0u);
    EXPECT_EQ(rState.File().SampleRateGet(), 48000u);
    EXPECT_EQ(rState.switchEmbed.GetValue(), 1);
    EXPECT_EQ(rState.switchRec.GetControl()->IsEnabled(), 1u);
    const OZStrW sTitle = piDeck->GetControl<OZLabel>("lbl_title")->GetText();
    // Searching backwards from index 0 can match only at the start, so this is a "starts with"
    // test. The date and time vary from run to run, so the next line compares only the length with
    // a sample of the same shape, 30 characters.
    EXPECT_EQ(sTitle.rfind(L"TapeDeck ", 0), 0u);
    EXPECT_EQ(sTitle.size(), std::wstring(L"TapeDeck 03-02-26 02-05-09.wav").size());
    EXPECT_EQ(piDeck->GetHandshake(), OZTapeDeck::kDecodeIdle);
    EXPECT_EQ(ExportEnabled(*piDeck.PObject()), 1u);
    EXPECT_EQ(piDeck->GetOwnBlocks().size(), 2u);
    EXPECT_EQ(piDeck->GetInfo()->nType, OZDeviceInfo::kTypeRecorder);
    EXPECT_EQ(piDeck->GetInfo()->sName, OZStrW(L"OZ TapeDeck"));
    EXPECT_NE(piDeck->GetPositionBar(), nullptr);
    EXPECT_EQ(piDeck->GetControl<OZTrackBar>("pos"), piDeck->GetPositionBar());
}

TEST_F(TapeDeck, WithoutSyncTheTransportLeavesTheDeckAlone)
{
    auto piDeck = Loaded(Wav(L"Long.wav", 96000, 2, 48000));
    ASSERT_TRUE(piDeck);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    // The position is set directly, which works without sync. Were one of the four calls below
    // obeyed, it would show: Seek would leave 5000 and Stop would rewind to 0 instead of keeping
    // 1000.
    piDeck->_SetPosition(1000);
    piDeck->Play(1);
    piDeck->Record(1);
    piDeck->Seek(5000);
    piDeck->Stop();
    EXPECT_EQ(rState.switchPlay.GetValue(), 0);
    EXPECT_EQ(rState.switchRec.GetValue(), 0);
    EXPECT_EQ(piDeck->GetPlayHead().Get().nPosition, 1000u);
    OZAudioTime time;
    // A value other than zero goes in, so the zeros expected below prove that GetTimes wrote the
    // structure and did not just leave it alone.
    time.nSamples = 7;
    piDeck->GetTimes(time);
    EXPECT_EQ(time.nSamples, 0u);
    EXPECT_EQ(time.nSampleRate, 0u);
    EXPECT_EQ(time.nMilliseconds, 0u);

    // With sync on: 96,000 frames at the engine's 48 kHz are 2 s; seeks wrap with loop on.
    piDeck->Sync(1);
    EXPECT_EQ(rState.switchSync.GetValue(), 1);
    piDeck->GetTimes(time);
    EXPECT_EQ(time.nSamples, 96000u);
    EXPECT_EQ(time.nSampleRate, 48000u);
    EXPECT_EQ(time.nMilliseconds, 2000u);
    EXPECT_EQ(time.nSeconds, 2u);
    EXPECT_EQ(time.nMinutes, 0u);
    rState.switchLoop.SetValue(1);
    // With loop on, a target beyond the end wraps by the length: 100,000 - 96,000 = 4,000.
    piDeck->Seek(100000);
    EXPECT_EQ(piDeck->GetPlayHead().Get().nPosition, 4000u);
    EXPECT_FLOAT_EQ(piDeck->GetPositionBar()->GetValue(), 4000.0f / 96000.0f);
    // The audio side takes the new position at its next block.
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(64, 0.25f, -0.25f);
    // The play head keeps two positions. Get() already reports the 4,000 asked for, while the
    // audio side still stands at 0 until a block is processed.
    EXPECT_EQ(piDeck->GetPlayHead().AudioPosition(), 0u);
    piDeck->Process(vBlocks, DeviceTest::Time(64));
    // The deck is not playing, so the 64 frames of this block do not advance the position: it is
    // 4,000 and not 4,064.
    EXPECT_EQ(piDeck->GetPlayHead().AudioPosition(), 4000u);
    // The stopped deck leaves the incoming signal as it was: the left channel still holds the 0.25
    // it was filled with.
    EXPECT_FLOAT_EQ(vBlocks[0].Samples()[10], 0.25f);
    rState.switchLoop.SetValue(0);
    // Without loop the same target is held at the end of the material, 96,000, instead of
    // wrapping.
    piDeck->Seek(100000);
    EXPECT_EQ(piDeck->GetPlayHead().Get().nPosition, 96000u);
    piDeck->Play(1);
    EXPECT_EQ(rState.switchPlay.GetValue(), 1);
    piDeck->Stop();
    EXPECT_EQ(rState.switchPlay.GetValue(), 0);
    EXPECT_EQ(piDeck->GetPlayHead().Get().nPosition, 0u);
}

TEST_F(TapeDeck, SeekWithLoopOnMaterialOfLengthZeroDoesNotWrap)
{
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    piDeck->Sync(1);
    piDeck->GetDeckState().switchLoop.SetValue(1);
    // A new recording has no frames, so wrapping would mean a remainder by zero. The position must
    // stay at 0, and the bar must show 0 rather than the result of 0 / 0.
    piDeck->Seek(100000);
    EXPECT_EQ(piDeck->GetPlayHead().Get().nPosition, 0u);
    EXPECT_FLOAT_EQ(piDeck->GetPositionBar()->GetValue(), 0.0f);
}

TEST_F(TapeDeck, ALoadedFileShowsItsTitleHintAndTimes)
{
    // 154,350 frames at 44.1 kHz last exactly 3.5 s, which gives whole frames after conversion and
    // distinct digits on the displays.
    auto piDeck = Loaded(Wav(L"Song.wav", 44100 * 3 + 22050, 2, 44100));
    ASSERT_TRUE(piDeck);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    EXPECT_EQ(piDeck->GetControl<OZLabel>("lbl_title")->GetText(), OZStrW(L"Song.wav"));
    // The expected hint is put together from the localised texts, so the test holds in whatever
    // language is active.
    const OZStrW sHint = L"Song.wav\n[16-" + OZLoc::Text(L"units_bits") + L", 44100 " + OZLoc::Text(L"units_hz") +
                         L", " + OZLoc::Text(L"channels_stereo") + L"]";
    EXPECT_EQ(piDeck->GetPanel()->GetHint(), sHint);
    EXPECT_EQ(piDeck->GetControl<OZGroup>("group_normal")->IsVisible(), 1u);
    EXPECT_EQ(piDeck->GetControl<OZGroup>("group_decode")->IsVisible(), 0u);
    EXPECT_EQ(piDeck->GetControl<OZProgressBar>("progressBar")->GetText(), OZStrW(L"100 %"));
    // A 44.1 kHz file plays converted at the engine's 48 kHz, and records nothing.
    EXPECT_EQ(rState.switchRec.GetControl()->IsEnabled(), 0u);
    EXPECT_EQ(rState.switchEmbed.GetValue(), 0);
    EXPECT_EQ(rState.sPath, folder.Path(L"Song.wav"));
    // Its 3.5 s are 168,000 frames at the engine's rate, shown as 3.50 s.
    EXPECT_EQ(piDeck->GetPlayHead().Get().nLength, 168000u);
    // The second cell of the seconds display holds the units, 3. The first two cells of the
    // fraction display hold tenths and hundredths, 5 and 0.
    EXPECT_EQ(piDeck->GetControl<OZSSEG>("end_sec")->GetGlyph(1), 3);
    EXPECT_EQ(piDeck->GetControl<OZSSEG>("end_msec")->GetGlyph(0), 5);
    EXPECT_EQ(piDeck->GetControl<OZSSEG>("end_msec")->GetGlyph(1), 0);

    // A progress report of 0.999 while a load runs shows "99 %".
    const OZStrW sBig = Wav(L"Big.wav", 44100 * 60, 2, 44100);
    piDeck->_OpenDialog(sBig);
    OZAutoInterface<WINAL::IAudioFile> piNone;
    // The test makes the report itself in place of the decoder, with no finished file attached.
    // 999 of 1000 is 99.9 %, and the text is cut down to 99, so "100 %" does not appear before the
    // end.
    const uint32_t nAnswer = piDeck->OnProgress(999, 1000, 0, piNone);
    // An answer of 1 means that the deck still takes reports for a running load. Only then do the
    // decode panel's checks make sense. Should the load end first, the test fails with a message
    // that names the cause.
    if (nAnswer == 1)
    {
        EXPECT_EQ(piDeck->GetControl<OZProgressBar>("progressBar")->GetText(), OZStrW(L"99 %"));
        EXPECT_FLOAT_EQ(piDeck->GetControl<OZProgressBar>("progressBar")->GetValue(), 0.999f);
        EXPECT_EQ(piDeck->GetControl<OZLabel>("lbl_decode")->GetText(), OZLoc::Text(L"tapedeck_decode", L"wav"));
        EXPECT_EQ(piDeck->GetControl<OZGroup>("group_decode")->IsVisible(), 1u);
    }
    else
        ADD_FAILURE() << "the 60 s file loaded before the report";
    // The real load is still under way and has to end here before its result can be checked: 60 s
    // at 48 kHz, 2,880,000 frames.
    ASSERT_TRUE(WaitLoad(*piDeck.PObject()));
    EXPECT_EQ(piDeck->GetPlayHead().Get().nLength, 48000u * 60);
}

TEST_F(TapeDeck, AFailedLoadKeepsThePreviousFileAndTellsTheUser)
{
    const OZStrW sDamaged = folder.Path(L"Damaged.wav");
    WriteDamaged(sDamaged);
    // Stands in for the user at the message boxes and counts them in nBegins. It is set up before
    // the first load, since a failure may open its box as soon as messages are handled.
    ModalTest::OZAnsweringPhase answerer(harness.Renderer());

    // Built from a file that does not load: no file, recording disabled, nothing to export.
    {
        const OZTapeDeck::OZState state(sDamaged);
        auto piDeck = Make<OZTapeDeck>(harness, state);
        ASSERT_TRUE(piDeck);
        // WaitLoad answers whether the load ended, not whether it succeeded, so it is true for the
        // damaged file as well.
        ASSERT_TRUE(WaitLoad(*piDeck.PObject()));
        EXPECT_EQ(answerer.nBegins, 1);
        EXPECT_FALSE(piDeck->GetDeckState().HasFile());
        EXPECT_EQ(piDeck->GetDeckState().switchRec.GetControl()->IsEnabled(), 0u);
        EXPECT_EQ(ExportEnabled(*piDeck.PObject()), 0u);
        EXPECT_EQ(piDeck->GetControl<OZGroup>("group_normal")->IsVisible(), 1u);
    }

    auto piDeck = Loaded(Wav(L"Good.wav", 4800, 2, 48000));
    ASSERT_TRUE(piDeck);
    // Kept only to compare identity: after the failed load the deck must hold this very object,
    // not an equal one loaded again.
    WINAL::IAudioFile* piGood = piDeck->GetAudioFile();
    // A limit away from its default shows whether the failed load reset the range as well as the
    // file.
    piDeck->_OnLimit1(0.5f);
    piDeck->_OpenDialog(sDamaged);
    ASSERT_TRUE(WaitLoad(*piDeck.PObject()));
    EXPECT_EQ(answerer.nBegins, 2);
    EXPECT_EQ(piDeck->GetAudioFile(), piGood);
    // The deck and its state each give access to the file, and both must still agree on the old
    // one.
    EXPECT_EQ(piDeck->GetDeckState().piFile.PObject(), piGood);
    EXPECT_EQ(piDeck->GetControl<OZLabel>("lbl_title")->GetText(), OZStrW(L"Good.wav"));
    EXPECT_FLOAT_EQ(piDeck->GetPositionBar()->GetLimit1(), 0.5f);
    EXPECT_EQ(piDeck->GetControl<OZGroup>("group_normal")->IsVisible(), 1u);
    EXPECT_EQ(piDeck->GetControl<OZGroup>("group_decode")->IsVisible(), 0u);
    EXPECT_EQ(piDeck->GetDeckState().sPath, folder.Path(L"Good.wav"));
}

TEST_F(TapeDeck, LimitsBecomeThePlayRangeAndKeepThePosition)
{
    auto piDeck = Loaded(Wav(L"Long.wav", 96000, 2, 48000));
    ASSERT_TRUE(piDeck);
    // (limit 1, limit 2, seek) -> (start, end, position) in frames.
    struct CASE
    {
        // Limits and seek are fractions of the 96,000 frames. The fields below are the frames
        // expected from them.
        float fLimit1, fLimit2, fSeek;
        uint64_t nStart, nEnd, nPosition;
    };
    // A seek to 0.9 is frame 86,400, beyond the end at 72,000, and is held there. In the third
    // case limit 1 asks for 0.8 but stops at limit 2, so the range is empty at 72,000 and the seek
    // to 0.1, frame 9,600, is pulled up to it.
    const CASE aCases[] = {
        {0.25f, 0.75f, 0.5f, 24000, 72000, 48000},
        {0.25f, 0.75f, 0.9f, 24000, 72000, 72000},
        {0.8f, 0.75f, 0.1f, 72000, 72000, 72000},
        {0.0f, 1.0f, 1.0f, 0, 96000, 96000},
    };
    for (const CASE& rCase : aCases)
    {
        // Limit 1 goes back to 0 first because limit 2 cannot pass below it. Otherwise a case
        // could inherit a bound from the one before.
        piDeck->_OnLimit1(0.0f);
        piDeck->_OnLimit2(rCase.fLimit2);
        piDeck->_OnLimit1(rCase.fLimit1);
        // The second argument of 0 lets the bar fire its value event, through which the play head
        // follows. With 1 the bar would move silently.
        piDeck->GetPositionBar()->SetValue(rCase.fSeek, 0);
        const OZPlayHead::HEAD sHead = piDeck->GetPlayHead().Get();
        EXPECT_EQ(sHead.nStart, rCase.nStart) << rCase.fLimit1;
        EXPECT_EQ(sHead.nEnd, rCase.nEnd) << rCase.fLimit2;
        EXPECT_EQ(sHead.nPosition, rCase.nPosition) << rCase.fSeek;
    }
    // Stop puts the position at the start of the loop range.
    piDeck->_OnLimit1(0.5f);
    piDeck->_OnLimit2(0.75f);
    piDeck->_SetPosition(60000);
    piDeck->_OnStop();
    EXPECT_EQ(piDeck->GetPlayHead().Get().nPosition, 48000u);
}

TEST_F(TapeDeck, TheOutputSelectorsRouteTheFileChannels)
{
    // The attributes hold channel indexes counted from 0, with -1 for no channel: left takes the
    // file's second channel, right takes none.
    const StatePtr piState = StateOf("<device type=\"tapedeck\" stereooutl=\"1\" stereooutr=\"-1\"/>");
    auto piDeck = Make<OZTapeDeck>(harness, *piState);
    ASSERT_TRUE(piDeck);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    auto* pL = piDeck->GetControl<OZWheel>("device_out_L");
    auto* pR = piDeck->GetControl<OZWheel>("device_out_R");
    auto* pDisplayL = piDeck->GetControl<OZSSEG>("sseg_out_l");
    auto* pDisplayR = piDeck->GetControl<OZSSEG>("sseg_out_r");
    auto* pSeparator = piDeck->GetControl<OZImage>("img_selector_semicolon_out");
    ASSERT_TRUE(pL && pR && pDisplayL && pDisplayR && pSeparator);
    // The wheel spreads -1, 0 and 1 over its travel, so they stand at 0, 0.5 and 1.
    EXPECT_FLOAT_EQ(pL->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(pR->GetValue(), 0.0f);
    // The display counts channels from 1, so index 1 shows as 2. No channel leaves it blank.
    EXPECT_EQ(pDisplayL->GetGlyph(0), 2);
    EXPECT_TRUE(Blank(pDisplayR));
    // The separator is shown only while both sides have a channel. The steps below switch it on by
    // giving the right side one and off by taking the left one away.
    EXPECT_EQ(pSeparator->IsVisible(), 0u);

    // (wheel, value) -> routing, display, separator.
    pR->SetValue(0.5f, 0);
    EXPECT_EQ(rState.nStereoOutR.load(), 0);
    EXPECT_EQ(pDisplayR->GetGlyph(0), 1);
    EXPECT_EQ(pSeparator->IsVisible(), 1u);
    pL->SetValue(0.0f, 0);
    EXPECT_EQ(rState.nStereoOutL.load(), -1);
    EXPECT_TRUE(Blank(pDisplayL));
    EXPECT_EQ(pSeparator->IsVisible(), 0u);
    // 0.6 is not one of the wheel's three places. It resolves to the nearest, 0.5, which is
    // channel index 0.
    pL->SetValue(0.6f, 0);
    EXPECT_EQ(rState.nStereoOutL.load(), 0);
    EXPECT_EQ(pDisplayL->GetGlyph(0), 1);
}

TEST_F(TapeDeck, StoppingARecordingEndsTheBlinkWithTheIconAsTheSkinMadeIt)
{
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    OZButtonSwitch* pRec = rState.switchRec.GetControl();
    ASSERT_NE(pRec, nullptr);
    // The icon's look holds two map names, one in the diffuse slot and one in the specular slot.
    // The blink swaps them, so both are noted before recording starts.
    const OZStrW sShown = pRec->GetIconLook().GetMapName(OZAnimStyle::kDiffuse, OZButton::kPre);
    const OZStrW sOther = pRec->GetIconLook().GetMapName(OZAnimStyle::kSpecular, OZButton::kPre);
    ASSERT_FALSE(sShown.empty());
    ASSERT_FALSE(sOther.empty());
    // Switching "embed" off asks for a file of its own; cancelled, the recording stays embedded.
    OZCancelSave cancel;
    // The dialogs are a plain pointer to a local object, so they are taken away again before that
    // object goes out of scope.
    OZFileSystem::SetDialogs(&cancel);
    rState.switchEmbed.SetValue(0);
    OZFileSystem::SetDialogs(nullptr);

    piDeck->_OnRecord(1);
    piDeck->_OnPlay(1);
    EXPECT_EQ(rState.switchPlay.GetValue(), 1);
    EXPECT_EQ(rState.switchEmbed.GetValue(), 1);   // a recording always starts embedded
    EXPECT_TRUE(piDeck->GetBlinkTimer().IsRunning());
    // An odd number of steps leaves the icon swapped when the stop comes. After an even number it
    // would look right even if stopping restored nothing.
    for (int nSteps = 1; nSteps <= 3; ++nSteps)
    {
        // The tick is delivered by hand, so the test does not wait for the real timer. Each tick
        // swaps the maps once: steps 1 and 3 show the other map, step 2 the original.
        piDeck->OnTimer(500, 0);
        const bool bSwapped = (nSteps % 2) == 1;
        EXPECT_EQ(pRec->GetIconLook().GetMapName(OZAnimStyle::kDiffuse, OZButton::kPre), bSwapped ? sOther : sShown);
    }
    piDeck->_OnStop();
    EXPECT_EQ(rState.switchPlay.GetValue(), 0);
    EXPECT_EQ(rState.switchRec.GetValue(), 0);
    EXPECT_FALSE(piDeck->GetBlinkTimer().IsRunning());
    EXPECT_EQ(pRec->GetIconLook().GetMapName(OZAnimStyle::kDiffuse, OZButton::kPre), sShown);
    // The second slot is checked as well, because restoring only the visible one would lose the
    // other map for the next recording.
    EXPECT_EQ(pRec->GetIconLook().GetMapName(OZAnimStyle::kSpecular, OZButton::kPre), sOther);
    EXPECT_EQ(piDeck->GetPlayHead().Get().nPosition, 0u);
}

TEST_F(TapeDeck, EmbeddedAudioTravelsInsideTheProjectContainer)
{
    auto piDeck = Loaded(Wav(L"Song.wav", 96000, 2, 48000));
    ASSERT_TRUE(piDeck);
    piDeck->GetDeckState().switchEmbed.SetValue(1);
    const OZStrW sProject = folder.Path(L"Project.nxp");
    std::string sEntry;
    {
        OZApplication::ASSET asset = OZApplication::ASSET::New("project", sProject);
        // SaveXml receives only an element. This scope marks the asset being saved while it runs,
        // so it has to be open before the call.
        OZSaveAsset scope(asset);
        piDeck->SaveXml(asset.Root());
        sEntry = asset.Root().FirstChild("device").GetAttrStr("path");
        // The entry's name is read and the asset committed while the scope is still open. The
        // block then closes before the project is loaded again below.
        ASSERT_TRUE(asset.Commit());
    }
    ASSERT_FALSE(sEntry.empty());
    EXPECT_EQ(sEntry.find('\\'), std::string::npos);
    // "Song.wav" has 8 characters, so a last match at size - 8 means that the entry ends with the
    // file's name. The brace checked next shows that something precedes it and that it is no drive
    // path.
    EXPECT_EQ(sEntry.rfind("Song.wav"), sEntry.size() - 8);
    EXPECT_EQ(sEntry[0], '{');

    OZApplication::ASSET loaded = OZApplication::ASSET::Load(sProject);
    ASSERT_EQ(loaded.GetReadState(), OZApplication::ASSET::kReadDone);
    const OZXmlElement element = loaded.Root().FirstChild("device");
    ASSERT_TRUE(element.IsValid());
    const StatePtr piState(IDevice::CreateState(element));
    auto piAgain = Make<OZTapeDeck>(harness, *piState);
    ASSERT_TRUE(piAgain);
    ASSERT_TRUE(WaitLoad(*piAgain.PObject()));
    ASSERT_TRUE(piAgain->GetDeckState().HasFile());
    // The saved path names an entry of the container and not the file in the folder, so a full
    // length here shows that the audio itself came back.
    EXPECT_EQ(piAgain->GetPlayHead().Get().nLength, 96000u);
    EXPECT_EQ(piAgain->GetControl<OZLabel>("lbl_title")->GetText(), OZStrW(L"Song.wav"));
    EXPECT_EQ(piAgain->GetDeckState().switchEmbed.GetValue(), 1);

    // With "embed" off the file's own path is written (switching it off on the panel exports to a
    // file of its own first: a state that holds it off writes what it has).
    OZTapeDeck::OZState copy(piDeck->GetDeckState());
    copy.switchEmbed.SetValue(0);
    OZXmlElement device = OZXmlElement::Create("device");
    // No asset is passed, so there is no container to put audio into and the path is written as it
    // stands.
    copy.WriteXml(device, nullptr);
    EXPECT_EQ(device.GetAttrStrW("path"), folder.Path(L"Song.wav"));
}

TEST_F(TapeDeck, ANewRecordingCannotLeaveTheProjectWithoutAFileOfItsOwn)
{
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    // Asked for a file of its own, the user cancels: the recording stays embedded.
    OZCancelSave cancel;
    OZFileSystem::SetDialogs(&cancel);
    // This goes through the panel's control, as a user's click would. Exactly one dialog must
    // follow, and the switch must return to 1 after the cancel.
    piDeck->GetDeckState().switchEmbed.GetControl()->SetValue(0);
    OZFileSystem::SetDialogs(nullptr);
    EXPECT_EQ(cancel.nShown, 1);
    EXPECT_EQ(piDeck->GetDeckState().switchEmbed.GetValue(), 1);
}

TEST_F(TapeDeck, APastedDeckLeavesTheOriginalsRangeAndPositionAlone)
{
    auto piDeck = Loaded(Wav(L"Long.wav", 96000, 2, 48000));
    ASSERT_TRUE(piDeck);
    piDeck->_OnLimit1(0.25f);
    piDeck->_OnLimit2(0.75f);
    piDeck->_SetPosition(50000);
    WINAL::IAudioFile* piOriginal = piDeck->GetAudioFile();

    // The clone is what a paste hands to the factory. The range and position set above differ from
    // the defaults, so state shared between the two decks would show in either one.
    const StatePtr piCopy(OZDeviceFactory::CloneState(piDeck->GetState()));
    ASSERT_TRUE(piCopy);
    auto piPasted = Make<OZTapeDeck>(harness, *piCopy);
    ASSERT_TRUE(piPasted);
    ASSERT_TRUE(WaitLoad(*piPasted.PObject()));

    // Read only after the pasted deck has finished loading, because the end of a load is what
    // could move a range or a position.
    const OZPlayHead::HEAD sOriginal = piDeck->GetPlayHead().Get();
    EXPECT_EQ(sOriginal.nStart, 24000u);
    EXPECT_EQ(sOriginal.nEnd, 72000u);
    EXPECT_EQ(sOriginal.nPosition, 50000u);
    EXPECT_FLOAT_EQ(piDeck->GetPositionBar()->GetLimit1(), 0.25f);
    EXPECT_FLOAT_EQ(piDeck->GetPositionBar()->GetLimit2(), 0.75f);
    EXPECT_EQ(piDeck->GetAudioFile(), piOriginal);
    // The copy loaded the same path into a file of its own, with the original's limits.
    EXPECT_NE(piPasted->GetAudioFile(), piOriginal);
    EXPECT_EQ(piPasted->GetPlayHead().Get().nStart, 24000u);
    EXPECT_EQ(piPasted->GetPlayHead().Get().nEnd, 72000u);

    // A copy of a new recording starts a new recording of its own.
    const OZTapeDeck::OZState fresh;
    auto piRecorder = Make<OZTapeDeck>(harness, fresh);
    ASSERT_TRUE(piRecorder);
    const StatePtr piRecorderCopy(OZDeviceFactory::CloneState(piRecorder->GetState()));
    auto piSecond = Make<OZTapeDeck>(harness, *piRecorderCopy);
    ASSERT_TRUE(piSecond);
    EXPECT_TRUE(piSecond->GetDeckState().HasFile());
    EXPECT_NE(piSecond->GetAudioFile(), piRecorder->GetAudioFile());
}

TEST_F(TapeDeck, ADeckBuiltFromASavedFileKeepsItsLimitsAndPosition)
{
    const OZStrW sPath = Wav(L"Long.wav", 96000, 2, 48000);
    // Declared outside the block because it is all that passes from the first deck to the second.
    // The first deck is gone before the second one is built.
    OZXmlElement rack = OZXmlElement::Create("rack");
    {
        auto piDeck = Loaded(sPath);
        ASSERT_TRUE(piDeck);
        piDeck->_OnLimit1(0.25f);
        piDeck->_OnLimit2(0.75f);
        // Half of 96,000 is frame 48,000, inside the range from 24,000 to 72,000, so the limits do
        // not alter it.
        piDeck->GetPositionBar()->SetValue(0.5f, 0);
        piDeck->GetDeckState().switchPlay.SetValue(1);
        piDeck->SaveXml(rack);
    }
    const StatePtr piState(IDevice::CreateState(rack.FirstChild("device")));
    ASSERT_TRUE(piState);
    auto piDeck = Make<OZTapeDeck>(harness, *piState);
    ASSERT_TRUE(piDeck);
    // The fractions become frames only once the length is known, so range and position are checked
    // after the load and not straight after building.
    ASSERT_TRUE(WaitLoad(*piDeck.PObject()));
    EXPECT_FLOAT_EQ(piDeck->GetPositionBar()->GetLimit1(), 0.25f);
    EXPECT_FLOAT_EQ(piDeck->GetPositionBar()->GetLimit2(), 0.75f);
    const OZPlayHead::HEAD sHead = piDeck->GetPlayHead().Get();
    EXPECT_EQ(sHead.nStart, 24000u);
    EXPECT_EQ(sHead.nEnd, 72000u);
    EXPECT_EQ(sHead.nPosition, 48000u);
    // Saved while playing, built stopped.
    EXPECT_EQ(piDeck->GetDeckState().switchPlay.GetValue(), 0);
}

TEST_F(TapeDeck, ADeckThatDiesWhileItLoadsStopsTheDecoderFirst)
{
    const OZStrW sBig = Wav(L"Big.wav", 44100 * 60, 2, 44100);
    // The three rounds wait 0, 5 and 10 ms before the deck goes, to catch the decoder at different
    // stages of its work.
    for (int i = 0; i < 3; ++i)
    {
        const OZTapeDeck::OZState state(sBig);
        auto piDeck = Make<OZTapeDeck>(harness, state);
        ASSERT_TRUE(piDeck);
        if (i > 0)
            Sleep(static_cast<DWORD>(5 * i));
        // Drops the test's reference while the load may still be running. The missing WaitLoad is
        // deliberate.
        piDeck = nullptr;
        // The end of a load reaches the deck through a post to this thread. Handling messages now
        // brings out a post that still refers to the deck just released.
        Pump();
    }
    // Nothing is left to call into: a later deck loads as usual.
    auto piDeck = Loaded(Wav(L"Short.wav", 4800, 1, 48000));
    ASSERT_TRUE(piDeck);
    // The file already has the engine's rate, so its 4,800 frames are not converted.
    EXPECT_EQ(piDeck->GetPlayHead().Get().nLength, 4800u);
    const OZStrW sMono = L"Short.wav\n[16-" + OZLoc::Text(L"units_bits") + L", 48000 " + OZLoc::Text(L"units_hz") +
                         L", " + OZLoc::Text(L"channels_mono") + L"]";
    EXPECT_EQ(piDeck->GetPanel()->GetHint(), sMono);
}

namespace {

// Answers the open dialog with a path (empty: cancel) and keeps the filter it was shown with.
class OZOpenAnswer : public OZFileSystem::IDialogs
{
public:
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Plays the user's part: it counts the call and keeps the filter before it looks at the
    // answer, so a cancelled dialog can be examined too.
    bool ShowOpen(OPENFILENAMEW& arg_rofn) override
    {
        ++nShown;
        // The filter is a list of zero-terminated strings ending with an empty one.
        vsFilter.clear();
        // Each step skips one string and its terminator, and the empty string ends the walk. A
        // list of one name and one pattern gives two entries; a null filter gives none.
        for (const wchar_t* p = arg_rofn.lpstrFilter; p && *p; p += wcslen(p) + 1)
            vsFilter.push_back(p);
        if (sAnswer.empty())
            return false;
        // The copy is limited to one character less than the buffer. wcsncpy writes no terminator
        // when the text fills that limit, so the next line sets one.
        wcsncpy(arg_rofn.lpstrFile, sAnswer.c_str(), arg_rofn.nMaxFile - 1);
        arg_rofn.lpstrFile[arg_rofn.nMaxFile - 1] = 0;
        return true;
    }
    bool ShowSave(OPENFILENAMEW&) override { return false; }
    OZStrW ShowBrowse(BROWSEINFOW&) override { return OZStrW(); }

    OZStrW sAnswer;
    int nShown = 0;
    // Names and patterns alternate: names at even indexes, each followed by its patterns.
    std::vector<std::wstring> vsFilter;
};

}   // namespace

TEST_F(TapeDeck, OpenAsksForAMediaFileAndLoadsTheAnswer)
{
    const OZStrW sSong = Wav(L"Song.wav", 4800, 2, 48000);
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    WINAL::IAudioFile* piRecording = piDeck->GetAudioFile();
    OZOpenAnswer dialogs;
    // The local object must stay registered for both clicks on "open" and is removed after the
    // load, before the test ends.
    OZFileSystem::SetDialogs(&dialogs);
    OZButton* pOpen = piDeck->GetControl<OZButton>("open");
    ASSERT_NE(pOpen, nullptr);

    // Cancelled: nothing changes.
    pOpen->Click();
    EXPECT_EQ(dialogs.nShown, 1);
    EXPECT_EQ(piDeck->GetHandshake(), OZTapeDeck::kDecodeIdle);
    EXPECT_EQ(piDeck->GetAudioFile(), piRecording);
    // Stops the test here if there is no complete pair, since size() - 2 below would wrap around
    // to a huge index.
    ASSERT_GE(dialogs.vsFilter.size(), 2u);
    // Each entry's name carries its patterns.
    EXPECT_EQ(dialogs.vsFilter[0].rfind(L"Audio Files (*.wav;", 0), 0u);
    // The last pair starts two from the end, so this is the name of the last entry.
    EXPECT_EQ(dialogs.vsFilter[dialogs.vsFilter.size() - 2].rfind(L"Media Files (*.wav;", 0), 0u);
    const bool bVideo = !GetVideoFileExts().empty();
    bool bVideoEntry = false;
    // Steps over the patterns by going up in twos, so only names are compared.
    for (size_t i = 0; i < dialogs.vsFilter.size(); i += 2)
        bVideoEntry = bVideoEntry || dialogs.vsFilter[i].rfind(L"Video Files", 0) == 0;
    // The video entry must be offered exactly when there are video extensions, so the test holds
    // with or without them.
    EXPECT_EQ(bVideoEntry, bVideo);

    dialogs.sAnswer = sSong;
    pOpen->Click();
    ASSERT_TRUE(WaitLoad(*piDeck.PObject()));
    OZFileSystem::SetDialogs(nullptr);
    // The pointer differs from the first recording's, so the load replaced the file object and did
    // not refill it.
    EXPECT_NE(piDeck->GetAudioFile(), piRecording);
    EXPECT_EQ(piDeck->GetPlayHead().Get().nLength, 4800u);
    EXPECT_EQ(piDeck->GetControl<OZLabel>("lbl_title")->GetText(), OZStrW(L"Song.wav"));

    // "new" starts another recording.
    piDeck->GetControl<OZButton>("new")->Click();
    // The new recording is there as soon as the click returns, with no wait. Length 0, no path and
    // embed on are the same start as for a deck built without a file.
    EXPECT_EQ(piDeck->GetPlayHead().Get().nLength, 0u);
    EXPECT_TRUE(piDeck->GetDeckState().sPath.empty());
    EXPECT_EQ(piDeck->GetDeckState().switchEmbed.GetValue(), 1);
}
