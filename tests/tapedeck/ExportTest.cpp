// The audio export dialog and the deck's export paths: the options it opens with, the summary, the
// worker's progress and result, an export that ends without its last report, a total of 0, abort
// and encode again; the deck reloads only an export that succeeded and otherwise keeps its
// recording embedded. The dialog runs modally: thread timers act inside its loop as a user would.
#include "ExportTestSupport.h"

#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/text/OZString.h"
#include "devices/tapedeck/OZAudioEncode.h"
#include "gui/OZFormGL.h"
#include "gui/controls/OZCaption.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZWheel.h"
#include "gui/OZInputTypes.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

using namespace TapeDeckTest;

namespace {

// Puts a scripted audio file behind a real dialog. A test sets through rFile what the file
// reports, passes its steps to Run, and checks what was recorded once the dialog is gone.
struct Export : public OZFixture
{
    Export()
    {
        OZSettingsStore::SetFilePath(OZAudioEncode::kSkinId, SkinPath(L"forms\\audioencode.xml"));
        auto* pFile = new OZScriptedFile();
        piFile = OZAutoInterface<WINAL::IAudioFile>(pFile);
        // After this Release the reference in piFile keeps the file alive; rFile only borrows it
        // to reach the scripting fields.
        pFile->Release();
        rFile = pFile;
    }
    // Runs the dialog with the script acting inside its loop; answers the dialog's result.
    uint32_t Run(const OZStrW& arg_sPath, std::vector<std::function<bool()>> arg_vSteps)
    {
        // The script has to stand before the constructor, which runs the dialog's loop and comes
        // back only when the dialog has closed. A step that answers false is tried again later;
        // true passes on to the next one.
        OZScript script(std::move(arg_vSteps));
        auto* pDialog = new OZAudioEncode(piFile, arg_sPath);
        EXPECT_TRUE(script.Done());
        const uint32_t nResult = pDialog->Result();
        EXPECT_EQ(pDialog->Handshake(), OZAudioEncode::kIdle);
        pDialog->Release();
        return nResult;
    }
    // Dereferences Running() unchecked, so it is for steps inside the loop; where the dialog may
    // not be up, test Running() first.
    static OZAudioEncode& Dialog() { return *OZAudioEncode::Running(); }
    template <class T> static T* Control(const char* arg_pszName) { return Dialog().GetControl<T>(arg_pszName); }
    static uint64_t SelectedRate()
    {
        // No selection gives 0, which matches none of the expected rates.
        const auto vpItems = Control<OZComboBox>("combo_samplerate")->GetMenu().GetList().GetSelectedItems();
        return vpItems.empty() ? 0 : vpItems.front()->GetData();
    }
    // The groups and the close button are judged together: the button must be back whenever the
    // options are.
    static bool OptionsShown()
    {
        OZControl* pClose = Dialog().Form()->GetFrame().GetCaption()->GetButton(OZCaption::kClose);
        return Control<OZGroup>("group_options")->IsVisible() && !Control<OZGroup>("group_progress")->IsVisible() &&
               pClose && pClose->IsVisible();
    }
    static std::function<bool()> Close()
    {
        return [] {
            Dialog().Form()->Close();
            return true;
        };
    }

    OZAutoInterface<WINAL::IAudioFile> piFile;
    OZScriptedFile* rFile = nullptr;
};

}   // namespace

