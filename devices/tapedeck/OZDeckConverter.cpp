#include "devices/tapedeck/OZDeckConverter.h"

#include "audio/files/OZResampler.h"
#include "core/log/OZLog.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

namespace {

// The input given to the library beyond what the frames asked for need: its filter looks that far
// ahead (more when it narrows the band to lower the rate).
uint32_t LookAhead(double arg_fRatio)
{
    return static_cast<uint32_t>(std::ceil(96.0 / std::min(arg_fRatio, 1.0))) + 8;
}

}   // namespace

OZDeckConverter::~OZDeckConverter()
{
    _Free();
}

void OZDeckConverter::_Free()
{
    for (CONVERSION& r : _aConversions)
    {
        if (r.pState)
            src_delete(r.pState);
        r = CONVERSION();
    }
    _vfOutput = std::vector<float>();
    _vfStageLeft = std::vector<float>();
    _vfStageRight = std::vector<float>();
    _vScratch = WINAL::OZAudioBlocks();
}

bool OZDeckConverter::Prepare(WINAL::IAudioFile* arg_piFile, uint32_t arg_nEngineRate, uint32_t arg_nMostFrames)
{
    _piFile = arg_piFile;
    _nFileRate = arg_piFile ? arg_piFile->SampleRateGet() : 0;
    _nEngineRate = arg_nEngineRate;
    _nFileLength = arg_piFile ? arg_piFile->TimeGet(3).nSamples : 0;
    const bool bConverts = _nFileRate != 0 && _nEngineRate != 0 && _nFileRate != _nEngineRate;
    _fRatio = bConverts ? static_cast<double>(_nEngineRate) / _nFileRate : 1.0;
    _Free();
    _bConverts = false;
    if (!bConverts)
        return false;
    if (!src_is_valid_ratio(_fRatio))
    {
        OZLog::Write(0,
                     L"Can't play \"" + arg_piFile->PathGet() + L"\" at " + std::to_wstring(_nEngineRate) +
                         L" Hz: it is at " + std::to_wstring(_nFileRate) + L" Hz",
                     L"OZDeckConverter::Prepare", __LINE__, OZLog::kError);
        return false;
    }
    for (CONVERSION& r : _aConversions)
    {
        int nError = 0;
        r.pState = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &nError);
        if (!r.pState)
        {
            _Free();
            return false;
        }
        r.vfInput.assign(2u * kInputFrames, 0.0f);
    }
    // Deck frame n lies on a file frame when n is a multiple of this: a conversion started there
    // has the phase of one started at the file's first frame.
    const uint32_t nAlign = _nEngineRate / std::gcd(_nEngineRate, _nFileRate);
    _nAlign = nAlign <= kAlignMost ? nAlign : 1;
    // The filter must have heard as many file frames as it looks at before the first frame it
    // gives: many deck frames when the rate rises far.
    _nPrime = std::max<uint32_t>(kPrimeFrames, static_cast<uint32_t>(std::ceil(LookAhead(_fRatio) * _fRatio)));
    _vfOutput.assign(2u * kOutputFrames, 0.0f);
    _vfStageLeft.assign(kInputFrames, 0.0f);
    _vfStageRight.assign(kInputFrames, 0.0f);
    // The longest read: from just before the range end to what the last conversion looks at.
    const double fFrames = (arg_nMostFrames + _nPrime + kAlignMost) / _fRatio;
    const uint32_t nScratch = static_cast<uint32_t>(std::ceil(fFrames)) + 2 * LookAhead(_fRatio) + kInputFrames + 16;
    WINAL::OZAudioBlocksResize(_vScratch, 2, nScratch);
    _bConverts = true;
    return true;
}

bool OZDeckConverter::Reaches(uint32_t arg_nFileRate, uint32_t arg_nEngineRate)
{
    if (arg_nFileRate == arg_nEngineRate || arg_nFileRate == 0 || arg_nEngineRate == 0)
        return true;
    return src_is_valid_ratio(static_cast<double>(arg_nEngineRate) / arg_nFileRate) != 0;
}

uint64_t OZDeckConverter::FileFrameOf(uint64_t arg_nDeckFrame) const
{
    if (!_bConverts)
        return arg_nDeckFrame;
    // In two parts, so that no product leaves 64 bits.
    const uint64_t nWhole = arg_nDeckFrame / _nEngineRate * _nFileRate;
    const uint64_t nRest = arg_nDeckFrame % _nEngineRate;
    return nWhole + nRest * _nFileRate / _nEngineRate;
}

uint64_t OZDeckConverter::DeckFramesOf(uint64_t arg_nFileFrames) const
{
    if (!_bConverts)
        return arg_nFileFrames;
    return WINAL::OZResampler::LengthOf(arg_nFileFrames, _nFileRate, _nEngineRate);
}

