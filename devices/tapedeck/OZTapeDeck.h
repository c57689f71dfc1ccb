#pragma once
// "OZ TapeDeck": records the rack's stereo signal into one audio file, plays the file back into the
// rack (mixed onto the signal that passes through, once or looping between two limits), follows the
// product's transport while its "sync" switch is on, loads any audio or video file the program can
// decode, and keeps a new recording embedded in the project.
//
//     devices/tapedeck/OZTapeDeck.cpp          construction, handlers, transport, menu, blink, death
//     devices/tapedeck/OZTapeDeckPosition.cpp  position, loop limits and time read-outs
//     devices/tapedeck/OZTapeDeckFiles.cpp     new recording, loading, file information, embedding
//     devices/tapedeck/OZTapeDeckState.h/.cpp  the persistent state and its "device" element
//     devices/tapedeck/OZTrackBarEx.h/.cpp     the position bar with its two loop-limit handles
//     devices/tapedeck/OZPlayHead.h/.cpp       the play head the audio side works on
//     devices/tapedeck/OZTapeDeckProcess.cpp   recording and playback on the audio thread
//     devices/tapedeck/OZDeckDisk.h/.cpp       the disk thread with the record and play rings
//     devices/tapedeck/OZTapeDeckExport.cpp    the export dialog's part: embed off and export
//
// Threads. Construction, handlers, the menu, the blink timer and destruction run on the UI thread.
// The play head (position, range, length) lives in atomics of the deck's own: the UI posts its
// seeks and limits into the head's mailbox and the audio side takes them at its next block. The
// decoder's progress reports (its own thread) only set the progress bar's value and text; the
// finished file is handed over through a one-slot mailbox and a post to the UI thread, which swaps
// it in: the audio-side pointer changes under the audio layer's Lock, and the old file is released
// on the UI thread afterwards. The decoder never takes the UI lock and never waits for the UI.
// The decode handshake word: 1 no decode, 0 a decode runs, 2 the UI asks it to stop.
//
// The audio thread never touches the file: it records into the disk thread's record ring and plays
// from its play ring (OZDeckDisk), and sets "play" and the read-outs through their atomic setters;
// the switches' handlers and the blink then run on the UI thread. A file swap drains the record
// ring, stops the disk thread, exchanges the file under the audio layer's Lock, starts the disk
// thread again and releases the old file, all on the UI thread.
#include "audio/files/IAudioFile.h"
#include "audio/files/OZAudioFile.h"
#include "core/threads/OZTimer.h"
#include "devices/OZDeviceFrame.h"
#include "devices/tapedeck/OZDeckDisk.h"
#include "devices/tapedeck/OZPlayHead.h"
#include "gui/OZUIPost.h"
#include "rack/device/OZDeviceOZ.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

class OZButtonSwitch;
class OZGroup;
class OZImage;
class OZLabel;
class OZProgressBar;
class OZSSEG;
class OZWheel;

class OZTapeDeck : public OZDeviceOZ, public OZTimer::IOnTimer, public WINAL::IOnAudioProgress
{
public:
    class OZState;        // devices/tapedeck/OZTapeDeckState.h
    class OZTrackBarEx;   // devices/tapedeck/OZTrackBarEx.h

    // The settings-store id of skins\default\devices\tapedeck.xml.
    static constexpr uint32_t kSkinId = 22;
    // The frames of the deck's own playback blocks.
    static constexpr uint32_t kBlockFrames = 16384;
    // How long a wait for the disk to write a recording lasts once the disk writes nothing.
    static constexpr uint32_t kDrainStallMs = 5000;
    // How long a stop waits for a decoder to answer before it gives the decoder up.
    static constexpr uint32_t kDecodeStopMs = 3000;

    // Which output side a selector wheel sets.
    enum eSelector : uint32_t
    {
        kSelectorL = 0,
        kSelectorR = 1,
    };

