// The tape deck's state and "device" element, the null file, the play head's mailbox, and the
// names and lists of its files.
#include "TapeDeckTestSupport.h"

#include "audio/files/IAudioFile.h"
#include "devices/tapedeck/OZAudioNULL.h"
#include "devices/tapedeck/OZMediaFiles.h"
#include "devices/tapedeck/OZPlayHead.h"
#include "rack/device/OZDeviceFactory.h"

using namespace TapeDeckTest;

namespace {

// Checks the deck's parts one at a time, without running an audio block. The state tests build an
// OZState from an XML element, a file path or a clone, cast it to the deck's own type and compare
// its fields; one writes it back out and reads the result in again. The others call the null file,
// the naming functions, the extension lists and the play head directly. The fixture adds nothing
// to OZFixture, and googletest builds a new one for each test, so the tests can run in any order.
struct TapeDeckState : public OZFixture
{
};

}   // namespace

TEST_F(TapeDeckState, AnElementWithOnlyItsTypeGivesTheDefaults)
{
    // With no attribute but the type, the values below come from the state itself. Changing a
    // default also changes how elements that lack the attribute load.
    const StatePtr piState = StateOf("<device type=\"tapedeck\"/>");
    // The cast gives null both for no state and for another device's state, so the ASSERT has to
    // come before the first use.
    auto* pState = dynamic_cast<OZTapeDeck::OZState*>(piState.get());
    ASSERT_NE(pState, nullptr);
    EXPECT_FLOAT_EQ(pState->wheelVol.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(pState->wheelPan.GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(pState->wheelRecThreshold.GetValue(), 0.1f);
    for (OZVCBtnSwitch* pSwitch : {&pState->switchPlay, &pState->switchRec, &pState->switchLoop, &pState->switchSync,
                                   &pState->switchEmbed, &pState->switchOverdub, &pState->switchAutoRec})
        EXPECT_EQ(pSwitch->GetValue(), 0) << pSwitch->GetName();
    EXPECT_EQ(pState->GetPower().GetValue(), 1);
    EXPECT_FLOAT_EQ(pState->trackPos.GetValue(), 0.0f);
    EXPECT_EQ(pState->nStereoOutL.load(), 0);
    EXPECT_EQ(pState->nStereoOutR.load(), 1);
    EXPECT_FLOAT_EQ(pState->fBegin, 0.0f);
    EXPECT_FLOAT_EQ(pState->fEnd, 1.0f);
    EXPECT_TRUE(pState->sPath.empty());
    EXPECT_FALSE(pState->HasFile());
    // Compares addresses: without a file, File() refers to the null file inside the state, so the
    // reference is valid only as long as the state lives.
    EXPECT_EQ(&pState->File(), static_cast<WINAL::IAudioFile*>(&pState->fileNull));
}

TEST_F(TapeDeckState, LimitsAndRoutingReadFromAnElementAreKeptSane)
{
    // (begin, end, stereooutl, stereooutr) as written -> as read.
    struct CASE
    {
        const char* pszXml;
        float fBegin, fEnd;
        int32_t nOutL, nOutR;
    };
    // The second row needs more than a plain clamp, since comparisons with nan are false and would
    // let it through. In the third, begin -3 and end 7 go to the nearest bound, 0 and 1, but an
    // output out of range becomes -1 instead of the nearest one: 5 gives -1, not 1.
    const CASE aCases[] = {
        {"<device type=\"tapedeck\" begin=\"0.25\" end=\"0.75\" stereooutl=\"-1\" stereooutr=\"0\"/>", 0.25f, 0.75f, -1,
         0},
        {"<device type=\"tapedeck\" begin=\"nan\" end=\"inf\"/>", 0.0f, 1.0f, 0, 1},
        {"<device type=\"tapedeck\" begin=\"-3\" end=\"7\" stereooutl=\"5\" stereooutr=\"-9\"/>", 0.0f, 1.0f, -1, -1},
    };
    for (const CASE& rCase : aCases)
    {
        const StatePtr piState = StateOf(rCase.pszXml);
        auto* pState = dynamic_cast<OZTapeDeck::OZState*>(piState.get());
        ASSERT_NE(pState, nullptr) << rCase.pszXml;
        EXPECT_FLOAT_EQ(pState->fBegin, rCase.fBegin) << rCase.pszXml;
        EXPECT_FLOAT_EQ(pState->fEnd, rCase.fEnd) << rCase.pszXml;
        EXPECT_EQ(pState->nStereoOutL.load(), rCase.nOutL) << rCase.pszXml;
        EXPECT_EQ(pState->nStereoOutR.load(), rCase.nOutR) << rCase.pszXml;
    }
}

TEST_F(TapeDeckState, TheElementIsWrittenInItsOrderWithSwitchesAsWords)
{
    // One switch is given as "true" and one as "1", so the checks show that both spellings are
    // read as on and written as the same word.
    const StatePtr piState =
        StateOf("<device type=\"tapedeck\" play=\"true\" loop=\"1\" vol=\"0.25\" color=\"ff102030\""
                " begin=\"0.125\" end=\"0.5\" path=\"C:\\Music\\Song.wav\"/>");
    auto* pState = dynamic_cast<OZTapeDeck::OZState*>(piState.get());
    ASSERT_NE(pState, nullptr);
    OZXmlElement element = OZXmlElement::Create("device");
    pState->WriteXml(element, nullptr);
    const ATTRIBUTES vAttributes = AttributesOf(element);
    std::vector<std::string> vsNames;
    for (const auto& rAttribute : vAttributes)
        vsNames.push_back(rAttribute.first);
    const std::vector<std::string> vsOrder = {
        "type",    "vol",     "pan",          "power",    "play",       "rec",        "loop",  "sync", "pos",   "embed",
        "overdub", "autorec", "recthreshold", "expanded", "stereooutl", "stereooutr", "begin", "end",  "color", "path"};
    // Comparing the whole list catches a missing, added or moved attribute at once. A new
    // attribute in WriteXml needs its place in vsOrder.
    EXPECT_EQ(vsNames, vsOrder);
    EXPECT_EQ(Attribute(vAttributes, "type"), "tapedeck");
    EXPECT_EQ(Attribute(vAttributes, "play"), "true");
    EXPECT_EQ(Attribute(vAttributes, "loop"), "true");
    // The element never named "rec"; a switch at its default is written all the same.
    EXPECT_EQ(Attribute(vAttributes, "rec"), "false");
    EXPECT_EQ(Attribute(vAttributes, "power"), "true");
    EXPECT_EQ(Attribute(vAttributes, "vol"), "0.250000");
    EXPECT_EQ(Attribute(vAttributes, "expanded"), "false");
    EXPECT_EQ(Attribute(vAttributes, "begin"), "0.125000");
    EXPECT_EQ(Attribute(vAttributes, "end"), "0.500000");
    EXPECT_EQ(Attribute(vAttributes, "color"), "ff102030");
    // Without a loaded file the state writes the path it was given, so a save never forgets the audio.
    EXPECT_EQ(Attribute(vAttributes, "path"), "C:\\Music\\Song.wav");

    // Read back, the switches are on again.
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<device type=\"tapedeck\" play=\"" + Attribute(vAttributes, "play") + "\"/>"));
    const StatePtr piAgain(IDevice::CreateState(doc.GetRoot()));
    EXPECT_EQ(dynamic_cast<OZTapeDeck::OZState*>(piAgain.get())->switchPlay.GetValue(), 1);
}

