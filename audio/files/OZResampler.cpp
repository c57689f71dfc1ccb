/*
 * Runs float frames through the sample-rate library's streaming converter and holds the result to
 * a length worked out beforehand. Begin makes the converter and fixes that length; Push then feeds
 * it block by block, and what comes out passes through _Hand, which counts the frames and cuts
 * those past the length. The Push marked as last also drains the converter and fills any shortfall
 * with silence.
 */
#include "audio/files/OZResampler.h"

#include "core/log/OZLog.h"

#include <samplerate.h>

#include <algorithm>
#include <string>

namespace WINAL {

OZResampler::~OZResampler()
{
    if (_pState)
        src_delete(_pState);
}

uint64_t OZResampler::LengthOf(uint64_t arg_nFrames, uint32_t arg_nRateIn, uint32_t arg_nRateOut)
{
    if (arg_nRateIn == 0)
        return 0;
    // In two parts, so that no product leaves 64 bits.
    const uint64_t nWhole = arg_nFrames / arg_nRateIn * arg_nRateOut;
    const uint64_t nRest = arg_nFrames % arg_nRateIn;
    // Half the divisor is added so that the division rounds to nearest: 100 frames from 44100 to
    // 48000 Hz give (4800000 + 22050) / 44100 = 109, the exact value being 108.84.
    return nWhole + (nRest * arg_nRateOut + arg_nRateIn / 2) / arg_nRateIn;
}

bool OZResampler::Begin(uint32_t arg_nChannels, uint32_t arg_nRateIn, uint32_t arg_nRateOut, uint64_t arg_nFrames)
{
    // src_delete returns null, so a Begin that fails further down leaves no converter behind and
    // Push refuses to run.
    if (_pState)
        _pState = src_delete(_pState);
    const double fRatio = arg_nRateIn ? static_cast<double>(arg_nRateOut) / arg_nRateIn : 0.0;
    int nError = 0;
    if (arg_nChannels != 0 && src_is_valid_ratio(fRatio))
        _pState = src_new(SRC_SINC_BEST_QUALITY, static_cast<int>(arg_nChannels), &nError);
    if (!_pState)
    {
        OZLog::Write(0,
                     L"Can't convert " + std::to_wstring(arg_nChannels) + L" channels from " +
                         std::to_wstring(arg_nRateIn) + L" Hz to " + std::to_wstring(arg_nRateOut) + L" Hz",
                     L"WINAL::OZResampler::Begin", __LINE__, OZLog::kError);
        return false;
    }
    _nChannels = arg_nChannels;
    _fRatio = fRatio;
    _nLengthOut = LengthOf(arg_nFrames, arg_nRateIn, arg_nRateOut);
    _nHanded = 0;
    _vOutput.assign(static_cast<size_t>(kOutputFrames) * arg_nChannels, 0.0f);
    return true;
}

bool OZResampler::_Hand(const float* arg_pFrames, uint64_t arg_nFrames, const OUTPUT& arg_fnOutput)
{
    // _nHanded never passes _nLengthOut, so the subtraction cannot wrap. Once the length is
    // reached, surplus frames are dropped and still count as success.
    const uint64_t nFrames = std::min(arg_nFrames, _nLengthOut - _nHanded);
    _nHanded += nFrames;
    return nFrames == 0 || arg_fnOutput(arg_pFrames, static_cast<uint32_t>(nFrames));
}

bool OZResampler::Push(const float* arg_pFrames, uint32_t arg_nFrames, bool arg_bLast, const OUTPUT& arg_fnOutput)
{
    if (!_pState)
        return false;
    const float* pIn = arg_pFrames;
    long nIn = static_cast<long>(arg_nFrames);
    for (;;)
    {
        SRC_DATA sData = {};
        sData.data_in = pIn;
        sData.input_frames = nIn;
        sData.data_out = _vOutput.data();
        sData.output_frames = kOutputFrames;
        sData.end_of_input = arg_bLast ? 1 : 0;
        sData.src_ratio = _fRatio;
        const int nError = src_process(_pState, &sData);
        if (nError != 0)
        {
            OZLog::Write(0, L"Sample rate conversion failed: " + std::to_wstring(nError), L"WINAL::OZResampler::Push",
                         __LINE__, OZLog::kError);
            return false;
        }
        // The library may take only part of the input. The pointer moves by samples, the count by
        // frames.
        pIn += sData.input_frames_used * _nChannels;
        nIn -= sData.input_frames_used;
        if (!_Hand(_vOutput.data(), static_cast<uint64_t>(sData.output_frames_gen), arg_fnOutput))
            return false;
        // Done once the input is taken and, at the end, nothing more comes out.
        if (nIn == 0 && (!arg_bLast || sData.output_frames_gen == 0))
            break;
        // Reached only with input left over; without this check the loop would never end.
        if (sData.input_frames_used == 0 && sData.output_frames_gen == 0)
        {
            OZLog::Write(0, L"Sample rate conversion stalled", L"WINAL::OZResampler::Push", __LINE__, OZLog::kError);
            return false;
        }
    }
    if (!arg_bLast)
        return true;
    // The filter's own flush may end a frame or so short of the scaled length: silence makes it up.
    std::fill(_vOutput.begin(), _vOutput.end(), 0.0f);
    // _Hand trims the last block: 5000 missing frames go out as 4096 and 904.
    while (_nHanded < _nLengthOut)
        if (!_Hand(_vOutput.data(), kOutputFrames, arg_fnOutput))
            return false;
    return true;
}

}   // namespace WINAL