TEST_F(Export, TheOptionsOpenWithTheFilesRateAndWavTakesNeitherRateNorQuality)
{
    // The list does not offer 12000, so 44100 is selected instead. The capital .WAV expects the
    // ending to be recognised without regard to case, with both controls off but the file's 96000
    // still selected.
    const struct
    {
        uint32_t nRate;
        const wchar_t* pszPath;
        uint64_t nSelected;
        uint32_t bEnabled;
    } aCases[] = {
        {48000, L"C:\\out\\take.ogg", 48000, 1},
        {12000, L"C:\\out\\take.flac", 44100, 1},
        {96000, L"C:\\out\\take.WAV", 96000, 0},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nRate);
        rFile->nRate = c.nRate;
        uint64_t nSelected = 0;
        // 2 is neither on nor off, so a step that never ran cannot pass as either.
        uint32_t bWheel = 2, bCombo = 2;
        bool bOptions = false;
        EXPECT_EQ(Run(c.pszPath, {[&] {
                                      nSelected = SelectedRate();
                                      bWheel = Control<OZWheel>("wheel_quality")->IsEnabled();
                                      bCombo = Control<OZComboBox>("combo_samplerate")->IsEnabled();
                                      bOptions = OptionsShown();
                                      return true;
                                  },
                                  Close()}),
                  0u);
        EXPECT_EQ(nSelected, c.nSelected);
        EXPECT_EQ(bWheel, c.bEnabled);
        EXPECT_EQ(bCombo, c.bEnabled);
        EXPECT_TRUE(bOptions);
        EXPECT_EQ(rFile->nSaves.load(), 0);
    }
    // An empty path shows nothing at all.
    auto* pNone = new OZAudioEncode(piFile, OZStrW());
    // The constructor comes straight back for an empty path, so no script is needed to close it.
    EXPECT_EQ(pNone->Result(), 0u);
    EXPECT_EQ(pNone->Form(), nullptr);
    pNone->Release();
}

TEST_F(Export, TheSummaryNamesTheChoices)
{
    auto* pDialog = new OZAudioEncode(piFile, OZStrW());
    const struct
    {
        float fQuality;
        const wchar_t* pszKey;
    } aCases[] = {{0.0f, L"audioencode_quality_low"},
                  {0.5f, L"audioencode_quality_mlow"},
                  {0.51f, L"audioencode_quality_mhigh"},
                  {1.0f, L"audioencode_quality_high"}};
    // 0.5 still belongs to the lower middle band, 0.51 to the upper. The colon before and the line
    // break after the text pin the whole value, so a name that merely contains another one does
    // not match.
    for (const auto& c : aCases)
        EXPECT_NE(pDialog->Summary(c.fQuality, 44100, 0).find(L": " + OZLoc::Text(c.pszKey) + L"\n"), OZStrW::npos)
            << c.fQuality;
    pDialog->Release();

    auto* pNamed = new OZAudioEncode(piFile, OZStrW());
    const OZStrW sText = pNamed->Summary(1.0f, 22050, 1);
    pNamed->Release();
    EXPECT_NE(sText.find(OZLoc::Text(L"audioencode_samplerate") + L": 22050 " + OZLoc::Text(L"units_hz") + L"\n"),
              OZStrW::npos);
    EXPECT_NE(sText.find(OZLoc::Text(L"audioencode_bitrate") + L": " + OZLoc::Text(L"not_available") + L"\n"),
              OZStrW::npos);
    // The range must close the summary, so its text is compared with the tail; the third argument
    // of 1 picks this text.
    EXPECT_EQ(sText.substr(sText.size() - OZLoc::Text(L"audioencode_range_wa").size()),
              OZLoc::Text(L"audioencode_range_wa"));
}

