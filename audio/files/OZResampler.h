#pragma once
// Converts a stream of interleaved float frames from one sample rate to another, chunk by chunk: an
// export at another rate than its file's gets the same sound at that rate, not the same samples
// under another header. Band-limited sinc interpolation of the best quality the sample-rate library
// offers; the output is aligned with the input (no added delay) and ends at the input's length
// scaled by the rates' ratio. Export worker threads only: it allocates and takes its time.
#include <cstdint>
#include <functional>
#include <vector>

struct SRC_STATE_tag;

namespace WINAL {

class OZResampler
{
public:
    /** Receives converted frames, interleaved; answers false to stop the conversion. */
    typedef std::function<bool(const float* arg_pFrames, uint32_t arg_nFrames)> OUTPUT;

    OZResampler() = default;
    ~OZResampler();
    OZResampler(const OZResampler&) = delete;
    OZResampler& operator=(const OZResampler&) = delete;

    /** Prepares the conversion of arg_nFrames frames of arg_nChannels channels from arg_nRateIn to
        arg_nRateOut Hz. False (logged) for rates the library cannot convert between. */
    bool Begin(uint32_t arg_nChannels, uint32_t arg_nRateIn, uint32_t arg_nRateOut, uint64_t arg_nFrames);
    /** Converts the next input frames and hands on what is ready. With arg_bLast the input ends here:
        the rest is flushed and the output ends at exactly LengthOut() frames. False when the
        library failed (logged) or the output answered false. */
    bool Push(const float* arg_pFrames, uint32_t arg_nFrames, bool arg_bLast, const OUTPUT& arg_fnOutput);

    /** Frames the conversion of Begin's input gives. */
    uint64_t LengthOut() const { return _nLengthOut; }
    /** arg_nFrames at arg_nRateIn, counted at arg_nRateOut: scaled by the ratio, to the nearest frame. */
    static uint64_t LengthOf(uint64_t arg_nFrames, uint32_t arg_nRateIn, uint32_t arg_nRateOut);

private:
    enum : uint32_t
    {
        kOutputFrames = 4096,   // frames converted per library call
    };
    /** Hands on up to the rest of the output length. */
    bool _Hand(const float* arg_pFrames, uint64_t arg_nFrames, const OUTPUT& arg_fnOutput);

    SRC_STATE_tag* _pState = nullptr;
    uint32_t _nChannels = 0;
    double _fRatio = 1.0;
    uint64_t _nLengthOut = 0;
    uint64_t _nHanded = 0;
    std::vector<float> _vOutput;
};

}   // namespace WINAL
