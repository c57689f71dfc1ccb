/*
 * Turns blocks of samples from the audio thread into a picture the UI thread draws. PushBlock
 * shifts a channel's history and appends the block or, when the shape is out of date, drops the
 * block and raises _bReshape. Paint calls Validate when something changed; that rebuilds histories
 * first, then loads pictures, provides a surface and renders the curves or bars into it. The
 * history pointer is replaced only in _Reshape, with _bWriting and _bRebuilding keeping a copy and
 * a replacement apart.
 */
#include "gui/controls/OZDisplay.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZStripe.h"

#include <cmath>
#include <cstring>
#include <new>
#include <thread>

namespace {

float Unit(float arg_fValue)
{
    return arg_fValue > 0.0f ? (arg_fValue < 1.0f ? arg_fValue : 1.0f) : 0.0f;   // NaN gives 0
}

}   // namespace

OZDisplay::OZDisplay(OZControl* arg_pParent) : OZControl(arg_pParent)
{
    SetEnabled(0);
}

OZDisplay::~OZDisplay() = default;

void OZDisplay::SetHistoryTarget(uint32_t arg_nBlocks, uint32_t arg_nChannel)
{
    if (arg_nChannel > 1)
        return;
    // Only recorded here: the next PushBlock on the channel notices the difference and asks for
    // the rebuild.
    _anTarget[arg_nChannel].store(arg_nBlocks, std::memory_order_relaxed);
}

void OZDisplay::PushBlock(const float* arg_pfSamples, uint64_t arg_nLength, uint32_t arg_nChannel)
{
    if (arg_nChannel > 1)
        return;
    const uint32_t c = arg_nChannel;
    // Recorded ahead of the returns below, so the rebuild learns the length even of a block that
    // is dropped.
    _anWantLength[c].store(arg_nLength, std::memory_order_relaxed);
    _bWriting.store(1);   // sequentially consistent with the rebuild's flag: one of the two sees the other
    if (_bRebuilding.load())
    {
        _bWriting.store(0);
        return;
    }
    const uint64_t nBlocks = _anBlocks[c].load(std::memory_order_relaxed);
    if (_anLength[c].load(std::memory_order_relaxed) != arg_nLength ||
        nBlocks != _anTarget[c].load(std::memory_order_relaxed))
    {
        _bWriting.store(0);
        _bReshape.store(1, std::memory_order_release);
        InvalidateLook();
        return;
    }
    float* pfHistory = _apfHistory[c].get();
    const bool bCopy = arg_pfSamples && pfHistory && nBlocks > 0 && arg_nLength > 0;
    if (bCopy)
    {
        // With 3 blocks of 4 samples, the 8 floats from index 4 move down to 0 and the new block
        // lands at 8. The ranges can overlap, hence memmove.
        if (nBlocks > 1)
            std::memmove(pfHistory, pfHistory + arg_nLength, (nBlocks - 1) * arg_nLength * sizeof(float));
        std::memcpy(pfHistory + (nBlocks - 1) * arg_nLength, arg_pfSamples, arg_nLength * sizeof(float));
    }
    // One flag serves both channels, so pushes must come from one thread at a time: a second
    // thread could lower it while the first is still copying.
    _bWriting.store(0);
    if (!bCopy)
        return;
    // The release pairs with the acquire in Validate, so a render that sees the flag also sees the
    // copied samples.
    _bNewData.store(1, std::memory_order_release);
    InvalidateLook();
}

void OZDisplay::_Reshape()
{
    for (uint32_t c = 0; c < 2; ++c)
    {
        const uint64_t nLength = _anWantLength[c].load(std::memory_order_relaxed);
        const uint32_t nBlocks = _anTarget[c].load(std::memory_order_relaxed);
        if (nLength == _anLength[c].load(std::memory_order_relaxed) &&
            nBlocks == _anBlocks[c].load(std::memory_order_relaxed))
            continue;
        // A length no block ever has, or a history the memory cannot hold, is shown as nothing.
        const uint64_t nCount = nLength <= (uint64_t(1) << 32) ? nLength * nBlocks : 0;
        // Zero-filled, so a fresh history draws as a flat line. Allocating before _bRebuilding
        // goes up keeps the span in which pushes are dropped short.
        float* pfNew = nCount > 0 ? new (std::nothrow) float[nCount]() : nullptr;
        // The audio thread finishes a copy under way and starts none until the history is replaced.
        _bRebuilding.store(1);
        while (_bWriting.load())
            std::this_thread::yield();
        _apfHistory[c].reset(pfNew);
        // The shape is stored even if the allocation gave null; later pushes then match it and
        // just skip the copy, instead of asking for another rebuild with each block.
        _anLength[c].store(nLength, std::memory_order_release);
        _anBlocks[c].store(nBlocks, std::memory_order_release);
        // Lowered last: a push that reads this 0 also sees the new array and its shape.
        _bRebuilding.store(0);
        _nDirty |= kDirtyText;
    }
}

