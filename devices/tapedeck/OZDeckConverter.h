#pragma once
// The tape deck's reads of a file whose rate differs from the engine's: the disk thread converts
// the file's frames to the engine's rate as it streams (band-limited sinc interpolation by the
// sample-rate library the export uses), so the file plays at its own pitch and length while the
// audio thread does the same work as for any file.
//
// The deck counts in frames at the engine's rate ("deck frames"); the file's play range and its
// reads are in the file's own frames. Deck frame n lies at file frame n x file rate / engine rate.
//
// Three conversions run: the stream, which goes on from where its last read ended (a read elsewhere
// starts it over), the range's first frames, which go on the same way (they are read in pieces),
// and one-off reads (the frames after the range end), which start over every time. Every
// conversion that starts over first runs a few frames before the place it was asked for (before
// the range start too), from a deck frame that lies on a file frame, so its frames are those of the
// whole file converted in one go: a loop pass starts as the file's material does there, with no
// onset from silence.
//
// The file's play range limits its reads (a read that starts at or past the range end reads
// nothing, positions are kept inside the range): frames before the range start or past its end are
// read with the range opened to them for the while, each where it lies.
//
// Threads: Prepare on the UI thread while the disk thread is stopped (it allocates); Read on the
// disk thread; the rest anywhere once prepared.
#include "audio/OZAudioBlock.h"
#include "audio/files/IAudioFile.h"

#include <cstdint>
#include <vector>

struct SRC_STATE_tag;

class OZDeckConverter
{
public:
    enum eConversion : uint32_t
    {
        kStream = 0,
        kOneOff = 1,
        kStart = 2,
    };

    OZDeckConverter() = default;
    ~OZDeckConverter();
    OZDeckConverter(const OZDeckConverter&) = delete;
    OZDeckConverter& operator=(const OZDeckConverter&) = delete;

    /** [UI thread, disk thread stopped] The file the disk thread reads (null: none) and the engine's
        rate. Takes the conversion's memory when the rates differ (answers whether they do), frees
        it otherwise. arg_nMostFrames: the most deck frames one Read asks for. */
    bool Prepare(WINAL::IAudioFile* arg_piFile, uint32_t arg_nEngineRate, uint32_t arg_nMostFrames);
    /** Whether a file at that rate plays at the engine's: the same rate, or one the conversion
        reaches (at most 256 times lower or higher). */
    static bool Reaches(uint32_t arg_nFileRate, uint32_t arg_nEngineRate);
    /** Whether reads convert. */
    bool Converts() const { return _bConverts; }
    /** The file frame a deck frame lies at (rounded down). */
    uint64_t FileFrameOf(uint64_t arg_nDeckFrame) const;
    /** The deck frames that many file frames last (to the nearest frame). */
    uint64_t DeckFramesOf(uint64_t arg_nFileFrames) const;

    /** [disk thread] That many deck frames from arg_nFrame on, converted, into the two buffers
        (silence where the file has nothing). The file's play range is the deck range's. */
    void Read(eConversion arg_eConversion, uint64_t arg_nFrame, uint32_t arg_nFrames, float* arg_pfLeft,
              float* arg_pfRight);

    /** [disk thread, converting] File frames from arg_nFrame on into the two buffers, whatever the
        play range (silence where the file has none); used by Read. */
    void ReadFile(uint64_t arg_nFrame, uint32_t arg_nFrames, float* arg_pfLeft, float* arg_pfRight);

private:
    enum : uint32_t
    {
        kInputFrames = 1024,    // file frames read at once
        kOutputFrames = 1024,   // deck frames converted per library call
        kPrimeFrames = 64,      // the fewest deck frames a conversion runs before the place asked for
        kAlignMost = 1024,      // the most deck frames it runs earlier still to start on a file frame
    };
    struct CONVERSION
    {
        SRC_STATE_tag* pState = nullptr;
        uint64_t nNext = ~0ull;       // the deck frame its next output is (~0: none)
        uint64_t nFeed = 0;           // the file frame its next input read starts at
        std::vector<float> vfInput;   // interleaved stereo, what the library has not taken
        uint32_t nInputAt = 0;
        uint32_t nInputHeld = 0;
    };
    void _Free();

    WINAL::IAudioFile* _piFile = nullptr;
    bool _bConverts = false;
    uint32_t _nFileRate = 0;
    uint32_t _nEngineRate = 0;
    uint64_t _nFileLength = 0;
    double _fRatio = 1.0;              // engine rate / file rate
    uint32_t _nAlign = 1;              // deck frames between two that lie on a file frame (1: none lies closer)
    uint32_t _nPrime = kPrimeFrames;   // deck frames a conversion runs before the place asked for
    CONVERSION _aConversions[3];
    std::vector<float> _vfOutput;                     // interleaved stereo
    std::vector<float> _vfStageLeft, _vfStageRight;   // one input read
    WINAL::OZAudioBlocks _vScratch;                   // the file's reads
};
