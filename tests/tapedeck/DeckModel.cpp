/*
 * Works out, frame by frame, what the deck must put out and what a recording leaves behind. The
 * hands' calls change switches at once but only note seeks and limits in _posted, so a block still
 * runs on the old range. Block plays or records from _nPosition and ends in _Intake, which merges
 * the notes, settles a wrapped loop and clamps the head. Rate and Reload rewrite the head directly
 * and drop older posts. Positions count at _nCountRate, the rate Material delivers too.
 */
#include "DeckModel.h"

#include "audio/files/OZResampler.h"
#include "devices/tapedeck/OZDeckConverter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The deck's frames of a fraction of a length: the integer part of length x fraction in 32-bit
// floating point.
uint64_t FramesOf(uint64_t arg_nLength, float arg_fFraction)
{
    // A float holds 24 significant bits, so long lengths round: 16777217 x 1.0 gives 16777216.
    // Rounding can also go up, which is why the callers clamp the result.
    const float fFrames = static_cast<float>(arg_nLength) * arg_fFraction;
    return std::isfinite(fFrames) && fFrames > 0.0f ? static_cast<uint64_t>(fFrames) : 0;
}

uint64_t Within(uint64_t arg_n, uint64_t arg_nLow, uint64_t arg_nHigh)
{
    // The low bound is tested first and wins if the bounds cross: Within(5, 10, 3) is 10.
    return arg_n < arg_nLow ? arg_nLow : (arg_n > arg_nHigh ? arg_nHigh : arg_n);
}

}   // namespace

OZDeckModel::OZDeckModel(std::vector<FRAME> arg_vFile, uint32_t arg_nFileRate, uint32_t arg_nEngineRate,
                         CONVERT arg_fnConvert)
    : _vFile(std::move(arg_vFile)),
      _nFileRate(arg_nFileRate),
      _nEngineRate(arg_nEngineRate),
      _nCountRate(OZDeckConverter::Reaches(arg_nFileRate, arg_nEngineRate) ? arg_nEngineRate : arg_nFileRate),
      _fnConvert(std::move(arg_fnConvert))
{
    _nLength = DeckFramesOf(_vFile.size(), _nFileRate, _nCountRate);
    _nEnd = _nLength;
}

uint64_t OZDeckModel::FileFrameOf(uint64_t arg_nFrame, uint32_t arg_nFileRate, uint32_t arg_nEngineRate)
{
    if (arg_nFileRate == arg_nEngineRate || arg_nFileRate == 0 || arg_nEngineRate == 0)
        return arg_nFrame;
    // Whole multiples of the engine's rate and the rest are scaled apart, which keeps the products
    // small; the result rounds down. Frame 72001 at 48000 for a 44100 file: 1 x 44100 + 24001 x
    // 44100 / 48000 = 44100 + 22050 = 66150.
    return arg_nFrame / arg_nEngineRate * arg_nFileRate +
           arg_nFrame % arg_nEngineRate * arg_nFileRate / arg_nEngineRate;
}

uint64_t OZDeckModel::DeckFramesOf(uint64_t arg_nFileFrames, uint32_t arg_nFileRate, uint32_t arg_nEngineRate)
{
    if (arg_nFileRate == arg_nEngineRate || arg_nFileRate == 0 || arg_nEngineRate == 0)
        return arg_nFileFrames;
    return WINAL::OZResampler::LengthOf(arg_nFileFrames, arg_nFileRate, arg_nEngineRate);
}

// The conversion is made once and kept until a take or a new counting rate clears _bMaterial. The
// reference points into the model, so later calls may change what it shows.
const std::vector<OZDeckModel::FRAME>& OZDeckModel::Material()
{
    if (!Converted())
        return _vFile;
    if (!_bMaterial)
    {
        _vMaterial = _fnConvert(_vFile, _nFileRate, _nCountRate);
        _bMaterial = true;
    }
    return _vMaterial;
}

// ------------------------------------------------------------------ the hands

void OZDeckModel::Seek(uint64_t arg_nFrame)
{
    _posted.bAny = true;
    _posted.bPosition = true;
    // Clamped against posted limits where there are some, so a limit moved earlier between the
    // same two blocks already counts. The last seek wins.
    _posted.nPosition = Within(arg_nFrame, _ViewStart(), _ViewEnd());
}

void OZDeckModel::SeekTo(float arg_fFraction)
{
    Seek(FramesOf(_nLength, arg_fFraction));
}

void OZDeckModel::Limit1(float arg_fFraction)
{
    const uint64_t nEnd = _ViewEnd();
    _posted.bAny = true;
    _posted.bStart = true;
    _posted.nStart = std::min(FramesOf(_nLength, arg_fFraction), nEnd);
}