float OZDisplay::GetHistory(uint32_t arg_nChannel, uint64_t arg_nIndex) const
{
    const uint32_t c = arg_nChannel & 1;
    const float* pfHistory = _apfHistory[c].get();
    if (!pfHistory || arg_nIndex >= _anLength[c].load() * _anBlocks[c].load())
        return 0.0f;
    return pfHistory[arg_nIndex];
}

void OZDisplay::SetScale(float arg_fValue, uint32_t arg_bLeft)
{
    const float fScale = Unit(arg_fValue) * _fMaxScale;
    float& rfScale = _afScale[arg_bLeft ? 0 : 1];
    if (fScale == rfScale)
        return;
    rfScale = fScale;
    _nDirty |= kDirtyText;
    InvalidateLook();
}

void OZDisplay::SetOffset(float arg_fValue, uint32_t arg_bLeft)
{
    // Inverted, so a larger value gives a smaller y: 0.25 is stored as 0.75, which at a height of
    // 101 puts the zero line at y = 75.
    const float fOffset = 1.0f - Unit(arg_fValue);
    float& rfOffset = _afOffset[arg_bLeft ? 0 : 1];
    if (fOffset == rfOffset)
        return;
    rfOffset = fOffset;
    _nDirty |= kDirtyText;
    InvalidateLook();
}

void OZDisplay::Validate()
{
    // What the audio thread handed over since the last frame.
    if (_bReshape.exchange(0, std::memory_order_acquire))
        _Reshape();
    if (_bNewData.exchange(0, std::memory_order_acquire))
        _nDirty |= kDirtyText;
    // Taken after both hand-over flags were folded in, so a new block or a rebuilt history is
    // rendered in this same pass.
    const uint32_t nDirty = _nDirty;
    _nDirty = 0;
    const uint32_t nTarget = _TargetMap();
    if (nDirty & (kDirtyAll | kDirtyImage))
    {
        // The surface made for the curves has no name: it stays unless the skin names that map.
        const OZAutoInterface<WINGL::ISurface> piOwn = _lookCurve.material.textures[nTarget];
        OZMaterial::Load(_lookBack, _piRenderer.PObject());
        OZMaterial::Load(_lookCurve, _piRenderer.PObject());
        if (_lookCurve.asNames[nTarget].empty() && !_lookCurve.material.textures[nTarget])
            _lookCurve.material.textures[nTarget] = piOwn;
    }
    if (nDirty & (kDirtyAll | kDirtySize | kDirtyImage))
    {
        // The curves need a surface in the map they are rendered into, whatever the other map holds.
        if (!_lookCurve.material.textures[nTarget] && _piRenderer)
        {
            OZAutoInterface<WINGL::ISurface> piSurface;
            _piRenderer->CreateSurface(piSurface, static_cast<uint32_t>(_rcBounds.width),
                                       static_cast<uint32_t>(_rcBounds.height));
            _lookCurve.material.textures[nTarget] = piSurface;
        }
        else if (WINGL::ISurface* piTarget = _lookCurve.material.textures[nTarget].PObject())
            piTarget->Resize(_rcBounds.width, _rcBounds.height, 1);
    }
    WINGL::ISurface* piTarget = _lookCurve.material.textures[nTarget].PObject();
    if (!(nDirty & (kDirtyAll | kDirtySize | kDirtyText)) || !piTarget)
        return;
    piTarget->Clear();
    if (_bHistogram)
        _RenderHistogram(piTarget);
    else
        _RenderCurves(piTarget);
}

void OZDisplay::_RenderCurves(WINGL::ISurface* arg_piTarget)
{
    const int64_t nW1 = _rcBounds.width - 1;
    const float fZeroScale = static_cast<float>(_rcBounds.height - 1);
    for (uint32_t c = 0; c < 2; ++c)
    {
        const float* pfHistory = _apfHistory[c].get();
        const uint64_t nCount = _anLength[c].load() * _anBlocks[c].load();
        OZVector<float>& rvPoints = _avPoints[c];
        rvPoints.resize(pfHistory ? static_cast<size_t>(2 * nCount) : 0);
        if (rvPoints.empty())
            continue;
        const float fZero = static_cast<float>(static_cast<int32_t>(fZeroScale * _afOffset[c]));
        for (uint64_t i = 0; i < nCount; ++i)
        {
            // Samples spread over the width: with 101 columns and 200 samples, sample 100 lands at
            // 100 * 100 / 200 = 50 and the last one at 99.5. The product is formed in 64 bits, as
            // width times index can outgrow 32 for a long history.
            rvPoints[2 * i] = static_cast<float>(nW1 * static_cast<int64_t>(i)) / static_cast<float>(nCount);
            rvPoints[2 * i + 1] = pfHistory[i] * _afScale[c] + fZero;
        }
        arg_piTarget->DrawLines(rvPoints.data(), static_cast<uint32_t>(nCount), &_anColor[c], _bSmooth ? 1 : 0);
    }
}