    // The decode handshake word.
    enum : uint32_t
    {
        kDecodeRunning = 0,
        kDecodeIdle = 1,
        kDecodeStop = 2,
    };

    static OZStrW GetDisplayName();
    /** "TapeDeck " + the date ("dd-MM-yy", the user's locale) + the time (" HH-mm-ss", 24-hour
        clock): the name of a recording started at that moment. */
    static OZStrW _NewRecordingName(const SYSTEMTIME& arg_rsTime);
    /** The file name of the path with the prefix of working copies and embedded entries (a braced
        GUID and a ".") removed: everything after the last "}." that starts before the last ".". */
    static OZStrW _TitleFromPath(const OZStrW& arg_sPath);

    OZTapeDeck(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
               const IDevice::EVENTS* arg_pEvents);
    ~OZTapeDeck() override;

    // ---- IDevice ----
    /** [audio thread] Takes the UI's posted play head over; the rack's signal passes on. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime) override;
    // The transport: followed only while "sync" is on.
    void Play(uint32_t arg_bPlay) override;
    void Stop() override;
    void Record(uint32_t arg_bRecord) override;
    /** Also the "sync" switch's handler: sets the switch and refreshes the transport's total. */
    void Sync(uint32_t arg_bSync) override;
    /** With "loop" on the position wraps by the length (not for a length of 0). */
    void Seek(uint64_t arg_nPosition) override;
    /** With "sync" on the length at the engine's rate; else all zero. */
    void GetTimes(OZAudioTime& arg_rTime) override;

    // ---- OZDevice ----
    /** The device menu and the export item (enabled while the deck holds a file). */
    OZMenu* _OnPopupMenu() override;
    void OnEngineSwitch(const OZAudioEngine& arg_rEngine) override;
    /** The engine's rate changed: a file at another rate is converted from now on; the head keeps
        its place in the file's time. */
    void SampleRateSet(uint32_t arg_nRate) override;

    // ---- OZTimer::IOnTimer: one step of the record blink ----
    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;
    // ---- WINAL::IOnAudioProgress: [decoder thread] a load's progress ----
    uint32_t OnProgress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                        OZAutoInterface<WINAL::IAudioFile>& arg_rpiFile) override;

    // ---- position and limits (OZTapeDeckPosition.cpp), UI thread ----
    /** Sets the play position (kept within the range) and shows it. */
    void _SetPosition(uint64_t arg_nFrame);
    /** Shows one time: 0 range start, 1 position, 2 range end, 3 length (2 and 3 also refresh the
        transport's total). */
    void _ShowTime(uint32_t arg_nPoint);
    void _OnPosition(float arg_fValue);
    void _OnLimit1(float arg_fValue);
    void _OnLimit2(float arg_fValue);

    // ---- files (OZTapeDeckFiles.cpp), UI thread ----
    /** Stops a running load and starts a new, empty, embedded recording. */
    void _NewRecordingName();
    /** Loads the file in the background; without a path asks for one first. */
    void _OpenDialog(const OZStrW& arg_sPath);
    /** Loads the frames the file object holds (its decoder makes the working copy), under the name a
        save gives them (by the name when they cannot be held; a recording without a name then starts
        a new one). */
    void _OpenHeld(WINAL::IAudioFile& arg_rFile, const OZStrW& arg_sName);
    void _ShowFileInfo();
    void _AttachVideo();
    /** Makes the file (null: the null file) the state's and the audio side's: the record ring
        drained, the disk thread stopped, the pointer exchanged under the audio layer's Lock, the
        disk thread started on the new file, the previous one released here. False (nothing
        changed, logged) when the disk stopped writing what was recorded into the old file. */
    bool _SwapFile(const OZAutoInterface<WINAL::IAudioFile>& arg_piFile);
    void _OnEmbed(int arg_nValue);

    // ---- handlers, UI thread ----
    void _OnPlay(int arg_nValue);
    /** The project counts as changed while "play" is on (Actions::RunStart, RunStop). */
    void _FollowRunning();
    void _OnRecord(int arg_nValue);
    void _OnStop();
    void _OnOutput(float arg_fValue, eSelector arg_eSelector);

    // ---- access ----
    OZState& GetDeckState();
    OZTrackBarEx* GetPositionBar() const { return _pBar; }
    OZPlayHead& GetPlayHead() { return _head; }
    /** The file the audio side works on (the state's null file while there is none). */
    WINAL::IAudioFile* GetAudioFile() const { return _pAudioFile; }
    uint32_t GetHandshake() const { return _nHandshake.load(std::memory_order_acquire); }
    /** 1 while a finished load waits for the UI thread to take it over. */
    uint32_t IsLoadPending() const { return _piLoaded->bDone.load(std::memory_order_acquire); }
    const OZTimer& GetBlinkTimer() const { return _timerBlink; }
    const WINAL::OZAudioBlocks& GetOwnBlocks() const { return _vOwnBlocks; }
    OZDeckDisk& GetDisk() { return _disk; }
    /** [UI thread] Waits until everything recorded so far is in the file (as long as the disk
        keeps writing; false once it wrote nothing for that long), and gives the file the play range
        the UI shows: exports and saves read it afterwards. */
    bool DrainToFile(uint32_t arg_nStallMs = kDrainStallMs);
    /** The bytes of streaming memory (rings and the disk's buffers) the deck holds. */
    size_t StreamingBytes() const;
    /** Exports the file to the path through the export dialog; answers whether the export finished
        with success. UI thread. */
    uint32_t _ExportTo(const OZStrW& arg_sPath);

    /** The device element; the recording so far reaches the file first. */
    void SaveXml(OZXmlElement& arg_rElement) override;
    /** The device file; the recording so far reaches the file first. */
    bool SaveToFile(const OZStrW& arg_sPath) override;