TEST_F(TapeDeckState, MediaFilesGiveDeckStatesThroughTheFactory)
{
    // The test creates none of these files, so the path alone must be enough. "FLAC" in capitals
    // shows that the case of the extension does not matter.
    for (const wchar_t* pszPath : {L"C:\\Music\\Song.wav", L"C:\\Music\\Song.FLAC", L"D:\\a.mp3", L"D:\\b.ogg"})
    {
        const StatePtr piState(IDevice::CreateStateFromFile(pszPath));
        auto* pState = dynamic_cast<OZTapeDeck::OZState*>(piState.get());
        ASSERT_NE(pState, nullptr) << std::wstring(pszPath).size();
        EXPECT_EQ(pState->sPath, OZStrW(pszPath));
    }
    // An extension the factory does not know gives null, not some default state, so callers have
    // to check.
    EXPECT_EQ(IDevice::CreateStateFromFile(L"C:\\Music\\notes.txt"), nullptr);
    // A clone shares the file object (the deck drops it from its own copy) and keeps the rest.
    OZTapeDeck::OZState state(L"C:\\x.wav");
    // Neither -1 nor 0.5 is a default (those are 0 and 0.0), so a clone that was only newly built
    // would fail below.
    state.nStereoOutL.store(-1);
    state.fBegin = 0.5f;
    const StatePtr piClone(OZDeviceFactory::CloneState(&state));
    auto* pClone = dynamic_cast<OZTapeDeck::OZState*>(piClone.get());
    ASSERT_NE(pClone, nullptr);
    EXPECT_EQ(pClone->sPath, OZStrW(L"C:\\x.wav"));
    EXPECT_EQ(pClone->nStereoOutL.load(), -1);
    EXPECT_FLOAT_EQ(pClone->fBegin, 0.5f);
    EXPECT_EQ(pClone->GetBindings().size(), 12u);   // power and the deck's eleven
}

