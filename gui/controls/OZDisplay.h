#pragma once
// The two-channel scope screen: the audio thread hands it blocks of samples, it keeps a short
// history of blocks per channel (oldest first), and the UI thread renders the history as one curve
// per channel, or as vertical bars of the first channel, into a texture drawn over a background.
//
// Threads: PushBlock runs on the audio thread and never allocates, locks or waits. When the block
// length or the wanted number of blocks changes it drops the block and asks the UI thread, which
// rebuilds the history at its next paint; the copy of a block into the history is fenced against
// that rebuild by two flags. A render may show a partly shifted history, never a freed one.
#include "gui/OZAnimStyle.h"
#include "gui/OZControl.h"

#include <atomic>
#include <cstdint>
#include <memory>

class OZDisplay : public OZControl
{
public:
    // Made disabled: it takes no input.
    explicit OZDisplay(OZControl* arg_pParent = nullptr);
    ~OZDisplay() override;

    // Appends one block to a channel's history (0 left, 1 right); null samples only announce the
    // block length. Audio thread.
    void PushBlock(const float* arg_pfSamples, uint64_t arg_nLength, uint32_t arg_nChannel);
    // The number of blocks the owning device wants the history of a channel to hold. Any thread.
    void SetHistoryTarget(uint32_t arg_nBlocks, uint32_t arg_nChannel);
    uint32_t GetMaxBlocks() const { return _nMaxBlocks; }
    // clamp(value, 0, 1) x the maximum scale; NaN counts as 0. UI thread.
    void SetScale(float arg_fValue, uint32_t arg_bLeft);
    // The zero line at 1 - clamp(value, 0, 1) of the height; NaN counts as 0. UI thread.
    void SetOffset(float arg_fValue, uint32_t arg_bLeft);

    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    float GetScale(uint32_t arg_nChannel) const { return _afScale[arg_nChannel & 1]; }
    float GetOffset(uint32_t arg_nChannel) const { return _afOffset[arg_nChannel & 1]; }
    uint32_t GetHistoryBlocks(uint32_t arg_nChannel) const { return _anBlocks[arg_nChannel & 1]; }
    uint64_t GetBlockLength(uint32_t arg_nChannel) const { return _anLength[arg_nChannel & 1]; }
    // Sample i of a channel's history (0 outside it). UI thread.
    float GetHistory(uint32_t arg_nChannel, uint64_t arg_nIndex) const;
    // The points of the last render: x, y pairs.
    const OZVector<float>& GetPoints(uint32_t arg_nChannel) const { return _avPoints[arg_nChannel & 1]; }
    uint32_t IsHistogram() const { return _bHistogram; }
    OZAnimStyle& GetCurveLook() { return _lookCurve; }

private:
    // Rebuilds, empty, every history whose shape differs from the one wanted (UI thread).
    void _Reshape();
    void _RenderCurves(WINGL::ISurface* arg_piTarget);
    void _RenderHistogram(WINGL::ISurface* arg_piTarget);
    uint32_t _TargetMap() const { return _bAmbient ? OZAnimStyle::kAmbient : OZAnimStyle::kDiffuse; }

    OZAnimStyle _lookBack{1.0f};
    OZAnimStyle _lookCurve{1.0f};
    std::unique_ptr<float[]> _apfHistory[2];
    std::atomic<uint64_t> _anLength[2] = {{0}, {0}};
    std::atomic<uint32_t> _anBlocks[2] = {{1}, {1}};
    std::atomic<uint32_t> _anTarget[2] = {{1}, {1}};
    std::atomic<uint64_t> _anWantLength[2] = {{0}, {0}};
    uint32_t _anColor[2] = {0, 0};
    float _afScale[2] = {1.0f, 1.0f};
    float _afOffset[2] = {0.5f, 0.5f};
    OZVector<float> _avPoints[2];
    uint32_t _bSmooth = 0;
    uint32_t _bAmbient = 0;
    uint32_t _nMaxBlocks = 1;
    float _fMaxScale = 1.0f;
    uint32_t _bHistogram = 0;
    // Hand-over between the audio and the UI thread.
    std::atomic<uint32_t> _bWriting{0};
    std::atomic<uint32_t> _bRebuilding{0};
    std::atomic<uint32_t> _bReshape{0};
    std::atomic<uint32_t> _bNewData{0};
};