private:
    // A load's end, handed from the decoder thread to the UI thread by a post. Counted: a post on
    // its way keeps it (and its OZUIPost) alive after the deck died, and then finds no deck.
    class OZLoadEnd : public OZInterface
    {
    public:
        explicit OZLoadEnd(OZTapeDeck* arg_pDeck) : pDeck(arg_pDeck) {}
        ~OZLoadEnd() override;
        OZLoadEnd(const OZLoadEnd&) = delete;
        OZLoadEnd& operator=(const OZLoadEnd&) = delete;

        OZTapeDeck* pDeck;                                 // UI thread; null once the deck died
        std::atomic<WINAL::IAudioFile*> piFile{nullptr};   // one reference, or null for a failed load
        std::atomic<uint32_t> nSerial{0};                  // the load it ends
        std::atomic<uint32_t> bDone{0};
        // The engine's rate the load makes streaming memory for, on its own thread (0: the deck
        // has enough), and that memory: made beside the UI thread, which only swaps it in.
        std::atomic<uint32_t> nMemoryRate{0};
        std::atomic<OZDeckDisk::OZMemory*> pMemory{nullptr};
        /** The memory a load made, taken out of the slot (null: none). */
        std::unique_ptr<OZDeckDisk::OZMemory> TakeMemory()
        {
            return std::unique_ptr<OZDeckDisk::OZMemory>(pMemory.exchange(nullptr, std::memory_order_acq_rel));
        }
        OZUIPost post{&OZLoadEnd::_OnPosted};

    private:
        static void _OnPosted(IInterface* arg_piSelf);
    };

    // What one decode reports to. The decoder holds it until it is done, so that a deck that gave
    // its decoder up leaves nothing behind that the decoder could call into.
    class OZDecodeRelay : public OZInterface, public WINAL::IOnAudioProgress
    {
    public:
        explicit OZDecodeRelay(OZTapeDeck* arg_pDeck) : _pDeck(arg_pDeck) {}

        // [decoder thread] Passes the report on to the deck while attached; answers 0 (stop) after.
        uint32_t OnProgress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                            OZAutoInterface<WINAL::IAudioFile>& arg_rpiFile) override;
        /** [UI thread] The decoder reaches the deck no more. Waits only for a report already inside
            the deck, which neither blocks nor waits. */
        void Detach();

    private:
        enum : uint32_t
        {
            kAttached = 0,
            kInside = 1,
            kDetached = 2,
        };
        OZTapeDeck* const _pDeck;
        std::atomic<uint32_t> _nState{kAttached};
    };

    // A refused disk write, handed from the disk thread to the UI thread (counted, as OZLoadEnd).
    class OZDiskNotice : public OZInterface
    {
    public:
        explicit OZDiskNotice(OZTapeDeck* arg_pDeck) : pDeck(arg_pDeck) {}
        OZTapeDeck* pDeck;   // UI thread; null once the deck died
        OZUIPost post{&OZDiskNotice::_OnPosted};
        static void Request(void* arg_pSelf);

    private:
        static void _OnPosted(IInterface* arg_piSelf);
    };

    // The deck came up stopped and disarmed though its state said it played or recorded, as a project
    // saved meanwhile says: what the deck writes now differs from where its state came from. Posted,
    // so that the change counts once the load that built the deck is over.
    class OZStoppedNotice : public OZInterface
    {
    public:
        OZUIPost post{&OZStoppedNotice::_OnPosted};

    private:
        static void _OnPosted(IInterface* arg_piSelf);
    };

    /** [audio thread] Takes the UI's seeks and limits over and tells the disk what they change. */
    void _ApplyHead();
    void _ProcessPiece(float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames);
    /** [audio thread] Shows the position (and, recording, the length) on the deck's read-outs. */
    void _ShowAudioTimes(uint64_t arg_nPosition, uint64_t arg_nLength, uint32_t arg_bRecording);
    /** [UI thread] Logs the frames played as silence and dropped since the last time. */
    void _LogMisses();
    /** [UI thread] A recording moved the range end: limit 2 and the end read-outs follow. */
    void _ShowRecordedRange();
    /** [UI thread] The disk refused a write: the recording ends. */
    void _OnWriteRefused();
    /** [UI thread] Drains the disk and stops its thread; between two blocks hands the audio side
        the file (when given), the head at the engine's rate, the streaming memory the deck needs now
        (a file with frames, or "rec" on) and restarted rings; starts the thread again. False (nothing
        changed, logged) when the disk stopped writing. */
    bool _Restart(const OZAutoInterface<WINAL::IAudioFile>* arg_ppiFile);
    /** [UI thread] Takes or gives back the streaming memory when the deck's need changed. */
    void _UpdateMemory();
    /** [UI thread] "rec" is enabled for a file that records at the engine's rate. */
    void _ShowRecordable();
    /** [UI thread] The recording the disk could not write all of: logged, and the text a save fails with. */
    OZStrW _Unwritten();
    void _OnRecThreshold(float arg_fValue);
    void _OnEcho(float arg_fValue);
    void _OnSwitchEcho(int arg_nValue);
    void _OnSync(int arg_nValue);
    void _OnOpen();
    void _OnNew();
    void _OnExport();
    void _InitOutputs();
    void _ShowSeparator();
    void _StopBlink();
    /** Asks a running decode to stop and waits until it did, at most kDecodeStopMs: a decoder that
        has not answered by then is given up (logged, and named in the load's message) and left to
        end by itself. The word is 1 afterwards, and no decoder reaches the deck any more. */
    void _StopDecode();
    /** [UI thread] Starts the background load of the path, or of the reader's copy made for it. */
    void _StartLoad(const OZStrW& arg_sPath, WINAL::OZAudioFile::RESOLVED* arg_psCopy);
    /** [UI thread] The posted end of a load. */
    void _OnLoadDone();
    /** The window of the panel's top form, for dialogs. */
    HWND _OwnerWindow() const;
    uint32_t _SampleRate() const;

    // The file the audio side works on: the state's file or its null file; changed under Lock.
    WINAL::IAudioFile* _pAudioFile = nullptr;
    OZAutoInterface<WINAL::IAudioFile> _piAudioFile;   // the reference behind it (none for the null file)

    OZControlRef<OZSSEG> _ssegMin, _ssegSec, _ssegMsec;
    OZControlRef<OZSSEG> _ssegBeginMin, _ssegBeginSec, _ssegBeginMsec;
    OZControlRef<OZSSEG> _ssegEndMin, _ssegEndSec, _ssegEndMsec;
    OZControlRef<OZSSEG> _ssegThresholdInt, _ssegThresholdFlt;
    OZControlRef<OZProgressBar> _barProgress;
    OZControlRef<OZGroup> _groupNormal, _groupDecode;
    OZControlRef<OZLabel> _lblTitle, _lblDecode;
    OZControlRef<OZSSEG> _ssegOutL, _ssegOutR;
    OZControlRef<OZWheel> _wheelOutL, _wheelOutR;
    OZControlRef<OZImage> _imgSeparator;

    OZTimer _timerBlink;
    // The skin's two pictures of the "rec" switch's on-state icon, restored when the blink stops.
    OZStrW _asBlink[2];
    WINAL::OZAudioBlocks _vOwnBlocks;
    std::atomic<uint32_t> _nHandshake{kDecodeIdle};

    OZTrackBarEx* _pBar = nullptr;   // a child of "tapetrans": its child list holds the reference
    OZPlayHead _head;
    OZDeckDisk _disk{_head};
    OZAutoInterface<OZDiskNotice> _piNotice;
    // The engine's rate the play head counts in (0: none yet).
    uint32_t _nHeadRate = 0;
    // The file's channel count, for the audio side.
    std::atomic<uint32_t> _nChannels{0};
    // 1 while the engine's rate is beyond the converter's reach for the file: it does not play.
    std::atomic<uint32_t> _bOutOfReach{0};
    // The audio side's recording: whether one runs, its take number, and where the earlier take
    // ended when it started (an overdub adds nothing after it).
    uint32_t _bRecording = 0;
    uint32_t _nTake = 0;
    uint64_t _nOldTakeEnd = 0;
    // The last piece played (audio thread): play that comes on at the range end starts it over.
    uint32_t _bPlayedLast = 0;
    // The last block reached the range end with "loop" on, and where it ended (audio thread).
    uint32_t _bWrapped = 0;
    uint64_t _nWrapFrom = 0;
    // What _LogMisses reported last.
    uint64_t _nMissedLogged = 0;
    uint64_t _nDroppedLogged = 0;

    OZAutoInterface<OZLoadEnd> _piLoaded;
    OZAutoInterface<OZStoppedNotice> _piStopped;   // made when the state said it ran
    // Streaming memory a load made on its own thread: the next _Restart that needs memory takes it
    // if it holds enough for the rate, instead of making its own.
    std::unique_ptr<OZDeckDisk::OZMemory> _pLoadMemory;
    OZAutoInterface<OZDecodeRelay> _piDecode;   // the running decode's, until it is stopped
    OZStrW _sLoading;                           // the path of the last load started
    // The project load that started the running decode gathers its failure (0: the deck tells itself).
    uint32_t _nReportTicket = 0;
    std::atomic<uint32_t> _nLoadSerial{0};
    // The saved limits and position of a deck built from a file, applied when its first load ends
    // (any other load's end is a change the next save writes).
    uint32_t _bApplySaved = 0;
    // The deck is counted among the parts of the project that run (_FollowRunning).
    uint32_t _bRunCounted = 0;
    float _fSavedBegin = 0.0f, _fSavedEnd = 1.0f, _fSavedPos = 0.0f;

    OZDeviceFrame::OZSubscriptions _subscriptions;
};
