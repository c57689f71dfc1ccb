#pragma once
// The audio file interface. Whatever the format on disk, the program works on one representation: a
// WAV working copy in the application's temporary folder, read and written through IAudioFile.
// Files are opened by a decoder thread (WINAL::AudioFileOpen), created for recording
// (WINAL::AudioFileCreate) and exported with SaveAs; long work reports through IOnAudioProgress.
//
// Threads: a file object is used by one thread at a time. The decoder hands it over through its final
// report (or the wait of AudioFileOpen); afterwards the tape deck reads and writes it on the audio
// thread and sets ranges and positions on the UI thread under its own pause handshake.
#include "audio/OZAudioBlock.h"
#include "core/objects/OZAudioTime.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstdint>

#include "app/OZApplication.h"

class OZImage;   // the GUI's image control, a video frame target

namespace WINAL {

class IAudioFile;

/** The listener of decoding and exporting. Called on the worker's thread; listeners marshal to the
    UI themselves. done and total are in the worker's own unit (frames, bytes or 100-ns units). */
class IOnAudioProgress
{
public:
    enum : uint32_t
    {
        kStateWorking = 0,   // work in progress, no file
        kStateFailed = 2,    // finished, failed or stopped, no file
        kStateDone = 6,      // finished with success (bit 2 finished, bit 4 success)
    };

    /** Answers 0 to stop the work; anything else lets it go on. The file is the finished file object
        in the final report of a successful decode, empty otherwise. */
    virtual uint32_t OnProgress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                                OZAutoInterface<IAudioFile>& arg_rpiFile) = 0;

protected:
    ~IOnAudioProgress() = default;
};

/** Export options, as the export dialog fills them. */
struct EXPORTOPTIONS
{
    uint32_t nSampleRate = 0xFFFFFFFF;   // 0xFFFFFFFF keeps the file's rate; another converts the samples
    float fQuality = 0.5f;               // 0 to 1
    uint32_t nReserved = 0;              // always 0, read by no writer
    uint32_t nRange = 0;                 // non-zero exports only the play range
};
static_assert(sizeof(EXPORTOPTIONS) == 16, "four 32-bit fields");

class IAudioFile : public virtual IInterface
{
public:
    /** Reads the next frames at the play position into the first two blocks (channel 0 and 1; a mono
        file leaves the second alone) and advances the position within the play range. Answers 1
        while the new position lies before the range end, 0 when this read reached it or nothing was
        read. [audio thread] No allocation, no locks. */
    virtual uint32_t Read(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames) = 0;
    /** Writes frames of the two blocks at the play position and advances it, growing the length and
        the range end past the old end. With arg_bReplace 0 (overdub) the stored samples are first
        added into the blocks and the sums written. Answers the bytes written. [audio thread] */
    virtual uint64_t Write(OZAudioBlock& arg_rLeft, OZAudioBlock& arg_rRight, uint32_t arg_nFrames,
                           uint32_t arg_bReplace) = 0;
    virtual uint32_t ChannelsGet() = 0;
    virtual uint32_t SampleRateGet() = 0;
    /** Bits per sample of the working copy, and whether it holds floats. */
    virtual uint32_t BitsGet() = 0;
    virtual bool IsFloat() = 0;
    /** The play range in frames: start <= end <= length. */
    virtual void RangeStartSet(uint64_t arg_nFrame) = 0;
    virtual uint64_t RangeStartGet() = 0;
    virtual void RangeEndSet(uint64_t arg_nFrame) = 0;
    virtual uint64_t RangeEndGet() = 0;
    /** Clamps the play position into the range; true when the requested frame lies before the end. */
    virtual bool PositionSet(uint64_t arg_nFrame) = 0;
    /** Point 0 range start, 1 play position, 2 range end, 3 length, at the file's own rate. */
    virtual OZAudioTime TimeGet(uint32_t arg_nPoint) = 0;
    /** The path the file was opened from, or created for. */
    virtual const OZStrW& PathGet() = 0;
    /** Embeds the audio in an asset container being written and answers the entry's name. UI thread. */
    virtual OZStrW AssetAdd(OZApplication::ASSET& arg_rAsset) = 0;
    /** Exports to the target, the writer chosen by its extension; reports through the listener. Runs
        on the caller's (worker) thread. */
    virtual void SaveAs(const OZStrW& arg_sTarget, const EXPORTOPTIONS& arg_rOptions,
                        IOnAudioProgress* arg_piListener) = 0;
    virtual uint32_t HasVideo() = 0;
    virtual void VideoTargetSet(OZImage* arg_pTarget) = 0;
    /** 1 for every file object. */
    virtual uint32_t StatusGet() = 0;
};

/** Opens a file on a decoder thread, the format chosen by the extension. Without a listener, waits
    and answers the loaded file (empty when it did not load). With a listener, answers empty at once;
    the file arrives in the listener's final report (state 6). Empty path: empty, no thread. The
    decoder holds a reference to arg_piKeep (when given) until it is done: the object that listens
    lives as long as anything may call it, even after its owner stopped waiting for the decoder. */
OZAutoInterface<IAudioFile> AudioFileOpen(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener,
                                          IInterface* arg_piKeep = nullptr);

/** A new recording: a 32-bit float stereo WAV working copy at the rate, its path the given one with
    ".wav" appended. Empty for an empty path or when the working copy cannot be made. */
OZAutoInterface<IAudioFile> AudioFileCreate(const OZStrW& arg_sPath, uint32_t arg_nSampleRate);

/** Whether Media Foundation can be used (probed once, then cached). */
bool IsMediaFoundationAvailable();

}   // namespace WINAL