TEST_F(Export, AnEncodingRunsOnTheWorkerAndEndsWithItsResult)
{
    struct CASE
    {
        const char* pszName;
        std::vector<OZScriptedFile::REPORT> vReports;
        uint32_t nResult;         // 0: the dialog stays open and the test closes it
        const wchar_t* pszText;   // the bar's text at the end
        float fBar;
    };
    // A report is done, total and state: 0 goes on, 6 is success and 2 a failed write, and either
    // of the last two closes the dialog with that result. 10 of 100 shows 10 % and 0.1; 150 of 100
    // shows 150 % while the bar stands at 1. A total of 0 shows 0 % until success makes it 100 %.
    const CASE aCases[] = {
        {"success", {{50, 100, 0}, {100, 100, 6}}, 6, L"100 %", 1.0f},
        {"a failed write reports 2", {{10, 100, 0}, {10, 100, 2}}, 2, L"10 %", 0.1f},
        {"no last report: the options come back", {{30, 100, 0}}, 0, L"30 %", 0.3f},
        {"a total of 0, then done", {{0, 0, 0}, {0, 0, 6}}, 6, L"100 %", 1.0f},
        {"a total of 0, no last report", {{0, 0, 0}}, 0, L"0 %", 0.0f},
        {"beyond the total is not clamped", {{150, 100, 0}}, 0, L"150 %", 1.0f},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        rFile->vReports = c.vReports;
        OZStrW sSummary;
        std::vector<std::function<bool()>> vSteps = {[&] {
            Control<OZWheel>("wheel_quality")->SetValue(0.75f, 0);
            Dialog()._OnEncode();
            // Read in the same step, because a success report closes the dialog and the label goes
            // with it.
            sSummary = Control<OZLabel>("lbl_output")->GetText();
            return true;
        }};
        // Cases with a result close the dialog themselves; a closing step would be left over and
        // fail the Done check in Run.
        if (c.nResult == 0)
        {
            // No last report: the worker ends, the options come back, and the user closes.
            vSteps.push_back([&] {
                // The worker's end is awaited first; only then does Pump let the dialog catch up,
                // and the step repeats until the options show.
                if (Dialog().Handshake() != OZAudioEncode::kIdle)
                    return false;
                Pump();
                return OptionsShown();
            });
            vSteps.push_back(Close());
        }
        const uint32_t nResult = Run(L"C:\\out\\take.ogg", vSteps);
        EXPECT_EQ(nResult, c.nResult);
        EXPECT_NE(sSummary.find(L"take.ogg"), OZStrW::npos);
        EXPECT_FLOAT_EQ(rFile->sOptions.fQuality, 0.75f);
        EXPECT_EQ(rFile->sOptions.nSampleRate, 48000u);
        EXPECT_EQ(rFile->sOptions.nRange, 0u);
        // The controls are gone by now, so the bar is judged by what the scripted file noted.
        EXPECT_EQ(rFile->sBarText, OZStrW(c.pszText));
        EXPECT_FLOAT_EQ(rFile->fBar, c.fBar);
    }
}

// The export converts samples to the rate it is given. A WAV target's rate list is off, and for a
// file at a rate the list does not offer it shows 44100: the export still gets the file's own rate,
// as the samples of a WAV export stay as they are. Other targets get the rate chosen.
TEST_F(Export, AWavTargetExportsAtTheFilesOwnRate)
{
    const struct
    {
        const wchar_t* pszPath;
        uint32_t nExpected;
    } aCases[] = {{L"C:\\out\\take.WAV", 12000}, {L"C:\\out\\take.flac", 44100}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.nExpected);
        rFile->nRate = 12000;
        rFile->vReports = {{100, 100, 6}};
        OZStrW sSummary;
        EXPECT_EQ(Run(c.pszPath, {[&] {
                          Dialog()._OnEncode();
                          sSummary = Control<OZLabel>("lbl_output")->GetText();
                          return true;
                      }}),
                  6u);
        EXPECT_EQ(rFile->sOptions.nSampleRate, c.nExpected);
        // The summary has to name the rate the export really gets: 12000 for the WAV, though the
        // list shows 44100. The colon and spaces keep the number from matching inside a longer
        // one.
        EXPECT_NE(sSummary.find(L": " + OZString::UIntToStr(c.nExpected) + L" "), OZStrW::npos);
    }
}

TEST_F(Export, AbortReturnsToTheOptionsAndEncodeStartsANewWorker)
{
    rFile->vReports.clear();
    // With no reports and this flag set, the export runs on until it is aborted.
    rFile->bForever = true;
    bool bBack = false;
    const uint32_t nResult =
        Run(L"C:\\out\\take.flac", {[&] {
                                        Dialog()._OnEncode();
                                        return true;
                                    },
                                    [&] { return rFile->nSaves.load() == 1; },
                                    [&] {
                                        Dialog()._OnAbort();
                                        // Checked without a return to the loop: _OnAbort itself
                                        // must bring back the options and the idle handshake.
                                        bBack = OptionsShown() && Dialog().Handshake() == OZAudioEncode::kIdle;
                                        // Encode again: a new worker, which this time ends.
                                        rFile->bForever = false;
                                        // 5 of 5 with success lets the second export close the
                                        // dialog, so no closing step follows.
                                        rFile->vReports = {{5, 5, 6}};
                                        Dialog()._OnEncode();
                                        return true;
                                    }});
    EXPECT_TRUE(bBack);
    EXPECT_EQ(rFile->nSaves.load(), 2);
    EXPECT_EQ(nResult, 6u);
}

