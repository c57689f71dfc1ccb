#pragma once
// The common base of every audio file class: ranges and positions, the working-copy path, the source
// file, progress reporting, embedding into an asset container and exporting by extension. The WAV
// class (audio/files/wav/OZAudioFileWAV.h) reads and writes the samples; every other format decodes
// into a WAV working copy and derives from it.
#include "audio/OZWinALObject.h"
#include "audio/files/IAudioFile.h"
#include "core/files/OZFile.h"

#include <atomic>
#include <cstdint>

namespace WINAL {

class OZAudioFile : public IAudioFile, public OZWinALObject
{
public:
    /** Builds the members; the working path is the temp folder + a new GUID + "." + the base name of
        arg_sPath + ".wav". With a source file, the working file is opened on the source's path with
        its access and share mode (open-existing, not delete-on-close): the encoders read the working
        copy of the file they export this way, through a handle of their own. */
    OZAudioFile(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener, const OZFile* arg_pSource);
    ~OZAudioFile() override;
    OZAudioFile(const OZAudioFile&) = delete;
    OZAudioFile& operator=(const OZAudioFile&) = delete;

    // ---- IAudioFile: the base's part ----
    uint32_t ChannelsGet() override;
    uint32_t SampleRateGet() override;
    void RangeStartSet(uint64_t arg_nFrame) override;
    uint64_t RangeStartGet() override { return _nRangeStart.load(std::memory_order_acquire); }
    void RangeEndSet(uint64_t arg_nFrame) override;
    uint64_t RangeEndGet() override { return _nRangeEnd.load(std::memory_order_acquire); }
    bool PositionSet(uint64_t arg_nFrame) override;
    OZAudioTime TimeGet(uint32_t arg_nPoint) override;
    const OZStrW& PathGet() override { return _sPath; }
    OZStrW AssetAdd(OZApplication::ASSET& arg_rAsset) override;
    void SaveAs(const OZStrW& arg_sTarget, const EXPORTOPTIONS& arg_rOptions,
                IOnAudioProgress* arg_piListener) override;
    uint32_t HasVideo() override { return 0; }
    void VideoTargetSet(OZImage* /*arg_pTarget*/) override {}
    uint32_t StatusGet() override { return _nStatus; }

    /** Rewrites the WAV header of a file of this object's working copy (null: the working file); with
        arg_bRange the data size is that of the play range. */
    virtual void HeaderWrite(OZFile* arg_pFile, uint32_t arg_bRange) = 0;

    /** Frames in the working copy and the play position; the tape deck reads them directly. */
    uint64_t LengthGet() const { return _nLength.load(std::memory_order_acquire); }
    uint64_t PositionGet() const { return _nPosition.load(std::memory_order_acquire); }
    /** 1 when the working copy is valid. */
    uint32_t IsLoaded() const { return _bLoaded; }