TEST_F(TapeDeckState, TheNullFileAnswersNothing)
{
    WINAL::OZAudioNULL file;
    // Filled with values other than zero, so the check after Read can tell an untouched buffer
    // from one overwritten with silence. A caller must go by the returned count of 0.
    WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(64, 0.5f, -0.5f);
    EXPECT_EQ(file.Read(vBlocks, 64), 0u);
    EXPECT_FLOAT_EQ(vBlocks[0].Samples()[0], 0.5f);
    EXPECT_EQ(file.Write(vBlocks[0], vBlocks[1], 64, 1), 0u);
    EXPECT_EQ(file.ChannelsGet(), 0u);
    EXPECT_EQ(file.SampleRateGet(), 0u);
    EXPECT_EQ(file.BitsGet(), 0u);
    EXPECT_FALSE(file.IsFloat());
    // Both setters take their value and drop it: the end is still 0 after 100 was set, and so are
    // the four time points after the position was set to 50.
    file.RangeEndSet(100);
    file.PositionSet(50);
    EXPECT_EQ(file.RangeEndGet(), 0u);
    for (uint32_t nPoint = 0; nPoint < 4; ++nPoint)
        EXPECT_EQ(file.TimeGet(nPoint).nSamples, 0u);
    EXPECT_TRUE(file.PathGet().empty());
    EXPECT_EQ(file.HasVideo(), 0u);
    EXPECT_EQ(file.StatusGet(), 0u);
    // Embedded, never counted.
    EXPECT_EQ(file.AddRef(), 1u);
    // Release answers 1 and never 0, so the count cannot lead to a delete, which would be fatal
    // for an object on the stack or inside a state.
    EXPECT_EQ(file.Release(), 1u);
}

TEST_F(TapeDeckState, TitlesAndRecordingNames)
{
    // The folder goes first, then everything up to the last "}.": "a}.b}.c.wav" leaves "c.wav".
    // What stands before the brace is not checked to be a GUID, and "{x}" stays whole because no
    // dot follows its brace.
    const std::pair<const wchar_t*, const wchar_t*> aTitles[] = {
        {L"C:\\Temp\\{0F8FAD5B-D9CB-469F-A165-70867728950E}.Song.wav", L"Song.wav"},
        {L"C:\\Music\\Song.wav", L"Song.wav"},
        {L"C:\\Music\\NoDot", L"NoDot"},
        {L"{0F8FAD5B-D9CB-469F-A165-70867728950E}.TapeDeck 03-02-26 02-05-09.wav", L"TapeDeck 03-02-26 02-05-09.wav"},
        {L"C:\\Music\\a}.b}.c.wav", L"c.wav"},
        {L"C:\\Music\\{x}", L"{x}"},
    };
    for (const auto& [pszPath, pszTitle] : aTitles)
        EXPECT_EQ(OZTapeDeck::_TitleFromPath(pszPath), OZStrW(pszTitle)) << std::wstring(pszPath).size();

    // The 24-hour clock: takes 12 hours apart get names of their own.
    const std::pair<WORD, const wchar_t*> aNames[] = {
        {14, L"TapeDeck 03-02-26 14-05-09"},
        {2, L"TapeDeck 03-02-26 02-05-09"},
        {0, L"TapeDeck 03-02-26 00-05-09"},
        {12, L"TapeDeck 03-02-26 12-05-09"},
    };
    for (const auto& [nHour, pszName] : aNames)
    {
        SYSTEMTIME sTime = {};
        // Day 3 and month 2 differ, so "03-02-26" pins the order day, month, two-digit year, with
        // zeros filled in.
        sTime.wYear = 2026, sTime.wMonth = 2, sTime.wDay = 3, sTime.wHour = nHour, sTime.wMinute = 5, sTime.wSecond = 9;
        EXPECT_EQ(OZTapeDeck::_NewRecordingName(sTime), OZStrW(pszName)) << nHour;
    }
}

