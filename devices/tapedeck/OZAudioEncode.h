#pragma once
// The audio export dialog: the tape deck asks for the output path first, then builds the dialog,
// which runs modally inside its constructor. The user picks a sample rate and a quality and chooses
// between the whole file and the work area; Encode shows a summary of the choices and runs the
// file's own export (IAudioFile::SaveAs, the writer chosen by the path's extension) on a worker
// thread, with a progress bar and an abort that returns to the options. After the dialog closed
// the deck reads Result: the status of the export's last report (bit 2 finished, bit 4 success),
// 0 when none finished. Only bit 4 means the file was written.
//
// The handshake word between the UI and the worker: 1 idle, 0 encoding, 2 the UI asks to abort
// (answered with 1 by the worker at its next report). Encode stops the worker before, waits for its
// thread to end, and only then arms the word for the new one. Escape and the caption's close box
// act as Abort while an export runs. A worker whose export ends without a last
// report (a target that cannot be written, an extension no writer takes) sets the word to 1
// itself and brings the options back through a post to the UI thread, so the UI never waits for
// an answer that will not come. The worker stores the result before it closes the dialog, and the
// dialog waits for the worker before it goes.
//
// Threads: construction, handlers and the modal loop on the UI thread; OnThread and OnProgress on
// the worker, which takes the choices as Encode read them from the controls, writes the progress
// bar through its thread-safe setters and closes the form (the close posts itself to the UI
// thread).
#include "audio/files/IAudioFile.h"
#include "core/objects/OZWinUIContext.h"
#include "core/threads/OZThread.h"
#include "gui/OZUIPost.h"

#include <atomic>
#include <cstdint>

class OZFormGL;
class OZProgressBar;

class OZAudioEncode : public WINAL::IOnAudioProgress, public OZThread::IOnThread, public OZWinUIContext
{
public:
    // The settings-store id of skins\default\forms\audioencode.xml.
    static constexpr uint32_t kSkinId = 12;

    enum : uint32_t
    {
        kEncoding = 0,
        kIdle = 1,
        kAbort = 2,
    };

    /** The sample rates offered, in order. */
    static const uint32_t kRates[11];

    /** Runs the dialog modally on the file (the deck's own reference) for the path; an empty path
        shows nothing. Made with new and released after: a post on its way may hold it a little
        longer. */
    OZAudioEncode(const OZAutoInterface<WINAL::IAudioFile>& arg_rpiFile, const OZStrW& arg_sPath);
    ~OZAudioEncode() override;
    OZAudioEncode(const OZAudioEncode&) = delete;
    OZAudioEncode& operator=(const OZAudioEncode&) = delete;

    /** The status bits 2 and 4 of the last report of a finished export; 0 when none finished. */
    uint32_t Result() const { return _nResult.load(std::memory_order_acquire); }
    uint32_t Handshake() const { return _nWord.load(std::memory_order_acquire); }
    /** The form while it is shown (tests look at it from inside the modal loop). */
    OZFormGL* Form() const { return _pForm; }
    /** The summary shown while encoding. */
    OZStrW Summary(float arg_fQuality, uint32_t arg_nRate, uint32_t arg_bWorkArea) const;

    // ---- the handlers (UI thread) ----
    void _OnQuality(float arg_fValue);
    void _OnEncode();
    void _OnAbort();
    /** Escape or the caption's close box: while an export runs they abort it and the dialog stays
        (answers 0); otherwise the dialog closes (1). */
    uint32_t _OnCloseAsked();

    // ---- OZThread::IOnThread: the worker ----
    void OnThread(uint64_t arg_nUserValue) override;
    // ---- WINAL::IOnAudioProgress: the worker ----
    uint32_t OnProgress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                        OZAutoInterface<WINAL::IAudioFile>& arg_rpiFile) override;

    /** The dialog being shown now (null for none). UI thread. */
    static OZAudioEncode* Running() { return s_pRunning; }

private:
    void _RunModal();
    OZFormGL* _BindControls();
    /** Stops a worker that runs (the UI waits for its answer); answers whether one ran. */
    bool _StopWorker();
    void _Start();
    /** Waits for the worker thread to end and drops it. */
    void _JoinWorker();
    /** The options view again, with the caption's close button. */
    void _ShowOptions();
    void _ShowCloseButton(uint32_t arg_bVisible);
    static void _OnWorkerGone(IInterface* arg_piSelf);

    static inline OZAudioEncode* s_pRunning = nullptr;

    OZFormGL* _pForm = nullptr;
    OZStrW _sPath;
    OZControlRef<OZProgressBar> _barProgress;
    std::atomic<uint32_t> _nResult{0};
    OZAutoInterface<WINAL::IAudioFile> _piFile;
    std::atomic<uint32_t> _nWord{kIdle};
    OZThread* _pWorker = nullptr;
    WINAL::EXPORTOPTIONS _sOptions;   // the choices at the last Encode, for the worker
    OZUIPost _postWorkerGone{&OZAudioEncode::_OnWorkerGone};
};