    /** The base name the working path is made of: the plain file name of arg_sPath
        (OZFileSystem::PlainName) without extension, with everything up to and including the last
        "}." removed. */
    static OZStrW BaseNameGet(const OZStrW& arg_sPath);

protected:
    /** A path (OZFileSystem::IsEntryName) is used as given (flag 0). Any other name names a file
        extracted from the last asset container read that held the name, and gives a copy of the
        reader's own with the flag 1, so that the copy is deleted when it is closed: on a decoder thread
        the copy its opener made for it (see RESOLVED), elsewhere (the UI thread) one made now; the name
        is then the file's entry name. Unknown names give "". (A held take's readers read what their
        opener held for them instead: _HeldFor.) */
    OZStrW _ResolvePath(const OZStrW& arg_sPath, uint32_t& arg_rbDeleteOnClose);
    /** Gives a resolved embedded name back, for the next reader that tries the same file (on the UI
        thread the copy is deleted: that reader makes its own). */
    static void _Unresolve(const OZStrW& arg_sPath, const OZStrW& arg_sResolved);

public:
    /** An embedded name resolved on the opener's (UI) thread, for the decoder thread: the
        container's map belongs to the UI thread and has no lock, and several decoders run at once
        when a project with embedded audio loads. While a thread has one set (ResolvedSet),
        _ResolvePath on it takes the file from here and never looks at the map. */
    struct RESOLVED
    {
        OZStrW sName;
        OZStrW sPath;   // empty once a reader took it
        uint32_t bDeleteOnClose = 0;
        // A held take (ResolvedCopyOf): its bytes, read at a position of this handle's own; how many
        // of them; whether they are a working copy (the reader's own working copy is made of them,
        // and it keeps no source) or a source it shares (a counted reference to the same file); the
        // name a save embeds them under.
        OZFile fileHeld;
        uint64_t nHeldBytes = 0;
        uint32_t bHeldWork = 0;
        OZStrW sHeldEntry;
        bool IsHeld() const { return fileHeld.IsOpen(); }
    };
    /** Makes the reader's own copy of arg_sPath's extracted file now (nothing for a plain path or an
        unknown name): the name matches exactly first, without case only when nothing matches
        exactly, and every reader that names an entry gets it (ASSET::FindFile). */
    static RESOLVED ResolvedTake(const OZStrW& arg_sPath);
    /** What a reader of the frames a file object holds reads, taken now and copied by nobody here:
        the bytes a save would embed (its source's own, shared by a counted reference to the same
        file, or its working copy when written to, through a handle of its own, up to where it ends
        now), so that whoever held the object (a copy, a cut, the undo history) reads them again
        whatever its name names by now. The reader's decoder thread makes its working copy of them.
        The name read by is the one the save would embed them under, but a path stays the name of a
        file read from the disk. Nothing (logged) when they cannot be had. */
    static RESOLVED ResolvedCopyOf(IAudioFile& arg_rFile, const OZStrW& arg_sName);
    /** Deletes a copy that no reader took (the UI thread's, as ResolvedTake), and lets a held take's
        bytes go. */
    static void ResolvedGiveBack(RESOLVED& arg_rResolved);
    /** The calling thread's resolved name, null to end it. */
    static void ResolvedSet(RESOLVED* arg_pResolved);

protected:
    /** The held take (ResolvedCopyOf) this decoder thread's opener took for the name, null when the
        name has none. */
    static const RESOLVED* _HeldFor(const OZStrW& arg_sPath);
    /** Opens the source the name gives, at a position of its own: a held take's shared source (its
        entry name kept), else the file _ResolvePath gives. False when there is none. */
    bool _SourceOpen(const OZStrW& arg_sPath);
    /** Writes a held take's bytes into the file from its position on, reporting progress in bytes
        (state 0) as it goes; false when they ran short, the file took fewer, or the listener stopped
        it. Decoder threads only. */
    bool _HeldCopy(const RESOLVED& arg_rHeld, OZFile& arg_rTarget);
    /** A file of this reader's own in the temp folder holding a held take's bytes, named with the
        extension they say (else their name's), for a reader that opens files by their path; empty
        (logged) when it cannot be made. The caller deletes it. */
    OZStrW _HeldToTemp(const RESOLVED& arg_rHeld);
    /** The name the working copy goes into a container under. */
    OZStrW _WorkEntryName() const;

    /** Reports to the listener; answers 1 without one. A listener answering 0 is forgotten (no further
        reports from this file) and 0 is answered. */
    uint32_t _Progress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                       OZAutoInterface<IAudioFile>& arg_rpiFile);
    uint32_t _Progress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState);
    /** The final report of a decode: state 6 with this file when loaded, else 2 with none. */
    void _ProgressFinal();

    /** Opens another handle on the file arg_rFile is open on, with the same access and share mode:
        work on other threads (export, project save) then never moves the file position that the
        audio thread's reads and writes rely on. */
    static bool _OpenOwnHandle(const OZFile& arg_rFile, OZFile& arg_rOwn);

    /** A new path in the application's temp folder (created when missing): the folder, a new GUID
        and arg_sSuffix. Empty, and logged, while no temp folder is set: a relative path would put
        the file in whatever the current directory is, and would name another file once a file
        dialog changed it. arg_sFor names the file the work is for, in the log. */
    static OZStrW _TempPathNew(const OZStrW& arg_sSuffix, const OZStrW& arg_sFor);

    // Length, position and range cross threads without a handshake: the audio thread grows them
    // while recording, the UI shows them and a project save or an export reads them meanwhile.
    std::atomic<uint64_t> _nLength{0};
    std::atomic<uint64_t> _nPosition{0};
    uint32_t _bLoaded = 0;
    OZAudioBlocks _vBlocks;
    OZFile _fileWork;
    OZFile _fileSource;
    uint64_t _nProgressTotal = 1;
    uint64_t _nProgressDone = 0;
    OZStrW _sPath;
    OZStrW _sWorkPath;
    std::atomic<uint64_t> _nRangeStart{0};
    std::atomic<uint64_t> _nRangeEnd{0};
    IOnAudioProgress* _piProgress = nullptr;
    std::atomic<uint32_t> _bModified{0};   // set on the audio thread, read by the project save
    // The source's own bytes would not reopen as the frames it plays (a WAV header that claims more
    // than the file holds): an embedded copy is the working copy with a header that tells the truth.
    uint32_t _bSourceUnfit = 0;
    uint32_t _nStatus = 1;
    // The name the source's own bytes go into a container under, the same at every save, undo and
    // reopen: the entry they were read from, else the name their first embedding made (empty until
    // then).
    OZStrW _sEntryName;
    // The name the working copy goes under when its own was another take's in a save (empty: its own).
    OZStrW _sWorkEntryName;
    // A working copy made of a held take's working copy: the name those bytes went under, theirs as
    // long as nothing was written into this one.
    OZStrW _sHeldWorkEntry;
};

}   // namespace WINAL