void OZDeckConverter::ReadFile(uint64_t arg_nFrame, uint32_t arg_nFrames, float* arg_pfLeft, float* arg_pfRight)
{
    std::memset(arg_pfLeft, 0, arg_nFrames * sizeof(float));
    std::memset(arg_pfRight, 0, arg_nFrames * sizeof(float));
    WINAL::IAudioFile& rFile = *_piFile;
    const uint64_t nRangeStart = rFile.RangeStartGet();
    const uint64_t nRangeEnd = rFile.RangeEndGet();
    if (_vScratch.empty() || arg_nFrame >= _nFileLength)
        return;
    if (nRangeEnd <= nRangeStart)
    {
        // A deck range shorter than one file frame holds none of the file's: its frames are read
        // with the range opened by a frame for the while, as those of any other range.
        if (nRangeStart >= _nFileLength)
            return;
        rFile.RangeEndSet(nRangeStart + 1);
        ReadFile(arg_nFrame, arg_nFrames, arg_pfLeft, arg_pfRight);
        rFile.RangeEndSet(nRangeEnd);
        return;
    }
    float* pfLeft = _vScratch[0].Samples();
    float* pfRight = _vScratch[1].Samples();
    if (arg_nFrames > _vScratch[0].Frames())
        return;
    // The file reads only from inside its range, on past its end: the frames a conversion hears
    // before the range start, and those past its end (the frames after it, the filter's look-ahead,
    // the range's first frames running on past a range shorter than they are), are read where they
    // lie with the range opened to them for the while. Read from just before the end, a piece far
    // past it would cost all the frames between, read again for every piece.
    const bool bBefore = arg_nFrame < nRangeStart;
    const bool bPast = arg_nFrame >= nRangeEnd;
    std::memset(pfLeft, 0, arg_nFrames * sizeof(float));
    std::memset(pfRight, 0, arg_nFrames * sizeof(float));
    if (bBefore)
        rFile.RangeStartSet(arg_nFrame);
    if (bPast)
        rFile.RangeEndSet(arg_nFrame + arg_nFrames);
    rFile.PositionSet(arg_nFrame);
    rFile.Read(_vScratch, arg_nFrames);
    if (bPast)
        rFile.RangeEndSet(nRangeEnd);
    if (bBefore)
        rFile.RangeStartSet(nRangeStart);
    std::memcpy(arg_pfLeft, pfLeft, arg_nFrames * sizeof(float));
    std::memcpy(arg_pfRight, pfRight, arg_nFrames * sizeof(float));
}

void OZDeckConverter::Read(eConversion arg_eConversion, uint64_t arg_nFrame, uint32_t arg_nFrames, float* arg_pfLeft,
                           float* arg_pfRight)
{
    CONVERSION& r = _aConversions[arg_eConversion];
    uint32_t nDiscard = 0;
    if (r.nNext != arg_nFrame)
    {
        // Starts over a few frames early, so the filter has heard what went before, on a deck frame
        // that lies on a file frame, so it converts as the whole file's conversion does.
        src_reset(r.pState);
        uint64_t nFirst = arg_nFrame > _nPrime ? arg_nFrame - _nPrime : 0;
        nFirst -= nFirst % _nAlign;
        nDiscard = static_cast<uint32_t>(arg_nFrame - nFirst);
        r.nFeed = FileFrameOf(nFirst);
        r.nInputAt = 0;
        r.nInputHeld = 0;
    }
    const uint32_t nLookAhead = LookAhead(_fRatio);
    uint32_t nDone = 0;   // frames out, the discarded ones included
    const uint32_t nWanted = arg_nFrames + nDiscard;
    while (nDone < nWanted)
    {
        if (r.nInputHeld == 0)
        {
            ReadFile(r.nFeed, kInputFrames, _vfStageLeft.data(), _vfStageRight.data());
            for (uint32_t i = 0; i < kInputFrames; ++i)
            {
                r.vfInput[2 * i] = _vfStageLeft[i];
                r.vfInput[2 * i + 1] = _vfStageRight[i];
            }
            r.nFeed += kInputFrames;
            r.nInputAt = 0;
            r.nInputHeld = kInputFrames;
        }
        const uint32_t nOut = std::min<uint32_t>(nWanted - nDone, kOutputFrames);
        // Only the input these frames need, and the filter's look-ahead: the reads stay close to
        // the range end.
        const uint32_t nNeed = static_cast<uint32_t>(std::ceil(nOut / _fRatio)) + nLookAhead;
        SRC_DATA sData = {};
        sData.data_in = r.vfInput.data() + 2u * r.nInputAt;
        sData.input_frames = static_cast<long>(std::min(r.nInputHeld, nNeed));
        sData.data_out = _vfOutput.data();
        sData.output_frames = static_cast<long>(nOut);
        sData.src_ratio = _fRatio;
        if (src_process(r.pState, &sData) != 0)
            break;
        r.nInputAt += static_cast<uint32_t>(sData.input_frames_used);
        r.nInputHeld -= static_cast<uint32_t>(sData.input_frames_used);
        const uint32_t nGot = static_cast<uint32_t>(sData.output_frames_gen);
        for (uint32_t i = 0; i < nGot; ++i, ++nDone)
        {
            if (nDone < nDiscard)
                continue;
            arg_pfLeft[nDone - nDiscard] = _vfOutput[2 * i];
            arg_pfRight[nDone - nDiscard] = _vfOutput[2 * i + 1];
        }
        if (nGot == 0 && sData.input_frames_used == 0 && r.nInputHeld != 0)
            break;   // the library took nothing and gave nothing: never expected
    }
    if (nDone < nWanted)
    {
        // Silence for what did not come; the next read starts over.
        const uint32_t nFrom = nDone > nDiscard ? nDone - nDiscard : 0;
        std::memset(arg_pfLeft + nFrom, 0, (arg_nFrames - nFrom) * sizeof(float));
        std::memset(arg_pfRight + nFrom, 0, (arg_nFrames - nFrom) * sizeof(float));
        r.nNext = ~0ull;
        return;
    }
    r.nNext = arg_nFrame + arg_nFrames;
}