TEST_F(Export, EscapeOrTheCloseBoxWhileEncodingActAsAbortAndTheDialogStays)
{
    struct CASE
    {
        const char* pszName;
        void (*pfnAsk)();
    };
    const CASE aCases[] = {
        {"Escape", [] { Dialog().Form()->KeyUp(OZKey(VK_ESCAPE, 0), OZModifiers()); }},
        {"the close box", [] { Dialog().Form()->Close(); }},
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        rFile->vReports.clear();
        rFile->bForever = true;
        // The waiting step looks for exactly 1, so the count from the case before has to go.
        rFile->nSaves = 0;
        bool bStayed = false;
        // Should the dialog go with the export still running, its end would wait for the export.
        OZWatchdog watchdog(5000, [this] { rFile->bForever = false; });
        const uint32_t nResult = Run(L"C:\\out\\take.flac", {[&] {
                                                                 Dialog()._OnEncode();
                                                                 return true;
                                                             },
                                                             [&] { return rFile->nSaves.load() == 1; },
                                                             [&] {
                                                                 // During an export Close() acts as an abort and
                                                                 // leaves the dialog up. The closing step after this
                                                                 // one makes the same call with the options back, and
                                                                 // then the dialog really closes with 0.
                                                                 c.pfnAsk();
                                                                 bStayed = Dialog().Form()->IsVisible() &&
                                                                           OptionsShown() &&
                                                                           Dialog().Handshake() == OZAudioEncode::kIdle;
                                                                 return true;
                                                             },
                                                             Close()});
        EXPECT_TRUE(bStayed);
        // Had the watchdog fired, the export could have ended through its flag and not through the
        // abort.
        EXPECT_FALSE(watchdog.bFired.load());
        EXPECT_EQ(nResult, 0u);
    }
}

TEST_F(Export, EncodeStraightAfterAbortIsNotStoppedByTheExportBefore)
{
    // The aborted export takes its time to end: the new one must not meet its last steps.
    rFile->vReports.clear();
    rFile->bForever = true;
    rFile->bLinger = true;
    OZFormGL* pForm = nullptr;
    std::unique_ptr<OZWatchdog> pWatchdog;
    const uint32_t nResult =
        Run(L"C:\\out\\take.flac", {[&] {
                                        Dialog()._OnEncode();
                                        return true;
                                    },
                                    [&] { return rFile->nSaves.load() == 1; },
                                    [&] {
                                        pForm = Dialog().Form();
                                        // Should the new export be stopped, the
                                        // dialog would stay open.
                                        pWatchdog = std::make_unique<OZWatchdog>(5000, [&] { pForm->Close(); });
                                        // Abort and encode follow in one step, with no turn of the
                                        // loop between them, so the lingering export can still be
                                        // on its way out when the second starts.
                                        Dialog()._OnAbort();
                                        rFile->bForever = false;
                                        rFile->vReports = {{5, 5, 6}};
                                        Dialog()._OnEncode();
                                        return true;
                                    }});
    EXPECT_FALSE(pWatchdog && pWatchdog->bFired.load());
    pWatchdog.reset();
    EXPECT_EQ(rFile->nSaves.load(), 2);
    EXPECT_EQ(nResult, 6u);
}

namespace {

// Stands in for the system's file dialogs: it notes what was asked and answers with sAnswer, so
// the test waits for no user.
class OZSaveAnswer : public OZFileSystem::IDialogs, public OZInterface
{
public:
    bool ShowOpen(OPENFILENAMEW&) override { return false; }
    bool ShowSave(OPENFILENAMEW& arg_rOfn) override
    {
        ++nAsked;
        // A filter is a list of texts parted by zero characters; the assignment stops at the first
        // zero, which leaves just the display name.
        sFilter = arg_rOfn.lpstrFilter;
        // Copied before the answer is written, as both use the same buffer.
        sInitial = arg_rOfn.lpstrFile;
        // An empty answer plays a cancelled dialog.
        if (sAnswer.empty())
            return false;
        // wcsncpy fills the rest with zeros, so a short answer leaves nothing of the suggested
        // name behind it.
        wcsncpy(arg_rOfn.lpstrFile, sAnswer.c_str(), arg_rOfn.nMaxFile - 1);
        return true;
    }
    OZStrW ShowBrowse(BROWSEINFOW&) override { return OZStrW(); }

