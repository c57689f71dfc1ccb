#pragma once
// The audio file that stands in while a tape deck holds none: it reads and writes nothing, has no
// channels, rate, bits, range, position, length, path or video, embeds nothing and answers status 0.
// A tape-deck state embeds one, so it is never counted: AddRef and Release do nothing.
#include "audio/files/IAudioFile.h"

namespace WINAL {

class OZAudioNULL : public IAudioFile
{
public:
    OZAudioNULL() = default;
    OZAudioNULL(const OZAudioNULL&) = default;
    OZAudioNULL& operator=(const OZAudioNULL&) = default;
    virtual ~OZAudioNULL() = default;

    // ---- IInterface: embedded, never released through a count ----
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }

    // ---- IAudioFile ----
    uint32_t Read(OZAudioBlocks&, uint32_t) override { return 0; }
    uint64_t Write(OZAudioBlock&, OZAudioBlock&, uint32_t, uint32_t) override { return 0; }
    uint32_t ChannelsGet() override { return 0; }
    uint32_t SampleRateGet() override { return 0; }
    uint32_t BitsGet() override { return 0; }
    bool IsFloat() override { return false; }
    void RangeStartSet(uint64_t) override {}
    uint64_t RangeStartGet() override { return 0; }
    void RangeEndSet(uint64_t) override {}
    uint64_t RangeEndGet() override { return 0; }
    bool PositionSet(uint64_t) override { return false; }
    OZAudioTime TimeGet(uint32_t) override { return OZAudioTime(); }
    const OZStrW& PathGet() override { return _sPath; }
    OZStrW AssetAdd(OZApplication::ASSET&) override { return OZStrW(); }
    void SaveAs(const OZStrW&, const EXPORTOPTIONS&, IOnAudioProgress*) override {}
    uint32_t HasVideo() override { return 0; }
    void VideoTargetSet(OZImage*) override {}
    uint32_t StatusGet() override { return 0; }

    uint64_t LengthGet() const { return 0; }
    uint64_t PositionGet() const { return 0; }

private:
    OZStrW _sPath;
};

}   // namespace WINAL