TEST_F(TapeDeckState, TheExtensionListsFollowMediaFoundation)
{
    // The answer depends on the machine, so one run checks only one of the two lists.
    const bool bMF = WINAL::IsMediaFoundationAvailable();
    EXPECT_EQ(GetAudioFileExts(), OZStrW(bMF ? L".wav.mp3.ogg.flac.wma.aac.adts.m4a" : L".wav.mp3.ogg.flac"));
    EXPECT_EQ(GetVideoFileExts().empty(), !bMF);
    // The lists join without a separator because each extension brings its own dot.
    EXPECT_EQ(GetMediaFileExts(), GetAudioFileExts() + GetVideoFileExts());

    // Without video extensions the open dialog has no video entry, and its media entry lists the
    // audio ones only.
    EXPECT_EQ(OZMediaFiles::OpenFilter(L".wav.mp3.ogg.flac", OZStrW()),
              OZStrW(L"Audio Files?.wav.mp3.ogg.flac@FLAC?.flac@MP3 Audio?.mp3@Ogg/Vorbis?.ogg@WAV Files?.wav"
                     L"@Media Files?.wav.mp3.ogg.flac"));
    // The lists are passed in, so this holds on any machine. Only the audio, video and media
    // entries follow them; the FLAC, MP3 and Ogg entries stay even when the audio list is just
    // ".wav".
    EXPECT_EQ(OZMediaFiles::OpenFilter(L".wav", L".avi"),
              OZStrW(L"Audio Files?.wav@FLAC?.flac@MP3 Audio?.mp3@Ogg/Vorbis?.ogg@WAV Files?.wav@Video Files?.avi"
                     L"@Media Files?.wav.avi"));
}

TEST_F(TapeDeckState, ThePlayHeadTakesPostsAtTheNextBlock)
{
    OZPlayHead head;
    // Reset reaches the audio side directly: the end is 96000 with no Apply and nothing pending.
    head.Reset(96000);
    EXPECT_EQ(head.IsPending(), 0u);
    EXPECT_EQ(head.AudioEnd(), 96000u);

    head.PostStart(24000);
    head.PostEnd(72000);
    EXPECT_TRUE(head.PostPosition(10));   // before the end: clamped to the start
    EXPECT_EQ(head.IsPending(), 1u);
    EXPECT_EQ(head.Get().nPosition, 24000u);
    EXPECT_EQ(head.AudioStart(), 0u);   // the audio side has not seen it yet
    // False does not mean the post was dropped: 90000 lies past the end, so the position is stored
    // as 72000 and replaces the 24000 still waiting.
    EXPECT_FALSE(head.PostPosition(90000));
    EXPECT_EQ(head.Get().nPosition, 72000u);

    // One Apply takes over start, end and the latest position together; the second finds nothing
    // left and answers 0.
    EXPECT_EQ(head.Apply(), 1u);
    EXPECT_EQ(head.Apply(), 0u);
    EXPECT_EQ(head.IsPending(), 0u);
    EXPECT_EQ(head.AudioStart(), 24000u);
    EXPECT_EQ(head.AudioEnd(), 72000u);
    EXPECT_EQ(head.AudioPosition(), 72000u);
    EXPECT_EQ(head.AudioLength(), 96000u);

    // The range never turns over and never passes the length.
    head.PostStart(80000);
    // A start of 80000 stops at the end, 72000, which leaves an empty range. The last check builds
    // on this: an end of 1000 is held at that start and gives 72000.
    EXPECT_EQ(head.Get().nStart, 72000u);
    head.PostEnd(200000);
    EXPECT_EQ(head.Get().nEnd, 96000u);
    head.PostEnd(1000);
    EXPECT_EQ(head.Get().nEnd, 72000u);
}