    OZStrW sAnswer;
    OZStrW sInitial;
    std::wstring sFilter;
    int nAsked = 0;
};

}   // namespace

TEST_F(Export, EmbedOffExportsAndReloadsOnlyWhatWasWritten)
{
    auto* pAnswer = new OZSaveAnswer();
    OZAutoInterface<OZSaveAnswer> piAnswer(pAnswer);
    pAnswer->Release();
    // Given as a plain pointer, so piAnswer holds the object until nullptr is set at the end.
    OZFileSystem::SetDialogs(pAnswer);

    // A new recording with something in it.
    const OZTapeDeck::OZState state;
    auto piDeck = Make<OZTapeDeck>(harness, state);
    ASSERT_TRUE(piDeck);
    OZTapeDeck::OZState& rState = piDeck->GetDeckState();
    rState.switchRec.GetControl()->SetValue(1);
    rState.switchPlay.SetValue(1);
    for (int i = 0; i < 20; ++i)
    {
        WINAL::OZAudioBlocks vBlocks = DeviceTest::Pair(480, 0.25f, -0.25f);
        piDeck->Process(vBlocks, DeviceTest::Time(480));
    }
    piDeck->_OnStop();
    // Kept to tell by address, later, whether the deck still holds the same file object.
    WINAL::IAudioFile* pRecording = &rState.File();
    // 20 blocks of 480 frames make 9600.
    ASSERT_EQ(piDeck->GetPlayHead().Get().nLength, 9600u);

    // The written case comes last because it replaces the recording that the others check. The
    // failed cases turn embed on again, so the next SetValue(0) is a change once more.
    const struct
    {
        const char* pszName;
        OZStrW sAnswer;
        bool bReloaded;
    } aCases[] = {
        {"cancelled", OZStrW(), false},
        {"an unwritable target", folder.Path(L"no such folder\\take.wav"), false},
        {"written", folder.Path(L"take.wav"), true},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pszName);
        pAnswer->sAnswer = c.sAnswer;
        // Set up before the switch is moved, since both dialogs run inside SetValue. When the save
        // dialog is cancelled no export dialog comes up and the first step never gets through, so
        // Done is not checked here.
        OZScript script({[] {
                             if (!OZAudioEncode::Running())
                                 return false;
                             Dialog()._OnEncode();
                             return true;
                         },
                         [] {
                             // An export that ended without success leaves the dialog open.
                             if (!OZAudioEncode::Running() || Dialog().Handshake() != OZAudioEncode::kIdle)
                                 return true;
                             Dialog().Form()->Close();
                             return true;
                         }});
        rState.switchEmbed.GetControl()->SetValue(0);
        // The suggestion is noted before the answer is looked at, so this holds for the cancelled
        // case too.
        EXPECT_EQ(pAnswer->sInitial.find(L"TapeDeck "), 0u);
        EXPECT_EQ(pAnswer->sFilter, std::wstring(L"WAV Files (*.wav)"));
        if (!c.bReloaded)
        {
            // The recording stays, embedded.
            EXPECT_EQ(rState.switchEmbed.GetValue(), 1);
            EXPECT_EQ(&rState.File(), pRecording);
            continue;
        }
        // The reload may go on after SetValue returns, so the path and length are read only once
        // it is through.
        ASSERT_TRUE(WaitLoad(*piDeck.PObject()));
        EXPECT_EQ(rState.switchEmbed.GetValue(), 0);
        EXPECT_EQ(rState.File().PathGet(), c.sAnswer);
        // A WAV export keeps the recording's own rate, so the length comes back frame for frame.
        EXPECT_EQ(piDeck->GetPlayHead().Get().nLength, 9600u);
    }
    EXPECT_EQ(pAnswer->nAsked, 3);
    // Taken out before piAnswer lets the object go, or the pointer would outlive it.
    OZFileSystem::SetDialogs(nullptr);
}