void OZDisplay::_RenderHistogram(WINGL::ISurface* arg_piTarget)
{
    const float* pfHistory = _apfHistory[0].get();
    const uint64_t nHistory = _anLength[0].load() * _anBlocks[0].load();
    const int32_t nW1 = _rcBounds.width - 1;
    OZVector<float>& rvPoints = _avPoints[0];
    if (!pfHistory || nHistory == 0 || nW1 <= 0)
    {
        rvPoints.clear();
        return;
    }
    // One point pair per two columns; the list has room for the pair that starts at the last column.
    rvPoints.assign(2 * (static_cast<size_t>(nW1) + 1), 0.0f);
    const int64_t nPoints = nW1;
    for (int32_t x = 0; x < nW1; x += 2)
    {
        uint64_t nIndex = static_cast<uint64_t>(((nPoints - 1) * x) / nW1);
        // A history shorter than the columns repeats its last sample in the remaining bars.
        if (nIndex >= nHistory)
            nIndex = nHistory - 1;
        // Each bar is two points with the same x, one at the scaled sample and one at y = 0; the
        // offset is not used. For x = 4 they fill floats 8 to 11.
        rvPoints[2 * x] = static_cast<float>(x);
        rvPoints[2 * x + 1] = pfHistory[nIndex] * _afScale[0];
        rvPoints[2 * x + 2] = static_cast<float>(x);
        rvPoints[2 * x + 3] = 0.0f;
    }
    arg_piTarget->DrawLines(rvPoints.data(), static_cast<uint32_t>(nW1), &_anColor[0], 2);
}

void OZDisplay::Paint(uint32_t)
{
    // Work handed over by PushBlock is signalled by the two flags, and Validate turns it into
    // dirty bits, so the flags are tested as well.
    if (_nDirty || _bReshape.load(std::memory_order_relaxed) || _bNewData.load(std::memory_order_relaxed))
        Validate();
    const OZRect rc = GetAbsoluteRect();
    const OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    const float fOpacity = GetTotalAlpha();
    if (OZStripe::Picture(_lookBack))
        _lookBack.Draw(quad, fOpacity);
    if (OZStripe::Picture(_lookCurve))
        _lookCurve.Draw(quad, fOpacity);
}

void OZDisplay::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "display", arg_rElement.GetAttrStr("style"), arg_rElement);
    bool bChanged = _lookBack.ReadMaps(arg_rElement, "bkgnd", &style);
    // ReadMaps stands left of the ||, so the curve's maps are read even when the background has
    // already changed.
    bChanged = _lookCurve.ReadMaps(arg_rElement, "displaymaps", &style) || bChanged;
    if (bChanged)
    {
        _nDirty |= kDirtyImage;
        Invalidate();
    }
    _anColor[0] = arg_rElement.GetAttrColor("color_l", &style, 0).nValue;
    _anColor[1] = arg_rElement.GetAttrColor("color_r", &style, 0).nValue;
    const float fMaxScale = arg_rElement.GetAttrFloat("maxscaley", &style, 1.0f);
    // An infinite or NaN maximum would spread into the scales SetScale computes, so it is replaced
    // by 1.
    _fMaxScale = std::isfinite(fMaxScale) ? fMaxScale : 1.0f;
    _bSmooth = arg_rElement.GetAttrBool("wu", &style) ? 1 : 0;
    const int32_t nMaxBlocks = OZSkin::ReadInt(arg_rElement, "maxblocks", &style, 1);
    // Zero and negative counts become 1, so an owner asking GetMaxBlocks gets at least one block.
    _nMaxBlocks = nMaxBlocks > 0 ? static_cast<uint32_t>(nMaxBlocks) : 1;
    _bAmbient = arg_rElement.GetAttrBool("ambient", &style) ? 1 : 0;
    if (arg_rElement.GetAttrBool("histogram", &style))
        _bHistogram = 1;
    ReadAttributes(style, arg_rElement, arg_pContext);
    OZControl::CreateControls(arg_rElement, this, arg_pContext);
}