void OZDeckModel::Limit2(float arg_fFraction)
{
    const uint64_t nStart = _ViewStart();
    _posted.bAny = true;
    _posted.bEnd = true;
    // The end limit cannot pass below the first: with a start of 3000, a quarter of 9600 frames
    // gives 3000, not 2400.
    _posted.nEnd = Within(FramesOf(_nLength, arg_fFraction), nStart, std::max(nStart, _nLength));
}

void OZDeckModel::Stop()
{
    _bPlay = false;
    Record(false);
    // Seek raises the 0 to the first limit when the range starts later.
    Seek(0);
}

void OZDeckModel::Record(bool arg_bOn)
{
    // With the rates apart nothing changes, and _bRec is already off then, since Rate clears it.
    if (_nFileRate == _nEngineRate)
        _bRec = arg_bOn;
}

void OZDeckModel::Rate(uint32_t arg_nEngineRate)
{
    const bool bReach = OZDeckConverter::Reaches(_nFileRate, arg_nEngineRate);
    if (_nFileRate != arg_nEngineRate && _bRec)
    {
        _bPlay = false;
        _bRec = false;
    }
    if (!bReach)
        _bPlay = false;
    // The head as the hands see it, in the file's time.
    const uint64_t anFile[3] = {
        FileFrameOf(_posted.bPosition ? _posted.nPosition : _nPosition, _nFileRate, _nCountRate),
        FileFrameOf(_ViewStart(), _nFileRate, _nCountRate), FileFrameOf(_ViewEnd(), _nFileRate, _nCountRate)};
    // The three places were taken in file time with the posts counted in, before _nCountRate
    // changes; posts kept beyond here would hold frame numbers of the old rate.
    _posted = POSTED();
    const uint32_t nCountRate = bReach ? arg_nEngineRate : _nFileRate;
    _nEngineRate = arg_nEngineRate;
    if (nCountRate != _nCountRate)
    {
        _nCountRate = nCountRate;
        _bMaterial = false;
        _nPosition = DeckFramesOf(anFile[0], _nFileRate, _nCountRate);
        _nStart = DeckFramesOf(anFile[1], _nFileRate, _nCountRate);
        _nEnd = DeckFramesOf(anFile[2], _nFileRate, _nCountRate);
        _nLength = DeckFramesOf(_vFile.size(), _nFileRate, _nCountRate);
        // Converting there and back rounds, so start <= end <= length is restored here.
        _nEnd = std::min(_nEnd, _nLength);
        _nStart = std::min(_nStart, _nEnd);
    }
    _bWrapped = false;
}

void OZDeckModel::Reload()
{
    _posted = POSTED();
    _bTake = _bWrapped = false;
    _nPosition = _nStart = 0;
    _nEnd = _nLength;
    // The load shows the file as a new one: the limits over all of it and a stop, which the head
    // takes over as it takes the hands'.
    Limit1(0.0f);
    Limit2(1.0f);
    Stop();
}

// ------------------------------------------------------------------ the audio side

void OZDeckModel::Block(const std::vector<FRAME>& arg_rvIn, std::vector<FRAME>& arg_rvOut,
                        std::vector<uint64_t>& arg_rvFrom)
{
    const uint64_t nFrames = arg_rvIn.size();
    arg_rvOut = arg_rvIn;
    arg_rvFrom.assign(nFrames, kSilence);
    if (nFrames == 0)
    {
        _Intake();
        return;
    }
    // A file the engine's rate cannot play plays nothing.
    if (Unplayable())
        _bPlay = false;
    const bool bRecording = _bPlay && _bRec;
    // Play switched on since the last block lets a head at the end limit begin again at the first,
    // even with "loop" off.
    const bool bStarted = _bPlay && !_bPlayedLast;
    _bPlayedLast = _bPlay;
    if (_bTake && !bRecording)
        _bTake = false;
    if (bRecording)
    {
        if (!_bTake)
        {
            _bTake = true;
            // Frames from here on are the take's own, and an overdub does not play them back. With
            // 1000 frames and a block of 480 at 900, the output adds stored frames 900 to 999 and
            // the file grows to 1380.
            _nTakeEnd = _nLength;
            _nPosition = Within(_nPosition, _nStart, _nEnd);
        }
        const uint64_t nAt = _nPosition;
        if (_vFile.size() < nAt + nFrames)
            _vFile.resize(nAt + nFrames);
        for (uint64_t i = 0; i < nFrames; ++i)
        {
            FRAME& rStored = _vFile[nAt + i];
            const FRAME& rIn = arg_rvIn[i];
            if (_bOverdub && nAt + i < _nTakeEnd)
            {
                // The output is formed before the stored frame changes; the other way round the
                // input would count twice.
                arg_rvOut[i].fLeft = rIn.fLeft + rStored.fLeft;
                arg_rvOut[i].fRight = rIn.fRight + rStored.fRight;
                arg_rvFrom[i] = nAt + i;
            }
            rStored.fLeft = _bOverdub ? rIn.fLeft + rStored.fLeft : rIn.fLeft;
            rStored.fRight = _bOverdub ? rIn.fRight + rStored.fRight : rIn.fRight;
        }
        _bMaterial = false;
        _nPosition = nAt + nFrames;
        _nLength = std::max(_nLength, _nPosition);
        _nEnd = std::max(_nEnd, _nPosition);
        _Intake();
        return;
    }
    if (_bPlay)
    {
        uint64_t nAt = _nPosition;
        if (nAt < _nStart)
            nAt = _nStart;
        else if (nAt >= _nEnd && (_bLoop || bStarted) && _nStart < _nEnd)
            nAt = _nStart;
        if (nAt < _nEnd)
        {
            const std::vector<FRAME>& rvMaterial = Material();
            for (uint64_t i = 0; i < nFrames; ++i)
            {
                const uint64_t nFrame = nAt + i;
                // The end limit is not tested here, so the block runs on over it; only frames past
                // the length or the material stay plain input marked kSilence.
                if (nFrame >= _nLength || nFrame >= rvMaterial.size())
                    continue;
                arg_rvOut[i].fLeft = arg_rvIn[i].fLeft + rvMaterial[nFrame].fLeft;
                arg_rvOut[i].fRight = arg_rvIn[i].fRight + rvMaterial[nFrame].fRight;
                arg_rvFrom[i] = nFrame;
            }
            // With the end at 1000, a block of 480 from 800 ends at 1280: the head wraps, or
            // stands at 1000 with "play" off. Ending exactly on 1000 counts as reached too.
            if (nAt + nFrames < _nEnd)
                _nPosition = nAt + nFrames;
            else if (_bLoop)
            {
                _bWrapped = true;
                _nWrapFrom = nAt + nFrames;
                _nPosition = _nStart;
            }
            else
            {
                _bPlay = false;
                // Cleared so that "play" pressed again before the next block counts as a start.
                _bPlayedLast = false;
                _nPosition = _nEnd;
            }
        }
        else if (_bLoop)
        {
            // With "loop" on only an empty range comes here; otherwise the head was moved to the
            // first limit above.
            _bWrapped = true;
            _nWrapFrom = nAt + nFrames;
            _nPosition = _nStart;
        }
        else
        {
            _bPlay = false;
            _bPlayedLast = false;
            _nPosition = nAt;
        }
    }
    _Intake();
}

void OZDeckModel::_Intake()
{
    const bool bAny = _posted.bAny;
    uint64_t nStart = _posted.bStart ? _posted.nStart : _nStart;
    uint64_t nEnd = _posted.bEnd ? _posted.nEnd : _nEnd;
    // The end is cut to the length first, then the start to that end, which keeps start <= end <=
    // length.
    nEnd = std::min(nEnd, _nLength);
    nStart = std::min(nStart, nEnd);
    _nStart = nStart;
    _nEnd = nEnd;
    const bool bWrapped = std::exchange(_bWrapped, false);
    const bool bSeek = _posted.bPosition;
    const uint64_t nSeek = _posted.nPosition;
    _posted = POSTED();
    if (_bTake)
    {
        // A take never jumps but by a seek; the range end follows what it wrote.
        if (bSeek)
            _nPosition = Within(nSeek, _nStart, _nEnd);
        _nEnd = std::max(_nEnd, _nPosition);
        return;
    }
    // A seek outranks the wrap. After a wrap with moved limits, a block that ended at 1280 goes on
    // from there if the end is now 2000, but returns to the first limit if it is 1100.
    if (bSeek)
        _nPosition = nSeek;
    else if (bWrapped && bAny)
        _nPosition = _nWrapFrom < _nEnd ? _nWrapFrom : _nStart;
    // A playing head goes on within the limits: at or past the end limit it goes to the first with
    // "loop" on; any head is kept within the limits.
    if (_bPlay && _bLoop && _nPosition >= _nEnd && _nStart < _nEnd && !Unplayable())
        _nPosition = _nStart;
    _nPosition = Within(_nPosition, _nStart, _nEnd);
}

std::string OZDeckModel::Describe() const
{
    return "head " + std::to_string(_nPosition) + " in [" + std::to_string(_nStart) + ", " + std::to_string(_nEnd) +
           ") of " + std::to_string(_nLength) + (_bPlay ? ", play" : "") + (_bLoop ? ", loop" : "") +
           (_bRec ? ", rec" : "") + (_bOverdub ? ", overdub" : "") + ", " + std::to_string(_nEngineRate) + " Hz" +
           (Converted() ? " (converted)" : "") + (Unplayable() ? " (out of reach)" : "");
}
